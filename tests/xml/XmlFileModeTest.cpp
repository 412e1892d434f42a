// Read-file mode (a file parsed through its blocks) and write-file mode
// (edits streamed into a file through a bounded window).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "XmlFileStream.h"
#include "XmlFileTestSupport.h"
#include "XmlTestSupport.h"

namespace {
// The tests here drive a document through OpenReadFile or OpenWriteFile and leave the mode by
// CloseFile or destruction, then compare what was read or written with known bytes or with a
// document handled in memory. Path only joins two strings, so dir has to end with a separator.
class XmlFileMode : public testing::Test {
protected:
    void SetUp() override { dir = XmlTestFolder(L"lv_xmlmode"); }
    std::wstring Path(const wchar_t* name) const { return dir + name; }
    std::wstring dir;
};

// A document of about 200 KB whose tags, references and multi-byte
// characters fall across the first block boundaries in every encoding.
std::wstring StraddlingDocument() {
    std::wstring text = L"<?xml version=\"1.0\"?>\r\n<root>";
    // The pads lie just below 16384, 32768 and 49152. Filling goes in steps of 14 units, so the
    // first long element starts at 16367 and, being 35 units long, ends at 16402, across the
    // boundary. That already passes the next three pads, whose elements follow back to back.
    const size_t pads[] = {16360, 16370, 16381, 16383, 32760, 32766, 49140};
    for (size_t pad : pads) {
        while (text.size() < pad) text += L"<p a=\"x\">t</p>";
        text += L"<long name=\"\x4E2D\xE9\xD83D\xDE00\">\x65E5\x672C &amp; \x8A9E</long>";
    }
    for (int i = 0; text.size() < 200000; ++i)
        text += L"<e i=\"" + std::to_wstring(i) + L"\">\x4E2D" + std::wstring(size_t(i % 50), L'\xE9') + L"</e>\r\n";
    return text + L"</root>";
}

// The first call, without a buffer, returns the number of bytes; the second fills them. Passing
// the length instead of -1 keeps a terminator out of the result. The last two arguments have to be
// null for CP_UTF8.
std::string Encode(const std::wstring& text, UINT codePage) {
    const int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), &bytes[0], n, nullptr, nullptr);
    return bytes;
}

