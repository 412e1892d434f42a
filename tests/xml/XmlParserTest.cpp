/*
 * Checks the parser from the bottom up: the nodes found in raw text, the records and fault report
 * built from them, the reading of attributes and names by token, and the stack of open tags.
 * Scanner and token tests run a cursor over a bare string; tree tests parse through CXmlDocument
 * and look at its records. Offsets and lengths count wchar_t units from the start of the text.
 * Among the records, index 0 is the level above the root, and a link of 0 means there is none.
 */
#include "XmlParser.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The part of a scanned span that the tables compare, with the empty-tag flag reduced to a bool.
struct Node {
    int kind, start, length;
    bool emptyTag;
    bool operator==(const Node& o) const {
        return kind == o.kind && start == o.start && length == o.length && emptyTag == o.emptyTag;
    }
};

// gtest uses this to print the nodes of a failed comparison; without it they would show as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Node& n) {
    return os << "{" << n.kind << "," << n.start << "," << n.length << (n.emptyTag ? ",empty}" : "}");
}

// Scans from the start of the text until the cursor reports its end, collecting one Node per call.
std::vector<Node> ScanAll(const std::wstring& text) {
    XmlTokenCursor cursor(text, 0, nullptr);
    XmlNodeSpan span;
    std::vector<Node> nodes;
    // The bound stops the test from hanging if a scan fails to move forward.
    for (int guard = 0; guard < 100; ++guard) {
        // One span serves all calls, so text from an earlier node must not carry over.
        span.eventText.clear();
        const int kind = cursor.ScanNode(span);
        if (kind == XML_TYPE_END) break;
        // The kind is given twice, as the result and in the span, and the two must agree.
        EXPECT_EQ(kind, span.kind);
        nodes.push_back({kind, span.start, span.length, (span.nodeFlags & XML_SPAN_EMPTY_TAG) != 0});
    }
    return nodes;
}

