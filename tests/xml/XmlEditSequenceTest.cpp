// Long random runs of moves and edits: after every edit the records must
// describe the text exactly as a fresh parse of it would.
#include <gtest/gtest.h>

#include <cwchar>
#include <random>
#include <string>

#include "XmlDocument.h"
#include "XmlTestSupport.h"

namespace {

TEST(XmlEditSequence, RandomEditsKeepTheRecordsRight) {
    const wchar_t* starts[] = {
        L"",
        L"<r/>",
        L"<r>\r\n  <a id='1'>text &amp; more</a>\r\n  <b/>\r\n  <!--c-->\r\n  <c><d/><![CDATA[x]]></c>\r\n</r>\r\n",
        L"<?xml version='1.0'?>\r\n<r><a><b><c/></b></a>t<?p q?></r>",
        L"<r>x</zz>\r\n<a/></r>",
        // Ill-formed start tags: quotes the parser does not take as quotes,
        // values that run into the tag's close, non-ASCII, an unterminated tag.
        L"<a\n'>'\u00e9\u00e9<a item=\"1\">/",
        L"<r><a b \"v>t\"</a>\r\n<b a= /><item '/>' a=1>\u00e9</item></r>",
        L"<\u00e9 a='1' \"b>x</\u00e9><b item=c/><a b",
    };
    const int startCount = int(sizeof(starts) / sizeof(starts[0]));
    const wchar_t* names[] = {L"a", L"b", L"item"};
    const wchar_t* values[] = {nullptr, L"", L"v", L"x<y&z\"'", L"a]]>b", L"  spaced  ", L"k=v", L"\u00e9="};
    const int valueCount = int(sizeof(values) / sizeof(values[0]));
    // Stray units a mutation puts into the text, to reach more ill-formed tags.
    const wchar_t strays[] = L"\"'<>/= \u00e9";
    const int flagChoices[] = {0, XML_NODE_NO_LINE_BREAK, XML_NODE_BEFORE, XML_NODE_SPACE_SLASH,
                               XML_NODE_CDATA_VALUE, XML_NODE_BEFORE | XML_NODE_NO_LINE_BREAK, XML_NODE_CONTENT};
    const int nodeKinds[] = {XML_TYPE_TEXT, XML_TYPE_COMMENT, XML_TYPE_PI, XML_TYPE_CDATA, XML_TYPE_ELEMENT, XML_TYPE_LONE_END_TAG};
    // Markup for inner markup and sub-documents: never an end tag or an
    // unended start tag of a name the document may hold (those pair with
    // other tags once inserted), and some that leave a construct open.
    const wchar_t* markups[] = {L"<b/>", L"<a>t</a><b/>", L"x<item k='1'/>y", L"hello", L"<b><c/></b>",
                                L"<b/></zz>", L"<u>t", L"", L"<!-- open", L"<b a='x", L"a<", L"<![CDATA[x]]><a/>"};
    const int markupCount = int(sizeof(markups) / sizeof(markups[0]));
    std::mt19937 random(20261227);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };

