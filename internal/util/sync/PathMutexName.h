#pragma once

#include <string>

// The name of the mutex that guards one file between processes: the prefix
// (a "Global\" name, one per purpose) and a hash of the path, the same for
// every spelling of it that differs only in case.
std::wstring Sync_PathMutexName(const wchar_t* prefix, const std::wstring& path);
