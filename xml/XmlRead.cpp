// Reading names, attributes, data and markup out of the text.
#include "XmlAttributeScope.h"
#include "XmlDocument.h"
#include "XmlParser.h"
#include "XmlRecordIndex.h"

#include <algorithm>
#include <cwchar>

namespace {
// The part of [start, start + length) between a prefix and a suffix of the
// given lengths; empty when the node is too short to hold both.
std::wstring Inside(const std::wstring& text, int start, int length, int prefix, int suffix) {
    // A node shorter than its delimiters would give substr a negative count, which turns into a
    // huge unsigned one and returns the rest of the document. "<!--a-->" has length 8, so with
    // prefix 4 and suffix 3 one character is left.
    if (length < prefix + suffix)
        return std::wstring();
    return text.substr(start + prefix, length - prefix - suffix);
}
}  // namespace

std::wstring CXmlDocument::GetElementName(int index) const {
    if (!XmlIsLiveElement(*this, index))
        return std::wstring();
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    // Starting one past the "<" makes the tag name the first token.
    cursor.nextIndex = Record(index).start + 1;
    return cursor.NextToken() ? cursor.TokenText() : std::wstring();
}

std::wstring CXmlDocument::GetNodeName() const {
    // With no separate node current, the name is that of the current element, which is empty when
    // there is none.
    if (m_nodeLength == 0)
        return GetElementName(m_elementIndex);
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    // Two characters cover "<?", "</" and "<!" alike, so one cursor start serves the three cases
    // below that read tokens.
    cursor.nextIndex = m_nodeStart + 2;
    switch (m_nodeKind) {
    case XML_TYPE_TEXT:
    case XML_TYPE_WHITESPACE:
        return L"#text";
    case XML_TYPE_CDATA:
        return L"#cdata-section";
    case XML_TYPE_COMMENT:
        return L"#comment";
    case XML_TYPE_PI:
    case XML_TYPE_LONE_END_TAG:
        return cursor.NextToken() ? cursor.TokenText() : std::wstring();
    case XML_TYPE_DOCTYPE:
        // "<!DOCTYPE name": the declared name is the second token.
        return cursor.NextToken() && cursor.NextToken() ? cursor.TokenText() : std::wstring();
    default:
        return std::wstring();
    }
}

namespace {
bool PlaceOnAttributes(const CXmlDocument& doc, int index, XmlTokenCursor& cursor) {
    XmlAttributeScope scope;
    return XmlPlaceOnAttributes(doc, index, cursor, scope);
}

// Inline: names are short, a library call would cost more than the compare.
inline bool NameMatches(const wchar_t* text, const XmlPlainPair& pair, XmlTextArg name, int length) {
    // The length test comes first, so the loop never reads past the end of the name or of the
    // stored pair.
    if (pair.nameLength != length)
        return false;
    const wchar_t* a = text + pair.name;
    for (int i = 0; i < length; ++i)
        if (a[i] != name.text[i]) return false;
    return true;
}
}  // namespace

// Returns the index of a stored pair. Otherwise -2 means the whole tag was read and lacks the
// name, and -1 means the stored pairs can't decide it, so the caller must look further.
int XmlAttributeCache::Known(const wchar_t* text, XmlTextArg name, int length) const {
    for (int k = 0; k < count; ++k)
        if (NameMatches(text, pairs[k], name, length))
            return k;
    return state == 0 ? -2 : -1;
}

