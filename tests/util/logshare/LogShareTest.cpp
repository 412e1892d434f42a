// Four processes append to one log at once: every line lands whole, once,
// also while the log rotates under them.
#include "LogShare.h"
#include "RotationFixture.h"

#include "file/FileHelper.h"
#include "file/FileNames.h"
#include "string/WstringHelper.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace logtest {
namespace {

const int kProcesses = 4;
const int kLines = 2000;
const char kBom[] = "\xEF\xBB\xBF";

struct Tally {
    std::set<std::pair<int, int>> seen; // (tag, number)
    size_t lines = 0;
    size_t doubled = 0;
    std::vector<std::string> broken; // the first few lines that do not parse
};

// "yyyy-mm-dd hh:mm:ss,LVSHARE(pid-tid)<tick>[0009 share.cpp Child],P<tag>-<nnnn>-<padding>"
bool ParseLine(const std::string& line, int& tag, int& number)
{
    int fields[6];
    unsigned long pid = 0, tid = 0;
    int consumed = 0;
    if (sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d,LVSHARE(%lu-%lu)<%*[0-9]>[0009 share.cpp Child],P%d-%4d-%n",
               &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &pid, &tid, &tag,
               &number, &consumed) != 10 ||
        consumed == 0)
        return false;
    if (tag < 0 || tag >= kProcesses || number < 0 || number >= kLines) return false;
    return line.substr(static_cast<size_t>(consumed)) == std::string(kLogSharePadding, static_cast<char>('a' + tag));
}

// One file's text: it begins with one byte-order mark (none when empty).
void Count(const std::string& bytes, const std::string& name, Tally& tally)
{
    if (bytes.empty()) return;
    EXPECT_EQ(kBom, bytes.substr(0, 3)) << name;
    for (const std::string& line : SplitLines(bytes)) {
        ++tally.lines;
        int tag = -1, number = -1;
        if (!ParseLine(line, tag, number)) {
            if (tally.broken.size() < 3) tally.broken.push_back(name + ": " + line.substr(0, 160));
            continue;
        }
        if (!tally.seen.insert({tag, number}).second) ++tally.doubled;
    }
}

// A folder path without its closing backslash.
std::wstring FolderOf(const std::wstring& folder) { return folder.substr(0, folder.size() - 1); }

class LogShare : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeProductFolders(L"lvshare", m_root, m_x86, m_temp);
        if (HasFatalFailure()) return;
        m_log = m_root + L"LOG_SHARE.txt";
        SetEnvironmentVariableW(L"LVRAR_MODE", nullptr);
        SetEnvironmentVariableW(L"LVRAR_RECORD", nullptr);
    }
    void TearDown() override { RemoveTree(m_root); }

    // Starts the writers together and waits for their ends; all must end well.
    void RunWriters(bool rotating)
    {
        const std::wstring child = Path_GetModuleDir(nullptr) + L"log_share_child.exe";
        const std::wstring eventName = Wstring_Format(L"LvLogShareGo_%lu", GetCurrentProcessId());
        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
        ASSERT_NE(nullptr, go);
        std::vector<HANDLE> processes;
        for (int tag = 0; tag < kProcesses; ++tag) {
            std::wstring command = Wstring_Format(L"\"%s\" \"%s\" %d %d \"%s\" %s", child.c_str(), m_log.c_str(), tag,
                                                  kLines, rotating ? m_root.substr(0, m_root.size() - 1).c_str() : L"-", eventName.c_str());
            STARTUPINFOW startup = {};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION started = {};
            ASSERT_TRUE(CreateProcessW(child.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                       &startup, &started))
                << Narrow(child) << " " << GetLastError();
            CloseHandle(started.hThread);
            processes.push_back(started.hProcess);
        }
        SetEvent(go);
        const DWORD waited = WaitForMultipleObjects(kProcesses, processes.data(), TRUE, 240000);
        EXPECT_EQ(WAIT_OBJECT_0, waited) << "the writers did not end";
        for (HANDLE process : processes) {
            DWORD code = 99;
            if (waited != WAIT_OBJECT_0) TerminateProcess(process, 98);
            GetExitCodeProcess(process, &code);
            EXPECT_EQ(0u, code);
            CloseHandle(process);
        }
        CloseHandle(go);
    }

    // Every line of every process, once and whole.
    void ExpectAllLines(const Tally& tally)
    {
        EXPECT_EQ(static_cast<size_t>(kProcesses * kLines), tally.seen.size()) << "distinct whole lines";
        EXPECT_EQ(static_cast<size_t>(kProcesses * kLines), tally.lines) << "lines in the files";
        EXPECT_EQ(0u, tally.doubled);
        for (const std::string& line : tally.broken) ADD_FAILURE() << "not whole: " << line;
    }

    std::wstring m_root, m_x86, m_temp, m_log;
};

TEST_F(LogShare, FourProcessesKeepEveryLineWhole)
{
    WriteBytes(m_log, "");
    RunWriters(false);
    Tally tally;
    Count(ReadBytes(m_log), "log", tally);
    ExpectAllLines(tally);
}

TEST_F(LogShare, FourProcessesKeepEveryLineWhileTheLogRotates)
{
    // A one-megabyte limit rotates the ~3.5 MB of lines a few times; with 100
    // slots no backup number comes round again, so every backup stays.
    CopyArchiver(m_x86);
    ASSERT_FALSE(HasFatalFailure());
    const std::wstring settings = m_root + L"config\\log.ini";
    WritePrivateProfileStringW(L"CONFIG", L"CURRENT_LOG_MAXSIZE", L"1", settings.c_str());
    WritePrivateProfileStringW(L"CONFIG", L"BACKUP_LOG_MAXNUM", L"100", settings.c_str());
    WriteBytes(m_log, "");
    RunWriters(true);

    Tally tally;
    Count(ReadBytes(m_log), "log", tally);
    size_t archives = 0;
    std::vector<std::wstring> rars, backups;
    File_FindFiles(FolderOf(m_temp).c_str(), L"rar", rars, 1);
    for (const std::wstring& path : rars) {
        const std::string bytes = ReadBytes(path);
        ASSERT_EQ("LVRAR\r\n", bytes.substr(0, 7)) << Narrow(path);
        Count(bytes.substr(7), Narrow(path), tally);
        ++archives;
    }
    // A backup whose archiving failed keeps its text in the x86 folder.
    File_FindFiles(FolderOf(m_x86).c_str(), L"txt", backups, 1);
    for (const std::wstring& path : backups) Count(ReadBytes(path), Narrow(path), tally);
    EXPECT_GE(archives, 2u) << "the log rotated";
    ExpectAllLines(tally);
}

} // namespace
} // namespace logtest
