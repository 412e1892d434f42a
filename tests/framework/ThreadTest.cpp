#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Framework.h"
#include "FwTestResource.h"
#include "FwTestSupport.h"

namespace {

HDESK g_otherDesktop = nullptr;
// -1 means the thread has not got that far, 0 that the switch failed and 1 that it worked. The
// change from -1 is also the signal the first test waits for.
std::atomic<int> g_switched{ -1 };
std::atomic<int> g_exitCode{ -1 };
std::atomic<bool> g_deleted{ false };

// Records the code its loop ended with.
class CRecordingThread : public CWinThread {
public:
    int ExitInstance() override
    {
        // The code is stored before the thread ends, so a test reads it after waiting on the
        // thread handle.
        g_exitCode = CWinThread::ExitInstance();
        return g_exitCode;
    }
};

// Switches desktop first thing, as a per-desktop thread must.
class CDesktopThread : public CRecordingThread {
    // Gives the class the runtime information from which AfxBeginThread creates the object.
    DECLARE_DYNCREATE(CDesktopThread)
public:
    ~CDesktopThread() override { g_deleted = true; }
    BOOL InitInstance() override
    {
        // SetThreadDesktop fails once the thread owns a window or hook, so the switch has to come
        // before any user interface work.
        g_switched = SetThreadDesktop(g_otherDesktop) ? 1 : 0;
        return TRUE;
    }
};
// Names CWinThread as base because CRecordingThread declares no runtime class of its own.
IMPLEMENT_DYNCREATE(CDesktopThread, CWinThread)

HANDLE KeepHandle(CWinThread* t)
{
    HANDLE copy = nullptr;
    // The copy stays valid for waiting after the thread object has closed its own handle. The
    // caller closes it.
    DuplicateHandle(GetCurrentProcess(), t->m_hThread, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
}

// Resumes a thread started suspended and waits until it has ended.
bool RunToEnd(CWinThread* t)
{
    HANDLE h = KeepHandle(t); // the object deletes itself, and its handle, at the end
    // From here on t may already be deleted, so only the copied handle is used.
    t->ResumeThread();
    const bool ended = WaitForSingleObject(h, 5000) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_otherDesktop = CreateDesktopW(L"FwTestDesktop", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        ASSERT_NE(nullptr, g_otherDesktop);
        // The variables are shared by all tests of the fixture, so values from an earlier one must
        // not satisfy the next.
        g_switched = -1;
        g_exitCode = -1;
        g_deleted = false;
    }
    void TearDown() override { CloseDesktop(g_otherDesktop); }
};

TEST_F(ThreadTest, UserInterfaceThreadCanSwitchDesktopInInitInstanceAndEndsOnQuit)
{
    CWinThread* t = AfxBeginThread(RUNTIME_CLASS(CDesktopThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, t);
    EXPECT_TRUE(t->IsKindOf(RUNTIME_CLASS(CWinThread)));
    EXPECT_STREQ("CDesktopThread", t->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(0xFFFFu, t->GetRuntimeClass()->m_wSchema);
    HANDLE h = KeepHandle(t);
    // Copied before the resume because t may be gone afterwards. The post further down is
    // repeated, since PostThreadMessageW fails while the thread has no message queue.
    const DWORD id = t->m_nThreadID;
    t->ResumeThread();
    ASSERT_TRUE(PumpUntil([] { return g_switched != -1; }));
    EXPECT_EQ(1, g_switched);
    // The loop is running: a quit message ends it with its code.
    while (!PostThreadMessageW(id, WM_QUIT, 3, 0)) Sleep(5);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 5000));
    CloseHandle(h);
    EXPECT_EQ(3, g_exitCode);
    // The wait above orders this read: the thread object has to be destroyed before its thread
    // ends.
    EXPECT_TRUE(g_deleted); // auto-delete
}

TEST_F(ThreadTest, ThreadWithAWindowCannotSwitchDesktop)
{
    // The control case for the test above: it shows that the check can fail.
    CWinThread* t = AfxBeginThread([](LPVOID) -> UINT {
        // The window ties the thread to its present desktop, so the switch must fail and
        // g_switched becomes 0.
        HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        g_switched = SetThreadDesktop(g_otherDesktop) ? 1 : 0;
        DestroyWindow(w);
        return 0;
    }, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, t);
    EXPECT_TRUE(RunToEnd(t));
    EXPECT_EQ(0, g_switched);
}

// A modal dialog whose loop sees WM_QUIT hands it on to the thread's loop.
class CQuitDlg : public CDialog {
public:
    CQuitDlg() : CDialog(IDD_FW_TEST) {}
    BOOL OnInitDialog() override { CDialog::OnInitDialog(); PostQuitMessage(9); return TRUE; }
};

class CModalThread : public CRecordingThread {
    DECLARE_DYNCREATE(CModalThread)
public:
    BOOL InitInstance() override
    {
        CQuitDlg dlg;
        // The dialog's loop takes WM_QUIT with 9 and posts it again. The thread's own loop then
        // finds it and ends, and ExitInstance records 9.
        dlg.DoModal();
        return TRUE; // the loop still has to see the quit message
    }
};
IMPLEMENT_DYNCREATE(CModalThread, CWinThread)

TEST_F(ThreadTest, QuitInAModalDialogEndsTheThreadLoop)
{
    CWinThread* t = AfxBeginThread(RUNTIME_CLASS(CModalThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, t);
    EXPECT_TRUE(RunToEnd(t));
    EXPECT_EQ(9, g_exitCode);
}

// CWnd is a valid runtime class but not derived from CWinThread, so it is refused just like a null
// pointer.
TEST(ThreadStartTest, ClassesThatAreNotThreadsAreRefused)
{
    EXPECT_EQ(nullptr, AfxBeginThread(RUNTIME_CLASS(CWnd)));
    EXPECT_EQ(nullptr, AfxBeginThread(static_cast<CRuntimeClass*>(nullptr)));
}

} // namespace

namespace {

// Constructing the object is enough to make it the one AfxGetApp returns.
class CTestApp : public CWinApp {
public:
    BOOL initResult = TRUE;
    int inits = 0, exits = 0;
    BOOL InitInstance() override { ++inits; return initResult; }
    int ExitInstance() override { ++exits; return 0; }
};

TEST(AppTest, ModuleEntryRunsTheApplicationAndSetsTheResourceModule)
{
    CTestApp app;
    ASSERT_EQ(&app, AfxGetApp());
    HINSTANCE module = GetModuleHandleW(L"kernel32.dll");
    for (BOOL result : { TRUE, FALSE }) {
        app.initResult = result;
        EXPECT_EQ(result, AfxDllMain(module, DLL_PROCESS_ATTACH));
    }
    EXPECT_EQ(2, app.inits);
    EXPECT_EQ(module, AfxGetResourceHandle());
    EXPECT_EQ(module, AfxGetInstanceHandle());
    EXPECT_EQ(module, app.m_hInstance);
    int processEnds = 1; // any non-null reserved argument
    EXPECT_TRUE(AfxDllMain(module, DLL_PROCESS_DETACH, &processEnds));
    EXPECT_EQ(0, app.exits) << "nothing runs at the process's end";
    EXPECT_TRUE(AfxDllMain(module, DLL_PROCESS_DETACH));
    EXPECT_EQ(1, app.exits);

    // The unload gave the state's TLS slot back; a process with none left
    // refuses the load before the application starts, and throws nothing.
    std::vector<DWORD> taken;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(slot);
    app.initResult = TRUE;
    EXPECT_FALSE(AfxDllMain(module, DLL_PROCESS_ATTACH));
    EXPECT_EQ(2, app.inits);
    for (DWORD slot : taken) TlsFree(slot);
    EXPECT_TRUE(AfxDllMain(module, DLL_PROCESS_ATTACH));
    EXPECT_EQ(3, app.inits);
    AfxSetResourceHandle(nullptr);
    AfxSetInstanceHandle(nullptr);
}

} // namespace
