#pragma once
// Owners of GDI objects. Each wrapper deletes its object when it dies, unless
// it was only borrowed (FromHandle gives such a temporary wrapper, which lives
// until the thread's message loop next goes idle). Deselect an object before
// its owner dies: a selected object is never deleted.
#include <windows.h>

#include "FwRuntime.h"
#include "FwTypes.h"

class CDC;

class CGdiObject : public CObject {
public:
    CGdiObject() {}
    ~CGdiObject() override { DeleteObject(); }
    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const; // null for a null wrapper
    BOOL Attach(HGDIOBJ h);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, void* out) const { return m_hObject ? ::GetObjectW(m_hObject, size, out) : 0; }
};

class CBitmap : public CGdiObject {
public:
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
    static CBitmap* FromHandle(HBITMAP h);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    int GetBitmap(BITMAP* out) const { return GetObject(sizeof(BITMAP), out); }
    CSize GetSize() const;
};

class CFont : public CGdiObject {
public:
    operator HFONT() const { return (HFONT)m_hObject; }
    static CFont* FromHandle(HFONT h);
    BOOL CreateFontIndirect(const LOGFONTW* lf);
    // Height in tenths of a point, converted with the DC's (or the screen's)
    // vertical resolution.
    BOOL CreatePointFont(int pointTenths, const wchar_t* face, CDC* dc = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONTW* lf, CDC* dc = nullptr);
    int GetLogFont(LOGFONTW* out) const { return GetObject(sizeof(LOGFONTW), out); }
};

class CPen : public CGdiObject {
public:
    CPen() {}
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    operator HPEN() const { return (HPEN)m_hObject; }
    static CPen* FromHandle(HPEN h);
    BOOL CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
};

class CBrush : public CGdiObject {
public:
    CBrush() {}
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
    static CBrush* FromHandle(HBRUSH h);
    BOOL CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
};

class CRgn : public CGdiObject {
public:
    operator HRGN() const { return (HRGN)m_hObject; }
    static CRgn* FromHandle(HRGN h);
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT rc) { return Attach(::CreateRectRgnIndirect(rc)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) { return Attach(::CreateRoundRectRgn(l, t, r, b, w, h)); }
    int CombineRgn(const CRgn* a, const CRgn* b, int mode) { return ::CombineRgn((HRGN)m_hObject, (HRGN)a->GetSafeHandle(), (HRGN)b->GetSafeHandle(), mode); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
};
