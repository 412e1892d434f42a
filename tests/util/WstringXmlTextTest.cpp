#include "string/WstringHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both strings end at their first null character, so a case cannot hold an embedded null. `out` is
// compared with a `std::wstring` and must not be a null pointer.
struct TextCase {
    const wchar_t* in;
    const wchar_t* out;
};

TEST(XmlTextElement, BuildsEscapedOrRawElements)
{
    // The last argument turns escaping of the value on or off; 0 suits a value that already holds
    // markup.
    EXPECT_EQ(L"<name>a&amp;b</name>", XmlText_Element(L"name", L"a&b", 1));
    EXPECT_EQ(L"<name>a&b</name>", XmlText_Element(L"name", L"a&b", 0));
    // The newline is a control character, so it is written as a reference with two upper-case hex
    // digits, between the two escaped brackets.
    EXPECT_EQ(L"<name>&lt;&#x0A;&gt;</name>", XmlText_Element(L"name", L"<\n>", 1));
    // A null value still gives an element, with nothing between its tags.
    EXPECT_EQ(L"<name></name>", XmlText_Element(L"name", nullptr, 1));
    EXPECT_EQ(L"<n>-5</n>", XmlText_IntElement(L"n", -5));
    // A null tag counts as an empty name, and both pairs of brackets are still written.
    EXPECT_EQ(L"<>0</>", XmlText_IntElement(nullptr, 0));
}

