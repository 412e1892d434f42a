// Token reading for the rest of the document class: names, attributes and
// values out of a start tag, and name comparison.
#include "XmlParser.h"

#include <cwchar>

namespace {
// Cuts names and values out of a start tag as index ranges into the text, copying nothing unless
// the caller asks for a name. A token is the inclusive range tokenStart to tokenEnd, so an empty
// one has tokenEnd one below tokenStart, and nextIndex is where the next read begins.
// FindAttribute moves these shared fields token by token up to attrScanEnd. FindPlainAttribute
// handles just name="value" pairs with a local index and changes the cursor on a hit alone, so
// after any other result the general search can start from the same place.
inline bool IsSpace(wchar_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

inline bool EndsAttributeName(wchar_t c) {
    return IsSpace(c) || c == L'/' || c == L'=' || c == L'>' || c == L'?';
}

inline bool EndsBareValue(wchar_t c) { return IsSpace(c) || c == L'>'; }

// Folds ASCII letters only; other units must be equal as they stand.
inline wchar_t Upper(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c; }
}  // namespace

// Compares at most length units and gives 0 or the difference of the first unequal pair. With
// ignoreCase, two equal units of 128 or above switch folding off for the rest: "éa" equals "éA",
// but "ééa" against "ééA" gives 97 - 65 = 32.
int XmlCompareNames(const wchar_t* a, const wchar_t* b, int length, bool ignoreCase) {
    int wideEqual = 0;
    for (int i = 0; i < length; ++i) {
        wchar_t ca = a[i], cb = b[i];
        if (ca == cb) {
            if (ca >= 128) ++wideEqual;
            if (ca == 0) return 0;
            continue;
        }
        if (ignoreCase && wideEqual < 2) {
            ca = Upper(ca);
            cb = Upper(cb);
            if (ca == cb) continue;
        }
        return int(ca) - int(cb);
    }
    return 0;
}

bool XmlTokenCursor::NextToken() {
    if (!SkipWhitespace())
        return false;
    int i = nextIndex;
    while (text[i] && !XmlEndsToken(text[i]))
        ++i;
    if (i == nextIndex)
        ++i;  // the delimiter itself is the token
    tokenEnd = i - 1;
    nextIndex = i;
    return true;
}

// The token must be the whole name or a part of it that ends before one of the delimiters below:
// token "item" matches the name "item[2]" but not "items".
bool XmlTokenCursor::TokenMatches(XmlTextArg name) const {
    if (name.IsNull())
        return false;
    const int length = TokenLength();
    if (XmlCompareNames(text + tokenStart, name.text, length, (docFlags & XML_DOC_IGNORE_CASE) != 0) != 0)
        return false;
    // Also keeps the read of name.text[length] below inside the string.
    for (int i = 0; i < length; ++i)
        if (name.text[i] == 0) return false;  // the name is shorter than the token
    const wchar_t after = name.text[length];
    return after == 0 || after == L' ' || after == L'/' || after == L'=' || after == L'[' || after == L']';
}

// Skips whitespace only when a tag or the end of the text follows; otherwise the offset comes back
// unchanged, so the whitespace stays part of the text.
int XmlTokenCursor::SkipWhitespaceBeforeTag(int offset) const {
    int i = offset;
    while (IsSpace(text[i]))
        ++i;
    return (text[i] == L'<' || text[i] == 0) ? i : offset;
}

// Expects nextIndex at the tag name. A null name selects by index, counted from 0 after the tag
// name; without nameOut the cursor then stays on the attribute name, otherwise the name is copied
// and the search goes on to the value. A found attribute without a value leaves the cursor on its
// name.
bool XmlTokenCursor::FindAttribute(XmlTextArg name, int index, std::wstring* nameOut) {
    bool found = false;
    bool expectValue = false;
    bool tagNameRead = false;
    int number = 0;
    int nameStart = 0, nameEnd = -1;
    const int end = attrScanEnd;

    // Learning whether a value follows takes a read past the name, so the cursor has to be put
    // back when none does.
    auto useName = [&]() {
        tokenStart = nameStart;
        tokenEnd = nameEnd;
        nextIndex = nameEnd + 1;
        docFlags &= ~uint32_t(XML_TOKEN_QUOTED);
    };

    for (;;) {
        const int beforeSpace = nextIndex;
        if (!SkipWhitespace() || nextIndex >= end)
            break;
        docFlags &= ~uint32_t(XML_TOKEN_QUOTED);
        const wchar_t c = text[nextIndex];
        bool isValue = false;
        if (c == L'"' || c == L'\'') {
            int i = nextIndex + 1;
            while (text[i] && text[i] != c)
                ++i;
            tokenStart = nextIndex + 1;
            // The bound is applied once per token, not per unit, so that the
            // scanning loops stay as tight as without one.
            if (i >= end) {
                // A quote that closes at or after the bound is cut there, and nextIndex = end
                // stops the next round.
                tokenEnd = end - 1;
                nextIndex = end;
            } else {
                tokenEnd = i - 1;
                nextIndex = text[i] ? i + 1 : i;
            }
            docFlags |= XML_TOKEN_QUOTED;
            isValue = true;
        } else {
            int i = nextIndex;
            // After "=" only whitespace or ">" ends a bare value, so href=a/b keeps its slash.
            if (expectValue) {
                while (text[i] && !EndsBareValue(text[i])) ++i;
            } else {
                while (text[i] && !EndsAttributeName(text[i])) ++i;
            }
            if (i == nextIndex)
                ++i;
            if (i > end)
                i = end;
            tokenStart = nextIndex;
            tokenEnd = i - 1;
            nextIndex = i;
            isValue = expectValue;
        }
        expectValue = false;

        // Quoted text counts as a value even without "=" before it, so its content is never taken
        // for an attribute name.
        if (isValue) {
            if (found)
                return true;
            continue;
        }
        const bool single = tokenStart == tokenEnd;
        const wchar_t first = text[tokenStart];
        if (single && first == L'=') {
            expectValue = true;
            continue;
        }
        // The tag is closing. Unless useName moves it, nextIndex stays ahead of the whitespace
        // before this delimiter.
        if (single && (first == L'>' || first == L'/' || first == L'?')) {
            nextIndex = beforeSpace;
            break;
        }
        if (found)
            break;  // the attribute has no value
        if (!tagNameRead) {
            tagNameRead = true;
            continue;
        }
        if (!name.IsNull()) {
            found = TokenMatches(name);
        } else if (number == index) {
            if (!nameOut)
                return true;
            *nameOut = TokenText();
            found = true;
        }
        ++number;
        if (found) {
            // The gap is the whitespace between the previous token and this name: for y in x="1"
            // y="2" its length is 2.
            attrGapStart = beforeSpace;
            attrGapLength = tokenStart - beforeSpace;
            nameStart = tokenStart;
            nameEnd = tokenEnd;
        }
    }
    if (found)
        useName();
    return found;
}

// Accepts names for which an exact comparison gives the same answer as TokenMatches. The length is
// written only on success.
bool XmlTokenCursor::IsPlainName(XmlTextArg name, int* length) const {
    if (name.IsEmpty() || (docFlags & XML_DOC_IGNORE_CASE))
        return false;
    int n = 0;
    for (; name.text[n]; ++n) {
        const wchar_t c = name.text[n];
        if (c == L' ' || c == L'/' || c == L'=' || c == L'[' || c == L']')
            return false;  // such a name also matches longer tokens
    }
    *length = n;
    return true;
}

int XmlTokenCursor::PlainPairsStart() const {
    int i = nextIndex;
    while (IsSpace(text[i])) ++i;
    const int tagName = i;
    // A quote there («<?"pi a="1"?>») opens a value for the general scan,
    // which then reads the pairs after it otherwise.
    if (text[i] == L'"' || text[i] == L'\'')
        return -1;
    while (text[i] && !EndsAttributeName(text[i])) ++i;
    return (i == tagName || i > attrScanEnd) ? -1 : i;
}

// Gives 1 for a pair, 0 at the end of the tag and -1 for any other form. For id="7" at index 0 the
// name is 0 with length 2, the value is 4 with length 1, and i moves to 6, past the closing quote.
int XmlTokenCursor::NextPlainPair(int& i, XmlPlainPair& pair) const {
    const int end = attrScanEnd;
    while (IsSpace(text[i])) ++i;
    if (text[i] == 0 || i >= end)
        return 0;
    const wchar_t c = text[i];
    if (c == L'>' || c == L'/' || c == L'?')
        return 0;
    if (c == L'=' || c == L'"' || c == L'\'')
        return -1;
    const int attrName = i;
    while (text[i] && !EndsAttributeName(text[i])) ++i;
    if (i >= end || text[i] != L'=')
        return -1;
    // Reading one unit on is within the text, since text[i] is "=" and not the final null.
    const wchar_t quote = text[i + 1];
    if (quote != L'"' && quote != L'\'')
        return -1;
    const int valueStart = i + 2;
    int valueEnd = valueStart;
    while (text[valueEnd] && text[valueEnd] != quote) ++valueEnd;
    if (valueEnd >= end)
        return -1;
    pair = {attrName, i - attrName, valueStart, valueEnd - valueStart};
    i = valueEnd + 1;
    return 1;
}

// Leaves the same token state as the quoted branch of FindAttribute, with nextIndex past the
// closing quote.
void XmlTokenCursor::TakePlainValue(const XmlPlainPair& pair) {
    tokenStart = pair.value;
    tokenEnd = pair.value + pair.valueLength - 1;
    nextIndex = pair.value + pair.valueLength + 1;
    docFlags |= XML_TOKEN_QUOTED;
}

// 1 means found, 0 means absent, and -1 means that the name or the tag is not plain enough to
// decide. The attrGap fields are not set here.
int XmlTokenCursor::FindPlainAttribute(XmlTextArg name) {
    int nameLength = 0;
    if (!IsPlainName(name, &nameLength))
        return -1;
    int i = PlainPairsStart();
    if (i < 0)
        return -1;
    XmlPlainPair pair;
    for (;;) {
        const int step = NextPlainPair(i, pair);
        // An odd form met before the name makes the answer -1, not 0, because the attribute may
        // still follow it.
        if (step <= 0)
            return step;
        if (pair.nameLength == nameLength && wmemcmp(text + pair.name, name.text, size_t(nameLength)) == 0) {
            TakePlainValue(pair);
            return 1;
        }
    }
}
