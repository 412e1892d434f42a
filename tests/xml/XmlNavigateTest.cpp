// Moving through a document and reading names, attributes, data and markup.
#include <gtest/gtest.h>

#include <string>

#include "XmlDocument.h"

namespace {

const wchar_t kSiblings[] = L"<r><a/><b/><a/></r>";  // records: r 1, a 2, b 3, a 4

TEST(XmlNavigate, FindNextElementVisitsSiblingsByName) {
    CXmlDocument doc(kSiblings);
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.FindNextElement(L"a"));
    EXPECT_EQ(doc.m_elementIndex, 2);
    EXPECT_TRUE(doc.FindNextElement(L"a"));
    EXPECT_EQ(doc.m_elementIndex, 4);
    EXPECT_FALSE(doc.FindNextElement(L"a"));
    // A failed search keeps the last found element current instead of clearing it.
    EXPECT_EQ(doc.m_elementIndex, 4);
    EXPECT_EQ(doc.m_parentIndex, 1);
    // Record 4 is r's last child, so even a search for any name finds nothing after it.
    EXPECT_FALSE(doc.FindNextElement(L""));

    // With parent 1 and no current element, the next search starts at r's first child.
    doc.MoveTo(1, 0, 0);
    std::wstring visited;
    while (doc.FindNextElement(L""))
        visited += doc.GetNodeName();
    EXPECT_EQ(visited, L"aba");
}

TEST(XmlNavigate, PathsFindOnlyByTheirFirstRelativeStep) {
    // Just the leading name of a query counts. "a[2]" finds record 2, the first a, and not the
    // second a at record 4; "a/sub" and "b[@id='x']" match although r's children have neither
    // children nor attributes. A leading slash and a blank inside the query find nothing, and a
    // null query takes any element.
    struct Case {
        const wchar_t* query;
        int found;  // record found from before r's first child, 0 = none
    } cases[] = {
        {L"a[2]", 2}, {L"b", 3}, {L"a/sub", 2}, {L"b[@id='x']", 3}, {L"/r", 0},
        {L"//a", 0},  {L"a b", 0}, {L"c", 0},   {nullptr, 2},        {L"A", 0},
    };
    CXmlDocument doc(kSiblings);
    for (const Case& c : cases) {
        doc.MoveTo(1, 0, 0);
        EXPECT_EQ(doc.FindNextElement(c.query), c.found != 0);
        // When nothing is found, the index stays at the 0 that MoveTo set.
        EXPECT_EQ(doc.m_elementIndex, c.found) << testing::PrintToString(std::wstring(c.query ? c.query : L"(null)"));
    }
    // Back above r, the absolute path still fails, while the plain name finds the root.
    doc.RewindPosition();
    EXPECT_FALSE(doc.FindNextElement(L"/r"));
    EXPECT_TRUE(doc.FindNextElement(L"r"));
}

TEST(XmlNavigate, IgnoreCaseFlagFoldsNames) {
    // The flag is given before any text is set, and then covers element names, child searches and
    // attribute names alike.
    CXmlDocument doc(XML_DOC_IGNORE_CASE);
    doc.SetDocumentText(L"<Root><Item ID='5'/></Root>");
    EXPECT_TRUE(doc.FindNextElement(L"ROOT"));
    EXPECT_TRUE(doc.FindNextChildElement(L"item"));
    EXPECT_EQ(doc.GetElementAttribute(doc.m_childIndex, L"id"), L"5");
}

