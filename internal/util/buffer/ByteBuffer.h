#pragma once
// Growable byte buffer on the process heap. The layout is shared with host
// processes (see include/LumivexNotify.h), so the fields and their order are fixed.
#include <cstddef>
#include <cstdint>

struct ByteBuffer {
    unsigned char* data;
    int32_t size;
    int32_t capacity;
    int32_t growBy;
    int32_t reserved;

    ByteBuffer();

    int GetSize() const { return size; }
    // growBy < 0 picks the default step for the new size.
    void SetSize(int newSize, int growStep = -1);
    void Clear();
    int SetByteAt(int position, unsigned char value);
    int AppendByte(unsigned char value);
    int AppendText(const wchar_t* text);
    int AppendNarrowText(const char* text);
    // Releases the block; size and capacity keep their values.
    void Free();
};

// Texts thrown as const char* on misuse and on heap exhaustion.
extern const char* const kByteBufferInvalidArg;
extern const char* const kByteBufferInvalidMemory;

static_assert(sizeof(void*) != 4 || sizeof(ByteBuffer) == 20, "five 32-bit fields");
static_assert(offsetof(ByteBuffer, data) == 0, "data at 0");
static_assert(sizeof(void*) != 4 || offsetof(ByteBuffer, size) == 4, "size at 4");
static_assert(sizeof(void*) != 4 || offsetof(ByteBuffer, capacity) == 8, "capacity at 8");
static_assert(sizeof(void*) != 4 || offsetof(ByteBuffer, growBy) == 12, "growBy at 12");
static_assert(sizeof(void*) != 4 || offsetof(ByteBuffer, reserved) == 16, "reserved at 16");
