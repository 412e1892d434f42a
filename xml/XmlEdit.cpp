// Editing in place: every edit replaces one range of the text and then
// corrects the records after it or around it, never re-parsing.
#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cwchar>

#include "XmlAttributeScope.h"
#include "XmlDocument.h"
#include "XmlParser.h"
#include "XmlRecordIndex.h"

// The C run-time's own formatter: the MinGW ANSI stdio switch would read a
// wide %s as a narrow string.
extern "C" _CRTIMP int __cdecl _vsnwprintf(wchar_t*, size_t, const wchar_t*, va_list);

int XmlFormat(wchar_t* buffer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    // Callers pass a small buffer and integer conversions only.
    const int n = _vsnwprintf(buffer, INT_MAX / sizeof(wchar_t), format, args);
    va_end(args);
    return n;
}

std::wstring CXmlDocument::IntToText(int value) {
    wchar_t buffer[16];
    XmlFormat(buffer, L"%d", value);
    return buffer;
}

namespace {
const wchar_t kLineBreak[] = L"\r\n";

// How the parser reads the tag that starts at an offset. An edit inside a
// tag checks that the new tag reads as it should, since in an ill-formed tag
// the parser and the attribute scan disagree about quotes.
struct TagReading {
    int kind;
    int length;
    bool empty;      // ended by "/>"
    int nameLength;  // the name an end tag must repeat

    bool operator==(const TagReading& o) const {
        return kind == o.kind && length == o.length && empty == o.empty && nameLength == o.nameLength;
    }
};

TagReading ReadTagAt(const std::wstring& text, int offset, uint32_t docFlags) {
    XmlTokenCursor cursor(text, docFlags, nullptr);
    cursor.nextIndex = offset;
    XmlNodeSpan span;
    const int kind = cursor.ScanNode(span);
    const bool named = kind == XML_TYPE_ELEMENT || kind == XML_TYPE_PI;
    return {kind, span.length, (span.nodeFlags & XML_SPAN_EMPTY_TAG) != 0, named ? cursor.TokenLength() : 0};
}

}  // namespace

int XmlFindOpenConstructAtEnd(XmlTokenCursor& cursor) {
    XmlNodeSpan span;
    for (;;) {
        span.eventText.clear();
        const int kind = cursor.ScanNode(span);
        if (kind == XML_TYPE_END)
            return -1;
        if (kind == XML_TYPE_ERROR && (span.nodeFlags & XML_SPAN_UNTERMINATED))
            return span.start;
    }
}

namespace {
// Whether markup put at position would land inside a construct left open at
// the end of the text (a tag, comment or section the parse found no end for)
// and so become part of it.
bool InsideOpenConstruct(const CXmlDocument& doc, int position) {
    // Every element ends before such a construct, so only the nodes after
    // the last top-level element can be one.
    const int first = doc.Record(0).firstChild;
    XmlTokenCursor cursor(doc.GetDocumentText(), doc.m_docFlags, nullptr);
    cursor.nextIndex = first != 0 ? doc.Record(doc.Record(first).prevSibling).End() : 0;
    if (position <= cursor.nextIndex)
        return false;
    const int open = XmlFindOpenConstructAtEnd(cursor);
    return open >= 0 && position > open;
}
}  // namespace

namespace {
// The current non-element node goes with the text an edit shifts: a range
// before it moves it, one inside it (an attribute of an instruction) changes
// its length, and one that cuts into it or takes it whole leaves the element
// before it current, so that no later read or edit uses an offset of text
// that is gone.
void FollowEdit(CXmlDocument& doc, int start, int count, int inserted) {
    if (doc.m_nodeLength == 0)
        return;
    const int nodeEnd = doc.m_nodeStart + doc.m_nodeLength;
    if (nodeEnd <= start)
        return;
    if (doc.m_nodeStart >= start + count) {
        doc.m_nodeStart += inserted - count;
    } else if (count < doc.m_nodeLength && start >= doc.m_nodeStart && start + count <= nodeEnd) {
        doc.m_nodeLength += inserted - count;
    } else {
        const int element = doc.m_elementIndex;
        doc.SetCurrentNode(element, element != 0 ? XML_TYPE_ELEMENT : 0, 0, 0);
    }
}
}  // namespace

