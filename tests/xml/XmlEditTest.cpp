// Editing in place: the text written and the records kept right without a
// new parse.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "XmlDocument.h"
#include "XmlTestSupport.h"

namespace {

// The records must describe the text exactly as a fresh parse of it would.
void ExpectRecordsLikeAFreshParse(const CXmlDocument& edited) {
    // An empty string means the check found nothing to report. It looks at the edited records on
    // their own; the walk below then compares them with the fresh parse.
    EXPECT_EQ(CheckRecordsConsistent(edited), "");
    CXmlDocument fresh(edited.GetDocumentText());
    // Record 0 stands for the document itself, so its first child is the first top-level element,
    // and index 0 elsewhere means "none". Two cursors are needed because the same element can have
    // different indexes in the two documents: an edit gives a new element the next record, while a
    // parse numbers elements in text order.
    int a = edited.Record(0).firstChild, b = fresh.Record(0).firstChild;
    // Walk both trees in document order side by side.
    while (a != 0 || b != 0) {
        // If one walk ends before the other, the trees differ in shape and going on would compare
        // record 0 with an element. A failed ASSERT returns from this helper only; the calling
        // test carries on.
        ASSERT_NE(a, 0);
        ASSERT_NE(b, 0);
        const XmlElementRecord& x = edited.Record(a);
        const XmlElementRecord& y = fresh.Record(b);
        EXPECT_EQ(x.start, y.start);
        EXPECT_EQ(x.length, y.length);
        EXPECT_EQ(x.StartTagLength(), y.StartTagLength());
        EXPECT_EQ(x.EndTagLength(), y.EndTagLength());
        EXPECT_EQ(x.Depth(), y.Depth());
        // When only one side has a child, the other cursor becomes 0 here and the assertions at
        // the top of the next pass report it.
        if (x.firstChild != 0 || y.firstChild != 0) {
            a = x.firstChild;
            b = y.firstChild;
            continue;
        }
        // Climb to the nearest ancestor that has a next sibling. The links of a decide how far; b
        // takes the same number of steps. Top-level elements have parent 0, so climbing from the
        // last branch brings a to 0 and ends the walk.
        while (a != 0 && edited.Record(a).nextSibling == 0) {
            a = edited.Record(a).parent;
            b = fresh.Record(b).parent;
        }
        if (a != 0) {
            a = edited.Record(a).nextSibling;
            b = fresh.Record(b).nextSibling;
        }
    }
    // The walk starts below record 0, so the length of the document record needs its own check: it
    // must cover the whole text, line breaks after the last element included.
    EXPECT_EQ(edited.Record(0).length, int(edited.GetDocumentText().size()));
}

// Builds a small two-level document through the editing calls alone, starting from an empty one.
// It uses EXPECT throughout because gtest's ASSERT macros cannot be used in a function that
// returns a value, so the text comes back even after a failed step.
std::wstring AnswerDocument(const wchar_t* id, int button, int isDefault) {
    CXmlDocument answer;
    EXPECT_TRUE(answer.AddElement(L"output", nullptr, 0));
    EXPECT_TRUE(answer.SetAttribute(L"id", id));
    EXPECT_TRUE(answer.SetIntAttribute(L"type", 2));
    EXPECT_TRUE(answer.AddChildElement(L"btn", nullptr, 0));
    // AddChildElement leaves output current and only remembers btn as its child. Without this step
    // the next two attributes would land on output and overwrite its id.
    EXPECT_TRUE(answer.EnterElement());
    EXPECT_TRUE(answer.SetIntAttribute(L"id", button));
    EXPECT_TRUE(answer.SetIntAttribute(L"default", isDefault));
    ExpectRecordsLikeAFreshParse(answer);
    return answer.GetDocumentText();
}

TEST(XmlEdit, AnswerDocumentText) {
    const std::wstring text = AnswerDocument(L"7", 1, 0);
    EXPECT_EQ(text, L"<output id=\"7\" type=\"2\">\r\n<btn id=\"1\" default=\"0\"/>\r\n</output>\r\n");
    // Start tag 24, btn 25, end tag 9 and three line breaks of 2 each make 64.
    EXPECT_EQ(text.size(), 64u);
    // The id holds each of the five characters that have a predefined XML entity, and the button
    // is negative, so both escaping and the sign are covered.
    EXPECT_EQ(AnswerDocument(L"\"&'<>", -12, 1),
              L"<output id=\"&quot;&amp;&apos;&lt;&gt;\" type=\"2\">\r\n<btn id=\"-12\" default=\"1\"/>\r\n</output>\r\n");
    // A reader gets the id back as it was given.
    CXmlDocument read(AnswerDocument(L"\"&'<>", 1, 0));
    ASSERT_TRUE(read.FindNextElement(L"output"));
    EXPECT_EQ(read.GetAttribute(L"id"), L"\"&'<>");
}

TEST(XmlEdit, ChildOfAnEmptyElement) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.AddElement(L"a", nullptr, 0));
    EXPECT_EQ(doc.GetDocumentText(), L"<a/>\r\n");
    // The empty tag has to be opened up: its slash goes, an end tag is written, and the child gets
    // a line of its own between the two.
    ASSERT_TRUE(doc.AddChildElement(L"b", nullptr, 0));
    EXPECT_EQ(doc.GetDocumentText(), L"<a>\r\n<b/>\r\n</a>\r\n");
    const XmlElementRecord& a = doc.Record(1);
    const XmlElementRecord& b = doc.Record(2);
    EXPECT_EQ(a.StartTagLength(), 3);
    EXPECT_EQ(a.EndTagLength(), 4);
    // The length runs from the start tag to the end tag: 3 + 2 + 4 + 2 + 4 = 15. The line break
    // after the end tag belongs to the document, not to a. The child starts at 5, behind the start
    // tag and its line break.
    EXPECT_EQ(a.length, 15);
    EXPECT_EQ(b.start, 5);
    EXPECT_EQ(b.Depth(), 1);
    EXPECT_EQ(b.parent, 1);
    EXPECT_EQ(doc.m_elementIndex, 1);  // the parent stays current,
    EXPECT_EQ(doc.m_childIndex, 2);    // the new element is its remembered child
    ExpectRecordsLikeAFreshParse(doc);
}

