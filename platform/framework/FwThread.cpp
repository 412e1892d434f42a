/*
 * Starts and runs the framework's threads and ties the module's load and unload to its application
 * object. AfxBeginThread makes the thread object, CreateThread starts it suspended, and on the new
 * thread ThreadEntry records the object in the per-thread state before it runs the worker
 * procedure or InitInstance and the message loop. AfxDllMain sets up the shared state that all of
 * this depends on and takes it down last.
 */
#include "FwThread.h"

#include <process.h>

#include "FwState.h"

IMPLEMENT_DYNAMIC(CWinThread, CObject)
BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::~CWinThread()
{
    if (m_hThread) CloseHandle(m_hThread);
}

void CWinThread::FwDeleteTempObjectsNow() { FwDeleteTempObjects(); }

unsigned __stdcall CWinThread::ThreadEntry(void* param)
{
    CWinThread* self = static_cast<CWinThread*>(param);
    FwGetThreadState()->thread = self;
    int code;
    if (self->m_pfnThreadProc) {
        code = (int)self->m_pfnThreadProc(self->m_pThreadParams);
    } else if (self->InitInstance()) {
        code = self->Run();
    } else {
        code = self->ExitInstance();
    }
    // The exit code is already in a local, because nothing below may touch self once it is
    // deleted.
    if (self->m_bAutoDelete) delete self;
    FwFreeThreadState();
    return (unsigned)code;
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES security)
{
    // Nothing here clears m_hThread when the thread ends, so one object starts at most one thread.
    if (m_hThread) return FALSE;
    unsigned id = 0;
    // Always start suspended so that the handle and id are stored first.
    uintptr_t h = _beginthreadex(security, stackSize, &CWinThread::ThreadEntry, this, CREATE_SUSPENDED, &id);
    if (!h) return FALSE;
    m_hThread = (HANDLE)h;
    m_nThreadID = id;
    // No member may be used after this: with m_bAutoDelete set, the running thread can delete the
    // object at once.
    if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
    return TRUE;
}

int CWinThread::Run()
{
    MSG msg;
    LONG idleCount = 0;
    for (;;) {
        // With an empty queue OnIdle gets 0, 1, 2 and so on until it returns FALSE. The base
        // version does so on the first call, then GetMessageW blocks.
        while (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idleCount++)) {}
        idleCount = 0;
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            m_nQuitCode = got == 0 ? (int)msg.wParam : -1;
            break;
        }
        if (!PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return ExitInstance();
}

static CWinThread* StartThread(CWinThread* thread, int priority, UINT stackSize, DWORD createFlags,
                               LPSECURITY_ATTRIBUTES security)
{
    // Suspended whatever the caller asked for, so that the priority is set before any of the
    // thread's code runs. On failure the object is deleted here, not by the caller.
    if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, security)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    // A short thread may delete its object before the caller gets the pointer. A caller that keeps
    // it should pass CREATE_SUSPENDED and clear m_bAutoDelete before resuming.
    if (!(createFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES security)
{
    if (!threadClass || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
    CWinThread* thread = static_cast<CWinThread*>(threadClass->CreateObject());
    if (!thread) return nullptr;
    return StartThread(thread, priority, stackSize, createFlags, security);
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES security)
{
    if (!proc) return nullptr;
    return StartThread(new CWinThread(proc, param), priority, stackSize, createFlags, security);
}

CWinThread* AfxGetThread() { return FwGetThreadState()->thread; }

// ---- the application object ------------------------------------------------

static CWinApp* g_app = nullptr;

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(const wchar_t* appName) : m_pszAppName(appName)
{
    m_bAutoDelete = FALSE;
    if (!g_app) g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

BOOL AfxDllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        AfxSetInstanceHandle(module);
        AfxSetResourceHandle(module);
        if (!FwStateAttach()) return FALSE;
        if (g_app) {
            g_app->m_hInstance = module;
            return g_app->InitInstance();
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        // At the process's end the other threads were stopped wherever they
        // were, holding whatever locks: nothing is called then, the system
        // frees everything with the process.
        if (reserved) return TRUE;
        // ExitInstance may still use windows and the thread state, so it comes before
        // FwStateDetach frees them.
        if (g_app) g_app->ExitInstance();
        FwStateDetach();
    } else if (reason == DLL_THREAD_DETACH) {
        FwFreeThreadState(); // a host thread that used our windows leaves
    }
    return TRUE;
}
