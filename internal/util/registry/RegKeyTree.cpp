// Deleting a key with all its subkeys, deepest first.
#include "RegHelper.h"

#include <cwchar>

namespace {

const size_t kTreePathUnits = 520;
const DWORD kSubkeyNameUnits = 260;

// `path` holds `length` units in a buffer of kTreePathUnits shared by every level.
int DeleteKeyTreeAt(HKEY root, wchar_t* path, size_t length)
{
    if (RegDeleteKeyW(root, path) == ERROR_SUCCESS) return 1;
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(root, path, 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) return opened == ERROR_FILE_NOT_FOUND;

    size_t base = length;
    if (base == 0 || path[base - 1] != L'\\') path[base++] = L'\\';
    for (;;) {
        wchar_t name[kSubkeyNameUnits] = {};
        DWORD nameUnits = kSubkeyNameUnits;
        if (RegEnumKeyExW(key, 0, name, &nameUnits, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // A name that does not fit is refused: a cut name could be a sibling's.
        if (base + nameUnits >= kTreePathUnits) break;
        wmemcpy(path + base, name, nameUnits);
        path[base + nameUnits] = L'\0';
        const int removed = DeleteKeyTreeAt(root, path, base + nameUnits);
        path[base] = L'\0';
        if (!removed) break;
    }
    path[base - 1] = L'\0';
    RegCloseKey(key);
    return RegDeleteKeyW(root, path) == ERROR_SUCCESS;
}

} // namespace

int Reg_DeleteKeyTree(HKEY root, const wchar_t* subkey)
{
    // An empty path would stand for the root itself and empty it.
    if (!subkey || !*subkey) return 0;
    const size_t length = wcslen(subkey);
    // Room is kept for the backslash and a terminator; a longer path is
    // refused rather than cut, since the cut text could name a parent key.
    if (length + 2 > kTreePathUnits) return 0;
    wchar_t path[kTreePathUnits] = {};
    wmemcpy(path, subkey, length);
    return DeleteKeyTreeAt(root, path, length);
}