// Returns 1 with the cursor on the value, 0 when the tag surely lacks the name, and -1 when the
// caller has to run the general scan. Pairs are read only as far as needed: asking for b in a tag
// with a, b and c stores two pairs, and a later request for c goes on from the third.
int XmlAttributeCache::Find(uint32_t textVersion, int tag, int record, XmlTokenCursor& cursor, XmlTextArg name) {
    int length = 0;
    if (!cursor.IsPlainName(name, &length))
        return -1;
    // Stored pairs are offsets into the text, so they hold only for the same text version and the
    // same tag. A change of either starts again with no pairs.
    if (version != textVersion || tagStart != tag) {
        version = textVersion;
        tagStart = tag;
        element = record;
        count = 0;
        next = cursor.PlainPairsStart();
        // A tag whose pairs can't be read the plain way gets state -1, which skips the loop below
        // and sends the lookup to the general scan.
        state = next < 0 ? -1 : 1;
    }
    const int known = Known(cursor.text, name, length);
    if (known >= 0) {
        cursor.TakePlainValue(pairs[known]);
        return 1;
    }
    while (state == 1) {
        // State -1 also keeps Known from answering -2, so a name beyond the stored pairs isn't
        // reported as absent. The pairs already stored go on answering.
        if (count == kMaxPairs) {
            state = -1;  // the rest is left to the general scan
            break;
        }
        XmlPlainPair& pair = pairs[count];
        state = cursor.NextPlainPair(next, pair);
        // The pair is counted before the names are compared, so it stays stored for later lookups
        // even when it isn't the one asked for. The reference taken above still means this slot
        // after the increment.
        if (state == 1 && NameMatches(cursor.text, pairs[count++], name, length)) {
            cursor.TakePlainValue(pair);
            return 1;
        }
    }
    return state;
}

// Tries three ways, cheapest first: the pairs kept for this element, then a plain read of the tag,
// then the general attribute scan. The value is decoded on each path; a missing attribute and an
// empty one both give an empty string.
std::wstring CXmlDocument::GetElementAttribute(int index, XmlTextArg name) const {
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    // The element read last, read again with the text unchanged: what was
    // found of its tag answers without placing a cursor on it.
    const XmlAttributeCache& kept = m_attributeCache;
    int length = 0;
    // Index 0 must not match here, because Find stores 0 as the element when the attributes read
    // were not those of an element.
    if (index != 0 && index == kept.element && kept.version == m_textVersion && m_nodeKind == XML_TYPE_ELEMENT &&
        !InFileMode() && cursor.IsPlainName(name, &length)) {
        const int known = kept.Known(cursor.text, name, length);
        if (known >= 0)
            return UnescapeText(cursor.text + kept.pairs[known].value, kept.pairs[known].valueLength, m_docFlags);
        // Only -2 proves the attribute absent; -1 falls through to the fuller lookup.
        if (known == -2)
            return std::wstring();
    }
    XmlAttributeScope scope;
    // An empty name is refused because FindAttribute takes it as a request by position, as
    // GetAttributeAt uses it, and would return the first attribute.
    if (name.IsEmpty() || !XmlPlaceOnAttributes(*this, index, cursor, scope))
        return std::wstring();
    // In a file mode the text moves under the offsets: no cache there.
    const int plain = InFileMode() ? cursor.FindPlainAttribute(name)
                                   : m_attributeCache.Find(m_textVersion, scope.tagStart, scope.onElement ? index : 0,
                                                           cursor, name);
    // With plain at 1 the cursor is already on the value and no scan is run; 0 is final; a
    // negative result leaves the decision to FindAttribute.
    if (plain == 0 || (plain < 0 && !cursor.FindAttribute(name, 0, nullptr)))
        return std::wstring();
    return UnescapeText(cursor.TokenPointer(), cursor.TokenLength(), m_docFlags);
}

std::wstring CXmlDocument::GetAttribute(XmlTextArg name) const {
    return GetElementAttribute(m_elementIndex, name);
}

// Either output may be null. Both are left untouched when the result is false, since they are
// written only after the attribute was found.
bool CXmlDocument::GetAttributeAt(int n, std::wstring* name, std::wstring* value) const {
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    if (n < 0 || !PlaceOnAttributes(*this, m_elementIndex, cursor))
        return false;
    std::wstring foundName;
    if (!cursor.FindAttribute(XmlTextArg(), n, &foundName))
        return false;
    if (name)
        *name = foundName;
    if (value)
        *value = UnescapeText(cursor.TokenPointer(), cursor.TokenLength(), m_docFlags);
    return true;
}

std::wstring CXmlDocument::GetAttributeName(int n) const {
    std::wstring name;
    return GetAttributeAt(n, &name, nullptr) ? name : std::wstring();
}

