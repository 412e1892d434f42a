// Hosts that end while their threads are inside calls: every way a process
// ends must end it, whatever the DLL's threads and windows were doing.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Four ways times 30 make 120 runs, started in 20 batches of six.
const int kRunsPerWay = 30;
const int kAtOnce = 6;
const DWORD kStartMs = 60000; // to the moment the host begins to end, on a loaded machine
const DWORD kEndMs = 10000;   // from then to the end of its process

struct Way {
    const char* name;
    DWORD exitCode;
};
// The names and codes must match the strings that ExitHost.cpp compares and its ExitCode values. A
// name it does not know would leave through its last return and give 31.
const Way kWays[] = {{"return", 31}, {"ExitProcess", 32}, {"worker", 33}, {"exit", 34}};

// A plain copyable record. The handles are opened by Start once the run is in its vector and
// closed by Finish, so no copy is made while they are open.
struct HostRun {
    const Way* way;
    DWORD delayMs;
    int workers;
    HANDLE process = nullptr, ending = nullptr;
    std::string Describe() const
    {
        return std::string(way->name) + " after " + std::to_string(delayMs) + " ms with " + std::to_string(workers) +
               " workers";
    }
};

std::wstring HostPath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.rfind(L'\\') + 1) + L"e2e_exit_host.exe";
}

bool Start(HostRun& run)
{
    // An inherited handle has the same numeric value in the child, so the number on the command
    // line is enough for the host to set the event.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // Manual reset, because Finish looks at the event twice. An auto-reset event would be cleared
    // by the first wait and the second would take it for never set.
    run.ending = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    std::wstring command = L"\"" + HostPath() + L"\" " + std::wstring(run.way->name, run.way->name + strlen(run.way->name)) +
                           L" " + std::to_wstring(run.delayMs) + L" " + std::to_wstring(run.workers) + L" " +
                           std::to_wstring(reinterpret_cast<uintptr_t>(run.ending));
    // CreateProcessW may write into the command line, so it gets the string's own buffer and no
    // constant. Inheritance has to be on for the event to reach the host.
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    run.process = pi.hProcess;
    return true;
}

// Empty when the run ended in time by its own way; otherwise what went wrong.
// A host left running is killed.
std::string Finish(HostRun& run)
{
    std::string fault;
    HANDLE both[] = {run.ending, run.process};
    // A process that ends early wakes this wait as well, so a crash does not cost the full minute.
    // The event is checked again below to tell the two cases apart.
    if (WaitForMultipleObjects(2, both, FALSE, kStartMs) == WAIT_TIMEOUT) fault = "never began to end";
    if (fault.empty() && WaitForSingleObject(run.process, kEndMs) != WAIT_OBJECT_0)
        fault = "still running " + std::to_string(kEndMs / 1000) + " s after it began to end";
    if (!fault.empty()) {
        TerminateProcess(run.process, 1);
        // Termination is asynchronous, so this gives the killed host a moment to be gone before
        // the next batch.
        WaitForSingleObject(run.process, 5000);
    } else {
        DWORD code = 0;
        GetExitCodeProcess(run.process, &code);
        if (WaitForSingleObject(run.ending, 0) != WAIT_OBJECT_0)
            fault = "ended before it began to end, code " + std::to_string(code);
        else if (code != run.way->exitCode)
            fault = "ended with code " + std::to_string(code);
    }
    CloseHandle(run.process);
    CloseHandle(run.ending);
    return fault;
}

TEST(HostExit, EveryWayOfEndingEndsTheProcessWhileCallsRun)
{
    const unsigned seed = GetTickCount();
    std::mt19937 random(seed);
    std::vector<HostRun> runs;
    for (int i = 0; i < kRunsPerWay; ++i)
        for (const Way& way : kWays) {
            // The ways alternate in the list, so a batch of six mixes them: return, ExitProcess,
            // worker, exit, return, ExitProcess. The delay falls between 200 and 1999 ms and the
            // workers between 1 and 4.
            HostRun run;
            run.way = &way;
            run.delayMs = 200 + random() % 1800;
            run.workers = 1 + random() % 4;
            runs.push_back(run);
        }
    int failed = 0;
    for (size_t at = 0; at < runs.size(); at += kAtOnce) {
        const size_t end = std::min(runs.size(), at + kAtOnce);
        // The whole batch starts before the first wait, so that the hosts run side by side and
        // load the machine.
        for (size_t i = at; i < end; ++i) ASSERT_TRUE(Start(runs[i])) << GetLastError();
        for (size_t i = at; i < end; ++i) {
            const std::string fault = Finish(runs[i]);
            if (fault.empty()) continue;
            ++failed;
            ADD_FAILURE() << runs[i].Describe() << ": " << fault << " (seed " << seed << ")";
        }
    }
    EXPECT_EQ(0, failed) << "of " << runs.size() << " runs";
}

} // namespace
