#pragma once
// Device contexts. A CDC has an output DC (m_hDC) and an attribute DC
// (m_hAttribDC); for screen DCs they are the same handle. Select returns the
// object that was selected before, as a temporary wrapper.
#include <windows.h>

#include "FwGdi.h"
#include "FwString.h"

class CWnd;

class CDC : public CObject {
public:
    CDC() {}
    ~CDC() override;
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    BOOL m_bPrinting = FALSE;

    static CDC* FromHandle(HDC h);
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const; // null for a null wrapper
    BOOL Attach(HDC h);
    HDC Detach();
    BOOL DeleteDC();
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL IsPrinting() const { return m_bPrinting; }

    CBitmap* SelectObject(CBitmap* p) { return CBitmap::FromHandle((HBITMAP)Select(p->GetSafeHandle())); }
    CFont* SelectObject(CFont* p) { return CFont::FromHandle((HFONT)Select(p->GetSafeHandle())); }
    CPen* SelectObject(CPen* p) { return CPen::FromHandle((HPEN)Select(p->GetSafeHandle())); }
    CBrush* SelectObject(CBrush* p) { return CBrush::FromHandle((HBRUSH)Select(p->GetSafeHandle())); }
    HGDIOBJ SelectObject(HGDIOBJ h) { return Select(h); }
    HGDIOBJ SelectStockObject(int index) { return Select(::GetStockObject(index)); }
    CBitmap* GetCurrentBitmap() const { return CBitmap::FromHandle((HBITMAP)::GetCurrentObject(m_hDC, OBJ_BITMAP)); }

    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }

    int GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    CSize GetWindowExt() const { SIZE s{}; ::GetWindowExtEx(m_hAttribDC, &s); return s; }
    CSize SetWindowExt(SIZE s) { SIZE old{}; ::SetWindowExtEx(m_hDC, s.cx, s.cy, &old); return old; }
    CSize GetViewportExt() const { SIZE s{}; ::GetViewportExtEx(m_hAttribDC, &s); return s; }
    CSize SetViewportExt(SIZE s) { SIZE old{}; ::SetViewportExtEx(m_hDC, s.cx, s.cy, &old); return old; }
    CPoint GetWindowOrg() const { POINT p{}; ::GetWindowOrgEx(m_hAttribDC, &p); return p; }
    CPoint SetWindowOrg(int x, int y) { POINT old{}; ::SetWindowOrgEx(m_hDC, x, y, &old); return old; }
    CPoint GetViewportOrg() const { POINT p{}; ::GetViewportOrgEx(m_hAttribDC, &p); return p; }
    CPoint SetViewportOrg(int x, int y) { POINT old{}; ::SetViewportOrgEx(m_hDC, x, y, &old); return old; }
    void LPtoDP(LPPOINT pts, int count = 1) const { ::LPtoDP(m_hAttribDC, pts, count); }
    void LPtoDP(LPRECT rc) const { ::LPtoDP(m_hAttribDC, (LPPOINT)rc, 2); }
    void DPtoLP(LPPOINT pts, int count = 1) const { ::DPtoLP(m_hAttribDC, pts, count); }
    void DPtoLP(LPRECT rc) const { ::DPtoLP(m_hAttribDC, (LPPOINT)rc, 2); }
    int GetClipBox(LPRECT rc) const { return ::GetClipBox(m_hDC, rc); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hAttribDC, index); }

    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) { return ::BitBlt(m_hDC, x, y, w, h, src->GetSafeHdc(), sx, sy, rop); }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) { return ::StretchBlt(m_hDC, x, y, w, h, src->GetSafeHdc(), sx, sy, sw, sh, rop); }
    void FillSolidRect(LPCRECT rc, COLORREF colour);
    void FillSolidRect(int x, int y, int w, int h, COLORREF colour) { CRect r(x, y, x + w, y + h); FillSolidRect(&r, colour); }
    void FillRect(LPCRECT rc, CBrush* brush) { ::FillRect(m_hDC, rc, (HBRUSH)brush->GetSafeHandle()); }
    void FrameRect(LPCRECT rc, CBrush* brush) { ::FrameRect(m_hDC, rc, (HBRUSH)brush->GetSafeHandle()); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    CPoint MoveTo(int x, int y) { POINT old{}; ::MoveToEx(m_hDC, x, y, &old); return old; }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    // A rectangle's 1-pixel outline: top and left edges in one colour, bottom
    // and right edges in the other.
    void Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    void DrawFocusRect(LPCRECT rc) { ::DrawFocusRect(m_hDC, rc); }
    // DrawStateW of a bitmap or an icon (flags: DSS_NORMAL, DSS_DISABLED ...).
    BOOL DrawState(CPoint pt, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush = nullptr);

    int DrawText(const wchar_t* text, int count, LPRECT rc, UINT format) { return ::DrawTextW(m_hDC, text, count, rc, format); }
    int DrawText(const CString& text, LPRECT rc, UINT format) { return ::DrawTextW(m_hDC, text, text.GetLength(), rc, format); }
    BOOL TextOut(int x, int y, const CString& text) { return ::TextOutW(m_hDC, x, y, text, text.GetLength()); }
    CSize GetTextExtent(const CString& text) const { SIZE s{}; ::GetTextExtentPoint32W(m_hAttribDC, text, text.GetLength(), &s); return s; }

protected:
    HGDIOBJ Select(HGDIOBJ h);
    enum Release { kNone, kDelete, kRelease, kEndPaint };
    Release m_release = kNone;   // how this object gives back m_hDC
    HWND m_hWndOwner = nullptr;  // for kRelease / kEndPaint
};

// Selects an object into a DC for one scope and puts the previous one back,
// so that nothing is deleted while still selected.
class FwScopedSelect {
public:
    FwScopedSelect(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(dc && object ? ::SelectObject(dc, object) : nullptr) {}
    ~FwScopedSelect() { if (m_old) ::SelectObject(m_dc, m_old); }
    bool Selected() const { return m_old != nullptr; }
private:
    HDC m_dc;
    HGDIOBJ m_old;
    FwScopedSelect(const FwScopedSelect&) = delete;
    FwScopedSelect& operator=(const FwScopedSelect&) = delete;
};

// Wraps a DC handed in with a message for the length of one handler.
class FwTempDC : public CDC {
public:
    explicit FwTempDC(HDC h) { Attach(h); }
    ~FwTempDC() override { Detach(); }
};

// BeginPaint / EndPaint for one WM_PAINT.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};
};

// GetDC / ReleaseDC of a window's client area.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
};

// GetWindowDC / ReleaseDC of a whole window.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* wnd);
};
