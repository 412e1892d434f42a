#pragma once
// Pieces shared by the file functions' sources; not for callers.
#include "file/FileHelper.h"

// A code with the system error number (or a stage) in the high half.
inline Status64 File_StatusWith(Status64 code, DWORD high)
{
    return code | (static_cast<Status64>(high) << 32);
}

// Closes its handle on every road.
class ScopedFileHandle {
public:
    explicit ScopedFileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~ScopedFileHandle() { Close(); }
    ScopedFileHandle(const ScopedFileHandle&) = delete;
    ScopedFileHandle& operator=(const ScopedFileHandle&) = delete;
    HANDLE Get() const { return m_handle; }
    bool IsOpen() const { return m_handle && m_handle != INVALID_HANDLE_VALUE; }
    // FALSE when the system refused to close it.
    BOOL Close()
    {
        if (!IsOpen()) return TRUE;
        const BOOL closed = CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

// Opens with full sharing (read, write, delete).
HANDLE File_OpenShared(const wchar_t* path, DWORD access, DWORD disposition, DWORD flags);

// Zero-filled memory aligned to the sector size that unbuffered transfers
// need; null when it cannot be had.
unsigned char* File_AllocAligned(size_t bytes);
void File_FreeAligned(unsigned char* block);

// ReadFile and WriteFile for handles opened without buffering; each transfer
// is reported to the test seam first.
BOOL File_ReadUnbuffered(HANDLE handle, void* buffer, DWORD length, DWORD* done);
BOOL File_WriteUnbuffered(HANDLE handle, const void* buffer, DWORD length, DWORD* done);

// Moves the file pointer of an open handle and ends the file there.
BOOL File_SetEndAt(HANDLE handle, unsigned long long size);

// Both paths open and name one file (same volume and file index).
bool File_IsSameFile(const wchar_t* first, const wchar_t* second);
