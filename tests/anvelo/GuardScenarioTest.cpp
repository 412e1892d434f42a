// The exception guard around every library call, and the wrappers' wiring.
#include "CoreGuard.h"
#include "CoreHelper.h"
#include "ScenarioSupport.h"
#include "log/LogHelper.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Makes library calls fail in chosen ways and checks that the guard turns each failure into an
// error status, that later calls still work, and that the thread's handler chain ends as it began.
// The Guard fixture binds the library before each of its tests, so a CallMark sees only the
// wrapper's own call. Faults are switched on by scoped controls and end with their scope.
// HandlerChainHead reads fs:0, where 32-bit Windows keeps the first handler of the current thread,
// and tests compare it before and after.
void* HandlerChainHead()
{
    void* head;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

// Raises the exception code that Visual C++ uses for a throw, with null pointers in place of the
// thrown object and its type, so no real C++ object is involved.
void RaiseForeignThrow()
{
    ULONG_PTR info[3] = {0x19930520, 0, 0};
    RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 3, info);
}

void WriteUnmapped()
{
    // Being volatile, the address is not a known constant to the compiler, which must therefore
    // perform the write. It lies in the lowest pages, which Windows keeps unmapped.
    static volatile uintptr_t unmapped = 0x10;
    *reinterpret_cast<volatile int*>(unmapped) = 1;
}

// The name also completes the control that sets the export's result. std::function gives wrappers
// with different argument lists one common shape, and recorded lacks the line end, which the test
// adds.
struct WrapperCase {
    const char* name;
    std::function<Status64()> call;
    const char* recorded;
};

// Every wrapper against its own export: the arguments arrive in their slots
// (16-bit ones zero-extended) and the export's result comes back whole.
const WrapperCase kWrappers[] = {
    {"DLL_ResetSessionId", [] { return DLL_ResetSessionId(); }, "DLL_ResetSessionId()"},
    {"LocalRealtimeOpt", [] { return LocalRealtimeOpt(1, 0xFFFF, 0x8000, 4, 5); }, "LocalRealtimeOpt(1,65535,32768,4,5)"},
    {"LocalRealtimeOptEx", [] { return LocalRealtimeOptEx(1, 2, 0xFFFF, 4, 0x8001, 6); },
     "LocalRealtimeOptEx(1,2,65535,4,32769,6)"},
    {"LocalRealtimeOptTimeOut", [] { return LocalRealtimeOptTimeOut(0xFFFFFFFF, 0xFFFF, 3, 4, 0xFFFF, 6); },
     "LocalRealtimeOptTimeOut(4294967295,65535,3,4,65535,6)"},
    {"ServerRealtimeOpt", [] { return ServerRealtimeOpt(11); }, "ServerRealtimeOpt(11)"},
    {"OPT_ServerDir", [] { return OPT_ServerDir(1, 2, 3); }, "OPT_ServerDir(1,2,3)"},
    {"Mem_Get_ResOptAccess", [] { return Mem_Get_ResOptAccess(1, 2); }, "Mem_Get_ResOptAccess(1,2)"},
    {"Mem_Release_ResOptAccess", [] { return Mem_Release_ResOptAccess(8); }, "Mem_Release_ResOptAccess(8)"},
    {"LaunchProcessBySystemToken", [] { return LaunchProcessBySystemToken(1, 2, 3, 4, 5); },
     "LaunchProcessBySystemToken(1,2,3,4,5)"},
    {"ConfigFile_Remote_ReadIni", [] { return ConfigFile_Remote_ReadIni(5, 4, 3, 2, 1); },
     "ConfigFile_Remote_ReadIni(5,4,3,2,1)"},
    {"ConfigFile_Remote_WriteIni", [] { return ConfigFile_Remote_WriteIni(4, 3, 2, 1); },
     "ConfigFile_Remote_WriteIni(4,3,2,1)"},
    {"GetLocalUserSessionId", [] { return static_cast<Status64>(GetLocalUserSessionId()); }, "GetLocalUserSessionId()"},
    {"Get_FileSection_SHA1", [] { return Get_FileSection_SHA1(1, 2, 3, 4); }, "Get_FileSection_SHA1(1,2,3,4)"},
    {"File_Downlaod", [] { return File_Downlaod(1, 0xFFFF, 3, 4); }, "File_Downlaod(1,65535,3,4)"},
    {"OPT_ServerDir_Ex", [] { return OPT_ServerDir_Ex(1, 2, 3, 4, 5); }, "OPT_ServerDir_Ex(1,2,3,4,5)"},
    {"DLL_Init", [] { return DLL_Init(3); }, "DLL_Init(3)"},
};

