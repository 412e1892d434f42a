/*
 * Waits for the pointer to rest in a registered area and then shows that area's text in a layered
 * pop-up. Relayed mouse moves lead through OnPointer to a timer, and the timer through OnTimer to
 * ShowArea, which asks the receiver for the text, parses it, measures it and places the window;
 * OnPaint draws the lines kept there. m_nCurrent is an index into m_tools, so removing a tool
 * resets it. HideTip stops the timer and clears the shown state but leaves m_nCurrent to its
 * callers.
 */
#include "PPToolTip.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CPPToolTip, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {
const COLORREF kBackground = RGB(255, 255, 225);
const COLORREF kBorder = RGB(118, 118, 118);
const COLORREF kText = RGB(0, 0, 0);
const int kPadding = 4;
const int kCursorGap = 20; // below the pointer, clear of the cursor image
} // namespace

CPPToolTip::~CPPToolTip()
{
    if (m_hWnd) DestroyWindow();
}

BOOL CPPToolTip::Create(CWnd* parent, BOOL balloon)
{
    if (m_hWnd || !parent || !parent->m_hWnd) return FALSE;
    m_pParent = parent;
    m_bBalloon = balloon;
    const wchar_t* cls = AfxRegisterWndClass(CS_SAVEBITS, LoadCursor(nullptr, IDC_ARROW));
    if (!cls) return FALSE;
    // A pop-up's parent handle is its owner: the tip goes with the dialog.
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_LAYERED, cls, L"", WS_POPUP,
                  CRect(0, 0, 0, 0), parent, 0))
        return FALSE;
    SetLayeredWindowAttributes(0, 255, LWA_ALPHA);
    return TRUE;
}

void CPPToolTip::AddTool(CWnd* wnd, const PPTOOLINFO& info)
{
    if (!wnd || !wnd->m_hWnd) return;
    // An area with the same window and id is replaced, not doubled.
    RemoveTool(wnd, info.nIDTool);
    m_tools.push_back(Area{ wnd->m_hWnd, info });
}

void CPPToolTip::RemoveTool(CWnd* wnd, UINT id)
{
    const HWND h = wnd ? wnd->m_hWnd : nullptr;
    for (size_t i = 0; i < m_tools.size(); ++i) {
        if (m_tools[i].wnd != h || m_tools[i].info.nIDTool != id) continue;
        if (m_nCurrent == (int)i) HideTip();
        m_tools.erase(m_tools.begin() + i);
        // Erasing moves the later areas down one place, so the index is dropped even when another
        // area was current; the next relayed move finds it again.
        m_nCurrent = -1;
        return;
    }
}

void CPPToolTip::RemoveAllTools()
{
    HideTip();
    m_tools.clear();
    m_nCurrent = -1;
}

const PPTOOLINFO* CPPToolTip::FindTool(HWND wnd, UINT id) const
{
    for (const Area& a : m_tools)
        if (a.wnd == wnd && a.info.nIDTool == id) return &a.info;
    return nullptr;
}

int CPPToolTip::AreaAt(HWND wnd, POINT screen) const
{
    for (size_t i = 0; i < m_tools.size(); ++i) {
        if (m_tools[i].wnd != wnd) continue;
        POINT p = screen;
        ::ScreenToClient(wnd, &p);
        // Where areas overlap, the one added first wins.
        if (m_tools[i].info.rectBounds.PtInRect(p)) return (int)i;
    }
    return -1;
}

void CPPToolTip::RelayEvent(MSG* msg)
{
    if (!m_hWnd || !msg) return;
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        POINT screen;
        GetCursorPos(&screen);
        OnPointer(msg->hwnd, screen);
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_MOUSELEAVE:
    case WM_NCMOUSEMOVE:
        // A press or a key hides the tip until the pointer moves again.
        HideTip();
        m_nCurrent = -1;
        break;
    default:
        break;
    }
}

void CPPToolTip::OnPointer(HWND wnd, POINT screen)
{
    const int area = AreaAt(wnd, screen);
    if (area != m_nCurrent) {
        HideTip();
        m_nCurrent = area;
        if (area >= 0) {
            SetTimer(kShowTimer, kShowDelayMs);
            m_bTimer = true;
        }
        return;
    }
    // While the timer runs, moves inside the area do not restart it, so the delay counts from
    // entry into the area.
    if (area < 0 || m_bTimer) return;
    const PPTOOLINFO& info = m_tools[(size_t)area].info;
    const bool follow = (info.nMask & PPTOOL_MASK_BEHAVIOUR) && (info.nBehaviour & PPTOOL_BEHAVIOUR_FOLLOW);
    if (m_bShown && follow) ShowArea(area);
    else if (!m_bShown) { // nothing to show at the last rest: wait for the next one
        SetTimer(kShowTimer, kShowDelayMs);
        m_bTimer = true;
    }
}