TEST(XmlEdit, ChildIntoEachKindOfParent) {
    struct Case {
        const wchar_t* doc;
        int flags;
        const wchar_t* text;
        // Offset of b in the expected text. With "<a />" only the slash is removed and the space
        // stays, so the start tag is 4 long and b begins at 4 + 2 = 6. Behind the text "x" no line
        // break is put in front of b, which gives 3 + 1 = 4.
        int childStart;
    } cases[] = {
        {L"", XML_NODE_NO_LINE_BREAK, L"<a><b/></a>", 3},
        {L"<a>", 0, L"<a>\r\n<b/>\r\n</a>", 5},
        {L"<a>", XML_NODE_NO_LINE_BREAK, L"<a><b/></a>", 3},
        {L"<a></a>", 0, L"<a>\r\n<b/>\r\n</a>", 5},
        {L"<a></a>", XML_NODE_NO_LINE_BREAK, L"<a><b/></a>", 3},
        {L"<a />", 0, L"<a >\r\n<b/>\r\n</a>", 6},
        {L"<a>\r\n<c/>\r\n</a>", 0, L"<a>\r\n<c/>\r\n<b/>\r\n</a>", 11},
        {L"<a>x</a>", 0, L"<a>x<b/>\r\n</a>", 4},
    };
    for (const Case& c : cases) {
        CXmlDocument doc(c.doc);
        // An empty text stands for a parent that was itself just written by AddElement, with the
        // same flags; the other cases use a parent that came from the parser.
        if (c.doc[0] == 0)
            ASSERT_TRUE(doc.AddElement(L"a", nullptr, c.flags));
        else
            ASSERT_TRUE(doc.FindNextElement(L"a"));
        ASSERT_TRUE(doc.AddChildElement(L"b", nullptr, c.flags));
        EXPECT_EQ(doc.GetDocumentText(), c.text) << testing::PrintToString(std::wstring(c.doc));
        // Looked up through the remembered child, not a fixed index, because in the case with c
        // the record after the parent belongs to c.
        EXPECT_EQ(doc.Record(doc.m_childIndex).start, c.childStart) << testing::PrintToString(std::wstring(c.doc));
        // A parent parsed without an end tag gets one along with its first child, so its flag must
        // be cleared too.
        EXPECT_FALSE(doc.Record(1).flags & XML_REC_NO_END_TAG);
        ExpectRecordsLikeAFreshParse(doc);
    }
}

TEST(XmlEdit, ElementValuesAndForms) {
    struct Case {
        const wchar_t* value;
        int flags;
        // The value "a]]>b" cannot stand in one CDATA section, since its "]]>" would end it. It is
        // cut inside that sequence: the first section holds "a]]" and the second ">b". A value
        // together with the no-end-tag flag is refused, while the same flag without a value is
        // accepted.
        const wchar_t* text;  // nullptr: refused
    } cases[] = {
        {L"x<y", 0, L"<a>x&lt;y</a>\r\n"},
        {L"x<y", XML_NODE_CDATA_VALUE, L"<a><![CDATA[x<y]]></a>\r\n"},
        {L"a]]>b", XML_NODE_CDATA_VALUE, L"<a><![CDATA[a]]]]><![CDATA[>b]]></a>\r\n"},
        {L"&amp;", XML_NODE_KEEP_REFERENCES, L"<a>&amp;</a>\r\n"},
        {L"x", XML_NODE_NO_END_TAG, nullptr},
        {L"", XML_NODE_SPACE_SLASH, L"<a />\r\n"},
        {nullptr, XML_NODE_NO_END_TAG, L"<a>\r\n"},
        {nullptr, XML_NODE_NO_LINE_BREAK, L"<a/>"},
    };
    for (const Case& c : cases) {
        CXmlDocument doc;
        EXPECT_EQ(doc.AddElement(L"a", c.value, c.flags), c.text != nullptr);
        EXPECT_EQ(doc.GetDocumentText(), c.text ? c.text : L"");
        if (!c.text)
            continue;
        // Both sides are turned into bool because the record flag and the call flag come from
        // different sets of bits and need not have the same value.
        EXPECT_EQ(bool(doc.Record(1).flags & XML_REC_NO_END_TAG), bool(c.flags & XML_NODE_NO_END_TAG));
        ExpectRecordsLikeAFreshParse(doc);
    }
    CXmlDocument doc;
    EXPECT_TRUE(doc.AddIntElementNode(L"n", -5, 0));
    EXPECT_EQ(doc.GetDocumentText(), L"<n>-5</n>\r\n");
    // The lowest int is written as a difference because 2147483648 does not fit an int literal. It
    // is the edge case for number conversion: its negation overflows, so a conversion that drops
    // the sign first would fail here.
    EXPECT_EQ(CXmlDocument::IntToText(-2147483647 - 1), L"-2147483648");
}

TEST(XmlEdit, RefusalsChangeNothing) {
    CXmlDocument doc(L"<r><a/></r>");
    const std::wstring before = doc.GetDocumentText();
    EXPECT_FALSE(doc.AddChildElement(L"b", nullptr, 0));  // no current element
    EXPECT_FALSE(doc.SetAttribute(L"x", L"1"));           // no current element
    // Index 0 means the current node, and nothing is current yet.
    EXPECT_FALSE(doc.SetElementData(0, L"x", 0));
    // From here on r is current, so the attribute and data calls below can no longer be refused
    // for lack of an element; what is wrong with them is their own arguments or r's content.
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    EXPECT_FALSE(doc.SetElementData(1, L"x", 0));          // r has a child element
    EXPECT_FALSE(doc.AddElement(L"", nullptr, 0));         // no name: would write an end tag
    EXPECT_FALSE(doc.AddElement(nullptr, nullptr, 0));
    EXPECT_FALSE(doc.SetAttribute(L"", L"1"));
    // With "</" and ">" added, a name of 1021 letters needs an end tag of 1024 characters.
    EXPECT_FALSE(doc.AddElement(std::wstring(1021, L'n'), nullptr, 0));  // end tag too long
    EXPECT_EQ(doc.GetDocumentText(), before);

    // This constructor takes a mode flag, not a text. The document is empty as well, yet the
    // AddElement call that succeeds on a default document must fail in this mode.
    CXmlDocument reading(XML_DOC_READ_FILE);
    EXPECT_FALSE(reading.AddElement(L"a", nullptr, 0));
    EXPECT_FALSE(reading.AddNode(XML_TYPE_COMMENT, L"c", 0));
    EXPECT_EQ(reading.GetDocumentText(), L"");
}