// The position is three record numbers: the parent level, the current element and the last found
// child. Entering makes the current element the parent and the remembered child current, so (0, 1,
// 4) becomes parent 1 and element 4. Leaving reverses this, and the element just left is the
// remembered child again.
TEST(XmlNavigate, EnterLeaveAndChildSearchKeepTheTriple) {
    CXmlDocument doc(kSiblings);
    EXPECT_FALSE(doc.LeaveElement());
    EXPECT_FALSE(doc.EnterElement());  // nothing current yet

    // From nothing current, the child search first takes r.
    EXPECT_TRUE(doc.FindNextChildElement(L"b"));
    EXPECT_EQ(doc.m_parentIndex, 0);
    EXPECT_EQ(doc.m_elementIndex, 1);
    EXPECT_EQ(doc.m_childIndex, 3);
    // The search goes on from child 3, so it takes the a at record 4, not the earlier one at 2.
    EXPECT_TRUE(doc.FindNextChildElement(L"a"));
    EXPECT_EQ(doc.m_childIndex, 4);
    // As with elements, a failed child search leaves the last found child in place.
    EXPECT_FALSE(doc.FindNextChildElement(L"b"));
    EXPECT_EQ(doc.m_childIndex, 4);

    EXPECT_TRUE(doc.EnterElement());  // the remembered child becomes current
    EXPECT_EQ(doc.m_parentIndex, 1);
    EXPECT_EQ(doc.m_elementIndex, 4);
    EXPECT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.m_parentIndex, 0);
    EXPECT_EQ(doc.m_elementIndex, 1);
    EXPECT_EQ(doc.m_childIndex, 4);
    EXPECT_EQ(doc.m_nodeKind, XML_TYPE_ELEMENT);
    // The parent is already 0, so there is no level left to leave.
    EXPECT_FALSE(doc.LeaveElement());
}

TEST(XmlNavigate, AttributeReads) {
    // Values come back with entities decoded. An attribute without a value reads as its own name,
    // so it differs from a missing one, which gives an empty string just as b='' does. In "id=7"
    // the part from "=" on is ignored, and the name must match as a whole: b is not found in ab.
    struct Case {
        const wchar_t* doc;
        const wchar_t* name;
        const wchar_t* value;
    } cases[] = {
        {L"<a id='1' name='x&amp;y' flag>", L"id", L"1"},
        {L"<a id='1' name='x&amp;y' flag>", L"name", L"x&y"},
        {L"<a id='1' name='x&amp;y' flag>", L"flag", L"flag"},
        {L"<a id='1' name='x&amp;y' flag>", L"size", L""},
        {L"<a id='1' name='x&amp;y' flag>", L"id=7", L"1"},
        {L"<a id='1' name='x&amp;y' flag>", L"", L""},
        {L"<a b = '1'>", L"b", L"1"},
        {L"<a b=1 c=2>", L"b", L"1"},
        {L"<a b=1 c=2>", L"c", L"2"},
        {L"<a b=\"say 'hi'\" b='2'/>", L"b", L"say 'hi'"},  // first from the left wins
        {L"<a ab='1' b='2'/>", L"b", L"2"},
        {L"<a b=''/>", L"b", L""},
        {L"<a B='1'/>", L"b", L""},
    };
    for (const Case& c : cases) {
        CXmlDocument doc(c.doc);
        ASSERT_TRUE(doc.FindNextElement(L""));
        EXPECT_EQ(doc.GetAttribute(c.name), c.value) << testing::PrintToString(std::wstring(c.doc)) << " "
                                                     << testing::PrintToString(std::wstring(c.name));
    }
    CXmlDocument doc(L"<a x='1'/>");
    EXPECT_EQ(doc.GetAttribute(L"x"), L"");  // nothing current
    // Record 0 is the level above the root, not an element, so it has no attributes.
    EXPECT_EQ(doc.GetElementAttribute(0, L"x"), L"");
}

