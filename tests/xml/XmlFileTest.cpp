// Whole-file reading and writing: marks, encodings, detection, events,
// errors, and saves that never lose the old file.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "XmlFileStream.h"
#include "XmlFileTestSupport.h"

namespace {
using Events = std::vector<std::wstring>;

// Each test works in the folder that XmlTestFolder returns. Path merely joins the two strings, so
// dir has to end in a separator.
class XmlFile : public testing::Test {
protected:
    void SetUp() override { dir = XmlTestFolder(L"lv_xmlfile"); }
    std::wstring Path(const wchar_t* name) const { return dir + name; }
    std::wstring dir;
};

TEST_F(XmlFile, ReadsEachMarkEncodingAndDetection) {
    const std::string ansiE9(1, '\xE9');
    // The expected text of the undeclared file that is not UTF-8 depends on the ANSI code page of
    // the machine, so it is converted here rather than written out. The two bytes carry no
    // terminator; the zeroed array supplies it.
    wchar_t ansiText[4] = {};
    MultiByteToWideChar(CP_ACP, 0, "x\xE9", 2, ansiText, 4);
    // The flags are the mark flags expected after the read, and the encoding is what the caller is
    // told. Byte strings with embedded zeros need an explicit length, or they would end at the
    // first zero: a mark of 2 bytes and five 16-bit units make the 12 given for the UTF-16 cases.
    const struct {
        std::string bytes;
        std::wstring text;
        uint32_t flags;
        Events events;
        const wchar_t* encoding;
    } cases[] = {
        {"\xEF\xBB\xBF<a>\xC3\xA9</a>", L"<a>\xE9</a>", XML_DOC_UTF8_BOM, {L"bom", L"read", L"converted_to"}, L"UTF-8"},
        {std::string("\xFF\xFE<\0a\0/\0>\0\xE9\0", 12), L"<a/>\xE9", XML_DOC_UTF16LE_FILE, {L"bom", L"read"},
         L"UTF-16LE"},
        {std::string("\xFE\xFF\0<\0a\0/\0>\x4E\x2D", 12), L"<a/>\x4E2D", XML_DOC_UTF16BE_FILE,
         {L"bom", L"read", L"endian_swap"}, L"UTF-16BE"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>",
         L"<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>", 0, {L"read", L"converted_to"}, L"ISO-8859-1"},
        {"<a>\xC3\xA9</a>", L"<a>\xE9</a>", 0, {L"read", L"converted_to"}, L"UTF-8"},
        // Detection runs after the caller was told the encoding known at opening.
        {"x\xC3\xA9", L"x\xE9", 0, {L"read", L"utf8_detection", L"converted_to"}, L""},
        {"x" + ansiE9, ansiText, 0, {L"read", L"utf8_detection", L"converted_to"}, L""},
        {std::string("<a>x\0y\0</a>", 11), L"<a>xy</a>", 0, {L"read", L"nulls_removed", L"converted_to"}, L"UTF-8"},
        {"", L"", 0, {L"read"}, L""},
        {"\xEF\xBB\xBF", L"", XML_DOC_UTF8_BOM, {L"bom", L"read"}, L"UTF-8"},
        // A byte file declaring UTF-16 cannot be read as 16-bit units.
        {"<?xml version='1.0' encoding='UTF-16'?><a>\xC3\xA9</a>",
         L"<?xml version='1.0' encoding='UTF-16'?><a>\xE9</a>", 0, {L"read", L"converted_to"}, L"UTF-8"},
    };
    for (const auto& c : cases) {
        const std::wstring path = Path(L"in.xml");
        WriteBytes(path, c.bytes);
        // The old text must be replaced even by an empty file. The encoding starts empty in each
        // round because a name passed in is taken as the encoding to read with, so one left from
        // the previous case would decide the next.
        std::wstring text = L"old", report, encoding;
        uint32_t flags = XML_DOC_UTF16BE_FILE | XML_DOC_IGNORE_CASE;  // marks are replaced, the rest kept
        ASSERT_TRUE(CXmlDocument::ReadTextFile(path, text, &report, &flags, &encoding)) << c.bytes << report;
        EXPECT_EQ(c.text, text) << c.bytes;
        EXPECT_EQ(c.flags | XML_DOC_IGNORE_CASE, flags) << c.bytes;
        EXPECT_EQ(c.events, EventNames(report)) << c.bytes << " " << report;
        EXPECT_EQ(std::wstring(c.encoding), encoding) << c.bytes << " " << report;
    }
}

TEST_F(XmlFile, ReadEventsCarryLengthsAndCounts) {
    // Of the 5 bytes read, the 2 zeros are dropped and the remaining 3 become 2 UTF-16 units: x,
    // and one unit for the pair C3 A9. The read event counts bytes before the zeros go, while
    // converted_to counts units.
    WriteBytes(Path(L"n.xml"), std::string("x\0\0\xC3\xA9", 5));
    std::wstring text, report;
    ASSERT_TRUE(CXmlDocument::ReadTextFile(Path(L"n.xml"), text, &report, nullptr, nullptr));
    EXPECT_EQ(L"5", EventAttribute(report, L"read", L"length"));
    // The event names the encoding that detection settled on, although the encoding handed back to
    // the caller stays empty for such a file.
    EXPECT_EQ(L"UTF-8", EventAttribute(report, L"read", L"encoding"));
    EXPECT_EQ(L"2", EventAttribute(report, L"nulls_removed", L"count"));
    EXPECT_EQ(L"2", EventAttribute(report, L"converted_to", L"length"));
    EXPECT_EQ(L"UTF-16", EventAttribute(report, L"converted_to", L"encoding"));
}

TEST_F(XmlFile, FailedOpensReportTheSystemError) {
    WriteBytes(Path(L"held.xml"), "<a/>");
    // A share mode of 0 makes every further open of this file fail with a sharing violation until
    // the handle is closed.
    HANDLE held = CreateFileW(Path(L"held.xml").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const struct { std::wstring path; int n; } cases[] = {
        {Path(L"missing.xml"), ERROR_FILE_NOT_FOUND},
        {Path(L"nofolder\\a.xml"), ERROR_PATH_NOT_FOUND},
        {Path(L"held.xml"), ERROR_SHARING_VIOLATION},
    };
    for (const auto& c : cases) {
        // A failed ReadTextFile empties the caller's text, unlike a failed LoadFile, which leaves
        // the document as it was.
        std::wstring text = L"old", report;
        EXPECT_FALSE(CXmlDocument::ReadTextFile(c.path, text, &report, nullptr, nullptr));
        EXPECT_EQ(L"", text);
        EXPECT_EQ(Events{L"file_error"}, EventNames(report)) << report;
        EXPECT_EQ(std::to_wstring(c.n), EventAttribute(report, L"file_error", L"n")) << c.path;
        EXPECT_NE(L"", EventAttribute(report, L"file_error", L"msg"));
    }
    // The handle has to go before the next read of the same file, which would otherwise fail on
    // sharing and never reach the conversion.
    CloseHandle(held);
    // A conversion that gives nothing from a non-empty block is a failure.
    std::wstring text = L"old", report, encoding = L"x-iscii-de";
    EXPECT_FALSE(CXmlDocument::ReadTextFile(Path(L"held.xml"), text, &report, nullptr, &encoding));
    EXPECT_EQ(L"", text);
    EXPECT_NE(L"<none>", EventAttribute(report, L"file_error", L"n")) << report;
    // A read never creates the file, whatever the flags say.
    uint32_t flags = XML_DOC_APPEND_FILE | XML_DOC_WRITE_FILE;
    // The helper returns "<missing>" for a file that is not there, which shows that the write and
    // append flags created nothing. The caller's flags also come back unchanged from the failed
    // read.
    EXPECT_FALSE(CXmlDocument::ReadTextFile(Path(L"missing.xml"), text, nullptr, &flags, nullptr));
    EXPECT_EQ("<missing>", ReadBytes(Path(L"missing.xml")));
    EXPECT_EQ(uint32_t(XML_DOC_APPEND_FILE | XML_DOC_WRITE_FILE), flags);
}

TEST_F(XmlFile, RefusesFilesTooLargeForTheProcess) {
    const std::wstring path = Path(L"large.xml");
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER size;
    // The low 32 bits of this size are 0x20000000, or 512 MB, so a size check that dropped the
    // high half would take the file for one of moderate length.
    size.QuadPart = 0x120000000LL;  // 4.5 GB: beyond 32 bits, sparse on disk
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "<r>", 3, &written, nullptr));
    // Moving the pointer and setting the end extends the file without writing the gigabytes
    // between; what follows the three bytes reads as zeros.
    ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    CloseHandle(h);
    std::wstring text, report;
    EXPECT_FALSE(CXmlDocument::ReadTextFile(path, text, &report, nullptr, nullptr));
    EXPECT_EQ(std::to_wstring(ERROR_FILE_TOO_LARGE), EventAttribute(report, L"file_error", L"n")) << report;
    // Read-file mode holds a window, whatever the size.
    CXmlDocument doc;
    // The same file opens here because its start is enough to find the first element, and closing
    // succeeds without having read to the end.
    ASSERT_TRUE(doc.OpenReadFile(path)) << doc.m_reportText;
    EXPECT_TRUE(doc.FindNextElement(L"r"));
    EXPECT_TRUE(doc.CloseFile());
    DeleteFileW(path.c_str());
}

