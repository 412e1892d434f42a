#include "LogFixture.h"

#include "log/LogMutex.h"

#include "string/WstringHelper.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

namespace logtest {
namespace {

class LogOutput : public LogTest {};

size_t LineCount(const std::wstring& path) { return SplitLines(ReadBytes(path)).size(); }

// A line is written when its level isn't above the threshold, so 7 lets 7 and 3 through and stops
// 8. The comparison is signed: at threshold -1, level 0 is dropped and -5 passes.
TEST_F(LogOutput, LevelFilterDropsLinesAboveThreshold)
{
    struct Case {
        int threshold;
        int level;
        bool written;
    } const cases[] = {
        {7, 10, false}, {7, 8, false}, {7, 7, true}, {7, 3, true}, {10, 10, true}, {-1, 0, false}, {-1, -5, true},
    };
    const std::wstring path = UseLogFile(L"level");
    WriteBytes(path, "");
    FindLog();
    Log_SetOutputMode(LOG_MODE_DEBUGGER_FILE);
    for (const Case& c : cases) {
        // Lines pile up in one file, so each case compares with the count before it.
        const size_t before = LineCount(path);
        g_debugOutput.clear();
        Log_SetLevel(c.threshold);
        Log_Message(c.level, "f", "g", 1, L"x");
        EXPECT_EQ(c.written ? before + 1 : before, LineCount(path)) << c.threshold << "/" << c.level;
        // A filtered line reaches no output at all.
        EXPECT_EQ(c.written ? 1u : 0u, g_debugOutput.size()) << c.threshold << "/" << c.level;
    }
    // Unlocated lines pass whatever the threshold.
    Log_SetLevel(-100);
    const size_t before = LineCount(path);
    Log_MessageNoLocation(L"always");
    EXPECT_EQ(before + 1, LineCount(path));
}

TEST_F(LogOutput, FileAtSizeLimitIsHandedOnAndKeepsTheLine)
{
    const std::wstring path = UseLogFile(L"limit");
    FindLog();
    Log_SetMaxFileSize(1);
    // The limit of 1 means one megabyte, 1048576 bytes, so the two sizes lie one byte below it and
    // exactly on it. Either way the new line follows the old bytes in the same file, without a
    // byte-order mark as the file isn't empty.
    for (const size_t size : {size_t(1048575), size_t(1048576)}) {
        const std::string filler(size, 'f');
        WriteBytes(path, filler);
        FindLog();
        Log_MessageNoLocation(L"after %u", static_cast<unsigned>(size));
        const std::string bytes = ReadBytes(path);
        const std::string line = LinePrefix("LOGDEFAULT", 123456789) + String_Format(",after %u\r\n", size);
        ASSERT_EQ(size + line.size(), bytes.size()) << size;
        EXPECT_EQ(line, bytes.substr(size)) << size;
    }
}

// Modes 0, 6 and -3 behave like file only. The debugger gets the bare text without prefix, and
// unlocated lines follow the mode too.
TEST_F(LogOutput, OutputModesChooseDebuggerAndFile)
{
    struct Case {
        int mode;
        bool file;
        bool debugger;
    } const cases[] = {
        {LOG_MODE_OFF, false, false}, {LOG_MODE_FILE, true, false},    {LOG_MODE_DEBUGGER_FILE, true, true},
        {LOG_MODE_DEBUGGER, false, true}, {LOG_MODE_CONSOLE_FILE, true, false}, {0, true, false},
        {6, true, false},               {-3, true, false},
    };
    const std::wstring path = UseLogFile(L"modes");
    WriteBytes(path, "");
    FindLog();
    for (const Case& c : cases) {
        const size_t before = LineCount(path);
        g_debugOutput.clear();
        Log_SetOutputMode(c.mode);
        Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"mode %d", c.mode);
        Log_MessageNoLocation(L"unlocated %d", c.mode);
        EXPECT_EQ(c.file ? before + 2 : before, LineCount(path)) << c.mode;
        const std::vector<std::wstring> expected =
            c.debugger ? std::vector<std::wstring>{Wstring_Format(L"mode %d", c.mode),
                                                   Wstring_Format(L"unlocated %d", c.mode)}
                       : std::vector<std::wstring>{};
        EXPECT_EQ(expected, g_debugOutput) << c.mode;
    }
}

TEST_F(LogOutput, DebuggerOnlyNeverSearchesAndDebuggerFileWorksWithoutFile)
{
    UseLogFile(L"nofile");
    {
        LogLockGuard guard;
        Log_Settings().lastSearchTime = 5;
    }
    // 60001 ms after the last search a new one is due, so an unchanged 5 shows that debugger-only
    // mode never got to the file, and the second line moves it to 60006.
    g_tick = 5 + 60001;
    Log_SetOutputMode(LOG_MODE_DEBUGGER);
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"one");
    EXPECT_EQ(5u, Log_Settings().lastSearchTime);