// The attributes of the current tag are read once and kept: reads in any
// order give what a first read gives, and an edit or another tag is seen.
TEST(XmlNavigate, RepeatedAttributeReadsFollowTagAndEdits) {
    // Both the instruction and r have an attribute a, with different values, so a read from the
    // wrong tag would show.
    CXmlDocument doc(L"<?p a='pi'?><r a='1' b=\"x&amp;y\" c='3' d e=5 />");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    // The order jumps back and forth and puts a missing name in between, so a read must not depend
    // on where the one before it stopped.
    const wchar_t* order[][2] = {{L"c", L"3"}, {L"a", L"1"}, {L"zz", L""}, {L"b", L"x&y"},
                                 {L"d", L"d"}, {L"e", L"5"}, {L"a", L"1"}, {L"id=7", L""}};
    for (auto& read : order)
        EXPECT_EQ(doc.GetAttribute(read[0]), read[1]) << testing::PrintToString(std::wstring(read[0]));
    // Same length, other value: the kept offsets would still fit.
    ASSERT_TRUE(doc.SetAttribute(L"a", L"2"));
    EXPECT_EQ(doc.GetAttribute(L"a"), L"2");
    // The value grows by one unit, which moves d and e along; an offset kept for e from before the
    // edit would be one short.
    ASSERT_TRUE(doc.SetAttribute(L"c", L"44"));
    EXPECT_EQ(doc.GetAttribute(L"c"), L"44");
    EXPECT_EQ(doc.GetAttribute(L"e"), L"5");
    // The processing instruction before r, current with r's index before it.
    doc.RewindPosition();
    ASSERT_EQ(doc.FindNextNode(XML_TYPE_PI), XML_TYPE_PI);
    EXPECT_EQ(doc.GetAttribute(L"a"), L"pi");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    EXPECT_EQ(doc.GetAttribute(L"a"), L"2");
    // A new text at the same place.
    doc.SetDocumentText(L"<?p a='pi'?><r a='9'/>");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    EXPECT_EQ(doc.GetAttribute(L"a"), L"9");
}

TEST(XmlNavigate, AttributesByNumber) {
    CXmlDocument doc(L"<a id='1' name=\"x&lt;y\" flag/>");
    ASSERT_TRUE(doc.FindNextElement(L"a"));
    std::wstring name, value;
    const wchar_t* names[] = {L"id", L"name", L"flag"};
    const wchar_t* values[] = {L"1", L"x<y", L"flag"};
    // Numbers count from 0 in the order of the tag, and the valueless flag takes a number like the
    // others.
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(doc.GetAttributeAt(n, &name, &value)) << n;
        EXPECT_EQ(name, names[n]);
        EXPECT_EQ(value, values[n]);
        EXPECT_EQ(doc.GetAttributeName(n), names[n]);
    }
    // Number 3 is one past the last attribute: the read reports false and the name comes back
    // empty.
    EXPECT_FALSE(doc.GetAttributeAt(3, &name, &value));
    EXPECT_EQ(doc.GetAttributeName(3), L"");
}

// A quote with no "=" before it does not open a value for the parser, which
// ends the tag at the next ">"; reads must not go past that ">".
TEST(XmlNavigate, AttributeReadsStayInsideIllFormedTags) {
    // In the second case the tag ends at the ">" inside the quotes, so b="1" is text behind the
    // tag and must not be found. In the third, id is read before the stray quote, and id2 belongs
    // to the next element.
    struct Case {
        const wchar_t* doc;
        int nodeType;          // the first node of this type is read
        const wchar_t* name;   // asked for by name
        const wchar_t* value;
        const wchar_t* names;  // every attribute name by number, each followed by "|"
    } cases[] = {
        {L"<a\n'>'\u00e9\u00e9<a name=\"1\">/", XML_TYPE_ELEMENT, L"name", L"", L""},
        {L"<a 'x>y' b=\"1\"/><c b=\"2\"/>", XML_TYPE_ELEMENT, L"b", L"", L""},
        {L"<a id=\"7\" '>'<b id2='x'/>", XML_TYPE_ELEMENT, L"id", L"7", L"id|"},
        {L"<?p 'x?><a name='1'/>", XML_TYPE_PI, L"name", L"", L""},
        // Well-formed tags still read up to their close.
        {L"<a b='1' c=\"2\">", XML_TYPE_ELEMENT, L"c", L"2", L"b|c|"},
        {L"<a b=x/>", XML_TYPE_ELEMENT, L"b", L"x/", L"b|"},
        {L"<?p a='1'?><r/>", XML_TYPE_PI, L"a", L"1", L"a|"},
    };
    for (const Case& c : cases) {
        const std::string where = testing::PrintToString(std::wstring(c.doc));
        CXmlDocument doc(c.doc);
        ASSERT_EQ(doc.FindNextNode(c.nodeType), c.nodeType) << where;
        EXPECT_EQ(doc.GetAttribute(c.name), c.value) << where;
        std::wstring names, name;
        // The bound of 10 ends the loop should the numbering fail to stop; no case expects more
        // than two names.
        for (int n = 0; doc.GetAttributeAt(n, &name, nullptr) && n < 10; ++n) {
            EXPECT_EQ(doc.GetAttributeName(n), name) << where;
            names += name + L"|";
        }
        EXPECT_EQ(names, c.names) << where;
    }
    // The later tag the scan used to reach keeps its own attribute.
    CXmlDocument doc(L"<a\n'>'\u00e9\u00e9<a name=\"1\">/");
    ASSERT_TRUE(doc.FindNextElement(L"a"));
    // Record 2 is the second a, which starts after the text that follows the first tag.
    EXPECT_EQ(doc.GetElementAttribute(2, L"name"), L"1");
}