// Everything an edit may change, to check that a refusal changed none of it.
struct DocumentState {
    std::wstring text;
    // The position includes the next free record index, so a refused edit that used up a record
    // shows as a difference even if the text is intact.
    std::vector<int> position;
    std::vector<uint32_t> records;

    explicit DocumentState(const CXmlDocument& doc)
        : text(doc.GetDocumentText()),
          position{doc.m_parentIndex, doc.m_elementIndex, doc.m_childIndex, doc.m_nextFreeIndex,
                   doc.m_nodeKind,    doc.m_nodeStart,    doc.m_nodeLength} {
        // Copies each record in use, the document record and released ones included, as eight
        // numbers in a row. The casts are needed because a braced list does not allow narrowing
        // from int to uint32_t.
        for (int i = 0; i < doc.m_nextFreeIndex; ++i) {
            const XmlElementRecord& r = doc.Record(i);
            records.insert(records.end(), {uint32_t(r.start), uint32_t(r.length), r.tagLengths, r.flags,
                                           uint32_t(r.parent), uint32_t(r.firstChild), uint32_t(r.nextSibling),
                                           uint32_t(r.prevSibling)});
        }
    }
    bool operator==(const DocumentState& o) const {
        return text == o.text && position == o.position && records == o.records;
    }
};

// Edits that would make the text read differently from the records: each is
// refused and leaves text, records and position as they were.
TEST(XmlEdit, EditsThatWouldMisreadAreRefused) {
    // The starting positions differ in what is current: enterR stands inside r before its first
    // child, onR has r itself current, and onA has a current with r as its parent, so added nodes
    // become siblings of a.
    auto enterR = [](CXmlDocument& d) { d.FindNextElement(L"r"); d.EnterElement(); };
    auto onR = [](CXmlDocument& d) { d.FindNextElement(L"r"); };
    auto onA = [](CXmlDocument& d) { d.FindNextElement(L"r"); d.EnterElement(); d.FindNextElement(L"a"); };
    // Makes a positioning function for one node kind. The kind is captured by value because the
    // returned lambda is called long after this one has returned.
    auto node = [](int kind) {
        return [kind](CXmlDocument& d) { d.FindNextElement(L"r"); d.EnterElement(); d.FindNextNode(kind); };
    };
    struct Case {
        const char* what;
        const wchar_t* doc;
        // Kept as std::function because each lambda has its own type, and those made by node carry
        // a captured value.
        std::function<void(CXmlDocument&)> position;
        std::function<bool(CXmlDocument&)> edit;
    } cases[] = {
        // Node texts that end their construct early or make more markup.
        {"comment ending early", L"<r/>", onR, [](CXmlDocument& d) { return d.AddNode(XML_TYPE_COMMENT, L"x--><b/><!--y", 0); }},
        {"comment ended by its start", L"<r/>", onR, [](CXmlDocument& d) { return d.AddNode(XML_TYPE_COMMENT, L">", 0); }},
        {"instruction ending early", L"<r/>", onR, [](CXmlDocument& d) { return d.AddNode(XML_TYPE_PI, L"p?><b/><?q", 0); }},
        {"CDATA ending early", L"<r/>", onR, [](CXmlDocument& d) { return d.AddNode(XML_TYPE_CDATA, L"a]]>b", 0); }},
        {"doctype that is an element", L"<r/>", onR, [](CXmlDocument& d) { return d.AddNode(XML_TYPE_DOCTYPE, L"<b/>", 0); }},
        {"element node of two tags", L"<r/>", onR, [](CXmlDocument& d) { return d.AddNode(XML_TYPE_ELEMENT, L"b><c", 0); }},
        {"comment data ending early", L"<r><!--c--></r>", node(XML_TYPE_COMMENT),
         [](CXmlDocument& d) { return d.SetElementData(d.m_elementIndex, L"--><x/><!--", 0); }},
        // Names with markup characters.
        {"name with >", L"<r/>", onR, [](CXmlDocument& d) { return d.AddElement(L"a>", nullptr, 0); }},
        {"name with space", L"<r/>", onR, [](CXmlDocument& d) { return d.AddElement(L"a b", L"v", 0); }},
        {"name starting with a digit", L"<r/>", onR, [](CXmlDocument& d) { return d.AddElement(L"1a", nullptr, 0); }},
        {"child name with /", L"<r/>", onR, [](CXmlDocument& d) { return d.AddChildElement(L"x/y", nullptr, 0); }},
        {"attribute name with >", L"<r/>", onR, [](CXmlDocument& d) { return d.SetAttribute(L"x>", L"1"); }},
        // Lone end tags that would close an open tag.
        {"end tag of the parent", L"<r><a/></r>", onA, [](CXmlDocument& d) { return d.AddNode(XML_TYPE_LONE_END_TAG, L"r", 0); }},
        {"end tag of an unended sibling", L"<r><u><a/></r>", onA,
         [](CXmlDocument& d) { return d.AddNode(XML_TYPE_LONE_END_TAG, L"u", 0); }},
        {"lone end tag data naming the parent", L"<r></x></r>", node(XML_TYPE_LONE_END_TAG),
         [](CXmlDocument& d) { return d.SetElementData(d.m_elementIndex, L"r", 0); }},
        {"inner markup closing its element", L"<r>x</r>", onR, [](CXmlDocument& d) { return d.SetInnerMarkup(L"</r>"); }},
        // Start tags left open that a later end tag would close.
        {"unended element before a lone end tag", L"<r></a></r>", enterR,
         [](CXmlDocument& d) { return d.AddElement(L"a", nullptr, XML_NODE_NO_END_TAG | XML_NODE_BEFORE); }},
        {"unended child named as its parent", L"<r/>", onR,
         [](CXmlDocument& d) { return d.AddChildElement(L"r", nullptr, XML_NODE_NO_END_TAG); }},
        {"sub-document taking the parent's end tag", L"<r><a/></r>", onA,
         [](CXmlDocument& d) { return d.AddSubDocument(L"<r>", 0); }},
        // Data on a faulty node would write nothing in its place.
        {"data on a faulty node", L"<r>< x</r>", node(XML_TYPE_BAD_NODE),
         [](CXmlDocument& d) { return d.SetElementData(d.m_elementIndex, L"t", 0); }},
    };
    for (const Case& c : cases) {
        CXmlDocument doc(c.doc);
        c.position(doc);
        // Taken after positioning, so that moving to the start position does not count as a change
        // made by the edit.
        const DocumentState before(doc);
        EXPECT_FALSE(c.edit(doc)) << c.what;
        EXPECT_TRUE(DocumentState(doc) == before) << c.what << ": " << testing::PrintToString(doc.GetDocumentText());
    }
    // The same edits with harmless texts go through, so the refusals above
    // are about the markup, not the place.
    CXmlDocument doc(L"<r><!--c--><a/></r>");
    // With a current inside r, each call below adds beside a. The lone end tag "x" is accepted
    // because no open element has that name, where "r" would have closed the parent.
    onA(doc);
    EXPECT_TRUE(doc.AddNode(XML_TYPE_LONE_END_TAG, L"x", 0));
    EXPECT_TRUE(doc.AddNode(XML_TYPE_COMMENT, L"x-y", 0));
    EXPECT_TRUE(doc.AddElement(L"n:m", nullptr, 0));
    EXPECT_TRUE(doc.SetAttribute(L"k", L"1"));
    // An unended b is fine at this place: the end tag that follows it is that of r, so nothing
    // later could close b by name.
    EXPECT_TRUE(doc.AddElement(L"b", nullptr, XML_NODE_NO_END_TAG));
    ExpectRecordsLikeAFreshParse(doc);
}

