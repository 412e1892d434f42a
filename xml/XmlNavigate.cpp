// Moving the current position through elements and other nodes.
#include "XmlDocument.h"
#include "XmlParser.h"
#include "XmlPathQuery.h"

void CXmlDocument::ReadNodeBefore(int from, int position, XmlNodeSpan& node) const {
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    cursor.nextIndex = from;
    XmlNodeSpan span;
    node.kind = node.start = node.length = 0;
    while (cursor.nextIndex < position) {
        span.eventText.clear();
        const int type = cursor.ScanNode(span);
        if (type == XML_TYPE_END)
            break;
        // As node iteration names what the scanner found.
        node.kind = type == XML_TYPE_END_TAG ? int(XML_TYPE_LONE_END_TAG)
                    : type == XML_TYPE_ERROR ? int(XML_TYPE_BAD_NODE)
                                             : type;
        node.start = span.start;
        node.length = span.length;
    }
}

// Moves the current position, held as parent, element and child record indexes plus the text span
// of the current node. An index of 0 means nothing is selected at that level, so a search then
// starts at the parent's first child. FindSiblingElement picks a record by name and changes
// nothing; its callers commit the hit with MoveTo. FindNextNode scans the text instead and uses
// the records to keep its element index in step.
int CXmlDocument::FindSiblingElement(int parent, int after, XmlPathQuery& query) const {
    // Only a name relative to the current level can be searched here.
    if (query.queryKind != XML_QUERY_EMPTY && query.queryKind != XML_QUERY_RELATIVE)
        return 0;
    int candidate = after != 0 ? Record(after).nextSibling : Record(parent).firstChild;
    if (query.queryKind == XML_QUERY_EMPTY)
        return candidate;
    const wchar_t* step = query.pathText + query.pos;
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    for (; candidate != 0; candidate = Record(candidate).nextSibling) {
        // The record starts at the tag's "<", so the name is read from one unit further on.
        cursor.nextIndex = Record(candidate).start + 1;
        if (cursor.NextToken() && cursor.TokenMatches(step))
            return candidate;
    }
    return 0;
}

bool CXmlDocument::FindNextElement(XmlTextArg name) {
    if ((m_docFlags & XML_DOC_WRITE_FILE) || m_store->capacity == 0)
        return false;
    if (m_docFlags & XML_DOC_READ_FILE)  // reads on through the file
        return m_fileStream && ReadFileFindNext(name, XML_TYPE_ELEMENT, true) != 0;
    int found;
    if (name.IsEmpty()) {
        // The next element whatever its name: no query to read.
        found = m_elementIndex != 0 ? Record(m_elementIndex).nextSibling : Record(m_parentIndex).firstChild;
    } else {
        XmlPathQuery query(name, false);
        found = FindSiblingElement(m_parentIndex, m_elementIndex, query);
    }
    if (found == 0)
        return false;
    MoveTo(ParentOf(found), found, 0);
    return true;
}

bool CXmlDocument::FindNextChildElement(XmlTextArg name) {
    if (InFileMode() || m_store->capacity == 0)
        return false;
    // Without a current element, step to the next one whatever its name; that move stays even if
    // no child matches below.
    if (m_elementIndex == 0)
        FindNextElement(XmlTextArg());
    XmlPathQuery query(name, false);
    const int found = FindSiblingElement(m_elementIndex, m_childIndex, query);
    if (found == 0)
        return false;
    const int parent = ParentOf(found);
    MoveTo(ParentOf(parent), parent, found);
    return true;
}

bool CXmlDocument::EnterElement() {
    // FindNextNode can make a text or comment node current while m_elementIndex still names the
    // element before it, so the index alone is not enough.
    if (m_elementIndex == 0 || m_nodeKind != XML_TYPE_ELEMENT)
        return false;
    MoveTo(m_elementIndex, m_childIndex, 0);
    return true;
}

bool CXmlDocument::LeaveElement() {
    if (m_parentIndex == 0)
        return false;
    MoveTo(ParentOf(m_parentIndex), m_parentIndex, m_elementIndex);
    return true;
}

int CXmlDocument::FindNextNode(int typeMask) {
    if (m_store->capacity == 0)
        return 0;
    if (m_docFlags & XML_DOC_READ_FILE)  // reads on through the file
        return m_fileStream ? ReadFileFindNext(XmlTextArg(), typeMask, false) : 0;
    const int parent = m_parentIndex;
    int from = 0;
    // Resume behind the current node, else behind the current element, else where the parent's
    // content starts.
    if (m_nodeLength != 0) {
        from = m_nodeStart + m_nodeLength;
    } else if (m_elementIndex != 0) {
        from = Record(m_elementIndex).End();
    } else if (parent != 0) {
        if (Record(parent).IsStartTagOnly())
            return 0;
        from = Record(parent).ContentStart();
    }
    const XmlElementRecord& holder = Record(parent);
    // Where the parent's end tag begins: for "<a>x</a>" at offset 0, End() is 8 and the end tag 4
    // long, giving 4. An end tag met elsewhere is a lone one.
    const int parentContentEnd = holder.End() - holder.EndTagLength();

    int element = m_elementIndex;
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    cursor.nextIndex = from;
    XmlNodeSpan span;
    int type = 0;
    for (;;) {
        span.eventText.clear();
        type = cursor.ScanNode(span);
        if (type == XML_TYPE_END)
            return 0;
        if (type == XML_TYPE_END_TAG) {
            if (span.start == parentContentEnd)
                return 0;
            type = XML_TYPE_LONE_END_TAG;
        } else if (type == XML_TYPE_ERROR) {
            type = XML_TYPE_BAD_NODE;
        } else if (type == XML_TYPE_ELEMENT) {
            // The scanner stops after the start tag, so the record supplies the whole element's
            // extent. Each element scanned must advance one sibling, or text and records drift
            // apart.
            element = element != 0 ? Record(element).nextSibling : Record(parent).firstChild;
            if (element == 0)
                return 0;
            if (typeMask == 0 || (typeMask & XML_TYPE_ELEMENT)) {
                MoveTo(parent, element, 0);
                return XML_TYPE_ELEMENT;
            }
            // Skip the element with everything inside it.
            cursor.nextIndex = Record(element).End();
            continue;
        }
        if (typeMask == 0 || (typeMask & type))
            break;
    }
    // The last element passed goes along with the node, so element searches can go on from it.
    SetCurrentNode(element, type, span.start, span.length);
    return type;
}
