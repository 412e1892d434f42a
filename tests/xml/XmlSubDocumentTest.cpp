// Replacing an element's content with parsed markup and adding parsed
// sub-documents: text, records, faults, positions and refusals.
#include <gtest/gtest.h>

#include "XmlDocument.h"
#include "XmlTestSupport.h"

namespace {
// Prints the text on a fault. Depths are left out where an unended element was in the document
// before the edit.
void ExpectRecordsRight(const CXmlDocument& doc, bool compareDepths = true) {
    EXPECT_EQ("", CompareWithFreshParse(doc, compareDepths)) << testing::PrintToString(doc.GetDocumentText());
}

TEST(XmlInnerMarkup, ReplacesTheContentWithParsedRecords) {
    CXmlDocument doc(L"<r><a>old</a><z/></r>");
    ASSERT_TRUE(doc.FindNextElement(L"r") && doc.EnterElement() && doc.FindNextElement(L"a"));
    // Kept across the edit: the element must hold the same record index afterwards, although its
    // children are new.
    const int a = doc.m_elementIndex;
    EXPECT_TRUE(doc.SetInnerMarkup(L"<b/><c/>"));
    EXPECT_EQ(L"<r><a><b/><c/></a><z/></r>", doc.GetDocumentText());
    ExpectRecordsRight(doc);
    const int b = doc.Record(a).firstChild;
    ASSERT_NE(0, b);
    EXPECT_EQ(a, doc.Record(b).parent);
    EXPECT_EQ(doc.Record(a).Depth() + 1, doc.Record(b).Depth());
    // The second new child is reached through the sibling link, so this checks the chain as well
    // as the depth.
    EXPECT_EQ(doc.Record(a).Depth() + 1, doc.Record(doc.Record(b).nextSibling).Depth());
    EXPECT_EQ(a, doc.m_elementIndex);
    // The position stays on the element whose content was replaced, with no child selected,
    // because the old children are gone.
    EXPECT_EQ(0, doc.m_childIndex);
    EXPECT_TRUE(doc.CheckWellFormed());

    // Children are replaced, saved positions on them dropped.
    ASSERT_TRUE(doc.EnterElement() && doc.FindNextElement(L"c") && doc.SetBookmark(L"c", 0));
    // Goes back up to the "a" element, so that the next call replaces its content and not that of
    // "c".
    doc.LeaveElement();
    EXPECT_TRUE(doc.SetInnerMarkup(L"text &amp; <d><e/></d>"));
    EXPECT_EQ(L"<r><a>text &amp; <d><e/></d></a><z/></r>", doc.GetDocumentText());
    ExpectRecordsRight(doc);
    // The bookmark was set on "c", which the replacement removed, so going to it must fail.
    EXPECT_FALSE(doc.GotoBookmark(L"c", 0));
    // Empty markup leaves a start and an end tag; the element does not shrink to the form "<a/>".
    EXPECT_TRUE(doc.SetInnerMarkup(L""));
    EXPECT_EQ(L"<r><a></a><z/></r>", doc.GetDocumentText());
    ExpectRecordsRight(doc);
}

TEST(XmlInnerMarkup, GivesEmptyAndUnendedElementsTheirTags) {
    // An empty tag loses its slash and gains an end tag, while a space before the slash stays. An
    // unended element gets its end tag right behind the new content, so the "t" that followed its
    // start tag ends up outside it.
    const struct { const wchar_t* text; const wchar_t* result; } cases[] = {
        {L"<r><a/><z/></r>", L"<r><a><b>x</b></a><z/></r>"},
        {L"<r><a k='1' /><z/></r>", L"<r><a k='1' ><b>x</b></a><z/></r>"},
        {L"<r><a>t<z/></r>", L"<r><a><b>x</b></a>t<z/></r>"},
    };
    for (const auto& c : cases) {
        CXmlDocument doc(c.text);
        ASSERT_TRUE(doc.FindNextElement(L"r") && doc.EnterElement() && doc.FindNextElement(L"a"));
        // Has to be asked before the edit, which gives the unended element an end tag.
        const bool unended = HasUnendedElement(doc);  // moved-out elements keep their depth
        doc.SetInnerMarkup(L"<b>x</b>");
        EXPECT_EQ(c.result, doc.GetDocumentText());
        ExpectRecordsRight(doc, !unended);
    }
}

TEST(XmlInnerMarkup, IllFormedMarkupIsInsertedAndMarked) {
    CXmlDocument doc(L"<r><a>old</a></r>");
    ASSERT_TRUE(doc.FindNextElement(L"r") && doc.EnterElement() && doc.FindNextElement(L"a"));
    // False here reports faulty markup, not a refusal: the text has changed all the same. A caller
    // cannot tell the two apart by the result alone.
    EXPECT_FALSE(doc.SetInnerMarkup(L"<b/></x>"));
    EXPECT_EQ(L"<r><a><b/></x></a></r>", doc.GetDocumentText());
    ExpectRecordsRight(doc);
    // The mark is on the element that received the markup.
    EXPECT_TRUE(doc.Record(doc.m_elementIndex).flags & XML_REC_ILL_FORMED);
    EXPECT_NE(std::wstring::npos, doc.m_reportText.find(L"lone_end_tag"));
    EXPECT_FALSE(doc.CheckWellFormed());  // as a new parse of the text would say
    EXPECT_FALSE(CXmlDocument(doc.GetDocumentText()).CheckWellFormed());
}

TEST(XmlInnerMarkup, RefusalsChangeNothing) {
    CXmlDocument doc(L"<r><a><x/></a>t</r>");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    // A marker value: a refused call must not clear or extend the report left by earlier work.
    doc.m_reportText = L"<kept/>";
    // Markup ending inside a comment, a quote, a tag or a section would
    // swallow the text after it.
    for (const wchar_t* open : {L"<!-- c", L"<b a='x", L"<b", L"<![CDATA[x", L"<?pi"}) {
        // Both ways of inserting are tried at the same position, with "r" current, and must refuse
        // the same unfinished markup.
        EXPECT_FALSE(doc.SetInnerMarkup(open)) << open;
        EXPECT_FALSE(doc.AddSubDocument(open, XML_NODE_CHILD)) << open;
    }
    EXPECT_EQ(L"<r><a><x/></a>t</r>", doc.GetDocumentText());
    EXPECT_EQ(L"<kept/>", doc.m_reportText);
    ExpectRecordsRight(doc);

    // The next calls go through three states that refuse markup: no position at all, a current
    // text node, and a document flagged as read from a file.
    CXmlDocument none(L"<r>t<a/></r>");
    EXPECT_FALSE(none.SetInnerMarkup(L"<b/>"));  // no current element
    none.FindNextElement(L"r");
    none.EnterElement();
    ASSERT_EQ(XML_TYPE_TEXT, none.FindNextNode(0));
    EXPECT_FALSE(none.SetInnerMarkup(L"<b/>"));  // a text node is current
    EXPECT_EQ(L"<r>t<a/></r>", none.GetDocumentText());
    CXmlDocument fileMode(L"<r/>");
    fileMode.FindNextElement(L"r");
    // Sets the flag by hand, so the refusal is tested without opening a file.
    fileMode.m_docFlags |= XML_DOC_READ_FILE;
    EXPECT_FALSE(fileMode.SetInnerMarkup(L"<b/>"));
    EXPECT_FALSE(fileMode.AddSubDocument(L"<b/>", 0));
}

TEST(XmlSubDocument, InsertsOnlyTheElementBesideTheCurrentOne) {
    CXmlDocument doc(L"<r>\r\n<a/>\r\n<z/>\r\n</r>");
    ASSERT_TRUE(doc.FindNextElement(L"r") && doc.EnterElement() && doc.FindNextElement(L"a"));
    // A single well-formed element is taken out of its surroundings: the "x" and "y" around it are
    // dropped, and it gets a line of its own after "a".
    EXPECT_TRUE(doc.AddSubDocument(L"x<b k='1'><c/></b>y", 0));
    EXPECT_EQ(L"<r>\r\n<a/>\r\n<b k='1'><c/></b>\r\n<z/>\r\n</r>", doc.GetDocumentText());
    ExpectRecordsRight(doc);
    EXPECT_EQ(L"b", doc.GetElementName(doc.m_elementIndex));
    EXPECT_EQ(1, doc.Record(doc.m_elementIndex).Depth());
    EXPECT_EQ(2, doc.Record(doc.Record(doc.m_elementIndex).firstChild).Depth());

    // With two elements the result is false, yet the whole markup goes in. The first one, "d",
    // becomes current, which is why the next insertion lands between "d" and "e".
    EXPECT_FALSE(doc.AddSubDocument(L"<d/><e/>", 0));
    EXPECT_EQ(L"<r>\r\n<a/>\r\n<b k='1'><c/></b>\r\n<d/><e/>\r\n<z/>\r\n</r>", doc.GetDocumentText());
    ExpectRecordsRight(doc);

    EXPECT_FALSE(doc.AddSubDocument(L"hello", 0));
    EXPECT_EQ(L"<r>\r\n<a/>\r\n<b k='1'><c/></b>\r\n<d/>hello<e/>\r\n<z/>\r\n</r>", doc.GetDocumentText());
    ExpectRecordsRight(doc);
    // The inserted text held no element, so none is current afterwards.
    EXPECT_EQ(0, doc.m_elementIndex);
}

TEST(XmlSubDocument, IllFormedMarkupLandsWhereItIsInserted) {
    // The whole markup goes in, text before the element included: the
    // records must start where the inserted text does.
    CXmlDocument doc(L"<r><a/></r>");
    ASSERT_TRUE(doc.FindNextElement(L"r") && doc.EnterElement() && doc.FindNextElement(L"a"));
    EXPECT_FALSE(doc.AddSubDocument(L"text <b/></zz>", 0));
    EXPECT_EQ(L"<r><a/>text <b/></zz></r>", doc.GetDocumentText());
    ExpectRecordsRight(doc);
    // The markup was added beside "a", so the mark belongs to their common parent.
    EXPECT_TRUE(doc.Record(doc.Record(doc.m_elementIndex).parent).flags & XML_REC_ILL_FORMED);
    EXPECT_FALSE(doc.CheckWellFormed());
}

TEST(XmlSubDocument, AddsChildrenAndTopLevelDocuments) {
    CXmlDocument doc(L"<r/>");
    ASSERT_TRUE(doc.FindNextElement(L"r"));
    const int r = doc.m_elementIndex;
    // The empty tag "<r/>" is opened up first, and the child is set on its own line between the
    // two tags.
    EXPECT_TRUE(doc.AddSubDocument(L"<b><c/></b>", XML_NODE_CHILD));
    EXPECT_EQ(L"<r>\r\n<b><c/></b>\r\n</r>", doc.GetDocumentText());
    ExpectRecordsRight(doc);
    // Adding a child leaves the parent current and selects the new element as its child, whereas
    // adding a sibling moves the current element itself.
    EXPECT_EQ(r, doc.m_elementIndex);
    EXPECT_EQ(L"b", doc.GetElementName(doc.m_childIndex));
    EXPECT_EQ(1, doc.Record(doc.m_childIndex).Depth());

    // An empty document has no current element, so the markup becomes the top-level element at
    // depth 0.
    CXmlDocument top;
    EXPECT_TRUE(top.AddSubDocument(L"<t><u/></t>", 0));
    EXPECT_EQ(0, top.Record(top.m_elementIndex).Depth());
    EXPECT_EQ(1, top.Record(top.Record(top.m_elementIndex).firstChild).Depth());
    ExpectRecordsRight(top);
    EXPECT_FALSE(CXmlDocument(L"<r/>").AddSubDocument(L"<b/>", XML_NODE_CHILD));  // no current element
}
}  // namespace