TEST(XmlEdit, IndexesThatNameNoElementAreRefused) {
    CXmlDocument doc(L"<r><a x='1'>t</a><b/></r>");
    // Records are numbered in text order: r is 1, a is 2 and b is 3. The search must find b as a
    // child of r although r was not made current first.
    ASSERT_TRUE(doc.FindNextChildElement(L"b"));
    ASSERT_TRUE(doc.RemoveChildElement());  // record 3 is released now
    const std::wstring text = doc.GetDocumentText();
    // The indexes are one below the range, the released record, the first one not yet handed out,
    // and one far beyond the end. Zero is left out because it has a meaning of its own: data calls
    // take it as the current node.
    for (int index : {-1, 3, 4, 1 << 20}) {
        EXPECT_EQ(doc.GetElementName(index), L"") << index;
        EXPECT_EQ(doc.GetElementAttribute(index, L"x"), L"") << index;
        EXPECT_EQ(doc.GetElementData(index), L"") << index;
        EXPECT_EQ(doc.GetInnerMarkup(index), L"") << index;
        EXPECT_EQ(doc.GetSubDocument(index), L"") << index;
        EXPECT_EQ(doc.BuildElementPath(index), L"") << index;
        EXPECT_FALSE(doc.SetElementAttribute(index, L"x", L"2", 0)) << index;
        EXPECT_FALSE(doc.SetElementData(index, L"d", 0)) << index;
    }
    // The two setters were called with each bad index, so the text must be as it was after the
    // removal.
    EXPECT_EQ(doc.GetDocumentText(), text);
    EXPECT_EQ(doc.GetElementAttribute(2, L"x"), L"1");  // a live one still reads
}

TEST(XmlEdit, SetAttributeInsertsOrReplacesTheValue) {
    struct Case {
        const wchar_t* doc;
        const wchar_t* name;
        const wchar_t* value;
        // A written value gets double quotes whatever was there before, while other attributes
        // keep their own quoting. A new attribute goes behind the last one and in front of any
        // space before the slash; a name without a value gains "=" and the value; a null value is
        // written as an empty one.
        const wchar_t* text;
    } cases[] = {
        {L"<a/>", L"x", L"1", L"<a x=\"1\"/>"},
        {L"<a x=\"1\"/>", L"x", L"22", L"<a x=\"22\"/>"},
        {L"<a x='1' y='2'/>", L"x", L"22", L"<a x=\"22\" y='2'/>"},
        {L"<a x=1 y=2>", L"x", L"3", L"<a x=\"3\" y=2>"},
        {L"<a y='q' />", L"x", L"1", L"<a y='q' x=\"1\" />"},
        {L"<a>t</a>", L"x", L"1", L"<a x=\"1\">t</a>"},
        {L"<a/>", L"x", L"say \"hi\"", L"<a x=\"say &quot;hi&quot;\"/>"},
        {L"<a flag/>", L"flag", L"1", L"<a flag=\"1\"/>"},
        {L"<a/>", L"x", nullptr, L"<a x=\"\"/>"},
    };
    for (const Case& c : cases) {
        CXmlDocument doc(c.doc);
        ASSERT_TRUE(doc.FindNextElement(L"a"));
        EXPECT_TRUE(doc.SetAttribute(c.name, c.value));
        EXPECT_EQ(doc.GetDocumentText(), c.text) << testing::PrintToString(std::wstring(c.doc));
        // Reading back must undo the escaping, so the quotes in "say "hi"" return as given, and a
        // null value reads as empty.
        EXPECT_EQ(doc.GetAttribute(c.name), c.value ? c.value : L"");
        ExpectRecordsLikeAFreshParse(doc);
    }
}

// An instruction written with its target alone takes attributes as one
// with attributes does: the "?" of its "?>" is no part of the target. One
// without a target takes none.
TEST(XmlEdit, SetAttributeOnInstructionsWithATargetOnly) {
    struct Case {
        const wchar_t* doc;
        const wchar_t* text;  // nullptr: refused
    } cases[] = {
        {L"<?xml?><r/>", L"<?xml encoding=\"utf-8\"?><r/>"},
        {L"<?xml ?><r/>", L"<?xml encoding=\"utf-8\" ?><r/>"},
        {L"<?p?><r/>", L"<?p encoding=\"utf-8\"?><r/>"},
        {L"<?xml-stylesheet?><r/>", L"<?xml-stylesheet encoding=\"utf-8\"?><r/>"},
        {L"<?xml version=\"1.0\"?><r/>", L"<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>"},
        // Without a target the attribute would read as one.
        {L"<?\?><r/>", nullptr},
        {L"<? ?><r/>", nullptr},
        {L"<?p?\?><r/>", nullptr},  // "?" ends the name for the scan, not for the parser
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.doc)));
        CXmlDocument doc(c.doc);
        ASSERT_EQ(doc.FindNextNode(XML_TYPE_PI), XML_TYPE_PI);
        EXPECT_EQ(c.text != nullptr, doc.SetAttribute(L"encoding", L"utf-8"));
        EXPECT_EQ(doc.GetDocumentText(), c.text ? c.text : c.doc);
        if (c.text) {
            EXPECT_EQ(L"utf-8", doc.GetAttribute(L"encoding"));
            // The instruction is still current and whole.
            CXmlDocument fresh(doc.GetDocumentText());
            ASSERT_EQ(fresh.FindNextNode(XML_TYPE_PI), XML_TYPE_PI);
            EXPECT_EQ(fresh.m_nodeLength, doc.m_nodeLength);
            EXPECT_EQ(fresh.GetNodeName(), doc.GetNodeName());
        }
        ExpectRecordsLikeAFreshParse(doc);
    }
}

