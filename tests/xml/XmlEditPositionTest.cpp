// The current position after an edit: wherever the edit falls (before the
// current node, after it or around it), the document reads on from where a
// fresh parse of its text, walked to the same place, reads on.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "XmlDocument.h"

namespace {
// Walks a document: "name" finds the next element, ">" enters, "/name"
// finds the next child element, "#pi", "#comment", "#text" find the next
// node of that kind. False when a step finds nothing.
bool Walk(CXmlDocument& doc, const char* steps) {
    std::istringstream in(steps);
    for (std::string step; in >> step;) {
        const std::wstring name(step.begin(), step.end());
        bool ok;
        if (step == ">")
            ok = doc.EnterElement();
        else if (step == "#pi")
            ok = doc.FindNextNode(XML_TYPE_PI) != 0;
        else if (step == "#comment")
            ok = doc.FindNextNode(XML_TYPE_COMMENT) != 0;
        else if (step == "#text")
            ok = doc.FindNextNode(XML_TYPE_TEXT) != 0;
        else if (step[0] == '/')
            ok = doc.FindNextChildElement(name.substr(1));
        else
            ok = doc.FindNextElement(name);
        if (!ok)
            return false;
    }
    return true;
}

// The live element of that name (the first in record order).
int IndexOf(const CXmlDocument& doc, const wchar_t* name) {
    for (int i = 1; i < doc.m_nextFreeIndex; ++i)
        if (!(doc.Record(i).flags & XML_REC_RELEASED) && doc.GetElementName(i) == name)
            return i;
    return 0;
}

// What the position reads: the current node's kind, name and data, the next
// node's, and the text after a comment is added there.
std::wstring Describe(const CXmlDocument& doc) {
    CXmlDocument here(doc);
    std::wstring out = std::to_wstring(here.m_nodeKind) + L" " + here.GetNodeName() + L" [" +
                       here.GetElementData(here.m_elementIndex) + L"] child " +
                       here.GetElementName(here.m_childIndex);
    CXmlDocument next(doc);
    const int kind = next.FindNextNode(0);
    out += L" | next " + std::to_wstring(kind) + L" " + next.GetNodeName() + L" [" +
           next.GetElementData(next.m_elementIndex) + L"]";
    CXmlDocument added(doc);
    out += added.AddNode(XML_TYPE_COMMENT, L"z", XML_NODE_NO_LINE_BREAK) ? L" | " + added.GetDocumentText()
                                                                         : L" | refused";
    return out;
}

struct EditCase {
    const char* what;
    const wchar_t* text;
    const char* walk;   // to the current node before the edit
    std::function<bool(CXmlDocument&)> edit;
    const char* walkAfter;  // to the same place in a fresh parse of the result
};

TEST(XmlEditPosition, EveryEditLeavesThePositionWhereAFreshParseFindsIt) {
    const std::wstring longer = L"much longer text";
    const EditCase cases[] = {
        // Element data: the node after, before and inside the element.
        {"data, node after", L"<r><a>x</a><c/><?p q=\"1\"?><b k=\"v\"/></r>", "r > #pi",
         [&](CXmlDocument& d) { return d.SetElementData(IndexOf(d, L"a"), longer, 0); }, "r > #pi"},
        {"shorter data, node after", L"<r><a>a long old text</a><c/><!--c--></r>", "r > #comment",
         [](CXmlDocument& d) { return d.SetElementData(IndexOf(d, L"a"), L"", 0); }, "r > #comment"},
        {"data, node before", L"<r><?p q=\"1\"?><a>x</a><b/></r>", "r > #pi",
         [&](CXmlDocument& d) { return d.SetElementData(IndexOf(d, L"a"), longer, 0); }, "r > #pi"},
        {"data, node inside", L"<r><a>x<!--c-->y</a><b/></r>", "r > a > #comment",
         [&](CXmlDocument& d) { return d.SetElementData(IndexOf(d, L"a"), longer, 0); }, "r > a >"},
        {"data of a sibling's parent, node after", L"<r><p><a>x</a></p><!--c--></r>", "r > #comment",
         [&](CXmlDocument& d) { return d.SetElementData(IndexOf(d, L"a"), L"", 0); }, "r > #comment"},
        // Attributes: of the current instruction, of elements before and after.
        {"attribute of the current instruction", L"<r><?p q=\"1\"?><a/></r>", "r > #pi",
         [](CXmlDocument& d) { return d.SetAttribute(L"q", L"a longer value"); }, "r > #pi"},
        {"attribute before", L"<r><a/><b>t</b><!--c--></r>", "r > b",
         [](CXmlDocument& d) { return d.SetElementAttribute(IndexOf(d, L"a"), L"k", L"vvv", 0); }, "r > b"},
        {"attribute after", L"<r><a>t</a><b/></r>", "r > a",
         [](CXmlDocument& d) { return d.SetElementAttribute(IndexOf(d, L"b"), L"k", L"vvv", 0); }, "r > a"},
        // Elements: after the current node, before it, in place of the content it is in.
        {"element after", L"<r><?p?>t<b/></r>", "r > #pi",
         [](CXmlDocument& d) { return d.AddElement(L"n", L"v", 0); }, "r > n"},
        {"element before", L"<r><a/><!--c--><b/></r>", "r > #comment",
         [](CXmlDocument& d) { return d.AddElement(L"n", nullptr, XML_NODE_BEFORE); }, "r > n"},
        {"element for the content", L"<r><a><!--c-->t</a><b/></r>", "r > a > #comment",
         [](CXmlDocument& d) { return d.AddElement(L"n", nullptr, XML_NODE_CONTENT); }, "r > a > n"},
        {"child element", L"<r><a>t</a><!--c--></r>", "r > a",
         [](CXmlDocument& d) { return d.AddChildElement(L"n", L"v", 0); }, "r > a /n"},
        // Nodes.
        {"node after", L"<r><?p?><b/></r>", "r > #pi",
         [](CXmlDocument& d) { return d.AddNode(XML_TYPE_COMMENT, L"new", 0); }, "r > #comment"},
        {"node before", L"<r><a/><?p?><b/></r>", "r > #pi",
         [](CXmlDocument& d) { return d.AddNode(XML_TYPE_COMMENT, L"new", XML_NODE_BEFORE); }, "r > #comment"},
        {"text next to text", L"<r>x<b/></r>", "r > #text",
         [](CXmlDocument& d) { return d.AddNode(XML_TYPE_TEXT, L"y", 0); }, "r > #text"},
        {"data of a current text", L"<r>x<!--c-->y<b/></r>", "r > #comment",
         [](CXmlDocument& d) { return d.RemoveNode() && d.SetElementData(0, L"a > b", 0); }, "r > #text"},
        {"node for the content", L"<r><a>x<?p?>y</a></r>", "r > a > #pi",
         [](CXmlDocument& d) { return d.AddNode(XML_TYPE_COMMENT, L"new", XML_NODE_CONTENT); }, "r > a > #comment"},
        // Inner markup and sub-documents.
        {"inner markup", L"<r><a>old<!--c--></a><!--d--></r>", "r > a",
         [](CXmlDocument& d) { return d.SetInnerMarkup(L"<x/>t<y/>"); }, "r > a"},
        {"sub-document after", L"<r><!--c-->t<b/></r>", "r > #comment",
         [](CXmlDocument& d) { return d.AddSubDocument(L"<s k='1'/>", 0); }, "r > s"},
        {"sub-document before", L"<r><a/><!--c--></r>", "r > #comment",
         [](CXmlDocument& d) { return d.AddSubDocument(L"<s/>", XML_NODE_BEFORE); }, "r > s"},
        {"sub-document inside", L"<r><a>t</a></r>", "r > a",
         [](CXmlDocument& d) { return d.AddSubDocument(L"<s/>", XML_NODE_CHILD); }, "r > a /s"},
        // Removal: the node before joins the text after.
        {"removed node between texts", L"<r>x<!--c-->y<b/></r>", "r > #comment",
         [](CXmlDocument& d) { return d.RemoveNode(); }, "r > #text"},
        {"removed element after a node", L"<r><!--c--><a/><b/></r>", "r > a",
         [](CXmlDocument& d) { return d.RemoveNode(); }, "r > #comment"},
        {"removed element", L"<r><a/>\r\n<b/>t</r>", "r > b",
         [](CXmlDocument& d) { return d.RemoveElement(); }, "r > a"},
        {"removed child", L"<r><a><c/>t<d/></a></r>", "r > a /d",
         [](CXmlDocument& d) { return d.RemoveChildElement(); }, "r > a /c"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlDocument doc(c.text);
        ASSERT_TRUE(Walk(doc, c.walk));
        ASSERT_TRUE(c.edit(doc));
        CXmlDocument fresh(doc.GetDocumentText());
        ASSERT_TRUE(Walk(fresh, c.walkAfter));
        // Every read and edit from the position, none throwing.
        std::wstring edited;
        EXPECT_NO_THROW(edited = Describe(doc));
        EXPECT_EQ(Describe(fresh), edited) << doc.GetDocumentText();
    }
}
}  // namespace