void CPPToolTip::OnTimer(UINT_PTR id)
{
    if (id != kShowTimer) return CWnd::OnTimer(id);
    // A window timer repeats until killed; the tip needs a single shot.
    KillTimer(kShowTimer);
    m_bTimer = false;
    POINT screen;
    GetCursorPos(&screen);
    // The pointer can have left without a relayed move, so its place is checked again before
    // showing.
    if (m_nCurrent >= 0 && AreaAt(m_tools[(size_t)m_nCurrent].wnd, screen) == m_nCurrent) ShowArea(m_nCurrent);
}

void CPPToolTip::ShowArea(int area)
{
    const HWND owner = m_tools[(size_t)area].wnd;
    // The receiver edits this copy, so its text lasts for one showing and the registered area
    // keeps its own. The handler may also change m_tools, so area must not be used as an index
    // after the send.
    PPTOOLINFO info = m_tools[(size_t)area].info;
    POINT screen;
    GetCursorPos(&screen);
    NMPPTOOLDISPLAY nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = 0;
    nm.hdr.code = PPTN_DISPLAY;
    nm.pt = &screen;
    nm.ti = &info;
    ::SendMessageW(m_hNotify ? m_hNotify : owner, WM_NOTIFY, 0, (LPARAM)&nm);
    if (!m_hWnd) return; // the receiver destroyed us
    if (info.sTooltip.IsEmpty()) {
        HideTip();
        return;
    }
    // In follow mode an unchanged answer ends here, without moving or repainting the window.
    if (m_bShown && info.sTooltip == m_shownMarkup && info.nTransparency == m_nShownTransparency) return;
    m_shownMarkup = info.sTooltip;
    m_nShownTransparency = std::max(0, std::min(100, info.nTransparency));
    m_lines = PPHtml_Parse(m_shownMarkup, kText);
    CClientDC dc(this);
    // The text is measured in the font that OnPaint selects; with another font the window would
    // not fit it.
    FwScopedSelect font(dc.m_hDC, GetStockObject(DEFAULT_GUI_FONT));
    const CSize size = MeasureLines(&dc);
    // Percent becomes opacity: 40 gives 255 - 102 = 153, and 100 gives 0.
    SetLayeredWindowAttributes(0, (BYTE)(255 - m_nShownTransparency * 255 / 100), LWA_ALPHA);
    PlaceAt(screen, size);
    m_bShown = TRUE;
    Invalidate(FALSE);
}

void CPPToolTip::HideTip()
{
    if (m_bTimer) {
        KillTimer(kShowTimer);
        m_bTimer = false;
    }
    if (!m_bShown) return;
    m_bShown = FALSE;
    m_shownMarkup.Empty();
    m_lines.clear();
    if (m_hWnd) ShowWindow(SW_HIDE);
}

CSize CPPToolTip::MeasureLines(CDC* dc) const
{
    TEXTMETRICW tm{};
    GetTextMetricsW(dc->m_hDC, &tm);
    int width = 0;
    for (const PPHtmlLine& line : m_lines) {
        int w = 0;
        for (const PPHtmlRun& run : line) w += dc->GetTextExtent(run.text).cx;
        width = std::max(width, w);
    }
    return CSize(width + 2 * kPadding, (int)m_lines.size() * tm.tmHeight + 2 * kPadding);
}

// Below the pointer, moved inside the work area of the pointer's monitor.
void CPPToolTip::PlaceAt(POINT screen, CSize size)
{
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    CRect work(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (GetMonitorInfoW(MonitorFromPoint(screen, MONITOR_DEFAULTTONEAREST), &mi)) work = mi.rcWork;
    int x = screen.x, y = screen.y + kCursorGap;
    // With the pointer at y 1000, a tip 34 high and a work area ending at 1040, 1020 + 34 is too
    // low, so y becomes 964.
    if (y + size.cy > work.bottom) y = screen.y - size.cy - 2; // no room below: above the pointer
    // The outer max lets the left edge win when the tip is wider than the work area, so the start
    // of the text stays visible; the top edge is treated alike.
    x = std::max((int)work.left, std::min(x, (int)(work.right - size.cx)));
    y = std::max((int)work.top, std::min(y, (int)(work.bottom - size.cy)));
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CPPToolTip::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    paint.FillSolidRect(&rc, kBackground);
    CBrush border(kBorder);
    paint.FrameRect(&rc, &border);
    FwScopedSelect font(paint.m_hDC, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(paint.m_hDC, &tm);
    paint.SetBkMode(TRANSPARENT);
    int y = kPadding;
    for (const PPHtmlLine& line : m_lines) {
        int x = kPadding;
        for (const PPHtmlRun& run : line) {
            paint.SetTextColor(run.colour);
            paint.TextOut(x, y, run.text);
            x += paint.GetTextExtent(run.text).cx;
        }
        y += tm.tmHeight;
    }
}
