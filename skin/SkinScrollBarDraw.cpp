// The skinned scroll bar's geometry and drawing.
#include <algorithm>

#include "SkinScrollBarParts.h"

namespace {
// Works out where the parts of a window's scroll bars lie and paints them from one skin bitmap.
// SkinScrollBar_Refresh copies the window's live scroll values into the record.
// SkinScrollBar_Geometry combines that copy with the client rectangle into screen coordinates,
// which both hit testing and drawing use, and the drawing functions shift them by the window
// origin just before blitting. Geometry never asks the window for scroll values, so Refresh has to
// run first when they may have changed: DrawItem does so itself, DrawBar leaves it to its caller.
const int S = SKINSB_SIZE;

// A rectangle in screen coordinates moved into window coordinates.
RECT ToWindow(RECT rc, POINT origin)
{
    OffsetRect(&rc, -origin.x, -origin.y);
    return rc;
}

// A piece of the bar from a to b along it, over its whole thickness.
RECT Span(const SkinSbGeometry& g, int a, int b)
{
    RECT rc = g.bar;
    if (g.vertical) { rc.top = a; rc.bottom = b; }
    else { rc.left = a; rc.right = b; }
    return rc;
}

// The skin selected into a memory DC for one drawing step.
struct SkinDC {
    HDC dc;
    HGDIOBJ old;
    // dc is declared before old and so is initialised first, which lets the select use it.
    explicit SkinDC(HDC target, HBITMAP skin) : dc(CreateCompatibleDC(target)), old(SelectObject(dc, skin)) {}
    // GDI allows a bitmap in only one DC at a time, so the skin is released here before the next
    // SkinDC can select it.
    ~SkinDC() { SelectObject(dc, old); DeleteDC(dc); }
};

void StretchChannel(SKINSB_RECORD* rec, HDC dc, POINT origin, const SkinSbGeometry& g, RECT span)
{
    // A span is empty when the thumb touches that end of the track.
    if (IsRectEmpty(&span)) return;
    const RECT rc = ToWindow(span, origin);
    SkinDC skin(dc, rec->skin);
    const int oldMode = SetStretchBltMode(dc, HALFTONE);
    // HALFTONE stretching needs the brush origin set again after the mode changes, or the pattern
    // may be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, skin.dc, 224, g.vertical ? 0 : 16, S, S,
               SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

} // namespace

SKINSB_RECORD* SkinScrollBar_Record(HWND hwnd) { return (SKINSB_RECORD*)GetPropA(hwnd, "PROP_SkinSB"); }

void SkinScrollBar_Refresh(SKINSB_RECORD* rec)
{
    const DWORD style = (DWORD)GetWindowLongA(rec->hwnd, GWL_STYLE);
    // The low four bits of an item number hold the part; SB_ITEM_VERT, tested below, tells which
    // bar it belongs to.
    const bool dragging = rec->buttonHeld && (rec->pressedItem & 0xF) == SB_PART_THUMB;
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        SCROLLINFO& si = bar == SB_VERT ? rec->vert : rec->horz;
        const DWORD needed = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
        const bool dragged = dragging && ((rec->pressedItem & SB_ITEM_VERT) != 0) == (bar == SB_VERT);
        // Saved before si is overwritten, because the position followed by a drag lives only in
        // the record.
        const int track = si.nTrackPos;
        SCROLLINFO now = { sizeof(now), SIF_ALL, 0, 0, 0, 0, 0 };
        // A bar that is switched off or cannot be read becomes all zeros, and a page of 0 means no
        // thumb.
        if (!(style & needed) || !GetScrollInfo(rec->hwnd, bar, &now)) now = SCROLLINFO{ sizeof(now), SIF_ALL, 0, 0, 0, 0, 0 };
        si = now;
        if (dragged) si.nTrackPos = track;
    }
}

const SCROLLINFO& SkinScrollBar_Info(const SKINSB_RECORD* rec, bool vertical) { return vertical ? rec->vert : rec->horz; }

bool SkinScrollBar_HasThumb(const SCROLLINFO& si) { return si.nPage != 0 && si.nMax > si.nMin; }

