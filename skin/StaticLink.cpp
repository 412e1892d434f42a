#include "StaticLink.h"

#include <shellapi.h>

#include "SkinFont.h"

HINSTANCE CHyperlink::Navigate()
{
    if (IsEmpty()) return nullptr;
    return ShellExecuteW(nullptr, L"open", GetString(), nullptr, nullptr, SW_SHOWNORMAL);
}

IMPLEMENT_DYNAMIC(CStaticLink, CStatic)

BEGIN_MESSAGE_MAP(CStaticLink, CStatic)
    ON_WM_NCHITTEST()
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_SETCURSOR()
    ON_WM_TIMER()
    ON_MESSAGE(WM_SETTEXT, &CStaticLink::OnSetText)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CStaticLink::CStaticLink(LPCWSTR lpLink, BOOL bDeleteOnDestroy)
    : m_link(lpLink), m_bDeleteOnDestroy(bDeleteOnDestroy), m_hBackBrush((HBRUSH)GetStockObject(NULL_BRUSH))
{
}

CStaticLink::~CStaticLink() { m_font.DeleteObject(); }

void CStaticLink::SetLinkColors(COLORREF normal, COLORREF second, COLORREF hover)
{
    m_colorUnvisited = normal;
    m_color = normal;
    m_colorVisited = second;
    m_colorHover = hover;
}

LRESULT CStaticLink::OnNcHitTest(CPoint)
{
    if (!m_bHover) {
        m_bHover = TRUE;
        m_color = m_colorHover;
        Invalidate(TRUE);
        SetTimer(m_nTimerID, kLeavePollMs);
    }
    return HTCLIENT; // a static answers "transparent" and would never see the mouse
}

// No mouse tracking: the pointer's leaving is found by this poll, which runs
// only while the hover is on. The pointer is read as it is now: a timer
// message may carry the position of the thread's last mouse message, which
// is the one that entered the label.
void CStaticLink::OnTimer(UINT_PTR)
{
    CPoint at;
    ::GetCursorPos(&at);
    ScreenToClient(&at);
    CRect rc;
    GetClientRect(&rc);
    if (!rc.PtInRect(at)) {
        m_bHover = FALSE;
        KillTimer(m_nTimerID);
        m_color = m_colorUnvisited;
        Invalidate(TRUE);
    }
    Default();
}

HBRUSH CStaticLink::CtlColor(CDC* dc, UINT)
{
    const DWORD type = GetStyle() & 0x7F;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) return nullptr;
    if (!m_font.m_hObject) {
        LOGFONTW lf = SkinFont_WindowLogFont(this);
        lf.lfUnderline = (BYTE)(m_bUnderline ? TRUE : FALSE);
        m_font.CreateFontIndirect(&lf);
        // The static selects its window font after asking for colours, which
        // would replace the font selected here; so the link font becomes the
        // window font as well (no redraw: this is inside a paint).
        if (m_font.m_hObject) SendMessage(WM_SETFONT, (WPARAM)m_font.m_hObject, FALSE);
    }
    ::SelectObject(dc->m_hDC, m_font.m_hObject);
    dc->SetTextColor(m_color);
    dc->SetBkMode(TRANSPARENT);
    return m_hBackBrush;
}

// The text is drawn without a background, so the parent repaints what lies
// under the label, or the old text would stay visible. A parent that clips
// its children paints nothing there: the label's own erase does it then.
LRESULT CStaticLink::OnSetText(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    CWnd* parent = GetParent();
    if (parent) {
        CRect rc;
        GetWindowRect(&rc);
        parent->ScreenToClient(&rc);
        parent->InvalidateRect(&rc, TRUE);
        parent->UpdateWindow();
    }
    Invalidate(TRUE);
    return result;
}

// Under a parent that clips its children the label's area is the label's
// to paint: it asks the parent to draw its background and client there, as
// into a print of the parent. Otherwise the parent has painted it already.
BOOL CStaticLink::OnEraseBkgnd(CDC* dc)
{
    CWnd* parent = GetParent();
    if (!parent || !(parent->GetStyle() & WS_CLIPCHILDREN)) return (BOOL)Default();
    CRect client;
    GetClientRect(&client);
    POINT origin = { 0, 0 };
    ::MapWindowPoints(m_hWnd, parent->m_hWnd, &origin, 1);
    const int saved = ::SaveDC(dc->m_hDC);
    ::IntersectClipRect(dc->m_hDC, client.left, client.top, client.right, client.bottom);
    ::OffsetWindowOrgEx(dc->m_hDC, origin.x, origin.y, nullptr);
    ::SetBrushOrgEx(dc->m_hDC, -origin.x, -origin.y, nullptr);
    parent->SendMessage(WM_ERASEBKGND, (WPARAM)dc->m_hDC, 0);
    parent->SendMessage(WM_PRINTCLIENT, (WPARAM)dc->m_hDC, PRF_CLIENT);
    ::RestoreDC(dc->m_hDC, saved);
    return TRUE;
}

void CStaticLink::OnLButtonUp(UINT, CPoint)
{
    if (m_bNavigate) {
        m_link.Navigate();
    } else if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_COMMAND, (WPARAM)GetDlgCtrlID(), 0); // code 0 is BN_CLICKED
    }
    Default();
}

// Made once for the process, by whichever label asks first; the system's
// hand, else the one of the old help program, read as data only.
static HCURSOR LoadLinkCursor()
{
    HCURSOR cursor = LoadCursorW(nullptr, IDC_HAND);
    if (cursor) return cursor;
    wchar_t path[MAX_PATH + 16] = L"";
    const UINT n = GetWindowsDirectoryW(path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    lstrcatW(path, L"\\winhlp32.exe");
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return nullptr;
    HCURSOR found = (HCURSOR)LoadImageW(module, MAKEINTRESOURCEW(106), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE);
    if (found) {
        cursor = CopyIcon(found);
        DestroyCursor(found);
    }
    FreeLibrary(module);
    return cursor;
}

HCURSOR CStaticLink::GetLinkCursor()
{
    static const HCURSOR cursor = LoadLinkCursor(); // set up once, also with several threads
    return cursor;
}

BOOL CStaticLink::OnSetCursor(CWnd*, UINT, UINT)
{
    const HCURSOR cursor = GetLinkCursor();
    if (!cursor) return FALSE;
    ::SetCursor(cursor);
    return TRUE;
}

void CStaticLink::PostNcDestroy()
{
    if (m_bDeleteOnDestroy) delete this;
}
