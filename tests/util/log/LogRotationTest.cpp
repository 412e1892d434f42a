// Rotation of a full log into a numbered backup, its archiving by the
// archiver double, and the backup numbers in the settings file.
#include "RotationFixture.h"

#include "CrashReport.h"
#include "log/LogArchive.h"
#include "file/FileHelper.h"
#include "string/WstringHelper.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>

namespace logtest {
namespace {

// Follows one backup through its whole way: the logged line finds a full log, the old text moves
// to backup 0 in the x86 folder, the archiver packs it there, and the archive lands in the temp
// folder while both files in the x86 folder go away.
TEST_F(LogRotation, FullLogMovesToABackupThatEndsArchivedInTheTempFolder)
{
    // The per-thread crash handlers only count once the process-wide ones are in.
    if (!CrashReport_Installed()) {
        CrashInstallInfo info = {};
        info.size = sizeof info;
        ASSERT_EQ(CRASH_OK, CrashReport_Install(&info));
    }
    // Taken before the rotation because the count runs on across the process; only its rise by one
    // for the archiving thread is checked at the end.
    const unsigned threadInstalls = CrashReport_ThreadInstalls();
    const std::string old = OldText(kMb, 'o');
    PrepareLog(old);

    Line(L"after rotation");

    const std::vector<std::string> lines = SplitLines(ReadBytes(m_logPath));
    EXPECT_EQ("\xEF\xBB\xBF", ReadBytes(m_logPath).substr(0, 3));
    ASSERT_EQ(1u, lines.size());
    // SplitLines drops the byte-order mark, so the first line compares from its prefix on.
    EXPECT_EQ(LinePrefix("LOGDEFAULT", g_tick) + "[0005 r.cpp Rotate],after rotation", lines[0]);
    // The settings file holds the number of the next backup, so it reads 1 once backup 0 is taken.
    EXPECT_EQ(1u, StoredIndex());

    // Archiving runs on its own thread. The new log and the stored number can be checked at once,
    // but the archiver's record and the files it leaves only after this wait.
    ASSERT_TRUE(WaitForArchivers());
    const std::vector<ArchiverCall> calls = ArchiverCalls();
    ASSERT_EQ(1u, calls.size());
    // The archiver is given its folder without the closing backslash that m_x86 carries.
    EXPECT_EQ(Narrow(m_x86.substr(0, m_x86.size() - 1)), calls[0].folder);
    // Compared as a whole, so the quotes around both paths and the space at the end count too.
    EXPECT_EQ(Narrow(L"Rar.exe a -k \"" + m_x86 + Backup(0) + L".rar\" \"" + m_x86 + Backup(0) + L".txt\" "),
              calls[0].command);
    EXPECT_EQ(Archived(old), ReadBytes(m_temp + Backup(0) + L".rar")) << "the archive holds the old text";
    EXPECT_FALSE(Exists(m_x86 + Backup(0) + L".txt"));
    EXPECT_FALSE(Exists(m_x86 + Backup(0) + L".rar"));
    EXPECT_TRUE(g_debugOutput.empty()) << Debug();
    EXPECT_EQ(threadInstalls + 1, CrashReport_ThreadInstalls());
    EXPECT_EQ(0u, CrashReport_ThreadsCovered()) << "the thread removes its handlers";
    EXPECT_EQ(0u, CrashReport_LastThreadFlags());
}

// The file's base name gives both the backup's name and its key in the settings file, so the error
// file has its own count beside the log's: TalError_00000 is archived and the entry TalError
// becomes 1.
TEST_F(LogRotation, ErrorFileRotatesTheSameWay)
{
    const std::wstring errorFile = L"C:\\TalError.txt";
    // Must come before the write below: a failed ASSERT leaves the test at once, with the file
    // that was there untouched.
    ASSERT_FALSE(Exists(errorFile)) << "a stray error file would be rotated";
    Remember(errorFile);
    const std::string old = OldText(kMb, 'e');
    WriteBytes(errorFile, old);
    Log_ErrorMessage(L"%s", L"after rotation");
    ASSERT_TRUE(WaitForArchivers());
    EXPECT_EQ(Archived(old), ReadBytes(m_temp + L"TalError_00000.rar"));
    // The default of 0 stands for a missing entry, so a 1 can only come from a stored number.
    EXPECT_EQ(1u, GetPrivateProfileIntW(L"BACKUP_FILE_INDEX", L"TalError", 0, m_settingsFile.c_str()));
    EXPECT_EQ(1u, SplitLines(ReadBytes(errorFile)).size());
}

// A stored number other than 0 wins over the one in memory, and a result not below the slot count
// becomes 0. With 7 stored, 2 in memory and 10 slots, 7 is used and 8 stored; with 10 stored, 0 is
// used and 1 stored.
TEST_F(LogRotation, BackupNumbersFromTheSettingsFile)
{
    struct Case {
        const char* stored; // null: no entry
        unsigned slots;
        unsigned inMemory;
        unsigned expected;
        UINT storedAfter;
    } cases[] = {
        {nullptr, 10, 10001, 0, 1},       // 10001 is not below 10
        {"10", 10, 10001, 0, 1},          // an entry at the slot count starts again
        {"0", 10, 3, 3, 4},               // 0 counts as no entry
        {"7", 10, 2, 7, 8},
        {nullptr, 20000, 10001, 10001, 10002},
        {"-1", 10, 4, 0, 1},              // reads as a huge unsigned number
    };
    for (const Case& c : cases) {
        // Each case ends by saving a number. Left in place, the 8 stored by the "7" case would be
        // read by the next one, which needs a file without an entry.
        DeleteFileW(m_settingsFile.c_str());
        if (c.stored) WritePrivateProfileStringW(L"BACKUP_FILE_INDEX", m_base.c_str(),
                                                 Wstring_Format(L"%S", c.stored).c_str(), m_settingsFile.c_str());
        {
            LogLockGuard guard;
            Log_Settings().maxBackupCount = c.slots;
            Log_Settings().backupNumber = c.inMemory;
        }
        EXPECT_EQ(c.expected, Log_GetBackupIndex(m_base)) << (c.stored ? c.stored : "none") << "/" << c.slots;
        Log_SaveBackupIndex(m_base);
        // One above the number just chosen, not above the one the case put in memory: the "7" case
        // stores 8, not 3.
        EXPECT_EQ(c.storedAfter, StoredIndex()) << (c.stored ? c.stored : "none") << "/" << c.slots;
    }
    EXPECT_TRUE(g_debugOutput.empty()) << Debug();

    // A settings file that cannot be written: reported, the number in memory goes on.
    {
        LogLockGuard guard;
        // The folder does not exist, and Windows creates a missing settings file but not a missing
        // folder, so the write fails.
        Log_Settings().settingsFilePath = m_root + L"missing\\log.ini";
        Log_Settings().backupNumber = 5;
    }
    Log_SaveBackupIndex(m_base);
    EXPECT_TRUE(Reported(L"set index error!![Ret:0;index:6;name:" + m_base + L"]")) << Debug();
    // With no entry to read, the number comes from memory, which went from 5 to 6 although the
    // write failed.
    EXPECT_EQ(6u, Log_GetBackupIndex(m_base));
}

// Calls the thread's function directly, so its result and its report are there on return with
// nothing to wait for. The archive name is left empty, and the function ends before it starts an
// archiver.
TEST_F(LogRotation, ArchivingThreadWithoutNameOrFolderEnds)
{
    LogArchiveJob* job = new LogArchiveJob; // the thread owns its request
    job->x86Folder = m_x86;
    EXPECT_EQ(0u, Log_ArchiveThread(job));
    EXPECT_TRUE(Reported(L"thread param is NULL[rar:;path:" + m_x86 + L"]!")) << Debug();
    EXPECT_FALSE(Exists(m_record));
}

// The number in memory begins at 10001. With 20000 slots that is a valid number and is used as it
// stands, where a count of 10 would turn it into 0.
TEST_F(LogRotation, HugeSlotCountNamesTheBackupWithAllItsDigits)
{
    {
        LogLockGuard guard;
        Log_Settings().maxBackupCount = 20000;
    }
    PrepareLog(OldText(kMb, 'h'));
    Line(L"x");
    ASSERT_TRUE(WaitForArchivers());
    EXPECT_TRUE(Exists(m_temp + m_base + L"_10001.rar"));
    EXPECT_EQ(10002u, StoredIndex());
}

// The size is measured before the line is written. At kMb - 1 bytes the line still goes into the
// old file, although it carries the file past the limit.
TEST_F(LogRotation, OneByteBelowTheLimitDoesNotRotate)
{
    const std::string old = OldText(kMb - 1, 'b');
    PrepareLog(old);
    Line(L"appended");
    const std::string now = ReadBytes(m_logPath);
    EXPECT_EQ(old, now.substr(0, old.size()));
    EXPECT_GT(now.size(), old.size());
    EXPECT_FALSE(Exists(m_settingsFile)) << "no backup number stored";
    EXPECT_FALSE(Exists(m_record)) << "no archiver started";
}

// Each line finds the log full and tries to rotate it. Without a folder for the backup the attempt
// is reported and given up, and the line goes to the end of the full file.
TEST_F(LogRotation, WithoutX86FolderTheLogKeepsGrowing)
{
    {
        LogLockGuard guard;
        Log_Settings().x86Folder.clear();
        // Without a settings file no entry can override the number in memory, which the last check
        // reads.
        Log_Settings().settingsFilePath.clear();
    }
    const std::string old = OldText(kMb, 'n');
    PrepareLog(old);
    Line(L"one");
    Line(L"two");
    // Cuts off the old text so that only the new lines are counted. Had the log been rotated it
    // would be shorter than the old text, and substr would throw.
    const std::vector<std::string> lines = SplitLines(ReadBytes(m_logPath).substr(old.size()));
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[1].find(",two"));
    EXPECT_EQ(2, std::count(g_debugOutput.begin(), g_debugOutput.end(), L"rar path is null!")) << Debug();
    LogLockGuard guard;
    EXPECT_EQ(2u, Log_Settings().backupNumber) << "numbers 0 and 1 taken and advanced in memory only";
}

TEST_F(LogRotation, RefusedMoveFallsBackToTheDriveRoot)
{
    // A folder in the way of the backup makes the move fail with access denied.
    ASSERT_TRUE(CreateDirectoryW((m_x86 + Backup(0) + L".txt").c_str(), nullptr));
    // The fallback is the root of the drive; the test remembers the file because it lies outside
    // the test's own folders.
    const std::wstring atRoot = L"C:\\" + Backup(0) + L".txt";
    Remember(atRoot);
    const std::string first = OldText(kMb, 'r');
    PrepareLog(first);
    Line(L"first");
    ASSERT_TRUE(WaitForArchivers());

    // Ret:1 tells that the second move, to the root, succeeded, while error 5 is still the one of
    // the refused first move.
    EXPECT_TRUE(Reported(Wstring_Format(L"mov Ret:1;errNo:%d;file_old:%s;file_new:%s", 5, m_logPath.c_str(),
                                        atRoot.c_str())))
        << Debug();
    // The next rotation moves into the x86 folder again.
    const std::string second = OldText(kMb, 's');
    // Fills the fresh log up again, so that the next line meets a full file.
    WriteBytes(m_logPath, second);
    Line(L"second");
    ASSERT_TRUE(WaitForArchivers());

    const std::vector<ArchiverCall> calls = ArchiverCalls();
    ASSERT_EQ(2u, calls.size());
    // Only the text went to the root. The archive is still made in the x86 folder, so the two
    // paths in the command lie in different folders.
    EXPECT_EQ(Narrow(L"Rar.exe a -k \"" + m_x86 + Backup(0) + L".rar\" \"" + atRoot + L"\" "), calls[0].command);
    // The number advanced after the fallback too, so this backup has a new name and the folder in
    // the way of backup 0 no longer matters.
    EXPECT_EQ(Narrow(L"Rar.exe a -k \"" + m_x86 + Backup(1) + L".rar\" \"" + m_x86 + Backup(1) + L".txt\" "),
              calls[1].command);
    EXPECT_EQ(Archived(first), ReadBytes(m_temp + Backup(0) + L".rar"));
    EXPECT_EQ(Archived(second), ReadBytes(m_temp + Backup(1) + L".rar"));
    EXPECT_FALSE(Exists(atRoot));
}

// A missing target folder fails with "path not found", and here the log stays where it is instead
// of going to the drive root. The file stays full, so each of the lines tries the move again and
// counts one more failure.
TEST_F(LogRotation, FailedMovesAreReportedAtTheFirstAndEveryThousandth)
{
    {
        LogLockGuard guard;
        Log_Settings().x86Folder = m_root + L"missing\\";
        Log_Settings().settingsFilePath.clear();
        // With one slot each attempt uses backup 0, so the expected text differs only in the count
        // at its start.
        Log_Settings().maxBackupCount = 1;
    }
    PrepareLog(OldText(kMb, 'f'));
    // 1001 is the smallest number of lines that brings the second report; 1000 would end with the
    // first one alone.
    for (int i = 0; i < 1001; ++i) Line(L"stays");
    std::vector<std::wstring> reports;
    // Reports of a failed move start with the count in brackets; other debugger output is left
    // out.
    for (const std::wstring& text : g_debugOutput)
        if (text[0] == L'[') reports.push_back(text);
    ASSERT_EQ(2u, reports.size()) << Debug();
    // The report gives the backup by its file name alone, without the folder.
    const std::wstring tail = Wstring_Format(L"]Ret:0;errNo:%d;file_old:%s;file_new:%s", ERROR_PATH_NOT_FOUND,
                                             m_logPath.c_str(), (Backup(0) + L".txt").c_str());
    // Expects the count of failed moves to stand at zero when the test begins.
    EXPECT_EQ(L"[1" + tail, reports[0]);
    EXPECT_EQ(L"[1001" + tail, reports[1]);
    EXPECT_EQ(1001u, SplitLines(ReadBytes(m_logPath).substr(kMb)).size()) << "every line still reaches the full file";
}

// The backup text may go only once a new archive holds it. The cases take that away in four ways:
// no archive made, a truncated one, only an old one of the same name, and no archiver to start.
TEST_F(LogRotation, WithoutANewArchiveTheBackupTextStays)
{
    struct Case {
        const wchar_t* mode;
        bool staleArchive;
        bool archiverPresent;
        int started;
    } cases[] = {
        {L"none", false, true, 1},
        {L"truncated", false, true, 1},
        {L"none", true, true, 1},
        {L"archive", false, false, 0},
    };
    unsigned number = 0;
    for (const Case& c : cases) {
        g_debugOutput.clear();
        SetEnvironmentVariableW(L"LVRAR_MODE", c.mode);
        // Nothing puts the archiver back, so this case has to stay the last one.
        if (!c.archiverPresent) DeleteFileW((m_x86 + L"Rar.exe").c_str());
        const std::wstring archive = m_x86 + Backup(number) + L".rar";
        // Puts an archive with an old write time at the very path the archiver should fill. A test
        // for the name alone would take it for the new archive and let the text be deleted.
        if (c.staleArchive) {
            WriteBytes(archive, "stale");
            HANDLE file = CreateFileW(archive.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            FILETIME old = {0x10000000, 0x01C00000};
            SetFileTime(file, nullptr, nullptr, &old);
            CloseHandle(file);
        }
        const std::string text = OldText(kMb, 'a');
        PrepareLog(text);
        Line(L"x");
        ASSERT_TRUE(WaitForArchivers());
        const std::string label =
            Narrow(c.mode) + (c.staleArchive ? " stale" : "") + (c.archiverPresent ? "" : " missing");
        EXPECT_EQ(text, ReadBytes(m_x86 + Backup(number) + L".txt")) << label;
        EXPECT_FALSE(Exists(m_temp + Backup(number) + L".rar")) << label;
        const std::wstring command =
            L"Rar.exe a -k \"" + archive + L"\" \"" + m_x86 + Backup(number) + L".txt\" ";
        bool reported = false;
        for (const std::wstring& t : g_debugOutput)
            reported |= t.find(Wstring_Format(L";CreateProcessRet:%d;cmd:[%s];rar path:%s", c.started,
                                              command.c_str(), m_x86.c_str())) != std::wstring::npos;
        EXPECT_TRUE(reported) << label << "\n" << Debug();
        if (!c.archiverPresent) {
            EXPECT_TRUE(Reported(Wstring_Format(L"create process errNo:%d;cmd:[%s]", ERROR_FILE_NOT_FOUND,
                                                command.c_str())))
                << Debug();
        }
        // A number is used up even when archiving fails, so the case at position n finds its files
        // under backup n.
        ++number;
    }
}

TEST_F(LogRotation, TempFolderFallsBackToTheWindowsTemp)
{
    const std::wstring windowsTemp = Path_GetWindowsDir() + L"temp\\";
    // The result does not matter: the call fails when the folder is already there, which is just
    // as good.
    CreateDirectoryW(windowsTemp.c_str(), nullptr);
    unsigned number = 0;
    // Neither value names a usable temp folder: the first is empty, the second a lone backslash.
    for (const wchar_t* lookup : {L"", L"\\"}) {
        {
            LogLockGuard guard;
            Log_Settings().tempFolder = lookup;
        }
        const std::wstring landed = windowsTemp + Backup(number) + L".rar";
        Remember(landed);
        const std::string text = OldText(kMb, 'w');
        PrepareLog(text);
        Line(L"x");
        ASSERT_TRUE(WaitForArchivers());
        EXPECT_EQ(Archived(text), ReadBytes(landed)) << "lookup \"" << Narrow(lookup) << "\"";
        ++number;
    }
}

// The text is deleted because the archive is complete, whether or not that archive can then be
// moved. What stays in the x86 folder is the archive alone.
TEST_F(LogRotation, ArchiveThatCannotMoveStaysInTheX86Folder)
{
    const std::wstring missingTemp = m_root + L"gone\\";
    {
        LogLockGuard guard;
        Log_Settings().tempFolder = missingTemp;
    }
    const std::string text = OldText(kMb, 'm');
    PrepareLog(text);
    Line(L"x");
    ASSERT_TRUE(WaitForArchivers());
    const std::wstring archive = m_x86 + Backup(0) + L".rar";
    EXPECT_EQ(Archived(text), ReadBytes(archive));
    EXPECT_FALSE(Exists(m_x86 + Backup(0) + L".txt"));
    EXPECT_TRUE(Reported(L"backpath:" + missingTemp + Backup(0) + L".rar;")) << Debug();
    EXPECT_TRUE(Reported(L"rar:" + archive)) << Debug();
}

TEST_F(LogRotation, BackupStillBeingArchivedIsNotReplaced)
{
    {
        LogLockGuard guard;
        Log_Settings().maxBackupCount = 1; // every backup is number 0
    }
    SetEnvironmentVariableW(L"LVRAR_MODE", L"sleep");
    // Has to outlast the second fill and line below; if the archiver finished earlier, backup 0
    // would be free and the move would succeed.
    SetEnvironmentVariableW(L"LVRAR_SLEEP_MS", L"2500");
    const std::string first = OldText(kMb, '1');
    PrepareLog(first);
    Line(L"first");
    const std::string second = OldText(kMb, '2');
    WriteBytes(m_logPath, second);
    Line(L"while archiving");

    EXPECT_EQ(second, ReadBytes(m_logPath).substr(0, second.size())) << "the log stays and takes the line";
    ASSERT_TRUE(WaitForArchivers());
    // The second rotation is refused with "busy" instead of replacing the text the archiver is
    // still reading.
    EXPECT_TRUE(Reported(Wstring_Format(L"[1]Ret:0;errNo:%d;", ERROR_BUSY))) << Debug();
    EXPECT_EQ(Archived(first), ReadBytes(m_temp + Backup(0) + L".rar"));

    // Without the variable the archiver goes back to its usual mode and no longer sleeps.
    SetEnvironmentVariableW(L"LVRAR_MODE", nullptr);
    // The log is still full, so this line tries the rotation again and now finds backup 0 free.
    Line(L"later");
    ASSERT_TRUE(WaitForArchivers());
    const std::string archived = ReadBytes(m_temp + Backup(0) + L".rar");
    // Compares only the beginning, because the line "while archiving" follows the second text in
    // the same archive.
    EXPECT_EQ(Archived(second), archived.substr(0, Archived(second).size())) << "retried by a later line";
}

TEST_F(LogRotation, RotationOfAnotherProcessIsMeasuredAgain)
{
    PrepareLog(OldText(kMb, 'p'));
    // Another process holds the file's rotation and rotates it meanwhile.
    HANDLE other = CreateMutexW(nullptr, TRUE, Log_RotationMutexName(m_logPath).c_str());
    ASSERT_NE(nullptr, other);
    volatile LONG written = 0;
    // The line needs a thread of its own: a Windows mutex lets the thread that owns it in again,
    // so a call from this thread would not wait.
    std::thread writer([this, &written] {
        Line(L"waits");
        InterlockedExchange(&written, 1);
    });
    Sleep(300);
    EXPECT_EQ(0, written) << "the rotation waits for the other process";
    // Stands for the other process's rotation, leaving a new log with only its byte-order mark.
    // The waiting writer must measure again after it gets the mutex; by its earlier measure it
    // would rotate this nearly empty file.
    WriteBytes(m_logPath, "\xEF\xBB\xBF");
    ReleaseMutex(other);
    writer.join();
    CloseHandle(other);

    const std::vector<std::string> lines = SplitLines(ReadBytes(m_logPath));
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(",waits"));
    EXPECT_FALSE(Exists(m_settingsFile)) << "no backup of its own";
    EXPECT_FALSE(Exists(m_record));
}

// A rotation mutex not to be had (its name taken by an object of another
// kind): the full log is not rotated unguarded but written on, and the
// debugger output says so once.
TEST_F(LogRotation, WithoutItsMutexTheLogIsWrittenOnUnrotatedAndThatIsToldOnce)
{
    // Named events and mutexes share one namespace, so as long as this event is open no mutex can
    // be created under its name. It is closed only after both lines are written.
    HANDLE squatter = CreateEventW(nullptr, TRUE, FALSE, Log_RotationMutexName(m_logPath).c_str());
    ASSERT_NE(nullptr, squatter);
    const std::string old = OldText(kMb, 'u');
    PrepareLog(old);
    Line(L"one");
    Line(L"two");
    CloseHandle(squatter);
    const std::vector<std::string> tail = SplitLines(ReadBytes(m_logPath).substr(old.size()));
    ASSERT_EQ(2u, tail.size());
    EXPECT_NE(std::string::npos, tail[1].find(",two"));
    EXPECT_FALSE(Exists(m_x86 + Backup(0) + L".txt"));
    size_t told = 0;
    // 23 is the length of the text compared; what follows it in the report is left open.
    for (const std::wstring& line : g_debugOutput)
        if (line.compare(0, 23, L"log mutex not to be had") == 0) ++told;
    EXPECT_EQ(1u, told) << Debug();
}

// Another process's writer opened the log just before the move and writes
// after it: its line reaches the archive, with the x86 folder on the log's
// volume (a rename) or on another (a copy, made once the writer let go).
TEST_F(LogRotation, LineOfAWriterStillHoldingTheMovedFileReachesTheArchive)
{
    for (const bool acrossVolumes : {false, true}) {
        SCOPED_TRACE(acrossVolumes ? "x86 folder on another volume" : "x86 folder on the log's volume");
        std::string why;
        if (acrossVolumes && !OtherVolumeMapped(why)) {
            std::printf("skipped across volumes: %s\n", why.c_str());
            continue;
        }
        std::wstring root = m_root;
        if (acrossVolumes) {
            MakeProductFolders(L"lvrotv", root, m_x86, m_temp, L'V');
            CopyArchiver(m_x86);
            ASSERT_FALSE(HasFatalFailure());
            LogLockGuard guard;
            // The settings must name the same folders as the members, since the checks below look
            // for the archive through m_temp.
            Log_Settings().x86Folder = m_x86;
            Log_Settings().tempFolder = m_temp;
        }
        {
            LogLockGuard guard;
            Log_Settings().backupNumber = 10001; // no backup number yet: the first is 0
        }
        const std::string old = OldText(kMb, 'h');
        PrepareLog(old);
        HANDLE late = Log_OpenForAppend(m_logPath.c_str(), false);
        ASSERT_NE(INVALID_HANDLE_VALUE, late);
        // The handle follows the file, not its name. Written after a rename, the line lands in the
        // backup; a copy has to wait until this handle is closed or it would miss the line.
        std::thread lets([late] {
            Sleep(500);
            const std::string lateLine = "late line\r\n";
            DWORD written = 0;
            SetFilePointer(late, 0, nullptr, FILE_END); // as our writers write: at the end they hold
            WriteFile(late, lateLine.data(), static_cast<DWORD>(lateLine.size()), &written, nullptr);
            CloseHandle(late);
        });
        HANDLE fresh = INVALID_HANDLE_VALUE;
        {
            LogLockGuard guard;
            // Called directly, with the log's lock held, to get at the handle of the new log,
            // which the caller has to close.
            fresh = Log_RotateFile(m_logPath.c_str());
        }
        // Joined before the ASSERT: leaving the test with a thread not yet joined would end the
        // whole process.
        lets.join();
        ASSERT_NE(INVALID_HANDLE_VALUE, fresh) << "the new log opens beside the moved one";
        CloseHandle(fresh);
        ASSERT_TRUE(WaitForArchivers());
        EXPECT_FALSE(Exists(L"C:\\" + Backup(0) + L".txt")) << "nothing left beside the log";
        const std::string archived = ReadBytes(m_temp + Backup(0) + L".rar");
        // Compared whole, but not printed whole: a megabyte each.
        EXPECT_TRUE(archived == Archived(old + "late line\r\n"))
            << archived.size() << " bytes, ending "
            << archived.substr(archived.size() - std::min<size_t>(archived.size(), 20));
        // In the first round root equals m_root, whose folders the fixture still uses; only the
        // tree made for the second volume is removed here.
        if (acrossVolumes) RemoveTree(root);
        // A null key deletes the whole section, so the next round finds no stored number and
        // starts at backup 0 again.
        WritePrivateProfileStringW(L"BACKUP_FILE_INDEX", nullptr, nullptr, m_settingsFile.c_str());
    }
}

TEST_F(LogRotation, EightWritersAcrossRotationsLoseNoLine)
{
    const int kThreads = 8;
    // 8 threads with 700 lines make 5600 lines. Their padding alone is 3,360,000 bytes, more than
    // three times 1,048,576, which gives the three archives expected below; with fewer or shorter
    // lines that check would fail.
    const int kLines = 700;
    PrepareLog("");
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            // Each thread has its own letter, so a line mixed from two writers shows in its
            // padding.
            const std::wstring padding(600, static_cast<wchar_t>(L'a' + t));
            for (int i = 0; i < kLines; ++i)
                Log_Message(LOG_LEVEL_INFO, "w.cpp", "Writer", 9, L"T%d-%04d-%s", t, i, padding.c_str());
        });
    }
    for (std::thread& w : writers) w.join();
    ASSERT_TRUE(WaitForArchivers());

    std::string all = ReadBytes(m_logPath);
    int archives = 0;
    for (unsigned n = 0; n < 10; ++n) {
        const std::string archived = ReadBytes(m_temp + Backup(n) + L".rar");
        if (archived.empty()) continue;
        ++archives;
        // The line break keeps the end of one text from running into the next; an empty line it
        // leaves has no marker and is passed over below.
        all += "\r\n" + archived.substr(7 + 3); // archive magic and byte-order mark
    }
    EXPECT_GE(archives, 3) << "several rotations";
    std::set<std::pair<int, int>> seen;
    for (const std::string& line : SplitLines(all)) {
        const size_t at = line.find("[0009 w.cpp Writer],T");
        if (at == std::string::npos) continue;
        int t = -1, i = -1;
        // The marker is 21 characters long and ends with the T, so reading starts at the thread's
        // number.
        ASSERT_EQ(2, sscanf(line.c_str() + at + 21, "%d-%d", &t, &i)) << line;
        // Skips 6 more characters, as in "3-0042", and compares the rest of the line to its end.
        // This holds only while thread numbers have one digit and line numbers four.
        EXPECT_EQ("-" + std::string(600, static_cast<char>('a' + t)), line.substr(at + 21 + 6)) << "torn line";
        seen.insert({t, i});
    }
    // The set holds distinct pairs, so 5600 means that every line of every thread was found in the
    // log or an archive.
    EXPECT_EQ(static_cast<size_t>(kThreads * kLines), seen.size());
    // Any report, such as a failed or refused move, would show here.
    EXPECT_TRUE(g_debugOutput.empty()) << Debug();
}

} // namespace
} // namespace logtest
