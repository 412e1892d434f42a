// Parsed markup put into the document: the whole content of the current
// element, or a sub-document beside or inside it. The markup is parsed once,
// into a holder record, and its records are moved into place by one shift.
#include "XmlDocument.h"
#include "XmlParser.h"

namespace {
// Whether markup ends inside a construct it leaves open (a tag, a quoted
// value, a comment or section): put into the document, that construct would
// swallow the text after it.
bool EndsInsideOpenConstruct(const wchar_t* markup, uint32_t docFlags) {
    XmlTokenCursor cursor(markup, docFlags, nullptr);
    return XmlFindOpenConstructAtEnd(cursor) >= 0;
}
}  // namespace

int CXmlDocument::ParseIntoHolder(const wchar_t* markup, int depth, int& holder) {
    holder = TakeRecord();
    Record(holder).Clear();
    Record(holder).SetDepth(depth);
    XmlTokenCursor cursor(markup, m_docFlags, nullptr);
    return BuildTree(holder, cursor);
}

void CXmlDocument::CarryFaultsUp(int holder, int receiver) {
    const uint32_t flags = Record(holder).flags;
    if ((flags & XML_REC_ILL_FORMED) && receiver != 0)
        Record(receiver).flags |= XML_REC_ILL_FORMED;
    // As a parse of the whole text would mark it.
    if (flags & XML_REC_ILL_FORMED_BELOW)
        Record(0).flags |= XML_REC_ILL_FORMED_BELOW;
}

bool CXmlDocument::SetInnerMarkup(XmlTextArg markup) {
    const wchar_t* m = markup.IsNull() ? L"" : markup.text;
    if (InFileMode() || m_elementIndex == 0 || m_nodeKind != XML_TYPE_ELEMENT || m_nodeLength != 0 ||
        EndsInsideOpenConstruct(m, m_docFlags))
        return false;
    const int e = m_elementIndex;
    if (!PairingKept(e, Record(e).ContentStart(), m, true))
        return false;
    // Insert first: it is the last step that may refuse, and until it
    // succeeds nothing has changed.
    XmlNodeSpan span(XML_NODE_CONTENT | XML_NODE_NO_LINE_BREAK);
    span.eventText = m;
    int none = 0;
    const int replaced = InsertNode(e, none, span);
    if (replaced < 0)
        return false;
    m_reportText.clear();

    if (Record(e).firstChild != 0) {
        for (int c = Record(e).firstChild; c != 0;)
            c = ReleaseSubtree(c);
        Record(e).firstChild = 0;
        PruneBookmarks();
    }
    int holder = 0;
    const int first = ParseIntoHolder(m, Record(e).Depth() + 1, holder);
    const bool wellFormed = !(Record(holder).flags & XML_REC_ILL_FORMED_BELOW);
    Record(e).flags = (Record(e).flags & ~uint32_t(XML_REC_ILL_FORMED)) | (Record(holder).flags & XML_REC_ILL_FORMED);
    CarryFaultsUp(holder, 0);
    if (first != 0) {
        const int offset = span.start;  // where the markup now begins
        ShiftFollowing(first, offset, false);
        Record(first).start += offset;
        for (int c = first; c != 0; c = Record(c).nextSibling)
            Record(c).parent = e;
    }
    Record(e).firstChild = first;
    ReleaseRecord(holder);
    // The inserted text holds the tags an empty element was given, too.
    const int delta = int(span.eventText.size()) - replaced;
    ShiftFollowing(e, delta, true);
    Record(e).length += delta;
    MoveTo(m_parentIndex, m_elementIndex, 0);
    return wellFormed;
}

bool CXmlDocument::AddSubDocument(XmlTextArg markup, int nodeFlags) {
    const bool child = (nodeFlags & XML_NODE_CHILD) != 0;
    const wchar_t* m = markup.IsNull() ? L"" : markup.text;
    if ((m_docFlags & XML_DOC_READ_FILE) || WriteFileRefuses() || (child && InWriteFileMode()) ||
        (child && m_elementIndex == 0) || EndsInsideOpenConstruct(m, m_docFlags))
        return false;
    const int parent = child ? m_elementIndex : m_parentIndex;
    int element = child ? m_childIndex : m_elementIndex;
    if ((nodeFlags & XML_NODE_CONTENT) && Record(parent).firstChild != 0)
        return false;  // the records of the children would describe text that is gone
    XmlNodeSpan span{uint32_t(nodeFlags)};
    if (!child) {
        span.start = m_nodeStart;
        span.length = m_nodeLength;
    }
    if (!InWriteFileMode() &&
        !PairingKept(parent, InsertPosition(parent, element, span), m, (nodeFlags & XML_NODE_CONTENT) != 0))
        return false;

    // Parse first, and give the records back when the insertion is refused.
    const int nextFree = m_nextFreeIndex;
    std::wstring report;
    report.swap(m_reportText);
    int holder = 0;
    const int first = ParseIntoHolder(m, parent != 0 ? Record(parent).Depth() + 1 : 0, holder);
    bool ok = first != 0 && !(Record(holder).flags & XML_REC_ILL_FORMED_BELOW);
    const int last = first != 0 ? Record(first).prevSibling : 0;
    int markupStart = 0;  // where the inserted text began in the markup
    if (ok) {
        markupStart = Record(first).start;
        span.eventText.assign(m + markupStart, size_t(Record(last).End() - markupStart));
        ok = first == last;
    } else {
        span.eventText = m;
        span.nodeFlags |= XML_NODE_NO_LINE_BREAK;
    }
    const int replaced = InsertNode(parent, element, span);
    if (replaced < 0) {
        m_nextFreeIndex = nextFree;
        m_reportText.swap(report);
        return false;
    }
    CarryFaultsUp(holder, parent);
    if (first != 0) {
        const int offset = span.start - markupStart;
        if (offset != 0) {
            ShiftFollowing(first, offset, false);
            Record(first).start += offset;
        }
    }
    if (InWriteFileMode()) {
        // One plain element takes the place of the one record; anything
        // else starts the records again, the position after the markup.
        ReleaseRecord(holder);
        if (ok && Record(first).firstChild == 0)
            LinkStreamRecord(first);
        else
            RestartStreamRecords(first, span.start + int(span.eventText.size()));
        return ok;
    }
    if (first != 0) {
        int previous = element;
        for (int c = first; c != 0;) {
            const int next = Record(c).nextSibling;
            LinkRecord(parent, previous, c);
            previous = c;
            c = next;
        }
    }
    ReleaseRecord(holder);
    const int delta = int(span.eventText.size()) - replaced;
    if (first != 0)
        ShiftFollowing(last, delta, true);
    else
        ShiftAfterEdit(parent, element, delta);
    if (child)
        MoveTo(m_parentIndex, parent, first);
    else
        MoveTo(parent, first, 0);
    return ok;
}
