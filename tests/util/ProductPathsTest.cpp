#include "file/ProductPaths.h"

#include "ScratchRegistry.h"

#include <gtest/gtest.h>

namespace {

const std::wstring kService = L"SYSTEM\\CurrentControlSet\\Services\\Tallomere";
const std::wstring kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The host executable's folder's parent, worked out here without the library.
std::wstring ExeGrandParent()
{
    // For `C:\out\bin\t.exe` the first cut leaves `C:\out\bin` and the second `C:\out\`. The
    // executable must lie at least one folder below the root.
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    path.erase(path.rfind(L'\\'));      // the executable's folder, no backslash
    path.erase(path.rfind(L'\\') + 1);  // its parent, with its backslash
    return path;
}

using InstallDir = ScratchRegistry;

TEST_F(InstallDir, UninstallTypeChoosesTheValue)
{
    const DWORD kNone = 0xFFFFFFFF; // value left out
    struct Case {
        const wchar_t* label;
        DWORD serviceType, currentType;
        const wchar_t *serviceExe, *currentExe, *pack, *server;
        std::wstring result;
        DWORD serviceTypeAfter;           // kNone: absent afterwards
        const wchar_t* serviceExeAfter;   // nullptr: absent afterwards
    } cases[] = {
        {L"service key answers", 2, kNone, L"C:\\Program Files\\P\\uninstall.exe", L"C:\\Other\\u.exe", nullptr,
         nullptr, L"C:\\Program Files\\P\\", 2, L"C:\\Program Files\\P\\uninstall.exe"},
        {L"copied from CurrentVersion", kNone, 2, nullptr, L"D:\\Q\\un.exe", L"D:\\Pack\\u.exe", nullptr, L"D:\\Q\\",
         2, L"D:\\Q\\un.exe"},
        {L"server type 0x81", 0x81, 2, L"E:\\Exe\\u.exe", L"E:\\Exe\\u.exe", L"E:\\Pack\\u.exe", L"E:\\Srv\\u.exe",
         L"E:\\Srv\\", 0x81, L"E:\\Exe\\u.exe"},
        {L"server type 0x80", 0x80, kNone, nullptr, nullptr, L"E:\\Pack\\u.exe", L"E:\\Srv\\u.exe", L"E:\\Srv\\", 0x80,
         nullptr},
        {L"other type", 3, kNone, L"E:\\Exe\\u.exe", L"E:\\Exe\\u.exe", L"E:\\Pack\\u.exe", L"E:\\Srv\\u.exe",
         L"E:\\Pack\\", 3, L"E:\\Exe\\u.exe"},
        {L"stored 0 counts as missing", 0, 3, nullptr, nullptr, L"E:\\Pack\\u.exe", L"E:\\Srv\\u.exe", L"E:\\Pack\\",
         3, nullptr},
        {L"zeros everywhere mean type 2", 0, 0, L"G:\\Exe\\u.exe", nullptr, L"G:\\Pack\\u.exe", nullptr,
         L"G:\\Exe\\", 0, L"G:\\Exe\\u.exe"},
        {L"type 2 falls back on the pack", kNone, kNone, nullptr, nullptr, L"F:\\Pack\\u.exe", nullptr, L"F:\\Pack\\",
         kNone, nullptr},
        {L"empty value gives empty", 2, kNone, L"", nullptr, L"F:\\Pack\\u.exe", nullptr, L"", 2, L""},
        // A folder that is not absolute would follow the host's current folder.
        {L"no backslash", 2, kNone, L"uninstall.exe", nullptr, nullptr, nullptr, L"", 2, L"uninstall.exe"},
        {L"relative", 2, kNone, L"P\\uninstall.exe", nullptr, nullptr, nullptr, L"", 2, L"P\\uninstall.exe"},
        {L"drive-relative", 2, kNone, L"C:P\\uninstall.exe", nullptr, nullptr, nullptr, L"", 2,
         L"C:P\\uninstall.exe"},
        {L"root-relative", kNone, kNone, nullptr, nullptr, L"\\P\\u.exe", nullptr, L"", kNone, nullptr},
        {L"share", kNone, 2, nullptr, L"\\\\srv\\share\\P\\u.exe", nullptr, nullptr, L"\\\\srv\\share\\P\\", 2,
         L"\\\\srv\\share\\P\\u.exe"},
        {L"server without a share", 3, kNone, nullptr, nullptr, L"\\\\srv\\u.exe", nullptr, L"", 3, nullptr},
        {L"long form", 0x80, kNone, nullptr, nullptr, nullptr, L"\\\\?\\D:\\S\\u.exe", L"\\\\?\\D:\\S\\", 0x80,
         nullptr},
        {L"server value missing", 0x81, kNone, nullptr, L"E:\\Exe\\u.exe", L"E:\\Pack\\u.exe", nullptr,
         ExeGrandParent(), 0x81, nullptr},
        {L"nothing at all", kNone, kNone, nullptr, nullptr, nullptr, nullptr, ExeGrandParent(), kNone, nullptr},
    };
    for (const Case& c : cases) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SYSTEM");
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE");
        if (c.serviceType != kNone) PutDword(kService, L"UninstallType", c.serviceType);
        if (c.currentType != kNone) PutDword(kCurrentVersion, L"UninstallType", c.currentType);
        if (c.serviceExe) PutString(kService, L"UninstallExe", c.serviceExe);
        if (c.currentExe) PutString(kCurrentVersion, L"UninstallExe", c.currentExe);
        if (c.pack) PutString(kCurrentVersion, L"UninstallExePack", c.pack);
        if (c.server) PutString(kCurrentVersion, L"UninstallExeSvr", c.server);

        EXPECT_EQ(c.result, Path_GetInstallDir()) << c.label;

        const Raw type = Get(kService, L"UninstallType");
        DWORD typeAfter = kNone;
        if (type.type == REG_DWORD && type.bytes.size() == sizeof(DWORD))
            typeAfter = *reinterpret_cast<const DWORD*>(type.bytes.data());
        EXPECT_EQ(c.serviceTypeAfter, typeAfter) << c.label;
        const Raw exe = Get(kService, L"UninstallExe");
        if (c.serviceExeAfter) {
            EXPECT_EQ(static_cast<DWORD>(REG_SZ), exe.type) << c.label;
            EXPECT_EQ(std::wstring(c.serviceExeAfter) + L'\0', exe.Units()) << c.label;
        } else {
            EXPECT_EQ(0u, exe.type) << c.label;
        }
        const DWORD serviceValues = (c.serviceTypeAfter != kNone) + (c.serviceExeAfter != nullptr);
        EXPECT_EQ(serviceValues, ValueCount(kService)) << c.label << ": only the two values are copied";
    }
}