std::wstring CXmlDocument::GetElementData(int index) {
    // A current node that isn't an element is reached through the index of the element it follows,
    // so that index gives the node's data rather than the element's.
    if (index == m_elementIndex && m_nodeLength != 0) {
        const int s = m_nodeStart, n = m_nodeLength;
        switch (m_nodeKind) {
        case XML_TYPE_COMMENT:
            return Inside(m_docText, s, n, 4, 3);
        case XML_TYPE_PI:
            return Inside(m_docText, s, n, 2, 2);
        case XML_TYPE_CDATA:
            // "<![CDATA[" is 9 characters and "]]>" is 3; what lies between is literal and isn't
            // unescaped.
            return Inside(m_docText, s, n, 9, 3);
        case XML_TYPE_TEXT:
            return UnescapeText(m_docText.c_str() + s, n, m_docFlags);
        case XML_TYPE_LONE_END_TAG:
            return Inside(m_docText, s, n, 2, 1);
        default:
            return m_docText.substr(s, n);
        }
    }
    // Read-file mode reads a half-read element on from the file.
    if (m_docFlags & XML_DOC_READ_FILE)
        return m_fileStream ? ReadFileElementData(index) : std::wstring();
    if (!XmlIsLiveElement(*this, index))
        return std::wstring();
    const XmlElementRecord& e = Record(index);
    // An element with any child element has no data, even if text stands beside the child.
    if (e.IsStartTagOnly() || e.firstChild != 0 || e.ContentLength() <= 0)
        return std::wstring();
    return XmlContentData(m_docText.c_str(), e.ContentStart(), e.ContentStart() + e.ContentLength(), m_docFlags);
}

// Joins the text and CDATA parts of the content; contentEnd is exclusive. Comments and other nodes
// add nothing, so "a<!--x-->b" gives "ab".
std::wstring XmlContentData(const wchar_t* text, int contentStart, int contentEnd, uint32_t docFlags) {
    const wchar_t* content = text + contentStart;
    const int contentLength = contentEnd - contentStart;
    if (contentLength <= 0)
        return std::wstring();
    // Without a "<" the content is a single run of text and needs no scan. The search is bounded
    // because the text goes on after contentEnd.
    if (std::wstring::traits_type::find(content, size_t(contentLength), L'<') == nullptr)
        return CXmlDocument::UnescapeText(content, contentLength, int(docFlags));

    std::wstring data;
    XmlTokenCursor cursor(text, docFlags, nullptr);
    cursor.nextIndex = contentStart;
    XmlNodeSpan span;
    while (cursor.nextIndex < contentEnd) {
        span.eventText.clear();
        const int type = cursor.ScanNode(span);
        if (type == XML_TYPE_END)
            break;
        // The cursor isn't told where the content ends, so a node that runs over contentEnd is cut
        // there.
        const int length = std::min(span.length, contentEnd - span.start);
        // Text is unescaped, CDATA is copied as it stands. Its delimiters take 9 + 3 = 12
        // characters, so "<![CDATA[ab]]>" with 14 yields 2, and a cut or broken section under 12
        // is skipped.
        if (type == XML_TYPE_TEXT)
            data += CXmlDocument::UnescapeText(text + span.start, length, int(docFlags));
        else if (type == XML_TYPE_CDATA && length >= 12)
            data.append(text + span.start + 9, size_t(length - 12));
    }
    return data;
}

std::wstring CXmlDocument::GetInnerMarkup(int index) const {
    if (InFileMode() || !XmlIsLiveElement(*this, index))
        return std::wstring();
    const XmlElementRecord& e = Record(index);
    if (e.ContentLength() <= 0)
        return std::wstring();
    return m_docText.substr(e.ContentStart(), e.ContentLength());
}

std::wstring CXmlDocument::GetSubDocument(int index) const {
    if (InFileMode() || !XmlIsLiveElement(*this, index))
        return std::wstring();
    const XmlElementRecord& e = Record(index);
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    // RemoveElementAt computes the same end, so the text returned here is exactly what removing
    // the element would take out.
    const int end = cursor.SkipWhitespaceBeforeTag(e.End());
    return m_docText.substr(e.start, end - e.start);
}
