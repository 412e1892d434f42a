// The progress list's input: presses, the delete zone, hover, keys, wheel and
// scroll bar, the notifications to the parent and the tooltip's text.
#include <algorithm>

#include "ListCtrlProgress.h"
#include "PanelFixedButton.h"
#include "SkinScrollBar.h"

BEGIN_MESSAGE_MAP(CListCtrlProgress, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_VSCROLL()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_SETCURSOR()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_MOUSELEAVE()
    ON_MESSAGE(WM_CAPTURECHANGED, &CListCtrlProgress::OnCaptureChanged)
    ON_NOTIFY(PPTN_DISPLAY, 0, &CListCtrlProgress::OnToolTipDisplay)
END_MESSAGE_MAP()

namespace {
const int kWheelStep = 40;
const int kScrollStep = 50;
} // namespace

BOOL CListCtrlProgress::PreTranslateMessage(MSG* pMsg)
{
    m_tooltip.RelayEvent(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

// The record lives just for the synchronous SendMessage and is deleted right after, so the parent
// must copy what it needs during the call. Its handler may add or remove rows, so callers must
// treat row pointers as possibly dead once this returns.
void CListCtrlProgress::SendNotify(UINT code, int item, LISTPROGRESS_ITEM* record)
{
    NMLISTPROGRESS* nm = new NMLISTPROGRESS{};
    nm->hdr.hwndFrom = m_hWnd;
    nm->hdr.idFrom = m_nCtrlID;
    nm->hdr.code = code;
    nm->nItem = item;
    nm->pItem = record;
    ::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, m_nCtrlID, (LPARAM)nm);
    delete nm;
}

// Rows are renumbered first because the parent receives the record's nIndex. A position with no
// row sends nothing.
void CListCtrlProgress::NotifySelect(int position)
{
    Reindex();
    if (LISTPROGRESS_ITEM* row = RowAt(position)) SendNotify(LPN_SELECT, row->nIndex, row->pSelf);
}

// Tests a 16 by 16 square, centred on the row's height and ending 7 pixels from its right edge.
// For a row from y 0 to 48 with right edge 300, c is 24 and the zone covers x 277 to 292 and y 16
// to 31, as PtInRect leaves out the right and bottom edges.
bool CListCtrlProgress::InDeleteZone(const RECT& row, POINT p)
{
    const int c = row.top + (row.bottom - row.top) / 2;
    const RECT zone = { row.right - 23, c - 8, row.right - 7, c + 8 };
    return PtInRect(&zone, p) != FALSE;
}

// Compares with the rectangles stored when the rows were last painted, not with ones computed from
// the scroll position. A point on no row gives -1.
int CListCtrlProgress::HitRow(POINT p)
{
    Reindex();
    for (int i = 0; i < m_nItemCount; ++i)
        if (PtInRect(&RowAt(i)->rcItem, p)) return i;
    return -1;
}

// The position of a record the list still holds, else -1: a parent's
// notification handler may have changed the rows.
static int PositionOf(const std::deque<LISTPROGRESS_ITEM*>& rows, const LISTPROGRESS_ITEM* record)
{
    for (size_t p = 0; p < rows.size(); ++p)
        if (rows[p] == record) return (int)p;
    return -1;
}

// Left and right presses share this path. The parent hears LPN_LBUTTONDOWN before the hit test, so
// rows it changes there are already in place when the point is tested.
void CListCtrlProgress::PressAt(CPoint point)
{
    SetFocus();
    SendNotify(LPN_LBUTTONDOWN, -1, nullptr);
    const int p = HitRow(point);
    if (p < 0) {
        // A press beside the rows reports the unchanged selection, with a null record.
        SendNotify(LPN_SELECT, m_nSelected, nullptr);
        return;
    }
    LISTPROGRESS_ITEM* row = RowAt(p);
    // Worked out before LPN_SELECT goes out, because that handler may free the row and rcItem
    // could then no longer be read.
    const bool onDelete = InDeleteZone(row->rcItem, point);
    SendNotify(LPN_SELECT, row->nIndex, row->pSelf);
    if (onDelete && PositionOf(m_rows, row) >= 0) {
        Reindex();
        SendNotify(LPN_DELETEITEM, row->nIndex, row->pSelf);
        // The parent may have removed the row itself while handling LPN_DELETEITEM; looking it up
        // again avoids a second removal and finds its present position if it is still held.
        const int now = PositionOf(m_rows, row);
        if (now >= 0) RemoveItem(now);
    }
    m_nSelected = p;
    Invalidate(FALSE);
}

void CListCtrlProgress::OnLButtonDown(UINT flags, CPoint point)
{
    PressAt(point);
    CWnd::OnLButtonDown(flags, point);
}

void CListCtrlProgress::OnRButtonDown(UINT flags, CPoint point)
{
    // After this notification a right press acts like a left one: it selects, sends
    // LPN_LBUTTONDOWN too, and the delete zone works.
    SendNotify(LPN_RBUTTONDOWN, -1, nullptr);
    PressAt(point);
    CWnd::OnRButtonDown(flags, point);
}

void CListCtrlProgress::OnLButtonDblClk(UINT flags, CPoint point)
{
    SendNotify(LPN_DBLCLK, -1, nullptr);
    CWnd::OnLButtonDblClk(flags, point);
}

// ---- hover -----------------------------------------------------------------

void CListCtrlProgress::OnMouseMove(UINT flags, CPoint point)
{
    m_bOnDelete = FALSE;
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
        // The capture keeps moves arriving after the pointer has left the client area, which is
        // how the else branch gets to clear the hover and release it.
        if (::GetCapture() != m_hWnd) SetCapture();
        if (!m_bLeaveTracked) { // beside the capture: it can be lost to another window
            TRACKMOUSEEVENT track = { sizeof(track), TME_LEAVE, m_hWnd, 0 };
            m_bLeaveTracked = TrackMouseEvent(&track) != FALSE;
        }
        const int p = HitRow(point);
        if (p >= 0) {
            LISTPROGRESS_ITEM* row = RowAt(p);
            m_bOnDelete = InDeleteZone(row->rcItem, point);
            m_nHover = p;
            InvalidateRect(&row->rcItem, TRUE);
        }
    } else {
        if (::GetCapture() == m_hWnd && !ReleaseCapture()) ReleaseCapture();
        m_nHover = -1;
        m_bOnDelete = FALSE;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(flags, point);
}

// Hover ends when the pointer is gone without a move reaching the list
// (the capture was taken by another window, or the pointer jumped away).
void CListCtrlProgress::OnMouseLeave()
{
    // A leave request is used up once WM_MOUSELEAVE is delivered, so the flag must drop before
    // tracking is asked for again.
    m_bLeaveTracked = false;
    POINT at;
    GetCursorPos(&at);
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    // OnCaptureChanged also comes here, possibly with the pointer still on the list; then the
    // hover stays and tracking is renewed. WindowFromPoint rules out another window lying on top.
    if (::WindowFromPoint(at) == m_hWnd && client.PtInRect(at)) {
        TRACKMOUSEEVENT track = { sizeof(track), TME_LEAVE, m_hWnd, 0 };
        m_bLeaveTracked = TrackMouseEvent(&track) != FALSE;
        return;
    }
    if (m_nHover == -1 && !m_bOnDelete) return;
    m_nHover = -1;
    m_bOnDelete = FALSE;
    Invalidate(FALSE);
}

LRESULT CListCtrlProgress::OnCaptureChanged(WPARAM, LPARAM newCapture)
{
    if ((HWND)newCapture != m_hWnd) OnMouseLeave();
    return Default();
}

// ---- keys, wheel, scroll bar ---------------------------------------------------

void CListCtrlProgress::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key != VK_UP && key != VK_DOWN) return CWnd::OnKeyDown(key, repeat, flags);
    Reindex();
    if (m_nItemCount > 0) { // an empty list keeps no selection
        // Without a selection, Up starts at the top row and Down at the bottom one: with 5 rows,
        // Down goes from -1 to 4 and then stays at 4.
        if (key == VK_UP) m_nSelected = m_nSelected == -1 ? 0 : std::max(m_nSelected - 1, 0);
        else m_nSelected = m_nSelected == -1 ? m_nItemCount - 1 : std::min(m_nSelected + 1, m_nItemCount - 1);
    }
    EnsureVisible(m_nSelected);
    Invalidate(FALSE);
    NotifySelect(m_nSelected);
    CWnd::OnKeyDown(key, repeat, flags);
}

