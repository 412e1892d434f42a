#pragma once
// The user-interface thread that shows the pop-up notifications of one
// desktop. The registry gives it its desktop and first document before it
// runs and then feeds its queue; the pop-up's own timer takes the documents.
#include <deque>
#include <memory>

#include "Framework.h"
#include "XmlDocument.h"

class CNotifyDlg;

class CLumivexNotifyThread : public CWinThread {
    DECLARE_DYNCREATE(CLumivexNotifyThread)
public:
    CLumivexNotifyThread();
    ~CLumivexNotifyThread() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Before the thread runs. The thread owns the desktop handle from here on.
    void SetDesktop(HDESK desktop) { m_hDesktop = desktop; }
    // The document it shows first should its queue have none (a push that failed).
    void SetFirstNotify(const std::shared_ptr<const CXmlDocument>& doc) { m_first = doc; }
    // Makes a thread that was never resumed end at once when it is.
    void Abandon() { m_abandoned = true; }

    // Documents are shared by the desktops' queues; the reader copies what it
    // keeps. Null when the queue is empty.
    void PushNotify(const std::shared_ptr<const CXmlDocument>& doc);
    std::shared_ptr<const CXmlDocument> PopNotify();
    size_t GetNotifyCount();
    void Lock() { EnterCriticalSection(&m_lock); }
    void Unlock() { LeaveCriticalSection(&m_lock); }

    CNotifyDlg* m_pNotifyDlg = nullptr;

private:
    std::shared_ptr<const CXmlDocument> m_first;
    std::deque<std::shared_ptr<const CXmlDocument>> m_queue;
    CRITICAL_SECTION m_lock; // guards m_queue
    HDESK m_hDesktop = nullptr;
    bool m_abandoned = false;
    DECLARE_MESSAGE_MAP()
};