void CXmlDocument::ReplaceText(int start, int count, XmlTextArg newText) {
    ++m_textVersion;
    const size_t insertLength = newText.IsNull() ? 0 : wcslen(newText.text);
    FollowEdit(*this, start, count, int(insertLength));
    const size_t newLength = m_docText.size() + insertLength - size_t(count);
    if (m_docText.capacity() < newLength)
        m_docText.reserve(newLength + newLength / 2 + 128);
    m_docText.replace(size_t(start), size_t(count), newText.IsNull() ? L"" : newText.text, insertLength);
}

void CXmlDocument::ShiftFollowing(int index, int delta, bool skipChildren) {
    int i = index;
    int ancestor = ParentOf(i);
    bool skip = skipChildren;
    while (Record(i).StartTagLength() != 0) {
        bool mayDescend = !skip;
        if (i == ancestor) {
            // Climbed to an enclosing element: its children were seen.
            ancestor = ParentOf(ancestor);
            mayDescend = false;
        }
        if (mayDescend && Record(i).firstChild != 0) {
            i = Record(i).firstChild;
        } else {
            for (;;) {
                if (Record(i).nextSibling != 0) {
                    i = Record(i).nextSibling;
                    break;
                }
                i = ParentOf(i);
                if (i == ancestor || i == 0)
                    break;
            }
        }
        skip = false;
        if (i == ancestor)
            Record(i).length += delta;
        else
            Record(i).start += delta;
    }
}

void CXmlDocument::ShiftAfterEdit(int parent, int element, int delta) {
    if (element != 0) {
        ShiftFollowing(element, delta, true);
        return;
    }
    const int first = Record(parent).firstChild;
    if (first != 0) {
        Record(first).start += delta;
        ShiftFollowing(first, delta, false);
    } else {
        Record(parent).length += delta;
        ShiftFollowing(parent, delta, true);
    }
}

int CXmlDocument::InsertPosition(int parent, int element, const XmlNodeSpan& span) const {
    const uint32_t flags = span.nodeFlags;
    const bool before = (flags & XML_NODE_BEFORE) != 0;
    const bool content = (flags & XML_NODE_CONTENT) != 0;
    const XmlElementRecord& p = Record(parent);
    const bool emptyParent = parent != 0 && p.StartTagLength() == p.length;

    int position;
    if (element != 0 && span.length == 0)
        position = Record(element).start + (before ? 0 : Record(element).length);
    else if (emptyParent)
        position = p.ContentStart() - ((p.flags & XML_REC_NO_END_TAG) ? 0 : 1);
    else if (span.length != 0 || (parent == 0 && InWriteFileMode()))
        // In write-file mode the top level has no records before the
        // window: the node position says where to insert.
        position = span.start + (before ? 0 : span.length);
    else if (content || before)
        position = p.ContentStart();
    else
        position = p.End() - p.EndTagLength();

    if (!content && !(flags & XML_NODE_NO_LINE_BREAK) && !emptyParent) {
        // Land after the line break that follows the element before.
        XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
        position = cursor.SkipWhitespaceBeforeTag(position);
    }
    return position;
}

