#pragma once
// The progress window's list. The window lives in the host's message loop,
// which never runs the framework's pre-translation, so the list hands its own
// mouse and key messages to its tooltip as they arrive.
#include "ListCtrlProgress.h"

class CProgressListCtrl : public CListCtrlProgress {
public:
    BOOL PreTranslateMessage(MSG* msg) override { return CWnd::PreTranslateMessage(msg); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEWHEEL:
        case WM_KEYDOWN:
        case WM_MOUSELEAVE: {
            MSG msg = {m_hWnd, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
            GetToolTip().RelayEvent(&msg);
            break;
        }
        default:
            break;
        }
        return CListCtrlProgress::WindowProc(message, wParam, lParam);
    }
};
