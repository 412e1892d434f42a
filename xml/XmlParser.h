#pragma once
// The parser's pieces: the token cursor with its one-node scanner, the node
// span it fills and the open-tag stack the tree builder pairs tags with.
#include "XmlDocument.h"

enum : int {
    XML_TOKEN_QUOTED = 0x8000,     // in XmlTokenCursor::docFlags: the token was a quoted value
    XML_SPAN_EMPTY_TAG = 0x10000,  // in XmlNodeSpan::nodeFlags: a start tag ended by "/>"
    XML_SPAN_UNTERMINATED = 0x20000,  // in XmlNodeSpan::nodeFlags: a construct the text ended inside
};

// One node as the scanner found it, or a node to insert.
struct XmlNodeSpan {
    int32_t kind = 0;
    int32_t start = 0;
    int32_t length = 0;
    uint32_t nodeFlags = 0;
    std::wstring eventText;

    XmlNodeSpan() = default;
    explicit XmlNodeSpan(uint32_t flags) : nodeFlags(flags) {}
};

struct XmlTokenCursor {
    int32_t tokenStart = 0;
    int32_t tokenEnd = -1;
    int32_t nextIndex = 0;
    const wchar_t* text = nullptr;
    uint32_t docFlags = 0;
    int32_t attrGapStart = 0;
    int32_t attrGapLength = 0;
    int32_t attrScanEnd = INT32_MAX;  // FindAttribute reads no unit at or after this
    XmlFileStream* fileStream = nullptr;
    // Syntax errors get their event text only when asked: the tree builder
    // asks while the report has room, nobody else reads it.
    bool formatEvents = false;

    XmlTokenCursor(XmlTextArg t, uint32_t flags, XmlFileStream* stream)
        : text(t.text), docFlags(flags), fileStream(stream) {}

    int ScanNode(XmlNodeSpan& span);
    // Inline: every token read starts here.
    bool SkipWhitespace() {
        while (text[nextIndex] == 32 || text[nextIndex] == 10 || text[nextIndex] == 13 || text[nextIndex] == 9)
            ++nextIndex;
        tokenStart = nextIndex;
        tokenEnd = nextIndex - 1;
        return text[nextIndex] != 0;
    }
    bool NextToken();
    bool FindAttribute(XmlTextArg name, int index, std::wstring* nameOut);
    // The common case of FindAttribute in one pass: a tag of plain
    // name="value" pairs and an exact name. 1 found (the token is the value),
    // 0 not there, -1 undecided (the cursor unchanged): ask FindAttribute.
    int FindPlainAttribute(XmlTextArg name);
    // Its steps. A name the plain search can look for (exact, and matching
    // no longer token), with its length.
    bool IsPlainName(XmlTextArg name, int* length) const;
    // After the tag name that follows nextIndex; -1 undecided.
    int PlainPairsStart() const;
    // The pair at i: 1 read (i moves after it), 0 the list ends, -1 undecided.
    int NextPlainPair(int& i, XmlPlainPair& pair) const;
    // The pair's value becomes the token, as FindAttribute leaves it.
    void TakePlainValue(const XmlPlainPair& pair);
    bool TokenMatches(XmlTextArg name) const;
    int SkipWhitespaceBeforeTag(int offset) const;

    std::wstring TokenText() const { return std::wstring(text + tokenStart, TokenLength()); }
    int TokenLength() const { return tokenEnd - tokenStart + 1; }
    const wchar_t* TokenPointer() const { return text + tokenStart; }
    wchar_t Advance() { return text[++nextIndex]; }
};

// Read-file mode: appends the stream's next block to the document text and
// points text at it; false at the end of the file. The units the refill
// dropped from the front of the text.
bool XmlRefillText(XmlFileStream* stream, const wchar_t*& text);
int XmlDroppedUnits(const XmlFileStream* stream);

// An element's data from its content [contentStart, contentEnd) of a text:
// the content decoded whole when it holds no "<", else its text nodes decoded
// and its CDATA contents, in order.
std::wstring XmlContentData(const wchar_t* text, int contentStart, int contentEnd, uint32_t docFlags);
struct XmlTagStack;
// Counted push of a name on a tag stack (the file modes' element paths).
void XmlPushTagName(XmlTagStack& stack, const std::wstring& name, uint32_t docFlags);

