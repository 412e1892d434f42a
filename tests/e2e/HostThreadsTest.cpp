// A host whose threads come and go after the DLL is loaded, as a service's
// thread pool does: the DLL's per-thread state must leave nothing behind.
#include "HostDocuments.h"
#include "HostHarness.h"
#include "PopupHarness.h"

#include <gtest/gtest.h>
#include <winternl.h>

#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

struct Job {
    LUMIVEX_NOTIFY_FN fn;
    int style; // -1: the thread calls nothing
    bool badBuffer; // the answer cannot be appended: the module throws and catches inside
    std::wstring answer;
};

DWORD WINAPI RunJob(void* arg)
{
    Job& job = *static_cast<Job*>(arg);
    if (job.style < 0) return 0;
    ByteBuffer out = {};
    if (job.badBuffer) out.size = -1;
    job.fn(job.style, job.style == UI_PARAM_STYLE_BOX ? kBoxDoc : kStyle5Doc, &out);
    if (job.badBuffer) return 0;
    job.answer.assign(reinterpret_cast<const wchar_t*>(out.data), out.size / sizeof(wchar_t));
    if (out.data) HeapFree(GetProcessHeap(), 0, out.data);
    return 0;
}

std::set<uintptr_t> OpenHandles()
{
    std::set<uintptr_t> open;
    DWORD flags = 0;
    for (uintptr_t value = 4; value < 0x10000; value += 4)
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) open.insert(value);
    return open;
}

