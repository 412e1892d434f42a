#pragma once
// Information about single files and reads and writes at an offset. Included by
// FileHelper.h.
#include <cstdint>

// Local last-write time of the first match, "yyyy-mm-dd hh:mm:ss", or empty.
std::wstring File_GetModifyTimeText(const wchar_t* path);
// Size in bytes; -1 for a folder, a missing path or an unreadable size.
long long File_GetSize(const wchar_t* path);

// Called per file with the user value, the folder of the current level
// (ending in a backslash) and the file's name; 0 ends the current folder.
typedef int (*File_EnumCallback)(uintptr_t user, const wchar_t* folder, const wchar_t* name);
// Walks the files matching the pattern's last component in folder (or the
// pattern itself when folder is null), depth first into matching subfolders
// when recurse is set. 0, or -1 for a null callback or a folder that is none.
int File_EnumFiles(const wchar_t* folder, const wchar_t* pattern, int recurse, File_EnumCallback callback,
                   uintptr_t user);

// count: on entry its low 32 bits give the bytes to move; on success it holds
// the bytes moved. The system error number rides in the high half of a failure.
Status64 File_ReadAt(const wchar_t* path, unsigned long long offset, void* buffer, unsigned long long* count,
                     int purge);
// Writes through a C stream opened with the mode text (such as "wb"), at the
// offset from the stream's start.
Status64 File_WriteAt(const wchar_t* path, const wchar_t* mode, unsigned long long offset, const void* buffer,
                      unsigned long long* count);
// bitness: 1 for a 32-bit image, 2 for another image, 0 for anything else.
Status64 File_GetPeBitness(const wchar_t* path, int* bitness);