// Splits each unit itself, so the result does not depend on the machine's byte order: U+4E2D
// becomes 2D 4E, or 4E 2D for big-endian. The mark in front tells the two apart.
std::string Utf16(const std::wstring& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : text) {
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

TEST_F(XmlFileMode, ReadFileModeReadsWhatLoadFileReadsInABoundedWindow) {
    const std::wstring text = StraddlingDocument();
    std::wstring sjisText = text;  // declared and free of characters shift_jis lacks
    sjisText.replace(0, 21, L"<?xml version=\"1.0\" encoding=\"shift_jis\"?>");
    // The swap is one unit for one, so the name attribute keeps its four units and the size check
    // below holds for this encoding too.
    for (wchar_t& c : sjisText)
        if (c == L'\xE9' || c == 0xD83D || c == 0xDE00) c = L'\x30A2';
    const struct { const char* name; std::string bytes; } cases[] = {
        {"utf-8", Encode(text, CP_UTF8)},
        {"utf-8 marked", "\xEF\xBB\xBF" + Encode(text, CP_UTF8)},
        {"utf-16le", Utf16(text, false)},
        {"utf-16be", Utf16(text, true)},
        {"shift_jis", Encode(sjisText, 932)},
    };
    for (const auto& c : cases) {
        WriteBytes(Path(L"in.xml"), c.bytes);
        CXmlDocument whole;
        ASSERT_TRUE(whole.LoadFile(Path(L"in.xml")));
        const std::wstring expected = ReadInDocumentOrder(whole);
        CXmlDocument doc;
        ASSERT_TRUE(doc.OpenReadFile(Path(L"in.xml"))) << c.name << " " << doc.m_reportText;
        ASSERT_NE(nullptr, doc.m_fileStream);
        // The reading operations read on through the file; the path comes
        // from the counted tag stack.
        ASSERT_TRUE(doc.FindNextElement(L"root") && doc.EnterElement());
        size_t largestWindow = 0;
        // The path shows an index from the second element of a name on: n = 0 gives /root/long, n
        // = 1 gives /root/long[2]. The window is measured after each search, since searching reads
        // on through the file.
        for (int n = 0; doc.FindNextElement(L"long"); ++n) {
            largestWindow = std::max(largestWindow, doc.GetDocumentText().size());
            EXPECT_EQ(n == 0 ? L"/root/long" : L"/root/long[" + std::to_wstring(n + 1) + L"]",
                      doc.BuildElementPath(doc.m_elementIndex)) << c.name;
            EXPECT_EQ(4u, doc.GetAttribute(L"name").size()) << c.name;
        }
        EXPECT_TRUE(doc.FindNextElement(L"") == false);  // past the last one
        EXPECT_LT(largestWindow, size_t(70000)) << c.name << ": the text is a window on the file";
        EXPECT_EQ(16384, doc.m_fileStream->blockBasis) << c.name << ": everything read was consumed";
        EXPECT_TRUE(doc.CheckWellFormed());
        // Edits, a new text and a second open are refused while the file is open, and the mode
        // survives the refusals: CloseFile below still succeeds, but only once.
        EXPECT_FALSE(doc.SetDocumentText(L"<x/>"));
        EXPECT_FALSE(doc.AddElement(L"x", nullptr, 0));
        EXPECT_FALSE(doc.SetAttribute(L"a", L"b"));
        EXPECT_FALSE(doc.OpenReadFile(Path(L"in.xml")));
        EXPECT_TRUE(doc.CloseFile());
        EXPECT_EQ(0u, doc.m_docFlags & uint32_t(XML_DOC_READ_FILE));
        EXPECT_EQ(L"", doc.GetDocumentText());  // the window is gone with the file
        EXPECT_FALSE(doc.CloseFile());
        // A second pass reads every element as the whole load does.
        ASSERT_TRUE(doc.OpenReadFile(Path(L"in.xml")));
        EXPECT_TRUE(ReadInDocumentOrder(doc) == expected) << c.name;
        EXPECT_TRUE(doc.CloseFile());
    }
}

// A document may give up its text only after the open has succeeded, so the old text can still be
// searched after a failure. Windows error 2 means that the file was not found.
TEST_F(XmlFileMode, FailedOpenLeavesTheDocument) {
    CXmlDocument doc(L"<a/>");
    EXPECT_FALSE(doc.OpenReadFile(Path(L"missing.xml")));
    EXPECT_EQ(nullptr, doc.m_fileStream);
    EXPECT_EQ(L"<a/>", doc.GetDocumentText());
    EXPECT_TRUE(doc.FindNextElement(L"a"));
    EXPECT_EQ(L"2", EventAttribute(doc.m_reportText, L"file_error", L"n"));
    EXPECT_FALSE(doc.OpenWriteFile(Path(L"nofolder\\out.xml")));
    EXPECT_EQ(L"<a/>", doc.GetDocumentText());
}

TEST_F(XmlFileMode, StreamedElementsEqualTheInMemoryTextInABoundedWindow) {
    const int count = 200000;
    CXmlDocument memory;
    CXmlDocument streamed;
    WriteBytes(Path(L"big.xml"), "old");
    ASSERT_TRUE(streamed.OpenWriteFile(Path(L"big.xml")));
    size_t largestWindow = 0;
    for (CXmlDocument* doc : {&memory, &streamed}) {
        // The root is left open, so the in-memory text lacks its end tag, while CloseFile writes
        // it to the stream. That is why expected appends it.
        ASSERT_TRUE(doc->AddElement(L"root", nullptr, XML_NODE_NO_END_TAG));
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(doc->AddElement(L"item", i % 3 ? L"v&<" : nullptr, 0)) << i;
            // The attribute goes into the element added just before, so a flush must not take away
            // the element still being edited.
            ASSERT_TRUE(doc->SetIntAttribute(L"id", i)) << i;
            if (doc == &streamed) largestWindow = std::max(largestWindow, doc->GetDocumentText().size());
        }
    }
    EXPECT_EQ("old", ReadBytes(Path(L"big.xml")));  // replaced only when the mode is left
    ASSERT_TRUE(streamed.CloseFile()) << streamed.m_reportText;
    const std::string expected = Encode(memory.GetDocumentText() + L"</root>", CP_UTF8);
    const std::string written = ReadBytes(Path(L"big.xml"));
    EXPECT_EQ(expected.size(), written.size());
    EXPECT_TRUE(expected == written);
    // More than 5,000,000 units went through a window that stayed below 100,000, so the streamed
    // text was not held whole.
    EXPECT_GT(memory.GetDocumentText().size(), size_t(5000000));
    EXPECT_LT(largestWindow, size_t(100000)) << "the window is bounded";
    EXPECT_EQ(L"", streamed.GetDocumentText());
    EXPECT_TRUE(streamed.SetDocumentText(L"<x/>"));
}

