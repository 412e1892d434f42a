#pragma once
// File and path functions. Paths are null-terminated UTF-16 texts; the
// separator is the backslash alone. Results are new strings; no state is kept.
#include <string>

#include <windows.h>

#include "Status64.h"
// The failure value of the simple file functions: all 64 bits set.
constexpr Status64 FILE_STATUS_FAILED = ~0ULL;

// Folder of a module's file (null: the host executable) with one trailing
// backslash, of any length; a failed look-up gives a lone backslash.
std::wstring Path_GetModuleDir(HMODULE module);
// The host executable's whole path, or empty.
std::wstring Path_GetExePath();
// Whether a path starts at a drive root ("X:\") or a share ("\\server\share"),
// also in the "\\?\" forms ("\\?\X:\", "\\?\UNC\server\share"). A folder
// from which code, a program or settings are taken must be: a relative one
// ("x86\", "X:x86\", "\x86\") would follow the host's current folder or drive.
bool Path_IsAbsolute(const wchar_t* path);
// An absolute path in its "\\?\" form ("\\?\X:\...", "\\?\UNC\server\share\..."),
// which the system takes whole and name by name as it stands; any other path
// as it is.
std::wstring Path_ExtendedForm(const std::wstring& path);
// Path_ExtendedForm of a path of MAX_PATH characters or more; a shorter path
// as it is.
std::wstring Path_WithLongPrefix(const std::wstring& path);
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
