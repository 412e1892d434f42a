/*
 * Checks two drawing helpers by the pixels they leave behind. The CMyMemDC tests draw through it
 * inside an inner block, because the picture reaches the target when the object goes out of scope,
 * and then read a small black bitmap wrapped in TargetDC. The CStaticIcon tests paint a real
 * control on a white parent and compare its client area with a picture that DrawIconEx makes from
 * the same icon handle. One test needs no window: it watches the process's GDI object count to see
 * that icons are freed.
 */
#include <gtest/gtest.h>

#include "MyMemDC.h"
#include "SkinTestSupport.h"

namespace {

// A memory DC over a 100 x 80 bitmap, filled black.
struct TargetDC {
    CDC dc;
    CBitmap bitmap;
    HGDIOBJ old = nullptr;
    TargetDC()
    {
        CDC screen;
        screen.Attach(GetDC(nullptr));
        dc.CreateCompatibleDC(&screen);
        // Made from the screen DC, not from dc: a new memory DC holds a monochrome bitmap, and a
        // bitmap compatible with it would have lost the colours the tests look for.
        bitmap.CreateCompatibleBitmap(&screen, 100, 80);
        // Detach takes the handle away from the CDC object first, so that it goes back through
        // ReleaseDC and the destructor has nothing left to delete.
        ReleaseDC(nullptr, screen.Detach());
        old = ::SelectObject(dc.m_hDC, bitmap.m_hObject);
        dc.FillSolidRect(0, 0, 100, 80, RGB(0, 0, 0));
    }
    // Members are destroyed in reverse order, the bitmap before the DC, and GDI does not delete a
    // bitmap that is still selected. Putting the first one back frees it in time.
    ~TargetDC() { ::SelectObject(dc.m_hDC, old); }
};

TEST(MemDCTest, ImageLandsAtTheSameLogicalCoordinatesOfAShiftedTarget)
{
    TargetDC target;
    target.dc.SetWindowOrg(-20, -10); // logical (0, 0) is device (20, 10)
    target.dc.SetBkColor(RGB(0, 0, 255));
    {
        // The right and bottom edges are exclusive, so the area holds logical 10 to 59. That makes
        // (59, 59) its last pixel and (61, 30) an outside one in the cases below.
        CRect area(10, 10, 60, 60);
        CMyMemDC mem(&target.dc, &area, FALSE);
        // Covers logical 15 to 24 both ways, which is device 35 to 44 across and 25 to 34 down.
        // GetPixel takes logical points too, so a picture copied back without regard to the origin
        // would miss (20, 20).
        mem.FillSolidRect(15, 15, 10, 10, RGB(255, 0, 0));
        EXPECT_EQ(RGB(0, 0, 0), target.dc.GetPixel(20, 20)); // nothing reaches the target before the end
    }
    struct Case { int x, y; COLORREF want; } cases[] = {
        { 20, 20, RGB(255, 0, 0) },   // drawn
        { 11, 11, RGB(0, 0, 255) },   // the area's background: the target's background colour
        { 59, 59, RGB(0, 0, 255) },
        { 5, 5, RGB(0, 0, 0) },       // outside the area: untouched
        { 61, 30, RGB(0, 0, 0) },
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, target.dc.GetPixel(c.x, c.y)) << c.x << "," << c.y;
}

TEST(MemDCTest, PrintingTargetIsDrawnStraightAndKeepsItsHandles)
{
    TargetDC target;
    // Setting the flag by hand makes the target count as a printer DC without a printer. CMyMemDC
    // then works on the target's own handle, so pixels show up there at once and not only at the
    // end of the block.
    target.dc.m_bPrinting = TRUE;
    const HDC handle = target.dc.m_hDC;
    {
        CRect area(0, 0, 50, 50);
        CMyMemDC mem(&target.dc, &area, FALSE);
        EXPECT_EQ(handle, mem.m_hDC);
        EXPECT_TRUE(mem.IsPrinting());
        mem.FillSolidRect(5, 5, 5, 5, RGB(0, 255, 0));
        EXPECT_EQ(RGB(0, 255, 0), target.dc.GetPixel(6, 6));
    }
    // The shared handle must outlive the CMyMemDC: GetObjectType gives 0 for a deleted DC, and the
    // next line would notice another bitmap left selected.
    EXPECT_EQ((DWORD)OBJ_MEMDC, GetObjectType(handle));
    EXPECT_EQ(target.bitmap.m_hObject, GetCurrentObject(handle, OBJ_BITMAP));
    EXPECT_EQ(RGB(0, 255, 0), target.dc.GetPixel(6, 6));
}

TEST(MemDCTest, NoClipRectMeansTheClipBox)
{
    TargetDC target;
    target.dc.SetBkColor(RGB(9, 9, 9));
    HRGN clip = CreateRectRgn(30, 20, 40, 30);
    // SelectClipRgn works with a copy of the region, so the handle can be deleted straight away.
    SelectClipRgn(target.dc.m_hDC, clip);
    DeleteObject(clip);
    { CMyMemDC mem(&target.dc); }
    // GetPixel gives CLR_INVALID outside the clip region. Without lifting the clip, the check at
    // (25, 25), left of the region's 30 to 39, could not read the black it expects.
    SelectClipRgn(target.dc.m_hDC, nullptr);
    EXPECT_EQ(RGB(9, 9, 9), target.dc.GetPixel(35, 25));
    EXPECT_EQ(RGB(0, 0, 0), target.dc.GetPixel(25, 25));
}

// An icon static on a plain parent window.
struct IconHost {
    CWnd parent;
    CStaticIcon icon;
    explicit IconHost(int size)
    {
        parent.CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(0, nullptr, (HBRUSH)GetStockObject(WHITE_BRUSH)), L"",
                        WS_POPUP | WS_VISIBLE, CRect(50, 50, 250, 150), nullptr, 0);
        icon.Create(L"", WS_VISIBLE | SS_ICON, CRect(10, 10, 10 + size, 10 + size), &parent);
        icon.MoveWindow(10, 10, size, size); // SS_ICON controls size themselves
    }
};

