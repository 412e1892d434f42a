// The progress list: creation, the row store and painting. Input, scrolling,
// notifications and the tooltip are in ListCtrlProgressInput.cpp.
#include "ListCtrlProgress.h"

#include <algorithm>

#include "MyMemDC.h"
#include "SkinFont.h"

// The copy takes pSelf along, so the target then names the source row as its own and DrawItem
// skips it until pSelf is set again, as AddItem does for the row it makes.
LISTPROGRESS_ITEM& LISTPROGRESS_ITEM::operator=(const LISTPROGRESS_ITEM& other)
{
    nIndex = other.nIndex;
    pSelf = other.pSelf;
    crText = other.crText;
    rcItem = other.rcItem;
    strValue = other.strValue;
    nID = other.nID;
    nTotal = other.nTotal;
    nFinished = other.nFinished;
    return *this;
}

// Colours are 0x00BBGGRR, so 0xF6EAD2 is red 0xD2, green 0xEA, blue 0xF6: a pale blue for the
// selected row while the list has the focus.
CListCtrlProgress::CListCtrlProgress() { SetColors(0xF6EAD2, 0xE4E4E4, 0xFFFFFF, 0xF5F5F5); }

CListCtrlProgress::~CListCtrlProgress()
{
    for (HICON icon : m_deleteIcons) DestroyIcon(icon);
    m_deleteIcons.clear();
    RemoveAll();
    if (m_tooltip.m_hWnd) m_tooltip.DestroyWindow();
    m_bmpFull.DeleteObject();
    m_bmpEmpty.DeleteObject();
    // This is the list's own copy of the parent's font, made by the first OnPaint, so it is
    // deleted here.
    delete m_pFont;
    m_pFont = nullptr;
}

BOOL CListCtrlProgress::Create(CWnd* pParent, CRect rect, UINT nID, DWORD dwStyle)
{
    // Without CS_DBLCLKS the window would get no double-click messages.
    const wchar_t* cls = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr);
    if (!cls || !CreateEx(0, cls, L"SuperListCtrl", dwStyle, rect, pParent, nID)) return FALSE;
    m_nViewWidth = rect.Width();
    m_nViewHeight = rect.Height();
    m_nCtrlID = nID;
    m_nContentHeight = 0;
    if (m_tooltip.Create(this, FALSE)) {
        m_tooltip.SetNotify(m_hWnd);
        ResetToolArea();
    }
    SCROLLINFO si = { sizeof(si), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0 };
    SetScrollInfo(SB_VERT, &si, FALSE);
    RedrawFrame();
    return TRUE;
}

