/*
 * Parses small XML texts with worked-out offsets and large generated ones, then checks the
 * records, the report, the position and the store's capacity directly. Elements are held as
 * records linked by index: record 0 stands for the whole document, the first element gets index 1,
 * and a link of 0 means there is none. ExpectRecord compares one record field by field, while
 * CheckRecordsConsistent and CompareWithFreshParse judge a whole document and return an empty
 * string when they find nothing. Full segments of freed stores are shared through a pool in the
 * process, so a test that measures memory has to empty that pool first.
 */
#include "CommittedMemory.h"
#include "XmlDocument.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>

namespace {

// Expected values for one record, filled by position in braces, so the order of the members here
// must match the order of the numbers in the calls.
struct RecordFields {
    int start, length, startTag, endTag, depth;
    uint32_t flagBits;  // flags above the depth bits
    int parent, firstChild, nextSibling, prevSibling;
};

void ExpectRecord(const CXmlDocument& doc, int index, const RecordFields& want) {
    SCOPED_TRACE("record " + std::to_string(index));
    const XmlElementRecord& r = doc.Record(index);
    EXPECT_EQ(want.start, r.start);
    EXPECT_EQ(want.length, r.length);
    EXPECT_EQ(want.startTag, r.StartTagLength());
    EXPECT_EQ(want.endTag, r.EndTagLength());
    EXPECT_EQ(want.depth, r.Depth());
    // The depth shares this word and has its own check above, so it is masked out and the callers
    // list just the flags.
    EXPECT_EQ(want.flagBits, r.flags & ~uint32_t(XML_REC_DEPTH_MASK));
    EXPECT_EQ(want.parent, r.parent);
    EXPECT_EQ(want.firstChild, r.firstChild);
    EXPECT_EQ(want.nextSibling, r.nextSibling);
    EXPECT_EQ(want.prevSibling, r.prevSibling);
}

TEST(XmlDocument, NewDocumentsAreEmptyUnpositionedAndNotWellFormed) {
    CXmlDocument plain;
    CXmlDocument withFlags(XML_DOC_IGNORE_CASE);
    for (const CXmlDocument* doc : {&plain, &withFlags}) {
        EXPECT_TRUE(doc->GetDocumentText().empty());
        EXPECT_EQ(8, doc->m_store->capacity);
        // Index 0 is taken by the document's own record even when there is no text, so the first
        // free index is 1.
        EXPECT_EQ(1, doc->m_nextFreeIndex);
        EXPECT_EQ(0, doc->m_parentIndex);
        EXPECT_EQ(0, doc->m_elementIndex);
        EXPECT_EQ(0, doc->m_nodeKind);
        EXPECT_FALSE(doc->CheckWellFormed());
        EXPECT_TRUE(doc->m_reportText.empty());
    }
    EXPECT_EQ(0u, plain.m_docFlags);
    EXPECT_EQ(uint32_t(XML_DOC_IGNORE_CASE), withFlags.m_docFlags);
    // The flag applies to later parses: case-folded end tags now match.
    EXPECT_TRUE(withFlags.SetDocumentText(L"<A></a>"));
    EXPECT_FALSE(plain.SetDocumentText(L"<A></a>"));
}

TEST(XmlDocument, SingleEmptyElementRecords) {
    CXmlDocument doc(L"<a/>");
    EXPECT_TRUE(doc.CheckWellFormed());
    EXPECT_EQ(2, doc.m_nextFreeIndex);
    // Record 0 covers all 4 characters but has no tags of its own, so both tag lengths are 0; its
    // first child is the root element.
    ExpectRecord(doc, 0, {0, 4, 0, 0, 0, 0, 0, 1, 0, 0});
    // The first child's prevSibling holds the last sibling instead of 0. An only child therefore
    // points at itself, here 1, and XML_REC_FIRST_CHILD tells a reader that the link wraps round.
    ExpectRecord(doc, 1, {0, 4, 4, 0, 0, XML_REC_FIRST_CHILD, 0, 0, 0, 1});
}

TEST(XmlDocument, NestedElementsLinkBothWays) {
    CXmlDocument doc(L"<a><b/><c>t</c></a>");
    EXPECT_TRUE(doc.CheckWellFormed());
    // 19 characters: 3 for the start tag, 4 for b, 8 for c with its text, and 4 for the end tag.
    ExpectRecord(doc, 1, {0, 19, 3, 4, 0, XML_REC_FIRST_CHILD, 0, 2, 0, 1});
    // As first child, b wraps back to the last sibling, so its next and previous links are both 3.
    // nextSibling does not wrap: c ends the chain with 0.
    ExpectRecord(doc, 2, {3, 4, 4, 0, 1, XML_REC_FIRST_CHILD, 1, 0, 3, 3});
    ExpectRecord(doc, 3, {7, 8, 3, 4, 1, 0, 1, 0, 0, 2});
    // Content starts after the start tag, 7 + 3 = 10, and is what both tags leave of the length, 8
    // - 3 - 4 = 1.
    EXPECT_EQ(10, doc.Record(3).ContentStart());
    EXPECT_EQ(1, doc.Record(3).ContentLength());
    EXPECT_EQ("", CheckRecordsConsistent(doc));
}

TEST(XmlDocument, WellFormednessAndParseEvents) {
    struct Case { const wchar_t* text; bool wellFormed; const wchar_t* report; };
    // Offsets count characters from the start of the text. For an unended tag, offset2 is the
    // place where the parser gave up on it: in <a><b></a> that is 7, the slash of the end tag that
    // closes the outer element; in <a> it is 3, the end of the text.
    const Case cases[] = {
        {L"<r><x a='1'>t</x><!--c--><?p?></r>", true, L""},
        {L"  <r/>\r\n", true, L""},
        {L"<a/><b/>", false, L"<root_has_sibling/>"},
        {L"hello", false, L"<no_root_element/>"},
        {L"", false, L""},
        {L"<a></b></a>", false, L"<lone_end_tag tagname=\"b\" offset=\"3\"/>"},
        {L"<a><b></a>", false, L"<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>"},
        {L"<a>", false, L"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"3\"/>"},
        {L"< a/>", false, L"<first_tag_syntax offset=\"0\"/><no_root_element/>"},
        {L"<r><!x></r>", false, L"<exclamation_tag_syntax offset=\"3\"/>"},
        {L"<r><!-x></r>", false, L"<comment_tag_syntax offset=\"3\"/>"},
        {L"<r><![x></r>", false, L"<cdata_section_syntax offset=\"3\"/>"},
        {L"<!DOCTYPE r [<!x>]><r/>", true, L""},  // an error inside the declaration is not reported
        {L"<r>< x>< y></r>", false,
         L"<first_tag_syntax offset=\"3\"/><first_tag_syntax offset=\"7\"/>"},
        {L"<r/><!--", false,
         L"<unterminated_tag_syntax type=\"comment\" offset=\"4\"/>"},
        {L"<r/><a", false,
         L"<unterminated_tag_syntax type=\"start_tag\" offset=\"4\"/>"},
        {L"<r/><!DOCTYPE x", false,
         L"<unterminated_tag_syntax type=\"document_type\" offset=\"4\"/>"},
        {L"<r/><![CDATA[x", false,
         L"<unterminated_tag_syntax type=\"cdata_section\" offset=\"4\"/>"},
        {L"<r/><?pi", false,
         L"<unterminated_tag_syntax type=\"processing_instruction\" offset=\"4\"/>"},
        {L"<r/></r", false, L"<unterminated_tag_syntax type=\"end_tag\" offset=\"4\"/>"},
        {L"<r/><!", false, L"<unterminated_tag_syntax type=\"tag\" offset=\"4\"/>"},
        {L"<a b=\"&amp;\"/>", true, L""},
        // An end tag matches an open name up to "=", "[" or "]", innermost first.
        {L"<a=b></a>", true, L""},
        {L"<x><a[1]><a></a[1]></x>", false,
         L"<unended_start_tag tagname=\"a\" offset=\"9\" offset2=\"13\"/>"},
        {L"<a><b><a></a></b></a>", true, L""},
        {L"<x></a\"b></x>", false, L"<lone_end_tag tagname=\"a&quot;b\" offset=\"3\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: " << std::wstring(c.text).c_str());
        CXmlDocument doc(c.text);
        EXPECT_EQ(c.wellFormed, doc.CheckWellFormed());
        EXPECT_EQ(std::wstring(c.report), doc.m_reportText);
        // The links must hold for ill-formed texts too, since such a document can still be read
        // and edited.
        EXPECT_EQ("", CheckRecordsConsistent(doc));
        EXPECT_EQ(0, doc.m_elementIndex);  // rewound after the parse
    }
}

TEST(XmlDocument, ReservationFollowsTextLength) {
    // One record per 64 characters plus 8, rounded down.
    CXmlDocument doc(std::wstring(6400, L'x'));
    EXPECT_EQ(108, doc.m_store->capacity);
    // A reservation beyond one more segment is capped at it.
    CXmlDocument large(std::wstring(64 * 140000, L' '));
    // The text asks for 140000 + 8 records, but the cap stops at two full segments, 131072.
    EXPECT_EQ(2 * 65536, large.m_store->capacity);
}

// The 280007 characters reserve just 4375 + 8 = 4383 records, so the parse itself has to grow the
// store past the 65536 records of the first segment.
TEST(XmlDocument, ParseTakesRecordsAcrossSegments) {
    std::wstring text = L"<r>";
    for (int i = 0; i < 70000; ++i) text += L"<a/>";
    text += L"</r>";
    CXmlDocument doc(text);
    EXPECT_TRUE(doc.CheckWellFormed());
    // 70000 children, the root element and record 0.
    EXPECT_EQ(70002, doc.m_nextFreeIndex);
    EXPECT_GE(doc.m_store->capacity, 70002);
    // Record 65536 is the first one in the second segment. Children start at index 2, so 65534 of
    // them, 4 characters each, come before it after the 3 characters of the root's start tag.
    EXPECT_EQ(3 + 4 * 65534, doc.Record(65536).start);
    EXPECT_EQ(65537, doc.Record(65536).nextSibling);
    // The first child's wrapped link has to reach the last child in the other segment.
    EXPECT_EQ(70001, doc.Record(2).prevSibling);
    EXPECT_EQ("", CheckRecordsConsistent(doc));
}

// Full segments given back by one document are used again by the next; what
// they held before must not show through.
TEST(XmlDocument, ReusedSegmentsParseAsFreshOnes) {
    // The two texts differ in nesting, so a child or sibling link left over from the first would
    // be wrong in the second.
    std::wstring big = L"<r>", other = L"<s>";
    for (int i = 0; i < 140000; ++i) big += L"<a/>";
    for (int i = 0; i < 140000; ++i) other += i % 2 ? L"<b><c/></b>" : L"<d/>";
    big += L"</r>";
    other += L"</s>";
    { CXmlDocument first(big); }
    // The second round follows a document of the same shape, the first round follows the flat one.
    for (int round = 0; round < 2; ++round) {
        CXmlDocument doc(other);
        EXPECT_TRUE(doc.CheckWellFormed());
        EXPECT_EQ("", CompareWithFreshParse(doc, true));
        // Odd turns add two records and even turns one: 140000 + 70000, plus the root element and
        // record 0.
        EXPECT_EQ(2 + 140000 + 70000, doc.m_nextFreeIndex);
        // The last turn, 139999, is odd, so the last record is a c element, which has no children.
        EXPECT_EQ(0, doc.Record(doc.m_nextFreeIndex - 1).firstChild);
    }
}

// A freed large document leaves at most two kept segments (4 MB) with the
// process, and releasing the pool gives those back too.
TEST(XmlElementStore, FreedDocumentsGiveTheirMemoryBack) {
    std::wstring text = L"<r>";
    for (int i = 0; i < 600000; ++i) text += L"<a/>";
    text += L"</r>";
    // Segments kept from earlier tests would otherwise count in the baseline and hide what this
    // document leaves behind. The text is built before the measurement for the same reason.
    XmlElementStore::ReleasePool();
    const size_t before = PrivateCommittedBytes();
    size_t during = 0;
    {
        CXmlDocument doc(text);
        ASSERT_EQ(600002, doc.m_nextFreeIndex);
        // Measured while the document is still alive; the closing brace frees it.
        during = PrivateCommittedBytes();
    }
    const size_t after = PrivateCommittedBytes();
    const size_t mb = 1024 * 1024;
    EXPECT_GE(during, before + 600000 * sizeof(XmlElementRecord));  // the walk sees the records
    // The unsigned difference is only printed when the check fails, and then after is the larger
    // value.
    EXPECT_LE(after, before + 4 * mb) << (after - before) / 1024 << " KB kept";
    XmlElementStore::ReleasePool();
    EXPECT_LE(PrivateCommittedBytes(), before + mb / 2);
}

TEST(XmlDocument, SettingTextKeepsCapacityButNullReleasesIt) {
    std::wstring text;
    for (int i = 0; i < 999; ++i) text += L"<a/>";
    CXmlDocument doc(text);
    const int capacity = doc.m_store->capacity;
    // 999 elements and record 0 make 1000 records.
    EXPECT_GE(capacity, 1000);
    EXPECT_TRUE(doc.SetDocumentText(L"<b/>"));
    EXPECT_EQ(capacity, doc.m_store->capacity);
    EXPECT_EQ(L"<b/>", doc.GetDocumentText());
    // A null argument differs from an empty or short text: the call returns false and the store
    // falls back to the initial 8 records.
    EXPECT_FALSE(doc.SetDocumentText(XmlTextArg()));
    EXPECT_EQ(8, doc.m_store->capacity);
    EXPECT_TRUE(doc.GetDocumentText().empty());
}

TEST(XmlDocument, SetTextClearsReportAndPosition) {
    CXmlDocument doc(L"<a/><b/>");
    EXPECT_FALSE(doc.m_reportText.empty());
    doc.MoveTo(0, 1, 0);
    EXPECT_EQ(XML_TYPE_ELEMENT, doc.m_nodeKind);
    EXPECT_TRUE(doc.SetDocumentText(L"<c/>"));
    EXPECT_TRUE(doc.m_reportText.empty());
    EXPECT_EQ(0, doc.m_elementIndex);
    EXPECT_EQ(0, doc.m_nodeKind);
}

TEST(XmlDocument, AssignmentCopiesTextRecordsAndPositionWithoutSpare) {
    // The root counts as one of the elements and record 0 comes on top: 2 elements need 3 records
    // and get the minimum of 8, while 199 need 200 and get exactly that.
    struct Case { int elements; int wantCapacity; };
    for (const Case c : {Case{2, 8}, Case{199, 200}}) {
        std::wstring text = L"<r>";
        for (int i = 1; i < c.elements; ++i) text += L"<a/>";
        text += L"</r>";
        CXmlDocument source(text);
        source.MoveTo(1, 2, 0);
        CXmlDocument target(L"<old/>");
        target = source;
        EXPECT_EQ(c.wantCapacity, target.m_store->capacity);
        EXPECT_EQ(source.GetDocumentText(), target.GetDocumentText());
        EXPECT_EQ(source.m_nextFreeIndex, target.m_nextFreeIndex);
        EXPECT_EQ(1, target.m_parentIndex);
        EXPECT_EQ(2, target.m_elementIndex);
        EXPECT_EQ("", CheckRecordsConsistent(target));
        EXPECT_TRUE(target.CheckWellFormed());
    }
    CXmlDocument bad(L"<a><b></a>");
    CXmlDocument copy(bad);
    EXPECT_EQ(bad.m_reportText, copy.m_reportText);
    EXPECT_FALSE(copy.CheckWellFormed());
}

TEST(XmlDocument, SelfAssignmentKeepsTheDocument) {
    CXmlDocument doc(L"<a><b/></a>");
    doc.MoveTo(1, 2, 0);
    CXmlDocument& alias = doc;
    // Assigning through the reference makes the document its own source; clearing the target
    // before copying would lose the text.
    doc = alias;
    EXPECT_EQ(L"<a><b/></a>", doc.GetDocumentText());
    EXPECT_EQ(2, doc.m_elementIndex);
    EXPECT_TRUE(doc.CheckWellFormed());
    EXPECT_EQ("", CheckRecordsConsistent(doc));
}

TEST(XmlDocument, FileModesBlockSettingAndAssignment) {
    for (uint32_t mode : {uint32_t(XML_DOC_READ_FILE), uint32_t(XML_DOC_WRITE_FILE)}) {
        CXmlDocument fileDoc(L"<f/>");
        fileDoc.m_docFlags |= mode;
        EXPECT_FALSE(fileDoc.SetDocumentText(L"<g/>"));
        EXPECT_EQ(L"<f/>", fileDoc.GetDocumentText());
        EXPECT_EQ(2, fileDoc.m_nextFreeIndex);

        CXmlDocument target(L"<t/>");
        // The mode blocks assignment from either side: here the source has it and the target stays
        // as it was, below the target has it.
        target = fileDoc;
        EXPECT_EQ(L"<t/>", target.GetDocumentText());
        fileDoc = target;
        EXPECT_EQ(L"<f/>", fileDoc.GetDocumentText());

        // A copy of a file-mode document is a usable empty document.
        CXmlDocument copy(fileDoc);
        EXPECT_TRUE(copy.GetDocumentText().empty());
        EXPECT_EQ(8, copy.m_store->capacity);
        EXPECT_EQ(1, copy.m_nextFreeIndex);
        EXPECT_EQ(0u, copy.m_docFlags);
        EXPECT_TRUE(copy.SetDocumentText(L"<x/>"));
    }
    CXmlDocument writer;
    writer.m_docFlags |= XML_DOC_WRITE_FILE;
    // In write mode a document without any text counts as well-formed, unlike the new documents
    // tested above.
    EXPECT_TRUE(writer.CheckWellFormed());
}

TEST(XmlDocument, MovingHandsOverTextRecordsAndPosition) {
    CXmlDocument source(L"<r><a/><b x=\"1\"/></r>");
    // The root is record 1, a is 2 and b is 3, so the position is on the element with the
    // attribute.
    source.MoveTo(1, 3, 0);
    const int records = source.m_nextFreeIndex;
    CXmlDocument moved(std::move(source));
    EXPECT_EQ(L"<r><a/><b x=\"1\"/></r>", moved.GetDocumentText());
    EXPECT_EQ(records, moved.m_nextFreeIndex);
    EXPECT_EQ(3, moved.m_elementIndex);
    EXPECT_EQ(L"1", moved.GetAttribute(L"x"));
    EXPECT_EQ("", CheckRecordsConsistent(moved));
    // The source is an empty document that still parses.
    EXPECT_TRUE(source.GetDocumentText().empty());
    EXPECT_EQ(1, source.m_nextFreeIndex);
    EXPECT_TRUE(source.SetDocumentText(L"<s/>"));
    EXPECT_TRUE(source.CheckWellFormed());

    // Attributes read before a move answer from the text the document holds
    // afterwards, not from the text they were read in.
    CXmlDocument read(L"<a x=\"1\" q=\"2\"/>");
    CXmlDocument unread(L"<b yy=\"22\"/>");
    ASSERT_TRUE(read.FindNextElement(L"a"));
    ASSERT_TRUE(unread.FindNextElement(L"b"));
    EXPECT_EQ(L"1", read.GetAttribute(L"x"));
    EXPECT_EQ(L"", read.GetAttribute(L"zz"));
    read = std::move(unread);
    EXPECT_EQ(L"22", read.GetAttribute(L"yy"));
    // The swap gave this document the other's text and position, so x is found here now.
    EXPECT_EQ(L"1", unread.GetAttribute(L"x"));

    // Assignment swaps: each side keeps a consistent document.
    moved = std::move(source);
    EXPECT_EQ(L"<s/>", moved.GetDocumentText());
    EXPECT_EQ(L"<r><a/><b x=\"1\"/></r>", source.GetDocumentText());
    EXPECT_EQ("", CheckRecordsConsistent(moved));
    EXPECT_EQ("", CheckRecordsConsistent(source));

    // A file-mode document keeps its text and mode, as with a copy.
    CXmlDocument fileDoc(L"<f/>");
    fileDoc.m_docFlags |= XML_DOC_READ_FILE;
    CXmlDocument fromFile(std::move(fileDoc));
    EXPECT_TRUE(fromFile.GetDocumentText().empty());
    EXPECT_EQ(0u, fromFile.m_docFlags);
    EXPECT_EQ(L"<f/>", fileDoc.GetDocumentText());
    moved = std::move(fileDoc);
    EXPECT_EQ(L"<s/>", moved.GetDocumentText());
    EXPECT_NE(0u, fileDoc.m_docFlags & XML_DOC_READ_FILE);
}

TEST(XmlDocument, TakeRecordGrowsByHalf) {
    CXmlDocument doc(L"<a/>");
    // The parse used records 0 and 1. The loop takes the rest up to 7, and the next request grows
    // the store from 8 to 8 + 4 = 12.
    ASSERT_EQ(8, doc.m_store->capacity);
    while (doc.m_nextFreeIndex < 8) doc.TakeRecord();
    EXPECT_EQ(8, doc.TakeRecord());
    EXPECT_EQ(12, doc.m_store->capacity);
    EXPECT_EQ(1, doc.Record(0).firstChild);  // earlier records survive the move
}

TEST(XmlElementStore, GrowMovesOnlyTheLastSegment) {
    struct Step { int request; int capacity; int segments; int slots; };
    // Each step goes on from the store the previous one left. From 70000, a request for 300000
    // first fills the second segment and then adds a third, which gives 196608; it takes two more
    // calls to reach 300000.
    const Step steps[] = {
        {8, 8, 1, 4},
        {70000, 70000, 2, 4},
        {300000, 3 * 65536, 3, 4},  // at most one more full segment per call
        {300000, 4 * 65536, 4, 4},
        {300000, 300000, 5, 12},    // the pointer array grows to 2n + 4
    };
    XmlElementStore store;
    XmlElementRecord* firstSegment = nullptr;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.request);
        const int before = store.capacity;
        // Every record is stamped with its index so that one lost or misplaced by Grow shows up
        // below.
        for (int i = 0; i < before; ++i) store.At(i).start = i;
        store.Grow(s.request);
        EXPECT_EQ(s.capacity, store.capacity);
        EXPECT_EQ(s.segments, store.SegmentCount());
        EXPECT_EQ(s.slots, store.segmentSlots);
        for (int i = 0; i < before; ++i)
            if (store.At(i).start != i) { ADD_FAILURE() << "record " << i << " lost"; break; }
        if (store.capacity > 65536) {
            // Remembered once the store passes 65536 records. Until then the first segment is also
            // the last and may move as it grows.
            if (!firstSegment) firstSegment = store.segments[0];
            EXPECT_EQ(firstSegment, store.segments[0]) << "a full segment moved";
        }
    }
    XmlElementStore copy;
    copy.CopyFrom(store, 3);
    EXPECT_EQ(8, copy.capacity);
    EXPECT_EQ(1, copy.segmentSlots);
    EXPECT_EQ(2, copy.At(2).start);
    // Copying again replaces the 3 records held before. 65546 records need a second segment, whose
    // last record is index 65545.
    copy.CopyFrom(store, 65536 + 10);
    EXPECT_EQ(2, copy.SegmentCount());
    EXPECT_EQ(65536 + 9, copy.At(65536 + 9).start);
    store.Release();
    EXPECT_EQ(0, store.capacity);
    EXPECT_EQ(0, store.SegmentCount());
}

TEST(XmlElementRecord, BitFieldsStayInTheirBits) {
    XmlElementRecord r{};
    // The largest values that fit: 22 bits for the start tag and 10 for the end tag. Setting or
    // adding to one must leave the other alone.
    r.SetStartTagLength(0x3FFFFF);
    r.SetEndTagLength(0x3FF);
    EXPECT_EQ(0x3FFFFF, r.StartTagLength());
    EXPECT_EQ(0x3FF, r.EndTagLength());
    r.SetStartTagLength(5);
    EXPECT_EQ(0x3FF, r.EndTagLength());
    r.AddStartTagLength(3);
    EXPECT_EQ(8, r.StartTagLength());
    r.flags = XML_REC_FIRST_CHILD | 7;
    // 0x1FFFF needs 17 bits but the depth has 16, so it ends up as 0xFFFF, replaces the old 7 and
    // does not spill into the flag above.
    r.SetDepth(0x1FFFF);
    EXPECT_EQ(uint32_t(XML_REC_FIRST_CHILD) | 0xFFFF, r.flags);
}

}  // namespace
