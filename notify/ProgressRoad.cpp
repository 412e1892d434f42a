#include "ProgressRoad.h"

#include "ProgressDlg.h"
#include "SkinScrollBar.h"
#include "lvCommonMsgBox.h"
#include "log/LogHelper.h"
#include "resource.h"

#include <memory>
#include <utility>

namespace {

const char kSource[] = "ProgressRoad";

// An owner that stops pumping must not grow memory without bound.
const size_t kMaxQueuedDocuments = 10000;
const size_t kMaxQueuedTextUnits = size_t(32) << 20;

// Guarded by g_mutexProgress, like g_dequeProgressXml and g_pProgressDlg.
size_t g_queuedTextUnits = 0;
DWORD g_ownerThreadId = 0;
HANDLE g_ownerThread = nullptr; // the thread the window lives in
// Set when the owner thread ended (its detach notice came).
volatile LONG g_ownerDetached = 0;
// The window, which its owner destroys at its detach notice.
HWND g_ownerWindow = nullptr;
// How long a caller waits for an owner that sent its detach notice to end.
const DWORD kOwnerEndWaitMs = 5000;

bool OwnerThreadEnded() { return g_ownerThread && WaitForSingleObject(g_ownerThread, 0) == WAIT_OBJECT_0; }

bool OnOwnerThread() { return g_ownerThreadId == GetCurrentThreadId(); }

void ForgetOwner()
{
    if (g_ownerThread) CloseHandle(g_ownerThread);
    g_ownerThread = nullptr;
    g_ownerThreadId = 0;
    g_ownerWindow = nullptr;
    InterlockedExchange(&g_ownerDetached, 0);
}

// A window of a thread that ended is gone, but the system did not tell its
// objects: detach them from their dead handles, then delete them.
void DeleteWindowObject()
{
    if (!::IsWindow(g_pProgressDlg->GetSafeHwnd())) FwForgetDeadWindows();
    delete g_pProgressDlg;
    g_pProgressDlg = nullptr;
    ForgetOwner();
}

// How often a caller looks at the window itself while its owner has sent no
// detach notice: the look waits for the window system's lock, which the owner
// holds while it draws. A window someone destroyed, or whose thread was
// stopped without a notice, is found within this time; the documents queued
// meanwhile wait for the next window.
const DWORD kWindowCheckMs = 100;
DWORD g_windowCheckedAt = 0;

// Drops a window whose thread ended or that someone destroyed.
void DropStaleWindow()
{
    if (!g_pProgressDlg) return;
    // An owner thread that ends on its own sends its detach notice first.
    const DWORD now = GetTickCount();
    if (!g_ownerDetached && now - g_windowCheckedAt < kWindowCheckMs) return;
    g_windowCheckedAt = now;
    // An owner that sent its notice destroys its window on its way out: the
    // object is freed once the thread has left it.
    if (g_ownerDetached && !OnOwnerThread()) WaitForSingleObject(g_ownerThread, kOwnerEndWaitMs);
    const bool ended = OwnerThreadEnded();
    if (!ended && ::IsWindow(g_pProgressDlg->GetSafeHwnd())) return;
    Log_Message(LOG_LEVEL_INFO, kSource, "ProgressRoad_Queue", __LINE__,
                L"progress window gone (owner thread %lu %s), a new one is made", g_ownerThreadId,
                ended ? L"ended" : L"alive");
    if (ended || OnOwnerThread()) {
        DeleteWindowObject();
        return;
    }
    // Destroyed while its thread lives on, which may still be unwinding out of
    // the object's handlers: the object is given up rather than freed under it.
    g_pProgressDlg = nullptr;
    ForgetOwner();
}

void CreateWindowHere()
{
    std::unique_ptr<CProgressDlg> dialog(new CProgressDlg(IDD_PROGRESS_DLG, nullptr));
    if (!dialog->Create(IDD_PROGRESS_DLG, nullptr)) {
        Log_Message(LOG_LEVEL_INFO, kSource, "ProgressRoad_Queue", __LINE__, L"progress window not created, error %lu",
                    GetLastError());
        return; // no object is left behind: the next call tries again
    }
    SkinScrollBar_Attach(dialog->GetListCtrl().GetSafeHwnd(), static_cast<HBITMAP>(g_bmpScrollBar.GetSafeHandle()));
    HANDLE thread = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0);
    g_ownerThread = thread;
    g_ownerThreadId = GetCurrentThreadId();
    g_ownerWindow = dialog->GetSafeHwnd();
    g_pProgressDlg = dialog.release();
}

void Enqueue(CXmlDocument&& document)
{
    g_queuedTextUnits += document.GetDocumentText().size();
    g_dequeProgressXml.push_back(std::move(document));
    while (g_dequeProgressXml.size() > 1 &&
           (g_dequeProgressXml.size() > kMaxQueuedDocuments || g_queuedTextUnits > kMaxQueuedTextUnits)) {
        g_queuedTextUnits -= g_dequeProgressXml.front().GetDocumentText().size();
        g_dequeProgressXml.pop_front();
        Log_Message(LOG_LEVEL_INFO, kSource, "ProgressRoad_Queue", __LINE__,
                    L"progress queue full, oldest document dropped");
    }
}

} // namespace

void ProgressRoad_Queue(CXmlDocument&& document)
{
    CSingleLock lock(&g_mutexProgress, TRUE);
    DropStaleWindow();
    if (!g_pProgressDlg) CreateWindowHere();
    Enqueue(std::move(document));
}

void ProgressRoad_TakeQueued(const CProgressDlg* window, std::deque<CXmlDocument>& taken)
{
    CSingleLock lock(&g_mutexProgress, TRUE);
    if (g_pProgressDlg != window || g_dequeProgressXml.empty()) return;
    taken.swap(g_dequeProgressXml);
    g_queuedTextUnits = 0;
}

void ProgressRoad_ThreadDetach()
{
    if (!g_ownerThreadId || GetCurrentThreadId() != g_ownerThreadId) return;
    InterlockedExchange(&g_ownerDetached, 1);
    // Destroyed here, in its own thread, through its messages: the system
    // would take the window with the thread but not the font the dialog
    // manager made for it. No lock is taken under the loader lock: other
    // callers wait for this thread's end before they touch the object.
    if (::IsWindow(g_ownerWindow)) ::DestroyWindow(g_ownerWindow);
}

void ProgressRoad_DestroyWindow()
{
    // Runs at an unload only, never at the process's end, under the loader
    // lock, and takes no lock of its own. The module stays resident once it
    // has started, so an unload follows only a failed start-up, before any
    // window could be made.
    if (!g_pProgressDlg) return;
    if (OnOwnerThread() || g_ownerDetached) {
        DeleteWindowObject();
        return;
    }
    // The window belongs to a thread that still runs and is not ours to
    // destroy: it keeps its object and the scroll-bar skin it draws with.
    g_bmpScrollBar.Detach();
}
