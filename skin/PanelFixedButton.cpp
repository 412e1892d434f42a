/*
 * Draws a button from a strip of state images with its caption on top. LoadStateStrip fetches the
 * cut frames from a shared cache and makes this button's own bitmaps from them; DrawItem then
 * picks one by enabled, pressed and hover state. The mouse handlers keep the hover flag in step
 * with the system's leave tracking, which a press can cancel, and ask for repaints when the look
 * may have changed.
 */
#include "PanelFixedButton.h"

#include <commctrl.h>

#include <algorithm>

#include "MyMemDC.h"
#include "SkinImageCache.h"
#include "SkinFont.h"

IMPLEMENT_DYNAMIC(PanelFixedButton, CButton)

BEGIN_MESSAGE_MAP(PanelFixedButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KILLFOCUS()
    ON_WM_MOUSELEAVE()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

static const COLORREF kKeyColour = 0xFF00FF;

// A COLORREF holds red in its low byte, the reverse of HTML order: 0xF6EAD2 becomes "#D2EAF6".
CString ColorToHtml(COLORREF colour)
{
    CString text;
    text.Format(L"#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

PanelFixedButton::~PanelFixedButton() { FreeImages(); }

// Leaves the four bitmaps empty, ready for Attach. The font goes too, so the next DrawItem copies
// the window's font afresh.
void PanelFixedButton::FreeImages()
{
    m_bmpHover.DeleteObject();
    m_bmpNormal.DeleteObject();
    m_bmpPressed.DeleteObject();
    m_bmpDisabled.DeleteObject();
    delete m_pTextFont;
    m_pTextFont = nullptr;
}

void PanelFixedButton::SetTextColors(COLORREF normal, COLORREF hover, COLORREF pressed, COLORREF disabled)
{
    m_crNormal = normal;
    m_crHover = hover;
    m_crPressed = pressed;
    m_crDisabled = disabled;
}

void PanelFixedButton::GetStripFrame(HIMAGELIST list, int index, CBitmap& out)
{
    HICON icon = ImageList_GetIcon(list, index, ILD_NORMAL);
    if (!icon) return;
    ICONINFO info{};
    if (GetIconInfo(icon, &info)) {
        // GetIconInfo hands over two new bitmaps: the colour one now belongs to out, which must be
        // empty on entry, and the mask is deleted here.
        out.Attach(info.hbmColor);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
    }
    DestroyIcon(icon);
}

// The frames as the image list cuts them, once per strip file for every
// button; a frame the list does not give stays empty.
bool PanelFixedButton::CutStrip(LPCWSTR path, int nFrames, SkinImages& out)
{
    HBITMAP strip = (HBITMAP)LoadImageW(AfxGetInstanceHandle(), path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (!strip) return false;
    BITMAP bm{};
    GetObjectW(strip, sizeof(bm), &bm);
    // A strip 200 wide with 4 frames gives 50 each. A count of zero, or more frames than pixels,
    // gives 0 and the load fails.
    const int frameWidth = nFrames > 0 ? bm.bmWidth / nFrames : 0;
    HIMAGELIST list = nullptr;
    // A frame count the strip cannot hold gives no list.
    if (frameWidth > 0 && bm.bmHeight > 0) list = ImageList_Create(frameWidth, bm.bmHeight, ILC_COLOR24 | ILC_MASK, 0, 0);
    if (!list) {
        ::DeleteObject(strip);
        return false;
    }
    ImageList_AddMasked(list, strip, kKeyColour);
    ImageList_SetBkColor(list, 0xFFFFFF);
    ::DeleteObject(strip);

    // At least three and at most four states are kept. With 2 frames the third entry stays empty;
    // with 6 the last two are ignored.
    out.resize(nFrames > 3 ? 4 : 3);
    for (size_t i = 0; i < out.size(); ++i) {
        CBitmap frame;
        GetStripFrame(list, int(i), frame);
        if (frame.m_hObject) SkinPixels::Read(static_cast<HBITMAP>(frame.m_hObject), out[i]);
    }
    ImageList_Destroy(list);
    return true;
}

void PanelFixedButton::LoadStateStrip(LPCWSTR path, int nFrames)
{
    FreeImages();
    const std::shared_ptr<const SkinImages> frames = SkinImageCache_Get(path, CutStrip, nFrames);
    if (!frames) return;
    // This is the order of the frames in the strip. CutStrip returns no more than four, so the
    // index stays inside the array.
    CBitmap* slots[4] = {&m_bmpNormal, &m_bmpHover, &m_bmpPressed, &m_bmpDisabled};
    for (size_t i = 0; i < frames->size(); ++i) {
        HBITMAP made = (*frames)[i].MakeBitmap();
        if (made) slots[i]->Attach(made);
    }

    // The button takes the size of its normal image, but just when its window already exists.
    const CSize size = m_bmpNormal.GetSize();
    if (m_hWnd) SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PanelFixedButton::PreSubclassWindow()
{
    // The button type is a number in the low style bits, not a set of flags, so the old one must
    // be cleared first. DrawItem is called just for owner-drawn buttons.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

void PanelFixedButton::DrawStateImage(CDC* dc, CBitmap& image, const CRect& rc)
{
    if (!image.m_hObject) return;
    CDC source;
    if (!source.CreateCompatibleDC(dc)) return;
    const CSize size = image.GetSize();
    FwScopedSelect selected(source.m_hDC, image.m_hObject);
    // The image is clipped, not stretched: a smaller one leaves the background showing at the
    // right and bottom.
    dc->BitBlt(rc.left, rc.top, std::min<int>(size.cx, rc.Width()), std::min<int>(size.cy, rc.Height()), &source, 0, 0, SRCCOPY);
}

void PanelFixedButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    CRect rc;
    GetClientRect(&rc);
    CMyMemDC dc(CDC::FromHandle(item->hDC), &rc, FALSE);

    CBitmap* image;
    COLORREF colour;
    if (!IsWindowEnabled()) {
        // A strip with three frames has no disabled image; the normal one then stands in, with the
        // disabled text colour.
        image = m_bmpDisabled.m_hObject ? &m_bmpDisabled : &m_bmpNormal;
        colour = m_crDisabled;
    } else if (item->itemState & ODS_SELECTED) {
        image = &m_bmpPressed;
        colour = m_crPressed;
    } else if (m_bHover) {
        image = &m_bmpHover;
        colour = m_crHover;
    } else {
        image = &m_bmpNormal;
        colour = m_crNormal;
    }
    DrawStateImage(&dc, *image, rc);

    dc.SetTextColor(colour);
    dc.SetBkMode(TRANSPARENT);
    if (!m_pTextFont) m_pTextFont = SkinFont_CopyWindowFont(this);
    FwScopedSelect font(dc.m_hDC, m_pTextFont ? m_pTextFont->m_hObject : nullptr);
    if (m_nAlign == 2) rc.right -= m_nMargin;
    else if (m_nAlign == 0) rc.left += m_nMargin;
    const UINT align = m_nAlign == 2 ? DT_RIGHT : m_nAlign == 0 ? DT_LEFT : DT_CENTER;
    CString caption;
    GetWindowText(caption);
    dc.DrawText(caption, &rc, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void PanelFixedButton::OnMouseMove(UINT flags, CPoint point)
{
    const UINT state = GetState();
    bool changed = false;
    if (::GetCapture() == m_hWnd) {
        CPoint screen = point;
        ClientToScreen(&screen);
        const bool inside = ::WindowFromPoint(screen) == m_hWnd;
        // While the mouse is captured, the pushed look follows the pointer in and out; the state
        // is set just when the two disagree, so plain moves cause no repaint.
        if (inside != ((state & BST_PUSHED) != 0)) {
            SetState(inside);
            changed = true;
        }
    }
    if (!m_bHover) {
        TRACKMOUSEEVENT track = { sizeof(track), TME_LEAVE, m_hWnd, 0 };
        // Hover starts only once leave tracking is granted, since without it no WM_MOUSELEAVE
        // would come to end it.
        if (TrackMouseEvent(&track)) {
            m_bHover = true;
            Invalidate(TRUE);
        }
    } else {
        KeepLeaveTracking();
        if (changed) Invalidate(TRUE);
    }
    CButton::OnMouseMove(flags, point);
}

// The system drops leave tracking when the button takes or gives up the mouse
// capture (a press); without it the hover flag would stay on for good.
void PanelFixedButton::KeepLeaveTracking()
{
    if (!m_bHover) return;
    TRACKMOUSEEVENT query = { sizeof(query), TME_QUERY, nullptr, 0 };
    // The query reports what is being tracked now; if that is already a leave for this button,
    // nothing needs renewing.
    if (TrackMouseEvent(&query) && (query.dwFlags & TME_LEAVE) && query.hwndTrack == m_hWnd) return;
    POINT at;
    GetCursorPos(&at);
    TRACKMOUSEEVENT track = { sizeof(track), TME_LEAVE, m_hWnd, 0 };
    // Tracking is renewed just while the pointer is on the button; otherwise the leave was missed
    // and the hover ends here.
    if (::WindowFromPoint(at) == m_hWnd && TrackMouseEvent(&track)) return;
    m_bHover = false;
    Invalidate(TRUE);
}

void PanelFixedButton::OnMouseLeave()
{
    m_bHover = false;
    Invalidate(TRUE);
}

void PanelFixedButton::OnLButtonDown(UINT flags, CPoint point)
{
    Invalidate();
    CButton::OnLButtonDown(flags, point);
}

void PanelFixedButton::OnLButtonUp(UINT flags, CPoint point)
{
    Invalidate();
    CButton::OnLButtonUp(flags, point);
    // Must follow the base handler, which gives up the capture and with it the leave tracking.
    KeepLeaveTracking();
}

// A double click is a second press.
void PanelFixedButton::OnLButtonDblClk(UINT flags, CPoint point)
{
    // The system sends the double click in place of the second press, so without this fast
    // clicking would lose every other press.
    SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void PanelFixedButton::OnKillFocus(CWnd* newFocus)
{
    Invalidate();
    CButton::OnKillFocus(newFocus);
}

BOOL PanelFixedButton::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}
