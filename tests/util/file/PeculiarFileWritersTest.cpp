// Many writers of the peculiar-file store at once: processes (copies of this
// program) and threads. Every record whose save said 0 loads back whole, and
// nothing else is found.
#include "file/FileHelper.h"
#include "file/PeculiarFileInfo.h"
#include "string/WstringHelper.h"
#include "sync/SharedMutex.h"
#include "PeculiarRecords.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Set in a child: "<tag> <records> <start event> <results file>".
const wchar_t kSaverVariable[] = L"LV_PFI_SAVER";
// One kind for all records, so the sections differ only by id or name.
const int kKind = 3;

std::wstring SaverRole()
{
    wchar_t role[512] = {};
    const DWORD n = GetEnvironmentVariableW(kSaverVariable, role, 512);
    // 0 means the variable is not set, as in the parent. From 512 on, the value is the size needed
    // and not a length copied, so the buffer is not used.
    return n > 0 && n < 512 ? std::wstring(role) : std::wstring();
}

// The writer's distinct records, of all four types in turn; the by-name types
// carry CJK letters in their names.
std::vector<PECULIAR_FILE_INFO> RecordsOf(int tag, int count)
{
    std::vector<PECULIAR_FILE_INFO> records;
    for (int i = 0; i < count; ++i) {
        // Ids stay apart as long as a writer has at most 10,000 records: writer 3 with record 49
        // gives 30049. The result depends only on the tag and count, so the parent can rebuild
        // what a child saved without being told.
        const int32_t id = tag * 10000 + i;
        const std::wstring name = Wstring_Format(L"\u6587\u4ef6 %d-%d \u00e9", tag, i);
        switch (i % 4) {
        case 0: records.push_back(Folder(PFI_OBJECT_FOLDER, id, i, tag, kKind, name)); break;
        case 1: records.push_back(Folder(PFI_OBJECT_FOLDER_BY_NAME, id, i, tag, kKind, name)); break;
        case 2: records.push_back(Document(PFI_OBJECT_DOCUMENT, id, i, kKind, name, L"k\u4e2d;" + name)); break;
        default: records.push_back(Document(PFI_OBJECT_DOCUMENT_BY_NAME, id, i, kKind, name, L"kw")); break;
        }
    }
    return records;
}

// Each record's status, one save per record.
std::vector<Status64> SaveEach(const std::vector<PECULIAR_FILE_INFO>& records)
{
    std::vector<Status64> statuses;
    // One call per record lets other writers in between two records, and ties a failure to a
    // single record.
    for (const PECULIAR_FILE_INFO& record : records) statuses.push_back(Save({record}));
    return statuses;
}

// Every save said 0, and the store holds exactly those records, each whole.
void ExpectStoreHolds(const std::vector<std::vector<PECULIAR_FILE_INFO>>& saved,
                      const std::vector<std::vector<Status64>>& statuses, const std::string& run)
{
    std::vector<PECULIAR_FILE_INFO> expected;
    size_t failed = 0;
    Status64 firstFailure = 0;
    for (size_t w = 0; w < saved.size(); ++w) {
        // The loop below indexes both lists alike, so a writer with too few statuses has to stop
        // the check here.
        ASSERT_EQ(saved[w].size(), statuses[w].size()) << run;
        for (size_t i = 0; i < saved[w].size(); ++i) {
            if (statuses[w][i] == 0) {
                expected.push_back(saved[w][i]);
            } else if (failed++ == 0) {
                firstFailure = statuses[w][i];
            }
        }
    }
    EXPECT_EQ(0u, failed) << run << ": saves that failed, the first with 0x" << std::hex << firstFailure;
    // Starts as a failure, so a 0 can only come from the load itself.
    Status64 loadStatus = 1;
    const std::vector<PECULIAR_FILE_INFO> loaded = Load(0, 0, &loadStatus);
    EXPECT_EQ(0u, loadStatus) << run;
    size_t found = 0, foreign = 0;
    for (const PECULIAR_FILE_INFO& record : loaded) {
        bool matched = false;
        // The writers mix in an unknown order, so a loaded record is compared with all the
        // expected ones instead of by position.
        for (const PECULIAR_FILE_INFO& wanted : expected) matched = matched || SameRecord(wanted, record);
        if (matched) {
            // Counts loaded records: one loss among 200 gives 199, a record found twice gives 201,
            // and both fail below.
            ++found;
        } else if (++foreign <= 3) {
            ADD_FAILURE() << run << ": a record not saved so (half written?): type " << record.objectType
                          << ", folder id " << record.folderId << ", id " << record.id << ", kind " << record.kind;
        }
    }
    EXPECT_EQ(expected.size(), found) << run << ": of the records saved, found whole";
    EXPECT_EQ(0u, foreign) << run << ": records found that no save wrote so";
}

class PeculiarFileWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!StoreTestsMayRun()) GTEST_SKIP() << "runs from its copy under C: (ctest entry file_ini_tests)";
        m_saver = SaverRole();
        // A child must not delete the store: the other savers are writing to the same file, and
        // the parent reads it after they end.
        if (m_saver.empty()) PeculiarFileInfo_DeleteFile();
    }
    void TearDown() override
    {
        if (m_saver.empty()) PeculiarFileInfo_DeleteFile();
    }

    // Starts the savers together, each a copy of this program, and reads
    // back each one's statuses.
    void RunSavers(int savers, int records, std::vector<std::vector<Status64>>& statuses)
    {
        wchar_t self[MAX_PATH] = {};
        ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH));
        // The process id keeps two runs of this program from sharing an event.
        const std::wstring eventName = Wstring_Format(L"LvPfiGo_%lu", GetCurrentProcessId());
        // Manual reset, so one SetEvent lets all savers go. It has to exist before the first child
        // starts, as the children only open it.
        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
        ASSERT_NE(nullptr, go);
        std::vector<HANDLE> processes;
        std::vector<std::wstring> results;
        for (int tag = 0; tag < savers; ++tag) {
            results.push_back(m_scratch.At(Wstring_Format(L"saver_%d.txt", tag)));
            const std::wstring role =
                Wstring_Format(L"%d %d %s %s", tag, records, eventName.c_str(), results.back().c_str());
            // CreateProcessW may write into its command line, so it gets a string of its own. The
            // filter makes the child run this one test.
            std::wstring command =
                Wstring_Format(L"\"%s\" --gtest_filter=PeculiarFileWriters.ProcessesKeepEveryRecordWhole", self);
            // The child inherits the variable at its creation. It is cleared straight after, so
            // that the parent's own environment does not keep a saver's role.
            SetEnvironmentVariableW(kSaverVariable, role.c_str());
            STARTUPINFOW startup = {};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION started = {};
            const BOOL made = CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                             &startup, &started);
            SetEnvironmentVariableW(kSaverVariable, nullptr);
            ASSERT_TRUE(made) << GetLastError();
            CloseHandle(started.hThread);
            processes.push_back(started.hProcess);
        }
        // The savers are up and waiting once each has made its results file.
        for (const DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
            size_t ready = 0;
            for (const std::wstring& file : results) ready += ScratchFolder::Exists(file) ? 1 : 0;
            if (ready == results.size()) break;
            Sleep(10);
        }
        // Also reached when the 60 seconds ran out, so that savers already waiting are let go and
        // can end.
        SetEvent(go);
        for (HANDLE process : processes) {
            const bool ended = WaitForSingleObject(process, 120000) == WAIT_OBJECT_0;
            EXPECT_TRUE(ended) << "a saver did not end";
            if (!ended) TerminateProcess(process, 98);
            // 99 stands until the real exit code is read, so a failed query does not pass for
            // success.
            DWORD code = 99;
            EXPECT_TRUE(GetExitCodeProcess(process, &code) && code == 0) << "a saver failed (its output is above)";
            CloseHandle(process);
        }
        CloseHandle(go);
        statuses.clear();
        for (const std::wstring& file : results) {
            statuses.emplace_back();
            const std::string text = ScratchFolder::Read(file);
            // For "0\n5\n" the positions are 0, 2 and 4, where the text ends. A last line without
            // a line feed is taken to the end of the text.
            for (size_t at = 0; at < text.size();) {
                const size_t end = text.find('\n', at);
                statuses.back().push_back(std::stoull(text.substr(at, end - at), nullptr, 16));
                at = end == std::string::npos ? text.size() : end + 1;
            }
        }
    }

    std::wstring m_saver; // a child's role
    ScratchFolder m_scratch;
};

