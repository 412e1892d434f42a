/*
 * Reads and writes files without the system cache, while callers may pass counts of any size. A
 * NoBufferContext stands between the two: it holds one file's aligned buffers, the bytes read but
 * not yet handed out, the bytes accepted but not yet written, and the total written. Create it
 * with a block size, open through it, pass it to each read and write, then close; the last partial
 * block reaches the file only at the close. Closing also frees the buffers, so a context cannot be
 * used to open another file afterwards.
 */
#include "file/FileInternal.h"

#include "log/LogHelper.h"

#include <algorithm>
#include <cstring>

namespace {

// Without buffering, file offsets, byte counts and buffer addresses must all fit the sector size,
// hence the whole blocks and aligned memory below.
const DWORD kNoBufferFlags = FILE_FLAG_NO_BUFFERING | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_NORMAL;
const unsigned int kDefaultBlock = 4096;
const DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

void LogSystemError(const char* function, DWORD error)
{
    Log_Message(LOG_LEVEL_ERROR, "FileHelper", function, __LINE__, L"System LastError Code = %d",
                static_cast<int>(error));
}

// False after a close and after a constructor that got no memory, so the open, read and write
// functions all refuse such a context.
bool HasBuffers(const NoBufferContext* context)
{
    return context && context->readBuffer && context->writeBuffer;
}

// After a short block the pointer stands past the last whole block: another
// unbuffered read there would not be block-aligned, so the file has ended,
// unless the caller has moved the pointer back onto a block since.
bool ReadingHasEnded(HANDLE handle, NoBufferContext& context)
{
    if (!context.endReached) return false;
    unsigned long long at = 0;
    // A 5000-byte file read in blocks of 4096 leaves the pointer at 5000, which is 904 past a
    // block, so reading stays ended. A seek back to 4096 lets it go on. A position that cannot be
    // asked counts as ended.
    if (!File_Position(handle, &at) || at % context.blockSize != 0) return true;
    context.endReached = 0;
    return false;
}

// Update mode: the bytes of the last block behind the pending ones belong to
// the file, so the block is read first and the file neither shrinks nor grows
// past what was written. The pointer stands on a block before the read and is
// moved back there, never to where a short read left it. False when nothing
// could be written.
bool WriteLastBlockInPlace(HANDLE handle, NoBufferContext& context, unsigned int keep)
{
    unsigned long long at = 0;
    LARGE_INTEGER size = {};
    if (!File_Position(handle, &at) || !GetFileSizeEx(handle, &size)) return false;
    DWORD got = 0;
    // The read buffer serves as scratch space and loses any carried bytes, which is acceptable
    // because only the close calls this.
    if (!ReadFile(handle, context.readBuffer, context.blockSize, &got, nullptr)) return false;
    // Near the end of the file the read is short, or 0 bytes at the end itself, so the rest is
    // cleared to keep stale buffer contents out of the block.
    memset(context.readBuffer + got, 0, context.blockSize - got);
    memcpy(context.readBuffer, context.writeBuffer, keep);
    LARGE_INTEGER back;
    back.QuadPart = static_cast<LONGLONG>(at);
    DWORD written = 0;
    if (!SetFilePointerEx(handle, back, nullptr, FILE_BEGIN) ||
        !WriteFile(handle, context.readBuffer, context.blockSize, &written, nullptr) ||
        written != context.blockSize)
        return false;
    // Take a 10000-byte file, 4096-byte blocks, the pointer at 8192 and keep 100. The read gets
    // 1808 bytes, the first 100 are replaced, and the whole block stretches the file to 12288. The
    // larger of 10000 and 8292 then puts the end back at 10000.
    const unsigned long long end = std::max(static_cast<unsigned long long>(size.QuadPart), at + keep);
    File_SetEndAt(handle, end);
    return true;
}

bool WriteLastBlock(HANDLE handle, NoBufferContext& context, unsigned int keep)
{
    // A whole block must go out, so the part behind the kept bytes is sent as zeros; the close
    // cuts it off by setting the end to totalWritten.
    memset(context.writeBuffer + keep, 0, context.writeSize - keep);
    DWORD written = 0;
    return WriteFile(handle, context.writeBuffer, context.writeSize, &written, nullptr) &&
           written == context.writeSize;
}

Status64 OpenWithFlags(HANDLE* handle, const wchar_t* path, DWORD access, DWORD disposition,
                       NoBufferContext* context, int writable, int setSizeAtClose)
{
    // The close goes by these two marks. A null context is passed on for OpenHandle_NoBuffer to
    // refuse.
    if (context) {
        context->writable = writable;
        context->setSizeAtClose = setSizeAtClose;
    }
    return OpenHandle_NoBuffer(handle, path, access, disposition, context);
}

} // namespace

