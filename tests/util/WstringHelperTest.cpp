/*
 * Checks formatting, number conversion, case folding and ampersand doubling on fixed inputs. Each
 * test stands alone and compares the returned strings or numbers with literals.
 */
#include "string/WstringHelper.h"

#include <gtest/gtest.h>

namespace {

TEST(WstringFormat, WideConversionsFollowWindows)
{
    // In a wide format `%s` takes a wide string and `%S` a narrow one, as the Windows run-time has
    // it; a swapped argument would be read with the wrong unit size.
    EXPECT_EQ(L"5-x", Wstring_Format(L"%d-%s", 5, L"x"));
    EXPECT_EQ(L"", Wstring_Format(L"%s", L""));
    EXPECT_EQ(L"<9876543210123>", Wstring_Format(L"<%I64d>", 9876543210123LL));
    EXPECT_EQ(L"0042 ab", Wstring_Format(L"%04d %S", 42, "ab"));
    EXPECT_EQ(L"2026-01-02", Wstring_Format(L"%04d-%02d-%02d", 2026, 1, 2));
}

TEST(WstringFormat, LongResultIsWhole)
{
    std::wstring big(100000, L'q');
    big[0] = L'a';
    big[99999] = L'z';
    const std::wstring out = Wstring_Format(L"[%s]", big.c_str());
    // Stops here on a wrong length, because front() and back() need a non-empty string.
    ASSERT_EQ(100002u, out.size());
    EXPECT_EQ(L'[', out.front());
    EXPECT_EQ(L']', out.back());
    EXPECT_EQ(big, out.substr(1, 100000));
}

TEST(WstringFormat, NullFormatGivesTryError)
{
    EXPECT_EQ(L"TryError!", Wstring_Format(nullptr));
    EXPECT_EQ("TryError!", String_Format(nullptr));
}

TEST(StringFormat, NarrowFormatting)
{
    EXPECT_EQ("7:abc:ff", String_Format("%d:%s:%x", 7, "abc", 255));
    EXPECT_EQ("", String_Format("%s", ""));
    std::string big(50000, 'n');
    EXPECT_EQ(big.size() + 1, String_Format("%s!", big.c_str()).size());
}

TEST(WstringNumbers, FromIntAndToInt)
{
    // Written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(L"-2147483648", Wstring_FromInt(-2147483647 - 1));
    EXPECT_EQ(L"0", Wstring_FromInt(0));
    const struct { const wchar_t* text; int value; } cases[] = {
        {L"42", 42}, {L"  -17xyz", -17}, {L"+8", 8}, {L"abc", 0}, {L"", 0}, {L"\t3", 3},
    };
    for (auto c : cases) EXPECT_EQ(c.value, Wstring_ToInt(c.text)) << c.text;
}

TEST(WstringCase, AsciiOnlyChanges)
{
    EXPECT_EQ(L"abc\u00C4z1", Wstring_AsciiLower(L"ABC\u00C4z1"));
    EXPECT_EQ(L"ABC1\u00E4", Wstring_AsciiUpper(L"abc1\u00E4"));
    EXPECT_EQ(L"mixed case 9", Wstring_ToLower(L"MiXeD CaSe 9"));
    EXPECT_EQ(L"", Wstring_ToLower(L""));
    // Only the low 16 bits count: 0x10041 becomes 0x0041, which is `A`.
    EXPECT_EQ(L'a', Wchar_AsciiLower(0x10041));
    EXPECT_EQ(L'z', Wchar_AsciiLower(L'Z'));
    // `[` is the code right after `Z`, so it tests the upper bound.
    EXPECT_EQ(L'[', Wchar_AsciiLower(L'['));
    EXPECT_EQ(static_cast<wchar_t>(0xC4), Wchar_AsciiLower(0xC4));
}

TEST(WstringAmpersand, EachAmpersandDoubled)
{
    // Pairs already doubled get no special treatment: `a&&b` has two ampersands and comes out with
    // four.
    const struct { const wchar_t* in; const wchar_t* out; } cases[] = {
        {L"a&b", L"a&&b"}, {L"a&&b", L"a&&&&b"}, {L"&", L"&&"}, {L"plain", L"plain"}, {L"", L""},
        {L"&x&", L"&&x&&"},
    };
    for (auto c : cases) EXPECT_EQ(c.out, Wstring_DoubleAmpersand(c.in)) << c.in;
}

TEST(WstringBlank, AlwaysEmpty) { EXPECT_EQ(L"", Wstring_Blank(L"anything")); }

} // namespace
