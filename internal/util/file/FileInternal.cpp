#include "file/FileInternal.h"

#include <malloc.h>

#include <atomic>
#include <cstring>

namespace {

// Sector size of the disks the unbuffered functions meet.
const size_t kSectorAlignment = 4096;

std::atomic<NoBufferTransferHook> g_transferHook{nullptr};

void Report(HANDLE handle, const void* buffer, DWORD length, int write)
{
    const NoBufferTransferHook hook = g_transferHook.load();
    if (!hook) return;
    LARGE_INTEGER position = {};
    SetFilePointerEx(handle, LARGE_INTEGER(), &position, FILE_CURRENT);
    hook(NoBufferTransfer{buffer, length, static_cast<unsigned long long>(position.QuadPart), write});
}

bool Identify(const wchar_t* path, BY_HANDLE_FILE_INFORMATION& info)
{
    ScopedFileHandle file(File_OpenShared(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    return file.IsOpen() && GetFileInformationByHandle(file.Get(), &info);
}

} // namespace

void File_SetNoBufferTransferHook(NoBufferTransferHook hook) { g_transferHook.store(hook); }

HANDLE File_OpenShared(const wchar_t* path, DWORD access, DWORD disposition, DWORD flags)
{
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       flags, nullptr);
}

unsigned char* File_AllocAligned(size_t bytes)
{
    void* block = _aligned_malloc(bytes ? bytes : 1, kSectorAlignment);
    if (block) memset(block, 0, bytes);
    return static_cast<unsigned char*>(block);
}

void File_FreeAligned(unsigned char* block) { _aligned_free(block); }

BOOL File_ReadUnbuffered(HANDLE handle, void* buffer, DWORD length, DWORD* done)
{
    Report(handle, buffer, length, 0);
    return ReadFile(handle, buffer, length, done, nullptr);
}

BOOL File_WriteUnbuffered(HANDLE handle, const void* buffer, DWORD length, DWORD* done)
{
    Report(handle, buffer, length, 1);
    return WriteFile(handle, buffer, length, done, nullptr);
}

BOOL File_SetEndAt(HANDLE handle, unsigned long long size)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

bool File_IsSameFile(const wchar_t* first, const wchar_t* second)
{
    BY_HANDLE_FILE_INFORMATION a = {}, b = {};
    return Identify(first, a) && Identify(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}
