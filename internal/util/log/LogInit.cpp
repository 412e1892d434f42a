#include "log/LogInit.h"

#include "file/FileHelper.h"
#include "file/ProductPaths.h"
#include "log/LogHelper.h"
#include "log/LogState.h"
#include "string/WstringHelper.h"

namespace {

// Room of the per-process log path.
const size_t kPerProcessPathRoom = 127;

std::wstring PerProcessLogPath(const std::wstring& processName)
{
    std::wstring path = Wstring_Format(L"C:\\LOG_%s.txt", processName.c_str());
    // A name too long for the room is shortened, keeping ".txt".
    if (path.size() > kPerProcessPathRoom) path.erase(kPerProcessPathRoom - 4, path.size() - kPerProcessPathRoom);
    return path;
}

} // namespace

bool Log_ProductLogPaths(const std::wstring& installDir, std::wstring& settingsFile, std::wstring& x86Folder)
{
    if (installDir.empty()) return false;
    std::wstring folder = installDir;
    const size_t last = folder.rfind(L'\\');
    if (last != std::wstring::npos && last + 1 != folder.size()) folder += L'\\';
    settingsFile = Wstring_Format(L"%sconfig\\log.ini", folder.c_str());
    x86Folder = Wstring_Format(L"%sx86\\", folder.c_str());
    return true;
}

void Log_Init(const wchar_t* path)
{
    // Finding the install folder writes log lines itself: done before the lock.
    std::wstring settingsFile, x86Folder;
    const bool haveFolder = Log_ProductLogPaths(Path_GetInstallDir(), settingsFile, x86Folder);
    const std::wstring tempFolder = Path_GetTempDir();

    LogLockGuard guard;
    LogSettings& s = Log_Settings();
    if (haveFolder) {
        s.settingsFilePath = settingsFile;
        s.x86Folder = x86Folder;
    }
    s.tempFolder = tempFolder;
    Log_ReadSettings();
    std::wstring logPath = path ? path : s.logPath.c_str();
    if (s.perProcessFile) logPath = PerProcessLogPath(s.processName);
    s.lastSearchTime = Log_Hooks().tickCount();
    s.logPath = Log_FitText(logPath.c_str());
    s.filePresent = s.createFile ? 1 : Log_FindLogDrive();
}
