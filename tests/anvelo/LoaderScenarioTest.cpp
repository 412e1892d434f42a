// Where the library is found, what the loader prints, and when DLL_Init runs.
// Each test suite here is one scenario process with its own folder layout.
#include "CoreContent.h"
#include "CoreFolders.h"
#include "CoreHelper.h"
#include "ScenarioSupport.h"
#include "ScratchRegistry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

std::string LoadFailureLine(const std::wstring& folder)
{
    return "Load " + Narrow(folder) + "Anvelo.dll Error with 126!\n";
}

} // namespace

// Library in all three folders: this module's own folder wins.
TEST(OwnFolderFirst, FirstCallInitialisesOnceThenLaterCallsGoStraight)
{
    EXPECT_EQ(Core_GetHostExeDir(), StageDir() + L"bin\\");
    ScopedControl result("ANVELO_RESULT_LocalRealtimeOpt", "0x123456789A");

    CaptureStdout();
    Status64 first = LocalRealtimeOpt(1, 0xFFFF, 2, 3, 4);
    Status64 second = LocalRealtimeOpt(5, 6, 7, 8, 9);
    EXPECT_EQ(GetCapturedStdout(), "");

    EXPECT_EQ(first, 0x123456789AULL);
    EXPECT_EQ(second, 0x123456789AULL);
    EXPECT_EQ(LoadedLibraryPath(), StageDir() + L"own\\Anvelo.dll");
    EXPECT_EQ(DoubleCalls(), "DLL_Init(0)\nLocalRealtimeOpt(1,65535,2,3,4)\nLocalRealtimeOpt(5,6,7,8,9)\n");
}

// Library beside the host executable and in the x86 folder: the host's
// folder wins, and the failed first attempt leaves no trace.
TEST(HostFolderSecond, DllInitWrapperBindsWithoutAnExtraInitCall)
{
    ScopedControl result("ANVELO_RESULT_DLL_Init", "0x55");

    CaptureStdout();
    Status64 status = DLL_Init(7);
    EXPECT_EQ(GetCapturedStdout(), "");

    EXPECT_EQ(status, 0x55u);
    EXPECT_EQ(LoadedLibraryPath(), StageDir() + L"bin\\Anvelo.dll");
    EXPECT_EQ(DoubleCalls(), "DLL_Init(7)\n");
}

// Library only in the x86 folder of the product that the registry names.
using X86FolderThird = ScratchRegistry;
TEST_F(X86FolderThird, FoundAfterTheOtherTwoFoldersFail)
{
    const std::wstring service = L"SYSTEM\\CurrentControlSet\\Services\\Tallomere";
    PutDword(service, L"UninstallType", 2);
    PutString(service, L"UninstallExe", StageDir() + L"product\\uninstall.exe");
    ScopedControl result("ANVELO_RESULT_GetLocalUserSessionId", "5");

    CaptureStdout();
    uint32_t session = GetLocalUserSessionId();
    EXPECT_EQ(GetCapturedStdout(), "");

    EXPECT_EQ(session, 5u);
    EXPECT_EQ(LoadedLibraryPath(), StageDir() + L"product\\x86\\Anvelo.dll");
    EXPECT_EQ(DoubleCalls(), "DLL_Init(0)\nGetLocalUserSessionId()\n");
}

// No library anywhere: every call tries the three folders again. The registry
// names no product, so its x86 folder is beside the host's folder.
using NoLibrary = ScratchRegistry;
TEST_F(NoLibrary, EveryCallReports0x211AndPrintsTheThreeAttempts)
{
    LogCapture log;
    const std::string attempts = LoadFailureLine(StageDir() + L"own\\") + LoadFailureLine(StageDir() + L"bin\\") +
                                 LoadFailureLine(StageDir() + L"x86\\");
    for (int call = 0; call < 2; ++call) {
        CaptureStdout();
        Status64 status = ServerRealtimeOpt(1);
        EXPECT_EQ(GetCapturedStdout(), attempts) << "call " << call;
        EXPECT_EQ(status, 0x211ULL) << "the high half stays 0";
    }
    CaptureStdout();
    EXPECT_EQ(GetLocalUserSessionId(), 0x211u);
    EXPECT_EQ(Dll_Init_Check_Function(&g_pfnMem_GetContent), ERR_CORE_LOAD_FAILED);
    EXPECT_EQ(GetCapturedStdout(), attempts + attempts);
    EXPECT_EQ(g_hAnveloDll.load(), nullptr);
    // One log line per call, holding the three attempts.
    EXPECT_EQ(CountOf(log.Text(), " CoreHelper Dll_Init_Check_Function]," + attempts + "\r\n"), 4) << log.Text();
}

