// A host that loads the DLL, calls it from a thread of its own and frees it,
// cycle after cycle, as a plug-in host does. Run by HostThreadsTest:
//   e2e_cycle_host.exe <cycles> <result file>
// Every 10th cycle's call makes the DLL throw and catch inside (an answer
// buffer it cannot append to); every 100th cycle frees the DLL while the
// thread it served is still alive. The result file gets one line of what the
// process held before the first load (once the host has set itself up), after
// the first cycle, after the 100th (one cycle of each kind done) and at the end:
//   slots <before> <1st> <100th> <end> handles <...> private <...>
// Exit code 0 when every cycle ran; 4 when a load failed, 5 when a thread
// could not be run.
#include "HostDocuments.h"
#include "LumivexNotify.h"
#include "ProcessCounts.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

struct Call {
    LUMIVEX_NOTIFY_FN fn;
    bool badBuffer;
    HANDLE called; // set once the call returned
    HANDLE release; // the thread ends once it is set
};

DWORD WINAPI RunCall(void* arg)
{
    Call& call = *static_cast<Call*>(arg);
    ByteBuffer out = {};
    if (call.badBuffer) {
        out.size = -1;
        call.fn(UI_PARAM_STYLE_BOX, kBoxDoc, &out);
    } else {
        call.fn(5, kStyle5Doc, &out);
    }
    SetEvent(call.called);
    WaitForSingleObject(call.release, INFINITE);
    return 0;
}

struct Figures {
    DWORD slots, handles;
    size_t privateBytes;
};

Figures Measure() { return Figures{FreeTlsSlotCount(), HandleCountOfThisProcess(), PrivateCommittedBytes()}; }

// What the process sets up once for itself, as a host with windows of its own
// has: the system libraries the DLL uses stay loaded (under Wine some of them
// keep registry keys open), and the window system is up.
void SetUpHost()
{
    for (const wchar_t* name : {L"advapi32.dll", L"comctl32.dll", L"gdi32.dll", L"shell32.dll", L"shlwapi.dll",
                                L"user32.dll", L"winmm.dll"})
        LoadLibraryW(name);
    HWND window = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                                  nullptr, nullptr);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    DestroyWindow(window);
}

// One cycle: 0, or the exit code of what failed.
int Cycle(int n, HANDLE called, HANDLE release)
{
    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    if (!dll) return 4;
    Call call{reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify")), n % 10 == 0, called, release};
    const bool freeWhileAlive = n % 100 == 0;
    ResetEvent(called);
    if (freeWhileAlive) ResetEvent(release);
    else SetEvent(release);
    HANDLE thread = CreateThread(nullptr, 0, RunCall, &call, 0, nullptr);
    if (!thread) return 5;
    if (WaitForSingleObject(called, 30000) != WAIT_OBJECT_0) return 5;
    if (freeWhileAlive) {
        FreeLibrary(dll);
        dll = nullptr;
        SetEvent(release);
    }
    const DWORD ended = WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    if (dll) FreeLibrary(dll);
    return ended == WAIT_OBJECT_0 ? 0 : 5;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const int cycles = atoi(argv[1]);
    HANDLE called = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetUpHost();
    const Figures before = Measure();
    Figures first = before, hundredth = before;
    for (int n = 1; n <= cycles; ++n) {
        if (const int fault = Cycle(n, called, release)) {
            fprintf(stderr, "cycle %d failed\n", n);
            return fault;
        }
        if (n == 1) first = Measure();
        if (n == 100) hundredth = Measure();
    }
    const Figures end = Measure();
    FILE* out = fopen(argv[2], "w");
    if (!out) return 2;
    fprintf(out, "slots %lu %lu %lu %lu handles %lu %lu %lu %lu private %lu %lu %lu %lu\n", before.slots, first.slots,
            hundredth.slots, end.slots, before.handles, first.handles, hundredth.handles, end.handles,
            (unsigned long)before.privateBytes, (unsigned long)first.privateBytes,
            (unsigned long)hundredth.privateBytes, (unsigned long)end.privateBytes);
    fclose(out);
    return 0;
}
