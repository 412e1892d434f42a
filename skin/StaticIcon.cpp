#include "StaticIcon.h"

#include "SkinImageCache.h"

IMPLEMENT_DYNAMIC(CStaticIcon, CStatic)

BEGIN_MESSAGE_MAP(CStaticIcon, CStatic)
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

// Also here, not only on WM_DESTROY: an icon loaded into a control whose
// window never existed would otherwise leak.
CStaticIcon::~CStaticIcon() { FreeIcon(); }

void CStaticIcon::FreeIcon()
{
    if (m_hIcon) DestroyIcon(m_hIcon);
    m_hIcon = nullptr;
}

void CStaticIcon::LoadIconFile(LPCWSTR path, int cx, int cy)
{
    FreeIcon();
    m_hIcon = SkinImage_LoadIcon(path, cx, cy);
}

void CStaticIcon::OnPaint()
{
    CPaintDC dc(this);
    if (!m_hIcon) return;
    CRect rc;
    GetClientRect(&rc);
    DrawIconEx(dc.m_hDC, rc.left, rc.top, m_hIcon, rc.Width(), rc.Height(), 0, nullptr, DI_NORMAL | DI_COMPAT);
}

void CStaticIcon::OnDestroy()
{
    CStatic::OnDestroy();
    FreeIcon();
}
