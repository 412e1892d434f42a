// Several processes append to one log at once: every line lands whole, once,
// also while the log rotates or is moved away under them.
#include "LogShare.h"
#include "RotationFixture.h"

#include "file/FileHelper.h"
#include "file/FileNames.h"
#include "string/WstringHelper.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace logtest {
namespace {

const char kBom[] = "\xEF\xBB\xBF";

// How many processes write, with how many threads, lines and padding each.
struct Writers {
    int processes;
    int threads;
    int lines;
    int padding;
    int Total() const { return processes * threads * lines; }
};

struct Tally {
    explicit Tally(const Writers& w) : writers(w) {}
    Writers writers;
    std::set<std::tuple<int, int, int>> seen; // (tag, thread, number)
    size_t lines = 0;
    size_t doubled = 0;
    std::vector<std::string> broken; // the first few lines that do not parse
};

// "yyyy-mm-dd hh:mm:ss,LVSHARE(pid-tid)<tick>[0009 share.cpp Child],P<tag>-<thread>-<nnnn>-<padding>"
bool ParseLine(const std::string& line, const Writers& w, std::tuple<int, int, int>& id)
{
    int fields[6];
    unsigned long pid = 0, tid = 0;
    int tag = -1, thread = -1, number = -1, consumed = 0;
    if (sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d,LVSHARE(%lu-%lu)<%*[0-9]>[0009 share.cpp Child],P%d-%d-%4d-%n",
               &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &pid, &tid, &tag, &thread,
               &number, &consumed) != 11 ||
        consumed == 0)
        return false;
    if (tag < 0 || tag >= w.processes || thread < 0 || thread >= w.threads || number < 0 || number >= w.lines)
        return false;
    id = std::make_tuple(tag, thread, number);
    return line.substr(static_cast<size_t>(consumed)) == std::string(static_cast<size_t>(w.padding), static_cast<char>('a' + tag));
}

// One file's text: it begins with one byte-order mark (none when empty).
void Count(const std::string& bytes, const std::string& name, Tally& tally)
{
    if (bytes.empty()) return;
    EXPECT_EQ(kBom, bytes.substr(0, 3)) << name;
    for (const std::string& line : SplitLines(bytes)) {
        ++tally.lines;
        std::tuple<int, int, int> id;
        if (!ParseLine(line, tally.writers, id)) {
            if (tally.broken.size() < 3) tally.broken.push_back(name + ": " + line.substr(0, 160));
            continue;
        }
        if (!tally.seen.insert(id).second) ++tally.doubled;
    }
}

// Every file of a folder whose name ends so.
std::vector<std::wstring> FilesOf(const std::wstring& folder, const wchar_t* extension)
{
    std::vector<std::wstring> files;
    File_FindFiles(folder.substr(0, folder.size() - 1).c_str(), extension, files, 1);
    return files;
}

// The backups' texts in the x86 folder (archiving failed) and the archives in temp.
void CountBackups(const std::wstring& x86, const std::wstring& temp, Tally& tally, size_t& archives)
{
    for (const std::wstring& path : FilesOf(temp, L"rar")) {
        const std::string bytes = ReadBytes(path);
        ASSERT_EQ("LVRAR\r\n", bytes.substr(0, 7)) << Narrow(path);
        Count(bytes.substr(7), Narrow(path), tally);
        ++archives;
    }
    for (const std::wstring& path : FilesOf(x86, L"txt")) Count(ReadBytes(path), Narrow(path), tally);
}

// Every line of every writer, once and whole.
void ExpectAllLines(const Tally& tally, const char* run)
{
    const size_t total = static_cast<size_t>(tally.writers.Total());
    EXPECT_EQ(total, tally.seen.size()) << "distinct whole lines, " << run;
    EXPECT_EQ(total, tally.lines) << "lines in the files, " << run;
    EXPECT_EQ(0u, tally.doubled) << run;
    for (const std::string& line : tally.broken) ADD_FAILURE() << "not whole (" << run << "): " << line;
}