class Guard : public testing::Test {
protected:
    // Binds first, so the calls each test sees are its own.
    void SetUp() override { ASSERT_EQ(Dll_Init_Check_Function(&g_pfnDLL_ResetSessionId), 0u); }
};

} // namespace

TEST_F(Guard, WrappersPassArgumentsAndResultsThrough)
{
    unsigned long long value = 0x100000001ULL;
    for (const WrapperCase& wrapper : kWrappers) {
        // Each wrapper gets its own result with both halves filled, starting at 0x200000002, so a
        // cut or left-over value shows up.
        value += 0x100000001ULL;
        std::string control = std::string("ANVELO_RESULT_") + wrapper.name;
        ScopedControl result(control.c_str(), std::to_string(value).c_str());
        CallMark mark;
        // This wrapper returns only 32 bits. As the twelfth entry it is given 0xD0000000D and must
        // return 0xD.
        Status64 expected = std::string(wrapper.name) == "GetLocalUserSessionId" ? static_cast<uint32_t>(value) : value;
        EXPECT_EQ(wrapper.call(), expected) << wrapper.name;
        EXPECT_EQ(mark.Since(), std::string(wrapper.recorded) + "\n");
    }
}

TEST_F(Guard, EachKindOfFaultGives0x212AndTheNextCallWorks)
{
    // A result wider than 32 bits shows that after a fault the whole value comes through again.
    ScopedControl result("ANVELO_RESULT_ServerRealtimeOpt", "0x4000000002");
    ScopedControl session("ANVELO_RESULT_GetLocalUserSessionId", "17");
    LogCapture log;
    for (const char* kind : {"seh", "av"}) {
        {
            ScopedControl fault("ANVELO_FAULT_ServerRealtimeOpt", kind);
            ScopedControl faultSession("ANVELO_FAULT_GetLocalUserSessionId", kind);
            ScopedControl faultReset("ANVELO_FAULT_DLL_ResetSessionId", kind);
            EXPECT_EQ(ServerRealtimeOpt(1), ERR_CORE_EXCEPTION) << kind;
            // The same code as for the others, in this wrapper's 32-bit return type.
            EXPECT_EQ(GetLocalUserSessionId(), 0x212u) << kind;
            EXPECT_EQ(DLL_ResetSessionId(), ERR_CORE_EXCEPTION) << kind;
        }
        EXPECT_EQ(ServerRealtimeOpt(1), 0x4000000002ULL) << kind;
        EXPECT_EQ(GetLocalUserSessionId(), 17u) << kind;
    }
    // Only these two wrappers say what they caught, at level 3.
    std::string text = log.Text();
    EXPECT_EQ(CountOf(text, " CoreHelper GetLocalUserSessionId],catch GetLocalUserSessionId error\r\n"), 2) << text;
    EXPECT_EQ(CountOf(text, " CoreHelper DLL_ResetSessionId],catch DLL_ResetSessionId error\r\n"), 2) << text;
    // Two wrappers times two kinds of fault make 4, so ServerRealtimeOpt, which failed as well,
    // wrote nothing.
    EXPECT_EQ(CountOf(text, "catch"), 4) << text;
    // At level 2 the fault is still caught but not written; at level 3 it is. That adds one line
    // to the two from the loop, hence 3.
    Log_SetLevel(2);
    ScopedControl fault("ANVELO_FAULT_DLL_ResetSessionId", "seh");
    EXPECT_EQ(DLL_ResetSessionId(), ERR_CORE_EXCEPTION);
    Log_SetLevel(3);
    EXPECT_EQ(DLL_ResetSessionId(), ERR_CORE_EXCEPTION);
    Log_SetLevel(7);
    EXPECT_EQ(CountOf(log.Text(), "catch DLL_ResetSessionId error"), 3) << "written at level 3";
}

