// Read-file mode: the document's text is a window on the file. The finds and
// data reads go on through the file from where the last one stopped; what
// they have finished with is dropped at the next refill, except the start
// tags of the elements still held (moved to the front of the text).
#include <algorithm>

#include "XmlFileStream.h"
#include "XmlPathQuery.h"
#include "XmlRecordIndex.h"

void XmlFileStream::PushReadLevel(const XmlReadLevel& level) {
    if (level.record > 0)
        readRecords[size_t(level.record)].level = int(openLevels.size());
    openLevels.push_back(level);
}

void XmlFileStream::PopReadLevel() {
    const XmlReadLevel& open = openLevels.back();
    levelIndex.Closing(int(openLevels.size()) - 1, open.name.c_str(), int(open.name.size()));
    if (open.record > 0) {
        readRecords[size_t(open.record)].level = -1;
        finishedRecords.push_back(open.record);
    }
    openLevels.pop_back();
}

int XmlFileStream::MatchReadLevel(const XmlTokenCursor& cursor, int spanLength) {
    if (spanLength > XML_MAX_END_TAG_LENGTH)
        return 0;
    const int innermost = int(openLevels.size()) - 1;
    if (innermost >= 1 && cursor.TokenMatches(openLevels.back().name))
        return innermost;
    levelIndex.IndexUpTo(innermost, [&](int level, const wchar_t*& name, int& length) {
        name = openLevels[size_t(level)].name.c_str();
        length = int(openLevels[size_t(level)].name.size());
    });
    return levelIndex.Innermost(cursor.TokenPointer(), cursor.TokenLength(),
                                [&](int level) { return cursor.TokenMatches(openLevels[size_t(level)].name); });
}

void XmlPushTagName(XmlTagStack& stack, const std::wstring& name, uint32_t docFlags) {
    XmlTokenCursor cursor(name, docFlags, nullptr);
    cursor.tokenStart = 0;
    cursor.tokenEnd = int(name.size()) - 1;
    stack.CountedPush(cursor);
}

void CXmlDocument::StartReadFileRecords() {
    RewindPosition();
    m_bookmarks->DeleteAll();
    m_nextFreeIndex = 1;
    ReserveRecords(64);
    m_releasedHead = 0;
    Record(0).Clear();
    XmlFileStream& s = *m_fileStream;
    s.openLevels.assign(1, XmlReadLevel{0, std::wstring(), 0, true, true});
    s.readRecords.clear();
    s.finishedRecords.clear();
    s.levelIndex = XmlOpenTagIndex((m_docFlags & XML_DOC_IGNORE_CASE) != 0);
    s.scanIndex = 0;
}

int CXmlDocument::ReadFileNode(XmlNodeSpan& span, std::wstring& name, int& level) {
    XmlFileStream& s = *m_fileStream;
    // Everything before the scan is finished with, but the current node.
    s.consumed = m_nodeLength != 0 ? std::min(s.scanIndex, m_nodeStart) : s.scanIndex;
    XmlTokenCursor cursor(m_docText, m_docFlags, &s);
    cursor.nextIndex = s.scanIndex;
    cursor.formatEvents = int(m_reportText.size()) <= XML_REPORT_CAP;
    span.eventText.clear();
    const int type = s.failed ? XML_TYPE_END : cursor.ScanNode(span);
    s.scanIndex = cursor.nextIndex;
    if (s.failed && !s.failureReported) {
        // A refill could not read on: its events say why.
        m_reportText += s.reportText;
        s.failureReported = true;
    }
    if (s.cutAtEnd && !s.cutReported) {
        // The last refill read up to a character the file cuts short.
        s.ReportTruncation(m_reportText);
        s.cutReported = true;
    }
    level = 0;
    if (type == XML_TYPE_ELEMENT) {
        name = cursor.TokenText();
    } else if (type == XML_TYPE_END_TAG) {
        level = s.MatchReadLevel(cursor, span.length);
        if (level == 0) {
            MarkReadFileFault();
            AddReportEvent(m_reportText, L"lone_end_tag", cursor.TokenText(), 0, -1, -1);
        }
    } else if (type == XML_TYPE_ERROR) {
        MarkReadFileFault();
        m_reportText += span.eventText;  // formatted only while the report has room
    }
    return type;
}

void CXmlDocument::MarkReadFileFault() {
    Record(0).flags |= XML_REC_ILL_FORMED_BELOW;
    const int open = m_fileStream->openLevels.back().record;
    if (open > 0)
        Record(open).flags |= XML_REC_ILL_FORMED;
}

