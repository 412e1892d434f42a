/*
 * Runs the pop-up as a state machine on two timers. A steady poll takes the next queued document
 * when none is shown, and one fade timer at a time steps through fade-in, hold and fade-out.
 * m_bShown marks a document in progress; while it is set and m_fadeTimer is 0 the pop-up is held,
 * and the poll starts the fade-out once the pointer is away. SetNotifyXml fills the members that
 * UpdateLayout draws, so the two run in that order. Opacity is kept in m_alpha and takes effect
 * through ApplyAlpha.
 */
#include "NotifyDlg.h"

#include <algorithm>
#include <memory>

#include "LumivexNotifyThread.h"
#include "MsgBoxSkin.h"
#include "ParamReader.h"
#include "WorkAreaCorner.h"
#include "lvCommonMsgBox.h"
#include "log/LogHelper.h"
#include "resource.h"

namespace {

const char kSource[] = "NotifyDlg";
// A fade is 255 / 15 = 17 steps of 117 ms, about two seconds. With the hold, a pop-up nobody
// touches lasts about seven.
const UINT kFadeStepMs = 117;
const UINT kHoldMs = 3000;
const UINT kPollMs = 10;
const int kAlphaStep = 15;
// COLORREF keeps blue in the high byte: 0xFF0000 is pure blue, and 0x7B5B04 is red 4, green 91,
// blue 123.
const COLORREF kCaptionColour = 0x7B5B04;
const COLORREF kLinkColour = 0xFF0000;
const int kWidth = 350;
const int kHeight = 160;

// A stale hover flag of a hidden control, or of one the pointer left while
// the window was hidden, must not hold the pop-up.
bool PointerOver(const CWnd& control, BOOL hoverFlag)
{
    if (!hoverFlag || !control.m_hWnd || !control.IsWindowVisible()) return false;
    POINT pointer;
    if (!GetCursorPos(&pointer)) return false;
    RECT r;
    control.GetWindowRect(&r);
    return PtInRect(&r, pointer) != FALSE;
}

// x and y are in the parent's client coordinates. The rectangle read here is in screen
// coordinates, which does no harm because only its size is used.
void MoveKeepingSize(CWnd& control, int x, int y)
{
    CRect r;
    control.GetWindowRect(&r);
    control.MoveWindow(x, y, r.Width(), r.Height());
}

} // namespace

BEGIN_MESSAGE_MAP(CNotifyDlg, CMsgDlg)
    ON_BN_CLICKED(IDC_NOTIFY_BTN, &CNotifyDlg::OnBtnClicked)
    ON_BN_CLICKED(IDC_CLOSE_BTN, &CNotifyDlg::OnBtnClose)
    ON_BN_CLICKED(IDC_NOTIFY_VIEW_HISTORY, &CNotifyDlg::OnViewHistory)
    ON_WM_TIMER()
    ON_MESSAGE(WM_MOUSELEAVE, &CNotifyDlg::OnMouseLeave)
    ON_MESSAGE(WM_MOUSEHOVER, &CNotifyDlg::OnMouseHover)
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_WINDOWPOSCHANGING, &CNotifyDlg::OnWindowPosChanging)
END_MESSAGE_MAP()

CNotifyDlg::CNotifyDlg(UINT templateId, CWnd* parent, CLumivexNotifyThread* owner)
    : CMsgDlg(templateId, parent), m_owner(owner), m_link(nullptr, FALSE)
{
}

CNotifyDlg::~CNotifyDlg()
{
    if (m_hWnd) {
        StopFadeTimer();
        // The window goes before the controls it holds.
        DestroyWindow();
    }
    delete m_pXml;
}

BOOL CNotifyDlg::Create(UINT templateId, CWnd* parent)
{
    // OnInitDialog runs inside this call, so the flag covers it too: the SWP_SHOWWINDOW that
    // UpdateLayout passes there is stripped, and the first fade-in tick shows the window instead.
    m_creating = true;
    const BOOL created = CMsgDlg::Create(templateId, parent);
    m_creating = false;
    return created;
}

