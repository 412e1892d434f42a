// The skinned scroll bar: attaching, detaching and the replacement window
// procedure (frame, hit testing, presses, repeat timers, thumb drags).
#include <algorithm>

#include "SkinScrollBarParts.h"

namespace {

// Attach stores the record under this name and also tests it to refuse a second attach; Detach
// removes it.
const char kProp[] = "PROP_SkinSB";
// Moves and resizes nothing, but SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, so
// the room for the bars is worked out anew.
const UINT kFrameChanged = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
const DWORD kScrollStyles = WS_HSCROLL | WS_VSCROLL;

// The casts to short keep the sign: on a monitor left of the primary one x can be 0xFFF6, which
// must become -10 and not 65526.
POINT PointOf(LPARAM lParam) { return POINT{ (short)LOWORD(lParam), (short)HIWORD(lParam) }; }
POINT MessagePoint() { return PointOf((LPARAM)GetMessagePos()); }
int Along(const SkinSbGeometry& g, POINT p) { return g.vertical ? p.y : p.x; }
UINT ScrollMessage(bool vertical) { return vertical ? WM_VSCROLL : WM_HSCROLL; }
bool IsVertical(int item) { return (item & SB_ITEM_VERT) != 0; }

// Sent, not posted: the window has handled the scroll when this returns, so a later refresh can
// see its new position. The zero lParam marks a window's own bar rather than a scroll bar control.
void SendScroll(SKINSB_RECORD* rec, bool vertical, WORD command, WORD pos = 0)
{
    SendMessageA(rec->hwnd, ScrollMessage(vertical), MAKEWPARAM(command, pos), 0);
}

// Calls the previous procedure with the scroll styles taken off, so that it
// computes and paints the frame as if the window had no bars.
LRESULT CallWithoutBars(SKINSB_RECORD* rec, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LONG style = GetWindowLongA(rec->hwnd, GWL_STYLE);
    if (!(style & kScrollStyles)) return CallWindowProcA(rec->prevProc, rec->hwnd, message, wParam, lParam);
    // SetWindowLongA sends WM_STYLECHANGED before it returns, and the guard makes OnStyleChanged
    // swallow it. Without it the previous procedure would be told of style changes that last for
    // one call.
    rec->styleGuard = 1;
    SetWindowLongA(rec->hwnd, GWL_STYLE, style & ~(LONG)kScrollStyles);
    const LRESULT result = CallWindowProcA(rec->prevProc, rec->hwnd, message, wParam, lParam);
    SetWindowLongA(rec->hwnd, GWL_STYLE, style);
    rec->styleGuard = 0;
    return result;
}

// HTVSCROLL, HTHSCROLL, HTGROWBOX, or 0.
LRESULT HitCode(SKINSB_RECORD* rec, POINT p)
{
    // The point is in screen coordinates. The order decides where rectangles would overlap:
    // vertical bar, horizontal bar, then size box.
    const SkinSbGeometry v = SkinScrollBar_Geometry(rec, true);
    if (PtInRect(&v.bar, p)) return HTVSCROLL;
    const SkinSbGeometry h = SkinScrollBar_Geometry(rec, false);
    if (PtInRect(&h.bar, p)) return HTHSCROLL;
    const RECT box = SkinScrollBar_SizeBox(rec);
    if (PtInRect(&box, p)) return HTGROWBOX;
    return 0;
}

// Paints the bars the style asks for, over whatever the previous procedure drew. Hit tests use
// screen points while a window DC starts at the window's corner, so that corner goes along as the
// origin.
void DrawFrame(SKINSB_RECORD* rec)
{
    HDC dc = GetWindowDC(rec->hwnd);
    if (!dc) return;
    RECT window;
    GetWindowRect(rec->hwnd, &window);
    const POINT origin = { window.left, window.top };
    const LONG style = GetWindowLongA(rec->hwnd, GWL_STYLE);
    SkinScrollBar_Refresh(rec);
    if (style & WS_VSCROLL) SkinScrollBar_DrawBar(rec, dc, origin, true);
    if (style & WS_HSCROLL) SkinScrollBar_DrawBar(rec, dc, origin, false);
    if (style & kScrollStyles) SkinScrollBar_DrawSizeBox(rec, dc, origin);
    ReleaseDC(rec->hwnd, dc);
}

LRESULT OnNcCalcSize(SKINSB_RECORD* rec, WPARAM wParam, LPARAM lParam)
{
    const LONG style = GetWindowLongA(rec->hwnd, GWL_STYLE);
    const LRESULT result = CallWithoutBars(rec, WM_NCCALCSIZE, wParam, lParam);
    // With wParam TRUE, lParam points to NCCALCSIZE_PARAMS, whose first member is the new window
    // rectangle, so this cast serves both forms of the message.
    RECT* rc = (RECT*)lParam;
    if (!rc) return result;
    // The previous procedure left no room for bars, so it is taken off here. A client area no
    // larger than a bar is left whole, which keeps it from turning negative.
    if ((style & WS_HSCROLL) && rc->bottom - rc->top > SKINSB_SIZE) rc->bottom -= SKINSB_SIZE;
    if ((style & WS_VSCROLL) && rc->right - rc->left > SKINSB_SIZE) {
        if (rec->leftBar) rc->left += SKINSB_SIZE;
        else rc->right -= SKINSB_SIZE;
    }
    return result;
}

LRESULT OnPaintFrame(SKINSB_RECORD* rec, UINT message, WPARAM wParam)
{
    if (!IsWindowVisible(rec->hwnd)) return 0;
    // The previous procedure paints first; the other way round its frame would cover the skinned
    // bars.
    const LRESULT result = CallWithoutBars(rec, message, wParam, 0);
    DrawFrame(rec);
    return result;
}

// The bar under a hit code, with a thumb; null otherwise.
bool BarFor(SKINSB_RECORD* rec, WPARAM hit, SkinSbGeometry* g)
{
    if (hit != HTVSCROLL && hit != HTHSCROLL) return false;
    // Callers rely on this refresh: the geometry and the scroll info they read next are up to
    // date.
    SkinScrollBar_Refresh(rec);
    *g = SkinScrollBar_Geometry(rec, hit == HTVSCROLL);
    return g->hasThumb;
}

LRESULT OnNcMouseMove(SKINSB_RECORD* rec, WPARAM wParam, LPARAM lParam)
{
    // A tracking request ends with the one WM_NCMOUSELEAVE it delivers, which clears the flag, so
    // the next move asks again. During a press the capture governs the mouse and no request is
    // made.
    if (!rec->leaveTracking && !rec->buttonHeld) {
        TRACKMOUSEEVENT track = { sizeof(track), TME_LEAVE | TME_NONCLIENT, rec->hwnd, 0 };
        rec->leaveTracking = TrackMouseEvent(&track) ? 1 : 0;
    }
    if (wParam == HTGROWBOX) {
        SkinScrollBar_SetHot(rec, 0, false);
    } else if (wParam == HTHSCROLL || wParam == HTVSCROLL) {
        SkinSbGeometry g;
        if (!BarFor(rec, wParam, &g)) return 0;
        const int part = SkinScrollBar_HitPart(g, PointOf(lParam));
        if (!part) return 0;
        const int item = part | (g.vertical ? SB_ITEM_VERT : 0);
        // SetHot runs only when the part changes, so moving within one part does not redraw it.
        if (item != rec->hotItem) SkinScrollBar_SetHot(rec, item, false);
    }
    return CallWindowProcA(rec->prevProc, rec->hwnd, WM_NCMOUSEMOVE, wParam, lParam);
}

// Starts a press on a part. The thumb just records where it was gripped; an arrow or page part
// scrolls one step at once and arms the delay timer. The capture then routes moves and the release
// to the window as client messages, which OnMouseMove and EndPress handle.
void BeginPress(SKINSB_RECORD* rec, const SkinSbGeometry& g, int item, POINT p)
{
    const int part = item & 0xF;
    if (part == SB_PART_THUMB) {
        SCROLLINFO& si = g.vertical ? rec->vert : rec->horz;
        si.nTrackPos = si.nPos;
        // The distance from the thumb's start to the pointer; TrackThumb subtracts it, so the
        // thumb does not jump to the pointer. Pressing at 130 on a thumb starting at 120 gives 10.
        rec->grabOffset = Along(g, p) - g.thumbStart;
    } else {
        // The LINEUP and PAGEUP codes have the same values as their left and right counterparts,
        // so one choice serves both bars.
        const WORD command = part == SB_PART_ARROW1 ? SB_LINEUP
                             : part == SB_PART_ARROW2 ? SB_LINEDOWN
                             : part == SB_PART_PAGE1 ? SB_PAGEUP
                                                     : SB_PAGEDOWN;
        // Message in the low word, command in the high word; OnTimer takes the command from the
        // high word.
        rec->repeatCommand = (int)MAKELONG(ScrollMessage(g.vertical), command);
        SendScroll(rec, g.vertical, command);
        SetTimer(rec->hwnd, SKINSB_TIMER_DELAY, 400, nullptr);
    }
    rec->pressedItem = item;
    rec->buttonHeld = 1;
    SkinScrollBar_SetHot(rec, item, true);
    SetCapture(rec->hwnd);
}

LRESULT OnNcLButtonDown(SKINSB_RECORD* rec, WPARAM wParam, LPARAM lParam)
{
    if (wParam != HTHSCROLL && wParam != HTVSCROLL)
        return CallWindowProcA(rec->prevProc, rec->hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
    SkinSbGeometry g;
    if (!BarFor(rec, wParam, &g)) return 0;
    const POINT p = PointOf(lParam);
    const int part = SkinScrollBar_HitPart(g, p);
    if (!part) return 0;
    // Gives the drag a valid position from the start: EndPress sends dragPos even when the thumb
    // was never moved.
    rec->dragPos = SkinScrollBar_Info(rec, g.vertical).nPos;
    const int item = part | (g.vertical ? SB_ITEM_VERT : 0);
    rec->hotItem = item;
    BeginPress(rec, g, item, p);
    return 0;
}

void TrackThumb(SKINSB_RECORD* rec, POINT p)
{
    const bool vertical = IsVertical(rec->pressedItem);
    const SkinSbGeometry g = SkinScrollBar_Geometry(rec, vertical);
    SCROLLINFO& si = vertical ? rec->vert : rec->horz;
    const int range = si.nMax - si.nMin + 1;
    const int free = g.freeTravel;
    if (free <= 0 || range <= 0) return;
    // Clamped to the track, so a pointer dragged past either end holds the thumb at that end.
    const int distance = std::max(0, std::min(Along(g, p) - rec->grabOffset - g.trackStart, free));
    // With nMin 0, nMax 99, nPage 10 and 180 pixels of travel, a distance of 90 gives 90 * 90 /
    // 180 = 45, and the full 180 gives 90, the last position that still shows a full page.
    const int pos = si.nMin + MulDiv(distance, range - (int)si.nPage, free);
    if (pos == si.nPos) return;
    si.nTrackPos = pos;
    // Set before the message goes out, so the window can call SkinScrollBar_GetTrackPos while
    // handling it. The message itself wraps at 16 bits: 70000 arrives as 4464.
    rec->dragPos = pos;
    SendScroll(rec, vertical, rec->richEdit ? SB_THUMBPOSITION : SB_THUMBTRACK, (WORD)pos);
}

LRESULT OnMouseMove(SKINSB_RECORD* rec, WPARAM wParam, LPARAM lParam)
{
    if (!rec->buttonHeld || !(wParam & MK_LBUTTON))
        return CallWindowProcA(rec->prevProc, rec->hwnd, WM_MOUSEMOVE, wParam, lParam);
    // WM_MOUSEMOVE carries client coordinates, but the geometry is compared with screen points,
    // hence the message's screen position.
    const POINT p = MessagePoint();
    SkinScrollBar_Refresh(rec);
    // A thumb drag goes on wherever the pointer is; the other parts need it to be over them.
    if ((rec->pressedItem & 0xF) == SB_PART_THUMB) {
        TrackThumb(rec, p);
        return 0;
    }
    const LRESULT hit = HitCode(rec, p);
    if (hit == HTVSCROLL || hit == HTHSCROLL) {
        const SkinSbGeometry g = SkinScrollBar_Geometry(rec, hit == HTVSCROLL);
        // If no part is hit, this is 0 or SB_ITEM_VERT alone, which never equals a pressed item.
        const int item = SkinScrollBar_HitPart(g, p) | (g.vertical ? SB_ITEM_VERT : 0);
        if (item == rec->pressedItem) {
            // Making the pressed part hot again also resumes the repeat, since OnTimer scrolls
            // only while hotItem equals pressedItem.
            SkinScrollBar_SetHot(rec, rec->pressedItem, true);
            return 0;
        }
    }
    SkinScrollBar_SetHot(rec, 0, false); // off the part: drawn normal, repeat paused
    return 0;
}

// Ends a press or a drag: by the release, or when the capture is lost.
void EndPress(SKINSB_RECORD* rec, bool release)
{
    const int item = rec->pressedItem;
    const bool vertical = IsVertical(item);
    rec->buttonHeld = 0; // before the capture goes, which reports back here
    if (release && GetCapture() == rec->hwnd) ReleaseCapture();
    // Either timer may be running, depending on how long the button was held.
    KillTimer(rec->hwnd, SKINSB_TIMER_DELAY);
    KillTimer(rec->hwnd, SKINSB_TIMER_REPEAT);
    if ((item & 0xF) == SB_PART_THUMB) {
        // pressedItem is still set here, so a handler of this final message can still get the full
        // position from SkinScrollBar_GetTrackPos.
        SendScroll(rec, vertical, SB_THUMBPOSITION, (WORD)rec->dragPos);
        SendScroll(rec, vertical, SB_ENDSCROLL);
        SkinScrollBar_Refresh(rec);
        const SkinSbGeometry g = SkinScrollBar_Geometry(rec, vertical);
        const int part = SkinScrollBar_HitPart(g, MessagePoint());
        // The window may have scrolled and moved its thumb, so the part under the pointer is
        // looked up afresh.
        rec->hotItem = part ? (part | (vertical ? SB_ITEM_VERT : 0)) : 0;
    } else {
        SendScroll(rec, vertical, SB_ENDSCROLL);
    }
    rec->grabOffset = 0;
    rec->repeatCommand = 0;
    rec->pressedItem = 0;
    // After a lost capture the pointer may be anywhere, so no part stays highlighted.
    if (!release) rec->hotItem = 0;
    DrawFrame(rec);
}

LRESULT OnTimer(SKINSB_RECORD* rec, WPARAM id, LPARAM lParam)
{
    if (id == SKINSB_TIMER_DELAY) {
        // Windows timers recur until killed, so the 400 ms one is stopped as soon as it has handed
        // over to the 50 ms one.
        KillTimer(rec->hwnd, SKINSB_TIMER_DELAY);
        SetTimer(rec->hwnd, SKINSB_TIMER_REPEAT, 50, nullptr);
        return 0;
    }
    if (id != SKINSB_TIMER_REPEAT) return CallWindowProcA(rec->prevProc, rec->hwnd, WM_TIMER, id, lParam);
    if (!rec->pressedItem) {
        KillTimer(rec->hwnd, SKINSB_TIMER_REPEAT);
        return 0;
    }
    // The timer keeps running while the pointer is off the part, so scrolling resumes when it
    // returns.
    if (rec->pressedItem != rec->hotItem) return 0;
    const WORD command = HIWORD(rec->repeatCommand);
    const bool vertical = IsVertical(rec->pressedItem);
    if (command == SB_PAGEUP || command == SB_PAGEDOWN) {
        SkinScrollBar_Refresh(rec);
        const SkinSbGeometry g = SkinScrollBar_Geometry(rec, vertical);
        const int c = Along(g, MessagePoint());
        // Paging stops once the thumb reaches the pointer. With the pointer at 120, a page down
        // repeats while the thumb ends at 100 and stops once it ends at 130.
        const bool goOn = command == SB_PAGEUP ? c < g.thumbStart : c > g.thumbEnd;
        if (!goOn) {
            KillTimer(rec->hwnd, SKINSB_TIMER_REPEAT);
            return 0;
        }
    }
    SendScroll(rec, vertical, command);
    return 0;
}

LRESULT OnStyleChanged(SKINSB_RECORD* rec, WPARAM wParam, LPARAM lParam)
{
    // The change comes from CallWithoutBars, which puts the style back itself.
    if (rec->styleGuard) return 0;
    if (wParam == (WPARAM)GWL_EXSTYLE && lParam) {
        const int left = (((const STYLESTRUCT*)lParam)->styleNew & WS_EX_LEFTSCROLLBAR) ? 1 : 0;
        if (left != rec->leftBar) {
            rec->leftBar = left;
            // Recalculates the frame so that OnNcCalcSize reserves the room on the other side.
            SetWindowPos(rec->hwnd, nullptr, 0, 0, 0, 0, kFrameChanged);
        }
    }
    return CallWindowProcA(rec->prevProc, rec->hwnd, WM_STYLECHANGED, wParam, lParam);
}

} // namespace

BOOL WINAPI SkinScrollBar_Attach(HWND hwnd, HBITMAP skin)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A second attach would store this same window procedure as the previous one, and forwarding a
    // message would then call itself without end.
    if (GetPropA(hwnd, kProp)) return FALSE;
    if (!skin) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SKINSB_RECORD* rec = (SKINSB_RECORD*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(SKINSB_RECORD));
    if (!rec) return FALSE;
    rec->hwnd = hwnd;
    rec->horz.cbSize = rec->vert.cbSize = sizeof(SCROLLINFO);
    rec->horz.fMask = rec->vert.fMask = SIF_ALL;
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    // Takes over range, page and position for the bars the window has; the info of a missing bar
    // stays empty.
    if (style & WS_HSCROLL) GetScrollInfo(hwnd, SB_HORZ, &rec->horz);
    if (style & WS_VSCROLL) GetScrollInfo(hwnd, SB_VERT, &rec->vert);
    rec->leftBar = (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) ? 1 : 0;
    rec->skin = skin;
    char cls[256] = "";
    GetClassNameA(hwnd, cls, 255);
    // Compared without regard to case. TrackThumb sends these classes SB_THUMBPOSITION during a
    // drag in place of SB_THUMBTRACK.
    rec->richEdit = (lstrcmpiA(cls, "RichEdit20A") == 0 || lstrcmpiA(cls, "RichEdit20W") == 0) ? 1 : 0;
    // Stored before the procedure is replaced, because SkinScrollBar_WndProc finds its record by
    // the window and without one falls back to DefWindowProcA.
    if (!SetPropA(hwnd, kProp, (HANDLE)rec)) {
        LocalFree(rec);
        return FALSE;
    }
    // The returned value can be a handle instead of a plain address, which is why it is called
    // through CallWindowProcA.
    rec->prevProc = (WNDPROC)SetWindowLongA(hwnd, GWL_WNDPROC, (LONG)(LONG_PTR)&SkinScrollBar_WndProc);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, kFrameChanged);
    return TRUE;
}