// Scrolls no further than needed. With rows of 48 and a view of 200 at scroll position 0, row 5
// spans 240 to 288, so next becomes 88; going from there to row 1 gives 48. A row in full view
// changes nothing.
void CListCtrlProgress::EnsureVisible(int position)
{
    Reindex();
    if (!RowAt(position)) return;
    const int top = position * m_nItemHeight;
    const int pos = GetScrollPos(SB_VERT);
    int next = pos;
    if (top < pos) next = top;
    else if (top + m_nItemHeight > pos + m_nViewHeight) next = top + m_nItemHeight - m_nViewHeight;
    if (next == pos) return;
    SetScrollPosition(next);
    Invalidate(FALSE);
}

BOOL CListCtrlProgress::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    const int pos = GetScrollPos(SB_VERT);
    // The sign of delta picks the direction, its size is not used. The result stays in range: from
    // 70 with a limit of 100, scrolling down gives 100, not 110.
    const int next = delta < 0 ? std::min(pos + kWheelStep, ScrollLimit()) : std::max(pos - kWheelStep, 0);
    SetScrollPosition(next);
    UpdateWindow();
    Invalidate(TRUE);
    return CWnd::OnMouseWheel(flags, delta, point);
}

void CListCtrlProgress::OnVScroll(UINT code, UINT, CWnd* scrollBar)
{
    const int pos = GetScrollPos(SB_VERT);
    const int limit = ScrollLimit();
    int next = pos;
    bool set = true;
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
        if (pos <= 0) return;
        next = pos - std::min(pos, kScrollStep);
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        if (pos >= limit) return;
        next = pos + std::min(limit - pos, kScrollStep);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The skin's drag carries its own position: the system is not
        // tracking, so its track position is still the old one.
        if (scrollBar || !SkinScrollBar_GetTrackPos(m_hWnd, SB_VERT, &next)) {
            // SIF_TRACKPOS gives the full 32-bit position, while the scroll message itself has
            // room for 16 bits.
            SCROLLINFO si = { sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0 };
            if (scrollBar) ::GetScrollInfo(scrollBar->m_hWnd, SB_CTL, &si);
            else GetScrollInfo(SB_VERT, &si);
            next = si.nTrackPos;
        }
        break;
    }
    default:
        set = false;
        break;
    }
    if (set) SetScrollPosition(next);
    Invalidate(TRUE);
    UpdateWindow();
    const MSG& m = FwGetThreadState()->currentMsg;
    // Thumb messages are rebuilt with the position chosen above, cut to the 16 bits that fit;
    // other codes pass on the original wParam.
    const WPARAM wParam = (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) ? MAKEWPARAM(code, (WORD)next) : m.wParam;
    DefWindowProc(WM_VSCROLL, wParam, m.lParam);
}

