#pragma once
// Ties the log to the product's installation.
#include <string>

// Finds the install folder, the log settings file ("config\log.ini" in it),
// the x86 and temp folders, reads the settings file, stores `path` as the log
// path (or the per-process path when that flag is set) and decides whether
// the log file is present. Runs on every call of the exported entry, so it
// reuses what the last call found while its inputs are unchanged
// (log/LogSetupReuse.h).
void Log_Init(const wchar_t* path);

// The settings file and x86 folder of an install folder; false, leaving both
// alone, when the folder is empty.
bool Log_ProductLogPaths(const std::wstring& installDir, std::wstring& settingsFile, std::wstring& x86Folder);
