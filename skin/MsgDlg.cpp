#include "MsgDlg.h"

#include "DrawnText.h"
#include "MyMemDC.h"
#include "SkinImageCache.h"
#include "SkinFont.h"
#include "log/LogHelper.h"

BEGIN_MESSAGE_MAP(CMsgDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

static const COLORREF kKeyColour = 0xFF00FF;
// Side of the square searched in each corner, so 4 * 36 = 144 pixels are read per paint.
// Key-coloured pixels elsewhere stay visible.
static const int kCornerSquare = 6;
static const wchar_t kSkinFontFace[] = L"微软雅黑";

CMsgDlg::CMsgDlg(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent)
{
    // An empty title makes DrawTexts take the window's caption at the next paint. That text is
    // then kept, so a later caption change does not show unless SetTitle is called.
    SetTitle(CString());
}

CMsgDlg::~CMsgDlg()
{
    delete m_pTitleFont;
    delete m_pBodyFont;
    m_pTitleFont = m_pBodyFont = nullptr;
    m_tooltip.DestroyWindow();
}

void CMsgDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CMsgDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_regionSet = false; // a new window has none of ours yet
    SendMessage(WM_SETICON, ICON_BIG, (LPARAM)m_hIcon);
    SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)m_hIcon);
    m_tooltip.Create(this, FALSE);
    return TRUE;
}

