#pragma once
// The module's application object and the process-wide objects the windows share.
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "Framework.h"
#include "XmlDocument.h"

class CProgressDlg;
class CLumivexNotifyThread;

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

    // The desktop GUID the core library gives for the calling thread (at most
    // 128 units), or the default desktop's.
    std::wstring GetCurrentDesktopGuid();
    // Queues a parsed notification document to every desktop served so far,
    // first starting a thread for the caller's desktop when it has none.
    void PopNotifyInfo(CXmlDocument&& parsed);
    // A suspended thread entered in the map with its first document, or null
    // (nothing is left behind).
    CLumivexNotifyThread* CreateNotifyThread(const std::wstring& guid,
                                             const std::shared_ptr<const CXmlDocument>& first);
    // Called by a notification thread whose loop has ended, before it is deleted.
    void ForgetNotifyThread(CLumivexNotifyThread* thread);

private:
    HDESK OpenNotifyDesktop(const std::wstring& guid);

    std::map<std::wstring, CLumivexNotifyThread*> m_mapUIThread; // desktop GUID, compared exactly
    CRITICAL_SECTION m_lock; // guards m_mapUIThread
    DECLARE_MESSAGE_MAP()
};

extern CLvCommonMsgBox theApp;
extern std::deque<CXmlDocument> g_dequeProgressXml;
extern CCriticalSection g_mutexProgress;
extern CString g_strModuleDir;   // host executable's folder, one trailing backslash
extern CBitmap g_bmpScrollBar;
extern CProgressDlg* g_pProgressDlg;
