// One of several processes writing to one log, as hosts of the module do:
//   log_share_child <log path> <tag> <lines> <product folder (no trailing backslash) or -> <start event>
// Waits for the start event, then writes `lines` numbered lines
// "P<tag>-<nnnn>-<padding of one letter>". With a product folder (x86, temp
// and config\log.ini under it) the log rotates as the settings file says;
// the process ends once its archiving threads have.
#include "LogShare.h"
#include "log/LogHelper.h"
#include "log/LogState.h"

#include <windows.h>

#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 6) return 2;
    const int tag = _wtoi(argv[2]);
    const int lines = _wtoi(argv[3]);
    const std::wstring product = std::wstring(argv[4]) + L"\\";
    {
        LogLockGuard guard;
        LogSettings& s = Log_Settings();
        s.logPath = argv[1];
        s.moduleName = L"LVSHARE";
        s.filePresent = 1;
        if (product != L"-\\") {
            s.x86Folder = product + L"x86\\";
            s.tempFolder = product + L"temp\\";
            s.settingsFilePath = product + L"config\\log.ini";
        }
    }
    Log_ReadSettings();

    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, argv[5]);
    if (!go || WaitForSingleObject(go, 30000) != WAIT_OBJECT_0) return 3;
    CloseHandle(go);

    const std::wstring padding(kLogSharePadding, static_cast<wchar_t>(L'a' + tag));
    for (int i = 0; i < lines; ++i)
        Log_Message(LOG_LEVEL_INFO, "share.cpp", "Child", 9, L"P%d-%04d-%s", tag, i, padding.c_str());

    for (int i = 0; i < 6000 && Log_ArchiveThreadsRunning() != 0; ++i) Sleep(10);
    return Log_ArchiveThreadsRunning() == 0 ? 0 : 4;
}
