#pragma once
// The link label: a text static drawn transparently in a link colour (and
// underlined unless told otherwise), in a hover colour while the pointer is
// over it, with the hand pointer; a click opens its link target or, with
// opening turned off, reaches the parent as a click of the label's id.
#include "Framework.h"

// A link target that knows how to open itself.
class CHyperlink : public CString {
public:
    CHyperlink(LPCWSTR target = nullptr) : CString(target) {}
    virtual ~CHyperlink() {}
    // Opens the target with the shell's "open"; an empty target does
    // nothing and gives null.
    virtual HINSTANCE Navigate();
};

class CStaticLink : public CStatic {
    DECLARE_DYNAMIC(CStaticLink)
public:
    CStaticLink(LPCWSTR lpLink = nullptr, BOOL bDeleteOnDestroy = FALSE);
    ~CStaticLink() override;

    // No repaint: set before the label is first shown.
    void SetLinkColors(COLORREF normal, COLORREF second, COLORREF hover);
    // Takes effect only before the first colouring, which makes the font.
    void SetUnderline(BOOL underline) { m_bUnderline = underline; }
    void SetNavigateOnClick(BOOL navigate) { m_bNavigate = navigate; }
    BOOL IsHover() const { return m_bHover; }
    COLORREF GetCurrentColor() const { return m_color; }
    CHyperlink& GetLink() { return m_link; }

    // The process-wide hand cursor of every label (null until one needs it).
    static HCURSOR GetLinkCursor();

    static const UINT_PTR kHoverTimer = 1;
    static const UINT kLeavePollMs = 100;

protected:
    void PostNcDestroy() override;
    LRESULT OnNcHitTest(CPoint point);
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnTimer(UINT_PTR id);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonUp(UINT flags, CPoint point);

    CHyperlink m_link;
    COLORREF m_color = 0;
    COLORREF m_colorUnvisited = 0;
    COLORREF m_colorVisited = 0x800080;
    COLORREF m_colorHover = 0xED850A;
    CFont m_font;
    BOOL m_bDeleteOnDestroy;
    BOOL m_bHover = FALSE;
    UINT_PTR m_nTimerID = kHoverTimer;
    BOOL m_bNavigate = TRUE;
    BOOL m_bUnderline = TRUE;
    HBRUSH m_hBackBrush;
    DECLARE_MESSAGE_MAP()
};
