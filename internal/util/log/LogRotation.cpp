#include "log/LogArchive.h"
#include "log/LogHelper.h"
#include "log/LogMutex.h"
#include "log/LogState.h"

#include "file/FileHelper.h"
#include "file/ProductPaths.h"
#include "string/WstringHelper.h"
#include "sync/SharedMutex.h"

namespace {

const wchar_t kIndexSection[] = L"BACKUP_FILE_INDEX";
// How long a rotation waits for another process's rotation of the same file.
const DWORD kRotationWaitMs = 5000;

// Processes that append to one log rotate it one at a time. Owned from the
// re-measuring of the size through the reopen. A process that cannot have the
// mutex writes on unrotated rather than rotate unguarded.
class RotationMutex {
public:
    explicit RotationMutex(const wchar_t* path)
        : m_mutex(LOG_MUTEX_ROTATION, path), m_owner(m_mutex.Get(), kRotationWaitMs)
    {
    }
    // False when the mutex is not to be had or another process kept the file's rotation too long.
    bool MayRotate() const { return m_owner.Owned(); }

private:
    LogScopedMutex m_mutex;
    LogMutexOwner m_owner;
};

// Another process may have rotated the file since the writer measured it.
bool StillFull(const wchar_t* path, unsigned limitMb)
{
    const unsigned long long size = Log_SizeOnDisk(path);
    return size != ~0ull && size != 0 && size / 1048576 >= limitMb;
}

// A failed temp folder lookup gives a lone backslash: no temp folder either.
void DefaultTempFolder(LogSettings& s)
{
    if (s.tempFolder.empty() || s.tempFolder == L"\\")
        s.tempFolder = Wstring_Format(L"%stemp\\", Path_GetWindowsDir().c_str());
}

struct MoveResult {
    BOOL moved = FALSE;
    DWORD error = 0;
};

// A move into another volume is a copy and a delete: a line appended to the
// log during the copy would go with the deleted file. So the log is first
// renamed on its own volume, which late writers follow, and copied once the
// writers still holding it have let go.
BOOL MoveAcrossVolumes(const wchar_t* path, const std::wstring& backupFile, const std::wstring& target,
                       std::wstring& staged)
{
    const std::wstring log(path);
    const size_t slash = log.rfind(L'\\');
    staged = log.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + backupFile;
    if (!MoveFileExW(path, staged.c_str(), MOVEFILE_REPLACE_EXISTING)) return FALSE;
    Log_AwaitLastWriter(staged);
    return MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

MoveResult MoveToBackup(const wchar_t* path, const std::wstring& backupBase, const std::wstring& backupFile,
                        LogSettings& s)
{
    MoveResult result;
    s.archiveAltFolder.clear();
    if (Log_ArchiveBusy(backupBase)) {
        // Replacing it would pull the text from under its archiver: retried by a later line.
        result.error = ERROR_BUSY;
        return result;
    }
    const std::wstring target = s.x86Folder + backupFile;
    std::wstring from = path, staged;
    result.moved = MoveFileExW(path, target.c_str(), MOVEFILE_REPLACE_EXISTING);
    result.error = result.moved ? 0 : GetLastError();
    if (!result.moved && result.error == ERROR_NOT_SAME_DEVICE) {
        result.moved = MoveAcrossVolumes(path, backupFile, target, staged);
        result.error = result.moved ? 0 : GetLastError();
        // Renamed beside the log but not copied: it stays on the log's volume, as after a refusal.
        if (!result.moved && Log_FileExists(staged)) {
            from = staged;
            result.error = ERROR_ACCESS_DENIED;
        }
    }
    if (result.moved || result.error != ERROR_ACCESS_DENIED) return result;

    const std::wstring fallback = Wstring_Format(L"%c:\\%s", path[0], backupFile.c_str());
    result.moved = lstrcmpiW(from.c_str(), fallback.c_str()) == 0 ||
                   MoveFileExW(from.c_str(), fallback.c_str(), MOVEFILE_REPLACE_EXISTING);
    result.error = GetLastError();
    Log_ReportTrouble(L"mov Ret:%d;errNo:%d;file_old:%s;file_new:%s", result.moved, result.error, path,
                      fallback.c_str());
    s.archiveAltFolder = Wstring_Format(L"%c:\\", path[0]);
    return result;
}

void Rotate(const wchar_t* path, LogSettings& s)
{
    DefaultTempFolder(s);
    const std::wstring baseName = Path_GetBaseName(path);
    const unsigned number = Log_GetBackupIndex(baseName);
    const std::wstring backupBase = Wstring_Format(L"%s_%05d", baseName.c_str(), number);
    const std::wstring backupFile = backupBase + L".txt";

    if (s.x86Folder.empty()) {
        Log_ReportTrouble(L"rar path is null!");
    } else {
        const MoveResult move = MoveToBackup(path, backupBase, backupFile, s);
        if (move.moved) {
            s.archiveName = backupBase;
            LogArchiveJob job;
            job.name = s.archiveName;
            job.altFolder = s.archiveAltFolder;
            job.x86Folder = s.x86Folder;
            job.tempFolder = s.tempFolder;
            if (!Log_StartArchiving(job))
                Log_ReportTrouble(L"archive thread errNo:%d;rar:%s", GetLastError(), backupBase.c_str());
        } else {
            ++s.failedMoves;
            if (s.failedMoves % 1000 == 1)
                Log_ReportTrouble(L"[%d]Ret:%d;errNo:%d;file_old:%s;file_new:%s", s.failedMoves, move.moved,
                                  move.error, path, backupFile.c_str());
        }
    }
    Log_SaveBackupIndex(baseName);
}

} // namespace

bool Log_FileExistsPastRotation(const std::wstring& path)
{
    if (Log_FileExists(path)) return true;
    // Only a rotation under way has the mutex, so a log that is really
    // absent costs one failed open of it.
    HANDLE mutex = OpenMutexW(kSharedMutexAccess, FALSE, Log_RotationMutexName(path).c_str());
    if (!mutex) return Log_FileExists(path); // a rotation that ended just now has made the new file
    const DWORD waited = WaitForSingleObject(mutex, kRotationWaitMs);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex);
    CloseHandle(mutex);
    return Log_FileExists(path);
}