    Log_SetOutputMode(LOG_MODE_DEBUGGER_FILE);
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"two");
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"two"}), g_debugOutput);
    EXPECT_EQ(g_tick, Log_Settings().lastSearchTime); // the file path searched once
    EXPECT_FALSE(Exists(m_logPath));
}

TEST_F(LogOutput, ConsoleModePrintsTextAndNewline)
{
    const std::wstring path = UseLogFile(L"console");
    WriteBytes(path, "");
    FindLog();
    const std::wstring captured = Wstring_Format(L"C:\\lvlog_%lu_stdout.txt", GetCurrentProcessId());
    Remember(captured);
    // Flushed on both sides of the logging: earlier buffered text would otherwise land in the
    // capture, and the logged text could go to the restored stdout.
    fflush(stdout);
    // The copy keeps the real stdout open while descriptor 1 points at the capture file.
    const int saved = _dup(1);
    const int target = _wopen(captured.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_TEXT, _S_IWRITE);
    ASSERT_GE(target, 0);
    _dup2(target, 1);
    Log_SetOutputMode(LOG_MODE_CONSOLE_FILE);
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"to console %d", 9);
    fflush(stdout);
    _dup2(saved, 1);
    _close(saved);
    _close(target);

    const std::string out = ReadBytes(captured);
    EXPECT_EQ("to console 9\r\n", out); // a text-mode stream
    EXPECT_EQ(1u, LineCount(path));
}

TEST_F(LogOutput, FileMustExistUnlessCreateFlagIsSet)
{
    const std::wstring path = UseLogFile(L"exist");
    g_fixedDrives = L"CDE";
    FindLog();
    Log_Message(LOG_LEVEL_ERROR, "f", "g", 1, L"dropped");
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(0, Log_Settings().filePresent);

    // A present flag left over from before: the failed open clears it.
    {
        LogLockGuard guard;
        Log_Settings().logPath = path;
        Log_Settings().filePresent = 1;
    }
    Log_Message(LOG_LEVEL_ERROR, "f", "g", 1, L"dropped");
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(0, Log_Settings().filePresent);

    // The flag goes up at once without a search, and the newly created file starts with a
    // byte-order mark.
    Log_SetCreateFile(1);
    EXPECT_EQ(1, Log_Settings().filePresent);
    Log_Message(LOG_LEVEL_ERROR, "f", "g", 1, L"kept");
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ("\xEF\xBB\xBF" + LinePrefix("LOGDEFAULT", 123456789) + "[0001 f g],kept\r\n", bytes);
}