BOOL CMsgDlg::PreTranslateMessage(MSG* pMsg)
{
    m_tooltip.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

// Titles and lines are kept capped, so that each paint draws them as they are.
void CMsgDlg::SetTitle(CString text) { m_strTitle = DrawnText_Cap(text); }

void CMsgDlg::AddLine(const CString& text, const CRect& rect, COLORREF colour)
{
    m_lineTexts.push_back(DrawnText_Cap(text));
    m_lineRects.push_back(rect);
    m_lineColours.push_back(colour);
}

void CMsgDlg::ClearLines()
{
    m_lineTexts.clear();
    m_lineRects.clear();
    m_lineColours.clear();
    if (m_hWnd) Invalidate(FALSE);
}

// ---- frame parts -----------------------------------------------------------

bool CMsgDlg::LoadSkinBitmap(CBitmap& part, LPCWSTR path)
{
    HBITMAP loaded = SkinImage_LoadBitmap(path);
    // The old bitmap goes even when loading failed, so a failed replacement leaves the part empty
    // rather than showing the previous image.
    part.DeleteObject();
    if (loaded) part.Attach(loaded);
    return loaded != nullptr;
}

void CMsgDlg::GetBitmapSize(CBitmap& bitmap, int size[2])
{
    const CSize s = bitmap.GetSize();
    size[0] = s.cx;
    size[1] = s.cy;
}

void CMsgDlg::SetFramePart(int index, LPCWSTR path)
{
    FramePart& part = m_parts[index];
    // The dialog may run in the host's own thread: a missing part must not
    // end its message loop, only show as the background colour.
    if (!LoadSkinBitmap(part.image, path))
        Log_Message(LOG_LEVEL_INFO, "MsgDlg", "CMsgDlg::SetFramePart", __LINE__, L"skin part not loaded: %s",
                    path ? path : L"(none)");
    int size[2];
    GetBitmapSize(part.image, size);
    part.width = size[0];
    part.height = size[1];
}

// ---- painting --------------------------------------------------------------

void CMsgDlg::DrawBitmap(CBitmap* bitmap, CDC* target, int x, int y)
{
    if (!bitmap->m_hObject) return;
    CDC source;
    if (!source.CreateCompatibleDC(target)) return;
    const CSize size = bitmap->GetSize();
    // A bitmap can be selected into one DC at a time, so it is released at the end of the scope.
    // Being declared after source, this object is destroyed while that DC still exists.
    FwScopedSelect selected(source.m_hDC, bitmap->m_hObject);
    target->BitBlt(x, y, size.cx, size.cy, &source, 0, 0, SRCCOPY);
}

void CMsgDlg::TileBitmap(CBitmap* bitmap, CDC* target, CRect area)
{
    if (!bitmap->m_hObject) return;
    const CSize size = bitmap->GetSize();
    if (size.cx <= 0 || size.cy <= 0) return; // would never advance
    CDC source;
    if (!source.CreateCompatibleDC(target)) return;
    FwScopedSelect selected(source.m_hDC, bitmap->m_hObject);
    // Whole tiles only: the last one of a row or column may reach past the area.
    for (int y = area.top; y < area.bottom; y += size.cy)
        for (int x = area.left; x < area.right; x += size.cx)
            target->BitBlt(x, y, size.cx, size.cy, &source, 0, 0, SRCCOPY);
}

// The order hides the overshoot of TileBitmap. With W 200, corners 20 wide and a top tile of 50,
// tiles start at 20, 70, 120 and 170, and the last reaches 220; the top right corner, drawn next
// at 180, covers the excess. In the same way the right edge covers the centre, and the bottom
// parts cover what hangs down.
void CMsgDlg::DrawFrame(CDC* dc, int W, int H)
{
    const FramePart& tl = m_parts[kTopLeft];
    const FramePart& tm = m_parts[kTop];
    const FramePart& tr = m_parts[kTopRight];
    const FramePart& cl = m_parts[kLeft];
    const FramePart& cr = m_parts[kRight];
    const FramePart& bl = m_parts[kBottomLeft];
    const FramePart& bm = m_parts[kBottom];
    const FramePart& br = m_parts[kBottomRight];
    DrawBitmap(&m_parts[kTopLeft].image, dc, 0, 0);
    TileBitmap(&m_parts[kTop].image, dc, CRect(tl.width, 0, W - tr.width, tm.height));
    DrawBitmap(&m_parts[kTopRight].image, dc, W - tr.width, 0);
    TileBitmap(&m_parts[kLeft].image, dc, CRect(0, tl.height, cl.width, H - bl.height));
    // The centre stops at W minus the left edge's width on both sides.
    TileBitmap(&m_parts[kCenter].image, dc, CRect(cl.width, tl.height, W - cl.width, H - bl.height));
    TileBitmap(&m_parts[kRight].image, dc, CRect(W - cr.width, tr.height, W, H - br.height));
    DrawBitmap(&m_parts[kBottomLeft].image, dc, 0, H - bl.height);
    TileBitmap(&m_parts[kBottom].image, dc, CRect(bl.width, H - bm.height, W - br.width, H));
    DrawBitmap(&m_parts[kBottomRight].image, dc, W - br.width, H - br.height);
}

// The size is in tenths of a point, so 98 means 9.8 points. If that font cannot be made, the
// window's own font is copied. The caller owns the result.
CFont* CMsgDlg::MakePointFont(int pointTenths)
{
    LOGFONTW lf = SkinFont_WindowLogFont(this);
    CFont* font = new CFont;
    if (!font->CreatePointFont(pointTenths, kSkinFontFace)) font->CreateFontIndirect(&lf);
    return font;
}

void CMsgDlg::DrawTexts(CDC* dc, int W)
{
    if (!m_pTitleFont) m_pTitleFont = MakePointFont(98);
    FwScopedSelect restoreFont(dc->m_hDC, m_pTitleFont->m_hObject);
    dc->SetTextColor(m_crTitle);
    dc->SetBkMode(TRANSPARENT);

    if (m_strTitle.IsEmpty()) {
        CString text;
        GetWindowText(text);
        m_strTitle = DrawnText_Cap(text);
    }
    const FramePart& tl = m_parts[kTopLeft];
    const FramePart& tr = m_parts[kTopRight];
    if (m_bShowTitle) {
        CRect band(tl.width, 0, W - tr.width - tl.width, tl.height);
        dc->DrawText(m_strTitle, &band, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }

    if (!m_lineTexts.empty() && !m_pBodyFont) m_pBodyFont = MakePointFont(90);
    for (size_t i = 0; i < m_lineTexts.size(); ++i) {
        if (i == 1) dc->SelectObject(m_pBodyFont); // the scope's end restores the DC's own font
        dc->SetTextColor(m_lineColours[i]);
        CRect measured = m_lineRects[i];
        const int h = dc->DrawText(m_lineTexts[i], &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_EDITCONTROL);
        CRect rc = m_lineRects[i];
        const int d = (rc.Height() - h) / 2; // a taller text grows the rectangle both ways
        rc.top += d;
        rc.bottom -= d;
        dc->DrawText(m_lineTexts[i], &rc, DT_WORDBREAK | DT_EDITCONTROL);
    }
}

void CMsgDlg::UpdateWindowRegion(CDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    const int n = kCornerSquare;
    const int rows[2] = { 0, H - n };
    const int cols[2] = { 0, W - n };
    std::vector<POINT> cut;
    // The fixed scan order matters, because SameCut compares the lists index by index. In a very
    // small window GetPixel returns CLR_INVALID for points outside the bitmap, which does not
    // match the key colour.
    for (int top : rows)
        for (int y = top; y < top + n; ++y)
            for (int left : cols)
                for (int x = left; x < left + n; ++x)
                    if (dc->GetPixel(x, y) == kKeyColour) cut.push_back(POINT{x, y});
    // Setting a region costs the window system a reshape and a redraw: the
    // same cut at the same size leaves the window the region it has.
    if (m_regionSet && m_regionSize == CSize(W, H) && SameCut(cut, m_regionCut)) return;
    // Cleared before the attempt, so that a failure below is tried again at the next paint.
    m_regionSet = false;
    CRgn region;
    if (!region.CreateRectRgn(0, 0, W, H)) return;
    for (const POINT& p : cut) {
        CRgn pixel;
        if (pixel.CreateRectRgn(p.x, p.y, p.x + 1, p.y + 1)) region.CombineRgn(&region, &pixel, RGN_DIFF);
    }
    // The window owns the region from here on.
    if (!SetWindowRgn((HRGN)region.m_hObject, TRUE)) return;
    // Without this the CRgn destructor would delete a region that now belongs to the window.
    region.Detach();
    // Remembered so that the repaint SetWindowRgn asks for finds the same cut and returns early;
    // otherwise each paint would cause another.
    m_regionSet = true;
    m_regionSize = CSize(W, H);
    m_regionCut.swap(cut);
}

bool CMsgDlg::SameCut(const std::vector<POINT>& a, const std::vector<POINT>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

void CMsgDlg::OnPaint()
{
    CRect rc;
    GetClientRect(&rc);
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.m_hDC, 0);
        const int x = (rc.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (rc.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
        if (m_hIcon) dc.DrawIcon(x, y, m_hIcon);
        return;
    }
    CPaintDC dc(this);
    // Declared after dc so that it is destroyed first: its destructor still copies to dc.
    CMyMemDC mem(&dc, &rc, FALSE);
    DrawFrame(&mem, rc.Width(), rc.Height());
    DrawTexts(&mem, rc.Width());
    UpdateWindowRegion(&mem);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
}

// ---- dragging --------------------------------------------------------------

void CMsgDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // HTCAPTION starts the system's own move loop, and SendMessage returns once that loop has
    // ended.
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CDialog::OnLButtonDown(flags, point);
}

void CMsgDlg::OnLButtonUp(UINT flags, CPoint point)
{
    SendMessage(WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(point.x, point.y));
    CDialog::OnLButtonUp(flags, point);
}