void CXmlDocument::CloseReadLevels(int level, const XmlNodeSpan* endTag, int contentLength) {
    XmlFileStream& s = *m_fileStream;
    while (int(s.openLevels.size()) > level) {
        XmlReadLevel& open = s.openLevels.back();
        const bool ends = endTag != nullptr && int(s.openLevels.size()) - 1 == level;
        if (open.record > 0) {
            XmlElementRecord& rec = Record(open.record);
            if (ends) {
                // Its start tag may have moved to the front: the length is
                // what it spans in the file, its content when that was read.
                rec.SetEndTagLength(endTag->length);
                rec.length = rec.StartTagLength() + contentLength + endTag->length;
            } else {
                rec.SetEndTagLength(0);
                rec.flags |= XML_REC_NO_END_TAG;
                rec.length = rec.StartTagLength();
            }
        }
        if (!ends) {
            Record(0).flags |= XML_REC_ILL_FORMED_BELOW;
            AddReportEvent(m_reportText, L"unended_start_tag", open.name, 0, -1, -1);
        }
        if (open.counted)
            s.tagStack.CloseLevel();
        s.PopReadLevel();
    }
}

int CXmlDocument::TakeReadFileRecord(int level, const XmlNodeSpan& span, const std::wstring& name) {
    XmlFileStream& s = *m_fileStream;
    int n = m_releasedHead;
    if (n != 0)
        m_releasedHead = Record(n).nextSibling;
    else
        n = TakeRecord();
    if (s.dataRecord == n)
        s.dataRecord = 0;
    XmlReadLevel& parentLevel = s.openLevels[size_t(level)];
    if (!parentLevel.counted) {
        // The first child counted under this element opens its level.
        s.tagStack.current = parentLevel.tagEntry;
        s.tagStack.OpenLevel();
        parentLevel.counted = true;
    }
    XmlPushTagName(s.tagStack, name, m_docFlags);
    XmlElementRecord& rec = Record(n);
    rec.Clear();
    rec.parent = parentLevel.record;
    rec.prevSibling = n;
    rec.flags = XML_REC_FIRST_CHILD;
    rec.SetDepth(std::min(level, int(XML_MAX_DEPTH)));
    rec.start = span.start;
    rec.SetStartTagLength(span.length);
    rec.length = span.length;
    // Only the newest child is linked: the ones before it are finished.
    Record(parentLevel.record).firstChild = n;
    if (s.readRecords.size() <= size_t(n))
        s.readRecords.resize(size_t(n) + 1);
    s.readRecords[size_t(n)] = XmlReadRecord{s.tagStack.current, -1, 0};
    if (span.nodeFlags & XML_SPAN_EMPTY_TAG) {
        s.finishedRecords.push_back(n);
    } else {
        // Not yet read to its end: a one-unit end tag says so.
        rec.SetEndTagLength(1);
        rec.length = span.length + 1;
        s.PushReadLevel(XmlReadLevel{n, name, s.tagStack.current, false, false});
    }
    return n;
}

void CXmlDocument::ReleaseFinishedReadRecords() {
    XmlFileStream& s = *m_fileStream;
    // A record read to its end stays while the position names it: as the
    // current element or child, or as the parent or one of its ancestors.
    // Only the ancestors read to their end are walked to (an open record has
    // only open ancestors), so a pass costs what it keeps and releases.
    const uint32_t pass = ++s.releasePass;
    auto hold = [&](int r) {
        if (r > 0 && size_t(r) < s.readRecords.size()) s.readRecords[size_t(r)].heldPass = pass;
    };
    hold(m_elementIndex);
    hold(m_childIndex);
    for (int p = m_parentIndex; p > 0 && s.ReadLevelOf(p) < 0; p = Record(p).parent)
        hold(p);
    size_t kept = 0;
    for (const int32_t r : s.finishedRecords) {
        if (s.readRecords[size_t(r)].heldPass == pass) {
            s.finishedRecords[kept++] = r;
        } else {
            if (s.dataRecord == r)
                s.dataRecord = 0;
            ReleaseRecord(r);
        }
    }
    s.finishedRecords.resize(kept);
}

int CXmlDocument::ReadFileTagEntry(int record) const {
    if (m_fileStream == nullptr || record == 0)
        return 0;
    const XmlFileStream& s = *m_fileStream;
    if (!XmlIsLiveElement(*this, record) || size_t(record) >= s.readRecords.size())
        return -1;
    return s.readRecords[size_t(record)].tagEntry;
}

