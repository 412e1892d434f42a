/*
 * Checks that Log_Init gathers the log's set-up from its sources: the install folder in the
 * registry, the product's log.ini, the temp folder, the process name and the fixed drives.
 * LogInitTest redirects the machine key and builds a small product under C:, so a test changes one
 * source, calls Log_Init and reads Log_Settings(). LogInitChangeTest calls it repeatedly, since
 * results are reused between calls and a changed source must still be noticed. Registry writes
 * must come after the redirect is in place, and the log file must have been found before lines are
 * expected in it.
 */
#include "log/LogInit.h"

#include "LogFixture.h"
#include "ScratchRegistry.h"
#include "file/FileHelper.h"
#include "file/ProductPaths.h"
#include "registry/RegHelper.h"
#include "string/WstringHelper.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using namespace logtest;

const std::wstring kService = L"SYSTEM\\CurrentControlSet\\Services\\Tallomere";
const std::wstring kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// A closing backslash is added to D:\Product and not doubled when already there, while the bare
// name Product is joined as it stands. An empty folder returns false and leaves both outputs
// untouched, which lets a caller keep its former paths.
TEST(LogProductPaths, FromTheInstallFolder)
{
    struct Case {
        const wchar_t* folder;
        const wchar_t* settings;
        const wchar_t* x86;
    } cases[] = {
        {L"D:\\Product", L"D:\\Product\\config\\log.ini", L"D:\\Product\\x86\\"},
        {L"D:\\Product\\", L"D:\\Product\\config\\log.ini", L"D:\\Product\\x86\\"},
        {L"Product", L"Productconfig\\log.ini", L"Productx86\\"},
    };
    for (const Case& c : cases) {
        std::wstring settings, x86;
        EXPECT_TRUE(Log_ProductLogPaths(c.folder, settings, x86)) << c.folder;
        EXPECT_EQ(c.settings, settings) << c.folder;
        EXPECT_EQ(c.x86, x86) << c.folder;
    }
    std::wstring settings = L"old", x86 = L"old";
    EXPECT_FALSE(Log_ProductLogPaths(L"", settings, x86));
    EXPECT_EQ(L"old", settings);
    EXPECT_EQ(L"old", x86);
}

// The log fixture (fake clock and drive probe, fresh settings) with the
// machine key redirected and a product installed under C:.
class LogInitTest : public LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        // Must exist before the first Put call below, or the values would go to the real machine
        // key.
        m_machine.reset(new ScratchMachineKey);
        m_product = Wstring_Format(L"C:\\lvinit_%lu\\", GetCurrentProcessId());
        CreateDirectoryW(m_product.c_str(), nullptr);
        CreateDirectoryW((m_product + L"config").c_str(), nullptr);
        ScratchMachineKey::PutDword(kService, L"UninstallType", 2);
        // The install folder is taken from this path: the part before uninstall.exe is where
        // config\log.ini and x86 are expected.
        ScratchMachineKey::PutString(kService, L"UninstallExe", m_product + L"uninstall.exe");
    }
    void TearDown() override
    {
        // RemoveDirectoryW removes empty folders only, so the file goes first, then config, then
        // the product. The set-up is undone in reverse, with the fixture's own part last.
        DeleteFileW(SettingsFile().c_str());
        RemoveDirectoryW((m_product + L"config").c_str());
        RemoveDirectoryW(m_product.c_str());
        m_machine.reset();
        LogTest::TearDown();
    }
    std::wstring SettingsFile() const { return m_product + L"config\\log.ini"; }

    std::unique_ptr<ScratchMachineKey> m_machine;
    std::wstring m_product;
};

TEST_F(LogInitTest, FollowsTheProductsLogIni)
{
    WriteBytes(SettingsFile(), "[CONFIG]\r\nCURRENT_LOG_MAXSIZE=5000\r\nBACKUP_LOG_MAXNUM=77\r\n");
    const std::wstring path = UseLogFile(L"init");
    WriteBytes(path, "");
    // Set before Log_Init and different from the file's numbers, so the checks tell which source
    // won. The 5000 is also beyond what the setter accepts.
    Log_SetMaxFileSize(20);
    Log_SetMaxBackupCount(10);
    // Comes back below as lastSearchTime: the set-up counts as a search, so the wait for the next
    // one starts here.
    g_tick = 4242;

    Log_Init(path.c_str());

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    LogLockGuard guard;
    const LogSettings& s = Log_Settings();
    EXPECT_EQ(SettingsFile(), s.settingsFilePath);
    EXPECT_EQ(m_product + L"x86\\", s.x86Folder);
    EXPECT_EQ(std::wstring(temp), s.tempFolder);
    EXPECT_EQ(5000u, s.maxFileSizeMb) << "the settings file wins over the setters";
    EXPECT_EQ(77u, s.maxBackupCount);
    EXPECT_EQ(path, s.logPath);
    EXPECT_EQ(1, s.filePresent);
    EXPECT_EQ(4242u, s.lastSearchTime);
}

