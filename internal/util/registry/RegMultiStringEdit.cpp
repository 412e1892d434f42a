// Adding an entry to, and removing one from, a REG_MULTI_SZ list in place.
#include "RegHelper.h"
#include "RegKey.h"

#include <cwchar>
#include <vector>

namespace {

// The longest list an edit writes; as much is read, so that every list an
// edit made can be read and edited again.
const DWORD kListUnits = 1024;
const DWORD kListReadBytes = kListUnits * sizeof(wchar_t);

// The list as read: `units` of data in a zero-filled buffer, which has room
// for the nulls that close a list read without them.
struct MultiStringList {
    std::vector<wchar_t> data = std::vector<wchar_t>(kListUnits + 2, L'\0');
    size_t units = 0;
};

// False when the value exists but cannot be read (too long, for one): writing
// a list built from nothing would then throw the stored one away.
bool ReadList(HKEY key, const wchar_t* name, MultiStringList& list)
{
    DWORD type = 0;
    DWORD bytes = kListReadBytes;
    const LONG result =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(list.data.data()), &bytes);
    if (result == ERROR_FILE_NOT_FOUND) return true; // no list yet
    if (result != ERROR_SUCCESS) return false;
    if (type == REG_MULTI_SZ) {
        // Only whole units count: the half unit of a trailing odd byte is
        // cleared, or it would be glued into the list as written back.
        list.units = bytes / sizeof(wchar_t);
        if (bytes % sizeof(wchar_t)) list.data[list.units] = L'\0';
    } else {
        // Another type counts as an empty list, which the edit replaces.
        list.data.assign(list.data.size(), L'\0');
    }
    return true;
}

// Start of the first string equal to `entry` without regard to case, or -1.
long FindEntry(const MultiStringList& list, const wchar_t* entry, size_t* length)
{
    size_t at = 0;
    while (at < list.units) {
        // Empty strings are stepped over: the walk goes to the end of the data read.
        const size_t n = wcsnlen(list.data.data() + at, list.units - at);
        if (n > 0 && _wcsicmp(list.data.data() + at, entry) == 0) {
            *length = n;
            return static_cast<long>(at);
        }
        at += n + 1;
    }
    return -1;
}

// Units up to the end of the last string that is not empty: 0 for a list
// that holds only nulls.
size_t ContentUnits(const MultiStringList& list)
{
    size_t units = list.units;
    while (units > 0 && list.data[units - 1] == L'\0') --units;
    return units;
}

// Ends the data with its last string's terminator and the closing null (a
// lone null for an empty list), so nothing is cut when strings are added.
void CloseList(MultiStringList& list)
{
    if (list.units == 0 || list.data[list.units - 1] != L'\0') ++list.units;
    if (list.units > 1 && list.data[list.units - 2] != L'\0') ++list.units;
}

int WriteList(HKEY key, const wchar_t* name, const MultiStringList& list)
{
    return RegOpt_RegSetValueMultiString(key, name, list.data.data(), static_cast<DWORD>(list.units));
}

} // namespace

int Reg_Multi_String_Add(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* entry)
{
    if (!entry) return 0;
    RegKey key;
    if (!key.OpenExisting(root, subkey)) return 0;
    MultiStringList list;
    if (!ReadList(key.Get(), name, list)) return 0;
    size_t found = 0;
    if (FindEntry(list, entry, &found) >= 0) return 1;

    // The entry follows the last string's terminator, or starts the data when
    // there is no string (readers stop at the first empty string), and is
    // followed by its terminator and the closing null.
    const size_t content = ContentUnits(list);
    const size_t start = content == 0 ? 0 : content + 1;
    const size_t entryUnits = wcslen(entry);
    const size_t total = start + entryUnits + 2;
    if (total > kListUnits) return 0;
    wmemcpy(list.data.data() + start, entry, entryUnits);
    list.data[start + entryUnits] = L'\0';
    list.data[start + entryUnits + 1] = L'\0';
    list.units = total;
    return WriteList(key.Get(), name, list);
}

int Reg_Multi_String_Remove(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* entry,
                            int checkOnly)
{
    if (!entry) return 0;
    RegKey key;
    if (!key.OpenExisting(root, subkey)) return 0;
    MultiStringList list;
    if (!ReadList(key.Get(), name, list)) return 0;
    size_t length = 0;
    const long at = FindEntry(list, entry, &length);
    if (at < 0) return 0;
    if (checkOnly) return 1;

    const size_t start = static_cast<size_t>(at);
    const size_t removed = length + 1 <= list.units - start ? length + 1 : list.units - start;
    wmemmove(list.data.data() + start, list.data.data() + start + removed, list.units - start - removed);
    list.units -= removed;
    wmemset(list.data.data() + list.units, L'\0', removed);
    CloseList(list);
    return WriteList(key.Get(), name, list);
}