// The error file wins over a set path, and an empty path falls back to the default log name. The
// size counts the closing zero, so 4 leaves room for the three characters of the drive root.
TEST_F(LogOutput, ChosenFileName)
{
    struct Case {
        const wchar_t* logPath;
        int errorFile;
        int size;
        const wchar_t* expected;
    } const cases[] = {
        {L"D:\\LOG_X.txt", 0, 1023, L"D:\\LOG_X.txt"},  {L"D:\\LOG_X.txt", 1, 1023, L"C:\\TalError.txt"},
        {L"", 0, 1023, L"C:\\TalLog.txt"},              {L"", 1, 1023, L"C:\\TalError.txt"},
        {L"D:\\LOG_X.txt", 0, 4, L"D:\\"},
    };
    for (const Case& c : cases) {
        {
            LogLockGuard guard;
            Log_Settings().logPath = c.logPath;
        }
        wchar_t out[1024];
        // Leaves no zero in the buffer, so the one that ends the string must come from the call.
        wmemset(out, L'#', 1024);
        Log_GetFileName(out, c.size, c.errorFile);
        EXPECT_EQ(std::wstring(c.expected), out) << c.logPath << " " << c.errorFile;
    }
}

TEST_F(LogOutput, ErrorFileIsWrittenWhileLogIsMissingAndCutAt2046)
{
    UseLogFile(L"missing");
    const std::wstring errorFile = L"C:\\TalError.txt";
    // Asserted because WriteBytes would overwrite this fixed name and TearDown would delete it.
    ASSERT_FALSE(Exists(errorFile)) << "a stray error file would be overwritten";
    Log_ErrorMessage(L"%s", L"not yet");
    EXPECT_FALSE(Exists(errorFile));

    WriteBytes(errorFile, "");
    Remember(errorFile);
    // 3000 characters, of which 2046 are kept: 2045 times a and the b, so a cut one too early or
    // too late shows.
    const std::wstring big = std::wstring(2045, L'a') + L"bc" + std::wstring(953, L'z');
    Log_ErrorMessage(L"%s", big.c_str());
    EXPECT_EQ("\xEF\xBB\xBF" + LinePrefix("LOGDEFAULT", 123456789) + "," + std::string(2045, 'a') + "b\r\n",
              ReadBytes(errorFile));
    EXPECT_FALSE(Exists(m_logPath));
}

TEST_F(LogOutput, MissingErrorFileLeavesTheLogWriting)
{
    const std::wstring path = UseLogFile(L"beside_error");
    WriteBytes(path, "");
    FindLog();
    ASSERT_FALSE(Exists(L"C:\\TalError.txt")) << "a stray error file would take the line";
    Log_ErrorMessage(L"%s", L"nowhere to go");
    EXPECT_EQ(1, Log_Settings().filePresent);
    // The clock stands still: a cleared flag would silence the log until a re-search.
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"still written");
    const std::vector<std::string> lines = SplitLines(ReadBytes(path));
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(",still written"));
}

// Another of our writers holding its turn: briefly, or longer while it
// writes, as writers taking turns do. The line waits and is written.
TEST_F(LogOutput, LogHeldByAnotherWriterWaitsForItsTurn)
{
    const std::wstring path = UseLogFile(L"held");
    WriteBytes(path, "");
    FindLog();
    struct Case {
        int holdMs;
        int writeEveryMs; // 0: holds without writing
    } const cases[] = {{30, 0}, {200, 10}};
    size_t expected = 0;
    for (const Case& c : cases) {
        HANDLE other = Log_OpenForAppend(path.c_str(), false);
        ASSERT_NE(INVALID_HANDLE_VALUE, other);
        std::thread holder([other, c, &expected] {
            for (int held = 0; held < c.holdMs; held += 10) {
                Sleep(10);
                if (c.writeEveryMs == 0) continue;
                DWORD written = 0;
                SetFilePointer(other, 0, nullptr, FILE_END); // as our writers write: at the end they hold
                WriteFile(other, "turn\r\n", 6, &written, nullptr);
                ++expected;
            }
            CloseHandle(other);
        });
        Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"after the turn");
        holder.join();
        ++expected;
        const std::vector<std::string> lines = SplitLines(ReadBytes(path));
        ASSERT_EQ(expected, lines.size()) << c.holdMs << " ms";
        EXPECT_NE(std::string::npos, lines.back().find(",after the turn")) << c.holdMs << " ms";
    }
    EXPECT_EQ(1, Log_Settings().filePresent);
}

