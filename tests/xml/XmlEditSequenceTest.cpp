// Long random runs of moves and edits: after every edit the records must
// describe the text exactly as a fresh parse of it would.
#include <gtest/gtest.h>

#include <cwchar>
#include <random>
#include <string>

#include "XmlDocument.h"
#include "XmlParser.h"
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
    // Names, values and node texts that carry markup: those that would read
    // as other nodes or pair with tags of the text must be refused.
    const wchar_t* names[] = {L"a", L"b", L"item", L"zz", L"a>", L"b><c", L"1x", L"x/y", L"q\"", L"e=f", L"<g", L"i t"};
    const int nameCount = int(sizeof(names) / sizeof(names[0]));
    const wchar_t* values[] = {nullptr, L"", L"v", L"x<y&z\"'", L"a]]>b", L"  spaced  ", L"k=v", L"\u00e9=",
                               L"--><x/><!--", L"p?><b/><?q", L"<b/>", L">", L"->"};
    const int valueCount = int(sizeof(values) / sizeof(values[0]));
    // Stray units a mutation puts into the text, to reach more ill-formed tags.
    const wchar_t strays[] = L"\"'<>/= \u00e9";
    const int flagChoices[] = {0, XML_NODE_NO_LINE_BREAK, XML_NODE_BEFORE, XML_NODE_SPACE_SLASH,
                               XML_NODE_CDATA_VALUE, XML_NODE_BEFORE | XML_NODE_NO_LINE_BREAK, XML_NODE_CONTENT,
                               XML_NODE_NO_END_TAG, XML_NODE_NO_END_TAG | XML_NODE_BEFORE};
    const int flagCount = int(sizeof(flagChoices) / sizeof(flagChoices[0]));
    const int nodeKinds[] = {XML_TYPE_TEXT, XML_TYPE_COMMENT, XML_TYPE_PI, XML_TYPE_CDATA, XML_TYPE_ELEMENT,
                             XML_TYPE_LONE_END_TAG, XML_TYPE_DOCTYPE};
    const int kindCount = int(sizeof(nodeKinds) / sizeof(nodeKinds[0]));
    const wchar_t* nodeTexts[] = {L"x--><b/><!--y", L"p?><b/><?q", L"<b/>", L"<!DOCTYPE r>", L"b><c", L"x]]>",
                                  L">", L"?", L"c x='1'"};
    const int nodeTextCount = int(sizeof(nodeTexts) / sizeof(nodeTexts[0]));
    // Markup for inner markup and sub-documents, with end tags and unended
    // start tags of names the document holds, and some that leave a
    // construct open.
    const wchar_t* markups[] = {L"<b/>", L"<a>t</a><b/>", L"x<item k='1'/>y", L"hello", L"<b><c/></b>",
                                L"<b/></zz>", L"<u>t", L"", L"<!-- open", L"<b a='x", L"a<", L"<![CDATA[x]]><a/>",
                                L"</a>", L"<a>", L"</item><b/>", L"<b>x", L"<r>", L"</r>"};
    const int markupCount = int(sizeof(markups) / sizeof(markups[0]));
    std::mt19937 random(20261227);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };

    int edits = 0;
    for (int run = 0; run < 3000; ++run) {
        CXmlDocument doc(starts[run % startCount]);
        bool depthsAsParsed = HasUnendedElement(doc);
        for (int step = 0; step < 60; ++step) {
            const wchar_t* name = names[pick(4) ? pick(4) : pick(nameCount)];
            const wchar_t* value = values[pick(valueCount)];
            const int flags = flagChoices[pick(flagCount)];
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
                case 9: {
                    // The current element or node, or any element before or after it.
                    const int index = pick(2) ? doc.m_elementIndex : pick(doc.m_nextFreeIndex);
                    edited = doc.SetElementData(index, pick(2) ? value : nodeTexts[pick(nodeTextCount)],
                                                flags & XML_NODE_CDATA_VALUE);
                    break;
                }
                case 10:
                    edited = doc.AddNode(nodeKinds[pick(kindCount)], pick(2) ? name : nodeTexts[pick(nodeTextCount)],
                                         flags);
                    break;
                case 11: edited = doc.RemoveElement(); break;
                case 12: edited = doc.RemoveChildElement(); break;
                case 13: edited = doc.RemoveNode(); break;
                case 15:
                case 16: {
                    // Refused calls leave the text; the others insert even
                    // ill-formed markup, so the text tells which happened.
                    const wchar_t* markup = markups[pick(markupCount)];
                    if (op == 15)
                        doc.SetInnerMarkup(markup);
                    else
                        doc.AddSubDocument(markup, flags | (pick(2) ? XML_NODE_CHILD : 0));
                    edited = doc.GetDocumentText() != before;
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
            // Elements moved out of an unended one keep the depth they were
            // parsed at; a fresh parse may give them another.
            depthsAsParsed = depthsAsParsed || HasUnendedElement(doc);
            ASSERT_EQ(CompareWithFreshParse(doc, !depthsAsParsed), "") << where << "\ngave " << testing::PrintToString(doc.GetDocumentText());
            if (doc.m_nodeLength != 0) {
                // The current node is a node of the text, as a parse reads it there.
                ASSERT_LE(size_t(doc.m_nodeStart + doc.m_nodeLength), doc.GetDocumentText().size()) << where;
                XmlTokenCursor cursor(doc.GetDocumentText(), doc.m_docFlags, nullptr);
                cursor.nextIndex = doc.m_nodeStart;
                XmlNodeSpan span;
                cursor.ScanNode(span);
                ASSERT_EQ(doc.m_nodeLength, span.length)
                    << where << "\ngave " << testing::PrintToString(doc.GetDocumentText());
            }
            if (doc.GetDocumentText().size() > 3000)
                break;
        }
    }
    EXPECT_GT(edits, 500);  // the run really edits
}

}  // namespace