TEST_F(XmlFile, LoadParsesAndAFailedLoadKeepsTheDocument) {
    // The 22 bytes after the mark are 11 big-endian units, the length of the text expected below.
    WriteBytes(Path(L"doc.xml"), "\xFE\xFF" + std::string("\0<\0r\0>\0<\0b\0/\0>\0<\0/\0r\0>", 22));
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(Path(L"doc.xml")));
    EXPECT_EQ(L"<r><b/></r>", doc.GetDocumentText());
    EXPECT_EQ(uint32_t(XML_DOC_UTF16BE_FILE), doc.m_docFlags);
    EXPECT_EQ((Events{L"bom", L"read", L"endian_swap"}), EventNames(doc.m_reportText));
    // Standing on r before the failed load lets the test see that the position survives as well as
    // the text: entering r afterwards must still find b.
    ASSERT_TRUE(doc.FindNextElement(L"r"));

    EXPECT_FALSE(doc.LoadFile(Path(L"missing.xml")));
    EXPECT_EQ(L"<r><b/></r>", doc.GetDocumentText());
    EXPECT_EQ(uint32_t(XML_DOC_UTF16BE_FILE), doc.m_docFlags);
    EXPECT_TRUE(doc.EnterElement() && doc.FindNextElement(L"b"));
    EXPECT_EQ(Events{L"file_error"}, EventNames(doc.m_reportText));

    // File events first, the parse events after them; a file without a mark
    // clears the big-endian flag.
    WriteBytes(Path(L"two.xml"), "<a/><b/>");
    // LoadFile also returns false for a file that was read but is not well formed. Here the new
    // text and flags have replaced the old ones, so false alone does not mean that the previous
    // document is still there.
    EXPECT_FALSE(doc.LoadFile(Path(L"two.xml")));
    EXPECT_EQ(0u, doc.m_docFlags);
    EXPECT_EQ((Events{L"read", L"converted_to", L"root_has_sibling"}), EventNames(doc.m_reportText));
    // The flag by itself, with no file open, makes both LoadFile and SaveFile refuse.
    doc.m_docFlags = XML_DOC_READ_FILE;
    EXPECT_FALSE(doc.LoadFile(Path(L"doc.xml")));
    EXPECT_FALSE(doc.SaveFile(Path(L"doc.xml")));
}