TEST(XmlNodeScanner, FindsNodeKindsAndEnds) {
    const int E = XML_TYPE_ELEMENT, T = XML_TYPE_TEXT, W = XML_TYPE_WHITESPACE, X = XML_TYPE_ERROR;
    struct Case { const wchar_t* text; std::vector<Node> nodes; };
    // A node is kind, start, length and empty tag, and each node starts where the one before it
    // ends. Outside a tag, ">" ends a text node and belongs to it, so "a > b" gives three units
    // from 0 and two from 3. A tag counts as empty when "/" stands directly before ">" and is not
    // part of a bare value: "/ >" does not count, nor does "b=c/>". Inside a doctype's brackets,
    // ">" does not end the node.
    const Case cases[] = {
        {L"<a x='1>2'/>", {{E, 0, 12, true}}},
        {L"<a href=/x/>", {{E, 0, 12, false}}},  // the "/" belongs to the bare value
        {L"<a b=c/>", {{E, 0, 8, false}}},
        {L"<a b=c />", {{E, 0, 9, true}}},
        {L"<a b='c'/>", {{E, 0, 10, true}}},
        {L"<a b=\"x/\">", {{E, 0, 10, false}}},
        {L"<a/>", {{E, 0, 4, true}}},
        // Plain attributes, and tags that look plain up to a point.
        {L"<a b=\"1\" c='x>y' />", {{E, 0, 19, true}}},
        {L"<a b=\"1\"/><c>", {{E, 0, 10, true}, {E, 10, 3, false}}},
        {L"<a b=\"1\"c='2'>", {{E, 0, 14, false}}},
        {L"<a b=\"1\" / >", {{E, 0, 12, false}}},
        {L"<a b = \"/>\" />", {{E, 0, 14, true}}},
        {L"<a b=\"1\" c=d/>", {{E, 0, 14, false}}},
        {L"<a b=\"1>", {{X, 0, 8, false}}},  // the quote is never closed
        {L"a > b", {{T, 0, 3, false}, {T, 3, 2, false}}},
        {L"x<a>", {{T, 0, 1, false}, {E, 1, 3, false}}},
        {L"  \r\n<a>", {{W, 0, 4, false}, {E, 4, 3, false}}},
        {L"  ", {{W, 0, 2, false}}},
        {L" x ", {{T, 0, 3, false}}},
        {L"</ab >", {{XML_TYPE_END_TAG, 0, 6, false}}},
        {L"<!-->", {{XML_TYPE_COMMENT, 0, 5, false}}},
        {L"<!-- a > b -- ->-->", {{XML_TYPE_COMMENT, 0, 19, false}}},
        {L"<?>", {{X, 0, 3, false}}},
        {L"<?pi a?>", {{XML_TYPE_PI, 0, 8, false}}},
        {L"<![Cxyz]]>", {{XML_TYPE_CDATA, 0, 10, false}}},
        {L"<![CDATA[a>b]]>", {{XML_TYPE_CDATA, 0, 15, false}}},
        {L"<!Dx>", {{XML_TYPE_DOCTYPE, 0, 5, false}}},
        {L"<!DOCTYPE r [<!ELEMENT r ANY><!-- > -->]><r/>",
         {{XML_TYPE_DOCTYPE, 0, 41, false}, {E, 41, 4, true}}},
        {L"< a/>", {{X, 0, 5, false}}},
        {L"< a='>'/>", {{X, 0, 9, false}}},  // quotes hold the ">" in an error node too
        {L"<<a/>", {{X, 0, 5, false}}},  // the character after "<" is taken, then the error runs to ">"
        {L"<!x <a/>", {{X, 0, 4, false}, {E, 4, 4, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: " << std::wstring(c.text).c_str());
        EXPECT_EQ(c.nodes, ScanAll(c.text));
    }
}

// A tag written with " = " between its attribute names and values is read
// unit by unit, the same tag with "=" may be taken whole: both readings must
// agree on the kind, the name, "/>" and where the tag ends.
TEST(XmlNodeScanner, TagsTakenWholeReadAsUnitByUnit) {
    const wchar_t* names[] = {L"a", L"bc", L"x:y", L"\u00e9"};
    const wchar_t* separators[] = {L" ", L"\r\n", L"  ", L""};
    // These are the units that could end a tag or value too early: closing marks, both quotes, "="
    // and a blank.
    const wchar_t valueUnits[] = L"a>/<'\"= ";
    // The empty end leaves the tag without its close, so it runs on into the z element appended
    // below.
    const wchar_t* ends[] = {L">", L"/>", L" />", L" >", L"/ >", L""};
    // A fixed seed gives the same rounds on each run, so a failure can be repeated.
    uint32_t state = 7;
    // Gives a number from 0 to n - 1. The state wraps at 32 bits, and the result comes from its
    // upper 16 bits: an upper half of 10 with n = 4 gives 2.
    auto below = [&](int n) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % uint32_t(n));
    };
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        std::wstring plain = L"<", spaced = L"<";
        const std::wstring name = names[below(4)];
        plain += name;
        spaced += name;
        std::vector<size_t> equals;  // where each attribute's "=" stands in plain
        for (int n = below(4); n > 0; --n) {
            // None between the tag's name and the first attribute would join them.
            const std::wstring separator = separators[below(equals.empty() ? 3 : 4)];
            const std::wstring attribute = names[below(4)];
            const wchar_t quote = below(2) ? L'"' : L'\'';
            std::wstring value;
            for (int k = below(4); k > 0; --k) {
                // The array has 9 units with its closing zero; taking one off keeps the index
                // within the 8 real ones.
                const wchar_t c = valueUnits[below(int(sizeof(valueUnits) / sizeof(wchar_t)) - 1)];
                // A unit equal to the quote would close the value early, so it is left out and the
                // value comes out shorter.
                if (c != quote) value += c;
            }
            // About one value in twenty loses its closing quote, which lets the value swallow what
            // follows up to the next such quote.
            const std::wstring quoted = quote + value + (below(20) ? std::wstring(1, quote) : std::wstring());
            plain += separator + attribute;
            // The "=" is appended next, so the present size is its index.
            equals.push_back(plain.size());
            plain += L"=" + quoted;
            spaced += separator + attribute + L" = " + quoted;
        }
        const std::wstring end = ends[below(6)];
        plain += end + L"<z/>";
        spaced += end + L"<z/>";
        XmlTokenCursor a(plain, 0, nullptr), b(spaced, 0, nullptr);
        XmlNodeSpan x, y;
        const int kindA = a.ScanNode(x), kindB = b.ScanNode(y);
        SCOPED_TRACE(testing::PrintToString(plain));
        ASSERT_EQ(kindA, kindB);
        // Each "=" inside the tag (an open quote may end it early) adds two.
        int inside = 0;
        for (size_t at : equals) inside += at < size_t(x.length) ? 1 : 0;
        // With b="1" as the only attribute of a, the plain tag has 9 units and the spaced one 9 +
        // 2 * 1 = 11. An "=" behind the end of the tag adds nothing to its length.
        ASSERT_EQ(x.length + 2 * inside, y.length);
        ASSERT_EQ(x.nodeFlags & XML_SPAN_EMPTY_TAG, y.nodeFlags & XML_SPAN_EMPTY_TAG);
        if (kindA == XML_TYPE_ELEMENT) {
            ASSERT_EQ(a.TokenText(), b.TokenText());
        }
        ++compared;
    }
    EXPECT_EQ(compared, 3000);
}

