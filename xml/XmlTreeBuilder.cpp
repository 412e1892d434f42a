// Tree builder: links element records node by node and pairs end tags with
// the open start tags; unended elements give their children to their parent.
#include "XmlParser.h"

#include <vector>

#include "XmlOpenTagIndex.h"

namespace {
// An open start tag: its record, and where its name lies in the text (an
// offset, since a refill in read-file mode may move the text).
struct OpenLevel {
    int record;
    int nameOffset;
    int nameLength;
};

inline bool TokenMatchesName(const XmlTokenCursor& cursor, const OpenLevel& level) {
    return XmlEndTagCloses(cursor.TokenPointer(), cursor.TokenLength(), cursor.text + level.nameOffset,
                           level.nameLength, (cursor.docFlags & XML_DOC_IGNORE_CASE) != 0);
}

}  // namespace

int CXmlDocument::BuildTree(int holder, XmlTokenCursor& cursor) {
    XmlNodeSpan span;
    int open = holder;  // innermost open element
    int first = 0;
    const int holderDepth = Record(holder).Depth();
    std::vector<OpenLevel> levels{{holder, 0, 0}};  // level 0 is the holder
    auto current = [&]() { return int(levels.size()) - 1; };
    // The open levels an end tag that does not close the innermost one may close.
    XmlOpenTagIndex index((cursor.docFlags & XML_DOC_IGNORE_CASE) != 0);
    auto CloseLevel = [&]() {
        index.Closing(current(), cursor.text + levels.back().nameOffset, levels.back().nameLength);
        levels.pop_back();
    };
    auto FindOpenLevel = [&]() {
        if (current() > 0 && TokenMatchesName(cursor, levels.back()))
            return current();
        index.IndexUpTo(current(), [&](int level, const wchar_t*& name, int& length) {
            name = cursor.text + levels[size_t(level)].nameOffset;
            length = levels[size_t(level)].nameLength;
        });
        return index.Innermost(cursor.TokenPointer(), cursor.TokenLength(),
                               [&](int level) { return TokenMatchesName(cursor, levels[size_t(level)]); });
    };

    auto markFault = [&]() {
        Record(holder).flags |= XML_REC_ILL_FORMED_BELOW;
        if (open != 0)  // record 0 stays a plain root
            Record(open).flags |= XML_REC_ILL_FORMED;
    };
    // Once the report is full nothing is formatted for it: damaged input
    // would otherwise pay for an event per faulty node.
    auto reportFull = [&]() { return int(m_reportText.size()) > XML_REPORT_CAP; };
    auto report = [&](const wchar_t* event, const wchar_t* tagName, int tagLength, int offset, int offset2) {
        if (!reportFull())
            AddReportEvent(m_reportText, event, std::wstring(tagName, size_t(tagLength)), 0, offset, offset2);
    };

    for (;;) {
        int matchedLevel = 0;
        span.eventText.clear();
        cursor.formatEvents = !reportFull();
        const int type = cursor.ScanNode(span);

        if (type == XML_TYPE_ELEMENT) {
            const int n = TakeRecord();
            if (first == 0)
                first = n;
            XmlElementRecord& rec = Record(n);
            XmlElementRecord& parent = Record(open);
            rec.parent = open;
            rec.nextSibling = 0;
            if (parent.firstChild) {
                XmlElementRecord& firstChild = Record(parent.firstChild);
                const int last = firstChild.prevSibling;
                Record(last).nextSibling = n;
                rec.prevSibling = last;
                firstChild.prevSibling = n;
                rec.flags = 0;
            } else {
                parent.firstChild = n;
                rec.prevSibling = n;
                rec.flags = XML_REC_FIRST_CHILD;
            }
            int depth = holderDepth + current();
            if (depth > XML_MAX_DEPTH)
                depth = XML_MAX_DEPTH;  // the field holds 16 bits
            rec.SetDepth(depth);
            rec.firstChild = 0;
            rec.start = span.start;
            rec.tagLengths = 0;
            rec.SetStartTagLength(span.length);
            rec.length = span.length;
            if (!(span.nodeFlags & XML_SPAN_EMPTY_TAG)) {
                open = n;
                levels.push_back({n, cursor.tokenStart, cursor.TokenLength()});
            }
        } else if (type == XML_TYPE_END_TAG) {
            // An end tag too long for its record field pairs with nothing.
            if (span.length <= XML_MAX_END_TAG_LENGTH) {
                matchedLevel = FindOpenLevel();
                if (matchedLevel) {
                    XmlElementRecord& rec = Record(levels[size_t(matchedLevel)].record);
                    rec.length = span.start - rec.start + span.length;
                    rec.SetEndTagLength(span.length);
                }
            }
            if (!matchedLevel) {
                markFault();
                report(L"lone_end_tag", cursor.TokenPointer(), cursor.TokenLength(), span.start, -1);
            }
        } else if (type == XML_TYPE_ERROR) {
            markFault();
            // Bounded like every other event, so bad input cannot grow the report without end.
            if (!reportFull())
                m_reportText += span.eventText;
        }

        if (matchedLevel != 0 || type == XML_TYPE_END) {
            if (current() > matchedLevel) {
                Record(holder).flags |= XML_REC_ILL_FORMED_BELOW;
                const int offset2 = type == XML_TYPE_END ? cursor.nextIndex : cursor.tokenStart - 1;
                int outermost = 0;
                while (current() > matchedLevel) {
                    const int u = open;
                    XmlElementRecord& rec = Record(u);
                    const int parentIndex = rec.parent;
                    const int children = rec.firstChild;
                    rec.SetEndTagLength(0);
                    rec.flags |= XML_REC_NO_END_TAG;
                    rec.length = rec.StartTagLength();
                    rec.firstChild = 0;
                    if ((rec.flags & XML_REC_ILL_FORMED) && parentIndex != 0) {
                        rec.flags &= ~uint32_t(XML_REC_ILL_FORMED);
                        Record(parentIndex).flags |= XML_REC_ILL_FORMED;
                    }
                    if (children) {
                        // Splice the children in after u; u is its parent's last
                        // child. Their parent fields are set once, below.
                        XmlElementRecord& firstMoved = Record(children);
                        const int lastMoved = firstMoved.prevSibling;
                        firstMoved.flags &= ~uint32_t(XML_REC_FIRST_CHILD);
                        firstMoved.prevSibling = u;
                        rec.nextSibling = children;
                        Record(Record(parentIndex).firstChild).prevSibling = lastMoved;
                    }
                    report(L"unended_start_tag", cursor.text + levels.back().nameOffset, levels.back().nameLength,
                           rec.start, offset2);
                    outermost = u;
                    open = parentIndex;
                    CloseLevel();
                }
                // Everything now after the outermost unended element was moved
                // up to the element that stays open.
                for (int i = Record(outermost).nextSibling; i; i = Record(i).nextSibling)
                    Record(i).parent = open;
            }
        }

        if (type == XML_TYPE_END)
            break;
        if (matchedLevel != 0) {
            open = Record(open).parent;
            CloseLevel();
        }
    }
    return first;
}