int CXmlDocument::InsertNode(int parent, int& element, XmlNodeSpan& span) {
    const uint32_t flags = span.nodeFlags;
    const bool before = (flags & XML_NODE_BEFORE) != 0;
    const bool content = (flags & XML_NODE_CONTENT) != 0;
    const bool lineBreak = (flags & XML_NODE_NO_LINE_BREAK) == 0;
    XmlElementRecord& p = Record(parent);
    const bool emptyParent = parent != 0 && p.StartTagLength() == p.length;
    const bool noContent = parent != 0 && p.ContentLength() == 0;
    const bool unendedParent = (p.flags & XML_REC_NO_END_TAG) != 0;

    int position = InsertPosition(parent, element, span);
    if (InsideOpenConstruct(*this, position))
        return -1;
    std::wstring parentName;  // for the end tag an empty parent gets
    if (emptyParent) {
        parentName = XmlParsedTagName(m_docText, p.start);
        if (parentName.size() + 3 > size_t(XML_MAX_END_TAG_LENGTH))
            return -1;  // its end tag would not fit the record
    }
    if (emptyParent && !unendedParent) {
        // Dropping the "/" of "/>" must leave a start tag: in «<a//>» the
        // "/" before it would end the tag as empty again.
        std::wstring tag = m_docText.substr(size_t(p.start), size_t(p.StartTagLength()));
        const TagReading was = ReadTagAt(tag, 0, m_docFlags);
        tag.erase(tag.size() - 2, 1);
        if (!(ReadTagAt(tag, 0, m_docFlags) == TagReading{was.kind, was.length - 1, false, was.nameLength}))
            return -1;
    }
    if (InWriteFileMode()) {
        // Content already written cannot be replaced.
        if (content && parent == 0)
            return -1;
        int editStart = emptyParent ? p.start : position;
        const int was = editStart;
        if (!FlushBeforeEdit(editStart, int(m_docText.size() + span.eventText.size()) + 2))
            return -1;
        position -= was - editStart;
        if (element != 0 && (Record(element).flags & XML_REC_RELEASED))
            element = 0;  // its text went out to the file
    }
    if (span.length == 0) {
        if (element != 0 && before)
            element = (Record(element).flags & XML_REC_FIRST_CHILD) ? 0 : Record(element).prevSibling;
        else if (element == 0 && !before && p.firstChild != 0)
            element = Record(p.firstChild).prevSibling;
    }
    span.length = int(span.eventText.size());
    if (lineBreak) {
        if (emptyParent || noContent)
            position += 2;
        span.eventText += kLineBreak;
    }
    int rangeStart = position, count = 0;
    if (emptyParent) {
        std::wstring markup = lineBreak ? L">\r\n" : L">";
        markup += span.eventText;
        markup += L"</";
        markup += parentName;
        span.eventText.swap(markup);
        if (unendedParent) {
            rangeStart = p.End() - 1;
            p.flags &= ~uint32_t(XML_REC_NO_END_TAG);
        } else {
            rangeStart = p.End() - 2;
            count = 1;
            p.AddStartTagLength(-1);
        }
        p.SetEndTagLength(int(parentName.size()) + 3);
    } else if (content) {
        rangeStart = p.ContentStart();
        count = p.ContentLength();
        // The node replaces the content, so it begins where the content did,
        // whatever node was current and with no line break in front.
        position = rangeStart;
    } else if (noContent) {
        if (lineBreak)
            span.eventText.insert(0, kLineBreak);
        rangeStart = p.ContentStart();
    }
    ReplaceText(rangeStart, count, span.eventText);
    span.start = position;
    return count;
}

void CXmlDocument::LinkRecord(int parent, int prevSibling, int newRecord) {
    XmlElementRecord& n = Record(newRecord);
    n.parent = parent;
    if (prevSibling != 0) {
        XmlElementRecord& e = Record(prevSibling);
        n.flags &= ~uint32_t(XML_REC_FIRST_CHILD);
        n.nextSibling = e.nextSibling;
        if (n.nextSibling != 0)
            Record(n.nextSibling).prevSibling = newRecord;
        else
            Record(Record(parent).firstChild).prevSibling = newRecord;
        e.nextSibling = newRecord;
        n.prevSibling = prevSibling;
    } else {
        n.flags |= XML_REC_FIRST_CHILD;
        const int first = Record(parent).firstChild;
        if (first != 0) {
            XmlElementRecord& f = Record(first);
            n.nextSibling = first;
            n.prevSibling = f.prevSibling;
            f.prevSibling = newRecord;
            f.flags &= ~uint32_t(XML_REC_FIRST_CHILD);
        } else {
            n.nextSibling = 0;
            n.prevSibling = newRecord;
        }
        Record(parent).firstChild = newRecord;
    }
    if (parent != 0)
        n.SetDepth(std::min(Record(parent).Depth() + 1, int(XML_MAX_DEPTH)));
}

