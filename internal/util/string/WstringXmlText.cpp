#include "WstringHelper.h"
#include "WstringText.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>

namespace {

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Length of the character reference "&#x" + 1 to 6 hex digits + ";" at `at`,
// 0 when none stands there. *code receives its value.
size_t ReferenceAt(const std::wstring& text, size_t at, unsigned* code)
{
    if (text.compare(at, 3, L"&#x") != 0) return 0;
    // For "&#x41;" the digits end at offset 5, where the semicolon stands, so the length is 6 and
    // the value 0x41. A seventh digit would stand where the semicolon must be, so the reference is
    // refused; six digits also keep the value far from overflow.
    size_t end = at + 3;
    unsigned value = 0;
    for (; end < text.size() && end < at + 9 && HexDigit(text[end]) >= 0; ++end)
        value = value * 16 + static_cast<unsigned>(HexDigit(text[end]));
    if (end == at + 3 || end >= text.size() || text[end] != L';') return 0;
    if (code) *code = value;
    return end + 1 - at;
}

// Shared by both directions: AppendEscaped looks up the character, Wstring_XmlUnescape the entity.
const struct {
    const wchar_t* entity;
    wchar_t character;
} kEntities[] = {{L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}};

// What Wstring_Escape writes for one character that does not start a reference.
void AppendEscaped(std::wstring& out, wchar_t c, int quoting)
{
    // Control characters become references in both modes, a line feed for instance "&#x0A;".
    // ReferenceAt recognises that form, so a second escape leaves it alone.
    if (c < 32) {
        out += Wstring_Format(L"&#x%02X;", static_cast<unsigned>(c));
        return;
    }
    // With quoting set, only quotes and backslashes change, and the markup characters & < > pass
    // through as they are.
    if (!quoting) {
        for (const auto& e : kEntities)
            if (e.character == c) {
                out += e.entity;
                return;
            }
    } else if (c == L'"') {
        out += L"\\\"";
        return;
    } else if (c == L'\'') {
        out += L"''";
        return;
    } else if (c == L'\\') {
        out += L"\\\\";
        return;
    }
    out += c;
}

// Escapes `text` character by character; character references are copied as they stand.
template <typename EscapeOne>
std::wstring EscapeWith(const wchar_t* text, EscapeOne escapeOne)
{
    const std::wstring in = TextOrEmpty(text);
    std::wstring out;
    out.reserve(in.size());
    for (size_t at = 0; at < in.size();) {
        // Only an ampersand can start a reference, so other characters skip the check.
        const size_t reference = in[at] == L'&' ? ReferenceAt(in, at, nullptr) : 0;
        if (reference) {
            out.append(in, at, reference);
            at += reference;
        } else {
            escapeOne(out, in[at++]);
        }
    }
    return out;
}

// Position of the first element "<tag>...</tag>" in `text`: false when there is none.
bool FindElement(const std::wstring& text, const std::wstring& tag, size_t* open, size_t* valueStart, size_t* close,
                 size_t* end)
{
    const std::wstring openTag = Wstring_Format(L"<%s>", tag.c_str());
    const std::wstring closeTag = Wstring_Format(L"</%s>", tag.c_str());
    *open = text.find(openTag);
    if (*open == std::wstring::npos) return false;
    *close = text.find(closeTag, *open);
    // An opening tag without a closing tag after it counts as no element, even if another complete
    // one follows.
    if (*close == std::wstring::npos || *close == 0 || *close <= *open) return false;
    *valueStart = *open + openTag.size();
    *end = *close + closeTag.size();
    return true;
}

// Gives the decoded content of one row element, empty when the row is missing.
std::wstring RowText(const wchar_t* text, int row)
{
    return XmlText_GetValue(text, Wstring_Format(L"ROW_%d", row));
}

// A row element as XmlText_GetValue finds it: the first opening tag of its
// number and the first closing tag after it.
struct RowSpan {
    size_t valueStart;
    size_t close; // npos: no closing tag, an empty value
};

// The number of a tag "ROW_<n>>" at `at` written as "ROW_%d" writes it, 0 otherwise.
int RowNumberAt(const std::wstring& text, size_t at, size_t* end)
{
    static const wchar_t kRow[] = L"ROW_";
    // The position may equal the text's length, which compare accepts; RowsPresent never passes
    // one beyond it.
    if (text.compare(at, 4, kRow) != 0) return 0;
    size_t i = at + 4;
    long long number = 0;
    // At most 11 digits are read, so the sum cannot overflow before it is compared with the
    // largest int.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9' && i < at + 15; ++i)
        number = number * 10 + (text[i] - L'0');
    // A leading zero is refused because "ROW_%d" never writes one, which also rules out row 0.
    // "ROW_12>" gives 12 and an end 7 characters further on.
    if (i == at + 4 || text[at + 4] == L'0' || i >= text.size() || text[i] != L'>' || number > 0x7FFFFFFF) return 0;
    *end = i + 1;
    return static_cast<int>(number);
}

// The rows that the upper-cased text holds, by number, in one pass over the text.
std::map<int, RowSpan> RowsPresent(const std::wstring& upper)
{
    std::map<int, RowSpan> rows;
    for (size_t at = upper.find(L'<'); at != std::wstring::npos; at = upper.find(L'<', at + 1)) {
        const bool closing = at + 1 < upper.size() && upper[at + 1] == L'/';
        size_t end = 0;
        const int number = RowNumberAt(upper, at + (closing ? 2 : 1), &end);
        if (number < 1) continue;
        if (!closing) {
            rows.emplace(number, RowSpan{end, std::wstring::npos}); // only the first opening tag counts
        } else {
            const auto found = rows.find(number);
            if (found != rows.end() && found->second.close == std::wstring::npos) found->second.close = at;
        }
    }
    return rows;
}

} // namespace