// Nodes, attributes and data across many flushes land as in memory.
TEST_F(XmlFileMode, MixedStreamedEditsEqualTheInMemoryText) {
    auto build = [](CXmlDocument& doc) {
        // The declaration goes in first because its encoding decides the bytes of the file; the
        // expected text is therefore encoded with 1252 below.
        bool ok = doc.AddNode(XML_TYPE_PI, L"xml version=\"1.0\" encoding=\"windows-1252\"", 0) &&
                  doc.AddElement(L"log", nullptr, XML_NODE_NO_END_TAG);
        for (int i = 0; ok && i < 30000; ++i) {
            // Each || runs its edit only when i is a multiple of the number: i = 12 gets data and
            // a comment but neither text nor a sub-document, while i = 0 gets all four. The &&
            // stops at the first failed edit.
            ok = doc.AddElement(L"entry", nullptr, 0) && doc.SetIntAttribute(L"n", i) &&
                 (i % 4 != 0 || doc.SetElementData(doc.m_elementIndex, L"caf\xE9 & co", 0)) &&
                 (i % 3 != 0 || doc.AddNode(XML_TYPE_COMMENT, L" note ", 0)) &&
                 (i % 5 != 0 || doc.AddNode(XML_TYPE_TEXT, L"t<", 0)) &&
                 (i % 7 != 0 || doc.AddSubDocument(L"<sub a='1'/>", 0));
        }
        return ok;
    };
    CXmlDocument memory, streamed;
    ASSERT_TRUE(build(memory));
    ASSERT_TRUE(streamed.OpenWriteFile(Path(L"mixed.xml")));
    ASSERT_TRUE(build(streamed)) << streamed.m_reportText;
    EXPECT_LT(streamed.GetDocumentText().size(), size_t(100000));
    // Paths come from the stream's counted tag stack.
    EXPECT_EQ(L"/log/entry[30000]", streamed.BuildElementPath(streamed.m_fileStream->tagStack.current));
    EXPECT_EQ(L"/log", streamed.BuildElementPath(streamed.m_fileStream->tagStack.levelParent));
    ASSERT_TRUE(streamed.CloseFile()) << streamed.m_reportText;
    EXPECT_TRUE(Encode(memory.GetDocumentText() + L"</log>", 1252) == ReadBytes(Path(L"mixed.xml")));
}

TEST_F(XmlFileMode, WriteFileModeEditsTheWindowOnly) {
    CXmlDocument doc;
    // Set before the open, this flag chooses the encoding of the file. It is all that remains
    // after CloseFile, which takes the mode's own bits away.
    doc.m_docFlags = XML_DOC_UTF16LE_FILE;
    ASSERT_TRUE(doc.OpenWriteFile(Path(L"w.xml")));
    EXPECT_TRUE(doc.AddNode(XML_TYPE_PI, L"xml version=\"1.0\"", 0));
    EXPECT_TRUE(doc.AddElement(L"list", nullptr, XML_NODE_NO_END_TAG));
    EXPECT_FALSE(doc.AddChildElement(L"c", nullptr, 0));  // no children in the stream
    EXPECT_FALSE(doc.FindNextElement(L"list"));
    EXPECT_TRUE(doc.AddElement(L"a", nullptr, 0));
    EXPECT_TRUE(doc.SetElementData(doc.m_elementIndex, L"one", 0));  // still «<a/>»
    // Data is accepted only while the element is empty; «one» is in it by now, so this call
    // changes nothing.
    EXPECT_FALSE(doc.SetElementData(doc.m_elementIndex, L"two", 0));
    EXPECT_TRUE(doc.AddSubDocument(L"<b k='1'/>", 0));
    EXPECT_EQ(L"b", doc.GetElementName(doc.m_elementIndex));
    // False does not mean that nothing was written: both elements stand in the expected file, and
    // the next AddElement carries on behind them.
    EXPECT_FALSE(doc.AddSubDocument(L"<c/><d/>", 0));  // restarts the records
    EXPECT_EQ(0, doc.m_elementIndex);
    EXPECT_TRUE(doc.AddElement(L"e", nullptr, 0));
    EXPECT_FALSE(doc.AddSubDocument(L"<f/>", XML_NODE_CHILD));
    EXPECT_FALSE(doc.SetInnerMarkup(L"<g/>"));
    EXPECT_EQ("", CheckRecordsConsistent(doc));
    ASSERT_TRUE(doc.CloseFile()) << doc.m_reportText;
    EXPECT_EQ(uint32_t(XML_DOC_UTF16LE_FILE), doc.m_docFlags);
    // The refused calls leave no trace: neither «two» nor f or g appears. The end tag of list
    // comes from CloseFile.
    const std::wstring expected =
        L"<?xml version=\"1.0\"?>\r\n<list>\r\n<a>one</a>\r\n<b k='1'/>\r\n<c/><d/>\r\n<e/>\r\n</list>";
    CXmlDocument back;
    ASSERT_TRUE(back.LoadFile(Path(L"w.xml")));
    EXPECT_EQ(expected, back.GetDocumentText());
    EXPECT_EQ(uint32_t(XML_DOC_UTF16LE_FILE), back.m_docFlags);
}