// With range 0 to 99, page 10 and a 200 pixel track, the thumb is 20 long and 180 pixels stay
// free. Position 45 of the 90 possible steps gives offset 90, and position 90 gives 180, flush
// with the end.
void SkinScrollBar_ThumbPlace(const SCROLLINFO& si, int trackLength, int* length, int* offset)
{
    const int range = si.nMax - si.nMin + 1;
    // The minimum of 10 can exceed a very short track, which makes free negative; the clamp on the
    // offset then yields 0.
    const int t = std::max(MulDiv((int)si.nPage, trackLength, range), 10);
    const int free = trackLength - t;
    // The divisor is the number of steps the position can move. When the page fills the range it
    // is 0, and the clamp below turns the -1 into offset 0.
    const int off = MulDiv(si.nPos - si.nMin, free, range - (int)si.nPage); // -1 on a zero divisor
    *length = t;
    *offset = std::max(0, std::min(off, std::max(free, 0)));
}

SkinSbGeometry SkinScrollBar_Geometry(const SKINSB_RECORD* rec, bool vertical)
{
    SkinSbGeometry g{};
    g.vertical = vertical;
    RECT client;
    GetClientRect(rec->hwnd, &client);
    MapWindowPoints(rec->hwnd, nullptr, (POINT*)&client, 2);
    const DWORD style = (DWORD)GetWindowLongA(rec->hwnd, GWL_STYLE);
    if (vertical) {
        // A bar that is switched off gets thickness 0, so its rectangle is empty; the drawing
        // functions test for that.
        const int thick = (style & WS_VSCROLL) ? S : 0;
        const int left = rec->leftBar ? client.left - thick : client.right;
        g.bar = RECT{ left, client.top, left + thick, client.bottom };
        g.start = client.top;
        g.end = client.bottom;
    } else {
        const int thick = (style & WS_HSCROLL) ? S : 0;
        g.bar = RECT{ client.left, client.bottom, client.right, client.bottom + thick };
        g.start = client.left;
        g.end = client.right;
    }
    g.trackStart = g.start + S;
    // A bar from 0 to 20 has its track start at 16, and 20 - 16 = 4 is raised to 16, leaving an
    // empty track.
    g.trackEnd = std::max(g.trackStart, g.end - S); // too short for a track: none
    const SCROLLINFO& si = SkinScrollBar_Info(rec, vertical);
    // Without a thumb the thumb fields keep the zeros from g{}, so hasThumb must be checked before
    // they are used.
    g.hasThumb = SkinScrollBar_HasThumb(si) && !IsRectEmpty(&g.bar);
    if (g.hasThumb) {
        int offset = 0;
        SkinScrollBar_ThumbPlace(si, g.trackEnd - g.trackStart, &g.thumbLength, &offset);
        g.freeTravel = g.trackEnd - g.trackStart - g.thumbLength;
        g.thumbStart = g.trackStart + offset;
        g.thumbEnd = g.thumbStart + g.thumbLength;
    }
    return g;
}

RECT SkinScrollBar_SizeBox(const SKINSB_RECORD* rec)
{
    const DWORD style = (DWORD)GetWindowLongA(rec->hwnd, GWL_STYLE);
    // The corner box exists only where both bars meet; otherwise the empty rectangle tells
    // DrawSizeBox to draw nothing.
    if ((style & (WS_VSCROLL | WS_HSCROLL)) != (WS_VSCROLL | WS_HSCROLL)) return RECT{ 0, 0, 0, 0 };
    RECT client;
    GetClientRect(rec->hwnd, &client);
    MapWindowPoints(rec->hwnd, nullptr, (POINT*)&client, 2);
    const int left = rec->leftBar ? client.left - S : client.right;
    return RECT{ left, client.bottom, left + S, client.bottom + S };
}

RECT SkinScrollBar_ThumbRect(const SkinSbGeometry& g)
{
    if (!g.hasThumb) return RECT{ 0, 0, 0, 0 };
    return Span(g, g.thumbStart, g.thumbEnd);
}