// The archives go to the temp folder the children find: this product's.
class ChildTempFolder {
public:
    explicit ChildTempFolder(const std::wstring& folder)
    {
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t old[MAX_PATH] = {};
            const DWORD n = GetEnvironmentVariableW(name, old, MAX_PATH);
            m_saved.push_back(n > 0 && n < MAX_PATH ? std::wstring(old) : std::wstring());
            SetEnvironmentVariableW(name, folder.c_str());
        }
    }
    ~ChildTempFolder()
    {
        const wchar_t* names[] = {L"TMP", L"TEMP"};
        for (size_t i = 0; i < 2; ++i) SetEnvironmentVariableW(names[i], m_saved[i].empty() ? nullptr : m_saved[i].c_str());
    }

private:
    std::vector<std::wstring> m_saved;
};

class LogShare : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetEnvironmentVariableW(L"LVRAR_MODE", nullptr);
        SetEnvironmentVariableW(L"LVRAR_RECORD", nullptr);
        MakeProduct();
    }
    void TearDown() override
    {
        RemoveTree(m_root);
        if (m_logApart) DeleteFileW(m_log.c_str());
    }

    // The product on C:, the log in its folder; or the product on another
    // drive and the log on the root of C:.
    void MakeProduct(wchar_t drive = L'C')
    {
        MakeProductFolders(L"lvshare", m_root, m_x86, m_temp, drive);
        if (HasFatalFailure()) return;
        m_logApart = drive != L'C';
        m_log = m_logApart ? Wstring_Format(L"C:\\lvshare_%lu_LOG.txt", GetCurrentProcessId())
                           : m_root + L"LOG_SHARE.txt";
        WriteBytes(m_log, "");
    }

    // The child where the export's set-up finds this product: its bin folder.
    void PlaceChildInProduct()
    {
        const std::wstring bin = m_root + L"bin\\";
        ASSERT_TRUE(CreateDirectoryW(bin.c_str(), nullptr));
        m_child = bin + L"log_share_child.exe";
        ASSERT_TRUE(CopyFileW((Path_GetModuleDir(nullptr) + L"log_share_child.exe").c_str(), m_child.c_str(), FALSE));
    }

    void RotateAtOneMegabyte()
    {
        CopyArchiver(m_x86);
        const std::wstring settings = m_root + L"config\\log.ini";
        // With 100 slots no backup number comes round again, so every backup stays.
        WritePrivateProfileStringW(L"CONFIG", L"CURRENT_LOG_MAXSIZE", L"1", settings.c_str());
        WritePrivateProfileStringW(L"CONFIG", L"BACKUP_LOG_MAXNUM", L"100", settings.c_str());
    }

    // Starts the writers together and waits for their ends; all must end
    // well. `meanwhile` runs on this thread until they have.
    template <typename Meanwhile>
    void RunWriters(const Writers& w, const std::wstring& setUp, Meanwhile meanwhile)
    {
        const std::wstring child = m_child.empty() ? Path_GetModuleDir(nullptr) + L"log_share_child.exe" : m_child;
        const std::wstring eventName = Wstring_Format(L"LvLogShareGo_%lu", GetCurrentProcessId());
        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
        ASSERT_NE(nullptr, go);
        std::vector<HANDLE> processes;
        for (int tag = 0; tag < w.processes; ++tag) {
            std::wstring command =
                Wstring_Format(L"\"%s\" \"%s\" %d %d %d %d \"%s\" %s", child.c_str(), m_log.c_str(), tag, w.threads,
                               w.lines, w.padding, setUp.c_str(), eventName.c_str());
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
        DWORD waited = WAIT_TIMEOUT;
        const DWORD start = GetTickCount();
        while (waited == WAIT_TIMEOUT && GetTickCount() - start < 240000) {
            meanwhile();
            waited = WaitForMultipleObjects(static_cast<DWORD>(processes.size()), processes.data(), TRUE, 0);
        }
        EXPECT_EQ(WAIT_OBJECT_0, waited) << "the writers did not end";
        for (HANDLE process : processes) {
            DWORD code = 99;
            if (waited != WAIT_OBJECT_0) TerminateProcess(process, 98);
            WaitForSingleObject(process, 10000);
            GetExitCodeProcess(process, &code);
            EXPECT_EQ(0u, code);
            CloseHandle(process);
        }
        CloseHandle(go);
    }
    void RunWriters(const Writers& w, const std::wstring& setUp)
    {
        RunWriters(w, setUp, [] { Sleep(20); });
    }

    // Runs the writers `runs` times, each on a product made afresh on `drive`
    // that rotates at one megabyte; each run keeps every line in the log, the
    // backups and the archives. `setUp` null: the product's folders set directly.
    void RotatingRuns(const Writers& w, const wchar_t* setUp, wchar_t drive, int runs, size_t minArchives)
    {
        for (int run = 1; run <= runs; ++run) {
            const std::string name = "run " + std::to_string(run);
            RemoveTree(m_root);
            if (m_logApart) DeleteFileW(m_log.c_str());
            m_child.clear();
            MakeProduct(drive);
            if (setUp) PlaceChildInProduct();
            RotateAtOneMegabyte();
            ASSERT_FALSE(HasFatalFailure());
            {
                ChildTempFolder temp(m_temp);
                RunWriters(w, setUp ? std::wstring(setUp) : m_root.substr(0, m_root.size() - 1));
            }
            Tally tally(w);
            Count(ReadBytes(m_log), "log", tally);
            size_t archives = 0;
            CountBackups(m_x86, m_temp, tally, archives);
            EXPECT_GE(archives, minArchives) << "the log rotated, " << name;
            ExpectAllLines(tally, name.c_str());
        }
    }

    std::wstring m_root, m_x86, m_temp, m_log, m_child;
    bool m_logApart = false;
};