// A quote the parser does not take as one (no "=" before it) once led the
// attribute scan out of the tag; an edit must stay inside its own tag or be
// refused, and never throw.
TEST(XmlEdit, SetAttributeOnEachIllFormedTopLevelTag) {
    // No "=" stands before the first quote, so the ">" right after it ends the first tag. The text
    // therefore holds two elements named a, with the second quote and two letters as text between
    // them.
    CXmlDocument doc(L"<a\n'>'\u00e9\u00e9<a name=\"1\">/");
    std::vector<bool> results;
    // A null name matches any element. Each edit happens in the middle of this walk, so the
    // position must stay usable for the next search.
    while (doc.FindNextElement(nullptr)) {
        try {
            results.push_back(doc.SetAttribute(L"name", L"v&\"<"));
        } catch (const std::exception& e) {
            // The call that threw pushed no result, so the count so far plus one is the number of
            // the element it was working on.
            FAIL() << e.what() << " on element " << results.size() + 1;
        }
        ExpectRecordsLikeAFreshParse(doc);
    }
    // The first tag's scan finds "name" only in the second tag: not its own.
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(doc.GetDocumentText(), L"<a\n'>'\u00e9\u00e9<a name=\"v&amp;&quot;&lt;\">/");
}

TEST(XmlEdit, SetAttributeInIllFormedTagsKeepsTheTag) {
    struct Case {
        const wchar_t* doc;
        const wchar_t* name;
        const wchar_t* value;
        const wchar_t* text;  // null: refused, text unchanged
    } cases[] = {
        // The quoted value runs past the ">": only the part inside the tag goes.
        {L"<a b \"v>t\"</a>", L"b", L"1", L"<a b \"1\">t\"</a>"},
        {L"<a b \"/>", L"b", L"1", L"<a b \"1\"/>"},
        // A bare value that is the "/" of "/>" keeps the "/".
        {L"<a b= />", L"b", L"1", L"<a b= \"1\"/>"},
        // Where the parser takes no quote, "=" before the closing quote would
        // open a value that swallows the ">".
        {L"<a b \"v>", L"b", L"k=", nullptr},
        // Inserting at "?" would cut the element's name short.
        {L"<a?x/>", L"y", L"1", nullptr},
    };
    for (const Case& c : cases) {
        CXmlDocument doc(c.doc);
        ASSERT_TRUE(doc.FindNextElement(nullptr)) << testing::PrintToString(std::wstring(c.doc));
        // A null expected text means the call must return false; the next line then compares with
        // the original text instead.
        EXPECT_EQ(doc.SetAttribute(c.name, c.value), c.text != nullptr) << testing::PrintToString(std::wstring(c.doc));
        EXPECT_EQ(doc.GetDocumentText(), c.text ? c.text : c.doc);
        ExpectRecordsLikeAFreshParse(doc);
    }
}

// Insertions that would merge into an ill-formed neighbour are refused.
TEST(XmlEdit, InsertionsNextToIllFormedTags) {
    struct Case {
        const wchar_t* doc;
        bool positioned;      // on the first element, else before everything
        bool child;
        const wchar_t* text;  // null: refused, text unchanged
    } cases[] = {
        // The end tag repeats the name as the parser reads it, quote and all.
        {L"<a\"b/>", true, true, L"<a\"b><c/></a\"b>"},
        // Without its last "/", «<a//>» would still end as an empty tag.
        {L"<a//>", true, true, nullptr},
        // Markup after the start of a tag left open at the end would join it...
        {L"<a/><b c='", false, false, nullptr},
        // ...but before it, it stands on its own.
        {L"<a/><b c='", true, false, L"<a/><c/><b c='"},
    };
    for (const Case& c : cases) {
        CXmlDocument doc(c.doc);
        // Without a position the element would be added at the end of the text, which here is
        // directly behind the open tag of b. With a current, it goes right after a.
        if (c.positioned)
            ASSERT_TRUE(doc.FindNextElement(nullptr));
        const bool done = c.child ? doc.AddChildElement(L"c", nullptr, XML_NODE_NO_LINE_BREAK)
                                  : doc.AddElement(L"c", nullptr, XML_NODE_NO_LINE_BREAK);
        EXPECT_EQ(done, c.text != nullptr) << testing::PrintToString(std::wstring(c.doc));
        EXPECT_EQ(doc.GetDocumentText(), c.text ? c.text : c.doc);
        ExpectRecordsLikeAFreshParse(doc);
    }
    CXmlDocument open(L"<a/><b c='");
    // A comment would be swallowed by the open value just as an element would, so AddNode has to
    // refuse the same place.
    EXPECT_FALSE(open.AddNode(XML_TYPE_COMMENT, L"x", 0));
    EXPECT_EQ(open.GetDocumentText(), L"<a/><b c='");
    // An end tag longer than its record field can hold is not written.
    for (const int nameLength : {XML_MAX_END_TAG_LENGTH - 3, XML_MAX_END_TAG_LENGTH - 2}) {
        const std::wstring text = L"<" + std::wstring(size_t(nameLength), L'n') + L"/>";
        CXmlDocument doc(text);
        ASSERT_TRUE(doc.FindNextElement(nullptr));
        // The end tag is the name plus three characters. The first length gives exactly the
        // maximum and must fit; the second is one over and must be refused.
        const bool fits = nameLength + 3 <= XML_MAX_END_TAG_LENGTH;
        EXPECT_EQ(doc.AddChildElement(L"c", nullptr, XML_NODE_NO_LINE_BREAK), fits) << nameLength;
        // Opening the parent loses its slash (-1), gains the child (+4) and the end tag (name +
        // 3), which is the name length plus 6.
        EXPECT_EQ(doc.GetDocumentText().size(), text.size() + (fits ? size_t(nameLength) + 6 : 0));
        ExpectRecordsLikeAFreshParse(doc);
    }
}

