// What an edit may write: markup that a fresh parse reads exactly as the
// records will describe it. A node must scan as one node of its kind, a name
// must hold no markup, and a lone end tag or a start tag left open must not
// pair with a tag of the text, since the records of neither would follow.
#include <climits>
#include <cwchar>
#include <vector>

#include "XmlDocument.h"
#include "XmlParser.h"

namespace {
struct OpenName {
    const wchar_t* name;
    int length;
};

// Scans text from `from` up to `to` as the tree builder pairs tags above the
// ones already open there: each end tag that closes none of the tags opened
// in the range goes to lone(token, length), which returns false to stop (the
// result is then false); the tags still open at `to` are left in open.
template <class Lone>
bool ScanPairing(const wchar_t* text, int from, int to, uint32_t docFlags, std::vector<OpenName>& open, Lone lone) {
    const bool fold = (docFlags & XML_DOC_IGNORE_CASE) != 0;
    XmlTokenCursor cursor(text, docFlags, nullptr);
    cursor.nextIndex = from;
    XmlNodeSpan span;
    while (cursor.nextIndex < to) {
        const int kind = cursor.ScanNode(span);
        if (kind == XML_TYPE_END)
            break;
        if (kind == XML_TYPE_ELEMENT && !(span.nodeFlags & XML_SPAN_EMPTY_TAG)) {
            open.push_back({cursor.TokenPointer(), cursor.TokenLength()});
        } else if (kind == XML_TYPE_END_TAG) {
            size_t level = span.length <= XML_MAX_END_TAG_LENGTH ? open.size() : 0;  // too long: pairs with nothing
            while (level > 0 && !XmlEndTagCloses(cursor.TokenPointer(), cursor.TokenLength(), open[level - 1].name,
                                                 open[level - 1].length, fold))
                --level;
            if (level > 0)
                open.resize(level - 1);
            else if (!lone(cursor.TokenPointer(), cursor.TokenLength()))
                return false;
        }
    }
    return true;
}
}  // namespace

bool CXmlDocument::IsUsableName(XmlTextArg name, bool elementName) {
    if (name.IsEmpty())
        return false;
    const size_t length = wcslen(name.text);
    // The end tag written with it must fit its record field.
    if (length + 3 > size_t(XML_MAX_END_TAG_LENGTH))
        return false;
    if (elementName) {
        // A unit that is no name start makes no start tag; one that ends the
        // parser's tag name, or a "<", would make other markup of the rest.
        if (!XmlStartsTagName(name.text[0]))
            return false;
        for (size_t i = 0; i < length; ++i)
            if (XmlEndsTagName(name.text[i]) || name.text[i] == L'<')
                return false;
        return true;
    }
    // An attribute name ends at any unit that ends a token, and "[" and "]"
    // end a name in a path step.
    for (size_t i = 0; i < length; ++i)
        if (XmlEndsToken(name.text[i]) || name.text[i] == L'[' || name.text[i] == L']')
            return false;
    return true;
}

bool CXmlDocument::NodeReadsAsKind(int kind, const std::wstring& markup, uint32_t docFlags) {
    int scanned = kind;
    switch (kind) {
    case XML_TYPE_ELEMENT:
    case XML_TYPE_CDATA:
    case XML_TYPE_PI:
    case XML_TYPE_COMMENT:
    case XML_TYPE_DOCTYPE:
        break;
    case XML_TYPE_LONE_END_TAG:
        scanned = XML_TYPE_END_TAG;
        break;
    default:
        return true;  // text is escaped; other kinds write nothing
    }
    XmlTokenCursor cursor(markup, docFlags, nullptr);
    XmlNodeSpan span;
    if (cursor.ScanNode(span) != scanned || span.length != int(markup.size()))
        return false;
    return kind != XML_TYPE_ELEMENT || (span.nodeFlags & XML_SPAN_EMPTY_TAG) != 0;
}

bool CXmlDocument::ClosesAnOpenTag(int parent, int position, const wchar_t* token, int length) const {
    const bool fold = (m_docFlags & XML_DOC_IGNORE_CASE) != 0;
    auto closes = [&](int element) {
        const int nameStart = Record(element).start + 1;
        return XmlEndTagCloses(token, length, m_docText.c_str() + nameStart,
                               XmlTagNameLength(m_docText.c_str(), nameStart), fold);
    };
    // Open at position: the parent and its ancestors, and the unended
    // elements before it among their children (each stays open up to its
    // parent's end tag).
    for (int a = parent;; a = Record(a).parent) {
        if (a != 0 && closes(a))
            return true;
        for (int c = Record(a).firstChild; c != 0 && Record(c).start < position; c = Record(c).nextSibling)
            if ((Record(c).flags & XML_REC_NO_END_TAG) && closes(c))
                return true;
        if (a == 0)
            return false;
    }
}

bool CXmlDocument::PairingKept(int parent, int position, const wchar_t* markup, bool replacesContent) const {
    const bool fold = (m_docFlags & XML_DOC_IGNORE_CASE) != 0;
    std::vector<OpenName> left;
    if (!ScanPairing(markup, 0, INT_MAX, m_docFlags, left,
                     [&](const wchar_t* t, int n) { return !ClosesAnOpenTag(parent, position, t, n); }))
        return false;
    if (left.empty())
        return true;
    // A start tag the markup leaves open stays open up to the parent's end
    // tag: no end tag on the way may close it.
    auto closesLeft = [&](const wchar_t* t, int n) {
        for (const OpenName& o : left)
            if (XmlEndTagCloses(t, n, o.name, o.length, fold)) return true;
        return false;
    };
    const XmlElementRecord& p = Record(parent);
    const bool startTagOnly = parent != 0 && p.IsStartTagOnly();
    if (!replacesContent && !startTagOnly) {
        const int contentEnd = parent == 0 ? int(m_docText.size()) : p.End() - p.EndTagLength();
        std::vector<OpenName> later;
        if (!ScanPairing(m_docText.c_str(), position, contentEnd, m_docFlags, later,
                         [&](const wchar_t* t, int n) { return !closesLeft(t, n); }))
            return false;
    }
    if (parent == 0)
        return true;
    // The parent's end tag, or the one the insertion gives it.
    const int nameStart = startTagOnly ? p.start + 1 : p.End() - p.EndTagLength() + 2;
    return !closesLeft(m_docText.c_str() + nameStart, XmlTagNameLength(m_docText.c_str(), nameStart));
}