NoBufferContext::NoBufferContext(unsigned int block)
    : path(), writable(0), setSizeAtClose(0), blockSize(block), readCapacity(block * 2), writeSize(block),
      readBuffer(nullptr), writeBuffer(nullptr), pending(0), carried(0), totalWritten(0), endReached(0)
{
    // A block of 0 would never fill; one over 2 GB would overflow the read buffer's size.
    if (block == 0 || block > 0x7FFFFFFFu) return;
    readBuffer = File_AllocAligned(readCapacity);
    writeBuffer = File_AllocAligned(writeSize);
    // One buffer is of no use without the other. The constructor reports nothing itself: the null
    // pointers make the later open fail.
    if (!readBuffer || !writeBuffer) FreeBuffers();
}

NoBufferContext::~NoBufferContext() { FreeBuffers(); }

// Clears the pointers so that it can run again, as it does when a close is followed by the
// destructor.
void NoBufferContext::FreeBuffers()
{
    File_FreeAligned(readBuffer);
    File_FreeAligned(writeBuffer);
    readBuffer = nullptr;
    writeBuffer = nullptr;
}

// Page-aligned memory already suits sectors of 512 to 4096 bytes, so new memory is needed only for
// larger ones. The old contents are not copied, so this must come before the first transfer.
bool NoBufferContext::AlignBuffers(unsigned int sector)
{
    const auto aligned = [sector](const unsigned char* block) {
        return reinterpret_cast<uintptr_t>(block) % sector == 0;
    };
    if (aligned(readBuffer) && aligned(writeBuffer)) return true;
    FreeBuffers();
    readBuffer = File_AllocAligned(readCapacity, sector);
    writeBuffer = File_AllocAligned(writeSize, sector);
    if (readBuffer && writeBuffer) return true;
    FreeBuffers();
    return false;
}

Status64 OpenHandle_NoBuffer(HANDLE* handle, const wchar_t* path, DWORD access, DWORD disposition,
                             NoBufferContext* context)
{
    if (!handle) return FILE_STATUS_FAILED;
    *handle = INVALID_HANDLE_VALUE;
    // The handle is already marked invalid here, so after a failed open the close function skips
    // it and only frees the buffers.
    if (!path || !HasBuffers(context)) return FILE_STATUS_FAILED;
    context->path = path;
    *handle = File_OpenShared(path, access, disposition, kNoBufferFlags);
    if (*handle == INVALID_HANDLE_VALUE) {
        LogSystemError("OpenHandle_NoBuffer", GetLastError());
        return FILE_STATUS_FAILED;
    }
    // The sector is asked of the open handle, so with CREATE_ALWAYS the file has been created or
    // emptied even if the checks below fail.
    const unsigned int sector = File_SectorSize(*handle, path);
    // A block of 4096 suits sectors of 512 and 4096; a block of 1024 fails on a sector of 4096,
    // since it would not be a whole sector.
    const bool suits = context->blockSize % sector == 0;
    if (!suits || !context->AlignBuffers(sector)) {
        if (!suits)
            Log_Message(LOG_LEVEL_ERROR, "FileHelper", "OpenHandle_NoBuffer", __LINE__,
                        L"Block of %u bytes does not suit the volume's sector of %u bytes", context->blockSize, sector);
        else
            Log_Message(LOG_LEVEL_ERROR, "FileHelper", "OpenHandle_NoBuffer", __LINE__,
                        L"No memory for buffers aligned to the volume's sector of %u bytes", sector);
        CloseHandle(*handle);
        *handle = INVALID_HANDLE_VALUE;
        return FILE_STATUS_FAILED;
    }
    return 0;
}

Status64 OpenHandle_NoBuffer_ForRead(HANDLE* handle, const wchar_t* path, NoBufferContext* context)
{
    // With both marks 0 the close neither writes nor changes the file's size.
    return OpenWithFlags(handle, path, GENERIC_READ, OPEN_EXISTING, context, 0, 0);
}

Status64 OpenHandle_NoBuffer_ForWrite(HANDLE* handle, const wchar_t* path, int existing, NoBufferContext* context)
{
    // Either way the close ends the file at the bytes written through the context, so an existing
    // file loses whatever lay beyond them.
    return OpenWithFlags(handle, path, kReadWrite, existing ? OPEN_EXISTING : CREATE_ALWAYS, context, 1, 1);
}

