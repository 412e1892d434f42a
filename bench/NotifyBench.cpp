// Return time of a pop-up call (style 1) against a call that shows nothing
// (style 5), with the same document and log set-up, in the same run; then 8
// callers' documents drained by closing each pop-up, checking that each was
// shown once and in its caller's order. Runs in the pop-up test folder (the
// DLL, the core library's double and the skin beside it).
//   notify_bench.exe [--small]
#include "BenchClock.h"
#include "LumivexNotify.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

LUMIVEX_NOTIFY_FN g_notify;

// Sizes of one run. The drain shows one document more than callers times drainDocsPerCaller,
// because of the first call: 801 in full, 41 with --small.
struct Config {
    int sequentialCalls, callers, callsPerCaller, drainDocsPerCaller;
};

// The caption goes into the attribute as it is, so it must not hold quotes, ampersands or angle
// brackets. Drain reads it back from the pop-up's control 1057, which is how a shown document is
// told from the others.
std::wstring Document(const std::wstring& caption)
{
    return L"<notify type=\"1\" param=\"64\" title=\"Bench\" btnname=\"" + caption +
           L"\"><infos count=\"1\"><info id=\"0\" value=\"A line of text\"/></infos></notify>";
}

// The document is built before the clock starts, so the time is that of the call alone.
double TimedCall(int style, const std::wstring& doc)
{
    const double start = NowUs();
    g_notify(style, doc.c_str(), nullptr);
    return NowUs() - start;
}

// Takes the value at size * p / 100 of the sorted list: of 2,000 values, p50 is index 1000 and p99
// index 1980. The min keeps p = 100 inside the list.
double Percentile(std::vector<double> v, int p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

void Report(const char* label, const std::vector<double>& popup, const std::vector<double>& none)
{
    const double p50a = Percentile(popup, 50), p99a = Percentile(popup, 99);
    const double p50b = Percentile(none, 50), p99b = Percentile(none, 99);
    std::printf("%-22s style 1 p50 %8.1f us p99 %8.1f us | style 5 p50 %8.1f us p99 %8.1f us | ratio p50 %.2f p99 %.2f\n",
                label, p50a, p99a, p50b, p99b, p50a / p50b, p99a / p99b);
}

// Alternating the two styles, so both see the same machine.
void Measure(int calls, std::vector<double>& popup, std::vector<double>& none)
{
    const std::wstring doc = Document(L"measured");
    for (int i = 0; i < calls; ++i) {
        popup.push_back(TimedCall(UI_PARAM_STYLE_NOTIFY, doc));
        none.push_back(TimedCall(5, doc));
    }
}

// Work order and results of one thread. Each thread writes to its own vectors, so no lock is
// needed, and they are read after RunCallers has waited for the threads.
struct Caller {
    int index;
    int calls;
    std::vector<double> popup, none;
    bool drain; // send numbered documents instead of measuring
};

DWORD WINAPI CallerThread(void* param)
{
    Caller* c = static_cast<Caller*>(param);
    if (c->drain) {
        // One thread sends its numbers in rising order, so captions such as c3-17 carry both the
        // caller and the order to check.
        for (int n = 0; n < c->calls; ++n)
            g_notify(UI_PARAM_STYLE_NOTIFY, Document(L"c" + std::to_wstring(c->index) + L"-" + std::to_wstring(n)).c_str(),
                     nullptr);
    } else {
        Measure(c->calls, c->popup, c->none);
    }
    return 0;
}

// The threads hold pointers to the vector's elements, so it must not grow or go away before the
// wait is over. One such wait takes at most 64 handles; the bench uses 8.
void RunCallers(std::vector<Caller>& callers)
{
    std::vector<HANDLE> threads;
    for (Caller& c : callers) threads.push_back(CreateThread(nullptr, 0, CallerThread, &c, 0, nullptr));
    WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE h : threads) CloseHandle(h);
}

