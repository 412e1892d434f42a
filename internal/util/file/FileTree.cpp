#include "file/FileInternal.h"

#include "file/FileHooks.h"

#include <cwchar>
#include <vector>

namespace {

void HideNewFolder(const std::wstring& folder)
{
    const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & hiddenSystem) == hiddenSystem) return;
    SetFileAttributesW(folder.c_str(), hiddenSystem);
}

// The length of the text's root that a chain starts from and never makes:
// "\\?\X:", "\\?\UNC\server\share", or another "\\?\" name up to its first
// backslash; 0 for a plain path, whose drive shows as existing.
size_t ExtendedRootLength(const std::wstring& text)
{
    if (text.compare(0, 4, L"\\\\?\\") != 0) return 0;
    size_t end = text.find(L'\\', 4);
    if (_wcsnicmp(text.c_str() + 4, L"UNC\\", 4) == 0) {
        end = text.find(L'\\', 8); // after the server
        if (end != std::wstring::npos) end = text.find(L'\\', end + 1);
    }
    return end == std::wstring::npos ? text.size() : end;
}

} // namespace

Status64 File_CreateDirTree(const wchar_t* path, int parentsOnly, int hide)
{
    if (!path || !*path) return 0;
    // Climb to the first level that exists, in a loop rather than a recursion,
    // so a very long path cannot exhaust the stack. Levels are lengths of
    // prefixes of the one text, deepest (the path itself) first.
    std::wstring text = path;
    std::vector<size_t> missing;
    size_t length = text.size();
    const size_t root = ExtendedRootLength(text);
    for (;;) {
        while (length > 0 && text[length - 1] == L'\\') --length;
        if (root > 0 && length <= root) break;
        const wchar_t cut = text[length];
        text[length] = L'\0';
        const bool exists = GetFileAttributesW(text.c_str()) != INVALID_FILE_ATTRIBUTES;
        text[length] = cut;
        if (exists) break;
        missing.push_back(length);
        const size_t slash = length > 0 ? text.rfind(L'\\', length - 1) : std::wstring::npos;
        // "\a": nothing above the root of the current drive to make.
        if (slash == std::wstring::npos || slash == 0) break;
        length = slash;
    }
    const size_t first = parentsOnly ? 1 : 0;
    for (size_t level = missing.size(); level-- > first;) {
        const std::wstring folder = text.substr(0, missing[level]);
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            if (hide) HideNewFolder(folder);
            continue;
        }
        const DWORD error = GetLastError();
        // Made meanwhile by another creator, or the system's "not found", which
        // the chain has always forgiven (the next level then reports).
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_NOT_FOUND) continue;
        return File_StatusWith(ERR_DIR_CREATE_FAILED, error);
    }
    return 0;
}

Status64 File_DeleteOrDefer(const wchar_t* path)
{
    if (!path) return ERR_NULL_ARGUMENT;
    try {
        // The name as written, which a folder listing gives (ending in a dot
        // or a blank included); failing that, what the system finds under the
        // plain path. Every step then goes by the one form.
        std::wstring file = File_ExtendedPath(path);
        if (File_GetModifyTimeText(file.c_str()).empty()) {
            const std::wstring plain = File_ExtendedSystemPath(path);
            if (!File_GetModifyTimeText(plain.c_str()).empty()) file = plain;
        }
        const std::wstring spare = file + L".todel";
        if (File_GetModifyTimeText(file.c_str()).empty()) {
            DeleteFileW(spare.c_str());
            return 0;
        }
        // Renaming a folder aside and scheduling it would take all it holds.
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return ERR_FILE_COPY_FAILED;
        if (DeleteFileW(file.c_str())) return 0;
        DeleteFileW(spare.c_str());
        MoveFileW(file.c_str(), spare.c_str());
        const bool stayed = !File_GetModifyTimeText(file.c_str()).empty();
        if (!File_Hooks().scheduleDelete(stayed ? file.c_str() : spare.c_str()))
            return File_StatusWith(ERR_FILE_COPY_FAILED, GetLastError());
        return ERR_FILE_DELETE_DEFERRED;
    } catch (...) {
        return ERR_FILE_COPY_FAILED;
    }
}
