#include "file/FileInternal.h"

#include <vector>

namespace {

const wchar_t kExtendedPrefix[] = L"\\\\?\\";

bool TakenAsItStands(const std::wstring& path)
{
    return path.compare(0, 4, kExtendedPrefix) == 0 || path.compare(0, 4, L"\\\\.\\") == 0;
}

// The system's full path of a plain one, of any length; empty on failure.
std::wstring FullPath(const std::wstring& path)
{
    for (DWORD room = MAX_PATH;;) {
        std::vector<wchar_t> full(room);
        const DWORD n = GetFullPathNameW(path.c_str(), room, full.data(), nullptr);
        if (n == 0) return std::wstring();
        if (n < room) return std::wstring(full.data(), n);
        room = n;
    }
}

} // namespace

std::wstring File_ExtendedPath(const std::wstring& path)
{
    if (path.empty() || TakenAsItStands(path)) return path;
    // The last name: after the last separator, or after a drive's colon.
    size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos && path.size() >= 2 && path[1] == L':') cut = 1;
    const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    if (name.empty() || name == L"." || name == L"..") return File_ExtendedSystemPath(path);
    // With its closing separator a folder keeps the blanks at its end.
    std::wstring folder = FullPath(cut == std::wstring::npos ? std::wstring(L".") : path.substr(0, cut + 1));
    if (folder.empty()) return path;
    if (folder.back() != L'\\') folder += L'\\';
    return Path_ExtendedForm(folder + name);
}

std::wstring File_ExtendedSystemPath(const std::wstring& path)
{
    if (path.empty() || TakenAsItStands(path)) return path;
    const std::wstring full = FullPath(path);
    return full.empty() ? path : Path_ExtendedForm(full);
}
