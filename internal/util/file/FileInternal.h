#pragma once
// Pieces shared by the file functions' sources; not for callers.
#include "file/FileHelper.h"
#include "file/ScopedFileHandle.h"

// A code with the system error number (or a stage) in the high half.
inline Status64 File_StatusWith(Status64 code, DWORD high)
{
    return code | (static_cast<Status64>(high) << 32);
}

// A handle's volume facts (FILE_STORAGE_INFO, of Windows 8 and later: the
// build's Windows 7 headers lack it).
const FILE_INFO_BY_HANDLE_CLASS kFileStorageInfoClass =
    static_cast<FILE_INFO_BY_HANDLE_CLASS>(FileFullDirectoryRestartInfo + 1);
struct FileStorageFacts {
    ULONG logicalBytesPerSector;
    ULONG physicalBytesPerSectorForAtomicity;
    ULONG physicalBytesPerSectorForPerformance;
    ULONG effectivePhysicalBytesPerSectorForAtomicity;
    ULONG flags;
    ULONG byteOffsetForSectorAlignment;
    ULONG byteOffsetForPartitionAlignment;
};

// The path in the "\\?\" form, which the system takes name by name as it
// stands: a last name ending in a dot or a blank, as folder listings give
// such names, stays as written, where the plain path would name another file
// or none. The folders before it are read as the system reads a plain path
// (relative parts resolved). A "\\?\" or "\\.\" path comes back unchanged.
std::wstring File_ExtendedPath(const std::wstring& path);
// The system's own reading of a plain path (trailing dots and blanks of the
// last name dropped), in the "\\?\" form.
std::wstring File_ExtendedSystemPath(const std::wstring& path);

// Opens with full sharing (read, write, delete).
HANDLE File_OpenShared(const wchar_t* path, DWORD access, DWORD disposition, DWORD flags);

// Memory for unbuffered transfers is aligned to at least a page, which suits
// every sector size up to it.
const unsigned int kPageAlignment = 4096;

// Zero-filled memory aligned to `alignment` (a power of two); null when it
// cannot be had.
unsigned char* File_AllocAligned(size_t bytes, size_t alignment = kPageAlignment);
void File_FreeAligned(unsigned char* block);

// The sector size of the volume that holds the open file: the one its
// transfers without buffering must be whole multiples of, never below 512.
unsigned int File_SectorSize(HANDLE handle, const wchar_t* path);

// Ends the file at the size without moving the file pointer, so that handles
// opened without buffering may take any size.
BOOL File_SetEndAt(HANDLE handle, unsigned long long size);

// The file pointer, asked without moving it: a handle opened without buffering
// refuses even a move of 0 bytes while its pointer stands off a sector, as it
// does after the short last block of a read.
bool File_Position(HANDLE handle, unsigned long long* position);

// Both paths open and name one file (same volume and file index).
bool File_IsSameFile(const wchar_t* first, const wchar_t* second);
