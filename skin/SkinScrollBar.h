#pragma once
// The skinned scroll bar: takes over the look and the mouse handling of a
// window's own (non-client) scroll bars, drawing them from cells of one skin
// bitmap and turning presses, held buttons and thumb drags into the usual
// WM_VSCROLL / WM_HSCROLL messages sent to the window itself. The window is
// subclassed (8-bit window functions) and keeps its record under the
// property "PROP_SkinSB" until WM_NCDESTROY.
#include <windows.h>

// Auto-repeat of a held arrow or page part.
const UINT_PTR SKINSB_TIMER_DELAY = 60000;  // 400 ms after the press
const UINT_PTR SKINSB_TIMER_REPEAT = 60001; // then every 50 ms

// Item codes: a part, plus SB_ITEM_VERT for the vertical bar.
enum {
    SB_PART_ARROW1 = 1,
    SB_PART_ARROW2 = 2,
    SB_PART_THUMB = 3,
    SB_PART_PAGE1 = 4,
    SB_PART_PAGE2 = 5,
    SB_ITEM_VERT = 0x10,
};

// Skins the window's bars with the bitmap, which stays the caller's and must
// outlive the window. FALSE (window unchanged) for a non-window, a null
// bitmap, a window already attached, or no memory.
BOOL WINAPI SkinScrollBar_Attach(HWND hwnd, HBITMAP skin);
// Gives the window its own procedure and bars back; FALSE when not attached.
BOOL WINAPI SkinScrollBar_Detach(HWND hwnd);
LRESULT CALLBACK SkinScrollBar_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// While the thumb of that bar (SB_VERT or SB_HORZ) is dragged: the full
// position the drag has reached (the scroll message carries only 16 bits).
BOOL WINAPI SkinScrollBar_GetTrackPos(HWND hwnd, int bar, int* pos);