TEST_F(NoLibrary, ReadersGiveTheirDefaultRecords)
{
    CaptureStdout();
    const wchar_t* guid = Core_GetTextContent(4);
    ASSERT_NE(guid, nullptr);
    EXPECT_EQ(std::wstring(guid), L"");
    for (uint32_t index = 0; index < 11; ++index) {
        const CoreSecureDesktopRecord* record = Core_GetSecureDesktopRecord(index);
        ASSERT_EQ(record, Core_GetDefaultContent<20>()) << index;
        EXPECT_EQ(record->desktopGuid[0], L'\0');
        EXPECT_EQ(record->desktopNumber, 255);
        EXPECT_EQ(record->value256, -1);
        EXPECT_EQ(record->byte260 | record->byte261 | record->bytes263[0] | record->bytes263[3] | record->padding267, 0);
        for (const CoreSecureDesktopRecord::Pair& pair : record->pairs)
            ASSERT_TRUE(pair.first == -1 && pair.second == 0);
    }
    const CorePathPairRecord* paths = Core_GetContent<21>(0);
    EXPECT_EQ(paths->first[0] | paths->second[0] | paths->values[0] | paths->values[2], 0);
    EXPECT_EQ(Core_GetContent<1>(0)->bytes[0], 0);
    EXPECT_EQ(Core_WaitItemReady(0, INFINITE, 1), ERR_CONTENT_UNAVAILABLE);
    EXPECT_EQ(Core_WaitStateValue(), 0) << "gives up instead of waiting for a value that cannot come";
    GetCapturedStdout();
}

// A library without one of the names: only that wrapper fails, on every call.
TEST(MissingExport, OnlyThatWrapperFailsAndEachOfItsCallsBindsAgain)
{
    ScopedControl result("ANVELO_RESULT_ServerRealtimeOpt", "0x77");
    LogCapture log;
    for (int call = 0; call < 2; ++call) {
        CaptureStdout();
        Status64 status = LocalRealtimeOpt(1, 2, 3, 4, 5);
        EXPECT_EQ(GetCapturedStdout(), "Load LocalRealtimeOpt Error!") << "call " << call;
        EXPECT_EQ(status, 0x211ULL);
    }
    CaptureStdout();
    EXPECT_EQ(ServerRealtimeOpt(3), 0x77u);
    EXPECT_EQ(LocalRealtimeOptEx(1, 2, 3, 4, 5, 6), 0u);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(CountOf(log.Text(), " CoreHelper Dll_Init_Check_Function],Load LocalRealtimeOpt Error\r\n"), 2)
        << log.Text();
    // The runs that bound the others found their own slot empty, so none of
    // them called DLL_Init.
    EXPECT_EQ(DoubleCalls(), "ServerRealtimeOpt(3)\nLocalRealtimeOptEx(1,2,3,4,5,6)\n");
}

// Without DLL_Init the loader's own DLL_Init call binds once more and gives
// up; the wanted function still works.
TEST(MissingInit, TheOtherFunctionsWorkAfterOneExtraBindingRun)
{
    ScopedControl result("ANVELO_RESULT_ServerRealtimeOpt", "0x78");
    CaptureStdout();
    EXPECT_EQ(ServerRealtimeOpt(1), 0x78u);
    EXPECT_EQ(ServerRealtimeOpt(2), 0x78u);
    EXPECT_EQ(GetCapturedStdout(), "Load DLL_Init Error!Load DLL_Init Error!");
    EXPECT_EQ(DoubleCalls(), "ServerRealtimeOpt(1)\nServerRealtimeOpt(2)\n");
    EXPECT_EQ(DLL_Init(0), 0x211u);
}

// DLL_Init failing or throwing during the first binding run changes nothing.
TEST(InitFaults, ThrowingInitDoesNotStopTheCall)
{
    ScopedControl fault("ANVELO_FAULT_DLL_Init", "av");
    ScopedControl result("ANVELO_RESULT_ServerRealtimeOpt", "9");
    EXPECT_EQ(ServerRealtimeOpt(2), 9u);
    EXPECT_EQ(DoubleCalls(), "DLL_Init(0)\nServerRealtimeOpt(2)\n");
}

// Several threads that find the bridge unbound at once all bind and call.
TEST(ConcurrentBinding, EveryThreadGetsItsCallThrough)
{
    ScopedControl result("ANVELO_RESULT_ServerRealtimeOpt", "0x66");
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const int kThreads = 8;
    std::vector<Status64> results(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            WaitForSingleObject(start, INFINITE);
            results[i] = ServerRealtimeOpt(100 + i);
        });
    SetEvent(start);
    for (std::thread& thread : threads)
        thread.join();
    CloseHandle(start);

    std::string calls = DoubleCalls();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[i], 0x66u) << i;
        EXPECT_EQ(CountOf(calls, "ServerRealtimeOpt(" + std::to_string(100 + i) + ")\n"), 1) << i;
    }
    int inits = CountOf(calls, "DLL_Init(0)\n");
    EXPECT_GE(inits, 1);
    EXPECT_LE(inits, kThreads);
}
