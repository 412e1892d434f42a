/*
 * Pins down the small markup language of the tooltips: line breaks, coloured font spans and a few
 * entities. Each test parses a string into lines of coloured runs, then checks the runs themselves
 * or the plain text joined from them. Markup outside the subset must come through as literal text,
 * and escaping must be the inverse of parsing.
 */
#include <gtest/gtest.h>

#include "PPHtmlText.h"

namespace {

// Matches none of the colours used in the markup, so a run that fell back to the default is
// recognisable.
const COLORREF kDefault = RGB(1, 2, 3);

TEST(ToolTipMarkupTest, TextAsAReaderSeesIt)
{
    struct Case { const wchar_t* markup; const wchar_t* want; } cases[] = {
        { L"plain text", L"plain text" },
        { L"a<br>b<BR/>c", L"a\nb\nc" },
        { L"<font color=#FF0000>red</font> rest", L"red rest" },
        { L"<font color=\"#00FF00\">quoted</font>", L"quoted" },
        { L"&lt;br&gt; &amp;", L"<br> &" },
        // What does not read as the subset stays text.
        { L"<font color=red>x</font>", L"<font color=red>x</font>" },
        { L"<font color=#12345>x", L"<font color=#12345>x" },
        { L"<b>bold</b>", L"<b>bold</b>" },
        { L"</font>alone", L"</font>alone" },
        { L"&nbsp;&&amp", L"&nbsp;&&amp" },
        { L"<br", L"<br" },
        { L"", L"" },
    };
    for (const Case& c : cases) EXPECT_STREQ(c.want, PPHtml_PlainText(PPHtml_Parse(c.markup, kDefault))) << c.markup;
    // A null pointer reads like an empty string.
    EXPECT_STREQ(L"", PPHtml_PlainText(PPHtml_Parse(nullptr, kDefault)));
}

TEST(ToolTipMarkupTest, ColoursNestAndFallBack)
{
    const PPHtmlLines lines =
        PPHtml_Parse(L"a<font color=#0000FF>b<font color=#00FF00>c</font>d</font>e<br><font color=#FF0000>f", kDefault);
    ASSERT_EQ(2u, lines.size());
    // After the inner font closes, "d" returns to the blue of the enclosing font, not to the
    // default.
    struct Run { const wchar_t* text; COLORREF colour; } want[] = {
        { L"a", kDefault }, { L"b", RGB(0, 0, 255) }, { L"c", RGB(0, 255, 0) }, { L"d", RGB(0, 0, 255) }, { L"e", kDefault },
    };
    // Asserted rather than expected, because the loop indexes five runs.
    ASSERT_EQ(5u, lines[0].size());
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(want[i].text, lines[0][i].text);
        EXPECT_EQ(want[i].colour, lines[0][i].colour) << i;
    }
    ASSERT_EQ(1u, lines[1].size());
    EXPECT_EQ(RGB(255, 0, 0), lines[1][0].colour); // a font left open colours to the end
}

TEST(ToolTipMarkupTest, EscapedTextReadsBackAsItself)
{
    // The third text already looks escaped: it must return as the four characters "&lt;", which
    // works only if the ampersand is escaped too.
    const wchar_t* texts[] = { L"<br>&", L"a < b > c & d", L"&lt;", L"<font color=#FF0000>" };
    for (const wchar_t* t : texts) {
        const CString escaped = PPHtml_Escape(t);
        // With no "<" left, nothing in the escaped text can start a tag.
        EXPECT_EQ(-1, escaped.Find(L'<')) << t;
        const PPHtmlLines lines = PPHtml_Parse(escaped, kDefault);
        ASSERT_EQ(1u, lines.size());
        EXPECT_STREQ(t, PPHtml_PlainText(lines));
        EXPECT_EQ(kDefault, lines[0][0].colour);
    }
}

} // namespace