HANDLE Log_OpenAfterRotation(const wchar_t* path)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    {
        // The rotation owns the mutex from before the move until the new file exists.
        RotationMutex turn(path);
        file = Log_OpenForAppend(path, false);
        error = GetLastError();
    }
    SetLastError(error);
    return file;
}

std::wstring Log_RotationMutexName(const std::wstring& path) { return Log_MutexName(LOG_MUTEX_ROTATION, path); }

unsigned Log_GetBackupIndex(std::wstring baseName)
{
    LogLockGuard guard;
    LogSettings& s = Log_Settings();
    if (!baseName.empty() && !s.settingsFilePath.empty()) {
        LogSettingsFileTurn turn(s.settingsFilePath);
        const UINT stored = GetPrivateProfileIntW(kIndexSection, baseName.c_str(), 0, s.settingsFilePath.c_str());
        if (stored != 0) s.backupNumber = stored;
    }
    if (s.backupNumber >= s.maxBackupCount) s.backupNumber = 0;
    return s.backupNumber;
}

void Log_SaveBackupIndex(std::wstring baseName)
{
    LogLockGuard guard;
    LogSettings& s = Log_Settings();
    ++s.backupNumber;
    if (s.settingsFilePath.empty() || baseName.empty()) return;
    const std::wstring number = Wstring_Format(L"%d", s.backupNumber);
    BOOL written = FALSE;
    {
        LogSettingsFileTurn turn(s.settingsFilePath);
        written =
            WritePrivateProfileStringW(kIndexSection, baseName.c_str(), number.c_str(), s.settingsFilePath.c_str());
    }
    if (!written)
        Log_ReportTrouble(L"set index error!![Ret:%d;index:%d;name:%s]", written, s.backupNumber, baseName.c_str());
}

HANDLE Log_RotateFile(const wchar_t* path)
{
    LogSettings& s = Log_Settings();
    RotationMutex mutex(path);
    try {
        if (mutex.MayRotate() && StillFull(path, s.maxFileSizeMb)) Rotate(path, s);
    } catch (...) {
        // Out of memory mid-way: the file stays and is reopened below.
    }
    return Log_OpenForAppend(path, true);
}