// The template is visible, and the dialog manager would show (and activate)
// the window once it is made: neither may happen before the fade-in.
LRESULT CNotifyDlg::OnWindowPosChanging(WPARAM, LPARAM lParam)
{
    if (m_creating) {
        WINDOWPOS* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        pos->flags &= ~SWP_SHOWWINDOW;
        pos->flags |= SWP_NOACTIVATE;
    }
    // The flags were changed in place, so the default handling and the system see the new ones
    // through the same pointer.
    return Default();
}

void CNotifyDlg::DoDataExchange(CDataExchange* dx)
{
    CMsgDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_ICON_STATIC, m_icon);
    DDX_Control(dx, IDC_CLOSE_BTN, m_btnClose);
    DDX_Control(dx, IDC_NOTIFY_BTN, m_button);
    DDX_Control(dx, IDC_NOTIFY_VIEW_HISTORY, m_link);
}

void CNotifyDlg::SetNotifyXml(const CXmlDocument& doc)
{
    // The queued document is const and shared with the queues of other desktops, while parsing
    // moves a read position. Hence the own copy.
    if (!m_pXml) m_pXml = new CXmlDocument(0);
    *m_pXml = doc;
    m_pXml->RewindPosition();
    if (!ParseNotifyXml()) {
        delete m_pXml;
        m_pXml = nullptr;
    }
    // Set after a refusal too: the members read up to that point are still laid out, and the next
    // document waits until this one is gone.
    m_bShown = TRUE;
}

BOOL CNotifyDlg::ParseNotifyXml()
{
    if (!m_pXml) return FALSE;
    CXmlDocument& doc = *m_pXml;
    for (std::wstring& line : m_lines) line.clear();
    m_lineCount = 0;

    // Without any element every value reads as empty or 0.
    doc.FindNextElement(nullptr);
    m_type = static_cast<int>(ParamNumber(doc, L"type"));
    m_iconCode = static_cast<int>(ParamNumber(doc, L"param"));
    m_title = doc.GetAttribute(L"title");
    m_caption = doc.GetAttribute(L"btnname");
    m_id = doc.GetAttribute(L"id");

    doc.EnterElement();
    if (doc.FindNextElement(L"infos")) {
        m_lineCount = static_cast<unsigned>(ParamNumber(doc, L"count"));
        // The unsigned type makes this one test catch negative counts as well: -1 becomes
        // 4294967295.
        if (m_lineCount > 3) return FALSE;
        if (!ParamReadValuesById(doc, L"info", 2, m_lines)) return FALSE;
        // ParamReadValuesById entered infos and stayed there. Going back up is what lets btns be
        // found beside it.
        doc.LeaveElement();
    }

    if (!doc.FindNextElement(L"btns")) return TRUE;
    if (ParamNumber(doc, L"count") != 1) return FALSE;
    // A btn value replaces the btnname read above, and the last btn wins. An empty result makes
    // UpdateLayout hide the button.
    doc.EnterElement();
    while (doc.FindNextElement(L"btn")) m_caption = doc.GetAttribute(L"value");
    return TRUE;
}

BOOL CNotifyDlg::OnInitDialog()
{
    CMsgDlg::OnInitDialog();
    MsgBoxSkin_LoadFrame(*this);
    MoveWindow(0, 0, kWidth, kHeight);

    m_btnClose.LoadStateStrip(g_strModuleDir + L"ui\\mainbtn\\close.bmp", 0xFF00FF);
    m_btnClose.SetDrawCaption(FALSE, FALSE); // its text "close" is read out, not drawn
    m_button.SetTextColors(kCaptionColour, kCaptionColour, kCaptionColour, kCaptionColour);
    m_button.LoadStateStrip(g_strModuleDir + L"ui\\msgbox\\btn.bmp", 3);

    if (!m_pXml || m_type != 1)
        Log_Message(LOG_LEVEL_INFO, kSource, "CNotifyDlg::OnInitDialog", __LINE__, L"Common MessageBox: XML error");

    // Layered and transparent before the layout first shows the window.
    ModifyStyleEx(0, WS_EX_LAYERED);
    UpdateLayout();
    m_alpha = 0;
    ApplyAlpha();
    StartFadeTimer(kFadeInTimer);
    // Runs as long as the window does. StopFadeTimer leaves it alone, so a held or hidden pop-up
    // still gets its polls.
    SetTimer(kPollTimer, kPollMs);

    Log_Message(LOG_LEVEL_INFO, kSource, "CNotifyDlg::OnInitDialog", __LINE__, L"OnInitDialog OK");
    return TRUE;
}

