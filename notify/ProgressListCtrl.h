#pragma once
// The progress window's list. The window lives in the host's message loop,
// which never runs the framework's pre-translation, so the list hands its own
// messages to its tooltip as they arrive.
#include "ListCtrlProgress.h"

class CProgressListCtrl : public CListCtrlProgress {
public:
    BOOL PreTranslateMessage(MSG* msg) override { return CWnd::PreTranslateMessage(msg); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The tooltip picks the pointer and key messages it follows.
        MSG msg = {m_hWnd, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
        GetToolTip().RelayEvent(&msg);
        return CListCtrlProgress::WindowProc(message, wParam, lParam);
    }
};