Status64 OpenHandle_NoBuffer_ForUpdate(HANDLE* handle, const wchar_t* path, NoBufferContext* context)
{
    // Needs read access as well, because the close reads the last block before it overwrites part
    // of it. The file is not cut to the bytes written.
    return OpenWithFlags(handle, path, kReadWrite, OPEN_EXISTING, context, 1, 0);
}

// The end of the file is no failure: the result is 1 with *bytesRead below count. After a failed
// read the result is 0, yet *bytesRead still counts the bytes already handed over.
int ReadFile_NoBuffer(HANDLE handle, void* destination, unsigned int count, unsigned int* bytesRead, void*,
                      NoBufferContext* context)
{
    if (!bytesRead) return 0;
    *bytesRead = 0;
    if (!HasBuffers(context) || (!destination && count)) return 0;
    NoBufferContext& c = *context;
    unsigned char* out = static_cast<unsigned char*>(destination);
    unsigned int wanted = count;
    if (c.carried && wanted) {
        const unsigned int n = std::min(c.carried, wanted);
        memcpy(out, c.readBuffer, n);
        // The ranges can overlap, hence memmove; the rest goes to the front, where the next call
        // starts.
        memmove(c.readBuffer, c.readBuffer + n, c.carried - n);
        c.carried -= n;
        out += n;
        wanted -= n;
        *bytesRead += n;
    }
    // Nothing is carried past this point, so each block lands at the buffer's aligned start.
    while (wanted && !ReadingHasEnded(handle, c)) {
        DWORD got = 0;
        if (!ReadFile(handle, c.readBuffer, c.blockSize, &got, nullptr)) {
            LogSystemError("ReadFile_NoBuffer", GetLastError());
            return 0;
        }
        // The file ended exactly on a block. The pointer is still aligned, so endReached stays 0
        // and a later call may read again.
        if (got == 0) break;
        const unsigned int n = std::min(wanted, static_cast<unsigned int>(got));
        memcpy(out, c.readBuffer, n);
        // With blocks of 4096, a first call for 1000 bytes carries 3096. A second call for 5000
        // takes those, reads another block, uses 1904 of it and carries 2192.
        if (got > n) {
            memmove(c.readBuffer, c.readBuffer + n, got - n);
            c.carried = got - n;
        }
        out += n;
        wanted -= n;
        *bytesRead += n;
        if (got < c.blockSize) {
            // Set even when bytes of this block are carried: the next call hands those out first
            // and then stops.
            c.endReached = 1;
            break;
        }
    }
    return 1;
}

int WriteFile_NoBuffer(HANDLE handle, const void* source, unsigned int count, unsigned int* bytesTaken, void*,
                       NoBufferContext* context)
{
    if (!bytesTaken) return 0;
    *bytesTaken = 0;
    if (!HasBuffers(context) || (!source && count)) return 0;
    NoBufferContext& c = *context;
    const unsigned char* in = static_cast<const unsigned char*>(source);
    unsigned int left = count;
    // Compared as room left in the block, so a count near 4 GB cannot wrap.
    while (left >= c.writeSize - c.pending) {
        // With writeSize 4096, 4000 bytes pending and a count of 5000, the first pass takes 96 and
        // the second 4096; the last 808 stay pending.
        const unsigned int fill = c.writeSize - c.pending;
        memcpy(c.writeBuffer + c.pending, in, fill);
        DWORD written = 0;
        if (!WriteFile(handle, c.writeBuffer, c.writeSize, &written, nullptr) || written != c.writeSize) {
            // Clears the bytes just copied in, so that the buffer agrees with pending again and
            // *bytesTaken covers only what was accepted before this block.
            memset(c.writeBuffer + c.pending, 0, fill);
            return 0;
        }
        c.totalWritten += c.writeSize;
        *bytesTaken += fill;
        in += fill;
        left -= fill;
        memset(c.writeBuffer, 0, c.writeSize);
        c.pending = 0;
    }
    // What is left is smaller than the room in the block, so pending stays below writeSize between
    // calls and a full block never waits for the close.
    memcpy(c.writeBuffer + c.pending, in, left);
    c.pending += left;
    *bytesTaken += left;
    return 1;
}

void CloseHandle_NoBuffer(HANDLE* handle, NoBufferContext* context)
{
    // A whole block as the limit keeps all the pending bytes, as there are always fewer of them.
    CloseHandle_NoBufferEx(handle, context, context ? context->writeSize : 0);
}

