#pragma once
// Process-wide state of the log, shared by the settings, the writer, the
// initialisation and the rotation. Read and change it only under the log lock,
// except the level threshold and the output mode, which are single words.
// The initialisation fills settingsFilePath, x86Folder, tempFolder, logPath,
// lastSearchTime (from Log_Hooks().tickCount) and filePresent under the lock.
#include <cstdarg>
#include <cstdio>
#include <string>

#include <windows.h>

// Room of the module name and the log path, without the terminator.
const size_t kLogTextRoom = 1022;

struct LogSettings {
    volatile LONG level = 7;      // LOG_LEVEL_INFO
    volatile LONG outputMode = 2; // LOG_MODE_FILE
    int filePresent = 1;
    unsigned maxFileSizeMb = 20;
    unsigned maxBackupCount = 10;
    unsigned backupNumber = 10001;
    std::wstring moduleName = L"LOGDEFAULT";
    std::wstring logPath = L"C:\\LOG_DEFAULT.txt";
    int createFile = 0;
    int perProcessFile = 0;
    std::wstring processName;
    std::wstring settingsFilePath;
    std::wstring x86Folder;
    std::wstring tempFolder;
    DWORD lastSearchTime = 0;
    int valueCount = -1;
    int values[10] = {};
    // The rotation's request: backup base name and, after a refused move into
    // the x86 folder, the drive root that took the backup instead.
    std::wstring archiveName;
    std::wstring archiveAltFolder;
    unsigned failedMoves = 0; // moves into a backup that failed, never reset
    // The log held open for writing by a program that is not one of our
    // writers: from a turn that did not come until a line is written again,
    // lines wait no more, and these count what they dropped.
    // A write that failed or wrote short drops its line too.
    bool held = false;
    unsigned heldDropped = 0;
    bool heldOpen = false;              // some of them for a holder
    bool writeFailed = false;           // some of them for a failed write
    bool tornTail = false;              // the log ends in a part of a line that could not be cut
    SYSTEMTIME heldSince = {};          // local time of the first line dropped
    unsigned long long heldSize = 0;    // the file's size when last seen held
    // The writers' turn mutex, made for turnPath and kept from line to line
    // (null when it was not to be had), and when a holder that shares
    // writing was last met.
    std::wstring turnPath;
    HANDLE turnMutex = nullptr;
    bool sharedHolderSeen = false;
    DWORD sharedHolderSeenAt = 0;
};

LogSettings& Log_Settings();

// The log lock: one critical section, made on first use from any thread.
void Log_Lock();
void Log_Unlock();
struct LogLockGuard {
    LogLockGuard() { Log_Lock(); }
    ~LogLockGuard() { Log_Unlock(); }
    LogLockGuard(const LogLockGuard&) = delete;
    LogLockGuard& operator=(const LogLockGuard&) = delete;
};

// Formats a message and cuts it at room characters.
std::wstring Log_FormatCut(size_t room, const wchar_t* format, va_list args);

// Keeps a text within kLogTextRoom characters.
std::wstring Log_FitText(const wchar_t* text);

// What the log asks of the system, replaceable by tests: the tick count, the
// type of a drive root, the local time, the debugger output and the writing of
// a line.
struct LogSystemHooks {
    DWORD (*tickCount)();
    UINT (*driveType)(const wchar_t* root);
    void (*localTime)(SYSTEMTIME* out);
    void (*debugOutput)(const wchar_t* text);
    // As WriteFile, for the log's lines; null: WriteFile.
    BOOL (*writeFile)(HANDLE file, const void* bytes, DWORD size, DWORD* written);
};
// Null restores the system's own functions.
void Log_SetSystemHooks(const LogSystemHooks* hooks);
const LogSystemHooks& Log_Hooks();

// A file (not a folder) of that path exists: what the drive search asks of each drive.
bool Log_FileExists(const std::wstring& path);

// A look of the drive search at one drive: the file exists, or is missing
// only because a rotation of it (in any process) is under way, which it
// waits for.
bool Log_FileExistsPastRotation(const std::wstring& path);

// Under the lock: while the file is missing, searches the drives again once
// more than 60 seconds have passed since the last search.
void Log_ResearchIfDue();

// The memory log's text, under the lock; never cleared.
std::wstring& Log_MemoryText();

// Opens a log file for one line: write access (the writer writes at the size it
// reads, which is the end while it holds the file alone), shared with readers and
// with moving or deleting it, but with no other writer of any process. While
// other writers hold it, waits for its turn: up to half a second while the
// file grows (writers taking their turns), a tenth of a second while it stands
// still (a holder that does not write); then fails with
// ERROR_SHARING_VIOLATION. Without `waitForTurn` it tries once. With `create`
// a missing file is created.
HANDLE Log_OpenForAppend(const wchar_t* path, bool create, bool waitForTurn = true);
// As Log_OpenForAppend, shared with every other writer too: only for a writer
// that holds the path's turn mutex, while something else holds the file.
HANDLE Log_OpenForAppendShared(const wchar_t* path, bool create, bool waitForTurn = true);
// The size of the file at `path`, or ~0 when it cannot be learned.
unsigned long long Log_SizeOnDisk(const wchar_t* path);

// The hand-over of a file that reached the size limit: the rotation takes the
// closed file's path and gives back that path opened for appending.
// Runs under the log lock.
HANDLE Log_RotateFile(const wchar_t* path);

// Opens the log once more after a rotation of another process that may be
// under way: it has moved the file and not yet made the new one. As
// Log_OpenForAppend without creating; leaves the open's error.
HANDLE Log_OpenAfterRotation(const wchar_t* path);

// The named mutex that guards rotating `path` between processes.
std::wstring Log_RotationMutexName(const std::wstring& path);
// Archiving threads started and not yet ended, in this process.
unsigned Log_ArchiveThreadsRunning();
