/*
 * Checks a document's element records against its text and against a new parse of that text. The
 * consistency check walks the tree from record 0 with a list of parents still to visit, and every
 * child chain it follows adds its elements to that list. The comparison runs this check first,
 * because its own walk follows the links without guarding against broken ones. All results are
 * strings, empty for agreement and otherwise naming the first fault found.
 */
#include "XmlTestSupport.h"

#include <vector>

namespace {
std::string Fault(const char* what, int index) {
    return std::string(what) + " at record " + std::to_string(index);
}

// Walks the children of parent; returns a fault or "".
std::string CheckChildren(const CXmlDocument& doc, int parent, std::vector<int>& seen,
                          std::vector<int>& pending) {
    const int textLength = int(doc.GetDocumentText().size());
    const XmlElementRecord& p = doc.Record(parent);
    // Record 0 stands for the whole document, so its bounds come from the text and not from a tag.
    const int parentStart = parent == 0 ? 0 : p.start;
    const int parentEnd = parent == 0 ? textLength : p.End();
    const int firstChild = p.firstChild;
    if (firstChild == 0)
        return "";
    // The back link of a first child names the last sibling, which is why the back link test below
    // leaves out the first child.
    const int last = doc.Record(firstChild).prevSibling;
    int previous = 0;
    // The first child may not begin before its parent's start tag has ended.
    int previousEnd = parent == 0 ? 0 : p.ContentStart();
    for (int i = firstChild; i; i = doc.Record(i).nextSibling) {
        // Must come first: the lines below use i as an index into seen and the records.
        if (i < 0 || i >= doc.m_nextFreeIndex) return Fault("index out of range", i);
        // Also ends the walk when a chain runs in a circle.
        if (seen[i]++) return Fault("record reached twice", i);
        const XmlElementRecord& r = doc.Record(i);
        if (r.parent != parent) return Fault("wrong parent", i);
        const bool isFirst = (r.flags & XML_REC_FIRST_CHILD) != 0;
        if (isFirst != (i == firstChild)) return Fault("first-child flag", i);
        if (i != firstChild && r.prevSibling != previous) return Fault("back link", i);
        if (r.nextSibling == 0 && i != last) return Fault("last sibling not named by first child", i);
        if (r.start < parentStart || r.End() > parentEnd) return Fault("outside its parent", i);
        // Touching is allowed: in "<a/><b/>" the first element ends at 4 and the second starts at
        // 4.
        if (r.start < previousEnd) return Fault("overlaps the one before", i);
        // For "<a>x</a>" the tags are 3 and 4 long and the element 8, so the sum fits.
        if (r.StartTagLength() <= 0 || r.StartTagLength() + r.EndTagLength() > r.length)
            return Fault("tag lengths", i);
        if (doc.GetDocumentText()[r.start] != L'<') return Fault("no '<' at start", i);
        if (r.EndTagLength() > 0 && doc.GetDocumentText().compare(r.End() - r.EndTagLength(), 2, L"</") != 0)
            return Fault("end tag not at end", i);
        // An unended element is reduced to its start tag; what followed it belongs to its parent.
        if ((r.flags & XML_REC_NO_END_TAG) && (r.length != r.StartTagLength() || r.firstChild))
            return Fault("unended element keeps content", i);
        previous = i;
        previousEnd = r.End();
        pending.push_back(i);
    }
    return "";
}
}  // namespace

std::string CheckRecordsConsistent(const CXmlDocument& doc) {
    if (doc.m_store->capacity < doc.m_nextFreeIndex) return "store smaller than records in use";
    if (doc.Record(0).length != int(doc.GetDocumentText().size())) return "root length";
    std::vector<int> seen(size_t(doc.m_nextFreeIndex), 0);
    // An explicit list takes the place of recursion, since the tests nest elements hundreds of
    // thousands deep and would exhaust the call stack.
    std::vector<int> pending{0};
    while (!pending.empty()) {
        const int parent = pending.back();
        pending.pop_back();
        const std::string fault = CheckChildren(doc, parent, seen, pending);
        if (!fault.empty()) return fault;
    }
    // A record the walk did not reach must be marked as released and carry no other flag.
    for (int i = 1; i < doc.m_nextFreeIndex; ++i)
        if (!seen[i] && doc.Record(i).flags != XML_REC_RELEASED) return Fault("record not linked", i);
    return "";
}

bool HasUnendedElement(const CXmlDocument& doc) {
    for (int i = 1; i < doc.m_nextFreeIndex; ++i)
        if (doc.Record(i).flags & XML_REC_NO_END_TAG) return true;
    return false;
}

std::string CompareWithFreshParse(const CXmlDocument& edited, bool compareDepths) {
    std::string fault = CheckRecordsConsistent(edited);
    if (!fault.empty())
        return fault;
    CXmlDocument fresh(edited.GetDocumentText());
    int a = edited.Record(0).firstChild, b = fresh.Record(0).firstChild;
    while (a != 0 || b != 0) {
        if (a == 0 || b == 0)
            return "element count differs";
        const XmlElementRecord& x = edited.Record(a);
        const XmlElementRecord& y = fresh.Record(b);
        if (x.start != y.start || x.length != y.length || x.StartTagLength() != y.StartTagLength() ||
            x.EndTagLength() != y.EndTagLength() || (compareDepths && x.Depth() != y.Depth()))
            return "record " + std::to_string(a) + " differs from the fresh parse";
        // Goes down first. If only one side has children, the other index becomes 0 and the loop
        // head reports the difference.
        if (x.firstChild != 0 || y.firstChild != 0) {
            a = x.firstChild;
            b = y.firstChild;
            continue;
        }
        // Climbs while neither side has a next sibling. In "<a><b/></a><c/>" both go from "b" up
        // to "a" and then across to "c". After the last element both reach 0, which ends the walk.
        while (a != 0 && b != 0 && edited.Record(a).nextSibling == 0 && fresh.Record(b).nextSibling == 0) {
            a = edited.Record(a).parent;
            b = fresh.Record(b).parent;
        }
        if (a != 0 || b != 0) {
            if (a == 0 || b == 0)
                return "tree shape differs";
            a = edited.Record(a).nextSibling;
            b = fresh.Record(b).nextSibling;
        }
    }
    return "";
}