// The kinds of the handles open now that were not in `before`, for a failure message.
std::string NewHandleKinds(const std::set<uintptr_t>& before)
{
    typedef NTSTATUS(NTAPI * QueryObject)(HANDLE, int, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<QueryObject>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject"));
    std::string kinds;
    for (uintptr_t value : OpenHandles()) {
        if (before.count(value)) continue;
        union {
            UNICODE_STRING name;
            char bytes[512];
        } type = {};
        ULONG length = 0;
        std::wstring kind = L"?";
        if (query && query(reinterpret_cast<HANDLE>(value), 2 /* type */, &type, sizeof type, &length) == 0)
            kind.assign(type.name.Buffer, type.name.Length / sizeof(wchar_t));
        kinds += " " + std::string(kind.begin(), kind.end());
    }
    return kinds;
}

// Starts `count` threads doing `style`, a few at a time, and waits for each to end.
// Returns how many box answers were the default button's.
int RunThreads(LUMIVEX_NOTIFY_FN fn, int style, int count, bool badBuffer = false)
{
    const int kAtOnce = 4;
    int answered = 0;
    for (int done = 0; done < count; done += kAtOnce) {
        Job jobs[kAtOnce];
        HANDLE threads[kAtOnce];
        const int n = count - done < kAtOnce ? count - done : kAtOnce;
        for (int i = 0; i < n; ++i) {
            jobs[i] = Job{fn, style, badBuffer, L""};
            threads[i] = CreateThread(nullptr, 0, RunJob, &jobs[i], 0, nullptr);
            if (!threads[i]) return -1;
        }
        if (WaitForMultipleObjects(n, threads, TRUE, 30000) != WAIT_OBJECT_0) return -1;
        for (int i = 0; i < n; ++i) {
            CloseHandle(threads[i]);
            answered += jobs[i].answer == AnswerFor(L"b", 0, 1);
        }
    }
    return answered;
}

TEST(HostThreads, ThreadsThatComeAndGoLeaveNoHandle)
{
    PopupLog log;
    LUMIVEX_NOTIFY_FN fn = LoadNotifyExport();
    ASSERT_NE(nullptr, fn);
    // A round of each first, four threads at once: whatever the DLL and its
    // run-time set up once (a lock's wait event is made at its first
    // contention) is in place before counting.
    ASSERT_EQ(0, RunThreads(fn, -1, 4));
    ASSERT_EQ(0, RunThreads(fn, 5, 4));
    ASSERT_EQ(4, RunThreads(fn, UI_PARAM_STYLE_BOX, 4));
    ASSERT_EQ(0, RunThreads(fn, UI_PARAM_STYLE_BOX, 4, true));
    const DWORD before = HandleCountOfThisProcess();
    ASSERT_GT(before, 0u);
    const std::set<uintptr_t> open = OpenHandles();

    EXPECT_EQ(0, RunThreads(fn, -1, 400));
    EXPECT_EQ(0, RunThreads(fn, 5, 100));
    EXPECT_EQ(20, RunThreads(fn, UI_PARAM_STYLE_BOX, 20)) << "every box answered by its time-out";
    EXPECT_EQ(0, RunThreads(fn, UI_PARAM_STYLE_BOX, 20, true)); // exceptions use the run-time's own per-thread record
    EXPECT_EQ(before, HandleCountOfThisProcess()) << "new:" << NewHandleKinds(open);
}

std::wstring HostFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

// Runs e2e_cycle_host.exe (CycleHost.cpp) for `cycles` cycles; its exit code
// and its result line.
DWORD RunCycleHost(int cycles, std::string& result)
{
    const std::wstring file = HostFolder() + L"cycles_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(file.c_str());
    std::wstring command = L"\"" + HostFolder() + L"e2e_cycle_host.exe\" " + std::to_wstring(cycles) + L" \"" + file + L"\"";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return ~0u;
    CloseHandle(pi.hThread);
    DWORD code = ~0u;
    if (WaitForSingleObject(pi.hProcess, 300000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    else TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    result = ReadFileBytes(file.c_str());
    DeleteFileW(file.c_str());
    return code;
}

// A host that loads, calls and frees the DLL for as long as it runs: a call
// that throws inside, and a free while the thread it served lives on, among
// them. What the process holds stays as it was.
TEST(HostThreads, ThreeThousandLoadCallFreeCyclesLeaveNothingPerCycle)
{
    const int kCycles = 3000;
    std::string result;
    ASSERT_EQ(0u, RunCycleHost(kCycles, result)) << "the host lives through every cycle";
    unsigned long slots[4] = {}, handles[4] = {}, bytes[4] = {};
    ASSERT_EQ(12, sscanf(result.c_str(), "slots %lu %lu %lu %lu handles %lu %lu %lu %lu private %lu %lu %lu %lu",
                         &slots[0], &slots[1], &slots[2], &slots[3], &handles[0], &handles[1], &handles[2], &handles[3],
                         &bytes[0], &bytes[1], &bytes[2], &bytes[3]))
        << result;
    std::printf("before the first load, after cycle 1, cycle 100 and cycle %d: %s", kCycles, result.c_str());
    // The first load sets up what the module keeps for the rest of the
    // process; from there on no cycle adds anything.
    EXPECT_LE(slots[0] - slots[1], 2u) << "TLS slots the first load takes";
    EXPECT_EQ(slots[1], slots[3]) << "TLS slots";
    EXPECT_LE(handles[3] - handles[1], 2u) << "handles";
    EXPECT_LT(bytes[3] - bytes[1], 1u << 20) << "committed private memory";
}

// What this process writes to the debugger output, read as a viewer of that
// output does: through the system's shared buffer, while no debugger runs.
class DebugOutput {
public:
    DebugOutput()
        : mutex_(CreateMutexW(nullptr, FALSE, L"DBWinMutex")),
          buffer_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER")),
          view_(buffer_ ? static_cast<const char*>(MapViewOfFile(buffer_, FILE_MAP_READ, 0, 0, 0)) : nullptr),
          free_(CreateEventW(nullptr, FALSE, TRUE, L"DBWIN_BUFFER_READY")),
          written_(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY")),
          reader_(view_ && free_ && written_ ? CreateThread(nullptr, 0, Read, this, 0, nullptr) : nullptr)
    {
    }
    ~DebugOutput()
    {
        stop_ = true;
        SetEvent(written_);
        if (reader_) WaitForSingleObject(reader_, 5000);
        if (view_) UnmapViewOfFile(view_);
        for (HANDLE h : {reader_, written_, free_, buffer_, mutex_})
            if (h) CloseHandle(h);
    }
    bool Reading() const { return reader_ != nullptr; }
    // Waits up to `ms` for a line that holds `part`.
    bool Saw(const std::string& part, DWORD ms)
    {
        for (DWORD waited = 0; waited <= ms; waited += 20, Sleep(20)) {
            AcquireSRWLockShared(&lock_);
            const bool seen = text_.find(part) != std::string::npos;
            ReleaseSRWLockShared(&lock_);
            if (seen) return true;
        }
        return false;
    }

private:
    static DWORD WINAPI Read(void* arg)
    {
        DebugOutput& self = *static_cast<DebugOutput*>(arg);
        while (WaitForSingleObject(self.written_, INFINITE) == WAIT_OBJECT_0 && !self.stop_) {
            if (*reinterpret_cast<const DWORD*>(self.view_) == GetCurrentProcessId()) {
                AcquireSRWLockExclusive(&self.lock_);
                self.text_ += std::string(self.view_ + sizeof(DWORD)) + "\n";
                ReleaseSRWLockExclusive(&self.lock_);
            }
            SetEvent(self.free_); // other processes' lines are let through unread
        }
        return 0;
    }
    // Ready before the reading thread starts.
    volatile bool stop_ = false;
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::string text_;
    HANDLE mutex_, buffer_;
    const char* view_;
    HANDLE free_, written_, reader_;
};

TEST(HostThreads, LoadWithoutAFreeTlsSlotFailsAndTheHostGoesOn)
{
    ASSERT_EQ(nullptr, GetModuleHandleW(L"LumivexNotify.dll")) << "a process of its own";
    DebugOutput debugOutput;
    ASSERT_TRUE(debugOutput.Reading());
    // None left, or one: the C++ run-time's start-up would take that one.
    for (DWORD left : {0u, 1u}) {
        std::vector<DWORD> taken;
        for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(slot);
        ASSERT_GT(taken.size(), left);
        for (DWORD i = 0; i < left; ++i, taken.pop_back()) TlsFree(taken.back());
        EXPECT_EQ(nullptr, LoadLibraryW(L"LumivexNotify.dll")) << left;
        EXPECT_EQ(nullptr, GetModuleHandleW(L"LumivexNotify.dll")) << left;
        const DWORD leftAfter = FreeTlsSlotCount();
        for (DWORD slot : taken) TlsFree(slot);
        EXPECT_EQ(left, leftAfter) << "the refused load took no slot";
    }
    EXPECT_TRUE(debugOutput.Saw("LumivexNotify: not loaded, the process has no free TLS slot", 2000));

    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    ASSERT_NE(nullptr, dll);
    auto fn = reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify"));
    ASSERT_NE(nullptr, fn);
    ByteBuffer out = {};
    EXPECT_EQ(0ull, fn(5, kStyle5Doc, &out));
    EXPECT_EQ(0, out.size);
    EXPECT_EQ(1, RunThreads(fn, UI_PARAM_STYLE_BOX, 1)) << "a box shows and answers";
}

} // namespace
