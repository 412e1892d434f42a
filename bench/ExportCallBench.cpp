// What one call of the export costs before it shows anything: a style that
// shows nothing (5) runs the whole log set-up and the parse. Prints the
// latency of one caller, the throughput of eight callers against one, and the
// cost of each set-up step measured on its own in this process.
#include "BenchClock.h"
#include "LumivexNotify.h"
#include "file/FileHelper.h"
#include "file/ProductPaths.h"
#include "log/LogHelper.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const wchar_t kDocument[] = L"<notify title=\"t\" param=\"64\"><infos count=\"1\"><info id=\"0\" value=\"x\"/></infos></notify>";

double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

LUMIVEX_NOTIFY_FN g_notify = nullptr;

struct CallerRun {
    int calls = 0;
    std::vector<double> latencies;
};

DWORD WINAPI CallerThread(void* arg)
{
    CallerRun* run = static_cast<CallerRun*>(arg);
    run->latencies.reserve(run->calls);
    for (int i = 0; i < run->calls; ++i) {
        const double start = NowMs();
        g_notify(5, kDocument, nullptr);
        run->latencies.push_back(NowMs() - start);
    }
    return 0;
}

// Calls per second of `threads` callers doing `calls` each; fills all latencies.
double RunCallers(int threads, int calls, std::vector<double>& all)
{
    std::vector<CallerRun> runs(threads);
    std::vector<HANDLE> handles;
    const double start = NowMs();
    for (CallerRun& run : runs) {
        run.calls = calls;
        handles.push_back(CreateThread(nullptr, 0, CallerThread, &run, 0, nullptr));
    }
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, INFINITE);
    const double elapsed = NowMs() - start;
    for (HANDLE h : handles) CloseHandle(h);
    all.clear();
    for (const CallerRun& run : runs) all.insert(all.end(), run.latencies.begin(), run.latencies.end());
    return 1000.0 * threads * calls / elapsed;
}

template <typename Step> double StepCostMs(int repeats, Step step)
{
    const double start = NowMs();
    for (int i = 0; i < repeats; ++i) step();
    return (NowMs() - start) / repeats;
}

} // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    const int calls = small ? 50 : 2000;
    const int threads = 8;

    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    g_notify = dll ? reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify")) : nullptr;
    if (!g_notify) {
        std::printf("LumivexNotify.dll or its export not found\n");
        return 1;
    }
    g_notify(5, kDocument, nullptr); // the first call pays for one-time work

    std::vector<double> latencies;
    const double oneRate = RunCallers(1, calls, latencies);
    const double oneP50 = Percentile(latencies, 0.5), oneP99 = Percentile(latencies, 0.99);
    const double manyRate = RunCallers(threads, calls, latencies);
    const double manyP50 = Percentile(latencies, 0.5), manyP99 = Percentile(latencies, 0.99);

    std::printf("style-5 call, 1 caller : p50 %.3f ms  p99 %.3f ms  %.0f calls/s\n", oneP50, oneP99, oneRate);
    std::printf("style-5 call, %d callers: p50 %.3f ms  p99 %.3f ms  %.0f calls/s\n", threads, manyP50, manyP99,
                manyRate);
    std::printf("throughput ratio %d callers / 1 caller: %.2f\n", threads, manyRate / oneRate);

    // The steps of a full set-up, each alone (this process's own log state),
    // and what a set-up costs when it may reuse them.
    const int repeats = small ? 20 : 500;
    std::printf("full set-up steps, each alone (ms per run):\n");
    std::printf("  install folder lookup   %.3f\n", StepCostMs(repeats, [] { Path_GetInstallDir(); }));
    std::printf("  temp folder             %.3f\n", StepCostMs(repeats, [] { Path_GetTempDir(); }));
    Log_Init(L"C:\\LOG_LUMIVEX_NOTIFY.txt");
    std::printf("  log.ini read            %.3f\n", StepCostMs(repeats, [] { Log_ReadSettings(); }));
    std::printf("  drive search            %.3f\n", StepCostMs(repeats, [] { Log_FindLogDrive(); }));
    std::printf("Log_Init, inputs unchanged %.3f\n", StepCostMs(repeats, [] { Log_Init(L"C:\\LOG_LUMIVEX_NOTIFY.txt"); }));
    return 0;
}
