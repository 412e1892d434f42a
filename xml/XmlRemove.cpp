// Removing elements and other nodes: the text goes, the records of what was
// removed are released and saved positions on them are dropped.
#include "XmlDocument.h"
#include "XmlParser.h"

namespace {
// Removes [start, start + length) when the text before it still reads as
// it did: scanning from `from`, a node boundary before it, a node ends where
// the range began, or a text runs on over the seam as the text after it
// does. Otherwise (with «<!D<;» before and «>» after) the construct before
// would now take in what follows it, which the records still list: the text
// is left as it was. before: the last node beginning before the seam, read
// as a parse of the new text reads it.
bool RemoveKeepingNodes(CXmlDocument& doc, int from, int start, int length, XmlNodeSpan& before) {
    const std::wstring removed = doc.GetDocumentText().substr(size_t(start), size_t(length));
    doc.ReplaceText(start, length, XmlTextArg(L""));
    doc.ReadNodeBefore(from, start, before);
    bool kept = true;
    if (before.start + before.length > start) {
        const int end = before.start + before.length;
        kept = before.kind == XML_TYPE_TEXT || before.kind == XML_TYPE_WHITESPACE;
        XmlTokenCursor cursor(doc.GetDocumentText(), doc.m_docFlags, nullptr);
        XmlNodeSpan span;
        cursor.nextIndex = start;
        while (kept && cursor.nextIndex < end) {
            span.eventText.clear();
            const int type = cursor.ScanNode(span);
            kept = type == XML_TYPE_TEXT || type == XML_TYPE_WHITESPACE;
        }
        kept = kept && cursor.nextIndex == end;
    }
    if (!kept)
        doc.ReplaceText(start, 0, removed);
    return kept;
}

// Where the nodes before an element begin: after its previous sibling, or
// at its parent's content.
int NodesBefore(const CXmlDocument& doc, int parent, int previous) {
    return previous != 0 ? doc.Record(previous).End() : doc.Record(parent).ContentStart();
}

int PreviousSibling(const CXmlDocument& doc, int index) {
    const XmlElementRecord& e = doc.Record(index);
    return (e.flags & XML_REC_FIRST_CHILD) ? 0 : e.prevSibling;
}
}  // namespace

bool CXmlDocument::RemoveElement() {
    if (InFileMode() || m_elementIndex == 0 || m_nodeKind != XML_TYPE_ELEMENT)
        return false;
    const int before = RemoveElementAt(m_elementIndex);
    if (before < 0)
        return false;
    MoveTo(m_parentIndex, before, 0);
    return true;
}

bool CXmlDocument::RemoveChildElement() {
    if (InFileMode() || m_childIndex == 0)
        return false;
    const int before = RemoveElementAt(m_childIndex);
    if (before < 0)
        return false;
    MoveTo(m_parentIndex, m_elementIndex, before);
    return true;
}

bool CXmlDocument::RemoveNode() {
    const bool elementCurrent = m_elementIndex != 0 && m_nodeKind == XML_TYPE_ELEMENT;
    if (InFileMode() || (!elementCurrent && m_nodeLength == 0))
        return false;
    const int child = m_childIndex, wasKind = m_nodeKind, wasStart = m_nodeStart, wasLength = m_nodeLength;
    int element = m_elementIndex, kind = wasKind, start = wasStart, length = wasLength;
    if (!RemoveNodeAt(m_parentIndex, element, kind, start, length)) {
        // The text is back as it was, and so is the position.
        SetCurrentNode(m_elementIndex, wasKind, wasStart, wasLength);
        m_childIndex = child;
        return false;
    }
    SetCurrentNode(element, kind, start, length);
    return true;
}

int CXmlDocument::RemoveElementAt(int index) {
    const XmlElementRecord& e = Record(index);
    const int start = e.start;
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    // The line break that insertion put after the element goes with it.
    const int end = cursor.SkipWhitespaceBeforeTag(e.End());
    XmlNodeSpan before;
    if (!RemoveKeepingNodes(*this, NodesBefore(*this, e.parent, PreviousSibling(*this, index)), start, end - start,
                            before))
        return -1;
    ShiftFollowing(index, start - end, true);
    const int previous = UnlinkRecord(index);
    PruneBookmarks();
    return previous;
}

// Sibling links are circular only backwards: the first child's prevSibling is the last child,
// while the last child's nextSibling is 0. Returns the sibling before, or 0 for a first child.
int CXmlDocument::UnlinkRecord(int index) {
    XmlElementRecord& x = Record(index);
    XmlElementRecord& p = Record(x.parent);
    const int next = x.nextSibling;
    int before = 0;
    if (p.firstChild == index) {
        if (next != 0) {
            p.firstChild = next;
            // The new first child inherits the link to the last one. With A, B, C, removing A sets
            // B's prevSibling to C; with only A and B, B ends up pointing to itself.
            Record(next).prevSibling = x.prevSibling;
            Record(next).flags |= XML_REC_FIRST_CHILD;
        } else {
            p.firstChild = 0;
        }
    } else {
        // When the last child goes there is no next sibling, so the first child's backward link is
        // set to the new last one instead.
        before = x.prevSibling;
        Record(before).nextSibling = next;
        if (next != 0)
            Record(next).prevSibling = before;
        else
            Record(p.firstChild).prevSibling = before;
    }
    // Released only after relinking, because releasing overwrites nextSibling.
    ReleaseSubtree(index);
    return before;
}

