// A host whose threads come and go after the DLL is loaded, as a service's
// thread pool does: the DLL's per-thread state must leave nothing behind.
#include "HostHarness.h"
#include "PopupHarness.h"

#include <gtest/gtest.h>
#include <winternl.h>

#include <set>
#include <string>

namespace {

const wchar_t kStyle5Doc[] = L"<msgbox id=\"s\"/>";
const wchar_t kBoxDoc[] =
    L"<msgbox id=\"b\" timeout=\"30\"><btns count=\"1\" default=\"0\"><btn id=\"0\" value=\"OK\"/></btns></msgbox>";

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
    // One of each first: whatever the DLL sets up once is in place before counting.
    ASSERT_EQ(0, RunThreads(fn, -1, 1));
    ASSERT_EQ(0, RunThreads(fn, 5, 1));
    ASSERT_EQ(1, RunThreads(fn, UI_PARAM_STYLE_BOX, 1));
    ASSERT_EQ(0, RunThreads(fn, UI_PARAM_STYLE_BOX, 1, true));
    const DWORD before = HandleCountOfThisProcess();
    ASSERT_GT(before, 0u);
    const std::set<uintptr_t> open = OpenHandles();

    EXPECT_EQ(0, RunThreads(fn, -1, 400));
    EXPECT_EQ(0, RunThreads(fn, 5, 100));
    EXPECT_EQ(20, RunThreads(fn, UI_PARAM_STYLE_BOX, 20)) << "every box answered by its time-out";
    EXPECT_EQ(0, RunThreads(fn, UI_PARAM_STYLE_BOX, 20, true)); // exceptions use the run-time's own per-thread record
    EXPECT_EQ(before, HandleCountOfThisProcess()) << "new:" << NewHandleKinds(open);
}

// The lowest free TLS slot of the process.
DWORD NextFreeSlot()
{
    const DWORD slot = TlsAlloc();
    TlsFree(slot);
    return slot;
}

TEST(HostThreads, LoadCallAndUnloadLeaveNothingOfTheModule)
{
    PopupLog log;
    // The system libraries the DLL uses stay loaded, as in most hosts: under
    // Wine some of them leave registry keys open at each unload of their own.
    for (const wchar_t* name : {L"advapi32.dll", L"comctl32.dll", L"shell32.dll", L"shlwapi.dll", L"winmm.dll"})
        ASSERT_NE(nullptr, LoadLibraryW(name));
    const int kCycles = 12;
    DWORD slot = 0, handles = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
        ASSERT_NE(nullptr, dll);
        auto fn = reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify"));
        EXPECT_EQ(1, RunThreads(fn, UI_PARAM_STYLE_BOX, 1));
        EXPECT_EQ(0, RunThreads(fn, 5, 2));
        ASSERT_TRUE(FreeLibrary(dll));
        ASSERT_EQ(nullptr, GetModuleHandleW(L"LumivexNotify.dll")) << "unloaded in cycle " << cycle;
        // The first cycle sets up what the system keeps once per process.
        if (cycle == 0) {
            slot = NextFreeSlot();
            handles = HandleCountOfThisProcess();
        }
    }
    // The C++ run-time linked into the DLL keeps, at every load, a TLS slot and
    // a record of the loading thread (an event and a thread handle) that it
    // never frees. That much, and nothing of the module's own, stays per cycle.
    EXPECT_LE(NextFreeSlot(), slot + (kCycles - 1)) << "the module's TLS slot is given back";
    EXPECT_LE(HandleCountOfThisProcess(), handles + 2 * (kCycles - 1)) << "the log's registry watch is closed";
}

} // namespace
