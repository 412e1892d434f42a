#pragma once
// Wide-string formatting, number and letter-case helpers.
#include <cstdarg>
#include <string>

// printf-style formatting with the Windows meaning of the conversions: in a
// wide format %s is a wide string, and %I64d exists. Never throws: a failure
// gives "TryError!".
std::wstring Wstring_Format(const wchar_t* format, ...);
std::wstring Wstring_FormatV(const wchar_t* format, va_list args); // same, for callers that hold a va_list
std::string String_Format(const char* format, ...);

std::wstring Wstring_FromInt(int value);
int Wstring_ToInt(const std::wstring& text);

std::wstring Wstring_ToLower(const std::wstring& text);
std::wstring Wstring_AsciiLower(const std::wstring& text);
std::wstring Wstring_AsciiUpper(const std::wstring& text);
wchar_t Wchar_AsciiLower(unsigned int code);

// Doubles every '&' so a label shows it literally instead of as a mnemonic.
std::wstring Wstring_DoubleAmpersand(const wchar_t* text);
std::wstring Wstring_Blank(const std::wstring& ignored);

extern const wchar_t* const kFormatFailedText; // L"TryError!"