int SkinScrollBar_HitPart(const SkinSbGeometry& g, POINT p)
{
    if (p.x < g.bar.left || p.x > g.bar.right || p.y < g.bar.top || p.y > g.bar.bottom) return 0;
    const int c = g.vertical ? p.y : p.x;
    if (c < g.trackStart) return SB_PART_ARROW1;
    // Without a thumb, the track between the arrows belongs to no part and gives 0.
    if (g.hasThumb) {
        if (c > g.trackStart && c < g.thumbStart) return SB_PART_PAGE1;
        if (c >= g.thumbStart && c <= g.thumbEnd) return SB_PART_THUMB;
        if (c > g.thumbEnd && c < g.trackEnd) return SB_PART_PAGE2;
    }
    if (c >= g.trackEnd) return SB_PART_ARROW2;
    return 0;
}

// Gives 0 for normal, 1 for hot and 2 for hot with the button held; drawing multiplies this by the
// cell size to pick the picture.
int SkinScrollBar_PartState(const SKINSB_RECORD* rec, int item)
{
    if (!item || item != rec->hotItem) return 0;
    return rec->buttonHeld ? 2 : 1;
}

void SkinScrollBar_DrawArrow(SKINSB_RECORD* rec, HDC dc, POINT origin, int item, int state)
{
    const bool vertical = (item & SB_ITEM_VERT) != 0;
    const int part = item & 0xF;
    const SkinSbGeometry g = SkinScrollBar_Geometry(rec, vertical);
    if (IsRectEmpty(&g.bar)) return;
    if (state == 0) state = SkinScrollBar_PartState(rec, item);
    const RECT span = ToWindow(part == SB_PART_ARROW1 ? Span(g, g.start, std::min(g.trackStart, g.end))
                                                      : Span(g, std::max(g.trackEnd, g.start), g.end),
                               origin);
    // Each state is one cell further right: the second arrow when pressed is at 64 + 2 * 16 = 96.
    const int cellX = (part == SB_PART_ARROW1 ? 0 : 64) + S * state;
    SkinDC skin(dc, rec->skin);
    BitBlt(dc, span.left, span.top, span.right - span.left, span.bottom - span.top, skin.dc, cellX, vertical ? 0 : 16,
           SRCCOPY);
}