TEST(XmlNodeScanner, TokenHoldsTheName) {
    struct Case { const wchar_t* text; const wchar_t* token; };
    const Case cases[] = {
        {L"<abc x='1'>", L"abc"}, {L"<ab/>", L"ab"}, {L"</ab >", L"ab"},
        {L"<?xml version='1.0'?>", L"xml"}, {L"</>", L""},
    };
    for (const Case& c : cases) {
        XmlTokenCursor cursor(c.text, 0, nullptr);
        XmlNodeSpan span;
        // The scan leaves the cursor's token on the name, without the opening marks; an end tag
        // without a name leaves it empty.
        cursor.ScanNode(span);
        EXPECT_EQ(std::wstring(c.token), cursor.TokenText()) << std::wstring(c.text).c_str();
    }
}

// The end tag of a arrives while b is open, so b is closed first and shrinks to its start tag: 3
// units and no end tag. a still pairs with its own end tag and spans all 10 units.
TEST(XmlTreeBuilder, UnendedElementEndsWithItsStartTag) {
    CXmlDocument doc(L"<a><b></a>");
    EXPECT_EQ(10, doc.Record(1).length);
    EXPECT_EQ(4, doc.Record(1).EndTagLength());
    EXPECT_EQ(2, doc.Record(1).firstChild);
    const XmlElementRecord& b = doc.Record(2);
    EXPECT_EQ(3, b.length);
    EXPECT_EQ(0, b.EndTagLength());
    // The low 16 bits hold the depth, so the mask leaves just the marks.
    EXPECT_EQ(uint32_t(XML_REC_NO_END_TAG | XML_REC_FIRST_CHILD), b.flags & ~0xFFFFu);
    // The fault shows on record 0 as lying somewhere below; a itself carries no such mark.
    EXPECT_EQ(uint32_t(XML_REC_ILL_FORMED_BELOW), doc.Record(0).flags);
    EXPECT_EQ(0u, doc.Record(1).flags & XML_REC_ILL_FORMED_BELOW);
    // The second offset is one past the "<" of the end tag that ended b: that tag starts at 6, so
    // 7 is reported.
    EXPECT_EQ(L"start tag 'b' at offset 3 expecting end tag at offset 7", doc.DescribeReport());
}

// c is read as a child of b. When b turns out to have no end tag, c is linked behind b as a child
// of a, and b is left without children.
TEST(XmlTreeBuilder, ChildrenOfUnendedElementMoveUpKeepingDepth) {
    CXmlDocument doc(L"<a><b><c/></a>");
    EXPECT_EQ(L"<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"11\"/>", doc.m_reportText);
    const XmlElementRecord& a = doc.Record(1);
    const XmlElementRecord& b = doc.Record(2);
    const XmlElementRecord& c = doc.Record(3);
    EXPECT_EQ(2, a.firstChild);
    EXPECT_EQ(3, b.nextSibling);
    EXPECT_EQ(3, b.prevSibling);  // the first child names the last
    EXPECT_EQ(0, b.firstChild);
    EXPECT_EQ(1, c.parent);
    EXPECT_EQ(2, c.prevSibling);
    // The depth stays as it was when c was read under a and b; a child of a would otherwise have
    // 1.
    EXPECT_EQ(2, c.Depth());
    // b is a's first child, so c must lose that mark when it moves up.
    EXPECT_EQ(0u, c.flags & XML_REC_FIRST_CHILD);
    EXPECT_EQ("", CheckRecordsConsistent(doc));
}

