#include "log/LogSetupReuse.h"

#include "file/ProductPaths.h"
#include "log/LogMutex.h"
#include "log/LogState.h"

#include <vector>

#ifndef REG_NOTIFY_THREAD_AGNOSTIC
#define REG_NOTIFY_THREAD_AGNOSTIC 0x10000000L
#endif

namespace {

// One exclusive section for the small records below; never held across the
// registry, a file or anything that can throw.
class SlimLock {
public:
    void Enter() { AcquireSRWLockExclusive(&lock_); }
    void Leave() { ReleaseSRWLockExclusive(&lock_); }
    // Waits for a wake-up; the lock is held again on return.
    void Wait() { SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0); }
    void WakeAll() { WakeAllConditionVariable(&changed_); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
};

class SlimGuard {
public:
    explicit SlimGuard(SlimLock& lock) : lock_(lock) { lock_.Enter(); }
    ~SlimGuard() { lock_.Leave(); }
    SlimGuard(const SlimGuard&) = delete;
    SlimGuard& operator=(const SlimGuard&) = delete;

private:
    SlimLock& lock_;
};

// Reports any change of the values the install folder is read from: the
// service key's values, its creation or removal under "Services", and the
// uninstaller values under CurrentVersion.
class ProductKeyWatch {
public:
    ProductKeyWatch() : event_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
    // At an unload; at the process's end no static destructor runs.
    ~ProductKeyWatch()
    {
        for (Watched& w : keys_) Close(w);
        if (event_) CloseHandle(event_);
    }
    ProductKeyWatch(const ProductKeyWatch&) = delete;
    ProductKeyWatch& operator=(const ProductKeyWatch&) = delete;

    // Registers for the next change; false when some key cannot be watched.
    bool Arm()
    {
        if (!event_) return false;
        ResetEvent(event_);
        bool armed = true;
        for (Watched& w : keys_) {
            if (!w.key && RegOpenKeyExW(HKEY_LOCAL_MACHINE, w.path, 0, KEY_NOTIFY, &w.key) != ERROR_SUCCESS) {
                w.key = nullptr;
                // A missing service key is seen again through its parent.
                if (w.required) armed = false;
                continue;
            }
            if (!Register(w)) {
                Close(w);
                armed = false;
            }
        }
        return armed;
    }

    bool Changed() const { return !event_ || WaitForSingleObject(event_, 0) != WAIT_TIMEOUT; }

    void Reset()
    {
        for (Watched& w : keys_) Close(w);
        if (event_) SetEvent(event_);
    }

private:
    struct Watched {
        const wchar_t* path;
        DWORD filter;
        bool required;
        HKEY key;
    };

    bool Register(Watched& w)
    {
        // Without the agnostic flag (older systems) the registration ends with
        // the thread that made it, which only costs one more look-up.
        LONG result = RegNotifyChangeKeyValue(w.key, FALSE, w.filter | REG_NOTIFY_THREAD_AGNOSTIC, event_, TRUE);
        if (result != ERROR_SUCCESS) result = RegNotifyChangeKeyValue(w.key, FALSE, w.filter, event_, TRUE);
        return result == ERROR_SUCCESS;
    }

    static void Close(Watched& w)
    {
        if (w.key) RegCloseKey(w.key);
        w.key = nullptr;
    }

    HANDLE event_;
    Watched keys_[3] = {
        {L"SYSTEM\\CurrentControlSet\\Services", REG_NOTIFY_CHANGE_NAME, true, nullptr},
        {L"SYSTEM\\CurrentControlSet\\Services\\Tallomere", REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, false,
         nullptr},
        {L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", REG_NOTIFY_CHANGE_LAST_SET, true, nullptr},
    };
};

struct InstallDirRecord {
    SlimLock lock;
    bool valid = false;
    bool lookingUp = false;
    unsigned generation = 0; // counts finished look-ups
    std::wstring folder;
    ProductKeyWatch watch;   // touched only by the caller that looks up
};

InstallDirRecord& InstallDir()
{
    static InstallDirRecord record;
    return record;
}

// File times may be as coarse as a clock tick: a file written this recently
// before it was read may change again without a new time, so such a read is
// not reused.
const ULONGLONG kSettledWriteAge = 2 * 10000000ull; // two seconds, in 100 ns units

bool SettledBeforeNow(const FILETIME& written)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG n = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const ULONGLONG w = (static_cast<ULONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    return n > w && n - w > kSettledWriteAge;
}

struct FileLimitsRecord {
    SlimLock lock;
    bool valid = false;
    std::wstring path;
    bool exists = false;
    FILETIME written = {};
    ULONGLONG size = 0;
    LogFileLimits limits;
};

FileLimitsRecord& FileLimits()
{
    static FileLimitsRecord record;
    return record;
}

// The fixed drives are asked for again after this long: drive types cost a
// round trip each, and a drive is rarely added.
const DWORD kDriveListAge = 1000;

struct DriveListRecord {
    SlimLock lock;
    bool valid = false;
    DWORD scannedAt = 0;
    std::wstring fixed; // letters, C to Z order
};

DriveListRecord& DriveList()
{
    static DriveListRecord record;
    return record;
}

std::wstring FixedDrives()
{
    DriveListRecord& list = DriveList();
    const DWORD now = Log_Hooks().tickCount();
    {
        SlimGuard guard(list.lock);
        if (list.valid && static_cast<DWORD>(now - list.scannedAt) <= kDriveListAge) return list.fixed;
    }
    std::wstring fixed;
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) {
        const wchar_t root[] = {letter, L':', L'\\', L'\0'};
        if (Log_Hooks().driveType(root) == DRIVE_FIXED) fixed += letter;
    }
    SlimGuard guard(list.lock);
    list.fixed = fixed;
    list.scannedAt = now;
    list.valid = true;
    return fixed;
}

// What the last drive search found for a log path (its drive letter aside).
// A drive that held the log, or any drive in a first search, is looked at once
// more past a rotation under way when the file is missing; a log already found
// absent costs no more than one look per drive.
struct LastSearchRecord {
    SlimLock lock;
    bool valid = false;
    std::wstring rest;   // the path after its drive letter
    wchar_t foundOn = 0; // 0: absent
};

LastSearchRecord& LastSearch()
{
    static LastSearchRecord record;
    return record;
}

// Ends a look-up on every way out, so waiters never wait for ever.
class LookUpTurn {
public:
    explicit LookUpTurn(InstallDirRecord& record) : record_(record) {}
    ~LookUpTurn()
    {
        SlimGuard guard(record_.lock);
        record_.lookingUp = false;
        ++record_.generation;
        record_.lock.WakeAll();
    }
    LookUpTurn(const LookUpTurn&) = delete;
    LookUpTurn& operator=(const LookUpTurn&) = delete;

private:
    InstallDirRecord& record_;
};

} // namespace

