#include "PPToolTip.h"

BOOL CPPToolTip::Create(CWnd* parent, BOOL balloon)
{
    if (m_hWnd || !parent || !parent->m_hWnd) return FALSE;
    m_pParent = parent;
    m_bBalloon = balloon;
    const wchar_t* cls = AfxRegisterWndClass(CS_SAVEBITS, LoadCursor(nullptr, IDC_ARROW));
    if (!cls) return FALSE;
    // A pop-up's parent handle is its owner: the tip goes with the dialog.
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, cls, L"", WS_POPUP, CRect(0, 0, 0, 0),
                    parent, 0);
}

void CPPToolTip::RelayEvent(MSG* msg)
{
    if (!m_hWnd || !msg) return;
    // Without hot areas there is never a tip to show; a press hides any.
    switch (msg->message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
        if (IsWindowVisible()) ShowWindow(SW_HIDE);
        break;
    default:
        break;
    }
}
