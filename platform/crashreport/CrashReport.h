#pragma once
// Stand-in for the crash reporter kit: a process-wide install from an
// install-information record, and per-thread install and uninstall. It keeps
// a copy of the record for the tests to read; it writes no dumps and sends
// nothing, since nothing in the module needs one.
#include <windows.h>

typedef BOOL(CALLBACK* CrashCallback)(void* state);

// Indexes into CrashInstallInfo::priorities; the highest number is tried first.
enum { CRASH_TRANSPORT_HTTP = 0, CRASH_TRANSPORT_SMTP = 1, CRASH_TRANSPORT_MAPI = 2 };

// Flags of CrashInstallInfo::flags. No handler bits means every kind of handler.
#define CRASH_FLAG_NO_UI 0x2000
#define CRASH_FLAG_QUEUE_REPORTS 0x8000
#define CRASH_FLAG_RESTART_APP 0x10000
#define CRASH_FLAG_KEEP_ARCHIVES 0x80000

// The install-information record, wide-character form. Fields left 0 or null
// take the kit's defaults.
struct CrashInstallInfo {
    DWORD size; // sizeof(CrashInstallInfo), 92
    const wchar_t* appName;
    const wchar_t* appVersion;
    const wchar_t* emailTo;
    const wchar_t* emailSubject;
    const wchar_t* uploadUrl;
    const wchar_t* senderFolder;
    CrashCallback callback;
    int priorities[3];
    DWORD flags;
    const wchar_t* privacyPolicyUrl;
    const wchar_t* debugHelpLibrary;
    DWORD minidumpType;
    const wchar_t* savedReportsFolder;
    const wchar_t* restartCommandLine;
    const wchar_t* languageFile;
    DWORD reserved[5];
};
static_assert(sizeof(CrashInstallInfo) == 92, "the record's size is part of the kit's interface");

// Results of the install calls.
#define CRASH_OK 0
#define CRASH_ERR_BAD_RECORD 1
#define CRASH_ERR_ALREADY_INSTALLED 2
#define CRASH_ERR_NOT_INSTALLED 3

// Installs the process-wide handlers once; the record is copied.
int CrashReport_Install(const CrashInstallInfo* info);
// Cover the calling thread; without a process-wide install both do nothing
// and give CRASH_ERR_NOT_INSTALLED.
int CrashReport_InstallToCurrentThread(DWORD flags);
int CrashReport_UninstallFromCurrentThread();

// For tests: the installed copy (null before an install), the number of
// per-thread installs so far, the threads covered now and the flags of the
// last per-thread install.
const CrashInstallInfo* CrashReport_Installed();
unsigned CrashReport_ThreadInstalls();
unsigned CrashReport_ThreadsCovered();
DWORD CrashReport_LastThreadFlags();