TEST_F(Guard, ManyFaultsInARowLeaveTheThreadsHandlerChainAsItWas)
{
    ScopedControl result("ANVELO_RESULT_OPT_ServerDir", "6");
    void* before = HandlerChainHead();
    int caught = 0;
    // In every three calls one raises, one writes to bad memory and one succeeds with 6, so 400 of
    // the 600 are caught. A handler left behind by any of them would change the chain's head.
    for (int call = 0; call < 600; ++call) {
        ScopedControl fault("ANVELO_FAULT_OPT_ServerDir", call % 3 == 0 ? "seh" : call % 3 == 1 ? "av" : "");
        Status64 status = OPT_ServerDir(call, 0, 0);
        if (call % 3 == 2)
            ASSERT_EQ(status, 6u) << call;
        else
            caught += status == ERR_CORE_EXCEPTION;
    }
    EXPECT_EQ(caught, 400);
    EXPECT_EQ(HandlerChainHead(), before);
    EXPECT_EQ(OPT_ServerDir(1, 2, 3), 6u);
}

// Each thread keeps its own handler chain: faults on several threads at once.
TEST_F(Guard, FaultsOnSeveralThreadsAtOnceAreEachCaught)
{
    // Set before the threads start and kept until they are joined, so every call meets the fault.
    ScopedControl fault("ANVELO_FAULT_Mem_Release_ResOptAccess", "av");
    const int kThreads = 4;
    // Each thread adds only to its own element, so no lock is needed, and the totals are read
    // after the joins.
    std::vector<int> caught(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            for (int call = 0; call < 100; ++call)
                caught[i] += Mem_Release_ResOptAccess(call) == ERR_CORE_EXCEPTION;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(caught[i], 100) << i;
}

// The guard on its own: structured exceptions and C++ throws of this build,
// also from a guard inside a guard.
TEST(GuardFrame, CatchesEveryKindAndNests)
{
    void* before = HandlerChainHead();
    // The three kinds are a raised foreign code, an access violation and a real throw of this
    // build; each must come back as false.
    EXPECT_FALSE(Core_RunGuarded([] { RaiseForeignThrow(); }));
    EXPECT_FALSE(Core_RunGuarded([] { WriteUnmapped(); }));
    EXPECT_FALSE(Core_RunGuarded([] { throw std::runtime_error("thrown"); }));
    int steps = 0;
    EXPECT_TRUE(Core_RunGuarded([&] { ++steps; }));
    // The inner guard handles its own fault and the outer body goes on to count a step; the outer
    // guard then catches the second fault. With the plain run above, steps is 2.
    EXPECT_FALSE(Core_RunGuarded([&] {
        EXPECT_FALSE(Core_RunGuarded([] { WriteUnmapped(); }));
        ++steps;
        RaiseForeignThrow();
    }));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(HandlerChainHead(), before);
}

// Needs the run-time shared with the double: only there can a C++ throw of
// this compiler cross from the library into the bridge.
TEST(CxxThrow, AThrowFromTheLibraryGives0x212AndTheProcessGoesOn)
{
    // The result is set for the whole test, but it is returned only once the fault's scope has
    // closed.
    ScopedControl result("ANVELO_RESULT_ServerRealtimeOpt", "0x31");
    void* before = HandlerChainHead();
    {
        ScopedControl fault("ANVELO_FAULT_ServerRealtimeOpt", "cxx");
        ScopedControl faultSession("ANVELO_FAULT_GetLocalUserSessionId", "cxx");
        for (int call = 0; call < 200; ++call)
            ASSERT_EQ(ServerRealtimeOpt(call), ERR_CORE_EXCEPTION) << call;
        EXPECT_EQ(GetLocalUserSessionId(), 0x212u);
    }
    EXPECT_EQ(ServerRealtimeOpt(1), 0x31u);
    EXPECT_EQ(HandlerChainHead(), before);
    // Counts the whole record, not the calls since a mark: 200 that threw plus the one that
    // returned. An earlier ServerRealtimeOpt call in the same record would upset the number.
    EXPECT_EQ(CountOf(DoubleCalls(), "ServerRealtimeOpt("), 201);
}
