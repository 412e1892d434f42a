/*
 * Checks the conversions between UTF-16 and code-page bytes, the test for UTF-8 bytes, and the
 * conversions between UTF-8 and the ANSI page. Tables of input and expected output are run through
 * the calls in loops that name the failing entry. The tests share no state, so they may run in any
 * order.
 */
#include "string/WstringHelper.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

namespace {

TEST(CodePage, RoundTripsThroughPagesWineOffers)
{
    // Each row is checked in both directions, so its text must exist in its page. U+1F600 takes
    // two UTF-16 units and becomes four bytes in UTF-8.
    const struct { unsigned page; const wchar_t* wide; const char* bytes; } cases[] = {
        {1252, L"caf\u00e9 \u20ac", "caf\xE9 \x80"},
        {932, L"\u65e5\u672c", "\x93\xFA\x96\x7B"},
        {65001, L"\u00e9\u4e2d\U0001F600", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {65001, L"plain", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes, Wstring_ToCodePage(c.wide, c.page)) << c.page;
        EXPECT_EQ(c.wide, Wstring_FromCodePage(c.bytes, c.page)) << c.page;
    }
    EXPECT_EQ("", Wstring_ToCodePage(L"x", 12345));
    EXPECT_EQ(L"", Wstring_FromCodePage("x", 12345));
    EXPECT_EQ("", Wstring_ToCodePage(L"", 65001));
    EXPECT_EQ(L"", Wstring_FromCodePage("", 65001));
    // The explicit length 5 keeps the null inside the string; without it the literal would already
    // end after `ab` and prove nothing.
    EXPECT_EQ("ab", Wstring_ToCodePage(std::wstring(L"ab\0cd", 5), 1252)); // up to the terminator
}

TEST(CodePage, Utf8OfLoneSurrogatesIsTheReplacementCharacter)
{
    // The literal is split because `b` is a hex digit and would otherwise join the escape.
    EXPECT_EQ("a\xEF\xBF\xBD" "b", Wstring_ToUtf8(L"a\xD800" L"b"));
    EXPECT_EQ("\xEF\xBF\xBD", Wstring_ToUtf8(L"\xDC00"));
    EXPECT_EQ("\xEF\xBF\xBD\xEF\xBF\xBD", Wstring_ToUtf8(L"\xDE00\xD83D")); // a pair in the wrong order
    EXPECT_EQ("\xF0\x9F\x98\x80", Wstring_ToUtf8(L"\xD83D\xDE00"));
    EXPECT_EQ("", Wstring_ToUtf8(nullptr));
    EXPECT_EQ("", Wstring_ToUtf8(L""));
}

TEST(CodePage, BytesIsUtf8ChecksLeadAndContinuationBytes)
{
    // A 1 needs a complete multi-byte sequence, so plain ASCII gives 0. FC with four continuation
    // bytes is one short of its six and gives 0, yet FE with four gives 1.
    const struct { const char* bytes; int result; } cases[] = {
        {"plain ascii", 0},
        {"\xC3\xA9", 1},
        {"\xC3", 0},
        {"\x80", 0},
        {"a\xE4\xB8\xAD" "b", 1},
        {"\xE4\xB8", 0},
        {"\xC3\x41", 0},
        {"\xC0\xAF", 1},           // overlong: the lead-byte check accepts it
        {"\xED\xA0\x80", 1},       // surrogate form: accepted too
        {"\xF8\x88\x80\x80\x80", 1},
        {"\xFC\x84\x80\x80\x80\x80", 1},
        {"\xFE\x80\x80\x80\x80", 1},
        {"\xFC\x84\x80\x80\x80", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, Bytes_IsUtf8(reinterpret_cast<const unsigned char*>(c.bytes), strlen(c.bytes)))
            << testing::PrintToString(std::string(c.bytes));
    const unsigned char two[] = {0xC3, 0xA9};
    EXPECT_EQ(0, Bytes_IsUtf8(two, 1)); // only the length given counts
    EXPECT_EQ(-1, Bytes_IsUtf8(two, 0));
    EXPECT_EQ(-1, Bytes_IsUtf8(nullptr, 2));
}

TEST(CodePage, AnsiAndUtf8)
{
    ASSERT_EQ(1252u, GetACP()) << "the cases are written for the Western ANSI page";
    // Input that is not strict UTF-8 comes back unchanged. C0 AF passes Bytes_IsUtf8 but is left
    // alone here, so the two checks are not interchangeable.
    const struct { const char* in; const char* out; } toAnsi[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xE9"},
        {"\xE4\xB8\xAD", "?"},                // valid, but not in the page
        {"\xC0\xAF", "\xC0\xAF"},             // overlong: not UTF-8, left as it is
        {"\xED\xA0\x80", "\xED\xA0\x80"},     // surrogate form
        {"\xF8\x88\x80\x80\x80", "\xF8\x88\x80\x80\x80"},
        {"caf\xE9", "caf\xE9"},               // already ANSI
        {"", ""},
    };
    for (const auto& c : toAnsi)
        EXPECT_EQ(c.out, String_Utf8ToAnsi(c.in)) << testing::PrintToString(std::string(c.in));
    EXPECT_EQ("caf\xC3\xA9", String_AnsiToUtf8("caf\xE9"));
    // Byte 80 is U+20AC in page 1252, hence three bytes in UTF-8.
    EXPECT_EQ("\xE2\x82\xAC", String_AnsiToUtf8("\x80"));
    EXPECT_EQ("plain", String_AnsiToUtf8("plain"));
    EXPECT_EQ("", String_AnsiToUtf8(""));
}

} // namespace
