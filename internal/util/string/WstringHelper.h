#pragma once
// Wide-string helpers: formatting, numbers and letter case; search, split and
// wildcard matching; flat XML-text elements and entities; hex, time, code-page
// and SID conversions. Null texts count as empty; null out pointers are not
// written. Positions are UTF-16 units, -1 is "not found". Nothing here throws.
#include <cstdarg>
#include <string>
#include <vector>

#include "Status64.h"

struct ByteBuffer;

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

// Search, replace, split and matching. Comparisons are exact unless a name says otherwise.

// Replaces every `from` by `to`, searching on after each inserted `to`; the count replaced.
int Wstring_ReplaceAll(std::wstring& text, const wchar_t* from, const wchar_t* to);
// '*' any run, '?' exactly one character. 1 match, 0 no match.
int Wstring_WildcardMatch(const wchar_t* text, const wchar_t* pattern);
// '*' any run, '?' one character or none. 1 match, 0 no match.
int Wstring_PatternMatch(const wchar_t* pattern, const wchar_t* text);
// The text after the first start marker, up to the next end marker (or the end).
std::wstring Wstring_Between(const wchar_t* text, const wchar_t* startMarker, const wchar_t* endMarker);
// The non-empty pieces between separators; leaves the list alone for an empty text or separator.
void Wstring_Split(std::wstring text, std::wstring separator, std::vector<std::wstring>& pieces);
// Pieces up to the first empty one; 0 when a separator was found, ERR_NOT_FOUND when
// none was, ERR_EMPTY_TEXT for an empty text or separator.
Status64 Wstring_SplitStatus(std::wstring text, std::wstring separator, std::vector<std::wstring>& pieces);
// 0 with *index at the first element whose a-z upper-case copy equals `upperText`;
// -1 with *index at the list's size when none does.
Status64 Wstring_FindInList(const std::vector<std::wstring>& list, const wchar_t* upperText, int* index);
// Finds `what` at or after `start`, A-Z folded to a-z; 1 with *position set, else 0 with -1.
int Wstring_FindNoCase(const wchar_t* text, const wchar_t* what, int* position, int start);
