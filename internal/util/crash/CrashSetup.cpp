#include "crash/CrashSetup.h"

#include "CrashReport.h"
#include "string/WstringHelper.h"

#include <ctime>
#include <string>

namespace {

// Product settings of the reports.
const wchar_t kSupportMail[] = L"support@orvane.invalid";
const wchar_t kUploadUrl[] = L"https://reports.orvane.invalid/upload";
const wchar_t kPrivacyUrl[] = L"https://www.orvane.invalid/privacy";

// "<product>minidump", or its subfolder of today's local date when the date can be taken.
std::wstring MakeDumpFolder(const wchar_t* productFolder)
{
    const std::wstring base = Wstring_Format(L"%sminidump", productFolder);
    CreateDirectoryW(base.c_str(), nullptr); // an existing folder is fine; the kit copes with a missing one
    const __time64_t now = _time64(nullptr);
    struct tm local = {};
    if (_localtime64_s(&local, &now) != 0 || local.tm_year + 1900 <= 1900) return base;
    const std::wstring dated = Wstring_Format(L"%sminidump\\%04d-%02d-%02d", productFolder, local.tm_year + 1900,
                                              local.tm_mon + 1, local.tm_mday);
    CreateDirectoryW(dated.c_str(), nullptr);
    return dated;
}

} // namespace

Status64 Crash_Install(const wchar_t* productFolder, const wchar_t* senderFolder)
{
    // Without a product folder the dump folders would land beside the host.
    if (!productFolder || !*productFolder) return 1;
    const std::wstring languageFile = Wstring_Format(L"%sconfig\\dump.lng", productFolder);
    const std::wstring dumpFolder = MakeDumpFolder(productFolder);

    CrashInstallInfo info = {};
    info.size = sizeof info;
    info.appName = L"Orvane";
    info.appVersion = L"3.0.1";
    info.emailTo = kSupportMail;
    info.emailSubject = L"Error from Orvane";
    info.uploadUrl = kUploadUrl;
    info.senderFolder = senderFolder;
    info.callback = Crash_OnCrash;
    info.priorities[CRASH_TRANSPORT_HTTP] = 3;
    info.priorities[CRASH_TRANSPORT_SMTP] = 2;
    info.priorities[CRASH_TRANSPORT_MAPI] = 1;
    info.flags = CRASH_FLAG_RESTART_APP | CRASH_FLAG_NO_UI | CRASH_FLAG_QUEUE_REPORTS | CRASH_FLAG_KEEP_ARCHIVES;
    info.privacyPolicyUrl = kPrivacyUrl;
    info.minidumpType = 0;
    info.savedReportsFolder = dumpFolder.c_str();
    info.restartCommandLine = L"/restart";
    info.languageFile = languageFile.c_str();
    return CrashReport_Install(&info) == CRASH_OK ? 0 : 1;
}

BOOL CALLBACK Crash_OnCrash(void*) { return TRUE; }
