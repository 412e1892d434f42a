// Path queries, element paths and saved positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XmlAttributeScope.h"
#include "XmlDocument.h"
#include "XmlParser.h"
#include "XmlPathQuery.h"

namespace {

// Each row pairs a path with the kind its constructor must settle on. Position 0, text left after
// a predicate, a second predicate, a step after an attribute step and a second step after // must
// all give XML_QUERY_INVALID, while null and empty paths are XML_QUERY_EMPTY.
TEST(XmlPathQuery, GrammarAndKinds) {
    struct Case {
        const wchar_t* path;
        int kind;
    } cases[] = {
        {nullptr, XML_QUERY_EMPTY},         {L"", XML_QUERY_EMPTY},
        {L"a", XML_QUERY_RELATIVE},         {L"a[2]", XML_QUERY_RELATIVE},
        {L"a[12]", XML_QUERY_RELATIVE},     {L"a[@id]", XML_QUERY_RELATIVE},
        {L"a[@id='x y']", XML_QUERY_RELATIVE}, {L"a[@id=\"x]y\"]", XML_QUERY_RELATIVE},
        {L"a[@id=x]", XML_QUERY_RELATIVE},  {L"a[b]", XML_QUERY_RELATIVE},
        {L"a/b/@c", XML_QUERY_RELATIVE},    {L"a[1]/b[@k]/@c", XML_QUERY_RELATIVE},
        {L"/a", XML_QUERY_ABSOLUTE},        {L"/a/b", XML_QUERY_ABSOLUTE},
        {L"//a", XML_QUERY_ANYWHERE},       {L"//a[2]", XML_QUERY_ANYWHERE},
        {L"/", XML_QUERY_INVALID},          {L"//", XML_QUERY_INVALID},
        {L"a/", XML_QUERY_INVALID},         {L"a[0]x", XML_QUERY_INVALID},
        {L"a[0]", XML_QUERY_INVALID},       {L"a[2", XML_QUERY_INVALID},
        {L"//a/b", XML_QUERY_INVALID},      {L"a b", XML_QUERY_INVALID},
        {L"a[@id='x'", XML_QUERY_INVALID},  {L"a/@c/d", XML_QUERY_INVALID},
        {L"a[2][3]", XML_QUERY_INVALID},    {L"a=b", XML_QUERY_INVALID},
    };
    for (const Case& c : cases) {
        XmlPathQuery query(c.path, false);
        EXPECT_EQ(query.queryKind, c.kind) << testing::PrintToString(std::wstring(c.path ? c.path : L"(null)"));
    }
    XmlPathQuery absolute(L"/a/b", false);
    EXPECT_EQ(absolute.pos, 1);  // searches compare from the first step
    XmlPathQuery anywhere(L"//a", false);
    EXPECT_EQ(anywhere.pos, 2);
    XmlPathQuery attribute(L"a/b/@c", false);
    // In a/b/@c the @ is at offset 4, so the attribute step starts at its name, offset 5.
    EXPECT_EQ(attribute.attrStepStart, 5);
    // With the second argument true, a child element predicate is refused but an attribute
    // predicate still passes. With false, the table above accepts a[b] as well.
    EXPECT_EQ(XmlPathQuery(L"a[b]", true).queryKind, XML_QUERY_INVALID);
    EXPECT_EQ(XmlPathQuery(L"a[@b]", true).queryKind, XML_QUERY_RELATIVE);
}

TEST(XmlPathQuery, AttributePredicateAgainstAStartTag) {
    struct Case {
        const wchar_t* tag;
        const wchar_t* path;
        bool matches;
    } cases[] = {
        {L"<a id='x y'/>", L"a[@id]", true},
        {L"<a id='x y'/>", L"a[@id='x y']", true},
        {L"<a id='x y'/>", L"a[@id=\"x y\"]", true},
        {L"<a id='x y'/>", L"a[@id='x']", false},
        {L"<a id='x y'/>", L"a[@name]", false},
        {L"<a id='x&amp;y'/>", L"a[@id='x&#38;y']", true},  // both sides decoded
        {L"<a id=7>", L"a[@id=7]", true},
        {L"<a flag/>", L"a[@flag=flag]", true},
        {L"<a/>", L"a[2]", false},
    };
    for (const Case& c : cases) {
        XmlPathQuery query(c.path, false);
        ASSERT_TRUE(query.IsValid()) << testing::PrintToString(std::wstring(c.path));
        // The match works from the '[' of the predicate, so the query must first be moved past the
        // element name.
        query.SkipName();
        XmlTokenCursor cursor(c.tag, 0, nullptr);
        // Offset 1 is the tag name, just past '<'. The check after the match expects this value
        // again, so matching must not leave the cursor moved.
        cursor.nextIndex = 1;
        EXPECT_EQ(query.AttributePredicateMatches(cursor), c.matches) << testing::PrintToString(std::wstring(c.path));
        EXPECT_EQ(query.Char(), L'[');  // the query stays on its predicate
        EXPECT_EQ(cursor.nextIndex, 1);
    }
}

TEST(XmlPathQuery, AttributePredicateStaysInsideTheTag) {
    // The stray quote would carry the scan to the next tag's name="1".
    CXmlDocument doc(L"<a\n'>'\u00e9\u00e9<a name=\"1\">/");
    ASSERT_TRUE(doc.FindNextElement(L"a"));
    // Element 1 is the tag with the stray quote and has no name attribute; element 2 carries
    // name="1". A match on 1 would mean the scan had run past the end of the first tag.
    const struct {
        int index;
        bool matches;
    } cases[] = {{1, false}, {2, true}};
    for (const auto& c : cases) {
        XmlTokenCursor cursor(doc.GetDocumentText(), 0, nullptr);
        XmlAttributeScope scope;
        ASSERT_TRUE(XmlPlaceOnAttributes(doc, c.index, cursor, scope));
        XmlPathQuery query(L"a[@name='1']", false);
        query.SkipName();
        EXPECT_EQ(query.AttributePredicateMatches(cursor), c.matches) << c.index;
    }
}

// Indexes follow document order: r is 1, the first a 2, b 3, the second a 4 and c 5. Index 0 gives
// an empty path. A step is numbered from the second sibling of the same name on, so b does not
// count towards a[2].
TEST(XmlPathQuery, ElementPaths) {
    CXmlDocument doc(L"<r><a/><b/><a><c/></a></r>");
    const wchar_t* expected[] = {L"", L"/r", L"/r/a", L"/r/b", L"/r/a[2]", L"/r/a[2]/c"};
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(doc.BuildElementPath(i), expected[i]) << i;
}

TEST(XmlBookmarks, SaveAndRestorePositions) {
    CXmlDocument doc(L"<r><a/><b/><a/></r>");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    // Entering r makes it the parent, so the two searches below run among its children and stop at
    // elements 2 and 4.
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindNextElement(L"a"));
    ASSERT_TRUE(doc.FindNextElement(L"a"));
    EXPECT_TRUE(doc.SetBookmark(L"p", 0));  // element 4 current
    doc.MoveTo(1, 0, 0);
    EXPECT_TRUE(doc.SetBookmark(L"entered", 0));  // r entered, nothing current
    doc.RewindPosition();
    // After the rewind nothing is current, yet the child search works inside the root: the saved
    // position has r (1) as element and b (3) as child, with parent 0.
    ASSERT_TRUE(doc.FindNextChildElement(L"b"));
    EXPECT_TRUE(doc.SetBookmark(L"child", 1));  // b remembered inside r