// Scans on from the cursor to the end of the text; the start of a construct
// (tag, comment, section) left open at the end, or -1 when none is.
int XmlFindOpenConstructAtEnd(XmlTokenCursor& cursor);

// Where the parser ends a tag's name (the terminator included): the name an
// end tag must repeat to close an element.
inline bool XmlEndsTagName(wchar_t c) {
    return c == 0 || c == 9 || c == 10 || c == 13 || c == 32 || c == L'/' || c == L'>';
}

// The length of the tag name that starts at nameStart, as the parser reads
// it: the name an end tag must repeat to close the element.
inline int XmlTagNameLength(const wchar_t* text, int nameStart) {
    int end = nameStart;
    while (!XmlEndsTagName(text[end]))
        ++end;
    return end - nameStart;
}

// The name of the tag whose "<" stands at start, as the parser reads it: an
// end tag written with it closes the element («<a;b>» by «</a;b>»). The
// readers' name token stops earlier, at a quote or "=" for instance.
inline std::wstring XmlParsedTagName(const std::wstring& text, int start) {
    return text.substr(size_t(start) + 1, size_t(XmlTagNameLength(text.c_str(), start + 1)));
}

// Where a name may begin for the parser: a unit after "<" that starts a tag.
inline bool XmlStartsTagName(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || c == L'_' || c == L':' || c > 0x60;
}

// Where the readers' tokens end (NextToken).
inline bool XmlEndsToken(wchar_t c) {
    switch (c) {
        case 9: case 10: case 13: case 32:
        case L'!': case L'"': case L'\'': case L'/': case L';': case L'<':
        case L'=': case L'>': case L'?': case L'\\':
            return true;
        default:
            return false;
    }
}

// Name comparison: exact, or with a-z folded to A-Z (until two equal units at
// or above 128 have been passed). Negative, 0 or positive as the first difference.
int XmlCompareNames(const wchar_t* a, const wchar_t* b, int length, bool ignoreCase);

// Whether an end tag's name token closes an open tag of the given name, as
// the tree builder pairs them: the whole name, or a prefix of it that ends
// before "=", "[" or "]".
inline bool XmlEndTagCloses(const wchar_t* token, int length, const wchar_t* name, int nameLength, bool ignoreCase) {
    if (length > nameLength)
        return false;
    if (ignoreCase) {
        if (XmlCompareNames(token, name, length, true) != 0)
            return false;
    } else {
        // Exact names: equal unit for unit (neither holds a null).
        for (int i = 0; i < length; ++i)
            if (token[i] != name[i]) return false;
    }
    if (length == nameLength)
        return true;
    const wchar_t after = name[length];
    return after == L'=' || after == L'[' || after == L']';
}

struct XmlTagStackEntry {
    std::wstring name;
    uint32_t count = 1;
    uint32_t sequence = 1;
    uint32_t parentEntry = 0;
    int32_t prevRecent = 0;
    int32_t nextRecent = 0;
    int32_t bucket = -1;
    int32_t chainNext = 0;
    int32_t chainPrev = 0;
};

// Open start tags while parsing; the counted push serves the write-file mode.
struct XmlTagStack {
    enum { kBuckets = 23, kInitialCapacity = 7 };

    int32_t current = 0;
    int32_t levels = 0;
    int32_t levelParent = 0;
    XmlTagStackEntry* entries = nullptr;
    int32_t used = 0;
    uint32_t capacity = 0;
    int32_t buckets[kBuckets] = {};

    XmlTagStack();
    XmlTagStack(const XmlTagStack&) = delete;
    XmlTagStack& operator=(const XmlTagStack&) = delete;
    ~XmlTagStack() { delete[] entries; }

    void Push(const wchar_t* name, int length);
    void Pop() { if (current > 0) --current; }
    XmlTagStackEntry& Top() { return entries[current]; }
    const std::wstring& NameAt(int i) const { return entries[i].name; }
    // Counted push of the cursor's token at the current level; opening a
    // level makes the current entry the parent of the names that follow.
    void CountedPush(const XmlTokenCursor& cursor);
    void OpenLevel() { levelParent = current; ++levels; }
    void CloseLevel();

private:
    void EnsureSlot(int index);
    int NameHash(const wchar_t* name, int length, bool ignoreCase) const;
    void Unchain(int index);
    void ChainAtHead(int index, int bucket);
};