TEST(XmlNavigate, ElementData) {
    // Data is the element's text and CDATA joined, with comments and instructions passed over. One
    // child element makes it empty, and the blank between two CDATA sections is dropped, which
    // gives "12". Trimming touches the ends alone and keeps the two blanks inside, while
    // collapsing also turns the inner run of blanks and line break into one blank.
    struct Case {
        const wchar_t* doc;
        int flags;
        const wchar_t* data;
    } cases[] = {
        {L"<a>x &lt; y</a>", 0, L"x < y"},
        {L"<a><![CDATA[1]]> <![CDATA[2]]></a>", 0, L"12"},
        {L"<a>t<b/></a>", 0, L""},
        {L"<a/>", 0, L""},
        {L"<a></a>", 0, L""},
        {L"<a>t<!--c-->u<?p?>v</a>", 0, L"tuv"},
        {L"<a>  x  y  </a>", XML_DOC_TRIM_WHITESPACE, L"x  y"},
        {L"<a>  x \r\n y  </a>", XML_DOC_COLLAPSE_WHITESPACE, L"x y"},
    };
    for (const Case& c : cases) {
        CXmlDocument doc(c.flags);
        doc.SetDocumentText(c.doc);
        ASSERT_TRUE(doc.FindNextElement(L""));
        EXPECT_EQ(doc.GetElementData(doc.m_elementIndex), c.data) << testing::PrintToString(std::wstring(c.doc));
    }
    CXmlDocument doc(L"<a>x</a>");
    // Nothing is current here, so index 0 has nothing to read. With a CDATA section current, the
    // same call gives that section's text, as NodeKindsOfTheWholeTopLevel shows.
    EXPECT_EQ(doc.GetElementData(0), L"");
}

TEST(XmlNavigate, InnerMarkupAndSubDocuments) {
    CXmlDocument doc(L"<r><a/>\r\n  <b/></r>");
    // The whitespace behind an element belongs to its markup when a tag follows, so a takes the
    // line break and blanks before b along. The end tag of r stands directly behind b, which
    // therefore gets nothing extra.
    EXPECT_EQ(doc.GetSubDocument(2), L"<a/>\r\n  ");
    EXPECT_EQ(doc.GetSubDocument(3), L"<b/>");
    EXPECT_EQ(doc.GetInnerMarkup(1), L"<a/>\r\n  <b/>");
    EXPECT_EQ(doc.GetInnerMarkup(2), L"");
    EXPECT_EQ(doc.GetSubDocument(0), L"");
    // The trailing whitespace taken along must not spoil the piece as a document of its own.
    CXmlDocument copy(doc.GetSubDocument(2));
    EXPECT_TRUE(copy.CheckWellFormed());

    CXmlDocument tail(L"<r/>\r\n  text");  // whitespace not ending in "<" stays out
    EXPECT_EQ(tail.GetSubDocument(1), L"<r/>");
}

