/*
 * Checks how the log's settings are changed and used: by the setters, by the settings file, and by
 * the search for the drive that holds the log file. The state under test is the single object
 * behind Log_Settings(); the tests write it, call one log function and read it back. Drives and
 * time come from g_fixedDrives and g_tick, so a test picks the drives searched and the moment a
 * search falls due. One test also starts a second process, which runs the DISABLED_ test below
 * against the same settings file.
 */
#include "LogFixture.h"

#include "log/LogSetupReuse.h"
#include "string/WstringHelper.h"

#include <thread>

namespace logtest {
namespace {

class LogSettingsTest : public LogTest {};

// A size from 1 to 1023 and a count from 1 to 10000 are taken as given. Outside these ranges the
// result is 20 for the size and 10 for the count, so 1024 gives 20 while 1023 stays.
TEST_F(LogSettingsTest, RangeChecksOfTheLimitSetters)
{
    struct Case {
        void (*set)(unsigned);
        unsigned value;
        unsigned expected;
    } const cases[] = {
        {Log_SetMaxFileSize, 0, 20},         {Log_SetMaxFileSize, 1024, 20},       {Log_SetMaxFileSize, 1023, 1023},
        {Log_SetMaxFileSize, 1, 1},          {Log_SetMaxBackupCount, 0, 10},       {Log_SetMaxBackupCount, 10001, 10},
        {Log_SetMaxBackupCount, 10000, 10000}, {Log_SetMaxBackupCount, 1, 1},
    };
    for (const Case& c : cases) {
        LogLockGuard guard;
        // Fresh settings for each row keep an earlier row's number from showing through when a
        // setter is given a value out of range.
        Log_Settings() = LogSettings();
        c.set(c.value);
        const LogSettings& s = Log_Settings();
        const unsigned actual = c.set == Log_SetMaxFileSize ? s.maxFileSizeMb : s.maxBackupCount;
        EXPECT_EQ(c.expected, actual) << c.value;
    }
}

TEST_F(LogSettingsTest, TextAndListSetters)
{
    // The folder and the last extension go, earlier dots stay: host.old.exe gives host.old. Null
    // leaves the name alone, and in a quoted command line the arguments after the closing quote
    // are dropped.
    Log_SetProcessName(L"C:\\x\\host.old.exe");
    EXPECT_EQ(L"host.old", Log_Settings().processName);
    Log_SetProcessName(nullptr);
    EXPECT_EQ(L"host.old", Log_Settings().processName);
    Log_SetProcessName(L"\"C:\\Program Files\\app.exe\" /s");
    EXPECT_EQ(L"app", Log_Settings().processName);
    const std::wstring longName(300, L'p'); // longer than a system path buffer
    Log_SetProcessName((L"C:\\x\\" + longName + L".exe").c_str());
    EXPECT_EQ(longName, Log_Settings().processName);

    // Unlike the process name above, the module name is cut: of 1500 characters 1022 remain.
    Log_SetModuleName(std::wstring(1500, L'm').c_str());
    EXPECT_EQ(std::wstring(1022, L'm'), Log_Settings().moduleName);
    Log_SetModuleName(L"LUMIVEX_NOTIFY");
    EXPECT_EQ(L"LUMIVEX_NOTIFY", Log_Settings().moduleName);

    EXPECT_EQ(-1, Log_Settings().valueCount);
    // Ten values are kept, so of these twelve the last one stored is values[9] = 10. A null list
    // leaves both count and values as they were, even with a count of 3, and a single value
    // replaces the whole list.
    const int many[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Log_SetValues(many, 12);
    EXPECT_EQ(10, Log_Settings().valueCount);
    EXPECT_EQ(10, Log_Settings().values[9]);
    Log_SetValues(nullptr, 3);
    EXPECT_EQ(10, Log_Settings().valueCount);
    Log_SetValue(77);
    EXPECT_EQ(1, Log_Settings().valueCount);
    EXPECT_EQ(77, Log_Settings().values[0]);

    Log_SetPerProcessFile(1);
    EXPECT_EQ(1, Log_Settings().perProcessFile);
    Log_SetCreateFile(0);
    // Clearing the flag by hand gives the next calls a known start: turning file creation off
    // leaves it at 0, turning it on sets it to 1 without any search.
    Log_Settings().filePresent = 0;
    Log_SetCreateFile(0);
    EXPECT_EQ(0, Log_Settings().filePresent);
    Log_SetCreateFile(1);
    EXPECT_EQ(1, Log_Settings().filePresent);
}

TEST_F(LogSettingsTest, SettingsFileOverridesWithoutRangeChecks)
{
    // The file may go where the setters may not: 5000 and 20000 are both beyond the setters'
    // ranges yet are taken. A value that is 0, not a number or missing leaves the 5 and 6 set
    // before the read.
    struct Case {
        const char* config; // body of section CONFIG
        unsigned size;
        unsigned count;
    } const cases[] = {
        {"CURRENT_LOG_MAXSIZE=5000\r\nBACKUP_LOG_MAXNUM=20000\r\n", 5000, 20000},
        {"CURRENT_LOG_MAXSIZE=0\r\nBACKUP_LOG_MAXNUM=0\r\n", 5, 6},
        {"CURRENT_LOG_MAXSIZE=abc\r\n", 5, 6},
        {"OTHER=1\r\nBACKUP_LOG_MAXNUM=3\r\n", 5, 3},
    };
    const std::wstring ini = Wstring_Format(L"C:\\lvlog_%lu_log.ini", GetCurrentProcessId());
    Remember(ini);
    for (const Case& c : cases) {
        // The second section repeats the size key with 9. No row expects 9, so a reader that
        // ignored section names would fail, most plainly in the last row, where CONFIG has no
        // size.
        WriteBytes(ini, std::string("[CONFIG]\r\n") + c.config + "[BACKUP_FILE_INDEX]\r\nCURRENT_LOG_MAXSIZE=9\r\n");
        Log_SetMaxFileSize(5);
        Log_SetMaxBackupCount(6);
        Log_Settings().settingsFilePath = ini;
        Log_ReadSettings();
        EXPECT_EQ(c.size, Log_Settings().maxFileSizeMb) << c.config;
        EXPECT_EQ(c.count, Log_Settings().maxBackupCount) << c.config;
    }
    // No settings file path: nothing is read.
    Log_SetMaxFileSize(5);
    Log_Settings().settingsFilePath.clear();
    WriteBytes(ini, "[CONFIG]\r\nCURRENT_LOG_MAXSIZE=77\r\n");
    Log_ReadSettings();
    EXPECT_EQ(5u, Log_Settings().maxFileSizeMb);
}

// ctest maps drive Y: of the private prefix onto this folder of C:.
const wchar_t kMappedFolder[] = L"C:\\lvlog_drive_y";
const wchar_t kMappedLetter = L'Y';

// The other process of the test below: saves backup numbers into the
// settings file that LVLOG_REWRITTEN names, rewriting it each time.
TEST_F(LogSettingsTest, DISABLED_SavesBackupNumbersForAnotherProcess)
{
    // Run by name from the next test; googletest passes over DISABLED_ tests in a normal run. The
    // file name arrives through the environment, so the test fails at once if started without it.
    wchar_t file[MAX_PATH] = {};
    ASSERT_NE(0u, GetEnvironmentVariableW(L"LVLOG_REWRITTEN", file, MAX_PATH));
    {
        LogLockGuard guard;
        Log_Settings().settingsFilePath = file;
    }
    for (int i = 0; i < 150; ++i) Log_SaveBackupIndex(Wstring_Format(L"LOG_%03d", i));
}

// Another process saves backup numbers, rewriting the settings file, while
// the set-up reads its limits: every read gets the file's limits, never a
// file met half rewritten (which would read as no limits at all).
TEST_F(LogSettingsTest, LimitsReadWhileAnotherProcessRewritesTheFileAreTheFiles)
{
    const std::wstring file = Wstring_Format(L"C:\\lvlog_%lu_rewritten.ini", GetCurrentProcessId());
    Remember(file);
    DeleteFileW(file.c_str());
    WritePrivateProfileStringW(L"CONFIG", L"CURRENT_LOG_MAXSIZE", L"3", file.c_str());
    WritePrivateProfileStringW(L"CONFIG", L"BACKUP_LOG_MAXNUM", L"40", file.c_str());
    // These entries, LOG_000 to LOG_199, include the 150 names the other process saves, so its
    // saves replace values already in the file.
    for (int i = 0; i < 200; ++i)
        WritePrivateProfileStringW(L"BACKUP_FILE_INDEX", Wstring_Format(L"LOG_%03d", i).c_str(), L"7", file.c_str());

    // Set before the start so that the new process gets it with its environment, and removed right
    // after so that nothing started later does.
    SetEnvironmentVariableW(L"LVLOG_REWRITTEN", file.c_str());
    HANDLE saver = StartAsAnotherProcess(L"LogSettingsTest.DISABLED_SavesBackupNumbersForAnotherProcess");
    SetEnvironmentVariableW(L"LVLOG_REWRITTEN", nullptr);
    ASSERT_NE(nullptr, saver) << GetLastError();
    int reads = 0, wrong = 0;
    const DWORD start = GetTickCount();
    // Reads for as long as the saver runs, at most two minutes. The unsigned difference stays
    // right even if the tick count wraps during the loop.
    while (WaitForSingleObject(saver, 0) == WAIT_TIMEOUT && GetTickCount() - start < 120000) {
        Log_ForgetSetup(); // every call reads the file
        const LogFileLimits limits = Log_ReusedFileLimits(file);
        ++reads;
        if (limits.maxSizeMb != 3 || limits.backupCount != 40) ++wrong;
    }
    // Starts at a value that is not success, so a failed exit code query cannot pass for 0. A
    // saver still running after the wait reports STILL_ACTIVE, which is not 0 either.
    DWORD code = 99;
    WaitForSingleObject(saver, 10000);
    GetExitCodeProcess(saver, &code);
    CloseHandle(saver);
    EXPECT_EQ(0u, code) << "the saving process";
    // LOG_149 is the last name the saver's loop writes, so its value shows that the loop ran to
    // its end.
    EXPECT_EQ(10151u, GetPrivateProfileIntW(L"BACKUP_FILE_INDEX", L"LOG_149", 0, file.c_str())) << "its last save";
    // Without a fair number of reads during the saves, zero wrong reads would prove nothing.
    EXPECT_GT(reads, 10);
    EXPECT_EQ(0, wrong) << "of " << reads << " reads";
}

TEST_F(LogSettingsTest, DriveSearchFindsTheFileOnlyOnAnotherDrive)
{
    if (GetFileAttributesW(L"Y:\\") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "drive Y: is mapped only under ctest";
    const std::wstring folder = kMappedFolder;
    const std::wstring path = UseLogFile(L"other");
    const std::wstring name = path.substr(3);
    const std::wstring onDrive = folder + L"\\" + name;
    Remember(onDrive);
    WriteBytes(onDrive, "");

    // C is tried first and lacks the file, Y has it, so the search stops there and the path keeps
    // Y rather than moving on to Z.
    g_fixedDrives = std::wstring(L"C") + kMappedLetter + L"Z"; // Z is fixed but tried after
    EXPECT_EQ(1, Log_FindLogDrive());
    EXPECT_EQ(std::wstring(1, kMappedLetter) + L":\\" + name, Log_GetFilePath());

    // Found there, the lines go there.
    FindLog();
    Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"on %c", kMappedLetter);
    EXPECT_EQ(1u, SplitLines(ReadBytes(onDrive)).size());
    EXPECT_FALSE(Exists(path));

    // The drive is no longer fixed: nothing found, the last fixed letter stays.
    g_fixedDrives = L"CDG";
    EXPECT_EQ(0, Log_FindLogDrive());
    EXPECT_EQ(g_fixedDrives.back(), Log_GetFilePath()[0]);

    g_fixedDrives.clear();
    EXPECT_EQ(0, Log_FindLogDrive());
}

TEST_F(LogSettingsTest, MissingFileIsSearchedAgainAfterSixtySeconds)
{
    // The search is due once more than 60000 ms have passed, computed as an unsigned difference.
    // From 0xFFFFFF00 to 60000 that is 256 + 60000 = 60256, so it runs; from 0xFFFFFF00 to
    // 0xFFFFFFFF it is 255, so it does not.
    struct Case {
        DWORD lastSearch;
        DWORD tick;
        bool searched;
    } const cases[] = {
        {1000, 61000, false},        // exactly 60 s: not yet
        {1000, 61001, true},
        {0xFFFFFF00u, 60000, true},  // the tick count wrapped
        {0xFFFFFF00u, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        const std::wstring path = UseLogFile(L"research");
        {
            LogLockGuard guard;
            Log_Settings().lastSearchTime = c.lastSearch;
        }
        WriteBytes(path, ""); // created after the last search
        g_tick = c.tick;
        // This one call both decides on the search and writes. When no search is due the file
        // still counts as missing, the line is dropped, and lastSearchTime keeps its old value.
        Log_Message(LOG_LEVEL_INFO, "f", "g", 1, L"x");
        EXPECT_EQ(c.searched ? 1u : 0u, SplitLines(ReadBytes(path)).size()) << c.tick;
        EXPECT_EQ(c.searched ? 1 : 0, Log_Settings().filePresent) << c.tick;
        EXPECT_EQ(c.searched ? c.tick : c.lastSearch, Log_Settings().lastSearchTime) << c.tick;
    }
}

} // namespace
} // namespace logtest
