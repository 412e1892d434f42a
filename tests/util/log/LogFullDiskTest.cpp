// A write that fails or writes short, as on a full disk: the line counts as
// dropped and is told with the others, what it wrote of itself is taken back
// where the file allows, and the next line starts a line of its own.
#include "LogFixture.h"

#include "string/WstringHelper.h"

namespace logtest {
namespace {

// Room left on the "disk": a write longer than that writes that much and
// then fails (or, short, reports success with fewer bytes). -1: no limit.
long g_room = -1;
bool g_shortSucceeds = false;
HANDLE g_appendAfterShort = INVALID_HANDLE_VALUE; // another program appends right after

BOOL RoomyWrite(HANDLE file, const void* bytes, DWORD size, DWORD* written)
{
    if (g_room < 0 || size <= static_cast<DWORD>(g_room)) return WriteFile(file, bytes, size, written, nullptr);
    DWORD part = 0;
    if (g_room > 0) WriteFile(file, bytes, static_cast<DWORD>(g_room), &part, nullptr);
    *written = part;
    if (g_appendAfterShort != INVALID_HANDLE_VALUE) {
        DWORD n = 0;
        WriteFile(g_appendAfterShort, "foreign\r\n", 9, &n, nullptr);
    }
    if (g_shortSucceeds) return TRUE;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

class LogFullDisk : public LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        g_room = -1;
        g_shortSucceeds = false;
        g_appendAfterShort = INVALID_HANDLE_VALUE;
        LogSystemHooks hooks = Log_Hooks();
        hooks.writeFile = RoomyWrite;
        Log_SetSystemHooks(&hooks);
    }
    void TearDown() override
    {
        if (m_holder != INVALID_HANDLE_VALUE) CloseHandle(m_holder);
        LogTest::TearDown();
    }

    // The log on C:, with one line in it; `shared`: while a program holds it
    // open sharing everything, so lines take their turn by the mutex.
    void StartLog(const wchar_t* name, bool shared)
    {
        m_path = UseLogFile(name);
        WriteBytes(m_path, "");
        FindLog();
        if (shared) {
            m_holder = CreateFileW(m_path.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, m_holder);
        }
        Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"first");
    }

    static void BigLine() { Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"big %s", std::wstring(3000, L'b').c_str()); }

    std::wstring m_path;
    HANDLE m_holder = INVALID_HANDLE_VALUE;
};

const char kCouldNotWrite[] = ": the log could not be written";

TEST_F(LogFullDisk, ALineThatDoesNotFitIsDroppedTakenBackAndToldOnce)
{
    struct Case {
        const wchar_t* name;
        bool shared;
        bool shortSucceeds;
    } const cases[] = {
        {L"full_alone", false, false}, {L"short_alone", false, true},
        {L"full_shared", true, false}, {L"short_shared", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shared " << c.shared << ", short " << c.shortSucceeds);
        StartLog(c.name, c.shared);
        ASSERT_FALSE(HasFatalFailure());
        const std::string before = ReadBytes(m_path);
        g_shortSucceeds = c.shortSucceeds;
        g_room = 950;
        BigLine();
        EXPECT_EQ(before, ReadBytes(m_path)) << "the part written is taken back";
        EXPECT_EQ(1u, Log_Settings().heldDropped);

        g_room = -1;
        Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"next");
        Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"last");
        const std::vector<std::string> lines = SplitLines(ReadBytes(m_path));
        ASSERT_EQ(4u, lines.size());
        EXPECT_EQ(LinePrefix("LOGDEFAULT", 123456789) + "[0001 f g],first", lines[0]);
        EXPECT_EQ(LinePrefix("LOGDEFAULT", 123456789) + ",dropped 1 line(s) since 2018-10-15 09:03:27" + kCouldNotWrite,
                  lines[1]);
        EXPECT_EQ(LinePrefix("LOGDEFAULT", 123456789) + "[0001 f g],next", lines[2]);
        EXPECT_EQ(LinePrefix("LOGDEFAULT", 123456789) + "[0001 f g],last", lines[3]) << "told once";
        if (m_holder != INVALID_HANDLE_VALUE) CloseHandle(m_holder);
        m_holder = INVALID_HANDLE_VALUE;
    }
}

// The line that carries the report fails too: the report stays to be told,
// counting both.
TEST_F(LogFullDisk, AReportThatCannotBeWrittenIsToldLater)
{
    StartLog(L"report", false);
    ASSERT_FALSE(HasFatalFailure());
    g_room = 950;
    BigLine();
    g_room = 40;
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"carries the report");
    g_room = -1;
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"written");
    const std::vector<std::string> lines = SplitLines(ReadBytes(m_path));
    ASSERT_EQ(3u, lines.size());
    EXPECT_NE(std::string::npos, lines[1].find(std::string(",dropped 2 line(s) since ") + "2018-10-15 09:03:27" +
                                               kCouldNotWrite))
        << lines[1];
    EXPECT_NE(std::string::npos, lines[2].find(",written"));
}

// Another program appended right after the part: it cannot be taken back,
// and the next line of ours still starts a line of its own.
TEST_F(LogFullDisk, APartThatCannotBeTakenBackEndsBeforeTheNextLine)
{
    StartLog(L"torn", true);
    ASSERT_FALSE(HasFatalFailure());
    g_appendAfterShort = m_holder;
    g_room = 950;
    BigLine();
    g_appendAfterShort = INVALID_HANDLE_VALUE;
    g_room = -1;
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"next");
    const std::vector<std::string> lines = SplitLines(ReadBytes(m_path));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(LinePrefix("LOGDEFAULT", 123456789) + ",dropped 1 line(s) since 2018-10-15 09:03:27" + kCouldNotWrite,
              lines[lines.size() - 2]);
    EXPECT_EQ(LinePrefix("LOGDEFAULT", 123456789) + "[0001 f g],next", lines.back());
}

} // namespace
} // namespace logtest
