#pragma once
// The module's application object and the process-wide objects the windows share.
#include <deque>

#include "Framework.h"
#include "XmlDocument.h"

class CProgressDlg;

class CLvCommonMsgBox : public CWinApp {
public:
    CLvCommonMsgBox();
    ~CLvCommonMsgBox() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    void LoadScrollSkin();
    void DestroyProgressWindow();
    void Lock() { EnterCriticalSection(&m_lock); }
    void Unlock() { LeaveCriticalSection(&m_lock); }

private:
    CRITICAL_SECTION m_lock; // guards the notification threads' registry
    DECLARE_MESSAGE_MAP()
};

extern CLvCommonMsgBox theApp;
extern std::deque<CXmlDocument> g_dequeProgressXml;
extern CMutex g_mutexProgress;
extern CString g_strModuleDir;   // host executable's folder, one trailing backslash
extern CBitmap g_bmpScrollBar;
extern CProgressDlg* g_pProgressDlg;