// Another of our writers in its turn by the mutex, with the file open shared
// with every writer (as while a program holds it): the line waits for the
// turn, not for a file it could open at once.
TEST_F(LogOutput, LineWaitsForTheTurnOfAWriterThatSharesTheFile)
{
    const std::wstring path = UseLogFile(L"turn");
    WriteBytes(path, "");
    FindLog();
    HANDLE mutex = Log_CreateMutex(LOG_MUTEX_TURN, path);
    ASSERT_NE(nullptr, mutex);
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread writer([&] {
        WaitForSingleObject(mutex, INFINITE);
        HANDLE file = Log_OpenForAppendShared(path.c_str(), false);
        SetEvent(taken);
        Sleep(150);
        DWORD written = 0;
        WriteFile(file, "\xEF\xBB\xBFturn\r\n", 9, &written, nullptr);
        CloseHandle(file);
        ReleaseMutex(mutex);
    });
    WaitForSingleObject(taken, INFINITE);
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"after the turn");
    writer.join();
    CloseHandle(taken);
    CloseHandle(mutex);
    const std::vector<std::string> lines = SplitLines(ReadBytes(path));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("turn", lines[0]);
    EXPECT_NE(std::string::npos, lines[1].find(",after the turn"));
}

// The log found on C: with the text `before`, then held open for writing as
// another program may (an editor, a viewer), sharing reading only unless told.
class HeldLog : public LogOutput {
protected:
    void Hold(const wchar_t* name, const std::string& before, DWORD share = FILE_SHARE_READ)
    {
        m_path = UseLogFile(name);
        WriteBytes(m_path, before);
        FindLog();
        HoldAgain(share);
    }
    void HoldAgain(DWORD share)
    {
        m_program = CreateFileW(m_path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, m_program);
    }
    void LetGo()
    {
        if (m_program != INVALID_HANDLE_VALUE) CloseHandle(m_program);
        m_program = INVALID_HANDLE_VALUE;
    }
    void TearDown() override
    {
        LetGo();
        LogOutput::TearDown();
    }

    std::wstring m_path;
    HANDLE m_program = INVALID_HANDLE_VALUE;
};

double NowMs()
{
    LARGE_INTEGER frequency, count;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Writes numbered lines "<tag> <n>", adding each one's time to `ms`.
void TimedLines(const char* tag, int from, int count, std::vector<double>& ms)
{
    for (int i = from; i < from + count; ++i) {
        const double start = NowMs();
        Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"%S %d", tag, i);
        ms.push_back(NowMs() - start);
    }
}

// Every line "<tag> 0" .. "<tag> count-1" is in the file once.
void ExpectNumberedLines(const std::vector<std::string>& lines, const char* tag, int count)
{
    std::vector<int> seen(static_cast<size_t>(count), 0);
    for (const std::string& line : lines) {
        const size_t at = line.find(String_Format(",%s ", tag));
        if (at == std::string::npos) continue;
        const int n = atoi(line.c_str() + at + strlen(tag) + 2);
        if (n >= 0 && n < count) ++seen[static_cast<size_t>(n)];
    }
    for (int n = 0; n < count; ++n) EXPECT_EQ(1, seen[static_cast<size_t>(n)]) << tag << " " << n;
}

