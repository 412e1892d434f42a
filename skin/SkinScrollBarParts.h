#pragma once
// Inside the skinned scroll bar: the per-window record, the geometry of a bar
// and the drawing of its parts.
#include <windows.h>

#include "SkinScrollBar.h"

struct SKINSB_RECORD {
    HWND hwnd;
    SCROLLINFO horz;
    SCROLLINFO vert;
    WNDPROC prevProc;
    int leftBar;        // the vertical bar stands left of the client area
    int styleGuard;     // the scroll styles are off for a moment
    int leaveTracking;  // a non-client leave notice is pending
    int buttonHeld;
    int richEdit;
    int pressedItem;
    int dragPos;
    int grabOffset;
    int repeatCommand;  // scroll message (low word) and command (high word)
    int hotItem;
    HBITMAP skin;
};

// One bar, in screen coordinates; "along" is y for the vertical bar.
struct SkinSbGeometry {
    RECT bar;
    bool vertical;
    int start, end;                // the bar along
    int trackStart, trackEnd;      // between the arrows; empty when too short
    bool hasThumb;
    int thumbStart, thumbEnd;
    int thumbLength, freeTravel;
};

const int SKINSB_SIZE = 16;

SKINSB_RECORD* SkinScrollBar_Record(HWND hwnd);
// The window's current range, page and position; a drag keeps its own
// track position.
void SkinScrollBar_Refresh(SKINSB_RECORD* rec);
const SCROLLINFO& SkinScrollBar_Info(const SKINSB_RECORD* rec, bool vertical);
bool SkinScrollBar_HasThumb(const SCROLLINFO& si);
// Thumb length and offset into a track of length L, as the bar places it.
void SkinScrollBar_ThumbPlace(const SCROLLINFO& si, int trackLength, int* length, int* offset);
SkinSbGeometry SkinScrollBar_Geometry(const SKINSB_RECORD* rec, bool vertical);
RECT SkinScrollBar_SizeBox(const SKINSB_RECORD* rec);
RECT SkinScrollBar_ThumbRect(const SkinSbGeometry& g);
int SkinScrollBar_HitPart(const SkinSbGeometry& g, POINT p);
int SkinScrollBar_PartState(const SKINSB_RECORD* rec, int item);

// Drawing into a window DC; origin is the window's top-left in screen coordinates.
void SkinScrollBar_DrawBar(SKINSB_RECORD* rec, HDC dc, POINT origin, bool vertical);
void SkinScrollBar_DrawArrow(SKINSB_RECORD* rec, HDC dc, POINT origin, int item, int state);
void SkinScrollBar_DrawThumb(SKINSB_RECORD* rec, HDC dc, POINT origin, bool vertical, int state);
void SkinScrollBar_DrawSizeBox(SKINSB_RECORD* rec, HDC dc, POINT origin);
// Draws one item (arrow or thumb) now, in state (0: its own state).
void SkinScrollBar_DrawItem(SKINSB_RECORD* rec, int item, int state);
void SkinScrollBar_SetHot(SKINSB_RECORD* rec, int item, bool pressed);
