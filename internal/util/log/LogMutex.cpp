#include "log/LogMutex.h"

#include "log/LogArchive.h"
#include "sync/PathMutexName.h"
#include "sync/SharedMutex.h"

namespace {

const wchar_t* const kPrefixes[] = {L"Global\\LvLogTurn_", L"Global\\LvLogRotation_", L"Global\\LvLogSettings_"};
volatile LONG g_told[3] = {};

} // namespace

std::wstring Log_MutexName(LogMutexKind kind, const std::wstring& path)
{
    return Sync_PathMutexName(kPrefixes[kind], path);
}

HANDLE Log_CreateMutex(LogMutexKind kind, const std::wstring& path)
{
    const std::wstring name = Log_MutexName(kind, path);
    HANDLE mutex = Sync_CreateSharedMutex(name);
    if (!mutex && InterlockedExchange(&g_told[kind], 1) == 0)
        Log_ReportTrouble(L"log mutex not to be had, errNo:%d;name:%s", GetLastError(), name.c_str());
    return mutex;
}

LogMutexOwner::LogMutexOwner(HANDLE mutex, DWORD waitMs) : m_mutex(mutex)
{
    if (!m_mutex) return;
    const DWORD waited = WaitForSingleObject(m_mutex, waitMs);
    m_owned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

LogMutexOwner::~LogMutexOwner()
{
    if (m_owned) ReleaseMutex(m_mutex);
}