    int edits = 0;
    for (int run = 0; run < 300; ++run) {
        CXmlDocument doc(starts[run % startCount]);
        bool depthsAsParsed = HasUnendedElement(doc);
        for (int step = 0; step < 60; ++step) {
            const wchar_t* name = names[pick(3)];
            const wchar_t* value = values[pick(valueCount)];
            const int flags = flagChoices[pick(7)];
            const int op = pick(17);
            // What the failure messages show: the step, the text and position before it.
            const std::string where = "op " + std::to_string(op) + " flags " + std::to_string(flags) + " run " +
                                      std::to_string(run) + " step " + std::to_string(step) + " position " +
                                      std::to_string(doc.m_parentIndex) + "," + std::to_string(doc.m_elementIndex) +
                                      "," + std::to_string(doc.m_childIndex) + " node " +
                                      std::to_string(doc.m_nodeKind) + "," + std::to_string(doc.m_nodeStart) + "," +
                                      std::to_string(doc.m_nodeLength) + " on " +
                                      testing::PrintToString(doc.GetDocumentText());
            const std::wstring before = doc.GetDocumentText();
            bool edited = false;
            try {
                switch (op) {
                case 0: doc.FindNextElement(XmlTextArg()); break;
                case 1: doc.EnterElement(); break;
                case 2: doc.LeaveElement(); break;
                case 3: doc.FindNextNode(pick(2) ? 0 : (XML_TYPE_LONE_END_TAG | XML_TYPE_TEXT)); break;
                case 4: doc.FindNextChildElement(XmlTextArg()); break;
                case 5: if (pick(4) == 0) doc.RewindPosition(); break;
                case 6: edited = doc.AddElement(name, value, flags); break;
                case 7: edited = doc.AddChildElement(name, value, flags); break;
                case 8: edited = doc.SetAttribute(name, value); break;
                case 9:
                    // New data for a lone end tag names no element either.
                    if (doc.m_nodeKind == XML_TYPE_LONE_END_TAG && value &&
                        before.find(L"<" + std::wstring(value)) != std::wstring::npos)
                        break;
                    edited = doc.SetElementData(doc.m_elementIndex, value, flags & XML_NODE_CDATA_VALUE);
                    break;
                case 10: {
                    // A lone end tag never names an element, or it would end one
                    // (stray units can make a start tag of an old "</zz>").
                    const int kind = nodeKinds[pick(6)];
                    if (kind == XML_TYPE_LONE_END_TAG && before.find(L"<zz") != std::wstring::npos)
                        break;
                    edited = doc.AddNode(kind, kind == XML_TYPE_LONE_END_TAG ? L"zz" : name, flags);
                    break;
                }
                case 11: edited = doc.RemoveElement(); break;
                case 12: edited = doc.RemoveChildElement(); break;
                case 13: edited = doc.RemoveNode(); break;
                case 15:
                case 16: {
                    // Refused calls leave the text; the others insert even
                    // ill-formed markup, so the text tells which happened.
                    const wchar_t* markup = markups[pick(markupCount)];
                    if ((wcsstr(markup, L"<u>") && before.find(L"<u") != std::wstring::npos) ||
                        (wcsstr(markup, L"</zz>") && before.find(L"<zz") != std::wstring::npos))
                        break;
                    if (op == 15)
                        doc.SetInnerMarkup(markup);
                    else
                        doc.AddSubDocument(markup, flags | (pick(2) ? XML_NODE_CHILD : 0));
                    edited = doc.GetDocumentText() != before;
                    if (!edited)
                        break;
                    depthsAsParsed = depthsAsParsed || HasUnendedElement(doc);
                    break;
                }
                case 14: {
                    // A new parse of the text with one stray unit in it.
                    std::wstring text = before;
                    text.insert(size_t(pick(int(text.size()) + 1)), 1, strays[pick(int(wcslen(strays)))]);
                    doc.SetDocumentText(text);
                    depthsAsParsed = HasUnendedElement(doc);
                    continue;
                }
                }
            } catch (const std::exception& e) {
                FAIL() << e.what() << " at " << where;
            }
            if (!edited) {
                ASSERT_EQ(doc.GetDocumentText(), before) << "refused, yet the text changed: " << where;
                continue;
            }
            ++edits;
            ASSERT_EQ(CompareWithFreshParse(doc, !depthsAsParsed), "") << where << "\ngave " << testing::PrintToString(doc.GetDocumentText());
            if (doc.m_nodeLength != 0) {
                ASSERT_LE(size_t(doc.m_nodeStart + doc.m_nodeLength), doc.GetDocumentText().size()) << where;
            }
            if (doc.GetDocumentText().size() > 3000)
                break;
        }
    }
    EXPECT_GT(edits, 500);  // the run really edits
}

}  // namespace