std::wstring CXmlDocument::WrapCData(XmlTextArg text) {
    std::wstring out = L"<![CDATA[";
    for (const wchar_t* p = text.IsNull() ? L"" : text.text; *p; ++p) {
        if (p[0] == L']' && p[1] == L']' && p[2] == L'>') {
            out += L"]]]]><![CDATA[>";
            p += 2;
        } else {
            out += *p;
        }
    }
    out += L"]]>";
    return out;
}

namespace {
bool WriteNodeText(int kind, XmlTextArg text, std::wstring& markup) {
    using Doc = CXmlDocument;
    const wchar_t* t = text.IsNull() ? L"" : text.text;
    switch (kind) {
    case XML_TYPE_ELEMENT:
        markup = std::wstring(L"<") + t + L"/>";
        return true;
    case XML_TYPE_TEXT:
    case XML_TYPE_WHITESPACE:
        markup = Doc::EscapeText(t, 0);
        return true;
    case XML_TYPE_CDATA:
        if (wcsstr(t, L"]]>") != nullptr)
            return false;
        markup = std::wstring(L"<![CDATA[") + t + L"]]>";
        return true;
    case XML_TYPE_PI:
        markup = std::wstring(L"<?") + t + L"?>";
        return true;
    case XML_TYPE_COMMENT:
        markup = std::wstring(L"<!--") + t + L"-->";
        return true;
    case XML_TYPE_DOCTYPE:
        markup = t;
        return true;
    case XML_TYPE_LONE_END_TAG:
        markup = std::wstring(L"</") + t + L">";
        return true;
    default:
        markup.clear();
        return true;
    }
}
}  // namespace

bool CXmlDocument::BuildNodeText(int kind, XmlTextArg text, std::wstring& markup) const {
    // A text that ends its construct early, or holds more markup, would be
    // read as other nodes than the one written.
    return WriteNodeText(kind, text, markup) && NodeReadsAsKind(kind, markup, m_docFlags);
}

namespace {
// Makes the node just written current. Text next to text reads as one node
// with it, so a text is current as a parse reads it there, whole.
void MakeNodeCurrent(CXmlDocument& doc, int parent, int element, int kind, int start, int length) {
    XmlNodeSpan node;
    node.kind = kind;
    node.start = start;
    node.length = length;
    if ((kind == XML_TYPE_TEXT || kind == XML_TYPE_WHITESPACE) && length != 0 && !doc.InWriteFileMode())
        doc.ReadNodeBefore(element != 0 ? doc.Record(element).End() : doc.Record(parent).ContentStart(), start + 1,
                           node);
    doc.SetCurrentNode(element, node.kind, node.start, node.length);
}
}  // namespace

// A node that replaces its parent's whole content may not wipe out child
// elements: their records would be left describing text that is gone.
namespace {
bool MayReplaceContent(const CXmlDocument& doc, int parent, int nodeFlags) {
    return !(nodeFlags & XML_NODE_CONTENT) || doc.Record(parent).firstChild == 0;
}
}  // namespace