// The old bitmaps go first, so a null fullPath or a full bitmap that does not load leaves the list
// with neither; the empty one is loaded only once the full one is there.
void CListCtrlProgress::SetProgressBitmaps(LPCWSTR fullPath, LPCWSTR emptyPath)
{
    m_bmpFull.DeleteObject();
    m_bmpEmpty.DeleteObject();
    if (!fullPath) return;
    m_bmpFull.Attach(LoadImageW(nullptr, fullPath, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (m_bmpFull.m_hObject && emptyPath)
        m_bmpEmpty.Attach(LoadImageW(nullptr, emptyPath, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

// Order matters: DrawItem shows the first icon on a hovered row and the second while the pointer
// is on its delete area. A file that does not load adds nothing and takes up no index. The
// destructor destroys the icons.
void CListCtrlProgress::AddDeleteIcon(LPCWSTR path)
{
    HICON icon = path ? (HICON)LoadImageW(nullptr, path, IMAGE_ICON, 0, 0, LR_LOADFROMFILE) : nullptr;
    if (icon) m_deleteIcons.push_back(icon);
}

void CListCtrlProgress::SetColors(COLORREF selectedFocus, COLORREF selected, COLORREF even, COLORREF odd)
{
    m_crSelectedFocus = selectedFocus;
    m_crSelected = selected;
    m_crEven = even;
    m_crOdd = odd;
}

// ---- rows ------------------------------------------------------------------

void CListCtrlProgress::Reindex()
{
    m_nItemCount = (int)m_rows.size();
    for (int p = m_nStaleFrom; p < m_nItemCount; ++p) m_rows[(size_t)p]->nIndex = p;
    m_nStaleFrom = INT_MAX;
}

LISTPROGRESS_ITEM* CListCtrlProgress::RowAt(int position) const
{
    if (position < 0 || position >= (int)m_rows.size()) return nullptr;
    return m_rows[(size_t)position];
}

// Each of these is a call into the window system (under Wine tens of
// microseconds), so a batch makes them once for all its rows.
void CListCtrlProgress::RowsMoved(int position)
{
    m_nStaleFrom = std::min(m_nStaleFrom, position);
    m_bLayoutOwed = true;
    if (m_nBatch == 0) SettleLayout();
}

void CListCtrlProgress::SettleLayout()
{
    if (!m_bLayoutOwed) return;
    m_bLayoutOwed = false;
    UpdateScrollRange();
    if (m_hWnd) Invalidate(FALSE);
}

void CListCtrlProgress::EndBatch()
{
    if (m_nBatch == 0 || --m_nBatch > 0) return;
    Reindex();
    SettleLayout();
}

void CListCtrlProgress::AddItem(const LISTPROGRESS_ITEM* item)
{
    if (!item) return;
    LISTPROGRESS_ITEM* row = new LISTPROGRESS_ITEM(*item);
    row->pSelf = row;
    row->nIndex = 0;
    m_rows.push_front(row);
    m_nContentHeight += m_nItemHeight;
    m_nItemCount += 1;
    // Every row below moved down by one; they are renumbered in one pass
    // before the list next hands out, paints or looks up a row.
    RowsMoved(1);
}

// Inside a batch nothing is renumbered here: removing rows bottom-up would
// renumber the rows below each one again and again.
BOOL CListCtrlProgress::FindItemById(int id, int* position)
{
    if (m_nBatch == 0) Reindex();
    // Walked, not indexed: the progress window looks up every id it is given.
    int p = 0;
    for (const LISTPROGRESS_ITEM* row : m_rows) {
        if (row->nID == id) {
            if (position) *position = p;
            return TRUE;
        }
        ++p;
    }
    return FALSE;
}

LISTPROGRESS_ITEM* CListCtrlProgress::GetItem(int position)
{
    if (m_nBatch == 0) Reindex();
    return RowAt(position);
}

BOOL CListCtrlProgress::RemoveItem(int position)
{
    LISTPROGRESS_ITEM* row = RowAt(position);
    if (!row) return FALSE;
    m_rows.erase(m_rows.begin() + position);
    if (m_nSelected == position) m_nSelected = -1;
    if (m_nHover >= (int)m_rows.size()) {
        m_nHover = -1;
        m_bOnDelete = FALSE;
    }
    m_nContentHeight -= m_nItemHeight;
    delete row;
    m_nItemCount -= 1;
    RowsMoved(position);
    if (m_nBatch == 0) Reindex(); // the rows after it, once
    return TRUE;
}

void CListCtrlProgress::RemoveAll()
{
    for (LISTPROGRESS_ITEM* row : m_rows) delete row;
    m_rows.clear();
    m_nItemCount = 0;
    m_nContentHeight = 0;
    m_nSelected = -1;
    m_nHover = -1;
    m_bOnDelete = FALSE;
    m_nStaleFrom = INT_MAX;
}

void CListCtrlProgress::GetItemRect(RECT* out, int position)
{
    if (!out) return;
    const LISTPROGRESS_ITEM* row = RowAt(position);
    if (row) *out = row->rcItem;
    else SetRectEmpty(out);
}

// ---- scroll information ----------------------------------------------------

// Set without the system's redraw, then the frame is redrawn: the system
// would paint its own bar over a skinned one.
void CListCtrlProgress::UpdateScrollRange()
{
    if (!m_hWnd) return;
    // The position is not in the mask, so the system keeps it, within the new range. The page is
    // held at zero or more because a negative height would turn into a huge unsigned value.
    SCROLLINFO si = { sizeof(si), SIF_RANGE | SIF_PAGE, 0, m_nContentHeight, (UINT)std::max(0, m_nViewHeight), 0, 0 };
    SetScrollInfo(SB_VERT, &si, FALSE);
    RedrawFrame();
}

void CListCtrlProgress::SetScrollPosition(int pos)
{
    SetScrollPos(SB_VERT, pos, FALSE);
    RedrawFrame();
}

void CListCtrlProgress::RedrawFrame()
{
    // RDW_FRAME works only together with RDW_INVALIDATE, which with no rectangle covers the whole
    // client area too, so the rows are also repainted at a new scroll position.
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN);
}

// This is the last position the scroll bar allows for the range and page set above: content 500
// and view 200 give 301. It is zero or negative when the content is shorter than the view.
int CListCtrlProgress::ScrollLimit() const { return m_nContentHeight - m_nViewHeight + 1; }

// ---- painting --------------------------------------------------------------

void CListCtrlProgress::OnPaint()
{
    SettleLayout(); // a batch still open: its scroll information, and the whole list redrawn
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMyMemDC dc(&paint, &client, FALSE);
    if (!m_pFont) m_pFont = SkinFont_CopyWindowFont(GetParent());
    FwScopedSelect font(dc.m_hDC, m_pFont ? m_pFont->m_hObject : nullptr);
    Reindex();
    CRect clip;
    dc.GetClipBox(&clip);
    const BOOL focus = ::GetFocus() == m_hWnd;
    CRect rc(client.left, client.top - GetScrollPos(SB_VERT), client.right, 0);
    for (int p = 0; p < m_nItemCount; ++p) {
        rc.bottom = rc.top + m_nItemHeight;
        LISTPROGRESS_ITEM* row = RowAt(p);
        // Rows outside the clip box cost nothing but their rectangle.
        if (rc.bottom >= clip.top && rc.top <= clip.bottom)
            DrawItem(&dc, rc, row, p == m_nSelected, focus, m_bOnDelete && p == m_nHover, p == m_nHover);
        row->rcItem = rc;
        rc.top = rc.bottom;
    }
}

BOOL CListCtrlProgress::OnEraseBkgnd(CDC*)
{
    // FALSE leaves the erase flag clear, so the paint this asks for does not lead back here.
    Invalidate(FALSE);
    return TRUE;
}

// The finished part's width, 0..W; 64-bit so that large byte counts cannot
// overflow, and a count beyond the total shows a full bar.
static int FinishedWidth(int finished, int total, int width)
{
    if (total == 0) return 0;
    // Multiplying first keeps the fraction: 1 of 3 at width 100 gives 33, where dividing first
    // would give 0.
    const long long w = (long long)finished * width / total;
    return (int)std::max(0LL, std::min((long long)width, w));
}

static void CopyBitmap(CDC* dc, CBitmap& bitmap, int x, int y, int w, int h)
{
    CDC source;
    if (!bitmap.m_hObject || !source.CreateCompatibleDC(dc)) return;
    // Declared after the DC, so the bitmap is deselected before the DC goes; a bitmap can be
    // selected into only one DC at a time.
    FwScopedSelect selected(source.m_hDC, bitmap.m_hObject);
    dc->BitBlt(x, y, w, h, &source, 0, 0, SRCCOPY);
}

void CListCtrlProgress::DrawBar(CDC* pDC, const CRect& rc, const LISTPROGRESS_ITEM* item, int* barLeft)
{
    const CSize full = m_bmpFull.GetSize(), empty = m_bmpEmpty.GetSize();
    const int half = m_nItemHeight / 2;
    int x = rc.right - full.cx - 30;
    const int y = rc.top + (half - full.cy / 2);
    if (item->nTotal == item->nFinished) {
        CopyBitmap(pDC, m_bmpFull, x, y, full.cx, full.cy);
    } else if (item->nFinished == 0) {
        x = rc.right - empty.cx - 30;
        CopyBitmap(pDC, m_bmpEmpty, x, rc.top + (half - empty.cy / 2), empty.cx, empty.cy);
    } else if (item->nTotal != 0) {
        CopyBitmap(pDC, m_bmpEmpty, x, y, full.cx, full.cy);
        CopyBitmap(pDC, m_bmpFull, x, y, FinishedWidth(item->nFinished, item->nTotal, full.cx), full.cy);
    }
    // Otherwise something done of nothing to do: no bar, and the text runs
    // to where a bar would start.
    *barLeft = x;
}

void CListCtrlProgress::DrawItem(CDC* pDC, CRect rc, LISTPROGRESS_ITEM* item, BOOL selected, BOOL focus, BOOL onDelete,
                                 BOOL hover)
{
    if (!item || item->pSelf != item || !pDC) return;
    CRect clip;
    pDC->GetClipBox(&clip);
    if (rc.bottom < clip.top || rc.top > clip.bottom) return;

    pDC->SetBkMode(TRANSPARENT);
    COLORREF background;
    if (selected) background = focus ? m_crSelectedFocus : m_crSelected;
    else background = (item->nIndex % 2 == 0) ? m_crEven : m_crOdd;
    pDC->FillSolidRect(&rc, background);

    // The line runs along a row's top edge, so the first row has none.
    if (item->nIndex > 0 && item->nIndex < m_nItemCount) {
        CPen pen(PS_SOLID, 1, 0xC8C8C8);
        FwScopedSelect selectedPen(pDC->m_hDC, pen.m_hObject);
        pDC->MoveTo(rc.left, rc.top);
        pDC->LineTo(rc.right, rc.top);
    }

    int x = rc.left;
    // The bar comes before the texts because its left edge limits how wide they may be.
    DrawBar(pDC, rc, item, &x);

    const int half = m_nItemHeight / 2;
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    FwScopedSelect font(pDC->m_hDC, m_pFont ? m_pFont->m_hObject : nullptr);
    pDC->SetTextColor(item->crText);
    if (!item->strValue.IsEmpty()) {
        CRect line(7, rc.top, x - 7, rc.top + half);
        pDC->DrawText(item->strValue, &line, flags);
    }
    if (item->nTotal != 0) {
        CString amounts;
        amounts.Format(L"已完成%ld, 总计: %d", (long)item->nFinished, item->nTotal);
        CRect line(7, rc.top + half, x - 7, rc.top + 2 * half);
        pDC->DrawText(amounts, &line, flags);
    }

    if (hover) {
        const size_t index = onDelete ? 1 : 0;
        // With only one icon loaded, nothing is drawn while the pointer is on the delete area.
        if (index < m_deleteIcons.size())
            DrawIconEx(pDC->m_hDC, rc.right - 23, rc.top + half - 8, m_deleteIcons[index], 16, 16, 0, nullptr,
                       DI_NORMAL | DI_COMPAT);
    }
}