TEST(XmlEdit, EditsInsideShiftEverythingAfter) {
    CXmlDocument doc(L"<r>\r\n<a><c/></a>\r\n<b k='v'>t</b>\r\n</r>\r\n");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindNextElement(L"a"));
    // The new attribute takes 10 characters, so c and b must move by 10 and both a and r must grow
    // by 10.
    ASSERT_TRUE(doc.SetIntAttribute(L"n", 12345));
    ExpectRecordsLikeAFreshParse(doc);
    ASSERT_TRUE(doc.AddChildElement(L"d", L"v&v", 0));
    ExpectRecordsLikeAFreshParse(doc);
    // Goes in front of a, the current element, so b and everything in a shift again.
    ASSERT_TRUE(doc.AddElement(L"e", nullptr, XML_NODE_BEFORE));
    ExpectRecordsLikeAFreshParse(doc);
    // Elements keep their record index through edits: b was parsed as the fourth element and is
    // still 4, although d and e were added and its text has moved three times.
    ASSERT_TRUE(doc.SetElementData(4, L"longer text", 0));  // b
    ExpectRecordsLikeAFreshParse(doc);
    EXPECT_EQ(doc.GetDocumentText(),
              L"<r>\r\n<e/>\r\n<a n=\"12345\"><c/><d>v&amp;v</d>\r\n</a>\r\n<b k='v'>longer text</b>\r\n</r>\r\n");
    // Parent r with no current element, so the search below starts before the first child.
    doc.MoveTo(1, 0, 0);
    std::wstring order;
    while (doc.FindNextElement(L""))
        order += doc.GetNodeName();
    // The siblings come in text order, not in the order of their records: e was added last but
    // stands first.
    EXPECT_EQ(order, L"eab");
    EXPECT_EQ(doc.GetElementAttribute(4, L"k"), L"v");
}

TEST(XmlEdit, SetElementData) {
    struct Case {
        const wchar_t* doc;
        const wchar_t* data;
        int flags;
        // Data replaces the whole content, comments included, so empty data leaves a bare pair of
        // tags. An empty tag is opened up for its data, and a start tag without an end tag is
        // given one.
        const wchar_t* text;
    } cases[] = {
        {L"<a/>", L"hi", 0, L"<a>hi</a>"},
        {L"<a>old</a>", L"x<y", 0, L"<a>x&lt;y</a>"},
        {L"<a>old</a>", L"x<y", XML_NODE_CDATA_VALUE, L"<a><![CDATA[x<y]]></a>"},
        {L"<a>", L"hi", 0, L"<a>hi</a>"},
        {L"<a><!--c--></a>", L"", 0, L"<a></a>"},
    };
    for (const Case& c : cases) {
        CXmlDocument doc(c.doc);
        ASSERT_TRUE(doc.FindNextElement(L"a"));
        EXPECT_TRUE(doc.SetElementData(1, c.data, c.flags));
        EXPECT_EQ(doc.GetDocumentText(), c.text) << testing::PrintToString(std::wstring(c.doc));
        // Whether the data was escaped or put in a CDATA section, it must read back as it was
        // passed in.
        EXPECT_EQ(doc.GetElementData(1), c.data);
        EXPECT_FALSE(doc.Record(1).flags & XML_REC_NO_END_TAG);
        ExpectRecordsLikeAFreshParse(doc);
    }
    CXmlDocument num(L"<r><a/><b/></r>");
    // An element can be changed by its index while nothing is current; 2 is a, the first child of
    // r.
    EXPECT_TRUE(num.SetElementIntData(2, 42));
    EXPECT_EQ(num.GetDocumentText(), L"<r><a>42</a><b/></r>");
    ExpectRecordsLikeAFreshParse(num);
}

TEST(XmlEdit, NodeDataReplacesTheCurrentNode) {
    CXmlDocument doc(L"<r><![CDATA[x]]><a/></r>");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_EQ(doc.FindNextNode(0), XML_TYPE_CDATA);
    // Unlike an element value written with the CDATA flag, the data of an existing CDATA node is
    // not split into two sections, so "]]>" is refused.
    EXPECT_FALSE(doc.SetElementData(0, L"a]]>b", 0));
    // Index 0 addresses the current node, since a CDATA section has no element record. Its data
    // grows from 1 to 6 characters, so a must move by 5.
    EXPECT_TRUE(doc.SetElementData(0, L"longer", 0));
    EXPECT_EQ(doc.GetDocumentText(), L"<r><![CDATA[longer]]><a/></r>");
    EXPECT_EQ(doc.GetElementData(0), L"longer");
    ExpectRecordsLikeAFreshParse(doc);
}

TEST(XmlEdit, AddNodeWritesEachKind) {
    struct Case {
        int kind;
        const wchar_t* text;
        const wchar_t* result;
        const wchar_t* data;  // of the node, when not the text
    } cases[] = {
        {XML_TYPE_COMMENT, L"text", L"<r/>\r\n<!--text-->\r\n"},
        {XML_TYPE_TEXT, L"a<b", L"<r/>a&lt;b\r\n", L"a<b\r\n"},  // read whole with the line break
        {XML_TYPE_PI, L"pi x", L"<r/>\r\n<?pi x?>\r\n"},
        {XML_TYPE_CDATA, L"c", L"<r/><![CDATA[c]]>\r\n"},
        {XML_TYPE_ELEMENT, L"e", L"<r/><e/>\r\n"},
        {XML_TYPE_LONE_END_TAG, L"x", L"<r/></x>\r\n"},
    };
    for (const Case& c : cases) {
        CXmlDocument doc(L"<r/>\r\n");
        ASSERT_TRUE(doc.FindNextElement(L"r"));
        ASSERT_TRUE(doc.AddNode(c.kind, c.text, 0));
        EXPECT_EQ(doc.GetDocumentText(), c.result) << c.kind;
        EXPECT_EQ(doc.m_nodeKind, c.kind);
        if (c.kind != XML_TYPE_ELEMENT && c.kind != XML_TYPE_LONE_END_TAG) {
            EXPECT_EQ(doc.m_elementIndex, 1);
            EXPECT_EQ(doc.GetElementData(1), std::wstring(c.data ? c.data : c.text));
        }
        ExpectRecordsLikeAFreshParse(doc);
    }
    CXmlDocument doc(L"<r/>");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    EXPECT_FALSE(doc.AddNode(XML_TYPE_CDATA, L"]]>", 0));
    EXPECT_EQ(doc.GetDocumentText(), L"<r/>");
}

