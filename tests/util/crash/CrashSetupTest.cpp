// The crash reporter's set-up for the product, through the stand-in's
// process-wide install (one per process, so one sequence in one test).
#include "crash/CrashSetup.h"

#include "CrashReport.h"
#include "string/WstringHelper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool IsFolder(const std::wstring& path)
{
    // A missing path gives INVALID_FILE_ATTRIBUTES, which has all bits set, the folder bit
    // included. Without the first comparison it would pass as a folder.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes a null field a readable mismatch; building a `std::wstring` from a null pointer is
// undefined.
std::wstring Text(const wchar_t* text) { return text ? text : L"(null)"; }

TEST(CrashSetup, InstallsTheProductRecordOnce)
{
    // The refusals come first because a successful install cannot be repeated: after it, the
    // not-installed error and the null record below could no longer be seen.
    CrashInstallInfo wrong = {};
    EXPECT_EQ(CRASH_ERR_BAD_RECORD, CrashReport_Install(nullptr));
    // One byte short is enough for the record to be refused.
    wrong.size = sizeof wrong - 1;
    EXPECT_EQ(CRASH_ERR_BAD_RECORD, CrashReport_Install(&wrong));
    EXPECT_EQ(CRASH_ERR_NOT_INSTALLED, CrashReport_InstallToCurrentThread(0)) << "nothing to cover a thread with";
    // Without a product folder the dump folders would be made beside the host.
    EXPECT_EQ(1ull, Crash_Install(nullptr, L"C:\\sender\\"));
    EXPECT_EQ(1ull, Crash_Install(L"", L"C:\\sender\\"));
    EXPECT_EQ(nullptr, CrashReport_Installed());

    // The process id keeps runs side by side out of each other's folder. The closing backslash is
    // needed, as the names below are appended directly.
    const std::wstring product = Wstring_Format(L"C:\\lvcrash_%lu\\", GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(product.c_str(), nullptr));
    SYSTEMTIME today = {};
    GetLocalTime(&today);
    const std::wstring dated =
        Wstring_Format(L"%sminidump\\%04d-%02d-%02d", product.c_str(), today.wYear, today.wMonth, today.wDay);

    EXPECT_EQ(0ull, Crash_Install(product.c_str(), L"C:\\sender\\"));
    EXPECT_TRUE(IsFolder(product + L"minidump"));
    EXPECT_TRUE(IsFolder(dated));

    const CrashInstallInfo* info = CrashReport_Installed();
    ASSERT_NE(nullptr, info);
    // A literal instead of `sizeof`, so a change in the record's layout shows up here.
    EXPECT_EQ(92u, info->size);
    EXPECT_EQ(L"Orvane", Text(info->appName));
    EXPECT_EQ(L"3.0.1", Text(info->appVersion));
    EXPECT_NE(std::wstring::npos, Text(info->emailTo).find(L'@'));
    EXPECT_EQ(L"Error from Orvane", Text(info->emailSubject));
    // Position 0 means that the address begins with the scheme, not merely contains it.
    EXPECT_EQ(0u, Text(info->uploadUrl).find(L"https://"));
    EXPECT_EQ(L"C:\\sender\\", Text(info->senderFolder));
    EXPECT_EQ(&Crash_OnCrash, info->callback);
    EXPECT_EQ(3, info->priorities[CRASH_TRANSPORT_HTTP]);
    EXPECT_EQ(2, info->priorities[CRASH_TRANSPORT_SMTP]);
    EXPECT_EQ(1, info->priorities[CRASH_TRANSPORT_MAPI]);
    EXPECT_EQ(0x9a000u, info->flags);
    EXPECT_EQ(0u, Text(info->privacyPolicyUrl).find(L"https://"));
    EXPECT_EQ(nullptr, info->debugHelpLibrary);
    EXPECT_EQ(0u, info->minidumpType);
    EXPECT_EQ(dated, Text(info->savedReportsFolder));
    EXPECT_EQ(L"/restart", Text(info->restartCommandLine));
    EXPECT_EQ(product + L"config\\dump.lng", Text(info->languageFile));
    for (DWORD word : info->reserved) EXPECT_EQ(0u, word);
    EXPECT_TRUE(info->callback(nullptr)) << "the kit goes on with its report";

    EXPECT_EQ(1ull, Crash_Install(product.c_str(), L"C:\\other\\")) << "a second install is refused";
    // The refused call must not have replaced the first record.
    EXPECT_EQ(L"C:\\sender\\", Text(CrashReport_Installed()->senderFolder));

    EXPECT_EQ(CRASH_OK, CrashReport_InstallToCurrentThread(0));
    EXPECT_EQ(1u, CrashReport_ThreadsCovered());
    EXPECT_EQ(CRASH_OK, CrashReport_UninstallFromCurrentThread());
    EXPECT_EQ(0u, CrashReport_ThreadsCovered());
    // With no thread covered, a further uninstall reports the not-installed error, although the
    // process-wide record is still there.
    EXPECT_EQ(CRASH_ERR_NOT_INSTALLED, CrashReport_UninstallFromCurrentThread());

    // RemoveDirectoryW removes only empty folders, so the innermost goes first.
    RemoveDirectoryW(dated.c_str());
    RemoveDirectoryW((product + L"minidump").c_str());
    RemoveDirectoryW(product.c_str());
}

} // namespace