const Writers kFourWriters = {4, 1, 2000, 360};

TEST_F(LogShare, FourProcessesKeepEveryLineWhole)
{
    for (int run = 1; run <= 3; ++run) {
        WriteBytes(m_log, "");
        RunWriters(kFourWriters, L"-");
        Tally tally(kFourWriters);
        Count(ReadBytes(m_log), "log", tally);
        ExpectAllLines(tally, ("run " + std::to_string(run)).c_str());
    }
}

TEST_F(LogShare, FourProcessesKeepEveryLineWhileTheLogRotates)
{
    // A one-megabyte limit rotates the ~3.5 MB of lines a few times.
    RotatingRuns(kFourWriters, nullptr, L'C', 3, 2);
}

TEST_F(LogShare, ProcessesSettingUpAsTheExportKeepEveryLineAcrossRotations)
{
    // Lines of about 1 KB; each run rotates the ~6 MB about six times.
    RotatingRuns({6, 2, 500, 940}, kLogShareExportSetUp, L'C', 3, 3);
}

// The x86 folder, where the backups go, on another volume than the log:
// their move is a copy, during which other processes still append.
TEST_F(LogShare, RotationsAcrossVolumesKeepEveryLine)
{
    std::string why;
    if (!OtherVolumeMapped(why)) GTEST_SKIP() << "no other file system to rotate onto: " << why;
    // About 7 MB of lines a run: seven rotations or so.
    RotatingRuns({6, 3, 1000, 300}, kLogShareExportEvery10, L'V', 5, 4);
}

TEST_F(LogShare, LogMovedAwayUnderTheRotationMutexLosesNoLine)
{
    // As a rotation of another process does: under the file's rotation mutex
    // the log moves to a backup, and the new one comes a little later.
    PlaceChildInProduct();
    ASSERT_FALSE(HasFatalFailure());
    const Writers w = {4, 2, 400, 360};
    const std::wstring mutexName = Log_RotationMutexName(m_log);
    std::vector<std::wstring> moved;
    RunWriters(w, kLogShareExportSetUp, [&] {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
        ASSERT_NE(nullptr, mutex);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, 10000));
        const std::wstring backup = Wstring_Format(L"%smoved_%03u.txt", m_root.c_str(), static_cast<unsigned>(moved.size()));
        if (MoveFileExW(m_log.c_str(), backup.c_str(), 0)) {
            moved.push_back(backup);
            Sleep(30);
            HANDLE fresh = CreateFileW(m_log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CREATE_NEW, 0, nullptr);
            EXPECT_NE(INVALID_HANDLE_VALUE, fresh);
            CloseHandle(fresh);
        }
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        Sleep(30);
    });
    EXPECT_GE(moved.size(), 5u) << "moves while the writers wrote";

    Tally tally(w);
    Count(ReadBytes(m_log), "log", tally);
    for (const std::wstring& path : moved) Count(ReadBytes(path), Narrow(path), tally);
    ExpectAllLines(tally, "one run");
}

} // namespace
} // namespace logtest
