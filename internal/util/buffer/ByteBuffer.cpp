#include "ByteBuffer.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

const char* const kByteBufferInvalidArg = "InvalidArgExcption";
const char* const kByteBufferInvalidMemory = "InvalidMemoryExcption";

ByteBuffer::ByteBuffer() : data(nullptr), size(0), capacity(0), growBy(1024), reserved(0) {}

static int DefaultStep(int n)
{
    if (n > 0x2000000) return 0x2000000;
    if (n > 0x100000) return 0x100000;
    if (n > 0x8000) return 0x8000;
    return 1024;
}

static unsigned char* AllocZeroed(int bytes)
{
    void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(bytes));
    if (!block) throw kByteBufferInvalidMemory;
    return static_cast<unsigned char*>(block);
}

void ByteBuffer::SetSize(int n, int g)
{
    if (n < 0) throw kByteBufferInvalidArg;
    // Every field is changed only once nothing can throw any more.
    const int newGrowBy = g >= 0 ? g : DefaultStep(n);

    if (n == 0) {
        growBy = newGrowBy;
        if (data) std::memset(data, 0, static_cast<size_t>(capacity));
        size = 0;
        return;
    }

    // First multiple of 1024 above n + 2, computed wide so a huge n cannot wrap.
    const long long rounded = ((static_cast<long long>(n) + 2) / 1024 + 1) * 1024;
    if (rounded > 0x7FFFFFFF) throw kByteBufferInvalidMemory;
    const int r = static_cast<int>(rounded);

    if (!data) {
        // After Free the old capacity is meaningless: always allocate afresh.
        data = AllocZeroed(r);
        capacity = r;
        growBy = newGrowBy;
        size = n;
        return;
    }

    if (capacity < n) {
        int grow = newGrowBy;
        if (grow == 0) {
            grow = size / 8;
            if (grow < 4) grow = 4;
            if (grow > 1024) grow = 1024;
        }
        // A step that would take the capacity past 32 bits grows to the rounded size.
        const long long candidate = static_cast<long long>(capacity) + grow;
        const int newCapacity = n < candidate && candidate <= 0x7FFFFFFF ? static_cast<int>(candidate) : r;
        if (newCapacity < capacity) throw kByteBufferInvalidArg;
        unsigned char* block = AllocZeroed(newCapacity);
        std::memcpy(block, data, static_cast<size_t>(size));
        HeapFree(GetProcessHeap(), 0, data);
        data = block;
        size = n;
        capacity = newCapacity;
        growBy = newGrowBy;
        return;
    }

    growBy = newGrowBy;
    if (n > size) std::memset(data + size, 0, static_cast<size_t>(n - size));
    size = n;
}

void ByteBuffer::Clear() { SetSize(0, -1); }

int ByteBuffer::SetByteAt(int position, unsigned char value)
{
    if (position < 0) throw kByteBufferInvalidArg;
    // The null test covers a write after Free, which keeps size but drops the block.
    if (position >= size || !data) SetSize(position >= size ? position + 1 : size, -1);
    data[position] = value;
    return position;
}

int ByteBuffer::AppendByte(unsigned char value) { return SetByteAt(size, value); }

static int AppendBytes(ByteBuffer& buffer, const void* bytes, size_t count)
{
    const int old = buffer.size;
    // A size field a host corrupted must not aim the copy outside the block.
    if (old < 0) throw kByteBufferInvalidArg;
    if (count > static_cast<size_t>(0x7FFFFFFF - old)) throw kByteBufferInvalidArg;
    buffer.SetSize(old + static_cast<int>(count), -1);
    // data is read only now because SetSize may have moved the block.
    if (count) std::memcpy(buffer.data + old, bytes, count);
    return old;
}

int ByteBuffer::AppendText(const wchar_t* text)
{
    if (!text) throw kByteBufferInvalidArg;
    // The terminator is not stored: L"ab" adds 4 bytes.
    return AppendBytes(*this, text, std::wcslen(text) * sizeof(wchar_t));
}

int ByteBuffer::AppendNarrowText(const char* text)
{
    if (!text) throw kByteBufferInvalidArg;
    return AppendBytes(*this, text, std::strlen(text));
}

void ByteBuffer::Free()
{
    if (data) {
        HeapFree(GetProcessHeap(), 0, data);
        data = nullptr;
    }
}
