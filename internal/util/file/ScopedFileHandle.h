#pragma once
// A file handle closed on every road, for the utility library's sources.
#include <windows.h>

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
    // Closes the handle held and holds another.
    void Reset(HANDLE handle)
    {
        Close();
        m_handle = handle;
    }

private:
    HANDLE m_handle;
};