TEST_F(XmlFile, SavesRoundTripPerMark) {
    // The text mixes a Latin letter, a Chinese character and a surrogate pair, so it exercises
    // UTF-8 sequences of two, three and four bytes and both halves of a pair in UTF-16.
    const std::wstring text = L"<r a=\"\xE9\">\x4E2D\xD83D\xDE00</r>";
    const struct { uint32_t flags; std::string head; } cases[] = {
        {XML_DOC_UTF8_BOM, "\xEF\xBB\xBF<r"},
        {XML_DOC_UTF16LE_FILE, std::string("\xFF\xFE<\0r\0", 6)},
        {XML_DOC_UTF16BE_FILE, std::string("\xFE\xFF\0<\0r", 6)},
        {0, "<r a=\"\xC3\xA9\">"},
    };
    for (const auto& c : cases) {
        CXmlDocument doc(text);
        doc.m_docFlags = c.flags;
        ASSERT_TRUE(doc.SaveFile(Path(L"out.xml"))) << doc.m_reportText;
        // Saving must leave the text in memory alone, also where the file gets its units in the
        // opposite byte order.
        EXPECT_EQ(text, doc.GetDocumentText());
        const std::string bytes = ReadBytes(Path(L"out.xml"));
        // The first bytes settle the mark and unit order; the rest is checked by loading the file
        // back, which must also restore the same flags.
        EXPECT_EQ(c.head, bytes.substr(0, c.head.size())) << c.flags;
        CXmlDocument back;
        EXPECT_TRUE(back.LoadFile(Path(L"out.xml")));
        EXPECT_EQ(text, back.GetDocumentText()) << c.flags;
        EXPECT_EQ(c.flags, back.m_docFlags);
    }
    CXmlDocument marked(text);
    marked.m_docFlags = XML_DOC_UTF8_BOM;
    marked.SaveFile(Path(L"out.xml"));
    EXPECT_EQ((Events{L"bom", L"converted_from", L"write"}), EventNames(marked.m_reportText));
}