void SkinScrollBar_DrawThumb(SKINSB_RECORD* rec, HDC dc, POINT origin, bool vertical, int state)
{
    const SkinSbGeometry g = SkinScrollBar_Geometry(rec, vertical);
    if (IsRectEmpty(&g.bar) || !g.hasThumb) return;
    // The minimum thumb length does not fit here, so the track is painted as bare channel.
    if (g.thumbLength > g.trackEnd - g.trackStart) {
        StretchChannel(rec, dc, origin, g, Span(g, g.trackStart, g.trackEnd));
        return;
    }
    StretchChannel(rec, dc, origin, g, Span(g, g.trackStart, g.thumbStart));
    StretchChannel(rec, dc, origin, g, Span(g, g.thumbEnd, g.trackEnd));

    // The thumb image: caps, middle bands and the grip, along the bar.
    const int n = g.thumbLength;
    const int w = vertical ? S : n, h = vertical ? n : S;
    HDC mem = CreateCompatibleDC(dc);
    // Made compatible with dc rather than mem, since a new memory DC holds a monochrome bitmap and
    // would give a monochrome image.
    HBITMAP image = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldImage = SelectObject(mem, image);
    const RECT all = { 0, 0, w, h };
    SetBkColor(mem, 0xFFFFFF);
    // An opaque text call without text just fills the rectangle with the background colour.
    ExtTextOutA(mem, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    {
        SkinDC skin(dc, rec->skin);
        const int row = vertical ? 0 : 16;
        const int thumbX = 128 + S * state, gripX = 176 + S * state;
        // Copies `length` pixels of a cell from `from` along it to `to` along the thumb.
        auto copy = [&](int cellX, int from, int to, int length) {
            if (vertical) BitBlt(mem, 0, to, S, length, skin.dc, cellX, row + from, SRCCOPY);
            else BitBlt(mem, to, 0, length, S, skin.dc, cellX + from, row, SRCCOPY);
        };
        // Bands of 8 may run past the start of the end cap, so the caps must be copied afterwards.
        // For n = 30 the bands start at 4, 12 and 20; the last reaches 27 and the cap covers 26 to
        // 29.
        if (n - 4 > 4)
            for (int offset = 4; offset < n - 4; offset += 8) copy(thumbX, 4, offset, 8);
        copy(thumbX, 0, 0, 4);
        copy(thumbX, 12, n - 4, 4);
        // The grip needs room between the caps: at n = 25 it covers 4 to 19, and the end cap
        // begins at 21.
        if (n > 24) copy(gripX, 0, (n - S) / 2, S);
    }
    const RECT rc = ToWindow(SkinScrollBar_ThumbRect(g), origin);
    BitBlt(dc, rc.left, rc.top, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldImage);
    DeleteObject(image);
    DeleteDC(mem);
}

void SkinScrollBar_DrawSizeBox(SKINSB_RECORD* rec, HDC dc, POINT origin)
{
    const RECT box = SkinScrollBar_SizeBox(rec);
    if (IsRectEmpty(&box)) return;
    const RECT rc = ToWindow(box, origin);
    SkinDC skin(dc, rec->skin);
    BitBlt(dc, rc.left, rc.top, S, S, skin.dc, rec->leftBar ? 16 : 0, 32, SRCCOPY);
}

void SkinScrollBar_DrawBar(SKINSB_RECORD* rec, HDC dc, POINT origin, bool vertical)
{
    const SkinSbGeometry g = SkinScrollBar_Geometry(rec, vertical);
    if (IsRectEmpty(&g.bar)) return;
    const RECT thumb = SkinScrollBar_ThumbRect(g);
    const int vert = vertical ? SB_ITEM_VERT : 0;
    int saved = 0;
    if (!IsRectEmpty(&thumb) && g.hasThumb) {
        SkinScrollBar_DrawThumb(rec, dc, origin, vertical, SkinScrollBar_PartState(rec, SB_PART_THUMB | vert));
        saved = SaveDC(dc);
        const RECT rc = ToWindow(thumb, origin);
        // Keeps the channel, stretched over the whole track below, from painting over the finished
        // thumb.
        ExcludeClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
    }
    StretchChannel(rec, dc, origin, g, Span(g, g.trackStart, g.trackEnd));
    // The exclusion must end before the arrows are drawn, because a thumb longer than its track
    // reaches into the second arrow.
    if (saved) RestoreDC(dc, saved);
    SkinScrollBar_DrawArrow(rec, dc, origin, SB_PART_ARROW1 | vert, 0);
    SkinScrollBar_DrawArrow(rec, dc, origin, SB_PART_ARROW2 | vert, 0);
}

void SkinScrollBar_DrawItem(SKINSB_RECORD* rec, int item, int state)
{
    const int part = item & 0xF;
    if (part != SB_PART_ARROW1 && part != SB_PART_ARROW2 && part != SB_PART_THUMB) return;
    // The bars lie outside the client area, so a client DC could not reach them.
    HDC dc = GetWindowDC(rec->hwnd);
    if (!dc) return;
    RECT window;
    GetWindowRect(rec->hwnd, &window);
    const POINT origin = { window.left, window.top };
    SkinScrollBar_Refresh(rec);
    // DrawThumb takes its state literally, so 0 is resolved here; DrawArrow resolves it itself.
    if (part == SB_PART_THUMB) SkinScrollBar_DrawThumb(rec, dc, origin, (item & SB_ITEM_VERT) != 0, state ? state : SkinScrollBar_PartState(rec, item));
    else SkinScrollBar_DrawArrow(rec, dc, origin, item, state);
    ReleaseDC(rec->hwnd, dc);
}

void SkinScrollBar_SetHot(SKINSB_RECORD* rec, int item, bool pressed)
{
    const int old = rec->hotItem;
    // Set before any drawing: the old item is drawn with state 0, and PartState finds it normal
    // only once hotItem has moved on.
    rec->hotItem = item;
    if (old == item && !pressed) return;
    if (old && old != item) SkinScrollBar_DrawItem(rec, old, 0);
    if (item) SkinScrollBar_DrawItem(rec, item, pressed ? 2 : 1);
}