TEST(XmlEdit, ContentFlagReplacesOnlyContentWithoutElements) {
    CXmlDocument doc(L"<r>old<!--c--></r>");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    // With this flag the child takes the place of the old text and comment, and so starts at 3,
    // right behind the start tag of r.
    ASSERT_TRUE(doc.AddChildElement(L"b", nullptr, XML_NODE_CONTENT));
    EXPECT_EQ(doc.GetDocumentText(), L"<r><b/>\r\n</r>");
    EXPECT_EQ(doc.Record(doc.m_childIndex).start, 3);
    ExpectRecordsLikeAFreshParse(doc);
    // Wiping out b would leave its record describing text that is gone.
    EXPECT_FALSE(doc.AddChildElement(L"c", nullptr, XML_NODE_CONTENT));
    EXPECT_EQ(doc.GetDocumentText(), L"<r><b/>\r\n</r>");

    // The new node starts where the content did, not after the node that was current.
    CXmlDocument node(L"<r>t<!--c--></r>");
    ASSERT_TRUE(node.FindNextElement(L"r"));
    ASSERT_TRUE(node.EnterElement());
    ASSERT_EQ(node.FindNextNode(XML_TYPE_COMMENT), XML_TYPE_COMMENT);
    ASSERT_TRUE(node.AddNode(XML_TYPE_COMMENT, L"n", XML_NODE_CONTENT));
    EXPECT_EQ(node.GetDocumentText(), L"<r><!--n-->\r\n</r>");
    // The content began at 3, behind the start tag. The comment that was current began at 4, after
    // the "t", and that offset no longer fits the new text.
    EXPECT_EQ(node.m_nodeStart, 3);
    EXPECT_EQ(node.GetElementData(0), L"n");
    ExpectRecordsLikeAFreshParse(node);
}

TEST(XmlEdit, TopLevelElementsStandOnTheirOwnLines) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.AddElement(L"a", nullptr, 0));
    ASSERT_TRUE(doc.AddElement(L"b", L"1", 0));
    // The element just added is current, so "before" means before b, not before the first element
    // of the document.
    ASSERT_TRUE(doc.AddElement(L"c", nullptr, XML_NODE_BEFORE));
    EXPECT_EQ(doc.GetDocumentText(), L"<a/>\r\n<c/>\r\n<b>1</b>\r\n");
    ExpectRecordsLikeAFreshParse(doc);
}

TEST(XmlRemove, RemovingElementsTakesTheirLines) {
    CXmlDocument doc(L"<r>\r\n<a/>\r\n<b><x/></b>\r\n<c/>\r\n</r>\r\n");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindNextElement(L"b"));
    // The parse gave r 1, a 2, b 3, x 4 and c 5. Removing b takes x with it, so both records are
    // released, and the line break after b goes as well so that no blank line stays behind.
    ASSERT_TRUE(doc.RemoveElement());
    EXPECT_EQ(doc.GetDocumentText(), L"<r>\r\n<a/>\r\n<c/>\r\n</r>\r\n");
    EXPECT_EQ(doc.GetNodeName(), L"a");  // the element before is current
    EXPECT_EQ(doc.Record(3).flags, uint32_t(XML_REC_RELEASED));
    EXPECT_EQ(doc.Record(4).flags, uint32_t(XML_REC_RELEASED));
    // In the first child, prevSibling leads round to the last child. Removing from the middle must
    // leave this link right, while nextSibling of the last child stays 0.
    EXPECT_EQ(doc.Record(doc.Record(1).firstChild).prevSibling, 5);  // c is the last child
    ExpectRecordsLikeAFreshParse(doc);

    doc.MoveTo(1, 2, 0);
    ASSERT_TRUE(doc.RemoveElement());  // the first child
    // Nothing stands before the first child, so the position falls back to the start of r, and the
    // search for c below can begin from there.
    EXPECT_EQ(doc.m_elementIndex, 0);
    EXPECT_EQ(doc.Record(1).firstChild, 5);
    // Because prevSibling of a first child points to the last one, it cannot tell which child is
    // first; the flag does, so it must pass on to c.
    EXPECT_TRUE(doc.Record(5).flags & XML_REC_FIRST_CHILD);
    ExpectRecordsLikeAFreshParse(doc);

    ASSERT_TRUE(doc.FindNextElement(L"c"));
    ASSERT_TRUE(doc.RemoveElement());  // the only child
    EXPECT_EQ(doc.GetDocumentText(), L"<r>\r\n</r>\r\n");
    EXPECT_EQ(doc.Record(1).firstChild, 0);
    ExpectRecordsLikeAFreshParse(doc);
    // The only child is gone and no element is current, so there is nothing to remove.
    EXPECT_FALSE(doc.RemoveElement());
}

TEST(XmlRemove, RemovedElementsTakeTheirSavedPositions) {
    CXmlDocument doc(L"<r><a><x/></a><b/></r>");
    ASSERT_TRUE(doc.FindNextChildElement(L"a"));
    ASSERT_TRUE(doc.SetBookmark(L"a", 0));
    // The records are r 1, a 2, x 3 and b 4. Each MoveTo names parent, element and child, so this
    // one stands on x inside a.
    doc.MoveTo(2, 3, 0);
    ASSERT_TRUE(doc.SetBookmark(L"x", 0));
    doc.MoveTo(1, 4, 0);
    ASSERT_TRUE(doc.SetBookmark(L"b", 0));
    // Back to r as the current element with a as its remembered child, which is the one
    // RemoveChildElement takes.
    doc.MoveTo(0, 1, 2);
    ASSERT_TRUE(doc.RemoveChildElement());
    EXPECT_EQ(doc.m_childIndex, 0);
    EXPECT_EQ(doc.GetDocumentText(), L"<r><b/></r>");
    EXPECT_FALSE(doc.GotoBookmark(L"a", 0));
    EXPECT_FALSE(doc.GotoBookmark(L"x", 0));
    // Bookmarks into the removed branch are dropped, the one on the nested x included. The
    // bookmark on b must still lead to it, although b now starts at 3 instead of 14.
    ASSERT_TRUE(doc.GotoBookmark(L"b", 0));
    EXPECT_EQ(doc.GetNodeName(), L"b");
    ExpectRecordsLikeAFreshParse(doc);
}

