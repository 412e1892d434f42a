/*
 * Returns changed copies of wide text and leaves the arguments alone. Wstring_ToLower follows the
 * C run-time's current locale, while the Ascii functions shift only the 26 basic letters by 32, so
 * their results are the same under every locale.
 */
#include "WstringHelper.h"

#include <cwctype>

std::wstring Wstring_ToLower(const std::wstring& text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    return lower;
}

std::wstring Wstring_AsciiLower(const std::wstring& text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    return lower;
}

std::wstring Wstring_AsciiUpper(const std::wstring& text)
{
    std::wstring upper(text);
    for (wchar_t& c : upper)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    return upper;
}

wchar_t Wchar_AsciiLower(unsigned int code)
{
    // Only the low 16 bits count: 0x10041 is cut to 0x41, 'A', and comes back as 'a'.
    const wchar_t c = static_cast<wchar_t>(code & 0xFFFF);
    return (c >= 65 && c <= 90) ? static_cast<wchar_t>(c + 32) : c;
}

std::wstring Wstring_DoubleAmpersand(const wchar_t* text)
{
    std::wstring doubled = Wstring_Format(L"%s", text ? text : L"");
    // The search resumes past both ampersands, or the inserted one would be found again without
    // end: in "a&b" the hit at 1 gives "a&&b" and the next search starts at 3.
    for (size_t at = doubled.find(L'&'); at != std::wstring::npos; at = doubled.find(L'&', at + 2))
        doubled.insert(at, 1, L'&');
    return doubled;
}

std::wstring Wstring_Blank(const std::wstring&) { return std::wstring(); }
