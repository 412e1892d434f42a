// A host whose worker threads keep calling every style while it ends at a
// moment it picks at random. Run by HostExitTest:
//   e2e_exit_host.exe <way> <delay ms> <workers> <event handle>
// way: return | ExitProcess | worker | exit. The inherited event is set just
// before the host starts to end; the exit code names the way it took.
#include "LumivexNotify.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum ExitCode { kByReturn = 31, kByExitProcess = 32, kByWorker = 33, kByExit = 34, kBadUse = 2 };

LUMIVEX_NOTIFY_FN g_notify = nullptr;
HANDLE g_ending = nullptr;
DWORD g_deadline = 0;
volatile LONG g_calls = 0;

// A bounded pump: the progress window's 10 ms timer may come due again
// before a busy tick ends, so a pump until the queue is empty may not end.
void Pump()
{
    MSG msg;
    for (int n = 0; n < 50 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CallOnce(int style, unsigned n)
{
    const std::wstring id = std::to_wstring(GetCurrentThreadId()) + L"_" + std::to_wstring(n);
    std::wstring xml;
    switch (style) {
    case UI_PARAM_STYLE_NOTIFY:
        xml = L"<notify type=\"1\" title=\"" + id + L"\"><infos count=\"1\"><info id=\"0\" value=\"line\"/></infos></notify>";
        break;
    case UI_PARAM_STYLE_PROGRESS:
        xml = L"<progress title=\"t\"><infos><info id=\"" + std::to_wstring(n % 7) + L"\" value=\"" + id +
              L"\" total=\"4\" finished=\"" + std::to_wstring(n % 5) + L"\"/></infos></progress>";
        break;
    case UI_PARAM_STYLE_BOX: // answers itself after a short time
        xml = L"<msgbox id=\"" + id + L"\" timeout=\"" + std::to_wstring(20 + n % 60) +
              L"\"><btns count=\"1\"><btn id=\"0\" value=\"OK\"/></btns></msgbox>";
        break;
    default:
        xml = L"<msgbox id=\"" + id + L"\"/>";
    }
    ByteBuffer out = {};
    g_notify(style, xml.c_str(), &out);
    if (out.data) HeapFree(GetProcessHeap(), 0, out.data);
    InterlockedIncrement(&g_calls);
}

void EndNow(UINT code)
{
    SetEvent(g_ending);
    ExitProcess(code);
}

DWORD WINAPI Worker(void* arg)
{
    const int index = static_cast<int>(reinterpret_cast<INT_PTR>(arg));
    const bool ender = index < 0; // the worker that ends the process
    const int styles[] = {5, UI_PARAM_STYLE_NOTIFY, UI_PARAM_STYLE_PROGRESS, UI_PARAM_STYLE_BOX};
    unsigned seed = GetCurrentThreadId() * 2654435761u;
    for (unsigned n = 0;; ++n) {
        seed = seed * 1103515245u + 12345u;
        CallOnce(styles[(seed >> 16) % 4], n);
        Pump(); // the progress window, if this thread made it, takes documents on its timer
        if (ender && static_cast<LONG>(GetTickCount() - g_deadline) >= 0) EndNow(kByWorker);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) return kBadUse;
    const std::string way = argv[1];
    const DWORD delay = strtoul(argv[2], nullptr, 10);
    const int workers = atoi(argv[3]);
    g_ending = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoul(argv[4], nullptr, 10)));

    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    g_notify = dll ? reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify")) : nullptr;
    if (!g_notify) return kBadUse;

    g_deadline = GetTickCount() + delay;
    for (int i = 0; i < workers; ++i) {
        const INT_PTR index = (way == "worker" && i == 0) ? -1 : i;
        HANDLE thread = CreateThread(nullptr, 0, Worker, reinterpret_cast<void*>(index), 0, nullptr);
        if (!thread) return kBadUse;
        CloseHandle(thread);
    }
    if (way == "worker") Sleep(INFINITE);
    Sleep(delay);
    // The workers are inside calls now, or between two.
    if (way == "ExitProcess") EndNow(kByExitProcess);
    SetEvent(g_ending);
    if (way == "exit") exit(kByExit);
    return kByReturn;
}
