#include "ProgressDlg.h"

#include <cstdlib>
#include <deque>

#include "DrawnText.h"
#include "ProgressRoad.h"
#include "MsgBoxSkin.h"
#include "WorkAreaCorner.h"
#include "lvCommonMsgBox.h"
#include "resource.h"

namespace {

const UINT_PTR kApplyTimer = 1030;
const COLORREF kLinkColour = 0xFF0000;
const COLORREF kTitleColour = 0xFFFFFF;

long Number(const CXmlDocument& doc, const wchar_t* name) { return _wtol(doc.GetAttribute(name).c_str()); }

} // namespace

BEGIN_MESSAGE_MAP(CProgressDlg, CMsgDlg)
    ON_BN_CLICKED(IDC_CLOSE_BTN, &CProgressDlg::OnBtnClose)
    ON_BN_CLICKED(IDC_DEL_FINISHED, &CProgressDlg::OnClearFinished)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(UINT templateId, CWnd* parent) : CMsgDlg(templateId, parent), m_link(nullptr, FALSE) {}

CProgressDlg::~CProgressDlg()
{
    if (m_hWnd) KillTimer(kApplyTimer);
    delete m_pXml;
    m_pXml = nullptr;
}

void CProgressDlg::DoDataExchange(CDataExchange* dx)
{
    CMsgDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_CLOSE_BTN, m_btnClose);
    DDX_Control(dx, IDC_DEL_FINISHED, m_link);
}

BOOL CProgressDlg::OnInitDialog()
{
    CMsgDlg::OnInitDialog();
    const CString& dir = g_strModuleDir;
    MsgBoxSkin_LoadFrame(*this);
    MoveWindow(0, 0, 350, 180);
    m_btnClose.LoadStateStrip(dir + L"ui\\mainbtn\\close.bmp", 0xFF00FF);
    m_btnClose.SetDrawCaption(FALSE, FALSE); // its text "close" is read out, not drawn
    InitControls();
    SetTimer(kApplyTimer, 10);
    // Shown here, without activation; the dialog manager then shows nothing,
    // and with FALSE it gives no control the focus, which would activate the
    // window and take the foreground from the host.
    ShowWindow(SW_SHOWNOACTIVATE);
    return FALSE;
}

void CProgressDlg::InitControls()
{
    ClearLines();
    CRect client;
    GetClientRect(&client);
    const int W = client.Width(), H = client.Height();

    CRect button;
    m_btnClose.GetWindowRect(&button);
    m_btnClose.MoveWindow(W - 54, 1, button.Width(), button.Height());

    // Created in code, unlike the two controls bound in DoDataExchange. The rectangle given here
    // is provisional: the MoveWindow below sets the real one, 336 by 148 for a client area of 350
    // by 180.
    m_list.Create(this, CRect(0, 31, 149, 336), IDC_PROGRESS_LIST, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP);
    const CString& dir = g_strModuleDir;
    m_list.SetProgressBitmaps(dir + L"ui\\listctrldisk\\full.bmp", dir + L"ui\\listctrldisk\\empty.bmp");
    m_list.MoveWindow(7, 25, W - 14, H - 32);
    m_list.AddDeleteIcon(dir + L"ui\\listctrlfile\\del.ico");
    m_list.AddDeleteIcon(dir + L"ui\\listctrlfile\\del1.ico");
    m_list.AddDeleteIcon(dir + L"ui\\listctrlfile\\del2.ico");

    m_link.SetWindowText(L"清空已完成信息");
    m_link.SetNavigateOnClick(FALSE);
    m_link.SetLinkColors(kLinkColour, kLinkColour, kLinkColour);
    CRect link;
    m_link.GetWindowRect(&link);
    m_link.MoveWindow(W - 154, 5, link.Width(), link.Height());

    // Not shown by this move: the caller shows it without activating it.
    WorkAreaCorner_Place(*this, 0);
}

void CProgressDlg::OnTimer(UINT_PTR id)
{
    if (id == kApplyTimer) ApplyQueuedDocuments();
    CMsgDlg::OnTimer(id);
}

void CProgressDlg::ApplyQueuedDocuments()
{
    // The host's message loop never idles in the framework: temporary
    // wrappers handed out on this thread are dropped here instead.
    FwDeleteTempObjects();
    std::deque<CXmlDocument> taken;
    ProgressRoad_TakeQueued(this, taken); // documents are drawn after the mutex is released
    if (taken.empty()) return;
    {
        CListCtrlProgress::Batch batch(m_list); // one layout for the tick's documents
        for (const CXmlDocument& document : taken) SetProgressXml(&document);
    }
    Invalidate();
    if (!IsWindowVisible()) ShowWindow(SW_SHOWNOACTIVATE);
}

void CProgressDlg::SetProgressXml(const CXmlDocument* document)
{
    if (!document) return;
    if (m_pXml)
        *m_pXml = *document;
    else
        m_pXml = new CXmlDocument(*document);
    m_pXml->RewindPosition();
    if (!ParseProgressXml()) {
        delete m_pXml;
        m_pXml = nullptr;
    }
}

int CProgressDlg::ParseProgressXml()
{
    if (!m_pXml) return 0;
    CXmlDocument& doc = *m_pXml;
    const bool hasRoot = doc.FindNextElement(nullptr);
    Number(doc, L"type"); // read, no effect
    m_title = doc.GetAttribute(L"title");
    ClearLines();
    if (!m_title.empty()) AddLine(CString(m_title), CRect(10, 3, 100, 20), kTitleColour);
    if (!hasRoot) return 1;

    doc.EnterElement();
    if (!doc.FindNextElement(L"infos")) return 1;
    doc.EnterElement();
    CListCtrlProgress::Batch batch(m_list); // one layout for the document's rows
    while (doc.FindNextElement(L"info")) {
        LISTPROGRESS_ITEM item;
        item.nID = static_cast<int>(Number(doc, L"id"));
        item.strValue = DrawnText_Cap(doc.GetAttribute(L"value")); // the row keeps what it can show
        item.nTotal = static_cast<int>(Number(doc, L"total"));
        item.nFinished = static_cast<int>(Number(doc, L"finished"));
        int position = -1;
        LISTPROGRESS_ITEM* row = m_list.FindItemById(item.nID, &position) ? m_list.GetItem(position) : nullptr;
        if (!row) {
            m_list.AddItem(&item);
            continue;
        }
        row->nID = item.nID;
        row->strValue = item.strValue;
        row->nTotal = item.nTotal;
        row->nFinished = item.nFinished;
        m_list.InvalidateRect(&row->rcItem, TRUE);
    }
    return 1;
}

void CProgressDlg::OnClearFinished()
{
    CListCtrlProgress::Batch batch(m_list);
    for (int position = m_list.GetItemCount() - 1; position >= 0; --position) {
        LISTPROGRESS_ITEM* row = m_list.GetItem(position);
        if (row && row->nFinished == row->nTotal) m_list.RemoveItem(position);
    }
}

// Only hides: the rows and the timer remain, and ApplyQueuedDocuments shows the window again with
// the next document.
void CProgressDlg::OnBtnClose() { ShowWindow(SW_HIDE); }
