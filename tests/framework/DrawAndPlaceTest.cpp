/*
 * Checks the framework's repaint, z-order, drawing and owner-draw menu calls against real windows
 * and a memory bitmap. Windows are made with PlainClass and then inspected through Win32 itself,
 * such as the update region or the window order, while drawing is checked by reading single pixels
 * back. The menu test sends messages directly to a small window class and compares both the
 * answers and the recorded arguments.
 */
#include <gtest/gtest.h>

#include "Framework.h"
#include "FwTestSupport.h"

namespace {

const wchar_t* PlainClass() { return AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)GetStockObject(WHITE_BRUSH)); }

// Passing FALSE for the erase flag makes this a pure query: it neither erases the background nor
// validates the region.
bool NeedsPaint(HWND h) { return GetUpdateRect(h, nullptr, FALSE) != FALSE; }

// InvalidateRect with a null window handle makes Windows repaint all windows. A wrapper without a
// window must therefore not pass its null handle on, and the second window is there to show it if
// it does.
TEST(DrawAndPlaceTest, RepaintCallsOnAWrapperWithoutWindowTouchNoWindow)
{
    CWnd shown;
    ASSERT_TRUE(shown.CreateEx(WS_EX_TOOLWINDOW, PlainClass(), L"shown", WS_POPUP | WS_VISIBLE, CRect(10, 10, 110, 110), nullptr, 0));
    // Paints at once, so the window starts with an empty update region and a later non-empty one
    // must come from the calls under test.
    shown.UpdateWindow();
    ASSERT_FALSE(NeedsPaint(shown.m_hWnd));
    CWnd empty;
    CRect part(0, 0, 5, 5);
    empty.Invalidate();
    empty.InvalidateRect(&part);
    empty.UpdateWindow();
    EXPECT_FALSE(empty.RedrawWindow());
    EXPECT_FALSE(NeedsPaint(shown.m_hWnd));
    shown.Invalidate();
    EXPECT_TRUE(NeedsPaint(shown.m_hWnd)) << "a wrapper with a window still invalidates";
}

TEST(DrawAndPlaceTest, ZOrderPlacesReachSetWindowPos)
{
    CWnd a, b;
    ASSERT_TRUE(a.CreateEx(WS_EX_TOOLWINDOW, PlainClass(), L"a", WS_POPUP | WS_VISIBLE, CRect(10, 10, 60, 60), nullptr, 0));
    ASSERT_TRUE(b.CreateEx(WS_EX_TOOLWINDOW, PlainClass(), L"b", WS_POPUP | WS_VISIBLE, CRect(20, 20, 70, 70), nullptr, 0));
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    EXPECT_TRUE(a.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, flags));
    EXPECT_TRUE(a.GetExStyle() & WS_EX_TOPMOST);
    // Topmost has to go again before the order check: a topmost window stays above b anyway and
    // would prove nothing.
    EXPECT_TRUE(a.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, flags));
    EXPECT_FALSE(a.GetExStyle() & WS_EX_TOPMOST);
    EXPECT_TRUE(b.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, flags));
    EXPECT_TRUE(b.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, flags));
    bool aAboveB = false;
    // GW_HWNDNEXT steps downwards in the z-order, so meeting b on the way means that a lies above
    // it.
    for (HWND h = ::GetWindow(a.m_hWnd, GW_HWNDNEXT); h; h = ::GetWindow(h, GW_HWNDNEXT)) aAboveB = aAboveB || h == b.m_hWnd;
    EXPECT_TRUE(aAboveB);
}

TEST(DrawAndPlaceTest, ThreeDRectangleAndDrawState)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    HDC screen = GetDC(nullptr);
    // Made from the screen DC, since a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would lose the colours.
    HBITMAP target = CreateCompatibleBitmap(screen, 8, 6);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc.m_hDC, target);
    dc.FillSolidRect(0, 0, 8, 6, RGB(255, 255, 255));
    const COLORREF tl = RGB(10, 200, 10), br = RGB(200, 10, 10);
    const CRect rc(1, 1, 7, 5);
    dc.Draw3dRect(&rc, tl, br);
    // Right and bottom are exclusive, so rc covers columns 1 to 6 and rows 1 to 4. The top-left
    // colour stops at (5,1) and (1,3); the corners (6,1) and (1,4) already belong to the
    // bottom-right colour. The last three points lie inside or outside the frame and stay white.
    struct Case { int x, y; COLORREF want; } cases[] = {
        { 1, 1, tl }, { 5, 1, tl }, { 6, 1, br }, { 1, 3, tl }, { 1, 4, br }, { 6, 4, br }, { 3, 4, br },
        { 3, 2, RGB(255, 255, 255) }, { 0, 0, RGB(255, 255, 255) }, { 7, 5, RGB(255, 255, 255) },
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, dc.GetPixel(c.x, c.y)) << c.x << "," << c.y;

    // A 2 x 2 blue bitmap drawn normally lands as it is.
    CBitmap blue;
    // In a 32-bit bitmap the lowest byte is blue, whereas in a COLORREF it is red, so 0x0000FF
    // here reads back as RGB(0, 0, 255).
    const DWORD bits[4] = { 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF };
    ASSERT_TRUE(blue.CreateBitmap(2, 2, 1, 32, bits));
    EXPECT_TRUE(dc.DrawState(CPoint(3, 2), CSize(2, 2), (HBITMAP)blue.m_hObject, DSS_NORMAL));
    EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(4, 3));
    // The bitmap must be out of the DC before DeleteObject, which fails on a selected one.
    SelectObject(dc.m_hDC, old);
    DeleteObject(target);
}

class CMenuOwner : public CWnd {
public:
    int measuredId = -1;
    UINT menuChar = 0;
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item) { measuredId = id; item->itemHeight = 17; }
    // The low word names the menu item by position, the high word tells the menu to execute it.
    LRESULT OnMenuChar(UINT ch, UINT, HMENU) { menuChar = ch; return MAKELRESULT(2, MNC_EXECUTE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMenuOwner, CWnd)
    ON_WM_MEASUREITEM()
    ON_WM_MENUCHAR()
END_MESSAGE_MAP()

TEST(DrawAndPlaceTest, MeasureItemAndMenuCharEntries)
{
    CMenuOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, PlainClass(), L"m", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // The item ID is 3 while the message below carries 4 in wParam, so measuredId shows which of
    // the two the handler receives.
    MEASUREITEMSTRUCT item{ ODT_MENU, 0, 3, 0, 0, 0 };
    EXPECT_EQ(TRUE, owner.SendMessage(WM_MEASUREITEM, 4, (LPARAM)&item));
    EXPECT_EQ(4, owner.measuredId);
    EXPECT_EQ(17u, item.itemHeight);
    EXPECT_EQ(MAKELRESULT(2, MNC_EXECUTE), owner.SendMessage(WM_MENUCHAR, MAKEWPARAM('x', MF_POPUP), 0));
    EXPECT_EQ((UINT)'x', owner.menuChar);
}

} // namespace