// A program that holds the log open for writing and shares writing (and
// reading, and deleting, or not) neither stops our lines nor makes them wait:
// 200 lines in rounds that alternate with unheld ones, so both see the same
// machine.
TEST_F(HeldLog, AHolderThatSharesWritingStopsNoLine)
{
    for (const DWORD share : {DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE), DWORD(FILE_SHARE_WRITE)}) {
        Hold(share == FILE_SHARE_WRITE ? L"shared_w" : L"shared_rwd", "");
        ASSERT_FALSE(HasFatalFailure());
        LetGo();
        std::vector<double> unheld, held;
        for (int round = 0; round < 10; ++round) {
            TimedLines("free", round * 20, 20, unheld);
            HoldAgain(share);
            ASSERT_FALSE(HasFatalFailure());
            TimedLines("held", round * 20, 20, held);
            LetGo();
        }
        const std::vector<std::string> lines = SplitLines(ReadBytes(m_path));
        EXPECT_EQ(400u, lines.size()) << std::hex << share;
        ExpectNumberedLines(lines, "held", 200);
        EXPECT_LE(Median(held), 2 * Median(unheld)) << "ms per line, share " << std::hex << share;
        EXPECT_EQ(0u, Log_Settings().heldDropped);
    }
}

// The other program of the test below: appends "foreign <n>" lines every
// 30 ms to the file LVLOG_APPEND names, through one handle that shares
// everything, until the event LVLOG_APPEND_STOP names is set.
// On Windows two append-only handles never write over each other; Wine finds
// the end and writes in two steps, so a line of ours and one of this program
// can land on the same bytes. Each write here takes the writers' turn mutex,
// held only for the write, to give the file the order Windows gives it.
TEST(ForeignAppender, DISABLED_AppendsEvery30ms)
{
    wchar_t path[MAX_PATH] = {}, stopName[MAX_PATH] = {};
    ASSERT_NE(0u, GetEnvironmentVariableW(L"LVLOG_APPEND", path, MAX_PATH));
    ASSERT_NE(0u, GetEnvironmentVariableW(L"LVLOG_APPEND_STOP", stopName, MAX_PATH));
    HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, stopName);
    ASSERT_NE(nullptr, stop);
    HANDLE appender = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, appender);
    HANDLE append = Log_CreateMutex(LOG_MUTEX_TURN, path);
    ASSERT_NE(nullptr, append);
    for (int n = 0; WaitForSingleObject(stop, 30) == WAIT_TIMEOUT; ++n) {
        const std::string line = String_Format("foreign %d\r\n", n);
        DWORD written = 0;
        const LogMutexOwner atomicAppend(append, INFINITE);
        WriteFile(appender, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    CloseHandle(append);
    CloseHandle(appender);
    CloseHandle(stop);
}

// Another process appends lines of its own, every 30 ms, through a handle it
// keeps open sharing everything: its lines and ours all land whole, and ours
// do not wait for it.
TEST_F(HeldLog, AHolderThatAppendsDoesNotDelayLines)
{
    Hold(L"appending", "", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_FALSE(HasFatalFailure());
    LetGo();
    const std::wstring stopName = Wstring_Format(L"LvLogAppendStop_%lu", GetCurrentProcessId());
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
    ASSERT_NE(nullptr, stop);
    SetEnvironmentVariableW(L"LVLOG_APPEND", m_path.c_str());
    SetEnvironmentVariableW(L"LVLOG_APPEND_STOP", stopName.c_str());
    HANDLE other = StartAsAnotherProcess(L"ForeignAppender.DISABLED_AppendsEvery30ms");
    SetEnvironmentVariableW(L"LVLOG_APPEND", nullptr);
    SetEnvironmentVariableW(L"LVLOG_APPEND_STOP", nullptr);
    ASSERT_NE(nullptr, other) << GetLastError();
    // Once it has appended its first line, it holds the file.
    for (int i = 0; i < 1000 && ReadBytes(m_path).empty(); ++i) Sleep(10);
    std::vector<double> ms;
    for (int i = 0; i < 200; ++i) {
        TimedLines("ours", i, 1, ms);
        Sleep(2);
    }
    SetEvent(stop);
    DWORD code = 99;
    WaitForSingleObject(other, 30000);
    GetExitCodeProcess(other, &code);
    CloseHandle(other);
    CloseHandle(stop);
    EXPECT_EQ(0u, code) << "the appending process";

    const std::vector<std::string> lines = SplitLines(ReadBytes(m_path));
    ExpectNumberedLines(lines, "ours", 200);
    int foreign = 0;
    for (const std::string& line : lines)
        if (line == String_Format("foreign %d", foreign)) ++foreign;
    EXPECT_GE(foreign, 5) << "its lines, whole and in order";
    EXPECT_EQ(static_cast<size_t>(foreign) + 200, lines.size()) << "nothing else, nothing torn";
    EXPECT_LE(Median(ms), 5.0) << "ms per line";
}

// A program that holds the log open for writing and shares no writing, as an
// editor may: the first line gives up its turn, the next ones do not wait, and the
// first line written after the holder let go says how many were dropped and
// since when.
TEST_F(HeldLog, DropsLinesWithoutWaitingAndTellsHowMany)
{
    Hold(L"foreign", "old\r\n");
    ASSERT_FALSE(HasFatalFailure());
    const SYSTEMTIME firstDrop = g_time;
    for (int i = 0; i < 5; ++i) {
        Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"dropped %d", i);
        g_time.wMinute = 10; // only the first drop's time is told
    }
    EXPECT_EQ(1, Log_Settings().filePresent) << "a held log is present";
    LetGo();
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"after");
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"next");

    const std::vector<std::string> lines = SplitLines(ReadBytes(m_path));
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("old", lines[0]);
    const std::string told =
        String_Format(",dropped 5 line(s) since %04d-%02d-%02d %02d:%02d:%02d: the log was held open by another program",
                      firstDrop.wYear, firstDrop.wMonth, firstDrop.wDay, firstDrop.wHour, firstDrop.wMinute,
                      firstDrop.wSecond);
    EXPECT_EQ(LinePrefix("LOGDEFAULT", 123456789) + told, lines[1]);
    EXPECT_NE(std::string::npos, lines[2].find(",after"));
    EXPECT_NE(std::string::npos, lines[3].find(",next")) << "told once";
}

