#include "LogFixture.h"

#include "string/WstringHelper.h"

#include <string>

namespace logtest {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

class LogLine : public LogTest {};

// The mark appears once, at the start of the empty file, and a CR LF inside the text is kept
// without a new prefix. The two non-ASCII characters arrive as UTF-8, C3 A9 and E2 82 AC.
TEST_F(LogLine, LocatedAndUnlocatedLinesByteForByte)
{
    const std::wstring path = UseLogFile(L"form");
    WriteBytes(path, "");
    Log_SetModuleName(L"LUMIVEX_NOTIFY");
    FindLog();
    Log_Message(LOG_LEVEL_INFO, "..\\..\\util\\Sample", "Sample::Run", 42, L"text %d %s", 5, L"w\u00e9\u20ac");
    g_tick = 0xFFFFFFF0u; // printed without sign
    Log_MessageNoLocation(L"plain\r\ninner");

    const std::string expected = kBom + LinePrefix("LUMIVEX_NOTIFY", 123456789) +
                                 "[0042 Sample Sample::Run],text 5 w\xC3\xA9\xE2\x82\xAC\r\n" +
                                 LinePrefix("LUMIVEX_NOTIFY", 4294967280ull) + ",plain\r\ninner\r\n";
    EXPECT_EQ(expected, ReadBytes(path));
}

// A path is cut to what follows its last backslash, but a backslash in first position stays and a
// slash isn't a separator. Line numbers are padded to four digits and not cut: 7 shows as 0007,
// 12345 in full. Zero or below drops the whole location block.
TEST_F(LogLine, SourceNameAndLineNumberForms)
{
    struct Case {
        const char* file;
        int line;
        const char* shown; // what follows the prefix
    } const cases[] = {
        {"..\\..\\x\\y", 7, "[0007 y f],m"},
        {"\\y", 12345, "[12345 \\y f],m"},
        {"plain.cpp", 1, "[0001 plain.cpp f],m"},
        {"a/b.cpp", 3, "[0003 a/b.cpp f],m"},
        {"..\\ignored", 0, ",m"},
        {"..\\ignored", -4, ",m"},
    };
    const std::wstring path = UseLogFile(L"source");
    WriteBytes(path, "");
    FindLog();
    for (const Case& c : cases) Log_Message(LOG_LEVEL_ERROR, c.file, "f", c.line, L"m");

    const std::vector<std::string> lines = SplitLines(ReadBytes(path));
    ASSERT_EQ(sizeof cases / sizeof cases[0], lines.size());
    const std::string prefix = LinePrefix("LOGDEFAULT", 123456789);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(prefix + cases[i].shown, lines[i]) << cases[i].file;
}

TEST_F(LogLine, NonEmptyFileGetsNoByteOrderMark)
{
    const std::wstring path = UseLogFile(L"append");
    WriteBytes(path, "old\r\n");
    FindLog();
    Log_MessageNoLocation(L"new");
    EXPECT_EQ("old\r\n" + LinePrefix("LOGDEFAULT", 123456789) + ",new\r\n", ReadBytes(path));
}

// The mark goes only into a file that is empty, whatever the stream's
// position: one opened for appending stands at 0 before its first write.
// A stream in text mode gets the same bytes: one CR LF a line.
TEST_F(LogLine, FormatLineMarksOnlyAnEmptyFile)
{
    struct Case {
        const char* before;
        const char* mode;
        bool marked;
    } const cases[] = {
        {"old line\r\n", "ab", false}, {"old line\r\n", "a+b", false},
        {"", "ab", true},                {"", "a+b", true},                {"", "wb", true},
        {"old line\r\n", "a", false},  {"", "a+", true},                 {"", "w", true},
    };
    const std::wstring path = UseLogFile(L"stream");
    const std::string line = LinePrefix("LOGDEFAULT", 123456789) + "[0003 s f],text\r\n";
    for (const Case& c : cases) {
        WriteBytes(path, c.before);
        const std::string mode = c.mode;
        FILE* stream = _wfopen(path.c_str(), std::wstring(mode.begin(), mode.end()).c_str());
        ASSERT_NE(nullptr, stream);
        Log_FormatLine(stream, L"text", "s", "f", 3);
        Log_FormatLine(stream, L"text", "s", "f", 3);
        fclose(stream);
        const std::string expected = (c.marked ? kBom : std::string()) + c.before + line + line;
        EXPECT_EQ(expected, ReadBytes(path)) << "\"" << c.before << "\", mode " << mode;
    }
}

// Arguments are formatted once: a second pass over the finished text would read %d and %n as
// directives.
TEST_F(LogLine, PercentInArgumentsIsWrittenUnchanged)
{
    const std::wstring path = UseLogFile(L"percent");
    WriteBytes(path, "");
    Log_SetModuleName(L"M");
    FindLog();
    Log_Message(LOG_LEVEL_INFO, "f", "g", 0, L"%s", L"100% %d %s");
    Log_MemoryMessage(L"%s", L"50% %n");

    const std::vector<std::string> lines = SplitLines(ReadBytes(path));
    ASSERT_EQ(3u, lines.size()); // the memory entry starts with its own CR LF
    EXPECT_EQ(LinePrefix("M", 123456789) + ",100% %d %s", lines[0]);
    EXPECT_EQ(LinePrefix("M", 123456789) + ",", lines[1]);
    // The memory entry prints the tick as a signed number of at least eight digits.
    EXPECT_EQ(LinePrefix("M", 123456789) + ",50% %n", lines[2]);
}

// 600 characters go in and 510 come out. The tick of 42 shows the zero padding to eight digits,
// which the nine digits of the usual tick hide.
TEST_F(LogLine, MemoryEntryIsCutAt510Characters)
{
    const std::wstring path = UseLogFile(L"memory");
    WriteBytes(path, "");
    g_tick = 42;
    FindLog();
    Log_MemoryMessage(L"%s", std::wstring(600, L'x').c_str());
    const std::vector<std::string> lines = SplitLines(ReadBytes(path));
    ASSERT_EQ(2u, lines.size());
    std::string entry = LinePrefix("LOGDEFAULT", 42);
    entry.replace(entry.find("<42>"), 4, "<00000042>");
    EXPECT_EQ(LinePrefix("LOGDEFAULT", 42) + "," + entry + "," + std::string(510, 'x'),
              lines[0] + lines[1]);
}

// Each byte takes three characters including a trailing space, and length 0 still writes one line.
// 33 bytes give a line of 32 and one of 1.
TEST_F(LogLine, HexDumpLinesOf32Bytes)
{
    struct Case {
        unsigned length;
        std::vector<size_t> entriesPerLine;
    } const cases[] = {{0, {0}}, {1, {1}}, {32, {32}}, {33, {32, 1}}, {65, {32, 32, 1}}};
    unsigned char bytes[65];
    // Wraps past 255 from index 14 on: 14 * 7 + 160 = 258 becomes 02, which also checks the
    // leading zero.
    for (int i = 0; i < 65; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 0xA0);
    for (const Case& c : cases) {
        const std::wstring path = UseLogFile(L"hex");
        WriteBytes(path, "");
        FindLog();
        Log_HexDump(bytes, c.length, 0);

        const std::vector<std::string> lines = SplitLines(ReadBytes(path));
        ASSERT_EQ(c.entriesPerLine.size(), lines.size()) << c.length;
        const std::string prefix = LinePrefix("LOGDEFAULT", 123456789) + ",";
        size_t next = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string hex;
            for (size_t k = 0; k < c.entriesPerLine[i]; ++k) hex += String_Format("%02X ", bytes[next++]);
            EXPECT_EQ(prefix + hex, lines[i]) << c.length << " line " << i;
        }
    }
}

} // namespace
} // namespace logtest
