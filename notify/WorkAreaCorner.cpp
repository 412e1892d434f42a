/*
 * Anchors a window to the bottom right corner of the primary monitor's work area.
 */
#include "WorkAreaCorner.h"

BOOL WorkAreaCorner_Place(CWnd& window, UINT flags)
{
    RECT work;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return FALSE;
    CRect client;
    window.GetClientRect(&client);
    // For example, 350 by 160 in a work area ending at 1920, 1040 is placed at 1565, 878.
    const int w = client.Width(), h = client.Height();
    // Never activated: the user keeps typing where he was.
    ::SetWindowPos(window.m_hWnd, HWND_TOPMOST, work.right - w - 5, work.bottom - h - 2, w, h,
                   SWP_NOOWNERZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}