TEST_F(XmlFile, WritesDeclaredEncodingsAndReportsLoss) {
    std::wstring report;
    const std::wstring latin = L"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9\x4E2D</a>";
    // A lost character does not fail the write. The letter E9 fits the declared page as one byte,
    // while 4E2D does not and becomes a question mark, and the loss is reported between the
    // conversion and the write.
    ASSERT_TRUE(CXmlDocument::WriteTextFile(Path(L"w.xml"), latin, &report, nullptr, nullptr));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9?</a>", ReadBytes(Path(L"w.xml")));
    EXPECT_EQ((Events{L"converted_from", L"conversion_loss", L"write"}), EventNames(report));

    // Declared UTF-16 is written as a marked UTF-16 file and loads back.
    const std::wstring wide = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\xE9\x4E2D</a>";
    CXmlDocument doc(wide);
    ASSERT_TRUE(doc.SaveFile(Path(L"u16.xml"))) << doc.m_reportText;
    // Without any mark flag set on the document, the declaration alone brings about the mark FF
    // FE.
    EXPECT_EQ(std::string("\xFF\xFE<\0", 4), ReadBytes(Path(L"u16.xml")).substr(0, 4));
    CXmlDocument back;
    EXPECT_TRUE(back.LoadFile(Path(L"u16.xml")));
    EXPECT_EQ(wide, back.GetDocumentText());

    // Declared UTF-32: four bytes per character, in the machine's order.
    const std::wstring utf32 = L"<?xml encoding=\"UTF-32\"?><a>\xD83D\xDE00</a>";
    ASSERT_TRUE(CXmlDocument::WriteTextFile(Path(L"u32.xml"), utf32, nullptr, nullptr, nullptr));
    const std::string bytes = ReadBytes(Path(L"u32.xml"));
    // The surrogate pair is two units in memory but one character of four bytes in the file, hence
    // one less than the text size. The exact size also shows that no mark was written.
    ASSERT_EQ((utf32.size() - 1) * 4, bytes.size());
    EXPECT_EQ(std::string("<\0\0\0", 4), bytes.substr(0, 4));
    // The closing tag is 4 characters, or 16 bytes, so the character before it starts 20 bytes
    // from the end. D83D DE00 stands for 0x1F600: 0x10000 plus 0x3D shifted left by 10, which is
    // 0xF400, plus 0x200. Lowest byte first, that is 00 F6 01 00.
    EXPECT_EQ(std::string("\x00\xF6\x01\x00", 4), bytes.substr(bytes.size() - 20, 4));

    // Without a declaration: UTF-8; the caller's encoding overrides it.
    std::wstring encoding = L"ISO-8859-1";
    ASSERT_TRUE(CXmlDocument::WriteTextFile(Path(L"e.xml"), L"<a>\xE9</a>", nullptr, nullptr, &encoding));
    EXPECT_EQ("<a>\xE9</a>", ReadBytes(Path(L"e.xml")));
    ASSERT_TRUE(CXmlDocument::WriteTextFile(Path(L"e.xml"), L"<a>\xE9</a>", nullptr, nullptr, nullptr));
    EXPECT_EQ("<a>\xC3\xA9</a>", ReadBytes(Path(L"e.xml")));
    // Empty text is a valid write: it succeeds, replaces the earlier content with an empty file
    // and reports a length of 0.
    ASSERT_TRUE(CXmlDocument::WriteTextFile(Path(L"e.xml"), L"", &report, nullptr, nullptr));
    EXPECT_EQ("", ReadBytes(Path(L"e.xml")));
    EXPECT_EQ(L"0", EventAttribute(report, L"write", L"length"));
}

