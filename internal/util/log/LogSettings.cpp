#include "log/LogHelper.h"
#include "log/LogSetupReuse.h"
#include "log/LogState.h"

#include "file/ProductPaths.h"

#include <algorithm>

namespace {

DWORD SystemTickCount() { return GetTickCount(); }
UINT SystemDriveType(const wchar_t* root) { return GetDriveTypeW(root); }
void SystemLocalTime(SYSTEMTIME* out) { GetLocalTime(out); }
void SystemDebugOutput(const wchar_t* text) { OutputDebugStringW(text); }

const LogSystemHooks kSystemHooks = {SystemTickCount, SystemDriveType, SystemLocalTime, SystemDebugOutput, nullptr};

LogSystemHooks& CurrentHooks()
{
    static LogSystemHooks hooks = kSystemHooks;
    return hooks;
}

// Never deleted, so the section stays usable for lines written late in the process's exit.
struct LogLockObject {
    CRITICAL_SECTION section;
    LogLockObject() { InitializeCriticalSection(&section); }
};

// A function-local static is made exactly once even when several threads
// write their first lines together.
CRITICAL_SECTION& LockSection()
{
    static LogLockObject lock;
    return lock.section;
}

} // namespace

bool Log_FileExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

LogSettings& Log_Settings()
{
    static LogSettings settings;
    return settings;
}

void Log_Lock() { EnterCriticalSection(&LockSection()); }
void Log_Unlock() { LeaveCriticalSection(&LockSection()); }

std::wstring Log_FitText(const wchar_t* text)
{
    if (!text) return std::wstring();
    std::wstring fitted(text);
    if (fitted.size() > kLogTextRoom) fitted.resize(kLogTextRoom);
    return fitted;
}

void Log_SetSystemHooks(const LogSystemHooks* hooks)
{
    // Must come before the guard: it waits for a running folder look-up, which may itself write
    // log lines and need the log lock.
    Log_ForgetSetup(); // what was found came from the old hooks
    LogLockGuard guard;
    CurrentHooks() = hooks ? *hooks : kSystemHooks;
}

const LogSystemHooks& Log_Hooks() { return CurrentHooks(); }

void Log_SetProcessName(const wchar_t* path)
{
    if (!path) return;
    const std::wstring name = Path_GetBaseName(path);
    LogLockGuard guard;
    Log_Settings().processName = name;
}

void Log_SetPerProcessFile(int flag)
{
    LogLockGuard guard;
    Log_Settings().perProcessFile = flag;
}

void Log_SetMaxFileSize(unsigned megabytes)
{
    if (megabytes < 1 || megabytes > 1023) return;
    LogLockGuard guard;
    Log_Settings().maxFileSizeMb = megabytes;
}

void Log_SetMaxBackupCount(unsigned count)
{
    if (count < 1 || count > 10000) return;
    LogLockGuard guard;
    Log_Settings().maxBackupCount = count;
}

void Log_SetModuleName(const wchar_t* name)
{
    LogLockGuard guard;
    Log_Settings().moduleName = Log_FitText(name);
}

void Log_SetCreateFile(int flag)
{
    LogLockGuard guard;
    Log_Settings().createFile = flag;
    // Setting the flag ends the periodic search at once; clearing it leaves the present mark as it
    // was.
    if (flag) Log_Settings().filePresent = 1;
}

void Log_SetLevel(int level) { InterlockedExchange(&Log_Settings().level, level); }

void Log_SetOutputMode(int mode) { InterlockedExchange(&Log_Settings().outputMode, mode); }

void Log_SetValue(int value) { Log_SetValues(&value, 1); }

void Log_SetValues(const int* values, int count)
{
    if (!values) return;
    LogLockGuard guard;
    LogSettings& s = Log_Settings();
    // Of 12 values the first ten are stored and the count becomes 10; slots beyond a shorter list
    // keep their old contents.
    const int kept = std::min(count, 10);
    for (int i = 0; i < kept; ++i) s.values[i] = values[i];
    s.valueCount = kept;
}

std::wstring Log_GetFilePath()
{
    LogLockGuard guard;
    return Log_Settings().logPath;
}

void Log_ReadSettings()
{
    LogLockGuard guard;
    LogSettings& s = Log_Settings();
    if (s.settingsFilePath.empty()) return;
    const LogFileLimits limits = Log_ReadFileLimits(s.settingsFilePath);
    if (limits.maxSizeMb != 0) s.maxFileSizeMb = limits.maxSizeMb;
    if (limits.backupCount != 0) s.maxBackupCount = limits.backupCount;
}

int Log_FindLogDrive()
{
    LogLockGuard guard;
    std::wstring& path = Log_Settings().logPath;
    if (path.empty()) return 0;
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) {
        const wchar_t root[] = {letter, L':', L'\\', L'\0'};
        if (Log_Hooks().driveType(root) != DRIVE_FIXED) continue;
        // The letter is changed in the stored path itself, so after a failed search it names the
        // last fixed drive tried.
        path[0] = letter;
        if (Log_FileExists(path)) return 1;
    }
    return 0;
}

void Log_ResearchIfDue()
{
    LogSettings& s = Log_Settings();
    if (s.filePresent) return;
    // With a last search at tick 4294960000 and now at 60000, the difference is 67296, so a search
    // is due.
    const DWORD now = Log_Hooks().tickCount();
    // Unsigned difference, so the wrap of the tick count does not stop it.
    if (static_cast<DWORD>(now - s.lastSearchTime) <= 60000) return;
    s.filePresent = Log_FindLogDrive();
    s.lastSearchTime = now;
}
