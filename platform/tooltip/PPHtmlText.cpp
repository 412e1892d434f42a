/*
 * Turns tooltip markup into lines of coloured runs, and runs or raw text back into strings. At
 * each character the parser tries the tag readers or the reference table; a reader returns how
 * many characters it consumed, and 0 leaves the character as ordinary text. Append is where
 * characters enter a line, so neighbours of one colour are merged there.
 */
#include "PPHtmlText.h"

#include <cwctype>

namespace {

// Matches word (lower case) at p without regard to case.
bool StartsWithNoCase(const wchar_t* p, const wchar_t* word)
{
    // The terminator of p matches no letter of word, so the comparison stops at the end of a short
    // text.
    for (; *word; ++p, ++word)
        if (towlower(*p) != *word) return false;
    return true;
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// "<br>" or "<br/>": its length, else 0.
size_t ReadBreak(const wchar_t* p)
{
    if (StartsWithNoCase(p, L"<br>")) return 4;
    if (StartsWithNoCase(p, L"<br/>")) return 5;
    return 0;
}

// "<font color=#RRGGBB>" (the value may stand in quotes): its length and
// colour, else 0.
size_t ReadFontOpen(const wchar_t* p, COLORREF* colour)
{
    if (!StartsWithNoCase(p, L"<font")) return 0;
    const wchar_t* q = p + 5;
    if (*q != L' ') return 0;
    while (*q == L' ') ++q;
    if (!StartsWithNoCase(q, L"color=")) return 0;
    q += 6;
    const wchar_t quote = (*q == L'"' || *q == L'\'') ? *q : 0;
    if (quote) ++q;
    if (*q != L'#') return 0;
    ++q;
    int v = 0;
    for (int i = 0; i < 6; ++i, ++q) {
        const int d = HexDigit(*q);
        if (d < 0) return 0;
        // Six digits build one number with red on top: FF8000 is split below into 255, 128 and 0.
        // RGB keeps red in the low byte, so v itself is no COLORREF.
        v = v * 16 + d;
    }
    if (quote && *q++ != quote) return 0;
    while (*q == L' ') ++q;
    if (*q != L'>') return 0;
    *colour = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return (size_t)(q + 1 - p);
}

struct Reference {
    const wchar_t* name;
    wchar_t ch;
};
const Reference kReferences[] = { { L"&lt;", L'<' }, { L"&gt;", L'>' }, { L"&amp;", L'&' } };

void Append(PPHtmlLines& lines, wchar_t ch, COLORREF colour)
{
    PPHtmlLine& line = lines.back();
    if (line.empty() || line.back().colour != colour) line.push_back(PPHtmlRun{ CString(), colour });
    line.back().text += ch;
}

} // namespace

PPHtmlLines PPHtml_Parse(const wchar_t* markup, COLORREF defaultColour)
{
    PPHtmlLines lines(1);
    if (!markup) return lines;
    // The default colour stays at the bottom of the stack: a closing tag pops only above it, so
    // back() is always valid and a stray closing tag shows as text.
    std::vector<COLORREF> colours{ defaultColour };
    for (const wchar_t* p = markup; *p;) {
        COLORREF colour = 0;
        size_t n = 0;
        if (*p == L'<') {
            if ((n = ReadBreak(p)) != 0) {
                lines.emplace_back();
            } else if ((n = ReadFontOpen(p, &colour)) != 0) {
                colours.push_back(colour);
            } else if (colours.size() > 1 && StartsWithNoCase(p, L"</font>")) {
                n = 7;
                colours.pop_back();
            }
        } else if (*p == L'&') {
            for (const Reference& r : kReferences)
                if (wcsncmp(p, r.name, wcslen(r.name)) == 0) {
                    Append(lines, r.ch, colours.back());
                    n = wcslen(r.name);
                    break;
                }
        }
        if (n) {
            // Consumed input is not scanned again, so an escaped ampersand followed by "lt;" stays
            // text and does not turn into a bracket.
            p += n;
            continue;
        }
        Append(lines, *p++, colours.back());
    }
    return lines;
}

CString PPHtml_PlainText(const PPHtmlLines& lines)
{
    CString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += L'\n';
        for (const PPHtmlRun& run : lines[i]) text += run.text;
    }
    return text;
}

CString PPHtml_Escape(const wchar_t* text)
{
    CString out;
    for (const wchar_t* p = text ? text : L""; *p; ++p) {
        if (*p == L'&') out += L"&amp;";
        else if (*p == L'<') out += L"&lt;";
        else if (*p == L'>') out += L"&gt;";
        else out += *p;
    }
    return out;
}
