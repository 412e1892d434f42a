#include "LumivexNotifyThread.h"

#include "NotifyDlg.h"
#include "SectionLock.h"
#include "lvCommonMsgBox.h"
#include "log/LogHelper.h"
#include "resource.h"

static const char kSource[] = "LumivexNotifyThread";
static const char kInit[] = "CLumivexNotifyThread::InitInstance";

IMPLEMENT_DYNCREATE(CLumivexNotifyThread, CWinThread)
BEGIN_MESSAGE_MAP(CLumivexNotifyThread, CWinThread)
END_MESSAGE_MAP()

CLumivexNotifyThread::CLumivexNotifyThread() { InitializeCriticalSection(&m_lock); }

// Runs on the thread itself once its loop has ended and the registry has
// dropped it, so nobody can reach the queue any more.
CLumivexNotifyThread::~CLumivexNotifyThread()
{
    if (m_hDesktop) CloseDesktop(m_hDesktop);
    DeleteCriticalSection(&m_lock);
}

void CLumivexNotifyThread::PushNotify(const std::shared_ptr<const CXmlDocument>& doc)
{
    SectionLock lock(m_lock);
    m_queue.push_back(doc);
}

std::shared_ptr<const CXmlDocument> CLumivexNotifyThread::PopNotify()
{
    SectionLock lock(m_lock);
    if (m_queue.empty()) return nullptr;
    std::shared_ptr<const CXmlDocument> next = std::move(m_queue.front());
    m_queue.pop_front();
    return next;
}

size_t CLumivexNotifyThread::GetNotifyCount()
{
    SectionLock lock(m_lock);
    return m_queue.size();
}

BOOL CLumivexNotifyThread::InitInstance()
{
    if (m_abandoned) return FALSE;
    Log_Message(LOG_LEVEL_INFO, kSource, kInit, __LINE__, L"CLumivexNotifyThread InitInstance");
    // Before any window or hook of this thread exists.
    if (GetThreadDesktop(GetCurrentThreadId()) != m_hDesktop && !SetThreadDesktop(m_hDesktop)) {
        // A pop-up on the wrong desktop would show where nobody asked for it.
        Log_Message(LOG_LEVEL_INFO, kSource, kInit, __LINE__, L"SetThreadDesktop failed, error = %d",
                    static_cast<int>(GetLastError()));
        return FALSE;
    }
    // The message queue now, so a quit posted from here on reaches the loop.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);

    m_pNotifyDlg = new CNotifyDlg(IDD_NOTIFY_DLG, nullptr, this);
    // The queue's front is the document it was created with, unless that push failed.
    std::shared_ptr<const CXmlDocument> first = PopNotify();
    if (!first) first = m_first;
    m_first.reset();
    m_pNotifyDlg->SetNotifyXml(*first);
    if (!m_pNotifyDlg->Create(IDD_NOTIFY_DLG, nullptr)) {
        Log_Message(LOG_LEVEL_INFO, kSource, kInit, __LINE__, L"CNotifyDlg Create failed, error = %d",
                    static_cast<int>(GetLastError()));
        return FALSE;
    }
    m_pNotifyDlg->ShowWindow(SW_HIDE);
    Log_Message(LOG_LEVEL_INFO, kSource, kInit, __LINE__, L"m_pNotifyDlg = 0x%p", m_pNotifyDlg);
    return TRUE;
}

int CLumivexNotifyThread::ExitInstance()
{
    // Out of the registry first: no caller may push to us once we go.
    theApp.ForgetNotifyThread(this);
    delete m_pNotifyDlg;
    m_pNotifyDlg = nullptr;
    return CWinThread::ExitInstance();
}