void CNotifyDlg::UpdateLayout()
{
    ClearLines();
    if (!m_title.empty()) AddLine(CString(m_title), CRect(10, 3, 250, 20), 0xFFFFFF);

    std::wstring body;
    // Slot 0 is shown whatever the count says, and the others only join it when it has text. With
    // slots A, B, C and count 2 the body is A and B on two lines.
    if (!m_lines[0].empty()) {
        body = m_lines[0];
        const unsigned count = std::min(m_lineCount, 3u);
        for (unsigned i = 1; i < count; ++i)
            if (!m_lines[i].empty()) body += L"\n" + m_lines[i];
    }

    CRect client;
    GetClientRect(&client);
    MoveKeepingSize(m_btnClose, client.Width() - 54, 1);
    m_icon.LoadIconFile(g_strModuleDir + MsgBoxSkin_IconFile(m_iconCode), 48, 48);
    MoveKeepingSize(m_button, 150, 121);
    if (!m_caption.empty()) {
        m_button.SetWindowText(m_caption.c_str());
        m_button.ShowWindow(SW_SHOWNORMAL);
    } else {
        m_button.ShowWindow(SW_HIDE);
    }
    m_icon.MoveWindow(17, 54, 48, 48);
    if (!body.empty()) AddLine(CString(body), CRect(74, 35, 330, 110), 0);

    m_link.SetWindowText(L"查看历史记录");
    m_link.SetUnderline(FALSE);
    m_link.SetNavigateOnClick(FALSE);
    m_link.SetLinkColors(kLinkColour, kLinkColour, kLinkColour);
    MoveKeepingSize(m_link, 42, 125);
    m_link.ShowWindow(SW_HIDE);

    // Transparent before placing shows it: no flash of the last opacity.
    m_alpha = 0;
    ApplyAlpha();
    PlaceAtWorkArea();
    StartFadeTimer(kFadeInTimer);
}

BOOL CNotifyDlg::PlaceAtWorkArea() { return WorkAreaCorner_Place(*this, SWP_SHOWWINDOW); }

void CNotifyDlg::StartFadeTimer(UINT_PTR id)
{
    StopFadeTimer();
    // If SetTimer fails, m_fadeTimer stays 0. OnPoll takes that for a held pop-up and tries a
    // fade-out, so the window does not stay up for good.
    m_fadeTimer = SetTimer(id, id == kHoldTimer ? kHoldMs : kFadeStepMs) ? id : 0;
}

void CNotifyDlg::StopFadeTimer()
{
    if (m_fadeTimer) KillTimer(m_fadeTimer);
    // KillTimer does not remove a WM_TIMER already posted. Clearing the id lets OnTimer tell such
    // a late tick from a current one.
    m_fadeTimer = 0;
}

void CNotifyDlg::ApplyAlpha() { SetLayeredWindowAttributes(0, static_cast<BYTE>(m_alpha), LWA_ALPHA); }

void CNotifyDlg::Show()
{
    if (!IsWindowVisible()) ShowWindow(SW_SHOWNOACTIVATE);
}

bool CNotifyDlg::IsControlHovered() const
{
    return PointerOver(m_button, m_button.IsHover()) || PointerOver(m_btnClose, m_btnClose.IsHover()) ||
           PointerOver(m_link, m_link.IsHover());
}