TEST_F(LogInitTest, FindsTheDriveThatHoldsTheLog)
{
    const std::wstring path = UseLogFile(L"drive");
    // None of these drives holds the file, so the path ends on the last one tried, with its drive
    // letter alone changed.
    g_fixedDrives = L"CEG";
    Log_Init(path.c_str());
    EXPECT_EQ(0, Log_Settings().filePresent);
    EXPECT_EQ(L'G', Log_GetFilePath()[0]) << "the last fixed drive tried";
    EXPECT_EQ(path.substr(1), Log_GetFilePath().substr(1));

    // The create flag counts the file as present without a search.
    Log_SetCreateFile(1);
    Log_Init(path.c_str());
    EXPECT_EQ(1, Log_Settings().filePresent);
    EXPECT_EQ(path, Log_GetFilePath());
    Log_Init(nullptr);
    EXPECT_EQ(path, Log_GetFilePath()) << "no path keeps the one in use";
    // Left on, the flag would count the file as present without a search, and the part below would
    // prove nothing about drive Y.
    Log_SetCreateFile(0);

    if (GetFileAttributesW(L"Y:\\") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "drive Y: is mapped only under ctest";
    // One file, two names: the search sees it as Y:\name, while the test creates and later removes
    // it through the folder on C: that Y is mapped to.
    const std::wstring onY = L"Y:" + path.substr(2);
    WriteBytes(L"C:\\lvlog_drive_y" + path.substr(2), "");
    Remember(L"C:\\lvlog_drive_y" + path.substr(2));
    g_fixedDrives = L"CYZ";
    g_tick += 1001; // the set of fixed drives is looked at again after a second
    Log_Init(path.c_str());
    EXPECT_EQ(1, Log_Settings().filePresent);
    EXPECT_EQ(onY, Log_GetFilePath());
}

// With the per-process flag set, the process name replaces the rest of the file name after LOG_,
// and the folder stays. The name is cut so that the whole path fits: 3 for C:\, 4 for LOG_, 116 of
// the name and 4 for .txt make 127 characters. Names of 200 and 300 letters therefore end in the
// same path.
TEST_F(LogInitTest, PerProcessPathNamesTheProcess)
{
    Log_SetPerProcessFile(1);
    struct Case {
        std::wstring program;
        std::wstring logPath;
    } cases[] = {
        {L"C:\\apps\\host.exe", L"C:\\LOG_host.txt"},
        {L"C:\\apps\\" + std::wstring(200, L'h') + L".exe", L"C:\\LOG_" + std::wstring(116, L'h') + L".txt"},
        {L"C:\\apps\\" + std::wstring(300, L'h') + L".exe", L"C:\\LOG_" + std::wstring(116, L'h') + L".txt"},
    };
    for (const Case& c : cases) {
        Log_SetProcessName(c.program.c_str());
        Log_Init(L"C:\\LOG_LUMIVEX_NOTIFY.txt");
        EXPECT_EQ(c.logPath, Log_GetFilePath());
    }
    EXPECT_EQ(127u, Log_GetFilePath().size());

    // Without the per-process name, a given path is kept within its room.
    Log_SetPerProcessFile(0);
    // The path given has 1503 characters, of which the first 1022 are kept.
    Log_Init((L"C:\\" + std::wstring(1500, L'l')).c_str());
    EXPECT_EQ(1022u, Log_GetFilePath().size());
}

TEST_F(LogInitTest, EmptyInstallFolderKeepsTheProductPaths)
{
    // An empty value stands for an install folder that cannot be told. The two product paths set
    // by hand below must survive Log_Init, while the temp folder, which does not depend on the
    // product, is still filled in.
    ScratchMachineKey::PutString(kService, L"UninstallExe", L"");
    {
        LogLockGuard guard;
        Log_Settings().settingsFilePath = L"C:\\kept\\config\\log.ini";
        Log_Settings().x86Folder = L"C:\\kept\\x86\\";
    }
    Log_Init(UseLogFile(L"empty").c_str());
    EXPECT_EQ(L"C:\\kept\\config\\log.ini", Log_Settings().settingsFilePath);
    EXPECT_EQ(L"C:\\kept\\x86\\", Log_Settings().x86Folder);
    EXPECT_FALSE(Log_Settings().tempFolder.empty());
}

// The registry helpers log the strings they write and the lists they read.
TEST_F(LogInitTest, RegistryWritesAndListReadsAreLogged)
{
    const std::wstring path = UseLogFile(L"registry");
    WriteBytes(path, "");
    // The helpers' lines reach the file only once the log has been found, so this precedes the
    // first registry write.
    FindLog();
    const std::wstring key = L"Test\\Logged";
    ASSERT_EQ(1, Reg_String_Set(HKEY_LOCAL_MACHINE, key.c_str(), L"name", L"value"));
    // A null string is refused with 0 and logs nothing, here and in the direct call below. That is
    // why three lines are expected in all: two from the one successful write and one from the list
    // read.
    EXPECT_EQ(0, Reg_String_Set(HKEY_LOCAL_MACHINE, key.c_str(), L"name", nullptr));
    HKEY open = Reg_OpenKeyForWrite(HKEY_LOCAL_MACHINE, key.c_str());
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(0, RegOpt_RegSetValueString(open, L"name", nullptr));
    RegCloseKey(open);
    // The explicit length keeps the embedded nulls, which a plain literal would lose after the
    // first a. The five characters take 10 bytes, logged as iValueLen=10; the joined text a;b has
    // len=3 and comes from two strings.
    ScratchMachineKey::PutMulti(key, L"list", std::wstring(L"a\0b\0\0", 5));
    std::wstring joined;
    int count = 0;
    ASSERT_EQ(1, Reg_Multi_String_Get(HKEY_LOCAL_MACHINE, key.c_str(), L"list", joined, &count));

    const std::vector<std::string> lines = SplitLines(ReadBytes(path));
    ASSERT_EQ(3u, lines.size());
    const char* expected[] = {
        "RegOpt_RegSetValueString],lpValueName = name, lpcszValue = value",
        "RegOpt_RegSetValueString],RegSetValueEx = 0",
        "Reg_Multi_String_Get],szValue=a;b,tBuffer=a;b[len=3,nStringCount=2,iValueLen=10]",
    };
    for (size_t i = 0; i < 3; ++i) {
        const std::string& line = lines[i];
        EXPECT_NE(std::string::npos, line.find(" RegHelper ")) << line;
        // The position found must be the line's length less the text's length, so the line has to
        // end with the expected text; what precedes it, such as the time, is left open.
        EXPECT_EQ(line.size() - strlen(expected[i]), line.rfind(expected[i])) << line;
    }
}

// The set-up reuses what the last call found; a change of any input between
// two calls is still seen by the next one.
class LogInitChangeTest : public LogInitTest {
protected:
    void SetUp() override
    {
        LogInitTest::SetUp();
        // Every key the install folder is read from exists, so it can be watched.
        ScratchMachineKey::PutString(kCurrentVersion, L"ProgramFilesDir", L"C:\\Program Files");
        g_fixedDrives = L"CY";
        m_path = UseLogFile(L"change");
        WriteBytes(m_path, "");
    }
    // Puts the limits back to 20 and 10 before the set-up. A limit left over from an earlier call
    // thus cannot pass for one just applied, and seeing 20 or 10 afterwards means that the file
    // gave none.
    void Init()
    {
        Log_SetMaxFileSize(20);
        Log_SetMaxBackupCount(10);
        Log_Init(m_path.c_str());
    }
    static void ExpectLimits(unsigned size, unsigned count, const char* when)
    {
        LogLockGuard guard;
        EXPECT_EQ(size, Log_Settings().maxFileSizeMb) << when;
        EXPECT_EQ(count, Log_Settings().maxBackupCount) << when;
    }
    std::wstring m_path;
};

TEST_F(LogInitChangeTest, LogIniEdits)
{
    WriteBytes(SettingsFile(), "[CONFIG]\r\nCURRENT_LOG_MAXSIZE=5000\r\nBACKUP_LOG_MAXNUM=77\r\n");
    Init();
    ExpectLimits(5000, 77, "first call");
    // The file is unchanged, yet its limits must be applied again, because Init has just set them
    // back to 20 and 10.
    Init();
    ExpectLimits(5000, 77, "nothing changed");
    // Same size, other numbers, written right after the last read.
    WriteBytes(SettingsFile(), "[CONFIG]\r\nCURRENT_LOG_MAXSIZE=6000\r\nBACKUP_LOG_MAXNUM=88\r\n");
    Init();
    ExpectLimits(6000, 88, "same size");
    WriteBytes(SettingsFile(), "[CONFIG]\r\nBACKUP_LOG_MAXNUM=9\r\n");
    Init();
    // The key that is gone falls back to the setter's 20, not to the 6000 read last time.
    ExpectLimits(20, 9, "size key removed");
    DeleteFileW(SettingsFile().c_str());
    Init();
    ExpectLimits(20, 10, "file removed");
}

TEST_F(LogInitChangeTest, InstallFolderChangedOrRemoved)
{
    Init();
    EXPECT_EQ(SettingsFile(), Log_Settings().settingsFilePath);

    const std::wstring other = m_product + L"other\\";
    CreateDirectoryW(other.c_str(), nullptr);
    CreateDirectoryW((other + L"config").c_str(), nullptr);
    WriteBytes(other + L"config\\log.ini", "[CONFIG]\r\nCURRENT_LOG_MAXSIZE=300\r\nBACKUP_LOG_MAXNUM=3\r\n");
    // Nothing but this registry value tells the set-up of the move; both product paths and the
    // limits must follow it.
    ScratchMachineKey::PutString(kService, L"UninstallExe", other + L"uninstall.exe");
    Init();
    EXPECT_EQ(other + L"config\\log.ini", Log_Settings().settingsFilePath);
    EXPECT_EQ(other + L"x86\\", Log_Settings().x86Folder);
    ExpectLimits(300, 3, "other product");

    // No values at all: the folder above the test program's, as a fresh look-up finds it.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_LOCAL_MACHINE, kService.c_str()));
    std::wstring settings, x86;
    // Looked up after the values are deleted, so the expected paths come from the same fallback
    // that Init is about to use.
    ASSERT_TRUE(Log_ProductLogPaths(Path_GetInstallDir(), settings, x86));
    Init();
    EXPECT_EQ(settings, Log_Settings().settingsFilePath);
    EXPECT_EQ(x86, Log_Settings().x86Folder);
    ExpectLimits(20, 10, "fallback folder");

    // TearDown knows only the fixture's own folders and could not remove the product folder with
    // this one still in it.
    DeleteFileW((other + L"config\\log.ini").c_str());
    RemoveDirectoryW((other + L"config").c_str());
    RemoveDirectoryW(other.c_str());
}

// With the values in the CurrentVersion key alone, the first look-up copies them to the service
// key, and that write is logged. The log is found beforehand so that the line is not lost.
TEST_F(LogInitChangeTest, ValuesCopiedToTheServiceKeyAreLoggedOnce)
{
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_LOCAL_MACHINE, kService.c_str()));
    ScratchMachineKey::PutDword(kCurrentVersion, L"UninstallType", 2);
    ScratchMachineKey::PutString(kCurrentVersion, L"UninstallExe", m_product + L"uninstall.exe");
    FindLog();
    Init();
    Init();
    EXPECT_EQ(SettingsFile(), Log_Settings().settingsFilePath);
    size_t writes = 0;
    for (const std::string& line : SplitLines(ReadBytes(m_path)))
        if (line.find("RegOpt_RegSetValueString],lpValueName = UninstallExe") != std::string::npos) ++writes;
    EXPECT_EQ(1u, writes) << "the second call finds the copy in the service key";
}

