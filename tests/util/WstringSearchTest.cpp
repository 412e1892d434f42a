/*
 * Checks replacing, splitting and searching on wide strings, with tables of inputs and expected
 * results. Several output arguments start with a stale value such as `old` or 99, so a function
 * that fails to write or clear them is caught. The two splitters treat empty pieces and empty
 * arguments differently, and the tests pin each rule.
 */
#include "string/WstringHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<std::wstring> List;

TEST(WstringReplaceAll, ResumesAfterTheInsertedText)
{
    // Inserted text is not searched again: `aaaa` with `aa` to `a` gives `aa` and count 2, though
    // that result holds another `aa`. An empty search text changes nothing.
    const struct { const wchar_t* text; const wchar_t* from; const wchar_t* to; const wchar_t* out; int count; } cases[] = {
        {L"aaa", L"a", L"aa", L"aaaaaa", 3},  {L"aaa", L"a", L"", L"", 3},      {L"aaa", L"", L"x", L"aaa", 0},
        {L"abcabc", L"bc", L"X", L"aXaX", 2}, {L"aaaa", L"aa", L"a", L"aa", 2}, {L"xyz", L"q", L"r", L"xyz", 0},
        {L"", L"a", L"b", L"", 0},            {L"a.b.c", L".", L"\\", L"a\\b\\c", 2},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        EXPECT_EQ(c.count, Wstring_ReplaceAll(text, c.from, c.to)) << c.text << " " << c.from;
        EXPECT_EQ(c.out, text) << c.text << " " << c.from;
    }
    std::wstring text = L"a-b";
    EXPECT_EQ(0, Wstring_ReplaceAll(text, nullptr, L"x"));
    // Relies on the call before having left `a-b` as it was; a null replacement deletes.
    EXPECT_EQ(1, Wstring_ReplaceAll(text, L"-", nullptr));
    EXPECT_EQ(L"ab", text);

    std::wstring big(200000, L'a');
    EXPECT_EQ(200000, Wstring_ReplaceAll(big, L"a", L"bc"));
    EXPECT_EQ(400000u, big.size());
    // The last four of 400000 units, which are two whole replacements.
    EXPECT_EQ(L"bcbc", big.substr(399996));
}

