// Opening keys by path, and the typed reads and writes that open, act and close.
#include "RegHelper.h"
#include "RegKey.h"

#include "log/LogHelper.h"

#include <cwchar>
#include <vector>

// On success the caller owns *key and must close it; on failure *key is left untouched. `forRead`
// narrows the access only when the key exists, because a key created here is opened with full
// access. `isVolatile` likewise matters only when the key has to be created.
int Reg_OpenKey(HKEY root, const wchar_t* subkey, HKEY* key, int forRead, int create, int isVolatile)
{
    if (!subkey || !key) return 0;
    HKEY opened = nullptr;
    LONG result = RegOpenKeyExW(root, subkey, 0, forRead ? KEY_READ : KEY_ALL_ACCESS, &opened);
    // Only a missing key is created; access denied and the like stay failures.
    if (result == ERROR_FILE_NOT_FOUND && create) {
        // Creation also makes missing parent keys, and it simply opens the key if another process
        // created it after the failed open.
        result = RegCreateKeyExW(root, subkey, 0, nullptr, isVolatile ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &opened, nullptr);
    }
    if (result != ERROR_SUCCESS) return 0;
    *key = opened;
    return 1;
}

// Opens the key if it is there and creates it otherwise, so a non-null result does not say which
// happened. The caller closes the handle.
HKEY Reg_CreateKey(HKEY root, const wchar_t* subkey)
{
    if (!subkey) return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Creates nothing: a missing key gives null, as does one that refuses full access. The caller
// closes the handle.
HKEY Reg_OpenKeyForWrite(HKEY root, const wchar_t* subkey)
{
    if (!subkey) return nullptr;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

// A stored 0 returns 0 here too, the same as a key that does not open, because the result comes
// straight from RegOpt_RegQueryValueDWORD.
int Reg_DWORD_Get(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD* value)
{
    RegKey key;
    if (!value || !key.OpenForRead(root, subkey)) return 0;
    return RegOpt_RegQueryValueDWORD(key.Get(), name, value);
}

// Reads any of the three string types into a zero-filled buffer with room for
// a terminator past the data; `bytes` receives the size of the data read.
static bool ReadStringData(HKEY key, const wchar_t* name, std::vector<wchar_t>& data, DWORD& bytes)
{
    DWORD needed = 0;
    // With a null buffer this call returns 0 even when it works, so its result is ignored and
    // `needed` is the signal: it stays 0 for a missing value, a type that is not a string or empty
    // data.
    RegOpt_RegQueryValueString(key, name, nullptr, &needed);
    if (needed == 0) return false;
    // Two extra units make up for the division rounding down and leave a null at the end: 8 bytes
    // give 6 units, and an odd 7 bytes give 5 units, or 10 bytes of room.
    data.assign(needed / sizeof(wchar_t) + 2, L'\0');
    bytes = needed;
    // `bytes` goes in as the room allowed and comes out as the size read. If the value grew since
    // the sizing call, this one returns 0 rather than cutting the data short.
    return RegOpt_RegQueryValueString(key, name, data.data(), &bytes) != 0;
}

// `value` changes only on success. An expandable string comes back with its %NAME% parts
// unexpanded, and a multi-string gives just its first string.
int Reg_String_Get(HKEY root, const wchar_t* subkey, const wchar_t* name, std::wstring& value)
{
    RegKey key;
    if (!key.OpenForRead(root, subkey)) return 0;
    std::vector<wchar_t> data;
    DWORD bytes = 0;
    if (!ReadStringData(key.Get(), name, data, bytes)) return 0;
    // The text ends at its first null, never past the data read.
    value.assign(data.data(), wcsnlen(data.data(), bytes / sizeof(wchar_t)));
    return 1;
}

// Joins the strings with ';' into `value`. After a failed read *count is 0 and `value` keeps its
// old text, whereas a list that holds nothing but its closing null returns 1 with count 0 and an
// empty `value`.
int Reg_Multi_String_Get(HKEY root, const wchar_t* subkey, const wchar_t* name, std::wstring& value, int* count)
{
    if (!count) return 0;
    *count = 0;
    RegKey key;
    if (!key.OpenForRead(root, subkey)) return 0;
    std::vector<wchar_t> data;
    DWORD bytes = 0;
    if (!ReadStringData(key.Get(), name, data, bytes)) return 0;

    const size_t units = bytes / sizeof(wchar_t);
    std::wstring joined;
    int strings = 0;
    size_t at = 0;
    // For "ab", null, "c", null, null (6 units) `at` goes 0, 3, 5: "ab" is taken, then "c", then
    // the empty string at 5 ends the loop, giving "ab;c" and a count of 2. Data without a closing
    // null ends by the `units` bound instead.
    while (at < units) {
        const size_t length = wcsnlen(data.data() + at, units - at);
        if (length == 0) break; // the closing empty string
        // A ';' inside a string is not escaped, so the joined text cannot always be split back;
        // *count holds the true number of strings.
        if (strings) joined += L';';
        joined.append(data.data() + at, length);
        ++strings;
        at += length + 1;
    }
    value = joined;
    *count = strings;
    Log_Message(LOG_LEVEL_INFO, "RegHelper", "Reg_Multi_String_Get", __LINE__,
                L"szValue=%s,tBuffer=%s[len=%d,nStringCount=%d,iValueLen=%d]", value.c_str(), joined.c_str(),
                static_cast<int>(joined.size()), strings, static_cast<int>(bytes));
    return 1;
}

// Null `buffer` and `size` are caught in RegOpt_RegQueryValueBinary, after the key is opened; a
// buffer that is too small returns 0 with *size unchanged.
int Reg_Binary_Get(HKEY root, const wchar_t* subkey, const wchar_t* name, void* buffer, DWORD* size)
{
    RegKey key;
    if (!key.OpenForRead(root, subkey)) return 0;
    return RegOpt_RegQueryValueBinary(key.Get(), name, buffer, size);
}

// A null buffer is refused before the value is looked at, so asking for the needed size takes a
// real buffer with a *size that is too small, for example 0. The call then returns 0 with the byte
// count in *size.
int Reg_String_GetToBuffer(HKEY root, const wchar_t* subkey, const wchar_t* name, void* buffer, DWORD* size)
{
    if (!subkey || !name || !buffer || !size) return 0;
    RegKey key;
    if (!key.OpenExisting(root, subkey)) return 0;
    return RegOpt_RegQueryValueString(key.Get(), name, buffer, size);
}

// The setters refuse null data before opening, so bad input creates no key.
int Reg_String_Set(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* text)
{
    RegKey key;
    if (!text || !key.OpenForWrite(root, subkey)) return 0;
    return RegOpt_RegSetValueString(key.Get(), name, text);
}

// `units` is a count of wchar_t with the terminator included, not a byte count.
int Reg_ExpandString_Set(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* text, DWORD units)
{
    RegKey key;
    if (!text || !key.OpenForWrite(root, subkey)) return 0;
    return RegOpt_RegSetValueExpandString(key.Get(), name, text, units);
}

// `units` counts wchar_t across the whole list, up to and including its closing empty string.
int Reg_Multi_String_Set(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* data, DWORD units)
{
    RegKey key;
    if (!data || !key.OpenForWrite(root, subkey)) return 0;
    return RegOpt_RegSetValueMultiString(key.Get(), name, data, units);
}

// A number has no null form, so it is the name that is checked before the key is opened.
int Reg_DWORD_Set(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD value)
{
    RegKey key;
    if (!name || !key.OpenForWrite(root, subkey)) return 0;
    return RegOpt_RegSetValueDWORD(key.Get(), name, value);
}

int Reg_Binary_Set(HKEY root, const wchar_t* subkey, const wchar_t* name, const void* data, DWORD bytes)
{
    RegKey key;
    if (!data || !key.OpenForWrite(root, subkey)) return 0;
    return RegOpt_RegSetValueBinary(key.Get(), name, data, bytes);
}

// Returns 0 also when the value was not there to begin with, so 0 does not mean that the value
// still exists. A null name deletes the key's default value.
int Reg_DeleteValue(HKEY root, const wchar_t* subkey, const wchar_t* name)
{
    RegKey key;
    if (!key.OpenExisting(root, subkey)) return 0;
    return RegDeleteValueW(key.Get(), name) == ERROR_SUCCESS;
}