std::wstring Log_ReusedInstallDir()
{
    InstallDirRecord& record = InstallDir();
    {
        SlimGuard guard(record.lock);
        if (record.valid && !record.watch.Changed()) return record.folder;
        if (record.lookingUp) {
            const unsigned waitingFor = record.generation;
            while (record.lookingUp && record.generation == waitingFor) record.lock.Wait();
            return record.folder;
        }
        record.lookingUp = true;
        record.valid = false;
    }
    LookUpTurn turn(record);
    // Armed before reading, so a change made while we read is not missed.
    const bool armed = record.watch.Arm();
    bool copied = false;
    const std::wstring folder = Path_FindInstallDir(&copied);
    SlimGuard guard(record.lock);
    record.folder = folder;
    // A copy into the service key is tried again by the next call, as before.
    record.valid = armed && !copied;
    return folder;
}

LogFileLimits Log_ReadFileLimits(const std::wstring& settingsFile)
{
    LogFileLimits limits;
    const wchar_t* file = settingsFile.c_str();
    LogSettingsFileTurn turn(settingsFile);
    limits.maxSizeMb = GetPrivateProfileIntW(L"CONFIG", L"CURRENT_LOG_MAXSIZE", 0, file);
    limits.backupCount = GetPrivateProfileIntW(L"CONFIG", L"BACKUP_LOG_MAXNUM", 0, file);
    return limits;
}

LogFileLimits Log_ReusedFileLimits(const std::wstring& settingsFile)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    const bool exists = GetFileAttributesExW(settingsFile.c_str(), GetFileExInfoStandard, &data) != 0;
    const ULONGLONG size = exists ? (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow : 0;
    FileLimitsRecord& record = FileLimits();
    {
        SlimGuard guard(record.lock);
        if (record.valid && record.path == settingsFile && record.exists == exists && record.size == size &&
            CompareFileTime(&record.written, &data.ftLastWriteTime) == 0)
            return record.limits;
    }
    const LogFileLimits limits = Log_ReadFileLimits(settingsFile);
    SlimGuard guard(record.lock);
    record.path = settingsFile;
    record.exists = exists;
    record.size = size;
    record.written = data.ftLastWriteTime;
    record.limits = limits;
    record.valid = !exists || SettledBeforeNow(data.ftLastWriteTime);
    return limits;
}

int Log_FindLogDriveReusing(std::wstring& path)
{
    if (path.empty()) return 0;
    LastSearchRecord& last = LastSearch();
    const std::wstring rest = path.substr(1);
    bool searched = false;
    wchar_t foundOn = 0;
    {
        SlimGuard guard(last.lock);
        searched = last.valid && last.rest == rest;
        foundOn = last.foundOn;
    }
    wchar_t found = 0;
    for (wchar_t letter : FixedDrives()) {
        path[0] = letter;
        const bool mayRotate = !searched || letter == foundOn;
        if (mayRotate ? Log_FileExistsPastRotation(path) : Log_FileExists(path)) {
            found = letter;
            break;
        }
    }
    SlimGuard guard(last.lock);
    last.valid = true;
    last.rest = rest;
    last.foundOn = found;
    return found != 0;
}

void Log_ForgetSetup()
{
    InstallDirRecord& install = InstallDir();
    {
        SlimGuard guard(install.lock);
        while (install.lookingUp) install.lock.Wait();
        install.valid = false;
        install.watch.Reset();
    }
    {
        SlimGuard guard(FileLimits().lock);
        FileLimits().valid = false;
    }
    {
        SlimGuard guard(DriveList().lock);
        DriveList().valid = false;
    }
    SlimGuard guard(LastSearch().lock);
    LastSearch().valid = false;
}