bool CXmlDocument::AddElementNode(XmlTextArg name, XmlTextArg value, int nodeFlags) {
    const bool child = (nodeFlags & XML_NODE_CHILD) != 0;
    if ((m_docFlags & XML_DOC_READ_FILE) || WriteFileRefuses() || (child && InWriteFileMode()) ||
        !IsUsableName(name, true))
        return false;
    if (child && m_elementIndex == 0)
        return false;
    if ((nodeFlags & XML_NODE_NO_END_TAG) && !value.IsEmpty())
        return false;

    const int parent = child ? m_elementIndex : m_parentIndex;
    if (!MayReplaceContent(*this, parent, nodeFlags))
        return false;
    int element = child ? m_childIndex : m_elementIndex;
    XmlNodeSpan span{uint32_t(nodeFlags)};
    if (!child) {
        span.start = m_nodeStart;
        span.length = m_nodeLength;
    }
    const std::wstring tag = name.text;
    const int nameLength = int(tag.size());
    int length, startTagLength, endTagLength;
    if (!value.IsEmpty()) {
        const std::wstring valueText =
            (nodeFlags & XML_NODE_CDATA_VALUE) ? WrapCData(value) : EscapeText(value, nodeFlags);
        span.eventText = L"<" + tag + L">" + valueText + L"</" + tag + L">";
        length = int(valueText.size()) + 2 * nameLength + 5;
        startTagLength = nameLength + 2;
        endTagLength = nameLength + 3;
    } else {
        const wchar_t* close = (nodeFlags & XML_NODE_NO_END_TAG)    ? L">"
                               : (nodeFlags & XML_NODE_SPACE_SLASH) ? L" />"
                                                                    : L"/>";
        span.eventText = L"<" + tag + close;
        length = startTagLength = int(span.eventText.size());
        endTagLength = 0;
        // A start tag without end stays open up to the parent's end tag.
        if ((nodeFlags & XML_NODE_NO_END_TAG) && !InWriteFileMode() &&
            !PairingKept(parent, InsertPosition(parent, element, span), span.eventText.c_str(),
                         (nodeFlags & XML_NODE_CONTENT) != 0))
            return false;
    }

    const int replaced = InsertNode(parent, element, span);
    if (replaced < 0)
        return false;
    const int n = TakeRecord();
    XmlElementRecord& r = Record(n);
    r.Clear();
    r.start = span.start;
    r.length = length;
    r.SetStartTagLength(startTagLength);
    r.SetEndTagLength(endTagLength);
    r.firstChild = 0;
    r.flags = (nodeFlags & XML_NODE_NO_END_TAG) ? XML_REC_NO_END_TAG : 0;
    LinkRecord(parent, element, n);
    ShiftFollowing(n, int(span.eventText.size()) - replaced, false);

    if (InWriteFileMode())
        LinkStreamRecord(n);
    else if (child)
        MoveTo(m_parentIndex, parent, n);
    else
        MoveTo(parent, n, 0);
    return true;
}

bool CXmlDocument::AddElement(XmlTextArg name, XmlTextArg value, int nodeFlags) {
    return AddElementNode(name, value, nodeFlags);
}

bool CXmlDocument::AddChildElement(XmlTextArg name, XmlTextArg value, int nodeFlags) {
    return AddElementNode(name, value, nodeFlags | XML_NODE_CHILD);
}

bool CXmlDocument::AddIntElementNode(XmlTextArg name, int value, int nodeFlags) {
    return AddElementNode(name, IntToText(value), nodeFlags);
}