TEST(XmlNavigate, NodeIterationAndNodeNames) {
    CXmlDocument doc(L"<!--c--><a/>");
    // Kind 0 asks for a node of any kind, and a result of 0 means the level has no more nodes.
    EXPECT_EQ(doc.FindNextNode(0), XML_TYPE_COMMENT);
    EXPECT_EQ(doc.GetNodeName(), L"#comment");
    // The comment has no record; as the current node it supplies the data itself.
    EXPECT_EQ(doc.GetElementData(doc.m_elementIndex), L"c");
    EXPECT_EQ(doc.FindNextNode(0), XML_TYPE_ELEMENT);
    EXPECT_EQ(doc.m_elementIndex, 1);
    EXPECT_EQ(doc.GetNodeName(), L"a");
    EXPECT_EQ(doc.FindNextNode(0), 0);

    CXmlDocument text(L"<a>x<b>y</b>z</a>");
    ASSERT_TRUE(text.FindNextElement(L"a"));
    ASSERT_TRUE(text.EnterElement());
    std::wstring seen;
    // The walk stays on a's own level, so y inside b is not seen.
    while (text.FindNextNode(XML_TYPE_TEXT) == XML_TYPE_TEXT) {
        EXPECT_EQ(text.GetNodeName(), L"#text");
        // At z the index passed is 2, which is b's record, yet the data is "z" and not "y": the
        // current text node answers before the record does.
        seen += text.GetElementData(text.m_elementIndex);
    }
    EXPECT_EQ(seen, L"xz");
    EXPECT_EQ(text.m_elementIndex, 2);  // b was passed on the way
    // An element search goes on from the last element passed.
    EXPECT_FALSE(text.FindNextElement(L"b"));
}

TEST(XmlNavigate, NodeKindsOfTheWholeTopLevel) {
    CXmlDocument doc(L"<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e 'x'>]><r><![CDATA[d]]></x></r>");
    struct Step {
        int kind;
        const wchar_t* name;
    } top[] = {{XML_TYPE_PI, L"xml"}, {XML_TYPE_DOCTYPE, L"r"}, {XML_TYPE_ELEMENT, L"r"}};
    for (const Step& s : top) {
        EXPECT_EQ(doc.FindNextNode(0), s.kind);
        EXPECT_EQ(doc.GetNodeName(), s.name);
    }
    EXPECT_EQ(doc.FindNextNode(0), 0);
    // Record 0 does not give the instruction's attributes; they are read below through
    // GetAttribute while the instruction is current.
    EXPECT_EQ(doc.GetElementAttribute(0, L"version"), L"");

    doc.RewindPosition();
    ASSERT_EQ(doc.FindNextNode(XML_TYPE_PI), XML_TYPE_PI);
    EXPECT_EQ(doc.GetAttribute(L"version"), L"1.0");  // a current instruction's attributes

    ASSERT_TRUE(doc.FindNextElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.FindNextNode(0), XML_TYPE_CDATA);
    EXPECT_EQ(doc.GetNodeName(), L"#cdata-section");
    // No element has been passed inside r, so the index is 0 and the current section gives the
    // data.
    EXPECT_EQ(doc.GetElementData(0), L"d");
    // The end tag x matches no open element and so stays in r's content as a node with a name.
    EXPECT_EQ(doc.FindNextNode(0), XML_TYPE_LONE_END_TAG);
    EXPECT_EQ(doc.GetNodeName(), L"x");
    EXPECT_EQ(doc.FindNextNode(0), 0);  // r's own end tag ends the level
}

// Without any text set, the searches report false or 0 and the names come back empty.
TEST(XmlNavigate, NothingParsedFindsNothing) {
    CXmlDocument doc;
    EXPECT_FALSE(doc.FindNextElement(L""));
    EXPECT_FALSE(doc.FindNextChildElement(L""));
    EXPECT_EQ(doc.FindNextNode(0), 0);
    EXPECT_EQ(doc.GetNodeName(), L"");
    EXPECT_EQ(doc.GetElementName(0), L"");
}

}  // namespace
