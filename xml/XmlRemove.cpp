// Removing elements and other nodes: the text goes, the records of what was
// removed are released and saved positions on them are dropped.
#include "XmlDocument.h"
#include "XmlParser.h"

bool CXmlDocument::RemoveElement() {
    if (InFileMode() || m_elementIndex == 0 || m_nodeKind != XML_TYPE_ELEMENT)
        return false;
    const int before = RemoveElementAt(m_elementIndex);
    // The position falls back to the sibling before the removed element, or to 0 under the same
    // parent when it was the first child.
    MoveTo(m_parentIndex, before, 0);
    return true;
}

bool CXmlDocument::RemoveChildElement() {
    if (InFileMode() || m_childIndex == 0)
        return false;
    const int before = RemoveElementAt(m_childIndex);
    // The current element stays; only the child position steps back to the sibling before, or to
    // 0.
    MoveTo(m_parentIndex, m_elementIndex, before);
    return true;
}

bool CXmlDocument::RemoveNode() {
    const bool elementCurrent = m_elementIndex != 0 && m_nodeKind == XML_TYPE_ELEMENT;
    if (InFileMode() || (!elementCurrent && m_nodeLength == 0))
        return false;
    // Copies are passed because RemoveNodeAt overwrites all four with the node before the removed
    // one, which then becomes the current node.
    int element = m_elementIndex, kind = m_nodeKind, start = m_nodeStart, length = m_nodeLength;
    RemoveNodeAt(m_parentIndex, element, kind, start, length);
    SetCurrentNode(element, kind, start, length);
    return true;
}

// The order matters: offsets are shifted while the element is still linked to its siblings, then
// its records are released, and only then can the bookmarks on them be recognised. Returns the
// sibling before, or 0.
int CXmlDocument::RemoveElementAt(int index) {
    const XmlElementRecord& e = Record(index);
    const int start = e.start;
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    // The line break that insertion put after the element goes with it.
    const int end = cursor.SkipWhitespaceBeforeTag(e.End());
    ReplaceText(start, end - start, XmlTextArg(L""));
    // The shift is negative: removing 10 up to 25 moves what follows by -15.
    ShiftFollowing(index, start - end, true);
    const int before = UnlinkRecord(index);
    PruneBookmarks();
    return before;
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

namespace {
// The kind node iteration gives what the scanner found.
int IterationKind(int scanned) {
    if (scanned == XML_TYPE_END_TAG)
        return XML_TYPE_LONE_END_TAG;
    if (scanned == XML_TYPE_ERROR)
        return XML_TYPE_BAD_NODE;
    return scanned;
}
}  // namespace

// The four references describe the node to remove on entry and the node before it on return. For
// an element, start and length are taken from its record, which has to happen before UnlinkRecord
// releases it.
void CXmlDocument::RemoveNodeAt(int parent, int& element, int& kind, int& start, int& length) {
    const int removedKind = kind;
    if (kind == XML_TYPE_ELEMENT) {
        start = Record(element).start;
        length = Record(element).length;
        element = UnlinkRecord(element);
        PruneBookmarks();
    }
    // Find the node just before the one that goes.
    XmlTokenCursor cursor(m_docText, m_docFlags, nullptr);
    // Scanning from the end of the preceding element, or from the parent's content start, means
    // only nodes that aren't elements lie in between. It uses the old text, so it comes before the
    // edit.
    cursor.nextIndex = element != 0 ? Record(element).End() : Record(parent).ContentStart();
    int beforeStart = cursor.nextIndex, beforeKind = 0;
    XmlNodeSpan span;
    while (cursor.nextIndex < start) {
        span.eventText.clear();
        const int type = cursor.ScanNode(span);
        if (type == XML_TYPE_END)
            break;
        beforeStart = span.start;
        beforeKind = IterationKind(type);
    }
    int beforeLength = start - beforeStart;
    // Nothing stands between, so the node before is the preceding element itself, given with zero
    // start and length, or none at all.
    if (beforeLength <= 0) {
        beforeStart = beforeLength = 0;
        beforeKind = element != 0 ? XML_TYPE_ELEMENT : 0;
    }
    ReplaceText(start, length, XmlTextArg(L""));
    ShiftAfterEdit(parent, element, -length);

    if (removedKind == XML_TYPE_LONE_END_TAG) {
        // Clean again when nothing faulty is left in the content.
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
            // Child elements are jumped over by their records, so their own end tags aren't taken
            // for lone ones and faults inside them don't count against this parent.
            if (type == XML_TYPE_ELEMENT && child != 0) {
                cursor.nextIndex = Record(child).End();
                child = Record(child).nextSibling;
            } else if ((type == XML_TYPE_END_TAG && span.start != contentEnd) || type == XML_TYPE_ERROR) {
                clean = false;
                break;
            } else if (type == XML_TYPE_END_TAG) {
                // An end tag starting exactly at contentEnd is the parent's own and ends the check
                // without a fault.
                break;
            }
        }
        if (clean)
            Record(parent).flags &= ~uint32_t(XML_REC_ILL_FORMED);
    }
    kind = beforeKind;
    start = beforeStart;
    length = beforeLength;
}