// One end tag can close several open elements. Closing b hands c to a, then closing a hands b and
// c to r, and the report lists them in that order, with 14 as the second offset of both.
TEST(XmlTreeBuilder, NestedUnendedElementsCloseInnermostFirst) {
    CXmlDocument doc(L"<r><a><b><c/></r>");
    EXPECT_EQ(L"<unended_start_tag tagname=\"b\" offset=\"6\" offset2=\"14\"/>"
              L"<unended_start_tag tagname=\"a\" offset=\"3\" offset2=\"14\"/>",
              doc.m_reportText);
    // r's children are now a, b and c, in text order.
    std::vector<int> children;
    for (int i = doc.Record(1).firstChild; i; i = doc.Record(i).nextSibling) children.push_back(i);
    EXPECT_EQ((std::vector<int>{2, 3, 4}), children);
    EXPECT_EQ(4, doc.Record(2).prevSibling);
    EXPECT_EQ("", CheckRecordsConsistent(doc));

    // The end of the text closes what is open in the same way, with the text's length, 6, as the
    // second offset. Since r is unended too, a moves up beside it, and the report adds that the
    // root has a sibling.
    CXmlDocument atEnd(L"<r><a>");
    EXPECT_EQ(L"<unended_start_tag tagname=\"a\" offset=\"3\" offset2=\"6\"/>"
              L"<unended_start_tag tagname=\"r\" offset=\"0\" offset2=\"6\"/>"
              L"<root_has_sibling/>",
              atEnd.m_reportText);
    EXPECT_EQ(1, atEnd.Record(0).firstChild);
    EXPECT_EQ(2, atEnd.Record(1).nextSibling);
    EXPECT_EQ(0, atEnd.Record(2).parent);
    EXPECT_EQ("", CheckRecordsConsistent(atEnd));
}

