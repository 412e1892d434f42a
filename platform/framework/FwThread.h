#pragma once
// User-interface threads and the application object. Starting a thread
// creates no window and installs no hook before InitInstance runs on it, so
// InitInstance may still move the thread to another desktop.
#include "FwWnd.h"

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread() {}
    CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}
    ~CWinThread() override;

    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
    int GetThreadPriority() const { return ::GetThreadPriority(m_hThread); }
    BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
    BOOL PostThreadMessage(UINT m, WPARAM w, LPARAM l) { return ::PostThreadMessageW(m_nThreadID, m, w, l); }
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance() { return FALSE; }
    // The message loop; returns ExitInstance's result once WM_QUIT arrives.
    virtual int Run();
    virtual int ExitInstance() { return m_nQuitCode; }
    virtual BOOL PreTranslateMessage(MSG* msg) { return FwPreTranslateWalk(msg); }
    virtual BOOL OnIdle(LONG) { FwDeleteTempObjectsNow(); return FALSE; }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;   // the object deletes itself when the thread ends
    CWnd* m_pMainWnd = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

protected:
    static void FwDeleteTempObjectsNow();
    int m_nQuitCode = 0;
    DECLARE_MESSAGE_MAP()

private:
    static unsigned __stdcall ThreadEntry(void* self);
};

// Starts a thread for a dynamically creatable CWinThread class, or a worker
// thread running proc(param). Null when the object or thread cannot be made.
CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
// The CWinThread running the calling thread, or null for a thread the
// framework did not start.
CWinThread* AfxGetThread();

// The one application object of the module.
class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const wchar_t* appName = nullptr);
    ~CWinApp() override;
    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override { return 0; }
    const wchar_t* m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();

// Called from the module's DllMain: on process attach the module becomes
// the resource and instance module and the application's InitInstance runs
// (FALSE fails the load, and so does a process without a free TLS slot, before
// InitInstance); on an unload (reserved null) its ExitInstance runs
// and every thread's framework state is freed; at the process's end
// (reserved set) nothing runs. A thread that detaches drops its state.
BOOL AfxDllMain(HINSTANCE module, DWORD reason, LPVOID reserved = nullptr);
