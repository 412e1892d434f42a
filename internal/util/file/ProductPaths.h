#pragma once
// The product's install folder, found from the values its uninstaller leaves
// in the registry, and the product's files below it.
#include <string>

// The folder of the uninstaller (normally with a trailing backslash). Reads
// the registry on every call and copies "UninstallType" and "UninstallExe"
// into the product's service key when that lacks them. Without registry
// values: the parent folder of the host executable's folder. Empty when the
// folder is not absolute (Path_IsAbsolute), an empty value included.
std::wstring Path_GetInstallDir();
// The same; `copied` (may be null) tells whether this call tried to copy a
// value into the service key, which a later call may have to try again.
std::wstring Path_FindInstallDir(bool* copied);
// The uninstaller path assumed without registry values: the parent of
// `moduleDir` (a folder ending in a backslash) followed by "uninstall.exe".
std::wstring Path_GetFallbackUninstaller(const std::wstring& moduleDir);

// The product's paths below the install folder; each is empty without one.
std::wstring Path_GetInstallX86Dir();
std::wstring Path_GetTemplateExePath();
std::wstring Path_GetUserGroupDbPath();
// An empty (or null) id stands for the default client strategy.
std::wstring Path_GetStrategyFilePath(const wchar_t* id);
std::wstring Path_GetDefaultStrategyFilePath();
std::wstring Path_GetSystemIniPath();
std::wstring Path_GetServerConfigIniPath();

// The file name of `path` without folder and extension.
std::wstring Path_GetBaseName(const wchar_t* path);
