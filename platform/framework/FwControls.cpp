/*
 * Gives the button, static and tooltip wrappers the behaviour that goes beyond a single control
 * message, namely reflected owner drawing and tooltip setup.
 */
#include "FwControls.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)
BEGIN_MESSAGE_MAP(CButton, CWnd)
END_MESSAGE_MAP()

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        *result = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

IMPLEMENT_DYNAMIC(CStatic, CWnd)
BEGIN_MESSAGE_MAP(CStatic, CWnd)
END_MESSAGE_MAP()

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // The initialiser runs once per process, on the first tooltip created.
    static const BOOL registered = [] {
        INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES };
        return InitCommonControlsEx(&icc);
    }();
    (void)registered;
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CRect(0, 0, 0, 0), parent, 0);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const wchar_t* text, LPCRECT rect, UINT_PTR id)
{
    TTTOOLINFOW info{};
    // The shorter V2 size is accepted by common controls before version 6 too, which reject the
    // full structure.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = wnd->GetSafeHwnd();
    info.uFlags = rect ? TTF_SUBCLASS : (TTF_IDISHWND | TTF_SUBCLASS);
    // A whole-window tool is identified by its window handle, so id counts only with a rectangle.
    info.uId = rect ? id : (UINT_PTR)info.hwnd;
    if (rect) info.rect = *rect;
    info.lpszText = const_cast<wchar_t*>(text ? text : L"");
    return (BOOL)SendMessage(TTM_ADDTOOLW, 0, (LPARAM)&info);
}
