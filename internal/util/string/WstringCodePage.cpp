/*
 * Converts text between UTF-16 and the system's code pages, and between UTF-8 and ANSI by way of
 * UTF-16. Each conversion asks the system for the needed size, allocates, then converts, and a
 * failure or exception in it gives an empty string. String_Utf8ToAnsi first passes its input
 * through Bytes_IsUtf8 and a strict decode, and returns it unchanged when either says no.
 */
#include "WstringHelper.h"
#include "WstringText.h"

#include <windows.h>

#include <vector>

std::string Wstring_ToCodePage(std::wstring text, unsigned codePage)
{
    if (text.empty()) return std::string();
    try {
        // A length of -1 makes the system read up to the first null and count the terminator in
        // `needed`, so text after an embedded null is dropped.
        const int needed = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (needed <= 0) return std::string();
        std::vector<char> converted(static_cast<size_t>(needed) + 1, 0);
        if (WideCharToMultiByte(codePage, 0, text.c_str(), -1, converted.data(), needed, nullptr, nullptr) <= 0)
            return std::string();
        // Built from a pointer, so the terminator included in `needed` does not become part of the
        // string.
        return std::string(converted.data());
    } catch (...) {
        return std::string();
    }
}

// `flags` 0, or MB_ERR_INVALID_CHARS to refuse ill-formed input.
static std::wstring FromCodePage(const std::string& text, unsigned codePage, DWORD flags)
{
    if (text.empty()) return std::wstring();
    try {
        const int needed = MultiByteToWideChar(codePage, flags, text.c_str(), -1, nullptr, 0);
        if (needed <= 0) return std::wstring();
        // One zeroed element beyond `needed` keeps the text terminated.
        std::vector<wchar_t> converted(static_cast<size_t>(needed) + 1, 0);
        if (MultiByteToWideChar(codePage, flags, text.c_str(), -1, converted.data(), needed) <= 0)
            return std::wstring();
        return std::wstring(converted.data());
    } catch (...) {
        return std::wstring();
    }
}

std::wstring Wstring_FromCodePage(std::string text, unsigned codePage) { return FromCodePage(text, codePage, 0); }

// Plain ASCII also comes back unchanged, since Bytes_IsUtf8 gives 0 for it. Characters the ANSI
// code page lacks are replaced by the system, so the conversion can lose text. If the last step
// fails, the result is empty, not the original text.
std::string String_Utf8ToAnsi(std::string text)
{
    if (Bytes_IsUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1) return text;
    // The lead-byte check lets overlong and surrogate forms through: only text
    // that is strictly UTF-8 is converted, anything else is not ours to change.
    const std::wstring wide = FromCodePage(text, CP_UTF8, MB_ERR_INVALID_CHARS);
    // Input is not empty at this point, so an empty result means that the strict decode refused
    // it.
    if (wide.empty()) return text;
    return Wstring_ToCodePage(wide, CP_ACP);
}

// The text must be in the ANSI code page; its bytes are not tested for already being UTF-8.
std::string String_AnsiToUtf8(std::string text)
{
    const std::wstring wide = Wstring_FromCodePage(text, CP_ACP);
    if (wide.empty()) return std::string();
    return Wstring_ToCodePage(wide, CP_UTF8);
}

std::string Wstring_ToUtf8(const wchar_t* text) { return Wstring_ToCodePage(TextOrEmpty(text), CP_UTF8); }

// `expected` counts the continuation bytes still due. E2 82 AC sets it to 2, then 1, then 0, and
// returns 1; E2 82 alone ends with 1 still due and returns 0.
int Bytes_IsUtf8(const unsigned char* data, unsigned long long length)
{
    if (!data || length == 0) return -1;
    int expected = 0;
    bool anyHigh = false;
    for (unsigned long long i = 0; i < length; ++i) {
        const unsigned char byte = data[i];
        if (expected) {
            // A continuation byte must lie in 0x80..0xBF; a new lead or an ASCII byte here means
            // that the sequence was cut short.
            if (byte < 0x80 || byte > 0xBF) return 0;
            --expected;
            continue;
        }
        if (byte < 0x80) continue;
        anyHigh = true;
        if (byte >= 0xFC && byte <= 0xFD)
            expected = 5;
        else if (byte >= 0xF8)
            expected = 4; // 0xF8..0xFB and 0xFE..0xFF
        else if (byte >= 0xF0)
            expected = 3;
        else if (byte >= 0xE0)
            expected = 2;
        else if (byte >= 0xC0)
            expected = 1;
        else
            return 0; // a continuation byte without its lead
    }
    // Both conditions matter: text cut off inside a character fails the first, and pure ASCII
    // fails the second.
    return expected == 0 && anyHigh ? 1 : 0;
}