BOOL WINAPI SkinScrollBar_Detach(HWND hwnd)
{
    SKINSB_RECORD* rec = SkinScrollBar_Record(hwnd);
    if (!rec) return FALSE;
    SkinScrollBar_Refresh(rec);
    // Copied out because the record is freed before the window gets its scroll info back.
    SCROLLINFO vert = rec->vert, horz = rec->horz;
    vert.cbSize = horz.cbSize = sizeof(SCROLLINFO);
    vert.fMask = horz.fMask = SIF_ALL;
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    // The old procedure returns first, then the property goes, then the memory, so no message
    // reaches the skinned procedure with a freed record.
    SetWindowLongA(hwnd, GWL_WNDPROC, (LONG)(LONG_PTR)rec->prevProc);
    RemovePropA(hwnd, kProp);
    LocalFree(rec);
    // A bar the window does not have keeps nothing: its info was empty.
    if (style & WS_VSCROLL) {
        SetScrollInfo(hwnd, SB_VERT, &vert, TRUE);
        EnableScrollBar(hwnd, SB_VERT, ESB_ENABLE_BOTH);
    }
    if (style & WS_HSCROLL) {
        SetScrollInfo(hwnd, SB_HORZ, &horz, TRUE);
        EnableScrollBar(hwnd, SB_HORZ, ESB_ENABLE_BOTH);
    }
    return TRUE;
}

