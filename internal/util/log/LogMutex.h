#pragma once
// The log's named mutexes, one per file they guard: the writers' turn on a
// log, the rotation of a log and the settings file. Every user's processes on
// the machine share them (Sync_CreateSharedMutex).
#include <string>

#include <windows.h>

enum LogMutexKind { LOG_MUTEX_TURN, LOG_MUTEX_ROTATION, LOG_MUTEX_SETTINGS };

// "Global\<kind>_<hash of the upper-cased path>".
std::wstring Log_MutexName(LogMutexKind kind, const std::wstring& path);

// Creates, or opens when another process made it, the mutex of that kind for
// the path. Null when it is not to be had: the first such failure of each kind
// is told on the debugger output, once per process.
HANDLE Log_CreateMutex(LogMutexKind kind, const std::wstring& path);

// Owns a mutex for a scope, waiting up to `waitMs` for it; an abandoned one
// is owned too. A null mutex is never owned.
class LogMutexOwner {
public:
    LogMutexOwner(HANDLE mutex, DWORD waitMs);
    ~LogMutexOwner();
    LogMutexOwner(const LogMutexOwner&) = delete;
    LogMutexOwner& operator=(const LogMutexOwner&) = delete;
    bool Owned() const { return m_owned; }

private:
    HANDLE m_mutex;
    bool m_owned = false;
};

// A mutex made for one scope and closed with it.
class LogScopedMutex {
public:
    LogScopedMutex(LogMutexKind kind, const std::wstring& path) : m_handle(Log_CreateMutex(kind, path)) {}
    ~LogScopedMutex()
    {
        if (m_handle) CloseHandle(m_handle);
    }
    LogScopedMutex(const LogScopedMutex&) = delete;
    LogScopedMutex& operator=(const LogScopedMutex&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// The settings file read or written whole: every process's profile reads and
// writes of it take turns, so none meets it half rewritten. Without the mutex
// (told once) it is read and written unguarded.
class LogSettingsFileTurn {
public:
    explicit LogSettingsFileTurn(const std::wstring& settingsFile)
        : m_mutex(LOG_MUTEX_SETTINGS, settingsFile), m_owner(m_mutex.Get(), kWaitMs)
    {
    }

private:
    static const DWORD kWaitMs = 5000;
    LogScopedMutex m_mutex;
    LogMutexOwner m_owner;
};