void CloseHandle_NoBufferEx(HANDLE* handle, NoBufferContext* context, unsigned int lastCount)
{
    // An invalid handle is skipped, so a second close does no harm.
    if (handle && *handle && *handle != INVALID_HANDLE_VALUE) {
        if (HasBuffers(context) && context->writable && context->pending) {
            // lastCount can only shorten the tail: with 808 bytes pending, 500 keeps the first
            // 500, 5000 keeps all 808 and 0 drops them.
            const unsigned int keep = std::min(context->pending, lastCount);
            const bool written = keep > 0 && (context->setSizeAtClose ? WriteLastBlock(*handle, *context, keep)
                                                                      : WriteLastBlockInPlace(*handle, *context, keep));
            // Bytes that did not reach the file are not counted in its size.
            if (written) context->totalWritten += keep;
            context->pending = 0;
        }
        // Cut through the handle, which needs no pointer move: the name may
        // point at another file by now.
        if (context && context->setSizeAtClose) File_SetEndAt(*handle, context->totalWritten);
        CloseHandle(*handle);
        *handle = INVALID_HANDLE_VALUE;
    }
    if (context) context->FreeBuffers();
}

Status64 WS_SetFileSize(const wchar_t* path, unsigned long long size)
{
    if (!path) return FILE_STATUS_FAILED;
    // FILE_WRITE_DATA is the right that setting the end requires. The file must exist already.
    ScopedFileHandle file(File_OpenShared(path, FILE_WRITE_DATA, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!file.IsOpen()) {
        LogSystemError("WS_SetFileSize", GetLastError());
        return FILE_STATUS_FAILED;
    }
    if (!File_SetEndAt(file.Get(), size)) {
        LogSystemError("WS_SetFileSize", GetLastError());
        return FILE_STATUS_FAILED;
    }
    // The size is set by now, so the outcome of the flush does not affect the result.
    FlushFileBuffers(file.Get());
    return 0;
}

Status64 CreateFileBySize(const wchar_t* path, unsigned long long size)
{
    // Keeps the rounding below from wrapping past 64 bits.
    if (!path || size > ~0ULL - (kDefaultBlock - 1)) return FILE_STATUS_FAILED;
    NoBufferContext context(kDefaultBlock);
    // Rounds up to whole blocks: 5000 becomes 8192, while 4096 stays 4096.
    const unsigned long long rounded = (size + kDefaultBlock - 1) / kDefaultBlock * kDefaultBlock;
    HANDLE file = INVALID_HANDLE_VALUE;
    const Status64 opened = OpenHandle_NoBuffer_ForWrite(&file, path, 0, &context);
    if (opened != 0) {
        Log_Message(LOG_LEVEL_ERROR, "FileHelper", "CreateFileBySize", __LINE__, L"ErrorCode = 0x%I64X", opened);
        return opened;
    }
    const Status64 result = File_SetEndAt(file, rounded) ? 0 : FILE_STATUS_FAILED;
    CloseHandle_NoBuffer(&file, &context);
    // The exact size must be set after the close, because the close ends the file at totalWritten,
    // which is 0 here.
    return result == 0 ? WS_SetFileSize(path, size) : result;
}

// Gives the handle's own pointer, which moves by blocks: after a 1000-byte read from a large file
// in blocks of 4096 it is 4096, not 1000.
Status64 File_Tell(HANDLE* handle, unsigned long long* position)
{
    if (!handle || !position) return FILE_STATUS_FAILED;
    unsigned long long at = 0;
    if (!File_Position(*handle, &at)) return FILE_STATUS_FAILED;
    *position = at;
    return 0;
}

// Moves the handle's pointer alone. Carried bytes are still handed out first by the next read and
// pending ones go to the new place, so seek when there are neither, and to a multiple of the block
// size.
Status64 File_Seek(HANDLE* handle, unsigned long long position)
{
    if (!handle) return FILE_STATUS_FAILED;
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(*handle, to, nullptr, FILE_BEGIN) ? 0 : FILE_STATUS_FAILED;
}

void File_PurgeCache(const wchar_t* path)
{
    if (!path) return;
    NoBufferContext context(kDefaultBlock);
    if (File_Exists(path) == 0) {
        HANDLE file = INVALID_HANDLE_VALUE;
        // Nothing is pending and update mode sets no size, so opening and closing leave the file's
        // contents and length alone.
        if (OpenHandle_NoBuffer_ForUpdate(&file, path, &context) == 0) CloseHandle_NoBuffer(&file, &context);
    }
    context.FreeBuffers();
}
