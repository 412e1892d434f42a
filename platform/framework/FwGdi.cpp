/*
 * Keeps GDI handles in wrappers that own them. The creation methods pass the new handle to Attach,
 * which first deletes the object held before, so a wrapper can be filled again. FromHandle takes
 * another path: it looks in the calling thread's map for a wrapper that only borrows the handle
 * and has to be detached before it is destroyed.
 */
#include "FwGdi.h"

#include <typeinfo>

#include "FwDC.h"
#include "FwState.h"

#pragma GCC diagnostic ignored "-Wnonnull-compare"
HGDIOBJ CGdiObject::GetSafeHandle() const { return this ? m_hObject : nullptr; }

BOOL CGdiObject::Attach(HGDIOBJ h)
{
    // A failed creation arrives here as null and leaves the old object in place.
    if (!h) return FALSE;
    DeleteObject();
    m_hObject = h;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

// One temporary wrapper per handle and thread, of the asked-for type.
template <class T>
static T* TempGdi(HGDIOBJ h)
{
    if (!h) return nullptr;
    auto& map = FwGetThreadState()->tempGdi;
    auto it = map.find(h);
    if (it != map.end()) {
        if (T* existing = dynamic_cast<T*>(it->second.get())) return existing;
        // A wrapper of another type gives up the handle first, since erasing it would otherwise
        // delete the borrowed object. Earlier pointers to that wrapper end here.
        it->second->Detach();
        map.erase(it);
    }
    T* wrapper = new T;
    wrapper->m_hObject = h;
    map[h].reset(wrapper);
    return wrapper;
}

CBitmap* CBitmap::FromHandle(HBITMAP h) { return TempGdi<CBitmap>(h); }
CFont* CFont::FromHandle(HFONT h) { return TempGdi<CFont>(h); }
CPen* CPen::FromHandle(HPEN h) { return TempGdi<CPen>(h); }
CBrush* CBrush::FromHandle(HBRUSH h) { return TempGdi<CBrush>(h); }
CRgn* CRgn::FromHandle(HRGN h) { return TempGdi<CRgn>(h); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc->GetSafeHdc(), width, height));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

CSize CBitmap::GetSize() const
{
    BITMAP bm{};
    if (!GetBitmap(&bm)) return CSize();
    return CSize(bm.bmWidth, bm.bmHeight);
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf)
{
    return lf ? Attach(::CreateFontIndirectW(lf)) : FALSE;
}

BOOL CFont::CreatePointFont(int pointTenths, const wchar_t* face, CDC* dc)
{
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = pointTenths;
    if (face) lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lf, CDC* dc)
{
    if (!lf) return FALSE;
    HDC hdc = dc ? dc->m_hAttribDC : ::GetDC(nullptr);
    LOGFONTW copy = *lf;
    // lfHeight holds tenths of a point: convert to device, then logical units.
    POINT pt = { 0, ::MulDiv(::GetDeviceCaps(hdc, LOGPIXELSY), lf->lfHeight, 720) };
    // Mapping the origin as well and subtracting it takes out the shift of the DC's origin.
    POINT origin = { 0, 0 };
    ::DPtoLP(hdc, &pt, 1);
    ::DPtoLP(hdc, &origin, 1);
    // A negative height asks for character height without internal leading: 90 tenths at 96 dpi
    // give 96 * 90 / 720 = 12, so -12 where one unit is one pixel.
    copy.lfHeight = -abs(pt.y - origin.y);
    if (!dc) ::ReleaseDC(nullptr, hdc);
    return CreateFontIndirect(&copy);
}