// A child's part: wait for the start, save its records one per call, and
// write each save's status as a line of hex.
void RunAsSaver(const std::wstring& role)
{
    int tag = 0, records = 0;
    wchar_t eventName[128] = {}, results[MAX_PATH] = {};
    // The path comes last and is read up to the line end because it may hold blanks. The widths,
    // 127 and 259, leave room for the null in each array.
    ASSERT_EQ(4, swscanf(role.c_str(), L"%d %d %127ls %259l[^\n]", &tag, &records, eventName, results)) << "role";
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, eventName);
    ASSERT_NE(nullptr, go);
    // Creating this file tells the parent that the saver is ready, so it follows the opening of
    // the event. CREATE_NEW fails if a file of an earlier run is still there.
    HANDLE out = CreateFileW(results, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, out);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(go, 60000));
    CloseHandle(go);
    std::string text;
    for (Status64 status : SaveEach(RecordsOf(tag, records))) {
        char line[32];
        snprintf(line, sizeof line, "%llx\n", status);
        text += line;
    }
    DWORD written = 0;
    // Written in one go after the last save, so this file access does not space out the saves.
    EXPECT_TRUE(WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    CloseHandle(out);
}

TEST_F(PeculiarFileWriters, ProcessesKeepEveryRecordWhole)
{
    // Parent and child enter by the same test; without this return a child would start savers of
    // its own.
    if (!m_saver.empty()) {
        RunAsSaver(m_saver);
        return;
    }
    const int kSavers = 4, kRecords = 50;
    for (int run = 1; run <= 3; ++run) {
        const std::string name = "run " + std::to_string(run);
        PeculiarFileInfo_DeleteFile();
        std::vector<std::vector<Status64>> statuses;
        RunSavers(kSavers, kRecords, statuses);
        // An assertion inside RunSavers leaves only that method, so the test has to stop itself.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(static_cast<size_t>(kSavers), statuses.size());
        std::vector<std::vector<PECULIAR_FILE_INFO>> saved;
        for (int tag = 0; tag < kSavers; ++tag) saved.push_back(RecordsOf(tag, kRecords));
        ExpectStoreHolds(saved, statuses, name);
        // A results file left over would count as a ready saver in the next run and make the
        // child's CREATE_NEW fail.
        for (int tag = 0; tag < kSavers; ++tag) DeleteFileW(m_scratch.At(Wstring_Format(L"saver_%d.txt", tag)).c_str());
    }
}

TEST_F(PeculiarFileWriters, ThreadsKeepEveryRecordWhole)
{
    const int kThreads = 4, kRecords = 200;
    for (int run = 1; run <= 3; ++run) {
        PeculiarFileInfo_DeleteFile();
        std::vector<std::vector<PECULIAR_FILE_INFO>> saved;
        for (int tag = 0; tag < kThreads; ++tag) saved.push_back(RecordsOf(tag, kRecords));
        // Sized before the threads start: each one writes only its own element, so no lock is
        // needed, and the list must not grow meanwhile.
        std::vector<std::vector<Status64>> statuses(kThreads);
        std::atomic<int> waiting{kThreads};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // The count falls from 4 to 0 and holds each thread until the last has arrived, so
                // that the saves overlap.
                --waiting;
                while (waiting.load() > 0) Sleep(0);
                statuses[t] = SaveEach(saved[t]);
            });
        for (std::thread& thread : threads) thread.join();
        ExpectStoreHolds(saved, statuses, "run " + std::to_string(run));
    }
}

} // namespace
