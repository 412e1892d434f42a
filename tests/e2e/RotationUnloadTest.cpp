// A host that frees the DLL while a log rotation's archiver still runs: the
// archiver finishes its work in the module, which stays resident, and a later
// load finds it in place.
#include "HostFiles.h"
#include "LumivexNotify.h"
#include "ScratchRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The test fills this file itself before loading the DLL, and the rotation checks hold only if the
// DLL logs to the same path.
const wchar_t kLogPath[] = L"C:\\LOG_LUMIVEX_NOTIFY.txt";
const wchar_t kDll[] = L"LumivexNotify.dll";

// Tests done() before looking at the time, so a zero timeout still gets one check. Only the sleeps
// are counted, not the time done() itself takes.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs)
{
    for (DWORD waited = 0; !done(); waited += 20) {
        if (waited > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

TEST(RotationUnload, FreeLibraryWhileTheArchiverSleepsLeavesTheHostAlive)
{
    ScratchMachineKey machine;
    const std::wstring product = L"C:\\lvunload_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    const std::wstring x86 = product + L"x86\\", temp = product + L"temp\\";
    for (const std::wstring& folder : {product, x86, temp, product + L"config\\"})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ScratchMachineKey::PutDword(L"SYSTEM\\CurrentControlSet\\Services\\Tallomere", L"UninstallType", 2);
    ScratchMachineKey::PutString(L"SYSTEM\\CurrentControlSet\\Services\\Tallomere", L"UninstallExe",
                                 product + L"uninstall.exe");
    ASSERT_TRUE(WriteText(product + L"config\\log.ini", "[CONFIG]\r\nCURRENT_LOG_MAXSIZE=1\r\n"));
    ASSERT_TRUE(CopyFileW((HostFolder() + L"doubles\\rar\\Rar.exe").c_str(), (x86 + L"Rar.exe").c_str(), FALSE));
    SetEnvironmentVariableW(L"TMP", temp.c_str());
    SetEnvironmentVariableW(L"LVRAR_MODE", L"sleep");
    SetEnvironmentVariableW(L"LVRAR_SLEEP_MS", L"2000");
    ASSERT_TRUE(WriteText(kLogPath, "\xEF\xBB\xBF" + std::string(1048576 - 3, 'u')));

    HMODULE dll = LoadLibraryW(kDll);
    ASSERT_NE(nullptr, dll);
    auto notify = reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify"));
    ASSERT_NE(nullptr, notify);
    EXPECT_EQ(0ull, notify(UI_PARAM_STYLE_BOX, nullptr, nullptr)); // "XML Failed" fills the log over the limit

    const std::wstring backup = x86 + L"LOG_LUMIVEX_NOTIFY_00000.txt";
    EXPECT_TRUE(Exists(backup)) << "rotated; the archiver sleeps";
    FreeLibrary(dll);
    EXPECT_EQ(dll, GetModuleHandleW(kDll)) << "the module stays resident";

    EXPECT_TRUE(WaitFor([&] { return Exists(temp + L"LOG_LUMIVEX_NOTIFY_00000.rar"); }, 20000));
    EXPECT_TRUE(WaitFor([&] { return !Exists(backup); }, 20000)) << "the archiver moved the backup";
    EXPECT_EQ(dll, LoadLibraryW(kDll));
    EXPECT_EQ(0ull, notify(UI_PARAM_STYLE_BOX, nullptr, nullptr));
    FreeLibrary(dll);

    SetEnvironmentVariableW(L"LVRAR_MODE", nullptr);
    DeleteFileW(kLogPath);
    DeleteFileW((temp + L"LOG_LUMIVEX_NOTIFY_00000.rar").c_str());
    DeleteFileW((product + L"config\\log.ini").c_str());
    DeleteFileW((x86 + L"Rar.exe").c_str());
    for (const std::wstring& folder : {product + L"config\\", temp, x86, product})
        WaitFor([&] { return RemoveDirectoryW(folder.c_str()) || GetLastError() == ERROR_PATH_NOT_FOUND; }, 2000);
}

} // namespace
