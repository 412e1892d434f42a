/*
 * Thin value classes that add no data to SIZE, POINT and RECT, so their addresses can go straight
 * to Win32 calls. A rectangle's right and bottom edges lie just outside it, which makes width and
 * height plain differences. Nothing keeps a rectangle normalised: the edges may cross until
 * NormalizeRect is called.
 */
#pragma once
// Point, size and rectangle values with the usual helpers, over the Win32 records.
#include <windows.h>
#include <utility>

class CSize : public SIZE {
public:
    CSize() { cx = 0; cy = 0; }
    CSize(int x, int y) { cx = x; cy = y; }
    CSize(SIZE s) { cx = s.cx; cy = s.cy; }
    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
};

// The lParam constructor sign-extends each half: 0xFFFE0005 gives x 5 and y -2, as happens left of
// or above the origin on several monitors.
class CPoint : public POINT {
public:
    CPoint() { x = 0; y = 0; }
    CPoint(int px, int py) { x = px; y = py; }
    CPoint(POINT p) { x = p.x; y = p.y; }
    // From a mouse message's lParam: signed 16-bit coordinates.
    explicit CPoint(LPARAM lParam) { x = (short)LOWORD(lParam); y = (short)HIWORD(lParam); }
    void Offset(int dx, int dy) { x += dx; y += dy; }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    operator LPPOINT() { return this; }
};

class CRect : public RECT {
public:
    CRect() { SetRectEmpty(); }
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) { CopyRect(&r); }
    // A null pointer gives the empty rectangle, through CopyRect.
    CRect(const RECT* r) { CopyRect(r); }
    // Position (10, 20) with size 30 by 40 gives the edges 10, 20, 40, 60.
    CRect(POINT topLeft, SIZE size) { left = topLeft.x; top = topLeft.y; right = left + size.cx; bottom = top + size.cy; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the half: edges 0 and 5 give 2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    bool IsRectEmpty() const { return ::IsRectEmpty(this) != FALSE; }
    // Stricter than IsRectEmpty: 5, 5, 5, 5 is empty but not null.
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool PtInRect(POINT p) const { return ::PtInRect(this, p) != FALSE; }

    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    void CopyRect(const RECT* r) { if (r) { left = r->left; top = r->top; right = r->right; bottom = r->bottom; } else SetRectEmpty(); }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    // Shifts all edges by the same distance, so the size is kept: 10, 10, 30, 40 moved to (0, 5)
    // becomes 0, 5, 20, 35.
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    // Each side moves, so the width grows by twice dx and the height by twice dy.
    void InflateRect(int dx, int dy) { left -= dx; top -= dy; right += dx; bottom += dy; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }
    void NormalizeRect() { if (left > right) std::swap(left, right); if (top > bottom) std::swap(top, bottom); }
    bool IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b) != FALSE; }
    // Win32 ignores an empty source here, so a union can be built up starting from an empty
    // rectangle.
    bool UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b) != FALSE; }

    bool operator==(const RECT& r) const { return ::EqualRect(this, &r) != FALSE; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