TEST(XmlRemove, RemoveNodeMovesToTheNodeBefore) {
    CXmlDocument doc(L"<r><a/><!--c--><b/></r>");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindNextElement(L"a"));
    ASSERT_EQ(doc.FindNextNode(XML_TYPE_COMMENT), XML_TYPE_COMMENT);
    ASSERT_TRUE(doc.RemoveNode());
    EXPECT_EQ(doc.GetDocumentText(), L"<r><a/><b/></r>");
    // The node before the comment is the element a, so both the node kind and the element index
    // describe a afterwards.
    EXPECT_EQ(doc.m_nodeKind, XML_TYPE_ELEMENT);
    EXPECT_EQ(doc.m_elementIndex, 2);
    ExpectRecordsLikeAFreshParse(doc);

    CXmlDocument text(L"<r>t<a/>u<!--v--></r>");
    ASSERT_TRUE(text.FindNextElement(L"r"));
    ASSERT_TRUE(text.EnterElement());
    ASSERT_EQ(text.FindNextNode(XML_TYPE_TEXT), XML_TYPE_TEXT);
    ASSERT_TRUE(text.RemoveNode());  // right after the parent's start tag
    // No node stands before the text, so the position becomes the start of r with nothing current,
    // and the next search must pass a and "u" to reach the comment.
    EXPECT_EQ(text.m_nodeKind, 0);
    EXPECT_EQ(text.m_elementIndex, 0);
    ASSERT_EQ(text.FindNextNode(XML_TYPE_COMMENT), XML_TYPE_COMMENT);
    ASSERT_TRUE(text.RemoveNode());  // the text "u" before it becomes current
    EXPECT_EQ(text.m_nodeKind, XML_TYPE_TEXT);
    EXPECT_EQ(text.GetElementData(text.m_elementIndex), L"u");
    EXPECT_EQ(text.GetDocumentText(), L"<r><a/>u</r>");
    text.MoveTo(1, 2, 0);
    ASSERT_TRUE(text.RemoveNode());  // an element as the node
    EXPECT_EQ(text.GetDocumentText(), L"<r>u</r>");
    ExpectRecordsLikeAFreshParse(text);
    // In a new document there is no current node, so the call must return false.
    EXPECT_FALSE(CXmlDocument().RemoveNode());
}

// A removal that would let the construct before it take in what follows
// it (a declaration cut short by the removed "<" would now reach on) is
// refused with text, records and position as they were; a text before the
// removed node that runs on into the text after it is read whole.
TEST(XmlRemove, RemovalsThatWouldJoinTheConstructBeforeAreRefused) {
    CXmlDocument doc(L"<!D<;<b>><r>");
    ASSERT_TRUE(doc.FindNextElement(L"b"));
    const int b = doc.m_elementIndex;
    EXPECT_FALSE(doc.RemoveElement());
    EXPECT_FALSE(doc.RemoveNode());
    EXPECT_EQ(doc.GetDocumentText(), L"<!D<;<b>><r>");
    EXPECT_EQ(b, doc.m_elementIndex);
    EXPECT_EQ(XML_TYPE_ELEMENT, doc.m_nodeKind);
    ExpectRecordsLikeAFreshParse(doc);

    CXmlDocument node(L"<r><!D<;<!--c-->>t<a/></r>");
    ASSERT_TRUE(node.FindNextElement(L"r") && node.EnterElement());
    ASSERT_EQ(node.FindNextNode(XML_TYPE_COMMENT), XML_TYPE_COMMENT);
    const int start = node.m_nodeStart, length = node.m_nodeLength;
    EXPECT_FALSE(node.RemoveNode());
    EXPECT_EQ(node.GetDocumentText(), L"<r><!D<;<!--c-->>t<a/></r>");
    EXPECT_EQ(XML_TYPE_COMMENT, node.m_nodeKind);
    EXPECT_EQ(start, node.m_nodeStart);
    EXPECT_EQ(length, node.m_nodeLength);

    CXmlDocument text(L"<r>x<!--c-->y<a/></r>");
    ASSERT_TRUE(text.FindNextElement(L"r") && text.EnterElement());
    ASSERT_EQ(text.FindNextNode(XML_TYPE_COMMENT), XML_TYPE_COMMENT);
    ASSERT_TRUE(text.RemoveNode());
    EXPECT_EQ(XML_TYPE_TEXT, text.m_nodeKind);
    EXPECT_EQ(L"xy", text.GetElementData(text.m_elementIndex));
    ExpectRecordsLikeAFreshParse(text);
}

TEST(XmlRemove, RemovingALoneEndTagCleansItsParent) {
    CXmlDocument doc(L"<r><a/></x></r>");
    // The end tag of x matches no open element, and the parser marks the parent that contains it.
    ASSERT_TRUE(doc.Record(1).flags & XML_REC_ILL_FORMED);
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_EQ(doc.FindNextNode(XML_TYPE_LONE_END_TAG), XML_TYPE_LONE_END_TAG);
    ASSERT_TRUE(doc.RemoveNode());
    EXPECT_EQ(doc.GetDocumentText(), L"<r><a/></r>");
    // The text is well formed again, so the mark must go; a fresh parse would not set it. The
    // second document shows that one removal is not enough while another stray end tag remains in
    // r.
    EXPECT_FALSE(doc.Record(1).flags & XML_REC_ILL_FORMED);

    CXmlDocument twice(L"<r></x></y></r>");
    ASSERT_TRUE(twice.FindNextElement(L"r"));
    ASSERT_TRUE(twice.EnterElement());
    // Zero accepts any kind of node, and the first one in r is the end tag of x.
    ASSERT_EQ(twice.FindNextNode(0), XML_TYPE_LONE_END_TAG);
    ASSERT_TRUE(twice.RemoveNode());
    EXPECT_TRUE(twice.Record(1).flags & XML_REC_ILL_FORMED);  // </y> is still there
}

}  // namespace