// What DrawIconEx gives for the icon at that size, on white.
Pixels Reference(HICON icon, int size)
{
    CDC screen;
    screen.Attach(GetDC(nullptr));
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&screen, size, size);
    ReleaseDC(nullptr, screen.Detach());
    // Kept so that bmp can be taken out of the DC again before its destructor deletes it.
    HGDIOBJ old = ::SelectObject(mem.m_hDC, bmp.m_hObject);
    mem.FillSolidRect(0, 0, size, size, RGB(255, 255, 255));
    DrawIconEx(mem.m_hDC, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL | DI_COMPAT);
    ::SelectObject(mem.m_hDC, old);
    return ReadBitmap((HBITMAP)bmp.m_hObject);
}

TEST(StaticIconTest, IconIsStretchedOverTheClientArea)
{
    // The icon is loaded at 48 x 48 each time, so the three sizes cover shrinking, drawing as it
    // is and enlarging.
    for (int size : { 24, 48, 64 }) {
        IconHost host(size);
        host.icon.LoadIconFile(SkinFile(L"msgbox\\info.ico").c_str(), 48, 48);
        ASSERT_NE(nullptr, host.icon.GetLoadedIcon());
        host.icon.Invalidate();
        // The parent paints its white background first and the icon goes on top, the same order in
        // which Reference builds its picture.
        host.parent.UpdateWindow();
        host.icon.UpdateWindow();
        const Pixels shown = ReadClient(host.icon.m_hWnd);
        const Pixels want = Reference(host.icon.GetLoadedIcon(), size);
        ASSERT_EQ(size, shown.w);
        int differing = 0, nonWhite = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                differing += shown.at(x, y) != want.at(x, y);
                nonWhite += want.at(x, y) != RGB(255, 255, 255);
            }
        EXPECT_EQ(0, differing) << size;
        // Guards against two equally blank pictures passing as equal: at size 48 more than 576 of
        // the 2304 reference pixels must differ from white.
        EXPECT_GT(nonWhite, size * size / 4) << size; // the icon covers the control
    }
}

TEST(StaticIconTest, LoadingReplacesAndDestroysTheIcon)
{
    const DWORD before = CountGdiObjects();
    HICON first;
    {
        CStaticIcon icon; // no window: the destructor alone must free the icon
        icon.LoadIconFile(SkinFile(L"msgbox\\info.ico").c_str(), 48, 48);
        first = icon.GetLoadedIcon();
        ASSERT_NE(nullptr, first);
        icon.LoadIconFile(SkinFile(L"msgbox\\error.ico").c_str(), 48, 48);
        ICONINFO info{};
        // GetIconInfo fails on a handle that is no longer an icon, which shows that the second
        // load destroyed the first icon.
        EXPECT_FALSE(GetIconInfo(first, &info)); // destroyed
        EXPECT_NE(nullptr, icon.GetLoadedIcon());
        // A failed load does not keep the previous icon: the old one goes and the handle becomes
        // null.
        icon.LoadIconFile(L"C:\\no\\such.ico", 48, 48);
        EXPECT_EQ(nullptr, icon.GetLoadedIcon());
        // Leaves an icon loaded at the end of the block, so that the destructor has one to free
        // before the count is compared.
        icon.LoadIconFile(SkinFile(L"msgbox\\warning.ico").c_str(), 48, 48);
    }
    EXPECT_EQ(before, CountGdiObjects());
}

TEST(StaticIconTest, WithoutAnIconNothingIsDrawn)
{
    IconHost host(48);
    host.icon.LoadIconFile(L"C:\\no\\such.ico", 48, 48);
    host.parent.Invalidate();
    host.parent.UpdateWindow();
    host.icon.UpdateWindow();
    const Pixels shown = ReadClient(host.icon.m_hWnd);
    // Samples the diagonal at 0, 7, 14 and so on up to 42 for a 48-pixel control; a drawn icon
    // would cross it.
    for (int i = 0; i < shown.w; i += 7) EXPECT_EQ(RGB(255, 255, 255), shown.at(i, i));
}

} // namespace
