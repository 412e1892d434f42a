/*
 * Wraps the system calls that the other file functions build on. The sector size is asked of the
 * open handle first and of the volume's root folder second, with 512 as the floor, and buffers can
 * then be aligned to it. Setting a file's end and asking its position both leave the file pointer
 * where it stands, which unbuffered transfers depend on. Nothing is kept between calls except the
 * address of the native query.
 */
#include "file/FileInternal.h"

#include <malloc.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const unsigned int kSmallestSector = 512;
const int kFilePositionInformation = 14; // FILE_INFORMATION_CLASS

typedef NTSTATUS(NTAPI* QueryFileFn)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);

// Found at run time: the module imports nothing from the native layer.
QueryFileFn QueryFile()
{
    // A local static, so the lookup runs on the first call only and its result, null included, is
    // kept.
    static const QueryFileFn query =
        reinterpret_cast<QueryFileFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile"));
    return query;
}

bool Identify(const wchar_t* path, BY_HANDLE_FILE_INFORMATION& info)
{
    // Access 0 is enough to ask for a file's identity, and the backup flag lets a folder be opened
    // as well.
    ScopedFileHandle file(File_OpenShared(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    return file.IsOpen() && GetFileInformationByHandle(file.Get(), &info);
}

// The volume's sector as its root folder reports it; 0 when unknown.
unsigned int VolumeSector(const wchar_t* path)
{
    if (!path) return 0;
    // A short or relative path can have a root longer than itself, so the buffer never has fewer
    // than MAX_PATH units.
    std::vector<wchar_t> root(std::max<size_t>(wcslen(path) + 1, MAX_PATH), L'\0');
    DWORD perCluster = 0, sector = 0, free = 0, total = 0;
    if (!GetVolumePathNameW(path, root.data(), static_cast<DWORD>(root.size())) ||
        !GetDiskFreeSpaceW(root.data(), &perCluster, &sector, &free, &total))
        return 0;
    return sector;
}

} // namespace

HANDLE File_OpenShared(const wchar_t* path, DWORD access, DWORD disposition, DWORD flags)
{
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       flags, nullptr);
}

unsigned char* File_AllocAligned(size_t bytes, size_t alignment)
{
    // A request for 0 bytes still gets a block of 1, so null stands for failure alone.
    void* block = _aligned_malloc(bytes ? bytes : 1, alignment);
    if (block) memset(block, 0, bytes);
    return static_cast<unsigned char*>(block);
}

void File_FreeAligned(unsigned char* block) { _aligned_free(block); }

unsigned int File_SectorSize(HANDLE handle, const wchar_t* path)
{
    // The physical sector may be larger than the logical one the volume
    // reports; transfers in the larger one suit both.
    FileStorageFacts facts = {};
    unsigned int sector = 0;
    if (GetFileInformationByHandleEx(handle, kFileStorageInfoClass, &facts, sizeof facts))
        sector = std::max(facts.logicalBytesPerSector, facts.physicalBytesPerSectorForAtomicity);
    // Reached with 0 when the handle query fails, as it does on systems without that information
    // class.
    if (sector == 0) sector = VolumeSector(path);
    return std::max(sector, kSmallestSector);
}

BOOL File_SetEndAt(HANDLE handle, unsigned long long size)
{
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end);
}

bool File_Position(HANDLE handle, unsigned long long* position)
{
    IO_STATUS_BLOCK status = {};
    LARGE_INTEGER at = {};
    const QueryFileFn query = QueryFile();
    // A negative NTSTATUS is a failure; the caller's position is then left unwritten.
    if (!query || query(handle, &status, &at, sizeof at, static_cast<FILE_INFORMATION_CLASS>(kFilePositionInformation)) < 0)
        return false;
    *position = static_cast<unsigned long long>(at.QuadPart);
    return true;
}

bool File_IsSameFile(const wchar_t* first, const wchar_t* second)
{
    BY_HANDLE_FILE_INFORMATION a = {}, b = {};
    // A file index is unique only within its volume, so the serial numbers must agree too.
    return Identify(first, a) && Identify(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}
