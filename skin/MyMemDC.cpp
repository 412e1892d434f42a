/*
 * Sets up the buffer in the target's own logical coordinates, so drawing code is the same with or
 * without it; the target DC must outlive the object, because the destructor still uses it.
 */
#include "MyMemDC.h"

CMyMemDC::CMyMemDC(CDC* pDC, const CRect* pRect, BOOL bCopyBackground) : m_pDC(pDC), m_bMemDC(!pDC->IsPrinting())
{
    if (pRect) m_rect = *pRect;
    else pDC->GetClipBox(&m_rect);

    if (m_bMemDC) {
        CreateCompatibleDC(pDC);
        // The bitmap is sized in device pixels, so the area is converted for that step and back
        // afterwards.
        pDC->LPtoDP(&m_rect);
        m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height());
        if (m_bitmap.m_hObject) m_oldBitmap = ::SelectObject(m_hDC, m_bitmap.m_hObject);
        SetMapMode(pDC->GetMapMode());
        SetWindowExt(pDC->GetWindowExt());
        SetViewportExt(pDC->GetViewportExt());
        pDC->DPtoLP(&m_rect);
        // Maps the area's corner to bitmap pixel 0,0.
        SetWindowOrg(m_rect.left, m_rect.top);
    } else {
        // Borrow the target's handles; the destructor gives them back.
        m_bPrinting = pDC->m_bPrinting;
        m_hDC = pDC->m_hDC;
        m_hAttribDC = pDC->m_hAttribDC;
    }

    if (bCopyBackground) BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), pDC, m_rect.left, m_rect.top, SRCCOPY);
    else FillSolidRect(&m_rect, pDC->GetBkColor());
}

CMyMemDC::~CMyMemDC()
{
    if (m_bMemDC) {
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
        if (m_oldBitmap) ::SelectObject(m_hDC, m_oldBitmap);
        DeleteDC(); // before the bitmap member dies, so it is no longer selected
    } else {
        // Clears the borrowed handles so the base destructor does not delete the target's DC.
        m_hDC = m_hAttribDC = nullptr;
    }
}