std::wstring XmlText_IntElement(const wchar_t* tag, int value)
{
    return Wstring_Format(L"<%s>%d</%s>", TextOrEmpty(tag), value, TextOrEmpty(tag));
}

// With escape 0 the value goes in as it stands, so markup inside it becomes part of the element.
std::wstring XmlText_Element(const wchar_t* tag, const wchar_t* value, int escape)
{
    const std::wstring written = escape ? Wstring_Escape(value, 0) : std::wstring(TextOrEmpty(value));
    return Wstring_Format(L"<%s>%s</%s>", TextOrEmpty(tag), written.c_str(), TextOrEmpty(tag));
}

std::wstring Wstring_Escape(const wchar_t* text, int quoting)
{
    return EscapeWith(text, [quoting](std::wstring& out, wchar_t c) { AppendEscaped(out, c, quoting); });
}

// Replaces only ampersands that do not start a hex character reference; an existing "&amp;"
// therefore becomes "&amp;amp;".
std::wstring Wstring_EscapeAmpersand(const wchar_t* text)
{
    return EscapeWith(text, [](std::wstring& out, wchar_t c) {
        if (c == L'&')
            out += L"&amp;";
        else
            out += c;
    });
}

// Decodes in one pass and never looks again at what it wrote, so "&amp;lt;" becomes "&lt;" and not
// "<". An ampersand that starts nothing known is copied.
std::wstring Wstring_XmlUnescape(const wchar_t* text)
{
    const std::wstring in = TextOrEmpty(text);
    std::wstring out;
    out.reserve(in.size());
    for (size_t at = 0; at < in.size();) {
        if (in[at] == L'&') {
            const auto entity = std::find_if(std::begin(kEntities), std::end(kEntities), [&](const auto& e) {
                return in.compare(at, wcslen(e.entity), e.entity) == 0;
            });
            if (entity != std::end(kEntities)) {
                out += entity->character;
                at += wcslen(entity->entity);
                continue;
            }
            // Only a reference to a character is decoded: not 0, not a surrogate code.
            unsigned code = 0;
            const size_t reference = ReferenceAt(in, at, &code);
            if (reference && code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                // Codes above 0xFFFF need two UTF-16 units: 0x1F600 less 0x10000 is 0xF600, which
                // gives 0xD83D and 0xDE00.
                if (code > 0xFFFF) {
                    code -= 0x10000;
                    out += static_cast<wchar_t>(0xD800 + (code >> 10));
                    out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
                } else {
                    out += static_cast<wchar_t>(code);
                }
                at += reference;
                continue;
            }
        }
        out += in[at++];
    }
    return out;
}