BOOL WINAPI SkinScrollBar_GetTrackPos(HWND hwnd, int bar, int* pos)
{
    const SKINSB_RECORD* rec = SkinScrollBar_Record(hwnd);
    if (!rec || !pos || (rec->pressedItem & 0xF) != SB_PART_THUMB) return FALSE;
    // Any bar value other than SB_VERT is taken as the horizontal bar. On FALSE, *pos is left
    // untouched.
    if (IsVertical(rec->pressedItem) != (bar == SB_VERT)) return FALSE;
    *pos = rec->dragPos;
    return TRUE;
}

LRESULT CALLBACK SkinScrollBar_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    SKINSB_RECORD* rec = SkinScrollBar_Record(hwnd);
    if (!rec) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
    case WM_NCPAINT:
        return OnPaintFrame(rec, message, wParam);
    case WM_STYLECHANGED:
        return OnStyleChanged(rec, wParam, lParam);
    case WM_NCDESTROY: {
        // The previous procedure sees the message first, since Detach frees the record that holds
        // its address.
        const LRESULT result = CallWindowProcA(rec->prevProc, hwnd, message, wParam, lParam);
        SkinScrollBar_Detach(hwnd);
        return result;
    }
    case WM_NCCALCSIZE:
        return OnNcCalcSize(rec, wParam, lParam);
    case WM_NCHITTEST: {
        SkinScrollBar_Refresh(rec);
        // The code returned here comes back as wParam of the non-client mouse messages, where it
        // selects the bar.
        const LRESULT hit = HitCode(rec, PointOf(lParam));
        return hit ? hit : CallWindowProcA(rec->prevProc, hwnd, message, wParam, lParam);
    }
    case WM_NCMOUSEMOVE:
        return OnNcMouseMove(rec, wParam, lParam);
    case WM_NCLBUTTONDOWN:
        return OnNcLButtonDown(rec, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK:
        return 0;
    case WM_TIMER:
        return OnTimer(rec, wParam, lParam);
    case WM_MOUSEMOVE:
        return OnMouseMove(rec, wParam, lParam);
    case WM_LBUTTONUP:
        // A release that ends no press on a bar belongs to the window and is passed on.
        if (!rec->pressedItem || !rec->buttonHeld) break;
        EndPress(rec, true);
        return 0;
    case WM_CAPTURECHANGED:
        // The capture went elsewhere: the press ends as a release would.
        if (rec->buttonHeld && (HWND)lParam != hwnd) EndPress(rec, false);
        break;
    case WM_CANCELMODE:
        // A dialog or menu may be about to open: the press is ended and the message still goes on
        // to the window.
        if (rec->buttonHeld) EndPress(rec, true);
        break;
    case WM_NCMOUSELEAVE:
        rec->leaveTracking = 0;
        // During a press the highlight is left to OnMouseMove, which follows the captured pointer.
        if (!rec->buttonHeld) SkinScrollBar_SetHot(rec, 0, false);
        return 0;
    default:
        break;
    }
    return CallWindowProcA(rec->prevProc, hwnd, message, wParam, lParam);
}
