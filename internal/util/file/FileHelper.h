#pragma once
// File and path functions. Paths are null-terminated UTF-16 texts; the
// separator is the backslash alone. Results are new strings; no state is kept.
#include <string>

#include <windows.h>

#include "Status64.h"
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
#include "file/FileTree.h"
#include "file/FileChecks.h"
