#pragma once
// Helpers for tests that drive real windows: pumping with a deadline and
// counting the process's GDI and USER objects.
#include <windows.h>

#include <functional>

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

// Live GDI objects of this process. The system count when it has one; where
// that call is not implemented (it answers 0), every handle slot of the
// process's GDI table is probed instead: a handle whose upper word is 0
// matches the slot's object of any generation.
inline DWORD CountGdiObjects()
{
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported) return reported;
    DWORD live = 0;
    for (UINT_PTR slot = 1; slot < 0x10000; ++slot)
        if (GetObjectType((HGDIOBJ)slot)) ++live;
    return live;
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
