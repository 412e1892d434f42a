/*
 * Formats printf-style text into strings of whatever length the result needs. The public variadic
 * functions only collect their arguments and pass them to Wstring_FormatV or FormatNarrow. Both of
 * these run the format twice, once to measure and once to write, and turn a null format, a
 * negative length or an exception into "TryError!". Since that is ordinary text, a caller that
 * must detect failure has to compare against it.
 */
#include "WstringHelper.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <new>

// The C run-time's own formatters: with the MinGW ANSI stdio switch the
// standard names would read a wide format's %s as a narrow string.
extern "C" {
_CRTIMP int __cdecl _vscwprintf(const wchar_t*, va_list);
_CRTIMP int __cdecl _vsnwprintf(wchar_t*, size_t, const wchar_t*, va_list);
_CRTIMP int __cdecl _vscprintf(const char*, va_list);
_CRTIMP int __cdecl _vsnprintf(char*, size_t, const char*, va_list);
}

const wchar_t* const kFormatFailedText = L"TryError!";

std::wstring Wstring_FormatV(const wchar_t* format, va_list args)
{
    try {
        if (!format) return kFormatFailedText;
        va_list probe;
        va_copy(probe, args);
        // Reading a va_list uses it up, so the measuring pass and the writing pass each work on
        // their own copy of `args`.
        const int n = _vscwprintf(format, probe);
        va_end(probe);
        if (n < 0) return kFormatFailedText; // arguments the run-time cannot format
        // For a result of 3 characters this makes 5 zeroed elements: the write may fill 4, the
        // text and its null, and the last one stays null as a backstop.
        std::unique_ptr<wchar_t[]> buffer(new wchar_t[static_cast<size_t>(n) + 2]());
        va_list pass;
        va_copy(pass, args);
        _vsnwprintf(buffer.get(), static_cast<size_t>(n) + 1, format, pass);
        va_end(pass);
        buffer[static_cast<size_t>(n) + 1] = L'\0';
        return std::wstring(buffer.get());
    } catch (...) {
        return kFormatFailedText;
    }
}

static std::string FormatNarrow(const char* format, va_list args)
{
    static const char kFailed[] = "TryError!";
    try {
        if (!format) return kFailed;
        va_list probe;
        va_copy(probe, args);
        const int n = _vscprintf(format, probe);
        va_end(probe);
        if (n < 0) return kFailed;
        std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(n) + 1]());
        va_list pass;
        va_copy(pass, args);
        // The limit is exactly the text length, so the run-time has no room for a terminator:
        // "abc" fills 3 of the 4 elements and the next line but one sets the null at index 3.
        _vsnprintf(buffer.get(), static_cast<size_t>(n), format, pass);
        va_end(pass);
        buffer[static_cast<size_t>(n)] = '\0';
        return std::string(buffer.get());
    } catch (...) {
        return kFailed;
    }
}

std::wstring Wstring_Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // The text is held in a local so that va_end runs before the return.
    std::wstring text = Wstring_FormatV(format, args);
    va_end(args);
    return text;
}


std::string String_Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatNarrow(format, args);
    va_end(args);
    return text;
}

std::wstring Wstring_FromInt(int value) { return Wstring_Format(L"%d", value); }

// Reads leading digits and stops at the first other character: "12px" gives 12, and text without a
// number gives 0, the same as "0".
int Wstring_ToInt(const std::wstring& text) { return _wtoi(text.c_str()); }
