#pragma once
// The markup the tooltip draws: plain text, <br>, <font color=#RRGGBB> ...
// </font> and the references &lt; &gt; &amp;. Anything else, and any tag or
// reference that does not read as one of these, is shown as the text it is.
#include <vector>

#include "Framework.h"

struct PPHtmlRun {
    CString text;
    COLORREF colour;
};
typedef std::vector<PPHtmlRun> PPHtmlLine;
typedef std::vector<PPHtmlLine> PPHtmlLines;

// Lines of coloured runs; text outside any font tag takes defaultColour.
PPHtmlLines PPHtml_Parse(const wchar_t* markup, COLORREF defaultColour);
// The lines' text joined with '\n', as a reader sees it.
CString PPHtml_PlainText(const PPHtmlLines& lines);
// Text made safe to stand inside markup as itself (& < > escaped).
CString PPHtml_Escape(const wchar_t* text);
