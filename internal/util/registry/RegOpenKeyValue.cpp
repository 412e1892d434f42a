// Typed reads and writes on a key the caller holds open.
#include "RegHelper.h"

#include "log/LogHelper.h"

#include <cwchar>

static bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A result of 0 covers a null name, a failed query and a value stored as REG_NONE, whose type
// number is also 0. A null name is refused here, so the key's default value can only be asked for
// with an empty name.
DWORD RegOpt_RegQueryValueType(HKEY key, const wchar_t* name)
{
    if (!name) return 0;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) return 0;
    return type;
}

int RegOpt_RegQueryValueDWORD(HKEY key, const wchar_t* name, DWORD* value)
{
    if (!value) return 0;
    DWORD type = 0;
    DWORD read = 0;
    DWORD size = sizeof(read);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS)
        return 0;
    // A shorter value would leave part of the number unread: it fails and
    // leaves *value alone. Four bytes of another type are still passed on, so
    // callers that need a default set it again after a 0.
    if (size != sizeof(read)) return 0;
    *value = read;
    return type == REG_DWORD && read != 0;
}

// Works in two steps: a call with a null buffer or a *size too small returns 0 and leaves the
// needed byte count in *size, then a second call with enough room reads the data. A missing value
// or one of another type also returns 0 but leaves *size as it was, so a caller that sizes first
// should start from 0.
int RegOpt_RegQueryValueString(HKEY key, const wchar_t* name, void* buffer, DWORD* size)
{
    if (!size) return 0;
    DWORD type = 0;
    DWORD needed = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &needed) != ERROR_SUCCESS) return 0;
    if (!IsStringType(type)) return 0;
    // Sizes are bytes, not characters: L"abc" stored with its null needs 8, so a *size of 6
    // becomes 8 and nothing is copied.
    if (*size < needed || needed == 0 || !buffer) {
        *size = needed;
        return 0;
    }
    // The data arrives as it was stored; no terminator is added if the writer left it out.
    return RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(buffer), size) == ERROR_SUCCESS;
}

// Unlike the string reader, a buffer that is too small leaves *size unchanged, so the caller does
// not learn the needed size. An empty binary value succeeds and sets *size to 0.
int RegOpt_RegQueryValueBinary(HKEY key, const wchar_t* name, void* buffer, DWORD* size)
{
    if (!buffer || !size) return 0;
    DWORD type = 0;
    DWORD needed = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &needed) != ERROR_SUCCESS) return 0;
    if (type != REG_BINARY || *size < needed) return 0;
    return RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(buffer), size) == ERROR_SUCCESS;
}

static int SetValue(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD bytes)
{
    return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
}

// A null name fails here, while the string and binary setters hand it on to the system, which
// takes it as the key's default value.
int RegOpt_RegSetValueDWORD(HKEY key, const wchar_t* name, DWORD value)
{
    if (!name) return 0;
    return SetValue(key, name, REG_DWORD, &value, sizeof(value));
}

int RegOpt_RegSetValueString(HKEY key, const wchar_t* name, const wchar_t* text)
{
    if (!text) return 0;
    // The terminator is counted in the stored size: L"abc" gives (3 + 1) * 2 = 8 bytes.
    const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    const LONG result = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
    Log_Message(LOG_LEVEL_INFO, "RegHelper", "RegOpt_RegSetValueString", __LINE__,
                L"lpValueName = %s, lpcszValue = %s", name ? name : L"", text);
    Log_Message(LOG_LEVEL_INFO, "RegHelper", "RegOpt_RegSetValueString", __LINE__, L"RegSetValueEx = %d",
                static_cast<int>(result));
    return result == ERROR_SUCCESS;
}

// `units` counts wchar_t and must include the terminator, since the text is not measured here:
// L"%TEMP%" is 7 units, stored as 14 bytes.
int RegOpt_RegSetValueExpandString(HKEY key, const wchar_t* name, const wchar_t* text, DWORD units)
{
    if (!text) return 0;
    return SetValue(key, name, REG_EXPAND_SZ, text, units * sizeof(wchar_t));
}

// `units` must also cover the empty string that closes the list: "a", null, "b", null, null is 5
// units, stored as 10 bytes.
int RegOpt_RegSetValueMultiString(HKEY key, const wchar_t* name, const wchar_t* data, DWORD units)
{
    if (!data) return 0;
    return SetValue(key, name, REG_MULTI_SZ, data, units * sizeof(wchar_t));
}

int RegOpt_RegSetValueBinary(HKEY key, const wchar_t* name, const void* data, DWORD bytes)
{
    if (!data) return 0;
    return SetValue(key, name, REG_BINARY, data, bytes);
}
