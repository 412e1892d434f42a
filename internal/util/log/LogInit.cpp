#include "log/LogInit.h"

#include "file/FileHelper.h"
#include "log/LogHelper.h"
#include "log/LogSetupReuse.h"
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
    // The registry and the files are read outside the log lock: finding the
    // install folder writes log lines itself, and writers must not wait on it.
    std::wstring settingsFile, x86Folder;
    const bool haveFolder = Log_ProductLogPaths(Log_ReusedInstallDir(), settingsFile, x86Folder);
    const std::wstring tempFolder = Path_GetTempDir();

    std::wstring logPath;
    int createFile = 0;
    {
        LogLockGuard guard;
        LogSettings& s = Log_Settings();
        if (haveFolder) {
            s.settingsFilePath = settingsFile;
            s.x86Folder = x86Folder;
        }
        settingsFile = s.settingsFilePath;
        s.tempFolder = tempFolder;
        logPath = path ? path : s.logPath.c_str();
        if (s.perProcessFile) logPath = PerProcessLogPath(s.processName);
        logPath = Log_FitText(logPath.c_str());
        createFile = s.createFile;
    }

    // The settings file's limits win over the setters'; nothing is read while its path is empty.
    const LogFileLimits limits = settingsFile.empty() ? LogFileLimits() : Log_ReusedFileLimits(settingsFile);
    const int found = createFile ? 1 : Log_FindLogDriveReusing(logPath);

    LogLockGuard guard;
    LogSettings& s = Log_Settings();
    if (limits.maxSizeMb != 0) s.maxFileSizeMb = limits.maxSizeMb;
    if (limits.backupCount != 0) s.maxBackupCount = limits.backupCount;
    s.lastSearchTime = Log_Hooks().tickCount();
    s.logPath = logPath;
    s.filePresent = s.createFile ? 1 : found;
}