// The narrow variant has its own table: it also accepts "$lt;" and "$gt;", but decodes neither
// "&apos;" nor character references.
std::string String_XmlUnescape(const char* text)
{
    static const struct {
        const char* entity;
        char character;
    } kTable[] = {{"$lt;", '<'}, {"$gt;", '>'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
    const std::string in = TextOrEmpty(text);
    std::string out;
    out.reserve(in.size());
    for (size_t at = 0; at < in.size();) {
        const auto entry = std::find_if(std::begin(kTable), std::end(kTable), [&](const auto& e) {
            return in.compare(at, strlen(e.entity), e.entity) == 0;
        });
        if (entry != std::end(kTable)) {
            out += entry->character;
            at += strlen(entry->entity);
        } else {
            out += in[at++];
        }
    }
    return out;
}

std::wstring XmlText_GetValue(std::wstring text, std::wstring tag)
{
    const std::wstring decoded = Wstring_XmlUnescape(text.c_str());
    size_t open, valueStart, close, end;
    // Tags are found in upper-cased copies, but the value is cut from the decoded text to keep its
    // case. This needs upper-casing to leave every position unchanged.
    if (!FindElement(Wstring_AsciiUpper(decoded), Wstring_AsciiUpper(tag), &open, &valueStart, &close, &end))
        return std::wstring();
    return decoded.substr(valueStart, close - valueStart);
}

// Removes everything up to the end of the found element, including text before it, so repeated
// calls walk through elements of the same name. When nothing is found the text stays as it was; an
// empty result alone does not tell this from an empty element.
std::wstring XmlText_TakeValue(std::wstring& text, std::wstring tag)
{
    // Found and cut in the raw text: a decoded copy is shorter wherever a
    // reference stands, so its positions would cut the raw text in the wrong place.
    size_t open, valueStart, close, end;
    if (!FindElement(text, tag, &open, &valueStart, &close, &end)) return std::wstring();
    const std::wstring value = Wstring_XmlUnescape(text.substr(valueStart, close - valueStart).c_str());
    text.erase(0, end);
    return value;
}

// The element moves to the end: setting A to 3 in "<A>1</A><B>2</B>" gives "<B>2</B><A>3</A>".
// Only the first match is replaced, and the value is written without escaping.
std::wstring XmlText_SetValue(std::wstring text, std::wstring tag, std::wstring value)
{
    size_t open, valueStart, close, end;
    if (FindElement(text, tag, &open, &valueStart, &close, &end)) text.erase(open, end - open);
    return text + Wstring_Format(L"<%s>%s</%s>", tag.c_str(), value.c_str(), tag.c_str());
}

int XmlText_GetRowCount(const wchar_t* text)
{
    if (!text) return -1;
    const std::wstring count = XmlText_GetValue(text, L"COUNT_ROW");
    // A missing and an empty COUNT_ROW both give -1.
    return count.empty() ? -1 : Wstring_ToInt(count);
}

Status64 XmlText_GetRowValue(const wchar_t* text, int row, std::wstring column, std::wstring* value)
{
    if (!text) return static_cast<Status64>(-1);
    // The text is decoded once to find the row and again to find the column, so "&amp;lt;" comes
    // back as "<". A missing row or column still returns 0, with an empty value.
    const std::wstring found = XmlText_GetValue(RowText(text, row), column);
    if (value) *value = found;
    return 0;
}

Status64 XmlText_ForEachRow(const wchar_t* text, XmlTextRowCallback callback, int userData)
{
    if (!text || !callback) return static_cast<Status64>(-1);
    const int count = XmlText_GetRowCount(text);
    if (count <= 0) return static_cast<Status64>(-1);
    // Rows 1 to the count as the value lookup gives them, "" for a number the
    // text lacks, but no further than the highest row it holds: a huge count
    // over a short text ends there.
    const std::wstring decoded = Wstring_XmlUnescape(text);
    const std::map<int, RowSpan> rows = RowsPresent(Wstring_AsciiUpper(decoded));
    const int last = rows.empty() ? 0 : std::min(count, rows.rbegin()->first);
    auto present = rows.begin();
    for (long long number = 1; number <= last; ++number) {
        std::wstring rowText;
        if (present->first == number) {
            const RowSpan& row = present->second;
            if (row.close != std::wstring::npos) rowText = decoded.substr(row.valueStart, row.close - row.valueStart);
            ++present;
        }
        int goOn = 1;
        callback(rowText.c_str(), &goOn, userData);
        if (!goOn) break;
    }
    return 0;
}