void CNotifyDlg::OnTimer(UINT_PTR id)
{
    if (id == kPollTimer) {
        OnPoll();
    } else if (id != m_fadeTimer) {
        // A tick of a fade that was replaced: it must not fight the current one.
        if (id == kFadeInTimer || id == kHoldTimer || id == kFadeOutTimer) KillTimer(id);
    } else if (id == kFadeInTimer) {
        m_alpha += kAlphaStep;
        if (m_alpha >= 255) {
            m_alpha = 255;
            ApplyAlpha();
            StartFadeTimer(kHoldTimer);
        } else {
            ApplyAlpha();
        }
        Show();
    } else if (id == kHoldTimer) {
        Show();
        StartFadeTimer(kFadeOutTimer);
    } else if (id == kFadeOutTimer) {
        if (IsControlHovered()) {
            // No fade timer runs after this. OnPoll notices, and once the pointer is away it
            // begins a new fade-out from full opacity.
            StopFadeTimer();
            m_alpha = 255;
            ApplyAlpha();
            Show();
        } else {
            m_alpha -= kAlphaStep;
            if (m_alpha <= 0) {
                m_alpha = 0;
                ApplyAlpha();
                StopFadeTimer();
                // From here on the poll may load the next document, so the timer of this one is
                // stopped first.
                m_bShown = FALSE;
                ShowWindow(SW_HIDE);
            } else {
                ApplyAlpha();
            }
        }
    }
    CMsgDlg::OnTimer(id);
}

void CNotifyDlg::OnPoll()
{
    if (m_bShown) {
        // Held (after a hover or a click) with nothing holding it any more.
        if (!IsControlHovered() && !m_bMouseIn && !m_fadeTimer) StartFadeTimer(kFadeOutTimer);
        return;
    }
    if (m_owner->GetNotifyCount() == 0) return;
    const std::shared_ptr<const CXmlDocument> next = m_owner->PopNotify();
    if (!next) return;
    // The new document is read before the layout uses it. UpdateLayout also sets the opacity to 0,
    // shows the window and starts the fade-in.
    SetNotifyXml(*next);
    UpdateLayout();
    Invalidate();
    Show();
    m_alpha = 0;
    ApplyAlpha();
}

void CNotifyDlg::OnMouseMove(UINT flags, CPoint point)
{
    // Tracking is used up by the message it produces, so each move asks again. The hover time of 1
    // ms makes the hover come almost at once.
    TRACKMOUSEEVENT track = {sizeof track, TME_HOVER | TME_LEAVE, m_hWnd, 1};
    _TrackMouseEvent(&track);
    CMsgDlg::OnMouseMove(flags, point);
}

LRESULT CNotifyDlg::OnMouseHover(WPARAM, LPARAM)
{
    if (m_bMouseIn) return 0;
    m_bMouseIn = TRUE;
    if (m_alpha == 255) return 0; // a hold or a fade-out keeps running
    // Caught in mid-fade, the pop-up jumps to full opacity and has no timer, so it stays until
    // OnMouseLeave starts the fade-out.
    StopFadeTimer();
    m_alpha = 255;
    ApplyAlpha();
    return 0;
}

LRESULT CNotifyDlg::OnMouseLeave(WPARAM, LPARAM)
{
    // A leave without an earlier hover does not cut a fade-in or a hold short. Moving onto a child
    // control is a leave too; the first fade-out tick then finds the control hovered and restores
    // the pop-up.
    if (m_bMouseIn) {
        m_bMouseIn = FALSE;
        StartFadeTimer(kFadeOutTimer);
    }
    return 0;
}

// A click only puts the pop-up on hold; OnPoll fades it out when the pointer has gone.
void CNotifyDlg::OnBtnClicked() { StopFadeTimer(); }

void CNotifyDlg::OnBtnClose()
{
    // Skips the fade. With m_bShown cleared, the next poll can bring up a waiting document.
    StopFadeTimer();
    m_bShown = FALSE;
    ShowWindow(SW_HIDE);
}