    struct Case {
        const wchar_t* name;
        int map, parent, element, child;
    } cases[] = {{L"p", 0, 1, 4, 0}, {L"entered", 0, 1, 0, 0}, {L"child", 1, 0, 1, 3}};
    for (const Case& c : cases) {
        // Rewinding first makes sure that the three indexes come from the bookmark and not from
        // the previous row.
        doc.RewindPosition();
        ASSERT_TRUE(doc.GotoBookmark(c.name, c.map));
        EXPECT_EQ(doc.m_parentIndex, c.parent);
        EXPECT_EQ(doc.m_elementIndex, c.element);
        EXPECT_EQ(doc.m_childIndex, c.child);
    }
    // Unknown names and names from another map leave the position alone.
    EXPECT_FALSE(doc.GotoBookmark(L"q", 0));
    EXPECT_FALSE(doc.GotoBookmark(L"child", 0));
    EXPECT_FALSE(doc.GotoBookmark(nullptr, 0));
    EXPECT_FALSE(doc.SetBookmark(nullptr, 0));
    // The last row left the position at element 1 with child 3, and the failed calls above must
    // not have changed it.
    EXPECT_EQ(doc.m_elementIndex, 1);
    EXPECT_EQ(doc.m_childIndex, 3);

    // Saving under the same name again overwrites.
    doc.MoveTo(1, 2, 0);
    EXPECT_TRUE(doc.SetBookmark(L"p", 0));
    doc.RewindPosition();
    ASSERT_TRUE(doc.GotoBookmark(L"p", 0));
    EXPECT_EQ(doc.m_elementIndex, 2);

    // Copies carry them; a new text drops them.
    CXmlDocument copy(doc);
    // The copy is rewound so that parent 1 below has to come from the copied bookmark, not from a
    // copied position.
    copy.RewindPosition();
    EXPECT_TRUE(copy.GotoBookmark(L"entered", 0));
    EXPECT_EQ(copy.m_parentIndex, 1);
    // The new text equals the old one, so bookmarks are dropped because a text is set, not because
    // it differs.
    doc.SetDocumentText(L"<r><a/><b/><a/></r>");
    EXPECT_FALSE(doc.GotoBookmark(L"p", 0));
}

// The bookmark is taken on b, then the edits are made from its earlier sibling a. The longer start
// tag of a moves b to a later text offset, so a bookmark tied to a plain offset would miss it. The
// path stays /r/b because the added n does not share its name.
TEST(XmlBookmarks, SurviveEditsThatKeepTheirElement) {
    CXmlDocument doc(L"<r><a/><b/></r>");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindNextElement(L"b"));
    ASSERT_TRUE(doc.SetBookmark(L"b", 0));
    doc.MoveTo(1, 2, 0);
    ASSERT_TRUE(doc.SetAttribute(L"x", L"long value"));
    ASSERT_TRUE(doc.AddElement(L"n", L"", 0));
    doc.RewindPosition();
    ASSERT_TRUE(doc.GotoBookmark(L"b", 0));
    EXPECT_EQ(doc.GetNodeName(), L"b");
    EXPECT_EQ(doc.BuildElementPath(doc.m_elementIndex), L"/r/b");
}