TEST_F(XmlFile, FailedSavesLeaveTheOldFileByteForByte) {
    const std::string old = "\xEF\xBB\xBF<old/>";
    const std::wstring target = Path(L"keep.xml");
    // Each failure below is followed by a comparison with these bytes, mark included, so a save
    // may not touch the target until it can complete.
    WriteBytes(target, old);

    // A conversion the system cannot do gives nothing.
    std::wstring report, encoding = L"x-iscii-de";
    EXPECT_FALSE(CXmlDocument::WriteTextFile(target, L"<new/>", &report, nullptr, &encoding));
    EXPECT_EQ(old, ReadBytes(target));
    EXPECT_NE(L"<none>", EventAttribute(report, L"file_error", L"n")) << report;

    // A target held open without sharing cannot be replaced.
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    CXmlDocument doc(L"<new/>");
    EXPECT_FALSE(doc.SaveFile(target));
    // The helper could not open the file while this handle denies sharing, so it is closed before
    // the comparison.
    CloseHandle(held);
    EXPECT_EQ(old, ReadBytes(target));
    EXPECT_NE(L"<none>", EventAttribute(doc.m_reportText, L"file_error", L"n")) << doc.m_reportText;

    // A folder that does not exist.
    EXPECT_FALSE(doc.SaveFile(Path(L"nofolder\\x.xml")));
    EXPECT_EQ(std::to_wstring(ERROR_PATH_NOT_FOUND), EventAttribute(doc.m_reportText, L"file_error", L"n"));

    // Nothing is left beside the target.
    WIN32_FIND_DATAW found;
    // No match gives an invalid handle. Even a save that fails at the replacing step must
    // therefore have removed any file ending in .tmp from the target's folder.
    HANDLE find = FindFirstFileW((dir + L"*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, find);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST_F(XmlFile, AppendsWithOneMarkAndKeepsTheFlag) {
    const std::wstring path = Path(L"log.xml");
    // The same variable serves both calls. If the first cleared the append flag, the second would
    // replace the file instead of adding to it.
    uint32_t flags = XML_DOC_UTF8_BOM | XML_DOC_APPEND_FILE;
    std::wstring report;
    ASSERT_TRUE(CXmlDocument::WriteTextFile(path, L"<a/>", &report, &flags, nullptr));
    EXPECT_EQ((Events{L"bom", L"converted_from", L"write"}), EventNames(report));
    EXPECT_EQ(uint32_t(XML_DOC_UTF8_BOM | XML_DOC_APPEND_FILE), flags);
    // The file now has content, so no second mark goes into the middle of it and no bom event
    // appears. The report holds this call's events alone, since each call replaces it.
    ASSERT_TRUE(CXmlDocument::WriteTextFile(path, L"<b/>", &report, &flags, nullptr));
    EXPECT_EQ((Events{L"converted_from", L"write"}), EventNames(report));
    EXPECT_EQ("\xEF\xBB\xBF<a/><b/>", ReadBytes(path));

    // Units of another size are refused and the file stays as it was.
    uint32_t wide = XML_DOC_UTF16LE_FILE | XML_DOC_APPEND_FILE;
    EXPECT_FALSE(CXmlDocument::WriteTextFile(path, L"<c/>", &report, &wide, nullptr));
    EXPECT_EQ(Events{L"file_error"}, EventNames(report));
    EXPECT_EQ("\xEF\xBB\xBF<a/><b/>", ReadBytes(path));
    // The refusal left both flags set, so they work for a new file: 2 bytes of mark and two texts
    // of 4 units give the 18 bytes expected.
    ASSERT_TRUE(CXmlDocument::WriteTextFile(Path(L"w16.xml"), L"<a/>", nullptr, &wide, nullptr));
    ASSERT_TRUE(CXmlDocument::WriteTextFile(Path(L"w16.xml"), L"<b/>", nullptr, &wide, nullptr));
    EXPECT_EQ(std::string("\xFF\xFE<\0a\0/\0>\0<\0b\0/\0>\0", 18), ReadBytes(Path(L"w16.xml")));
}
}  // namespace

namespace {
// This is for tests where the presence of an event matters; its attributes, its place and how
// often it occurs are not looked at.
bool HasEvent(const std::wstring& report, const wchar_t* event) {
    const Events names = EventNames(report);
    return std::find(names.begin(), names.end(), event) != names.end();
}

// The character a code page writes for one it lacks, as read back.
wchar_t DefaultCharOf(int codePage) {
    CPINFOEXW info;
    // The question mark stands when the system has no information on the page; otherwise the
    // conversion overwrites it. The default character can be one or two bytes long, and a zero
    // second byte marks the short form.
    wchar_t wide[4] = {L'?'};
    if (GetCPInfoExW(UINT(codePage), 0, &info))
        MultiByteToWideChar(UINT(codePage), 0, reinterpret_cast<const char*>(info.DefaultChar),
                            info.DefaultChar[1] ? 2 : 1, wide, 4);
    return wide[0];
}

// Every name of the charset table declared in a saved document: the file
// loads back as the same text, or with the page's default character where a
// character was lost (reported, never a look-alike), or the save is refused
// with a report event and the target stays as it was.
TEST_F(XmlFile, SavedDocumentsLoadBackInEveryDeclaredEncoding) {
    // The characters come from several scripts, so a page of one region usually keeps some and
    // loses others, while the ASCII part must survive in all of them.
    const std::wstring body = L"<r a=\"caf\xE9\">\x4E2D\x6587 \x20AC\x0100 &amp; ascii</r>";
    int same = 0, lossy = 0, refused = 0;
    for (const std::wstring& name : CharsetTableNames()) {
        const std::wstring text = L"<?xml version=\"1.0\" encoding=\"" + name + L"\"?>" + body;
        // The content is reset for each name, so that a refused save is compared with "old" and
        // not with what the previous name wrote.
        WriteBytes(Path(L"rt.xml"), "old");
        CXmlDocument doc(text);
        if (!doc.SaveFile(Path(L"rt.xml"))) {
            ++refused;
            // A refusal has to leave at least one event, so that the caller can learn why nothing
            // was saved.
            EXPECT_FALSE(EventNames(doc.m_reportText).empty()) << name;
            EXPECT_EQ("old", ReadBytes(Path(L"rt.xml"))) << name;
            continue;
        }
        CXmlDocument back;
        EXPECT_TRUE(back.LoadFile(Path(L"rt.xml"))) << name << " " << back.m_reportText;
        const std::wstring& read = back.GetDocumentText();
        // The loss is looked up in the report of the save, because a loaded file cannot tell a
        // substituted character from one that was always there.
        const bool loss = HasEvent(doc.m_reportText, L"conversion_loss");
        const int page = CXmlDocument::CharsetToCodePage(name);
        // These are the UTF-8, UTF-16 and UTF-32 pages, which can hold every character and so have
        // no excuse for a difference. UTF-7 is not among them, as its save is refused.
        const bool unicode = page == 65001 || page == 1200 || page == 1201 || page == 12000 || page == 12001;
        EXPECT_TRUE(!unicode || read == text) << name << ": every character fits";
        // Both conditions are needed: a reported loss counts as lossy even if the texts agree, and
        // a difference without a report fails just below.
        if (!loss && read == text) {
            ++same;
            continue;
        }
        ++lossy;
        EXPECT_TRUE(loss) << name << ": changed without a loss reported";
        const wchar_t lost = DefaultCharOf(page);
        // One lost character must come back as exactly one unit. The test stops here if the
        // lengths differ, because the loop indexes both texts with the same i.
        ASSERT_EQ(text.size(), read.size()) << name;
        // With windows-1252, for example, both Chinese characters and the letter 0100 come back as
        // question marks, while E9 and the euro sign stay. A plain A in place of 0100 would fail,
        // and so would any change to an ASCII character.
        for (size_t i = 0; i < text.size(); ++i)
            EXPECT_TRUE(read[i] == text[i] || (text[i] >= 0x80 && read[i] == lost))
                << name << " at " << i << ": " << int(text[i]) << " became " << int(read[i]);
    }
    printf("%d names read back the same, %d with a reported loss, %d refused\n", same, lossy, refused);
    // Every name ends in exactly one counter, so the sum is the size of the charset table; adding
    // or removing a name there means changing this number.
    EXPECT_EQ(365, same + lossy + refused);
}

TEST_F(XmlFile, LossyAndUnreadableEncodings) {
    // No best-fit look-alikes: the default character and a reported loss.
    std::wstring report;
    // A best-fit conversion would turn E9 into e and 0100 into A, which reads plausibly but is
    // wrong; both have to become question marks.
    const std::wstring ascii = L"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a>caf\xE9 \x0100</a>";
    ASSERT_TRUE(CXmlDocument::WriteTextFile(Path(L"a.xml"), ascii, &report, nullptr, nullptr));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a>caf? ?</a>", ReadBytes(Path(L"a.xml")));
    EXPECT_TRUE(HasEvent(report, L"conversion_loss")) << report;
    // A stateful page that takes no default-character pointer shows a loss
    // by converting back.
    const std::wstring jis = L"<?xml version=\"1.0\" encoding=\"iso-2022-jp\"?><a>\x65E5\x0100</a>";
    // Not every system has this page installed, and the check is skipped where it is absent. The
    // first character of the text belongs to the encoding and the second does not, so one loss is
    // certain.
    if (IsValidCodePage(50220)) {
        ASSERT_TRUE(CXmlDocument::WriteTextFile(Path(L"j.xml"), jis, &report, nullptr, nullptr));
        EXPECT_TRUE(HasEvent(report, L"conversion_loss")) << report;
    }
    // UTF-7 would write "<" as base64 and the file would read as no markup.
    WriteBytes(Path(L"u7.xml"), "old");
    CXmlDocument utf7(L"<?xml version=\"1.0\" encoding=\"utf-7\"?><a>x</a>");
    // The refusal is an event of its own that repeats the declared name, and it comes before the
    // target is touched.
    EXPECT_FALSE(utf7.SaveFile(Path(L"u7.xml")));
    EXPECT_EQ(L"utf-7", EventAttribute(utf7.m_reportText, L"encoding_refused", L"encoding")) << utf7.m_reportText;
    EXPECT_EQ("old", ReadBytes(Path(L"u7.xml")));
}

// Unmarked files whose first character is "<" in 32- or 16-bit units are
// read in those units, as UTF-32 documents are saved.
TEST_F(XmlFile, UnmarkedWideFilesReadInTheirUnits) {
    const std::wstring decl = L"<?xml version=\"1.0\"?>";
    const struct { const wchar_t* encoding; std::string head; } cases[] = {
        {L"UTF-32", std::string("<\0\0\0?\0\0\0", 8)},
        {L"utf-32be", std::string("\0\0\0<\0\0\0?", 8)},
    };
    for (const auto& c : cases) {
        const std::wstring text = L"<?xml version=\"1.0\" encoding=\"" + std::wstring(c.encoding) +
                                  L"\"?><a>\x4E2D\x6587 \x20AC\xD83D\xDE00</a>";
        CXmlDocument doc(text);
        ASSERT_TRUE(doc.SaveFile(Path(L"w.xml"))) << doc.m_reportText;
        // The file has no mark, so its first character has to tell the units. In little-endian
        // order the first two bytes equal those of a UTF-16 file, and the two zeros after them
        // make the difference, so a detection must look at four bytes.
        EXPECT_EQ(c.head, ReadBytes(Path(L"w.xml")).substr(0, 8));
        CXmlDocument back;
        EXPECT_TRUE(back.LoadFile(Path(L"w.xml"))) << back.m_reportText;
        EXPECT_TRUE(back.GetDocumentText() == text) << c.encoding;
    }
    // This declaration names no encoding, which leaves the byte pattern as the sole clue. Each
    // unit is split into its low and high byte, written in one order for le and in the other for
    // be.
    std::string le, be;
    for (wchar_t ch : decl + L"<a>\x4E2D</a>") {
        le += char(ch & 0xFF), le += char(ch >> 8);
        be += char(ch >> 8), be += char(ch & 0xFF);
    }
    for (const std::string& bytes : {le, be}) {
        WriteBytes(Path(L"w16.xml"), bytes);
        CXmlDocument back;
        EXPECT_TRUE(back.LoadFile(Path(L"w16.xml")));
        EXPECT_TRUE(back.GetDocumentText() == decl + L"<a>\x4E2D</a>");
        // The flags record a mark that was present, not the unit size that was detected, so a wide
        // file without one leaves them clear.
        EXPECT_EQ(0u, back.m_docFlags & XML_DOC_MARK_FLAGS) << "no mark was found";
    }
}
}  // namespace
