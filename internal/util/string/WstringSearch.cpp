/*
 * Searches, replaces and splits wide text with plain substring finds, using no patterns. Pointer
 * arguments pass through TextOrEmpty, and results are copies or positions, apart from
 * Wstring_ReplaceAll, which swaps its result into the caller's string. The two split functions
 * differ in how they treat empty pieces and the list's old contents, so one cannot stand in for
 * the other.
 */
#include "WstringHelper.h"
#include "WstringText.h"

int Wstring_ReplaceAll(std::wstring& text, const wchar_t* from, const wchar_t* to)
{
    const std::wstring what = TextOrEmpty(from);
    const std::wstring with = TextOrEmpty(to);
    // An empty search text would match at `rest` without moving it forward, and the loop would
    // never end.
    if (what.empty()) return 0;
    // Built anew rather than replaced in place, so many replacements stay linear.
    std::wstring replaced;
    int count = 0;
    size_t rest = 0;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, rest)) {
        // `rest` marks the end of the last match. Replacing "-" by "+" in "a-b-c" appends "a+",
        // then "b+", and the tail "c" follows after the loop, for a count of 2.
        replaced.append(text, rest, at - rest);
        replaced += with;
        rest = at + what.size();
        ++count;
    }
    if (count == 0) return 0;
    replaced.append(text, rest, std::wstring::npos);
    text.swap(replaced);
    return count;
}

// With markers "[" and "]", "a[b]c" finds the start at 1, moves `from` to 2, finds the end at 3
// and returns "b". An empty start marker matches at 0; an empty end marker matches at once and
// gives an empty result.
std::wstring Wstring_Between(const wchar_t* text, const wchar_t* startMarker, const wchar_t* endMarker)
{
    const std::wstring all = TextOrEmpty(text);
    const std::wstring start = TextOrEmpty(startMarker);
    size_t from = all.find(start);
    if (from == std::wstring::npos) return std::wstring();
    from += start.size();
    const size_t end = all.find(TextOrEmpty(endMarker), from);
    return all.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
}

void Wstring_Split(std::wstring text, std::wstring separator, std::vector<std::wstring>& pieces)
{
    // Returns before the clear, so `pieces` keeps its earlier contents; a caller that reuses a
    // list must allow for that.
    if (text.empty() || separator.empty()) return;
    pieces.clear();
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        const std::wstring piece = text.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from);
        // "a;;b" split at ";" gives "a" and "b": the empty piece is skipped and the split goes on.
        if (!piece.empty()) pieces.push_back(piece);
        if (at == std::wstring::npos) return;
        from = at + separator.size();
    }
}

// Clears the list even when it then refuses the input. "a;b;;c" gives "a" and "b" and stops at the
// empty piece, so "c" is lost while the status is still 0.
Status64 Wstring_SplitStatus(std::wstring text, std::wstring separator, std::vector<std::wstring>& pieces)
{
    pieces.clear();
    if (text.empty() || separator.empty()) return ERR_EMPTY_TEXT;
    bool found = false;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        if (at == std::wstring::npos) {
            // After a separator at the very end this adds an empty piece: "a;" gives "a" and "".
            pieces.push_back(text.substr(from)); // the whole text, or what follows the last separator
            break;
        }
        found = true;
        if (at == from) break; // an empty piece ends the split
        pieces.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    // ERR_NOT_FOUND does not mean an empty list: without a separator it holds the whole text as
    // its one piece.
    return found ? 0 : ERR_NOT_FOUND;
}

// Only the elements are upper-cased, so `upperText` must already be upper case in a-z or nothing
// can match.
Status64 Wstring_FindInList(const std::vector<std::wstring>& list, const wchar_t* upperText, int* index)
{
    const std::wstring wanted = TextOrEmpty(upperText);
    int at = 0;
    for (const std::wstring& element : list) {
        if (Wstring_AsciiUpper(element) == wanted) break;
        ++at;
    }
    if (index) *index = at;
    return static_cast<size_t>(at) < list.size() ? 0 : static_cast<Status64>(-1);
}

static std::wstring FoldAsciiLower(const wchar_t* text)
{
    std::wstring folded = TextOrEmpty(text);
    for (wchar_t& c : folded) c = Wchar_AsciiLower(c);
    return folded;
}

// Folding changes one unit into one unit, so a position in the folded copy is valid in the
// original: "aB" in "xAbc" is found at 1.
int Wstring_FindNoCase(const wchar_t* text, const wchar_t* what, int* position, int start)
{
    const std::wstring folded = FoldAsciiLower(text);
    size_t found = std::wstring::npos;
    // `start` may equal the length, where only an empty `what` is found; a negative or larger one
    // counts as not found.
    if (start >= 0 && static_cast<size_t>(start) <= folded.size()) found = folded.find(FoldAsciiLower(what), start);
    const int at = found == std::wstring::npos ? -1 : static_cast<int>(found);
    if (position) *position = at;
    return at >= 0;
}
