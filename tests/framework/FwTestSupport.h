#pragma once
// Helpers for tests that drive real windows: pumping with a deadline and
// counting the process's GDI and USER objects.
#include <windows.h>

#include <functional>

#include "GdiCount.h"

// Pumps this thread's messages until done() holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) { PostQuitMessage((int)msg.wParam); return done(); }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

inline void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

inline BOOL CALLBACK CountOneWindow(HWND, LPARAM p)
{
    ++*(int*)p;
    return TRUE;
}

// Top-level windows of this thread (tooltips and other pop-ups included).
inline int ThreadWindowCount()
{
    int n = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountOneWindow, (LPARAM)&n);
    return n;
}