TEST(InstallDirFallback, ParentOfTheHostFolder)
{
    struct Case {
        const wchar_t* moduleDir;
        const wchar_t* uninstaller;
    } cases[] = {
        {L"C:\\P\\bin\\", L"C:\\P\\uninstall.exe"},
        {L"C:\\", L"C:\\uninstall.exe"},
        {L"\\\\srv\\share\\app\\", L"\\\\srv\\share\\uninstall.exe"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.uninstaller, Path_GetFallbackUninstaller(c.moduleDir)) << c.moduleDir;
}

using ProductPaths = ScratchRegistry;

TEST_F(ProductPaths, FilesBelowTheInstallFolder)
{
    // Both values must be stored before the table below, whose initialisers already call the path
    // functions.
    PutDword(kService, L"UninstallType", 2);
    PutString(kService, L"UninstallExe", L"C:\\P\\uninstall.exe");
    // An empty or null strategy id selects the built-in one. The default strategy file is a
    // different file: its last group is 10000000, not 00000000.
    struct Case {
        std::wstring path;
        const wchar_t* expected;
    } cases[] = {
        {Path_GetInstallX86Dir(), L"C:\\P\\x86\\"},
        {Path_GetTemplateExePath(), L"C:\\P\\Data\\UserDB\\PALTREX_TEMPLATE.exe"},
        {Path_GetUserGroupDbPath(), L"C:\\P\\Config\\UserGroupDbForClient.db"},
        {Path_GetStrategyFilePath(L""), L"C:\\P\\Config\\Strategy_86108274-39398501-00000000-00000000.dat"},
        {Path_GetStrategyFilePath(nullptr), L"C:\\P\\Config\\Strategy_86108274-39398501-00000000-00000000.dat"},
        {Path_GetStrategyFilePath(L"abc"), L"C:\\P\\Config\\Strategy_abc.dat"},
        {Path_GetDefaultStrategyFilePath(), L"C:\\P\\Config\\Strategy_86108274-39398501-00000000-10000000.dat"},
        {Path_GetSystemIniPath(), L"C:\\P\\Config\\System.ini"},
        {Path_GetServerConfigIniPath(), L"C:\\P\\ServerConfig.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.path);
}

// Without an install folder no product path is relative to the host's current folder.
TEST_F(ProductPaths, NoneWithoutAnAbsoluteInstallFolder)
{
    PutDword(kService, L"UninstallType", 2);
    for (const wchar_t* uninstaller : {L"", L"P\\uninstall.exe"}) {
        PutString(kService, L"UninstallExe", uninstaller);
        for (const std::wstring& path :
             {Path_GetInstallDir(), Path_GetInstallX86Dir(), Path_GetTemplateExePath(), Path_GetUserGroupDbPath(),
              Path_GetStrategyFilePath(L"abc"), Path_GetDefaultStrategyFilePath(), Path_GetSystemIniPath(),
              Path_GetServerConfigIniPath()})
            EXPECT_EQ(L"", path) << uninstaller;
    }
}

TEST(BaseName, DropsFolderAndExtension)
{
    // Longer than MAX_PATH, so a base name cut to a buffer of that size would fail here.
    const std::wstring longName(300, L'n');
    struct Case {
        std::wstring path;
        std::wstring base;
    } cases[] = {
        {L"C:\\x\\report.old.txt", L"report.old"},
        {L"C:\\x\\noext", L"noext"},
        {L"C:\\x\\", L""},
        {L"host.exe", L"host"},
        {L"\"C:\\Program Files\\app.exe\" /s", L"app"},
        {L"C:\\x.d\\file", L"file"},
        {L"C:\\x\\" + longName + L".txt", longName},
    };
    for (const Case& c : cases) EXPECT_EQ(c.base, Path_GetBaseName(c.path.c_str())) << c.path;
    EXPECT_EQ(L"", Path_GetBaseName(nullptr));
}

} // namespace
