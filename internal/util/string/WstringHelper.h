#pragma once
// Wide-string helpers: formatting, numbers and letter case; search, split and
// wildcard matching; flat XML-text elements and entities; hex, time, code-page
// and SID conversions. Null texts count as empty; null out pointers are not
// written. Positions are UTF-16 units, -1 is "not found". None throws on
// ordinary input.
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

// Flat XML text: elements written "<%s>%s</%s>", found by their tag strings
// (no parsing). A row table is "COUNT_ROW" with the row count and "ROW_1",
// "ROW_2" ... each holding column elements.

std::wstring XmlText_IntElement(const wchar_t* tag, int value);
// `escape` not 0: the value goes through Wstring_Escape in XML mode first.
std::wstring XmlText_Element(const wchar_t* tag, const wchar_t* value, int escape);
// quoting 0: the five XML references; otherwise \" for a double quote, '' for an
// apostrophe and \\ for a backslash. In both, codes below 32 become "&#x%02X;" and a
// character reference ("&#x", 1 to 6 hex digits, ";") passes unchanged.
std::wstring Wstring_Escape(const wchar_t* text, int quoting);
// Every '&' that does not start a character reference becomes "&amp;".
std::wstring Wstring_EscapeAmpersand(const wchar_t* text);
// Decodes the five XML references and complete character references of 1 to
// 0x10FFFF (surrogate codes excluded); anything else stays as it is.
std::wstring Wstring_XmlUnescape(const wchar_t* text);
// 8-bit: "$lt;", "$gt;", "&lt;", "&gt;", "&amp;" and "&quot;" only.
std::string String_XmlUnescape(const char* text);
// The decoded value of the first element of `tag`, the tag's ASCII case ignored; empty when none.
std::wstring XmlText_GetValue(std::wstring text, std::wstring tag);
// The decoded value of the first element of `tag` (exact), and the text up to
// the end of that element removed; empty and the text untouched when none.
std::wstring XmlText_TakeValue(std::wstring& text, std::wstring tag);
// The text with the first element of `tag` (exact) removed and "<tag>value</tag>" appended.
std::wstring XmlText_SetValue(std::wstring text, std::wstring tag, std::wstring value);
// The value of "COUNT_ROW"; -1 for a null text or no value.
int XmlText_GetRowCount(const wchar_t* text);
// The column's value in row `row`; -1 for a null text, else 0.
Status64 XmlText_GetRowValue(const wchar_t* text, int row, std::wstring column, std::wstring* value);
// Gets the row's text, a continue flag that is 1 on entry (set it to 0 to stop) and the caller's value.
typedef void (*XmlTextRowCallback)(const wchar_t* row, int* continueFlag, int userData);
// Calls `callback` for each row element the text holds numbered 1 to the row
// count, in number order (numbers without an element are not visited); -1
// for a null text or callback or a row count below 1, else 0.
Status64 XmlText_ForEachRow(const wchar_t* text, XmlTextRowCallback callback, int userData);

// Hex, time, code-page and SID conversions.

// Two upper-case hex digits per byte into `text`; the text's length.
int Hex_FromBytes(const unsigned char* data, unsigned length, std::wstring& text);
int Hex_FromBuffer(const ByteBuffer& buffer, std::wstring& text);
// The buffer emptied, then one byte per pair of characters (an odd last one
// alone); a pair that is no hex number gives 0. The buffer's new size.
int Hex_ToBuffer(ByteBuffer& buffer, const std::wstring& text);
// Base 16 as wcstol reads it, limited to the signed 32-bit range.
long Wstring_HexToLong(const wchar_t* text);

// Date-time text "%04d-%02d-%02d %02d:%02d:%02d" in local time.
struct DateTimeRecord {
    unsigned short year, month, day, hour, minute, second;
    unsigned short reserved[2]; // always 0
};
// The fields the text holds in that form, the rest 0. Always 0.
Status64 Time_TextToRecord(const wchar_t* text, DateTimeRecord* out);
Status64 Time_TextToRecord2(const wchar_t* text, DateTimeRecord* out);
// Local time of seconds since 1970 UTC; "2000-01-01 00:00:00" for 0 or a time it cannot show.
std::wstring Time_ToText(long long time);
// Seconds since 1970 UTC of a local date ("y-m-d", optionally " h:m:s"); 0 for
// a text without two '-', -1 when the run-time cannot convert it.
long long Time_FromText(const wchar_t* text);

// Conversions through the system's code pages; a failure gives an empty result.
std::string Wstring_ToCodePage(std::wstring text, unsigned codePage);
std::wstring Wstring_FromCodePage(std::string text, unsigned codePage);
// Valid UTF-8 that is not plain ASCII to the ANSI code page; any other text unchanged.
std::string String_Utf8ToAnsi(std::string text);
std::string String_AnsiToUtf8(std::string text);
std::string Wstring_ToUtf8(const wchar_t* text);
// 1 when the bytes hold well-formed lead and continuation bytes and at least
// one byte of 0x80 or more, 0 when not, -1 for no bytes.
int Bytes_IsUtf8(const unsigned char* data, unsigned long long length);

// A SID "S-r-a-p1-p2-p3-p4-p5" (1), a GUID text of four '-'-joined groups (0)
// or one hex number (3) as up to three 64-bit numbers; -1 and a log line otherwise.
int ExChangeSidToULongLong(std::wstring text, unsigned long long* first, unsigned long long* second,
                           unsigned long long* third);
