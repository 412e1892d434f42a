/*
 * Wraps device contexts, with m_release recording how each handle was obtained and so how it must
 * be given back. Created DCs are deleted, window DCs are released to their window, paint DCs end
 * in EndPaint, and attached or temporary ones are left to their owner.
 */
#include "FwDC.h"

#include "FwState.h"
#include "FwWnd.h"

#pragma GCC diagnostic ignored "-Wnonnull-compare"
HDC CDC::GetSafeHdc() const { return this ? m_hDC : nullptr; }

CDC::~CDC()
{
    if (!m_hDC) return;
    if (m_release == kDelete) ::DeleteDC(m_hDC);
    else if (m_release == kRelease) ::ReleaseDC(m_hWndOwner, m_hDC);
    Detach();
}

CDC* CDC::FromHandle(HDC h)
{
    if (!h) return nullptr;
    auto& map = FwGetThreadState()->tempDCs;
    auto it = map.find(h);
    if (it != map.end()) return it->second.get();
    // The thread's map owns this wrapper, so callers must not delete it; its release mode stays
    // kNone, so destroying it leaves the DC alone.
    CDC* dc = new CDC;
    dc->m_hDC = dc->m_hAttribDC = h;
    map[h].reset(dc);
    return dc;
}

BOOL CDC::Attach(HDC h)
{
    if (!h) return FALSE;
    m_hDC = m_hAttribDC = h;
    m_release = kNone;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_release = kNone;
    return h;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC || m_release != kDelete) return FALSE;
    // Detach empties the wrapper first, so the destructor cannot delete the same DC again.
    return ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    HDC h = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    if (!h) return FALSE;
    // The old DC goes only after the new one exists, so a failure leaves the wrapper as it was.
    if (m_hDC && m_release == kDelete) ::DeleteDC(m_hDC);
    m_hDC = m_hAttribDC = h;
    m_release = kDelete;
    return TRUE;
}

HGDIOBJ CDC::Select(HGDIOBJ h)
{
    return (m_hDC && h) ? ::SelectObject(m_hDC, h) : nullptr;
}

void CDC::FillSolidRect(LPCRECT rc, COLORREF colour)
{
    const COLORREF old = ::SetBkColor(m_hDC, colour);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rc, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left edges stop one pixel short, leaving the shared corners to the second
    // colour. At 0,0 with size 10 by 5, the top covers x 0 to 8, the right edge is column 9 and
    // the bottom is row 4.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

void CDC::Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight)
{
    Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
}

BOOL CDC::DrawState(CPoint pt, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush)
{
    return ::DrawStateW(m_hDC, brush, nullptr, (LPARAM)bitmap, 0, pt.x, pt.y, size.cx, size.cy, flags | DST_BITMAP);
}

BOOL CDC::DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush)
{
    return ::DrawStateW(m_hDC, brush, nullptr, (LPARAM)icon, 0, pt.x, pt.y, size.cx, size.cy, flags | DST_ICON);
}

CPaintDC::CPaintDC(CWnd* wnd)
{
    m_hWndOwner = wnd->GetSafeHwnd();
    m_hDC = m_hAttribDC = ::BeginPaint(m_hWndOwner, &m_ps);
    m_release = kEndPaint;
}

CPaintDC::~CPaintDC()
{
    if (m_release == kEndPaint) ::EndPaint(m_hWndOwner, &m_ps);
    // With the handle cleared, the base destructor that runs next returns at once.
    m_hDC = m_hAttribDC = nullptr;
}

CClientDC::CClientDC(CWnd* wnd)
{
    m_hWndOwner = wnd ? wnd->GetSafeHwnd() : nullptr;
    // A null window gives the DC of the whole screen.
    m_hDC = m_hAttribDC = ::GetDC(m_hWndOwner);
    m_release = kRelease;
}

CWindowDC::CWindowDC(CWnd* wnd)
{
    m_hWndOwner = wnd ? wnd->GetSafeHwnd() : nullptr;
    m_hDC = m_hAttribDC = ::GetWindowDC(m_hWndOwner);
    m_release = kRelease;
}