// ---- focus, cursor, size ---------------------------------------------------

void CListCtrlProgress::OnSetFocus(CWnd* oldFocus)
{
    CWnd::OnSetFocus(oldFocus);
    if (LISTPROGRESS_ITEM* row = GetItem(m_nSelected)) InvalidateRect(&row->rcItem, TRUE);
}

void CListCtrlProgress::OnKillFocus(CWnd* newFocus)
{
    CWnd::OnKillFocus(newFocus);
    if (LISTPROGRESS_ITEM* row = GetItem(m_nSelected)) InvalidateRect(&row->rcItem, TRUE);
}

BOOL CListCtrlProgress::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

void CListCtrlProgress::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    CRect client;
    GetClientRect(&client);
    m_nViewWidth = client.Width();
    m_nViewHeight = client.Height();
    m_nStaleFrom = 0;
    Reindex();
    m_nContentHeight = m_nItemCount * m_nItemHeight;
    UpdateScrollRange();
    ResetToolArea();
    Invalidate(FALSE);
}

void CListCtrlProgress::OnDestroy()
{
    CWnd::OnDestroy();
    delete m_pFont;
    m_pFont = nullptr;
}

// ---- tooltip ---------------------------------------------------------------

void CListCtrlProgress::ResetToolArea()
{
    if (!m_tooltip.m_hWnd) return;
    // One tool covers the whole client area, with a rectangle fixed when it is added, so a resize
    // has to remove and add it again. OnToolTipDisplay then finds the row under the pointer.
    m_tooltip.RemoveTool(this, m_nCtrlID);
    PPTOOLINFO info;
    info.nIDTool = m_nCtrlID;
    GetClientRect(&info.rectBounds);
    info.nMask = PPTOOL_MASK_BEHAVIOUR;
    info.nBehaviour = PPTOOL_BEHAVIOUR_FOLLOW;
    m_tooltip.AddTool(this, info);
}

void CListCtrlProgress::OnToolTipDisplay(NMHDR* header, LRESULT* result)
{
    *result = 0;
    NMPPTOOLDISPLAY* nm = reinterpret_cast<NMPPTOOLDISPLAY*>(header);
    // Only our own tip's record may be written to.
    if (!m_tooltip.m_hWnd || header->hwndFrom != m_tooltip.m_hWnd || !nm->ti || !nm->pt) return;
    if (nm->ti->nIDTool != m_nCtrlID) return;
    nm->ti->nTransparency = 10;
    POINT p = *nm->pt;
    ScreenToClient(&p);
    Reindex();
    for (int i = 0; i < m_nItemCount; ++i) {
        const LISTPROGRESS_ITEM* row = RowAt(i);
        // Skipping a zero total protects the division below; the tip's text is then left as it
        // came.
        if (!PtInRect(&row->rcItem, p) || row->nTotal == 0) continue;
        if (InDeleteZone(row->rcItem, p)) {
            nm->ti->sTooltip = L"删除";
        } else {
            // 64 bits are needed because nFinished * 100 overflows an int from about 21.5 million.
            // 3 of 8 gives 37, and the limits below turn 12 of 10 from 120 into 100.
            const long long percent = (long long)row->nFinished * 100 / row->nTotal;
            const CString colour = ColorToHtml(row->crText);
            // The tip text is HTML, so strValue is escaped; otherwise a "<" in it would be read as
            // markup.
            nm->ti->sTooltip.Format(L"<font color=%s>%s</font><br><font color=%s>已完成: %ld%%</font>",
                                    colour.GetString(), PPHtml_Escape(row->strValue).GetString(), colour.GetString(),
                                    (long)std::max(0LL, std::min(100LL, percent)));
        }
    }
}