BOOL CALLBACK FindPopup(HWND hwnd, LPARAM param)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Knows the pop-up by its process and three of its controls, not by title or class.
    // EnumWindows also lists hidden windows, so it can be found before it shows.
    if (pid == GetCurrentProcessId() && GetDlgItem(hwnd, 1058) && GetDlgItem(hwnd, 1057) && GetDlgItem(hwnd, 1055)) {
        *reinterpret_cast<HWND*>(param) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Closes each pop-up as soon as it shows and records its caption.
std::vector<std::wstring> Drain(size_t expected)
{
    std::vector<std::wstring> shown;
    HWND popup = nullptr;
    bool wasShown = false;
    DWORD lastChange = GetTickCount();
    // The 15 seconds count from the last pop-up shown, not from the start, so a long drain goes on
    // while it makes progress. The unsigned subtraction stays right when the tick count wraps.
    while (shown.size() < expected && GetTickCount() - lastChange < 15000) {
        // Searches until a window is found, then keeps that handle for the rest of the drain, so
        // it relies on one window showing all the documents.
        if (!popup) EnumWindows(FindPopup, reinterpret_cast<LPARAM>(&popup));
        const bool visible = popup && (GetWindowLongW(popup, GWL_STYLE) & WS_VISIBLE);
        // Counts the change from hidden to visible. Without wasShown, a pop-up still up at the
        // next poll 1 ms later would be recorded and clicked again.
        if (visible && !wasShown) {
            wchar_t caption[64] = {};
            // The caption is read before the click is posted, since after it the window may hide
            // or take the next document.
            GetWindowTextW(GetDlgItem(popup, 1057), caption, 64);
            shown.push_back(caption);
            PostMessageW(popup, WM_COMMAND, MAKEWPARAM(1058, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(popup, 1058)));
            lastChange = GetTickCount();
        }
        wasShown = visible;
        Sleep(1);
    }
    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    const Config config = small ? Config{200, 8, 50, 5} : Config{2000, 8, 500, 100};
    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    g_notify = dll ? reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify")) : nullptr;
    if (!g_notify) {
        std::fprintf(stderr, "LumivexNotify.dll not loaded\n");
        return 1;
    }

    // Drained first, while the pop-up's queue holds nothing else.
    const std::wstring first = L"c0-first";
    const double firstCall = TimedCall(UI_PARAM_STYLE_NOTIFY, Document(first));
    std::vector<Caller> drainers;
    for (int i = 0; i < config.callers; ++i) drainers.push_back({i, config.drainDocsPerCaller, {}, {}, true});
    // Returns when all callers are done, before anything closes a pop-up, so the calls themselves
    // must not wait for theirs to be closed.
    RunCallers(drainers);
    const size_t expected = 1 + static_cast<size_t>(config.callers * config.drainDocsPerCaller);
    const DWORD drainStart = GetTickCount();
    const std::vector<std::wstring> shown = Drain(expected);
    const DWORD drainMs = GetTickCount() - drainStart;

    std::map<std::wstring, int> seen;
    std::vector<int> lastOfCaller(static_cast<size_t>(config.callers), -1);
    // An empty result passes here but still fails the run, because the count of captions below
    // does not match.
    bool ordered = shown.empty() || shown[0] == first;
    for (size_t i = 1; i < shown.size(); ++i) {
        int caller = -1, n = -1;
        if (swscanf(shown[i].c_str(), L"c%d-%d", &caller, &n) != 2 || caller < 0 || caller >= config.callers) {
            ordered = false;
            continue;
        }
        // Numbers must rise within a caller, while callers may mix freely: c0-0, c1-0, c0-1 is in
        // order, c0-1 before c0-0 is not. A skipped number passes here and is caught by the count
        // below.
        if (n <= lastOfCaller[static_cast<size_t>(caller)]) ordered = false;
        lastOfCaller[static_cast<size_t>(caller)] = n;
    }
    for (const std::wstring& caption : shown) ++seen[caption];
    // The number of different captions shows a missing document, the loop after it one shown
    // twice. Drain stops at the expected total, so a repeat also leaves another document out.
    bool once = seen.size() == expected;
    for (const auto& entry : seen) once = once && entry.second == 1;

    std::vector<double> popup, none;
    // Nothing closes the pop-ups from here on, so the checks on captions have to be finished by
    // now.
    Measure(config.sequentialCalls, popup, none);
    std::vector<Caller> callers;
    for (int i = 0; i < config.callers; ++i) callers.push_back({i, config.callsPerCaller, {}, {}, false});
    RunCallers(callers);
    std::vector<double> popup8, none8;
    for (const Caller& c : callers) {
        // Pools the callers' times, 8 times 500 per style in a full run, so the percentiles are
        // over all calls and not an average of each caller's own.
        popup8.insert(popup8.end(), c.popup.begin(), c.popup.end());
        none8.insert(none8.end(), c.none.begin(), c.none.end());
    }

    std::printf("first style-1 call (starts the desktop's thread): %.1f us\n", firstCall);
    Report("1 caller", popup, none);
    Report("8 callers", popup8, none8);
    std::printf("drain: %zu of %zu documents shown in %lu ms, each once: %s, callers' order kept: %s\n", shown.size(),
                expected, drainMs, once ? "yes" : "no", ordered ? "yes" : "no");
    std::fflush(stdout);
    // The exit code tells whether the drain was complete and in order; the timings do not affect
    // it.
    return once && ordered ? 0 : 1;
}