// Names that fall into one bucket of a map with the given bucket count.
std::vector<std::wstring> NamesInOneBucket(int count, int buckets) {
    std::vector<std::wstring> names;
    for (int i = 0; int(names.size()) < count; ++i) {
        std::wstring name = L"n" + std::to_wstring(i);
        unsigned sum = 0;
        // The bucket is the sum of the name's units modulo the bucket count. For 7 buckets, n0
        // sums to 110 + 48 = 158, remainder 4, and is skipped; n3 sums to 161, remainder 0, and is
        // the first name kept.
        for (wchar_t c : name) sum += c;
        if (sum % unsigned(buckets) == 0) names.push_back(name);
    }
    return names;
}

// Counts the slots of one bucket, including the one flagged as last. The array carries no length,
// so it must be non-null and have that flag set on its final slot, or the loop would run past the
// end.
int SlotCount(const XmlBookmarkEntry* slots) {
    int n = 1;
    while (!(slots[n - 1].entryFlags & XML_BOOKMARK_LAST_SLOT)) ++n;
    return n;
}

TEST(XmlBookmarks, BucketArraysGrow) {
    CXmlDocument doc(L"<r/>");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    // The 7 must equal the bucket count of a map that SetBookmark creates by itself, since bucket
    // 0 is inspected below. Fifteen names exceed the 14 slots of the second size, which forces the
    // third.
    std::vector<std::wstring> names = NamesInOneBucket(15, 7);
    std::vector<int> sizes;
    for (const std::wstring& name : names) {
        ASSERT_TRUE(doc.SetBookmark(name, 0));
        int size = SlotCount(doc.m_bookmarks->maps[0]->buckets[0]);
        // A size is recorded only when it changes, so the list shows the growth steps: 2, then 12
        // more, then 24 more.
        if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
    }
    EXPECT_EQ(sizes, (std::vector<int>{2, 14, 38}));
    doc.RewindPosition();
    for (const std::wstring& name : names) {
        doc.RewindPosition();
        EXPECT_TRUE(doc.GotoBookmark(name, 0));
        EXPECT_EQ(doc.m_elementIndex, 1);
    }
}

TEST(XmlBookmarks, LongNamesAndBadMapNumbers) {
    CXmlDocument doc(L"<r/>");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    // The sum of these units passes 2^31: the bucket must still be in range.
    const std::wstring name(40000, wchar_t(0xFFFF));
    // 40000 times 65535 is 2,621,400,000. As a signed 32-bit value that is negative, and its
    // remainder could be a negative bucket index.
    EXPECT_TRUE(doc.SetBookmark(name, 0));
    doc.RewindPosition();
    EXPECT_TRUE(doc.GotoBookmark(name, 0));
    EXPECT_EQ(doc.m_elementIndex, 1);
    EXPECT_FALSE(doc.SetBookmark(L"p", -1));
    EXPECT_FALSE(doc.GotoBookmark(L"p", -1));
    // The bucket count 7 is valid here, so the refusal has to come from the map number.
    EXPECT_FALSE(doc.PrepareBookmarkMap(7, -1));
}

TEST(XmlBookmarks, PrepareBookmarkMap) {
    CXmlDocument doc(L"<r/>");
    EXPECT_FALSE(doc.PrepareBookmarkMap(0, 0));  // no buckets: refused
    EXPECT_FALSE(doc.PrepareBookmarkMap(-3, 0));
    EXPECT_EQ(doc.m_bookmarks->maps, nullptr);
    // Preparing map 2 also creates maps 0 and 1 with the same bucket count, and the pointer array
    // ends with a null after the last map.
    EXPECT_TRUE(doc.PrepareBookmarkMap(31, 2));
    for (int m = 0; m <= 2; ++m)
        EXPECT_EQ(doc.m_bookmarks->maps[m]->bucketCount, 31);
    EXPECT_EQ(doc.m_bookmarks->maps[3], nullptr);
    EXPECT_FALSE(doc.PrepareBookmarkMap(31, 2));
    // Map 1 already exists from the call for map 2, so it is refused and keeps its 31 buckets.
    // Changing the count would leave saved names in the wrong buckets.
    EXPECT_FALSE(doc.PrepareBookmarkMap(5, 1));
    EXPECT_EQ(doc.m_bookmarks->maps[1]->bucketCount, 31);
    // A name saved there uses the map's own bucket count.
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    EXPECT_TRUE(doc.SetBookmark(L"x", 2));
    // The unit x is 120, and 120 % 31 is 27; with 7 buckets it would have been 1.
    EXPECT_NE(doc.m_bookmarks->maps[2]->buckets[L'x' % 31], nullptr);
}

}  // namespace