bool CXmlDocument::SetElementAttribute(int index, XmlTextArg name, XmlTextArg value, int nodeFlags) {
    if ((m_docFlags & XML_DOC_READ_FILE) || WriteFileRefuses() || !IsUsableName(name, false))
        return false;
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    XmlAttributeScope scope;
    if (!XmlPlaceOnAttributes(*this, index, cursor, scope))
        return false;
    if (InWriteFileMode()) {
        // Write out what lies before the tag when the edit outgrows the window.
        int editStart = scope.tagStart;
        const size_t added = wcslen(name.text) + (value.IsNull() ? 0 : wcslen(value.text)) * 6 + 4;
        if (!FlushBeforeEdit(editStart, int(m_docText.size() + added)))
            return false;
        if (editStart != scope.tagStart) {
            cursor = XmlTokenCursor(m_docText, m_docFlags, nullptr);
            if (!XmlPlaceOnAttributes(*this, index, cursor, scope))
                return false;
        }
    }
    const bool onElement = scope.onElement, emptyTag = scope.emptyTag;
    const int tagStart = scope.tagStart, tagEnd = scope.tagEnd, tagClose = scope.tagClose;

    const std::wstring valueText = EscapeText(value, nodeFlags | XML_NODE_ATTRIBUTE_ESCAPING);
    std::wstring replacement;
    int start, count = 0;
    if (cursor.FindAttribute(name, 0, nullptr)) {
        const bool quoted = (cursor.docFlags & XML_TOKEN_QUOTED) != 0;
        const bool hasValue = quoted || cursor.tokenStart != cursor.attrGapStart + cursor.attrGapLength;
        if (hasValue) {
            replacement = L"\"" + valueText + L"\"";
            start = cursor.tokenStart - (quoted ? 1 : 0);
            count = cursor.TokenLength() + (quoted ? 2 : 0);
            // A quote the parser did not take as one, or a bare value that is
            // the "/" of "/>", runs into the tag's close: replace only the part
            // before it and keep the close.
            if (start <= tagClose && start + count > tagClose)
                count = tagClose - start;
        } else {
            // Written without "=": give it its value instead of replacing its name.
            replacement = L"=\"" + valueText + L"\"";
            start = cursor.tokenEnd + 1;
        }
    } else {
        replacement = L" " + std::wstring(name.text) + L"=\"" + valueText + L"\"";
        start = cursor.nextIndex;
    }
    const int delta = int(replacement.size()) - count;
    // Such a quote can also carry the scan up to the tag's end, with the
    // place to add at or past its close.
    if (start <= tagStart || start + count > tagClose)
        return false;
    if (onElement && Record(index).StartTagLength() + delta > XML_MAX_START_TAG_LENGTH)
        return false;
    // An edit must leave the name whole; at a "?" or "=" inside it the
    // attribute scan would insert there.
    const int nameStart = tagStart + (onElement ? 1 : 2);
    int nameLength = XmlTagNameLength(m_docText.c_str(), nameStart);
    // An instruction's target runs up to its "?>" («<?xml?>»): its "?" is
    // no part of the name. Without a target the new attribute would read as
    // the target.
    if (!onElement && nameStart + nameLength > tagClose)
        nameLength = tagClose - nameStart;
    if (nameLength <= 0 || start < nameStart + nameLength)
        return false;
    const std::wstring replaced = m_docText.substr(size_t(start), size_t(count));
    ReplaceText(start, count, replacement);
    // In an ill-formed tag the new value may stand where the parser expects
    // none, and a "=" in it could make its closing quote open a value that
    // swallows the tag's close: the parser must read the new tag as the
    // record says it read the old one, only longer by delta, or the edit is
    // taken back.
    const TagReading wanted{onElement ? int(XML_TYPE_ELEMENT) : int(XML_TYPE_PI), tagEnd - tagStart + delta,
                            emptyTag, nameLength};
    if (!(ReadTagAt(m_docText, tagStart, m_docFlags) == wanted)) {
        ReplaceText(start, int(replacement.size()), replaced);
        return false;
    }

    if (onElement) {
        XmlElementRecord& e = Record(index);
        e.AddStartTagLength(delta);
        e.length += delta;
        ShiftFollowing(index, delta, false);
    } else {
        ShiftAfterEdit(m_parentIndex, m_elementIndex, delta);  // the instruction grew with the text
    }
    return true;
}

bool CXmlDocument::SetElementIntAttribute(int index, XmlTextArg name, int value, int nodeFlags) {
    return SetElementAttribute(index, name, IntToText(value), nodeFlags);
}

bool CXmlDocument::SetAttribute(XmlTextArg name, XmlTextArg value, int nodeFlags) {
    return SetElementAttribute(m_elementIndex, name, value, nodeFlags);
}

bool CXmlDocument::SetIntAttribute(XmlTextArg name, int value, int nodeFlags) {
    return SetElementIntAttribute(m_elementIndex, name, value, nodeFlags);
}

