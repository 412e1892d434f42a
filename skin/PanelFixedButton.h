#pragma once
// The skinned push button: an owner-drawn button whose look is one frame of a
// state strip (normal, hover, pressed, optionally disabled, side by side),
// with its caption drawn over it in a colour per state.
#include "Framework.h"
#include "SkinImageCache.h"

#include <commctrl.h>

class PanelFixedButton : public CButton {
    DECLARE_DYNAMIC(PanelFixedButton)
public:
    PanelFixedButton() {}
    ~PanelFixedButton() override;

    void SetTextColors(COLORREF normal, COLORREF hover, COLORREF pressed, COLORREF disabled);
    // Cuts a strip of nFrames (3 or 4) frames and sizes the button to one
    // frame; a file that does not load leaves the button without images.
    void LoadStateStrip(LPCWSTR path, int nFrames);
    BOOL IsHover() const { return m_bHover; }

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override { return CButton::PreTranslateMessage(msg); }
    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    void FreeImages();
    void KeepLeaveTracking();
    static void GetStripFrame(HIMAGELIST list, int index, CBitmap& out);
    static bool CutStrip(LPCWSTR path, int nFrames, SkinImages& out);
    static void DrawStateImage(CDC* dc, CBitmap& image, const CRect& rc);

    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnKillFocus(CWnd* newFocus);
    void OnMouseLeave();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    BOOL OnSetCursor(CWnd*, UINT, UINT);

    CFont* m_pTextFont = nullptr;
    CBitmap m_bmpHover;
    CBitmap m_bmpNormal;
    CBitmap m_bmpPressed;
    CBitmap m_bmpDisabled;
    COLORREF m_crNormal = 0xFFFFFF;
    COLORREF m_crHover = 0xFFFF00;
    COLORREF m_crPressed = 0xFF00FF;
    COLORREF m_crDisabled = 0x00FFFF;
    int m_nAlign = 1;   // 0 left, 1 centred, 2 right (DT_LEFT, DT_CENTER, DT_RIGHT)
    int m_nMargin = 0;  // kept free at the aligned side
    bool m_bHover = false;
    DECLARE_MESSAGE_MAP()
};

// A colour as "#RRGGBB", for HTML tooltip texts.
CString ColorToHtml(COLORREF colour);
