// One of several processes writing to one log, as hosts of the module do
// (arguments in LogShare.h). Waits for the start event, then each thread
// writes its numbered lines; the process ends once its archiving threads have.
#include "LogShare.h"
#include "log/LogHelper.h"
#include "log/LogState.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Writer {
    std::wstring logPath;
    int tag = 0;
    int lines = 0;
    std::wstring padding;
    int setUpEvery = 0; // lines; 0: set up once, directly
};

// The export's log set-up, which runs on every call.
void SetUpAsTheExport(const std::wstring& logPath)
{
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    Log_SetProcessName(program);
    Log_SetPerProcessFile(0);
    Log_SetMaxFileSize(20);
    Log_SetMaxBackupCount(10);
    Log_SetModuleName(L"LVSHARE");
    Log_SetCreateFile(0);
    Log_Init(logPath.c_str());
    Log_SetLevel(LOG_LEVEL_INFO);
}

void SetUpDirectly(const std::wstring& logPath, const std::wstring& setUp)
{
    {
        LogLockGuard guard;
        LogSettings& s = Log_Settings();
        s.logPath = logPath;
        s.moduleName = L"LVSHARE";
        s.filePresent = 1;
        if (setUp != L"-") {
            s.x86Folder = setUp + L"\\x86\\";
            s.tempFolder = setUp + L"\\temp\\";
            s.settingsFilePath = setUp + L"\\config\\log.ini";
        }
    }
    Log_ReadSettings();
}

void WriteLines(const Writer& w, int thread)
{
    for (int i = 0; i < w.lines; ++i) {
        if (w.setUpEvery != 0 && i % w.setUpEvery == 0) SetUpAsTheExport(w.logPath);
        Log_Message(LOG_LEVEL_INFO, "share.cpp", "Child", 9, L"P%d-%d-%04d-%s", w.tag, thread, i, w.padding.c_str());
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 8) return 2;
    Writer w;
    w.logPath = argv[1];
    w.tag = _wtoi(argv[2]);
    const int threads = _wtoi(argv[3]);
    w.lines = _wtoi(argv[4]);
    w.padding.assign(static_cast<size_t>(_wtoi(argv[5])), static_cast<wchar_t>(L'a' + w.tag));
    const std::wstring setUp = argv[6];
    w.setUpEvery = setUp == kLogShareExportSetUp ? 1 : setUp == kLogShareExportEvery10 ? 10 : 0;
    if (w.setUpEvery != 0)
        SetUpAsTheExport(w.logPath);
    else
        SetUpDirectly(w.logPath, setUp);

    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, argv[7]);
    if (!go || WaitForSingleObject(go, 30000) != WAIT_OBJECT_0) return 3;
    CloseHandle(go);

    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) writers.emplace_back(WriteLines, std::cref(w), t);
    for (std::thread& writer : writers) writer.join();

    for (int i = 0; i < 6000 && Log_ArchiveThreadsRunning() != 0; ++i) Sleep(10);
    return Log_ArchiveThreadsRunning() == 0 ? 0 : 4;
}