// Only CloseFile commits: a document destroyed in write-file mode (as while
// an exception unwinds) leaves the target byte for byte and no temporary
// file; an append is cut back to where it began.
TEST_F(XmlFileMode, DestroyingTheDocumentAbandonsTheMode) {
    WriteBytes(Path(L"d.xml"), "\xEF\xBB\xBFold");
    WriteBytes(Path(L"log.xml"), "<a/>");
    try {
        // Both documents live inside the try block, so the throw runs their destructors before the
        // handler, without a CloseFile.
        CXmlDocument doc;
        CXmlDocument log(XML_DOC_APPEND_FILE);
        ASSERT_TRUE(doc.OpenWriteFile(Path(L"d.xml")));
        ASSERT_TRUE(log.OpenWriteFile(Path(L"log.xml")));
        for (CXmlDocument* d : {&doc, &log}) {
            ASSERT_TRUE(d->AddElement(L"r", nullptr, XML_NODE_NO_END_TAG));
            for (int i = 0; i < 20000; ++i) ASSERT_TRUE(d->AddElement(L"x", L"1", 0));
        }
        // Four bytes is the size of the original «<a/>». A longer file proves that appending
        // writes straight into the target, so the later comparison shows a real cut back, not an
        // untouched file.
        EXPECT_GT(ReadBytes(Path(L"log.xml")).size(), size_t(4)) << "the window went out to the file";
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ("\xEF\xBB\xBFold", ReadBytes(Path(L"d.xml")));
    EXPECT_EQ("<a/>", ReadBytes(Path(L"log.xml")));
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((dir + L"*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, find);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    {
        // Read-file mode is left by the destructor as well; a handle still open could make the
        // deletion below fail.
        CXmlDocument reading;
        ASSERT_TRUE(reading.OpenReadFile(Path(L"d.xml")));
    }
    // The file is closed: it can be replaced.
    EXPECT_TRUE(DeleteFileW(Path(L"d.xml").c_str()));
}

// End tags repeat the names as the parser reads them, not the readers'
// tokens («<a;b>» is closed by «</a;b>»).
TEST_F(XmlFileMode, WriteFileModeClosesElementsWithTheirParsedNames) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.OpenWriteFile(Path(L"n.xml")));
    // The text holds a start tag only, so the element stays open and the next AddElement goes
    // inside it.
    doc.AddSubDocument(L"<a;b k='1'>", 0);
    ASSERT_TRUE(doc.AddElement(L"x", nullptr, 0)) << doc.m_reportText;
    doc.AddSubDocument(L"<c!d>", 0);
    ASSERT_TRUE(doc.AddElement(L"y", nullptr, 0)) << doc.m_reportText;
    ASSERT_TRUE(doc.CloseFile()) << doc.m_reportText;
    // CloseFile ends the open elements from the inside out, «c!d» before «a;b».
    EXPECT_EQ("<a;b k='1'><x/><c!d>\r\n<y/>\r\n</c!d></a;b>", ReadBytes(Path(L"n.xml")));
    CXmlDocument back;
    EXPECT_TRUE(back.LoadFile(Path(L"n.xml"))) << back.m_reportText;
}

TEST_F(XmlFileMode, AFailedWriteRefusesLaterEditsAndKeepsTheOldFile) {
    WriteBytes(Path(L"keep.xml"), "old");
    CXmlDocument doc;
    ASSERT_TRUE(doc.OpenWriteFile(Path(L"keep.xml")));
    // The declared encoding is one the system cannot convert to.
    ASSERT_TRUE(doc.AddNode(XML_TYPE_PI, L"xml version=\"1.0\" encoding=\"x-iscii-de\"", 0));
    // This edit and the one before still succeed because the encoding is put to use only when the
    // window is flushed.
    ASSERT_TRUE(doc.AddElement(L"r", nullptr, XML_NODE_NO_END_TAG));
    bool refused = false;
    // An item takes at least 18 characters, so 20000 of them make 360,000, enough to force a
    // flush. The loop ends at the first refusal.
    for (int i = 0; i < 20000 && !refused; ++i)
        refused = !doc.AddElement(L"item", L"value", 0);
    EXPECT_TRUE(refused) << "the first flush fails";
    EXPECT_NE(L"<none>", EventAttribute(doc.m_reportText, L"file_error", L"n")) << doc.m_reportText;
    // The failure sticks: later edits are refused too, and CloseFile returns false, leaving the
    // target as it was and no temporary file behind.
    EXPECT_FALSE(doc.AddElement(L"item", nullptr, 0));
    EXPECT_FALSE(doc.SetAttribute(L"a", L"b"));
    EXPECT_FALSE(doc.AddNode(XML_TYPE_COMMENT, L"c", 0));
    EXPECT_FALSE(doc.CloseFile());
    EXPECT_EQ("old", ReadBytes(Path(L"keep.xml")));
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((dir + L"*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, find);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}
}  // namespace