// nextSibling doubles as the link of the released list, so the old value is saved first and
// returned for callers still walking the tree. The flags are replaced as a whole, since liveness
// is tested by comparing them with XML_REC_RELEASED.
int CXmlDocument::ReleaseRecord(int index) {
    XmlElementRecord& x = Record(index);
    const int next = x.nextSibling;
    x.nextSibling = m_releasedHead;
    x.flags = XML_REC_RELEASED;
    m_releasedHead = index;
    return next;
}

// Walks without recursion, so deep nesting costs no call stack. For x with children a and b, where
// a holds c, the order is c, a, b, x. The siblings of x itself are not followed.
int CXmlDocument::ReleaseSubtree(int index) {
    int i = index;
    for (;;) {
        while (Record(i).firstChild != 0)
            i = Record(i).firstChild;
        // Release leaves and climb; children always go before their parent.
        for (;;) {
            if (i == index)
                return ReleaseRecord(index);
            const int parent = Record(i).parent;
            const int next = ReleaseRecord(i);
            if (next != 0) {
                i = next;
                break;
            }
            i = parent;
        }
    }
}

// Must run before released records are handed out again, or a bookmark would land on an unrelated
// element. The map list ends with a null pointer, and each bucket ends at the slot flagged as
// last.
void CXmlDocument::PruneBookmarks() {
    if (!m_bookmarks->maps)
        return;
    for (int m = 0; m_bookmarks->maps[m]; ++m) {
        XmlBookmarkMap* map = m_bookmarks->maps[m];
        for (int b = 0; b < map->bucketCount; ++b) {
            XmlBookmarkEntry* slots = map->buckets[b];
            if (!slots)
                continue;
            int kept = 0, last = 0;
            for (int s = 0;; ++s) {
                const uint32_t flags = slots[s].entryFlags;
                if ((flags & XML_BOOKMARK_IN_USE) && Record(slots[s].targetIndex).flags != XML_REC_RELEASED) {
                    if (kept != s) {
                        slots[kept].bookmarkName = slots[s].bookmarkName;
                        slots[kept].targetIndex = slots[s].targetIndex;
                        // The last-slot flag belongs to the place in the array, not to the
                        // bookmark, so the target slot keeps its own and the moved one is masked
                        // out.
                        slots[kept].entryFlags = (flags & ~uint32_t(XML_BOOKMARK_LAST_SLOT)) |
                                                 (slots[kept].entryFlags & XML_BOOKMARK_LAST_SLOT);
                    }
                    ++kept;
                }
                if (flags & XML_BOOKMARK_LAST_SLOT) {
                    last = s;
                    break;
                }
            }
            // Slots behind the compacted ones are marked free. With A, a dropped entry, B and a
            // free slot, kept is 2 and last is 3, so slots 2 and 3 are cleared.
            for (int s = kept; s <= last; ++s)
                slots[s].entryFlags &= ~uint32_t(XML_BOOKMARK_IN_USE);
        }
    }
}

bool CXmlDocument::RemoveNodeAt(int parent, int& element, int& kind, int& start, int& length) {
    const int removedKind = kind;
    int previous = element;
    if (kind == XML_TYPE_ELEMENT) {
        start = Record(element).start;
        length = Record(element).length;
        previous = PreviousSibling(*this, element);
    }
    // The node just before the one that goes, as the text reads afterwards.
    XmlNodeSpan before;
    if (!RemoveKeepingNodes(*this, NodesBefore(*this, parent, previous), start, length, before))
        return false;
    if (kind == XML_TYPE_ELEMENT) {
        element = UnlinkRecord(element);
        PruneBookmarks();
    }
    if (before.length <= 0) {
        before.start = before.length = 0;
        before.kind = element != 0 ? int(XML_TYPE_ELEMENT) : 0;
    }
    ShiftAfterEdit(parent, element, -length);

    if (removedKind == XML_TYPE_LONE_END_TAG) {
        // Clean again when nothing faulty is left in the content.
        XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
        XmlNodeSpan span;
        const XmlElementRecord& p = Record(parent);
        const int contentEnd = p.ContentStart() + p.ContentLength();
        cursor.nextIndex = p.ContentStart();
        int child = p.firstChild;
        bool clean = true;
        while (cursor.nextIndex < contentEnd) {
            span.eventText.clear();
            const int type = cursor.ScanNode(span);
            if (type == XML_TYPE_END)
                break;
            if (type == XML_TYPE_ELEMENT && child != 0) {
                cursor.nextIndex = Record(child).End();
                child = Record(child).nextSibling;
            } else if ((type == XML_TYPE_END_TAG && span.start != contentEnd) || type == XML_TYPE_ERROR) {
                clean = false;
                break;
            } else if (type == XML_TYPE_END_TAG) {
                break;
            }
        }
        if (clean)
            Record(parent).flags &= ~uint32_t(XML_REC_ILL_FORMED);
    }
    kind = before.kind;
    start = before.start;
    length = before.length;
    return true;
}
