#pragma once
// Files read and written without the system's cache. Such files take whole
// sectors only, at sector-aligned positions from sector-aligned memory, and
// refuse a pointer moved off a sector, so a context per open file gathers
// writes into whole blocks, reads ahead, and ends the file at its exact size
// without a pointer move. Included by FileHelper.h.

// Per-file record of the unbuffered functions, owned by the caller beside the
// file handle (INVALID_HANDLE_VALUE when closed).
struct NoBufferContext {
    explicit NoBufferContext(unsigned int blockSize);
    ~NoBufferContext();
    NoBufferContext(const NoBufferContext&) = delete;
    NoBufferContext& operator=(const NoBufferContext&) = delete;
    void FreeBuffers();
    // Moves the empty buffers to memory aligned to the sector; false when it cannot be had.
    bool AlignBuffers(unsigned int sector);

    std::wstring path;             // copied whole at open
    int writable;                  // opened for reading and writing
    int setSizeAtClose;            // closing cuts the file to totalWritten
    unsigned int blockSize;        // bytes per transfer, whole sectors of the file's volume
    unsigned int readCapacity;     // twice the block size
    unsigned int writeSize;        // the block size
    unsigned char* readBuffer;     // aligned to a page or the sector if larger, zero-filled
    unsigned char* writeBuffer;    // aligned as the read buffer, one block
    unsigned int pending;          // bytes gathered in the write buffer
    unsigned int carried;          // bytes read ahead, at the read buffer's start
    unsigned long long totalWritten;
    int endReached;                // a short block was read: the file pointer is past the last whole block
};

// Open modes; each stores (writable, set size at close) before opening:
// for read (0, 0), for write (1, 1), for update (1, 0). 0 or FILE_STATUS_FAILED,
// also when the block is not a whole number of the volume's sectors (logged;
// the file stays as the disposition left it).
Status64 OpenHandle_NoBuffer(HANDLE* handle, const wchar_t* path, DWORD access, DWORD disposition,
                             NoBufferContext* context);
Status64 OpenHandle_NoBuffer_ForRead(HANDLE* handle, const wchar_t* path, NoBufferContext* context);
// existing set: the file must exist; clear: a file created anew.
Status64 OpenHandle_NoBuffer_ForWrite(HANDLE* handle, const wchar_t* path, int existing, NoBufferContext* context);
Status64 OpenHandle_NoBuffer_ForUpdate(HANDLE* handle, const wchar_t* path, NoBufferContext* context);

// 1, or 0 after a failed transfer; the out count holds what was moved.
int ReadFile_NoBuffer(HANDLE handle, void* destination, unsigned int count, unsigned int* bytesRead,
                      void* unused, NoBufferContext* context);
int WriteFile_NoBuffer(HANDLE handle, const void* source, unsigned int count, unsigned int* bytesTaken,
                       void* unused, NoBufferContext* context);
// Writes what is pending, closes the handle (INVALID_HANDLE_VALUE after) and
// frees the buffers. The Ex form takes at most lastCount of the pending bytes.
void CloseHandle_NoBuffer(HANDLE* handle, NoBufferContext* context);
void CloseHandle_NoBufferEx(HANDLE* handle, NoBufferContext* context, unsigned int lastCount);

Status64 WS_SetFileSize(const wchar_t* path, unsigned long long size);
Status64 CreateFileBySize(const wchar_t* path, unsigned long long size);
Status64 File_Tell(HANDLE* handle, unsigned long long* position);
Status64 File_Seek(HANDLE* handle, unsigned long long position);
// Opens an existing file once without buffering so its cached pages go.
void File_PurgeCache(const wchar_t* path);

template <typename T> void DeleteAndNull(T** object)
{
    if (object && *object) {
        delete *object;
        *object = nullptr;
    }
}
