// Progress-road benchmark: how long a host waits for a progress call (style 3)
// against a call that shows nothing (style 5, the same log set-up and parse),
// alone and with 8 callers while the window applies 1,000-row documents; then
// 8 callers x 500 documents, checked for lost documents and for the final
// state of each id.
//   progress_bench            full figures
//   progress_bench --small    small input, as run by ctest
// The main thread is the window's owner and pumps its messages throughout.
#include "BenchClock.h"
#include "LumivexNotify.h"
#include "ProgressProbe.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

LUMIVEX_NOTIFY_FN g_notify = nullptr;

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Pumps until every thread has ended.
void PumpUntilDone(std::vector<HANDLE>& threads)
{
    for (;;) {
        const DWORD n = static_cast<DWORD>(threads.size());
        const DWORD r = MsgWaitForMultipleObjects(n, threads.data(), TRUE, 50, QS_ALLINPUT);
        Pump();
        if (r == WAIT_OBJECT_0) break;
    }
    for (HANDLE t : threads) CloseHandle(t);
    threads.clear();
}

bool PumpUntilRows(HWND window, int rows, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (ProgressRowCount(window) != rows) {
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump();
    }
    return true;
}

struct Percentiles {
    double p50, p99;
};

Percentiles Of(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))]; };
    return {at(0.50), at(0.99)};
}

// One caller: `calls` pairs of a style-3 and a style-5 call, in turn.
struct Caller {
    int id;
    int calls;
    std::vector<double> progress, none;
};

DWORD WINAPI TimeCalls(void* param)
{
    auto* caller = static_cast<Caller*>(param);
    for (int i = 0; i < caller->calls; ++i) {
        // Unfinished rows: the check at the end removes finished rows only.
        const std::wstring xml = ProgressDocument(L"bench", {{100 + caller->id, L"timed", 10, 5}});
        double t = NowUs();
        g_notify(UI_PARAM_STYLE_PROGRESS, xml.c_str(), nullptr);
        caller->progress.push_back(NowUs() - t);
        t = NowUs();
        g_notify(5, xml.c_str(), nullptr);
        caller->none.push_back(NowUs() - t);
    }
    return 0;
}

void Report(const char* what, std::vector<Caller>& callers)
{
    std::vector<double> progress, none;
    for (const Caller& c : callers) {
        progress.insert(progress.end(), c.progress.begin(), c.progress.end());
        none.insert(none.end(), c.none.begin(), c.none.end());
    }
    const Percentiles p = Of(progress), n = Of(none);
    std::printf("%-44s style 3 p50 %7.1f us p99 %7.1f us | style 5 p50 %7.1f us p99 %7.1f us | ratio p50 %.2f p99 %.2f\n",
                what, p.p50, p.p99, n.p50, n.p99, p.p50 / n.p50, p.p99 / n.p99);
}

std::wstring BigDocument(int rows, int round)
{
    std::wstring xml = L"<progress title=\"bench\"><infos>";
    for (int i = 0; i < rows; ++i)
        xml += ProgressRowsXml({10000 + i, L"big row", 1000, (round * 7 + i) % 999});
    return xml + L"</infos></progress>";
}

struct Feeder {
    std::atomic<bool> stop{false};
    int rows;
};

// Keeps the owner busy: a new 1,000-row document every 250 ms, about as often
// as the owner can apply one, so the queue does not grow without end.
DWORD WINAPI FeedBigDocuments(void* param)
{
    auto* feeder = static_cast<Feeder*>(param);
    for (int round = 1; !feeder->stop; ++round) {
        g_notify(UI_PARAM_STYLE_PROGRESS, BigDocument(feeder->rows, round).c_str(), nullptr);
        Sleep(250);
    }
    return 0;
}

// Caller c's documents: a new finished row each, and its own running row
// whose last document finishes it.
struct Sender {
    int id;
    int documents;
};

DWORD WINAPI SendDocuments(void* param)
{
    auto* s = static_cast<Sender*>(param);
    for (int k = 0; k < s->documents; ++k) {
        const std::wstring xml = ProgressDocument(
            L"bench", {{1000000 + s->id * 10000 + k, L"once", 1, 1}, {2000000 + s->id, L"running", s->documents, k + 1}});
        g_notify(UI_PARAM_STYLE_PROGRESS, xml.c_str(), nullptr);
    }
    return 0;
}

HANDLE Start(LPTHREAD_START_ROUTINE fn, void* param) { return CreateThread(nullptr, 0, fn, param, 0, nullptr); }

} // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    const int aloneCalls = small ? 50 : 2000;
    const int loadedCalls = small ? 10 : 500;
    const int documents = small ? 20 : 500;
    const int kCallers = 8, kBigRows = 1000;

    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    g_notify = dll ? reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify")) : nullptr;
    if (!g_notify) {
        std::fprintf(stderr, "LumivexNotify.dll not loaded\n");
        return 2;
    }
    g_notify(UI_PARAM_STYLE_PROGRESS, ProgressDocument(L"bench", {{1, L"first", 10, 5}}).c_str(), nullptr);
    HWND window = FindProgressWindow();
    if (!window || !PumpUntilRows(window, 1, 10000)) {
        std::fprintf(stderr, "no progress window\n");
        return 2;
    }

    std::vector<HANDLE> threads;
    std::vector<Caller> alone{{0, aloneCalls, {}, {}}};
    threads.push_back(Start(TimeCalls, &alone[0]));
    PumpUntilDone(threads);
    Report("alone:", alone);

    Feeder feeder;
    feeder.rows = kBigRows;
    HANDLE feed = Start(FeedBigDocuments, &feeder);
    PumpUntilRows(window, 2 + kBigRows, 30000); // the first big document is in
    std::vector<Caller> loaded;
    for (int c = 0; c < kCallers; ++c) loaded.push_back({1 + c, loadedCalls, {}, {}});
    for (Caller& c : loaded) threads.push_back(Start(TimeCalls, &c));
    PumpUntilDone(threads);
    feeder.stop = true;
    threads.push_back(feed);
    PumpUntilDone(threads);
    Report("8 callers, 1,000-row documents being applied:", loaded);

    const int before = 2 + kCallers + kBigRows;
    PumpUntilRows(window, before, 30000);
    std::vector<Sender> senders;
    for (int c = 0; c < kCallers; ++c) senders.push_back({c, documents});
    const double start = NowUs();
    for (Sender& s : senders) threads.push_back(Start(SendDocuments, &s));
    PumpUntilDone(threads);
    const int expected = before + kCallers * documents + kCallers;
    const bool arrived = PumpUntilRows(window, expected, 60000);
    const double elapsedMs = (NowUs() - start) / 1000.0;
    const int rows = ProgressRowCount(window);
    // Every row of this phase is finished when each id's last document won.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(kProgressLinkId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, kProgressLinkId)));
    const int left = ProgressRowCount(window);
    std::printf("%d callers x %d documents: %d of %d rows shown in %.0f ms; after clearing finished rows %d left "
                "(%d expected)\n",
                kCallers, documents, rows - before, expected - before, elapsedMs, left, before);
    const bool ok = arrived && left == before;
    std::printf("%s\n", ok ? "nothing lost, each id ends at its last document" : "FAILED: documents lost or applied out of order");
    return ok ? 0 : 1;
}