bool CXmlDocument::SetElementData(int index, XmlTextArg text, int nodeFlags) {
    if ((m_docFlags & XML_DOC_READ_FILE) || WriteFileRefuses())
        return false;
    // Streaming: data only for the current element while it is still «<name/>».
    if (InWriteFileMode() &&
        (index == 0 || index != m_elementIndex || m_nodeKind != XML_TYPE_ELEMENT || m_nodeLength != 0 ||
         !XmlIsLiveElement(*this, index) || !Record(index).IsStartTagOnly() ||
         (Record(index).flags & XML_REC_NO_END_TAG)))
        return false;
    if (index == m_elementIndex && m_nodeLength != 0) {
        // A faulty node has no data to set: writing nothing would remove it.
        if (m_nodeKind == XML_TYPE_BAD_NODE)
            return false;
        std::wstring markup;
        if (!BuildNodeText(m_nodeKind, text, markup))
            return false;
        if (m_nodeKind == XML_TYPE_LONE_END_TAG && !PairingKept(m_parentIndex, m_nodeStart, markup.c_str(), false))
            return false;
        const int kind = m_nodeKind, start = m_nodeStart, length = m_nodeLength;
        ReplaceText(start, length, markup);
        ShiftAfterEdit(m_parentIndex, index, int(markup.size()) - length);
        // The node was rewritten, not removed: it stays current.
        MakeNodeCurrent(*this, m_parentIndex, index, kind, start, int(markup.size()));
        return true;
    }
    if (!XmlIsLiveElement(*this, index) || Record(index).firstChild != 0)
        return false;
    XmlNodeSpan span(XML_NODE_CONTENT | XML_NODE_NO_LINE_BREAK);
    span.eventText = (nodeFlags & XML_NODE_CDATA_VALUE) ? WrapCData(text) : EscapeText(text, nodeFlags);
    int none = 0;
    const int replaced = InsertNode(index, none, span);
    if (replaced < 0)
        return false;
    const int delta = int(span.eventText.size()) - replaced;
    ShiftFollowing(index, delta, false);
    XmlElementRecord& e = Record(index);
    e.length += delta;
    e.flags &= ~uint32_t(XML_REC_ILL_FORMED);
    return true;
}

bool CXmlDocument::SetElementIntData(int index, int value) {
    return SetElementData(index, IntToText(value), 0);
}

bool CXmlDocument::AddNode(int kind, XmlTextArg text, int nodeFlags) {
    if ((m_docFlags & XML_DOC_READ_FILE) || WriteFileRefuses())
        return false;
    if (kind != XML_TYPE_PI && kind != XML_TYPE_COMMENT && kind != XML_TYPE_DOCTYPE)
        nodeFlags |= XML_NODE_NO_LINE_BREAK;
    if (kind == XML_TYPE_ELEMENT && (text.IsEmpty() || wcslen(text.text) + 3 > size_t(XML_MAX_END_TAG_LENGTH)))
        return false;
    if (!MayReplaceContent(*this, m_parentIndex, nodeFlags))
        return false;
    XmlNodeSpan span{uint32_t(nodeFlags)};
    if (!BuildNodeText(kind, text, span.eventText))
        return false;
    span.start = m_nodeStart;
    span.length = m_nodeLength;
    int element = m_elementIndex;
    const int parent = m_parentIndex;
    if (kind == XML_TYPE_LONE_END_TAG && !InWriteFileMode() &&
        !PairingKept(parent, InsertPosition(parent, element, span), span.eventText.c_str(),
                     (nodeFlags & XML_NODE_CONTENT) != 0))
        return false;
    const int replaced = InsertNode(parent, element, span);
    if (replaced < 0)
        return false;
    const int delta = int(span.eventText.size()) - replaced;
    if (kind == XML_TYPE_ELEMENT) {
        const int n = TakeRecord();
        XmlElementRecord& r = Record(n);
        r.Clear();
        r.start = span.start;
        r.length = span.length;
        r.SetStartTagLength(span.length);
        LinkRecord(parent, element, n);
        element = n;
        span.start = span.length = 0;
    }
    ShiftAfterEdit(parent, element, delta);
    if (kind == XML_TYPE_ELEMENT && InWriteFileMode()) {
        LinkStreamRecord(element);
        return true;
    }
    MakeNodeCurrent(*this, parent, element, kind, span.start, span.length);
    return true;
}
