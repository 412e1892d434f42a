#include "sync/PathMutexName.h"

#include "string/WstringHelper.h"

#include <windows.h>

std::wstring Sync_PathMutexName(const wchar_t* prefix, const std::wstring& path)
{
    // Paths differ only in case on this system; the name may not hold backslashes.
    std::wstring upper = path;
    if (!upper.empty()) CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    unsigned long long hash = 1469598103934665603ull; // FNV-1a
    for (wchar_t c : upper) {
        hash ^= static_cast<unsigned short>(c);
        hash *= 1099511628211ull;
    }
    return Wstring_Format(L"%s%016I64X", prefix, hash);
}