// A syntax fault or lone end tag marks the innermost element open at that point. With none open,
// as after a complete root, the fault shows on record 0 alone.
TEST(XmlTreeBuilder, FaultMarksLandOnInnermostOpenElement) {
    struct Case { const wchar_t* text; std::vector<uint32_t> illFormed; };  // per record 1..n
    const Case cases[] = {
        {L"<a></b></a>", {XML_REC_ILL_FORMED}},
        {L"<a><b>< x></b></a>", {0, XML_REC_ILL_FORMED}},
        // b was innermost at the lone end tag; when b turns out unended the mark moves to a.
        {L"<a><b></x></a>", {XML_REC_ILL_FORMED, 0}},
        {L"<a/></x>", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: " << std::wstring(c.text).c_str());
        CXmlDocument doc(c.text);
        EXPECT_FALSE(doc.CheckWellFormed());
        EXPECT_EQ(uint32_t(XML_REC_ILL_FORMED_BELOW), doc.Record(0).flags);
        // Records count from 1, so the next free index is one more than the number of elements.
        ASSERT_EQ(int(c.illFormed.size()) + 1, doc.m_nextFreeIndex);
        for (size_t i = 0; i < c.illFormed.size(); ++i)
            EXPECT_EQ(c.illFormed[i], doc.Record(int(i) + 1).flags & XML_REC_ILL_FORMED) << "record " << i + 1;
    }
}

TEST(XmlTreeBuilder, RecordFieldLimitsDoNotSpill) {
    // Nesting deeper than the 16-bit depth field: depth stops at 0xFFFF.
    std::wstring deep;
    // More than 65,536 levels, so the deepest elements go past what the depth field can hold.
    const int levels = 70000;
    for (int i = 0; i < levels; ++i) deep += L"<a>";
    for (int i = 0; i < levels; ++i) deep += L"</a>";
    CXmlDocument nested(deep);
    EXPECT_TRUE(nested.CheckWellFormed());
    // The root has depth 0, so record 65536 is the first to reach 65535.
    EXPECT_EQ(65535, nested.Record(65536).Depth());
    // The deepest element has the full depth and its first-child mark, and nothing else; a depth
    // that counted on would have carried into the marks.
    EXPECT_EQ(uint32_t(XML_REC_FIRST_CHILD) | 0xFFFF, nested.Record(levels).flags);
    EXPECT_EQ("", CheckRecordsConsistent(nested));

    // End tags: 1,023 characters fit the 10-bit field, 1,024 pair with nothing.
    CXmlDocument fits(L"<a></a" + std::wstring(1019, L' ') + L">");
    EXPECT_TRUE(fits.CheckWellFormed());
    EXPECT_EQ(1023, fits.Record(1).EndTagLength());
    // With the end tag's length at its maximum, the start tag's length must still read as 3.
    EXPECT_EQ(3, fits.Record(1).StartTagLength());
    CXmlDocument tooLong(L"<a></a" + std::wstring(1020, L' ') + L">");
    EXPECT_FALSE(tooLong.CheckWellFormed());
    EXPECT_EQ(0, tooLong.Record(1).EndTagLength());
    EXPECT_EQ(3, tooLong.Record(1).StartTagLength());
    // A position of 0 means that the report begins with this event.
    EXPECT_EQ(0, tooLong.m_reportText.find(L"<lone_end_tag tagname=\"a\" offset=\"3\"/>"));

    // Start tags: 4,194,303 characters fit the 22-bit field, one more is a syntax fault.
    const int maxTag = 0x3FFFFF;
    // Here the tag has 2 + (maxTag - 3) + 1 = maxTag units; with maxTag - 2 blanks, below, it is
    // one unit too long.
    CXmlDocument bigTag(L"<r><a" + std::wstring(maxTag - 3, L' ') + L"></a></r>");
    EXPECT_TRUE(bigTag.CheckWellFormed());
    EXPECT_EQ(maxTag, bigTag.Record(2).StartTagLength());
    EXPECT_EQ(4, bigTag.Record(2).EndTagLength());
    CXmlDocument hugeTag(L"<r><a" + std::wstring(maxTag - 2, L' ') + L"></r>");
    EXPECT_FALSE(hugeTag.CheckWellFormed());
    // Index 2 is still free, so the oversized tag made no record and r is the sole element.
    EXPECT_EQ(2, hugeTag.m_nextFreeIndex);
    EXPECT_EQ(L"<unterminated_tag_syntax type=\"start_tag\" offset=\"3\"/>", hugeTag.m_reportText);
    EXPECT_EQ("", CheckRecordsConsistent(hugeTag));
}

TEST(XmlTokenCursor, FindAttributeReadsValuesAndBareNames) {
    const std::wstring tag = L"<a id='1' name='x&amp;y' flag b = '2' c=3 d=\"\" id='9'>";
    // The token is the value as written, so the entity stays undecoded. The quoted flag tells a
    // quoted value from a bare one or a valueless name, and shows that the empty token of d is a
    // real value.
    struct Case { const wchar_t* name; bool found; const wchar_t* token; bool quoted; };
    const Case cases[] = {
        {L"id", true, L"1", true},         // the first from the left wins
        {L"name", true, L"x&amp;y", true},
        {L"flag", true, L"flag", false},   // no value: the name itself
        {L"b", true, L"2", true},
        {L"c", true, L"3", false},
        {L"d", true, L"", true},
        {L"id=7", true, L"1", true},
        {L"size", false, L"", false},
        {L"a", false, L"", false},         // the tag name is no attribute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "name: " << std::wstring(c.name).c_str());
        XmlTokenCursor cursor(tag, 0, nullptr);
        // Index 1 is just behind "<", so the search meets the tag name first and passes over it.
        cursor.nextIndex = 1;
        EXPECT_EQ(c.found, cursor.FindAttribute(c.name, 0, nullptr));
        if (!c.found) continue;
        EXPECT_EQ(std::wstring(c.token), cursor.TokenText());
        EXPECT_EQ(c.quoted, (cursor.docFlags & XML_TOKEN_QUOTED) != 0);
    }
    XmlTokenCursor gap(tag, 0, nullptr);
    gap.nextIndex = 1;
    ASSERT_TRUE(gap.FindAttribute(L"name", 0, nullptr));
    // The gap is the whitespace before the found attribute: id='1' ends at offset 8 and name
    // starts at 10, which leaves one unit at 9.
    EXPECT_EQ(9, gap.attrGapStart);
    EXPECT_EQ(1, gap.attrGapLength);
}

TEST(XmlTokenCursor, FindAttributeByNumberAndAtListEnd) {
    const std::wstring tag = L"<a x='1' flag y=2/>";
    struct Case { int index; bool found; const wchar_t* name; };
    for (const Case& c : {Case{0, true, L"x"}, Case{1, true, L"flag"}, Case{2, true, L"y"},
                          Case{3, false, L""}}) {
        XmlTokenCursor cursor(tag, 0, nullptr);
        cursor.nextIndex = 1;
        std::wstring name;
        // An argument without a name makes the search go by number, counted from 0, with the
        // valueless flag counted too.
        EXPECT_EQ(c.found, cursor.FindAttribute(XmlTextArg(), c.index, &name)) << c.index;
        EXPECT_EQ(std::wstring(c.name), name) << c.index;
        // A search moves its cursor, so a fresh one is needed to show that leaving out the name
        // output does not change the result.
        XmlTokenCursor counting(tag, 0, nullptr);
        counting.nextIndex = 1;
        EXPECT_EQ(c.found, counting.FindAttribute(XmlTextArg(), c.index, nullptr)) << c.index;
    }
    // from is where the tag's name starts: 1 behind "<", 2 behind "<?". A null value stands for an
    // attribute that must not be found.
    struct ListEnd { const wchar_t* text; int from; const wchar_t* name; const wchar_t* value; };
    const ListEnd ends[] = {
        {L"<a/ x='1'>", 1, L"x", nullptr},  // "/" ends the list
        {L"<a b = '1'>", 1, L"b", L"1"},
        {L"<a b=1 c=2>", 1, L"c", L"2"},
        {L"<?xml version=\"1.0\" encoding='UTF-8'?>", 2, L"encoding", L"UTF-8"},
        {L"<a B='1'>", 1, L"b", nullptr},
    };
    for (const ListEnd& e : ends) {
        XmlTokenCursor cursor(e.text, 0, nullptr);
        cursor.nextIndex = e.from;
        EXPECT_EQ(e.value != nullptr, cursor.FindAttribute(e.name, 0, nullptr)) << std::wstring(e.text).c_str();
        if (e.value) {
            EXPECT_EQ(std::wstring(e.value), cursor.TokenText());
        }
    }
    // The tag that failed just above matches once the flag folds the names.
    XmlTokenCursor folded(L"<a B='1'>", XML_DOC_IGNORE_CASE, nullptr);
    folded.nextIndex = 1;
    EXPECT_TRUE(folded.FindAttribute(L"b", 0, nullptr));
}

TEST(XmlTokenCursor, TokenMatchesNameOrPathStep) {
    struct Case { const wchar_t* name; uint32_t flags; bool match; };
    // A name matches when it equals the whole token and then ends, or goes on with a path mark or
    // a blank. "items" goes on with a letter and "ite" is too short, so both fail, as does an
    // empty name.
    const Case cases[] = {
        {L"item", 0, true}, {L"item/sub", 0, true}, {L"item[2]", 0, true}, {L"item=1", 0, true},
        {L"item]", 0, true}, {L"item x", 0, true}, {L"items", 0, false}, {L"ite", 0, false},
        {L"", 0, false}, {L"ITEM", 0, false}, {L"ITEM", XML_DOC_IGNORE_CASE, true},
    };
    for (const Case& c : cases) {
        // The leading blank must be skipped, and ">" must not become part of the token.
        XmlTokenCursor cursor(L" item>", c.flags, nullptr);
        ASSERT_TRUE(cursor.NextToken());
        EXPECT_EQ(c.match, cursor.TokenMatches(c.name)) << std::wstring(c.name).c_str();
    }
    EXPECT_FALSE(XmlTokenCursor(L"a", 0, nullptr).TokenMatches(XmlTextArg()));
}

TEST(XmlTokenCursor, NameComparisonFoldsUntilTwoWideUnitsMatch) {
    struct Case { const wchar_t* a; const wchar_t* b; bool ignoreCase; bool equal; };
    const Case cases[] = {
        {L"abc", L"ABC", true, true}, {L"abc", L"ABC", false, false},
        {L"\u00e9a", L"\u00e9A", true, true},
        {L"\u00e9\u00e9a", L"\u00e9\u00e9A", true, false},  // exact after two wide units
        {L"a\u00e9", L"A\u00c9", true, false},  // only a to z fold
    };
    for (const Case& c : cases) {
        // One length serves both names, so the names of a row must be equally long.
        const int length = int(std::wstring(c.a).size());
        EXPECT_EQ(c.equal, XmlCompareNames(c.a, c.b, length, c.ignoreCase) == 0)
            << std::wstring(c.a).c_str();
    }
    // The sign gives the order of the first differing units, so the result is more than equal or
    // not.
    EXPECT_LT(XmlCompareNames(L"a", L"b", 1, false), 0);
    EXPECT_GT(XmlCompareNames(L"b", L"a", 1, false), 0);
}

TEST(XmlTokenCursor, TokensAndWhitespaceRuns) {
    XmlTokenCursor cursor(L"  name/ =x", 0, nullptr);
    std::vector<std::wstring> tokens;
    while (cursor.NextToken()) tokens.push_back(cursor.TokenText());
    // "/" and "=" are tokens of their own, and whitespace separates tokens without becoming one.
    EXPECT_EQ((std::vector<std::wstring>{L"name", L"/", L"=", L"x"}), tokens);
    // The text has 10 units, so the cursor stands right at its end.
    EXPECT_EQ(10, cursor.nextIndex);
    EXPECT_EQ(0, cursor.TokenLength());  // an empty token at the end

    const std::wstring text = L"<a/>\r\n  <b/> x";
    XmlTokenCursor ws(text, 0, nullptr);
    // The four units from 4 to 7 are whitespace and a "<" stands at 8, so the run is skipped.
    EXPECT_EQ(8, ws.SkipWhitespaceBeforeTag(4));
    EXPECT_EQ(12, ws.SkipWhitespaceBeforeTag(12));  // runs into text, not a tag
    // 14 is the length of the text, so there is nothing to skip.
    EXPECT_EQ(14, ws.SkipWhitespaceBeforeTag(14));
    XmlTokenCursor tail(L"<a/>  ", 0, nullptr);
    // The end of the text ends a run as a tag does, so both blanks are passed.
    EXPECT_EQ(6, tail.SkipWhitespaceBeforeTag(4));
}

TEST(XmlTagStack, GrowsByDoublingAndKeepsNames) {
    XmlTagStack stack;
    EXPECT_EQ(7u, stack.capacity);
    for (int i = 0; i < 20; ++i) {
        const std::wstring name = L"n" + std::to_wstring(i);
        stack.Push(name.c_str(), int(name.size()));
    }
    // Entries count from 1, so 20 names need 21 places, and the capacity goes 7, 14, 28.
    EXPECT_EQ(28u, stack.capacity);
    EXPECT_EQ(20, stack.current);
    // The first name must survive both growths at its old index.
    EXPECT_EQ(L"n0", stack.NameAt(1));
    EXPECT_EQ(L"n19", stack.Top().name);
    stack.Pop();
    EXPECT_EQ(L"n18", stack.Top().name);
}

// A push looks for the name among those of the current level. A repeat raises the entry's count
// and makes it current again, and a new name gets the next entry. The prevRecent links run from
// the entry used last back to the earlier ones.
TEST(XmlTagStack, CountedPushNumbersSameNamedSiblings) {
    XmlTagStack stack;
    auto push = [&](const wchar_t* name) {
        XmlTokenCursor cursor(name, 0, nullptr);
        // The name pushed is the cursor's current token, so one must be read first.
        cursor.NextToken();
        stack.CountedPush(cursor);
        return stack.current;
    };
    EXPECT_EQ(1, push(L"a"));
    EXPECT_EQ(1, push(L"a"));  // the current entry counts its repeat
    EXPECT_EQ(2u, stack.entries[1].count);
    EXPECT_EQ(2, push(L"b"));
    // b is the second distinct name at this level.
    EXPECT_EQ(2u, stack.entries[2].sequence);
    EXPECT_EQ(1, stack.entries[2].prevRecent);
    EXPECT_EQ(1, push(L"a"));  // found again through its hash chain at this level
    EXPECT_EQ(3u, stack.entries[1].count);
    // Using a again moves it to the front of the list: entry 1 links to 2, and 2 now ends it with
    // 0.
    EXPECT_EQ(2, stack.entries[1].prevRecent);
    EXPECT_EQ(0, stack.entries[2].prevRecent);

    // The new level lies under the current entry, a at index 1, and its sequence numbers start
    // over at 1.
    stack.OpenLevel();
    EXPECT_EQ(3, push(L"c"));
    EXPECT_EQ(1u, stack.entries[3].parentEntry);
    EXPECT_EQ(1u, stack.entries[3].sequence);
    EXPECT_EQ(3, push(L"c"));
    stack.CloseLevel();
    // Closing makes the entry that opened the level current again.
    EXPECT_EQ(1, stack.current);
    EXPECT_EQ(0, stack.levelParent);
    EXPECT_EQ(2, stack.used);  // only the closed level's entries are dropped
    EXPECT_EQ(L"b", stack.entries[2].name);
    EXPECT_EQ(2, push(L"b"));  // still found at its level
    EXPECT_EQ(2u, stack.entries[2].count);
}

}  // namespace