TEST_F(LogInitChangeTest, LogFileRemovedOrMadeOnAnotherDrive)
{
    Init();
    EXPECT_EQ(1, Log_Settings().filePresent);
    DeleteFileW(m_path.c_str());
    Init();
    EXPECT_EQ(0, Log_Settings().filePresent);
    // With the file gone from C:, the search goes on to Y and the path stays there, so a later
    // call must be able to bring it back to C:.
    EXPECT_EQ(L'Y', Log_GetFilePath()[0]) << "the last fixed drive tried";

    if (GetFileAttributesW(L"Y:\\") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "drive Y: is mapped only under ctest";
    const std::wstring backing = L"C:\\lvlog_drive_y" + m_path.substr(2);
    WriteBytes(backing, "");
    Remember(backing);
    Init();
    EXPECT_EQ(1, Log_Settings().filePresent);
    EXPECT_EQ(L"Y:" + m_path.substr(2), Log_GetFilePath());
    // Back on C: the first fixed drive wins again.
    WriteBytes(m_path, "");
    Init();
    EXPECT_EQ(m_path, Log_GetFilePath());
}

TEST_F(LogInitChangeTest, LogMissingDuringARotationIsWaitedFor)
{
    Init();
    ASSERT_EQ(1, Log_Settings().filePresent);
    // Another process rotates the log: under the rotation's mutex the file
    // moves away, and the new one comes a little later.
    HANDLE rotation = CreateMutexW(nullptr, TRUE, Log_RotationMutexName(m_path).c_str());
    ASSERT_NE(nullptr, rotation);
    const std::wstring moved = m_path + L".moved";
    Remember(moved);
    ASSERT_TRUE(MoveFileExW(m_path.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING));
    std::thread init([this] { Init(); });
    // Gives the other thread time to look for the file while it is missing.
    Sleep(100);
    // The file must be back before the mutex is released. In the other order the set-up could go
    // on, find nothing on C: and leave the path on drive Y.
    WriteBytes(m_path, "");
    ReleaseMutex(rotation);
    // Joined before the handle is closed and the settings are read, so the checks see the finished
    // set-up.
    init.join();
    CloseHandle(rotation);
    EXPECT_EQ(1, Log_Settings().filePresent);
    EXPECT_EQ(m_path, Log_GetFilePath()) << "the path stays on its drive";
}

} // namespace