int CXmlDocument::ReadFileFindNext(XmlTextArg name, int typeMask, bool elementsOnly) {
    XmlFileStream& s = *m_fileStream;
    const wchar_t* step = nullptr;
    XmlPathQuery query(name, false);
    if (elementsOnly && !name.IsEmpty()) {
        if (query.queryKind != XML_QUERY_EMPTY && query.queryKind != XML_QUERY_RELATIVE)
            return 0;
        if (query.queryKind == XML_QUERY_RELATIVE)
            step = query.pathText + query.pos;
    }
    const int d = m_parentIndex == 0 ? 0 : s.ReadLevelOf(m_parentIndex);
    if (d < 0 || s.openLevels[size_t(d)].record != m_parentIndex)
        return 0;  // the parent was read to its end
    XmlNodeSpan span;
    std::wstring tagName;
    int passed = m_elementIndex;  // the last element passed at this level
    int found = 0;
    while (found == 0) {
        int level = 0;
        const bool below = int(s.openLevels.size()) > d + 1;
        const int type = ReadFileNode(span, tagName, level);
        if (type == XML_TYPE_END) {
            CloseReadLevels(1, nullptr, 0);
            break;
        }
        if (type == XML_TYPE_END_TAG && level != 0) {
            CloseReadLevels(level, &span, 0);
            if (int(s.openLevels.size()) <= d)
                break;  // the parent ended
            continue;
        }
        if (below) {
            if (type == XML_TYPE_ELEMENT && !(span.nodeFlags & XML_SPAN_EMPTY_TAG))
                s.PushReadLevel(XmlReadLevel{-1, tagName, 0, false, false});
            continue;
        }
        s.openLevels[size_t(d)].contentRead = true;
        if (type == XML_TYPE_ELEMENT) {
            if (passed != m_elementIndex && !s.finishedRecords.empty() && s.finishedRecords.back() == passed) {
                // The sibling this find passed before is done with: its
                // start tag is not held through the refills of a long find.
                s.finishedRecords.pop_back();
                if (s.dataRecord == passed)
                    s.dataRecord = 0;
                ReleaseRecord(passed);
            }
            const int n = TakeReadFileRecord(d, span, tagName);
            bool matches = typeMask == 0 || (typeMask & XML_TYPE_ELEMENT);
            if (matches && step != nullptr) {
                XmlTokenCursor cursor(tagName, m_docFlags, nullptr);
                matches = cursor.NextToken() && cursor.TokenMatches(step);
            }
            if (matches) {
                MoveTo(m_parentIndex, n, 0);
                found = XML_TYPE_ELEMENT;
            }
            passed = n;
            continue;
        }
        int kind = type;
        if (type == XML_TYPE_END_TAG)
            kind = XML_TYPE_LONE_END_TAG;
        else if (type == XML_TYPE_ERROR)
            kind = XML_TYPE_BAD_NODE;
        if (!elementsOnly && (typeMask == 0 || (typeMask & kind))) {
            SetCurrentNode(passed, kind, span.start, span.length);
            found = kind;
        }
    }
    ReleaseFinishedReadRecords();
    return found;
}

std::wstring CXmlDocument::ReadFileElementData(int index) {
    XmlFileStream& s = *m_fileStream;
    if (!XmlIsLiveElement(*this, index))
        return std::wstring();
    if (s.dataRecord == index)
        return s.dataText;
    const XmlElementRecord& e = Record(index);
    // An empty element, one read past, or one with child elements: no data.
    if (e.IsStartTagOnly() || e.firstChild != 0 || s.openLevels.back().record != index ||
        s.openLevels.back().contentRead)
        return std::wstring();
    const int level = int(s.openLevels.size()) - 1;
    s.SetGatherStart(s.scanIndex);
    XmlNodeSpan span;
    std::wstring tagName;
    std::wstring data;
    for (;;) {
        int matched = 0;
        const int type = ReadFileNode(span, tagName, matched);
        if (type == XML_TYPE_ELEMENT) {
            // A child element: no data, and the child is read by the finds.
            s.scanIndex = span.start;
            break;
        }
        if (type == XML_TYPE_END) {
            CloseReadLevels(1, nullptr, 0);
            break;
        }
        if (type != XML_TYPE_END_TAG || matched == 0)
            continue;
        if (matched == level) {
            std::wstring raw;
            const int from = s.TakeGathered(raw);
            raw.append(m_docText, size_t(from), size_t(span.start - from));
            data = XmlContentData(raw.c_str(), 0, int(raw.size()), m_docFlags);
            CloseReadLevels(level, &span, int(raw.size()));
        } else {
            CloseReadLevels(matched, &span, 0);  // the element is unended
        }
        break;
    }
    std::wstring unused;
    s.TakeGathered(unused);
    s.dataRecord = index;
    s.dataText = data;
    ReleaseFinishedReadRecords();
    return data;
}
