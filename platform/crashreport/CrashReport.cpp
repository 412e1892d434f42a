/*
 * Keeps one process-wide crash-handler record and the set of thread ids covered by it, in a single
 * State that the exported functions use under its lock. The process install must come first: until
 * it succeeds, the per-thread calls return CRASH_ERR_NOT_INSTALLED and change nothing. Nothing
 * here clears the installed flag, so the record is filled at most once.
 */
#include "CrashReport.h"

#include <set>
#include <string>

namespace {

// The record with its texts copied, so the caller's strings may go.
struct InstalledRecord {
    CrashInstallInfo info = {};
    // CopyRecord points info's text fields into these strings, so a filled record must not be
    // copied or moved.
    std::wstring texts[11];
};

struct State {
    CRITICAL_SECTION lock;
    bool installed = false;
    InstalledRecord record;
    std::set<DWORD> threads;
    unsigned threadInstalls = 0;
    DWORD lastThreadFlags = 0;
    State() { InitializeCriticalSection(&lock); }
};

State& Crash()
{
    // Built on first use, so the critical section is initialised before any Guard enters it.
    static State state;
    return state;
}

struct Guard {
    Guard() { EnterCriticalSection(&Crash().lock); }
    ~Guard() { LeaveCriticalSection(&Crash().lock); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

void CopyRecord(const CrashInstallInfo& from, InstalledRecord& to)
{
    to.info = from;
    const wchar_t* CrashInstallInfo::*fields[] = {
        &CrashInstallInfo::appName,          &CrashInstallInfo::appVersion,
        &CrashInstallInfo::emailTo,          &CrashInstallInfo::emailSubject,
        &CrashInstallInfo::uploadUrl,        &CrashInstallInfo::senderFolder,
        &CrashInstallInfo::privacyPolicyUrl, &CrashInstallInfo::debugHelpLibrary,
        &CrashInstallInfo::savedReportsFolder, &CrashInstallInfo::restartCommandLine,
        &CrashInstallInfo::languageFile};
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
        const wchar_t* text = from.*fields[i];
        // An absent text stays null instead of becoming an empty string.
        if (!text) continue;
        to.texts[i] = text;
        to.info.*fields[i] = to.texts[i].c_str();
    }
}

} // namespace

int CrashReport_Install(const CrashInstallInfo* info)
{
    if (!info || info->size != sizeof(CrashInstallInfo)) return CRASH_ERR_BAD_RECORD;
    Guard guard;
    if (Crash().installed) return CRASH_ERR_ALREADY_INSTALLED;
    CopyRecord(*info, Crash().record);
    Crash().installed = true;
    return CRASH_OK;
}

int CrashReport_InstallToCurrentThread(DWORD flags)
{
    Guard guard;
    if (!Crash().installed) return CRASH_ERR_NOT_INSTALLED;
    // A repeated install on one thread adds no second entry but still raises the counter: two
    // calls give threadInstalls 2 and one covered thread, which a single uninstall removes.
    Crash().threads.insert(GetCurrentThreadId());
    ++Crash().threadInstalls;
    Crash().lastThreadFlags = flags;
    return CRASH_OK;
}

int CrashReport_UninstallFromCurrentThread()
{
    Guard guard;
    if (!Crash().installed || Crash().threads.erase(GetCurrentThreadId()) == 0) return CRASH_ERR_NOT_INSTALLED;
    return CRASH_OK;
}

const CrashInstallInfo* CrashReport_Installed()
{
    Guard guard;
    return Crash().installed ? &Crash().record.info : nullptr;
}

unsigned CrashReport_ThreadInstalls()
{
    Guard guard;
    return Crash().threadInstalls;
}

unsigned CrashReport_ThreadsCovered()
{
    Guard guard;
    return static_cast<unsigned>(Crash().threads.size());
}

DWORD CrashReport_LastThreadFlags()
{
    Guard guard;
    return Crash().lastThreadFlags;
}