// Once the program has let go, our other writers take their turns again: a
// line that finds one of them in its turn waits for it.
TEST_F(HeldLog, OurWritersTurnsAreWaitedForOnceTheProgramLetsGo)
{
    Hold(L"after_hold", "");
    ASSERT_FALSE(HasFatalFailure());
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"dropped");
    LetGo();

    HANDLE writer = Log_OpenForAppend(m_path.c_str(), false);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    DWORD written = 0;
    WriteFile(writer, "\xEF\xBB\xBFturn\r\n", 9, &written, nullptr);
    std::thread release([writer] {
        Sleep(50);
        CloseHandle(writer);
    });
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"waited");
    release.join();
    const std::vector<std::string> lines = SplitLines(ReadBytes(m_path));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("turn", lines[0]);
    EXPECT_NE(std::string::npos, lines[1].find(",dropped 1 line(s) since "));
    EXPECT_NE(std::string::npos, lines[2].find(",waited"));
}

TEST_F(LogOutput, CreateDirectoryReportsSuccessOnly)
{
    const std::wstring folder = Wstring_Format(L"C:\\lvlog_%lu_dir", GetCurrentProcessId());
    // Clears a leftover of a run with the same process id, which would make the first call return
    // 0.
    RemoveDirectoryW(folder.c_str());
    EXPECT_EQ(1, Log_CreateDirectory(folder.c_str()));
    // An existing folder, a missing parent and a null path all count as failure.
    EXPECT_EQ(0, Log_CreateDirectory(folder.c_str()));
    EXPECT_EQ(0, Log_CreateDirectory((folder + L"\\no\\deeper").c_str()));
    EXPECT_EQ(0, Log_CreateDirectory(nullptr));
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

} // namespace
} // namespace logtest