TEST(WstringBetween, AfterStartUpToEnd)
{
    // The end mark is sought after the start mark, so the early `]` of `x]y[z]w` is passed over.
    // With no end mark the rest is returned, with no start mark nothing; a null start takes the
    // text from its beginning.
    const struct { const wchar_t* text; const wchar_t* start; const wchar_t* end; const wchar_t* out; } cases[] = {
        {L"[a]b", L"[", L"]", L"a"},       {L"[ab", L"[", L"]", L"ab"},  {L"ab", L"[", L"]", L""},
        {L"x]y[z]w", L"[", L"]", L"z"},    {L"<<a>>b>>", L"<<", L">>", L"a"}, {L"[]", L"[", L"]", L""},
        {nullptr, L"[", L"]", L""},        {L"[a]", nullptr, L"]", L"[a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, Wstring_Between(c.text, c.start, c.end)) << (c.text ? c.text : L"(null)");
}

TEST(WstringSplit, SkipsEmptyPieces)
{
    const struct { const wchar_t* text; const wchar_t* separator; List pieces; } cases[] = {
        {L";a;;b;", L";", {L"a", L"b"}}, {L"a::b::c", L"::", {L"a", L"b", L"c"}}, {L"abc", L";", {L"abc"}},
        {L";;", L";", {}},               {L"a:b", L"::", {L"a:b"}},
    };
    for (const auto& c : cases) {
        List pieces{L"old"};
        Wstring_Split(c.text, c.separator, pieces);
        EXPECT_EQ(c.pieces, pieces) << c.text;
    }
    List kept{L"old"};
    // An empty text or separator leaves the list alone, whereas Wstring_SplitStatus empties it.
    Wstring_Split(L"", L";", kept);
    Wstring_Split(L"a;b", L"", kept);
    EXPECT_EQ(List{L"old"}, kept);
}

TEST(WstringSplitStatus, StopsAtTheFirstEmptyPiece)
{
    // A trailing empty piece is kept, as in `a-b-`, but an earlier one ends the scan with status
    // 0, so `a--b` yields just `a`. Without the separator the whole text is the one piece and the
    // status is ERR_NOT_FOUND.
    const struct { const wchar_t* text; const wchar_t* separator; List pieces; Status64 status; } cases[] = {
        {L"S-1-5", L"-", {L"S", L"1", L"5"}, 0},
        {L"abc", L"-", {L"abc"}, ERR_NOT_FOUND},
        {L"a-b-", L"-", {L"a", L"b", L""}, 0},
        {L"a--b", L"-", {L"a"}, 0},
        {L"-a", L"-", {}, 0},
        {L"a::b::c", L"::", {L"a", L"b", L"c"}, 0},
        {L"a:b", L"::", {L"a:b"}, ERR_NOT_FOUND},
        {L"", L"-", {}, ERR_EMPTY_TEXT},
        {L"a-b", L"", {}, ERR_EMPTY_TEXT},
    };
    for (const auto& c : cases) {
        List pieces{L"old"};
        EXPECT_EQ(c.status, Wstring_SplitStatus(c.text, c.separator, pieces)) << c.text;
        EXPECT_EQ(c.pieces, pieces) << c.text;
    }
}

TEST(WstringFindInList, ComparesUpperCaseCopies)
{
    const List list{L"one", L"Abc", L"abc", L"\u00e4x"};
    int index = -5;
    // The first hit counts: both `Abc` at 1 and `abc` at 2 would match.
    EXPECT_EQ(0u, Wstring_FindInList(list, L"ABC", &index));
    EXPECT_EQ(1, index);
    EXPECT_EQ(0u, Wstring_FindInList(list, L"ONE", &index));
    EXPECT_EQ(0, index);
    EXPECT_EQ(static_cast<Status64>(-1), Wstring_FindInList(list, L"abc", &index)); // caller passes upper case
    // On a miss the index is the list's size, here 4.
    EXPECT_EQ(4, index);
    EXPECT_EQ(static_cast<Status64>(-1), Wstring_FindInList(list, L"\u00c4X", &index)); // only a-z change
    EXPECT_EQ(0u, Wstring_FindInList(list, L"\u00e4X", &index));
    EXPECT_EQ(3, index);
    EXPECT_EQ(static_cast<Status64>(-1), Wstring_FindInList(List{}, L"", &index));
    EXPECT_EQ(0, index);
    EXPECT_EQ(0u, Wstring_FindInList(List{L"x", L""}, nullptr, nullptr));
}

TEST(WstringFindNoCase, FoldsAsciiLettersOnly)
{
    // A start equal to the length is allowed, and an empty search text is found there, at 3. A
    // negative start or one past the end fails with -1.
    const struct { const wchar_t* text; const wchar_t* what; int start; int position; } cases[] = {
        {L"Hello World", L"WORLD", 0, 6}, {L"Hello World", L"o", 5, 7},   {L"Hello World", L"o", 8, -1},
        {L"abcABC", L"Abc", 1, 3},        {L"\u00c4b", L"\u00e4B", 0, -1}, {L"abc", L"a", -1, -1},
        {L"abc", L"c", 4, -1},            {L"abc", L"", 3, 3},            {L"abc", L"abcd", 0, -1},
        {nullptr, L"", 0, 0},             {L"abc", nullptr, 1, 1},
    };
    for (const auto& c : cases) {
        int position = 99;
        EXPECT_EQ(c.position >= 0 ? 1 : 0, Wstring_FindNoCase(c.text, c.what, &position, c.start))
            << (c.text ? c.text : L"(null)") << " start " << c.start;
        EXPECT_EQ(c.position, position) << (c.text ? c.text : L"(null)") << " start " << c.start;
    }
    EXPECT_EQ(1, Wstring_FindNoCase(L"aB", L"b", nullptr, 0));
}

} // namespace