TEST(WstringEscape, XmlMode)
{
    // An ampersand stays as it is only if it begins a complete reference: `&#x` with a small x,
    // one to six hex digits in either case, then a semicolon. Otherwise it becomes `&amp;` and the
    // characters after it are handled one by one. Characters below the space, such as 0x1F, turn
    // into references, while the space itself, backslashes and non-ASCII characters pass
    // unchanged.
    const TextCase cases[] = {
        {L"a&b", L"a&amp;b"},
        {L"<>\"'", L"&lt;&gt;&quot;&apos;"},
        {L"c:\\x", L"c:\\x"},
        {L"\t\x1F ", L"&#x09;&#x1F; "},
        {L"\u00e9\u4e2d", L"\u00e9\u4e2d"},
        {L"&#x41;", L"&#x41;"},
        {L"&#x10FFFF;&#xabcdef;", L"&#x10FFFF;&#xabcdef;"},
        {L"&#x1234567;", L"&amp;#x1234567;"}, // seven digits: no reference
        {L"&#x;", L"&amp;#x;"},
        {L"&#x4G;", L"&amp;#x4G;"},
        {L"&#X41;", L"&amp;#X41;"},
        {L"&#x41", L"&amp;#x41"},
        {L"&#x", L"&amp;#x"},
        {L"&", L"&amp;"},
        {L"&#x\"><s>;", L"&amp;#x&quot;&gt;&lt;s&gt;;"}, // markup inside a bogus reference is escaped
        {L"", L""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.out, Wstring_Escape(c.in, 0)) << c.in;
    EXPECT_EQ(L"", Wstring_Escape(nullptr, 0));
}

TEST(WstringEscape, QuotingMode)
{
    // Here markup characters pass and quoting matters: a double quote gets a backslash before it,
    // a single quote is doubled and so is a backslash. Control characters still become references.
    // In the last case the unfinished reference keeps its ampersand, but the quote behind it must
    // still be escaped.
    const TextCase cases[] = {
        {L"a&b<c>", L"a&b<c>"},
        {L"say \"hi\"", L"say \\\"hi\\\""},
        {L"it's", L"it''s"},
        {L"c:\\x", L"c:\\\\x"},
        {L"\t", L"&#x09;"},
        {L"&#x41;", L"&#x41;"},
        {L"&#x\"", L"&#x\\\""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.out, Wstring_Escape(c.in, 1)) << c.in;
}

TEST(WstringEscapeAmpersand, OnlyLooseAmpersands)
{
    // Only the ampersand is touched, so `<` and the quote come through. A named entity is not
    // taken for a reference: `&amp;` becomes `&amp;amp;`, which means that escaping a text twice
    // changes it twice.
    const TextCase cases[] = {
        {L"a&b&#x41;<\"", L"a&amp;b&#x41;<\""}, {L"&amp;", L"&amp;amp;"}, {L"&#x12345678;", L"&amp;#x12345678;"},
        {L"&#x1;", L"&#x1;"}, {L"", L""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.out, Wstring_EscapeAmpersand(c.in)) << c.in;
    EXPECT_EQ(L"", Wstring_EscapeAmpersand(nullptr));
}

TEST(WstringXmlUnescape, DecodesCompleteReferencesOnly)
{
    // A reference is decoded if it has one to six hex digits and names a character from 1 to
    // 0x10FFFF that is not a surrogate; otherwise its text is copied as it stands. Values above
    // 0xFFFF become two units: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give
    // 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    const TextCase cases[] = {
        {L"&lt;&#x41;&gt;", L"<A>"},
        {L"&amp;&lt;&gt;&quot;&apos;", L"&<>\"'"},
        {L"&amp;lt;", L"&lt;"}, // one pass
        {L"&#x0041;&#xe9;&#x4E2D;", L"A\u00e9\u4e2d"},
        {L"&#x1F600;", L"\xD83D\xDE00"},
        {L"&#x10FFFF;", L"\xDBFF\xDFFF"},
        {L"&#x110000;", L"&#x110000;"},
        {L"&#x00;&#x0;", L"&#x00;&#x0;"},
        {L"&#xD800;&#xdfff;", L"&#xD800;&#xdfff;"},
        {L"&#x41", L"&#x41"},
        {L"&#x4", L"&#x4"},
        {L"&#x", L"&#x"},
        {L"&#xZZ;", L"&#xZZ;"},
        {L"&#x41;;", L"A;"},
        {L"&#x0000041;", L"&#x0000041;"},
        {L"&am", L"&am"},
        {L"&&lt;", L"&<"},
        {L"", L""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.out, Wstring_XmlUnescape(c.in)) << c.in;
    EXPECT_EQ(L"", Wstring_XmlUnescape(nullptr));
    // The last characters of a text are never read past: a cut reference at every length.
    const std::wstring whole = L"&#x10FFFF;";
    // The lengths run from 1 to 9 of the 10 characters, so the longest cut lacks just the
    // semicolon. Each must come back unchanged.
    for (size_t n = 1; n < whole.size(); ++n) EXPECT_EQ(whole.substr(0, n), Wstring_XmlUnescape(whole.substr(0, n).c_str()));
}

TEST(StringXmlUnescape, EightBitTable)
{
    // The 8-bit table differs from the wide one: it also accepts `$` in place of the ampersand for
    // `lt` and `gt`, but leaves `&apos;` and numeric references alone. `&amp;lt;` shows that this
    // too is a single pass.
    const struct { const char* in; const char* out; } cases[] = {
        {"$lt;b$gt;", "<b>"}, {"&lt;&gt;&amp;", "<>&"}, {"&quot;", "\""}, {"&apos;&#x41;", "&apos;&#x41;"},
        {"&amp;lt;", "&lt;"}, {"$lt", "$lt"},          {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, String_XmlUnescape(c.in)) << c.in;
    EXPECT_EQ("", String_XmlUnescape(nullptr));
}

TEST(XmlTextGetValue, TagCaseIgnoredValueDecoded)
{
    // The first opening tag counts, and only a closing tag after it ends the value. A missing
    // element, a missing closing tag and an empty element all give an empty string, so a caller
    // cannot tell them apart by the result.
    const struct { const wchar_t* text; const wchar_t* tag; const wchar_t* value; } cases[] = {
        {L"<Count>5</Count>", L"COUNT", L"5"},
        {L"<x>1</x><a>a&amp;b</a>", L"a", L"a&b"},
        {L"<a>1</a><a>2</a>", L"A", L"1"},
        {L"<b>1</b>", L"a", L""},
        {L"</a><a>x", L"a", L""},
        {L"<a>x", L"a", L""},
        {L"&lt;a&gt;v&lt;/a&gt;", L"a", L"v"}, // found in the decoded text
        {L"<a></a>", L"a", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, XmlText_GetValue(c.text, c.tag)) << c.text;
}

TEST(XmlTextTakeValue, TakesElementsInTurn)
{
    std::wstring text = L"<i>1</i><i>2</i>";
    EXPECT_EQ(L"1", XmlText_TakeValue(text, L"i"));
    // Everything up to and including the closing tag is cut from the caller's string, which lets
    // repeated calls step through equal tags.
    EXPECT_EQ(L"<i>2</i>", text);
    EXPECT_EQ(L"2", XmlText_TakeValue(text, L"i"));
    EXPECT_EQ(L"", text);
    EXPECT_EQ(L"", XmlText_TakeValue(text, L"i"));

    // References before the element do not move the cut.
    text = L"x&amp;&amp;&lt;<i>a&amp;b</i>rest";
    // The text before the element is 15 characters long as written but 4 once decoded, so a
    // position found in decoded text would cut the original too early. What stood before the
    // element is dropped with it.
    EXPECT_EQ(L"a&b", XmlText_TakeValue(text, L"i"));
    EXPECT_EQ(L"rest", text);

    text = L"<I>1</I>";
    // Case matters here, unlike in `XmlText_GetValue`, and a failed search leaves the text as it
    // was.
    EXPECT_EQ(L"", XmlText_TakeValue(text, L"i")); // exact tag
    EXPECT_EQ(L"<I>1</I>", text);
}

TEST(XmlTextSetValue, ElementMovesToTheEnd)
{
    // The first element with the tag is removed and the new one is appended, so replacing a value
    // also changes the order of the elements.
    EXPECT_EQ(L"<b>2</b><a>3</a>", XmlText_SetValue(L"<a>1</a><b>2</b>", L"a", L"3"));
    // The value goes in unescaped; a caller with markup characters in it has to escape them first.
    EXPECT_EQ(L"<b>2</b><a>x&y</a>", XmlText_SetValue(L"<b>2</b>", L"a", L"x&y"));
    EXPECT_EQ(L"<A>1</A><a>3</a>", XmlText_SetValue(L"<A>1</A>", L"a", L"3"));
    // Only the first of two equal tags is replaced; the second stays, and so does the text around
    // them.
    EXPECT_EQ(L"p<a>1</a>q<a>3</a>", XmlText_SetValue(L"p<a>0</a><a>1</a>q", L"a", L"3"));
}

// The name in row 2 is escaped twice because a column value is decoded twice on its way out:
// `b&amp;amp;c` becomes `b&amp;c` and then `b&c`.
const wchar_t kTable[] = L"<COUNT_ROW>3</COUNT_ROW>"
                         L"<ROW_1><name>a</name><id>1</id></ROW_1>"
                         L"<ROW_2><name>b&amp;amp;c</name><id>2</id></ROW_2>"
                         L"<ROW_3><name>c</name><id>3</id></ROW_3>";

TEST(XmlTextRows, CountAndValues)
{
    EXPECT_EQ(3, XmlText_GetRowCount(kTable));
    // No text, no count element and an empty one all give -1, whereas a count that is present but
    // not a number gives 0.
    EXPECT_EQ(-1, XmlText_GetRowCount(nullptr));
    EXPECT_EQ(-1, XmlText_GetRowCount(L"<ROW_1></ROW_1>"));
    EXPECT_EQ(-1, XmlText_GetRowCount(L"<COUNT_ROW></COUNT_ROW>"));
    EXPECT_EQ(0, XmlText_GetRowCount(L"<count_row>x</count_row>"));

    std::wstring value = L"old";
    EXPECT_EQ(0u, XmlText_GetRowValue(kTable, 3, L"id", &value));
    EXPECT_EQ(L"3", value);
    EXPECT_EQ(0u, XmlText_GetRowValue(kTable, 2, L"NAME", &value));
    EXPECT_EQ(L"b&c", value); // decoded once for the row, once for the column
    // A row that does not exist still counts as success and overwrites the old value with an empty
    // one. Only the null text below fails, and then the value keeps its content.
    EXPECT_EQ(0u, XmlText_GetRowValue(kTable, 9, L"id", &value));
    EXPECT_EQ(L"", value);
    value = L"old";
    EXPECT_EQ(static_cast<Status64>(-1), XmlText_GetRowValue(nullptr, 1, L"id", &value));
    EXPECT_EQ(L"old", value);
    EXPECT_EQ(0u, XmlText_GetRowValue(kTable, 1, L"id", nullptr));
}

// What `RecordRow` collects during one walk. `stopAt` is the number of rows after which it asks to
// stop; 0 never matches, because the comparison comes after a row has been added.
struct Walk {
    std::vector<std::wstring> rows;
    int stopAt = 0;
    int userData = 0;
};
// The callback receives just an int from its caller, so the current `Walk` is reached through this
// pointer. It must be set before a walk that can visit a row.
Walk* g_walk = nullptr;

// Copies the row and then decides whether to go on. The flag must arrive as 1 on each call;
// writing 0 ends the walk after this row.
void RecordRow(const wchar_t* row, int* goOn, int userData)
{
    EXPECT_EQ(1, *goOn);
    g_walk->rows.push_back(row);
    g_walk->userData = userData;
    if (static_cast<int>(g_walk->rows.size()) == g_walk->stopAt) *goOn = 0;
}

TEST(XmlTextRows, ForEachRowWalksInOrderAndStops)
{
    Walk walk;
    g_walk = &walk;
    EXPECT_EQ(0u, XmlText_ForEachRow(kTable, RecordRow, 42));
    ASSERT_EQ(3u, walk.rows.size());
    EXPECT_EQ(L"<name>a</name><id>1</id>", walk.rows[0]);
    // A row is handed over decoded once, so its columns still carry one level of escaping.
    EXPECT_EQ(L"<name>b&amp;c</name><id>2</id>", walk.rows[1]);
    EXPECT_EQ(42, walk.userData);

    std::wstring five = L"<COUNT_ROW>5</COUNT_ROW>";
    for (int i = 1; i <= 5; ++i) five += Wstring_Format(L"<ROW_%d>%d</ROW_%d>", i, i, i);
    // Assigning a fresh `Walk` clears the rows and settings in place, so `g_walk` stays valid.
    walk = Walk();
    walk.stopAt = 2;
    EXPECT_EQ(0u, XmlText_ForEachRow(five.c_str(), RecordRow, 0));
    EXPECT_EQ((std::vector<std::wstring>{L"1", L"2"}), walk.rows);

    walk = Walk();
    // A count of zero is a failure even though a row is present, and none of these four calls may
    // reach the callback.
    EXPECT_EQ(static_cast<Status64>(-1), XmlText_ForEachRow(L"<COUNT_ROW>0</COUNT_ROW><ROW_1>x</ROW_1>", RecordRow, 0));
    EXPECT_EQ(static_cast<Status64>(-1), XmlText_ForEachRow(L"<ROW_1>x</ROW_1>", RecordRow, 0));
    EXPECT_EQ(static_cast<Status64>(-1), XmlText_ForEachRow(nullptr, RecordRow, 0));
    EXPECT_EQ(static_cast<Status64>(-1), XmlText_ForEachRow(kTable, nullptr, 0));
    EXPECT_TRUE(walk.rows.empty());

    g_walk = nullptr;
}

TEST(XmlTextRows, ForEachRowWalksUpToTheHighestRowPresent)
{
    std::vector<std::wstring> upTo150(149, L"");
    upTo150.push_back(L"x");
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> rows;
    } cases[] = {
        // A missing row is walked as empty, as its value is.
        {L"<COUNT_ROW>3</COUNT_ROW><ROW_1>a</ROW_1><ROW_3>c</ROW_3>", {L"a", L"", L"c"}},
        // A huge count over a short text ends at its highest row.
        {L"<COUNT_ROW>2147483647</COUNT_ROW><ROW_1>a</ROW_1><ROW_3>c</ROW_3>", {L"a", L"", L"c"}},
        {L"<COUNT_ROW>2</COUNT_ROW><ROW_1>a</ROW_1><ROW_3>c</ROW_3>", {L"a", L""}},
        {L"<COUNT_ROW>5</COUNT_ROW>", {}},
        {L"<COUNT_ROW>200</COUNT_ROW><ROW_150>x</ROW_150>", upTo150},
        // By number; case as the value lookup ignores it; none above the
        // count, none whose tag "ROW_%d" does not write; a row without its
        // closing tag is empty, as its value is.
        {L"<COUNT_ROW>4</COUNT_ROW><ROW_3>c</ROW_3><row_1>a</Row_1><ROW_5>e</ROW_5><ROW_02>z</ROW_02>"
         L"<ROW_4>d<ROW_2>b</ROW_2>",
         {L"a", L"b", L"c", L""}},
        // The first element of a number counts, with the first closing tag after it.
        {L"<COUNT_ROW>1</COUNT_ROW></ROW_1><ROW_1>one</ROW_1><ROW_1>again</ROW_1>", {L"one"}},
        {L"<COUNT_ROW>3</COUNT_ROW>&lt;ROW_1&gt;decoded&lt;/ROW_1&gt;", {L"decoded"}},
    };
    for (const auto& c : cases) {
        const std::string shown = testing::PrintToString(std::wstring(c.text).substr(0, 80));
        Walk walk;
        g_walk = &walk;
        EXPECT_EQ(0u, XmlText_ForEachRow(c.text, RecordRow, 0)) << shown;
        EXPECT_EQ(c.rows, walk.rows) << shown;
        // Each callback is the row of its number, as the value lookup gives it.
        for (size_t i = 0; i < walk.rows.size(); ++i)
            EXPECT_EQ(XmlText_GetValue(c.text, Wstring_Format(L"ROW_%d", static_cast<int>(i) + 1)), walk.rows[i])
                << shown << " row " << i + 1;
    }

    // A caller that stops at the missing row.
    Walk walk;
    walk.stopAt = 2;
    g_walk = &walk;
    EXPECT_EQ(0u, XmlText_ForEachRow(cases[0].text, RecordRow, 0));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L""}), walk.rows);
    g_walk = nullptr;
}

} // namespace
