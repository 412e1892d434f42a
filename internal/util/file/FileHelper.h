#pragma once
// File and path functions. Paths are null-terminated UTF-16 texts; the
// separator is the backslash alone. Results are new strings; no state is kept.
#include <string>

#include <windows.h>

// The library's 64-bit status: the code in the low half, the system error
// number or a stage in the high half. The shared status header carries the
// codes where it exists; until then the file functions declare their own
// (the same names and values).
#if __has_include("Status64.h")
#include "Status64.h"
#else
typedef unsigned long long Status64;
constexpr Status64 ERR_NULL_ARGUMENT = 0x101;         // a required argument is null
constexpr Status64 ERR_ALLOC_FAILED = 0x106;          // compare: block buffers not allocated
constexpr Status64 ERR_OUT_OF_MEMORY = 0x10E;         // copy: copy buffer not allocated
constexpr Status64 ERR_FILE_SIZE_FAILED = 0x1100;     // a source file's size could not be read
constexpr Status64 ERR_FILE_OPEN_FAILED = 0x1101;     // a file could not be opened or created
constexpr Status64 ERR_FILE_SOURCE_EMPTY = 0x1102;    // copy: the source file is empty
constexpr Status64 ERR_FILE_READ_FAILED = 0x1103;     // a read failed
constexpr Status64 ERR_FILE_SEEK_FAILED = 0x1105;     // a seek failed
constexpr Status64 ERR_FILE_WRITE_FAILED = 0x1106;    // a write failed
constexpr Status64 ERR_FILE_COPY_FAILED = 0x1107;     // a copy, rename or clearing step failed (stage above)
constexpr Status64 ERR_FILE_DELETE_DEFERRED = 0x1108; // renamed aside, deleted at the next restart
constexpr Status64 ERR_FILE_CONTENT_DIFFERS = 0x110B; // compare: the files differ in a byte
constexpr Status64 ERR_PATH_SPLIT_FAILED = 0x1116;    // a path could not be split into its pieces
constexpr Status64 ERR_FILE_SIZE_DIFFERS = 0x111E;    // compare: sizes or block lengths differ
constexpr Status64 ERR_PATH_TOO_LONG = 0x1122;        // a generated path reached 260 characters
constexpr Status64 ERR_DIR_CREATE_FAILED = 0x11D0;    // a folder of the chain could not be created
#endif
// The failure value of the simple file functions: all 64 bits set.
constexpr Status64 FILE_STATUS_FAILED = ~0ULL;

// Folder of a module's file (null: the host executable) with one trailing backslash.
std::wstring Path_GetModuleDir(HMODULE module);
std::wstring Path_GetExePath();
// System folders, each with exactly one trailing backslash.
std::wstring Path_GetTempDir();
std::wstring Path_GetSystemDir();
std::wstring Path_GetWindowsDir();

// Extension of the last component without its dot, or empty.
std::wstring Path_GetExtension(const wchar_t* path);
// Text up to and including the last backslash; the path itself when it has none past its start.
std::wstring Path_GetParentDir(const wchar_t* path);
// Text after the last backslash, without surrounding double quotes.
std::wstring Path_GetFileName(const wchar_t* path);
int Path_HasFileName(const wchar_t* path);
// A name beside the file, free when probed, for an encrypted copy; empty when none fits.
std::wstring Path_GetEncFileName(const wchar_t* path);

#include "file/FileAttributes.h"
#include "file/FileInfo.h"
#include "file/FileNoBuffer.h"
#include "file/FileCopy.h"
