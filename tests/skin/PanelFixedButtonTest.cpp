/*
 * Tests ColorToHtml and a button drawn from a bitmap strip whose frames lie side by side.
 * CButtonHost makes a plain system button, lets PanelFixedButton subclass it and counts the clicks
 * that come back as notifications. Pointer tests inject real mouse input, pump until the button's
 * state has changed, and then compare one pixel of the button with the same pixel in a frame of
 * the strip file. That works only at a point where the frames differ, which DistinctPoint looks
 * for.
 */
#include <gtest/gtest.h>

#include "SkinTestSupport.h"

namespace {

TEST(ColorToHtmlTest, RedGreenBlueInThatOrder)
{
    // A COLORREF holds blue in the high byte and red in the low one: 0x7B5B04 is red 04, green 5B
    // and blue 7B, so the text comes out in reverse byte order as #045B7B.
    struct Case { COLORREF c; const wchar_t* want; } cases[] = {
        { 0x7B5B04, L"#045B7B" }, { 0, L"#000000" }, { 0xFFFFFF, L"#FFFFFF" }, { RGB(1, 2, 0xAB), L"#0102AB" },
    };
    for (const auto& c : cases) EXPECT_STREQ(c.want, ColorToHtml(c.c));
}

// A parent window that counts its button's clicks.
class CButtonHost : public CWnd {
public:
    int clicks = 0;
    PanelFixedButton button;
    void OnClicked() { ++clicks; }
    bool Open()
    {
        if (!CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)GetStockObject(WHITE_BRUSH)),
                      L"host", WS_POPUP | WS_VISIBLE, CRect(200, 200, 400, 300), nullptr, 0))
            return false;
        // Created as an ordinary push button of 50 x 20, the size some strip tests expect to stay.
        // Its id 7 is the one the message map ties to OnClicked, so the two must agree.
        HWND h = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 50, 20, m_hWnd,
                                 (HMENU)7, nullptr, nullptr);
        ::SendMessageW(h, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0);
        return button.SubclassWindow(h) != FALSE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CButtonHost, CWnd)
    ON_BN_CLICKED(7, &CButtonHost::OnClicked)
END_MESSAGE_MAP()

TEST(PanelFixedButtonTest, SubclassingMakesItOwnerDrawn)
{
    CButtonHost host;
    ASSERT_TRUE(host.Open());
    // Open creates the button as BS_PUSHBUTTON, so the owner-draw type can only have been set by
    // the subclassing.
    EXPECT_EQ((DWORD)BS_OWNERDRAW, host.button.GetStyle() & BS_TYPEMASK);
}

TEST(PanelFixedButtonTest, StripSizesTheButtonToOneFrame)
{
    const std::wstring strip = SkinFile(L"msgbox\\btn.bmp");
    const Pixels file = ReadBmpFile(strip);
    ASSERT_GT(file.w, 0);
    struct Case { std::wstring path; int frames; int wantW, wantH; } cases[] = {
        { strip, 3, file.w / 3, file.h },
        { strip, 4, file.w / 4, file.h },
        { L"C:\\no\\such.bmp", 3, 50, 20 },  // nothing loads: the template size stays
        { strip, 0, 50, 20 },                // a frame count the strip cannot hold
    };
    for (const auto& c : cases) {
        CButtonHost host;
        ASSERT_TRUE(host.Open());
        host.button.LoadStateStrip(c.path.c_str(), c.frames);
        EXPECT_EQ(CSize(c.wantW, c.wantH), WindowSize(host.button)) << c.frames;
    }
    // A 120 x 30 strip of three frames makes a 40 x 30 button.
    const std::wstring small = TempFolder(L"lv-skin-strip") + L"strip.bmp";
    // 120 / 3 = 40 pixels per frame, and the height is taken over whole.
    WriteBmp(small, 120, 30, [](int x, int) { return x < 40 ? RGB(200, 0, 0) : RGB(0, 200, 0); });
    CButtonHost host;
    ASSERT_TRUE(host.Open());
    host.button.LoadStateStrip(small.c_str(), 3);
    EXPECT_EQ(CSize(40, 30), WindowSize(host.button));
}

// A place where the normal, hover and pressed frames of the strip all differ
// and none is the key colour.
POINT DistinctPoint(const Pixels& strip, int frames)
{
    // Searches one frame's width, skipping the top quarter and two columns at each side, and
    // compares the same spot in the first three frames. The strip must therefore have at least
    // three; {-1, -1} means that no spot fits, and callers check x for that.
    const int fw = strip.w / frames;
    for (int y = strip.h / 4; y < strip.h; ++y)
        for (int x = 2; x < fw - 2; ++x) {
            const COLORREF a = strip.at(x, y), b = strip.at(fw + x, y), c = strip.at(2 * fw + x, y);
            if (a != b && b != c && a != c && a != 0xFF00FF && b != 0xFF00FF && c != 0xFF00FF) return { x, y };
        }
    return { -1, -1 };
}

COLORREF ButtonPixel(PanelFixedButton& b, POINT p)
{
    // Carries out a pending paint first; otherwise the pixel could still show the state before the
    // last change.
    b.UpdateWindow();
    return ReadClient(b.m_hWnd).at(p.x, p.y);
}

// A button with the default strip on a host, the pointer away from it.
struct StripButton {
    Pixels strip;
    POINT p{ -1, -1 };
    int fw = 0;
    CButtonHost host;
    CRect rc;
    bool Open()
    {
        strip = ReadBmpFile(SkinFile(L"msgbox\\btn.bmp"));
        p = DistinctPoint(strip, 3);
        fw = strip.w / 3;
        if (p.x < 0 || !host.Open()) return false;
        host.button.LoadStateStrip(SkinFile(L"msgbox\\btn.bmp").c_str(), 3);
        // Read after the strip was loaded, because loading resizes the button. The pointer moves
        // below are placed relative to this rectangle.
        host.button.GetWindowRect(&rc);
        MouseMoveTo(rc.right + 40, rc.bottom + 40);
        PumpFor(100);
        return true;
    }
    // The strip's pixel for frame i at the chosen point: with frames 50 wide and p.x = 10, frame 2
    // is read at column 110. Frame 0 is normal, 1 hover and 2 pressed.
    COLORREF Frame(int i) const { return strip.at(i * fw + p.x, p.y); }
    COLORREF Shown() { return ButtonPixel(host.button, p); }
    bool Pushed() { return (host.button.GetState() & BST_PUSHED) != 0; }
};

TEST(PanelFixedButtonTest, HoverAndPressedFramesAndTheClick)
{
    StripButton b;
    ASSERT_TRUE(b.Open()) << "no host, or the skin's button frames look alike";
    EXPECT_FALSE(b.host.button.IsHover());
    EXPECT_EQ(b.Frame(0), b.Shown());

    MouseMoveTo(b.rc.left + 5, b.rc.top + 5);
    // Injected input arrives through the message queue, so the test pumps until the state has
    // changed before it looks at the picture.
    ASSERT_TRUE(PumpUntil([&] { return b.host.button.IsHover() != FALSE; }));
    EXPECT_EQ(b.Frame(1), b.Shown());

    MouseButton(true);
    ASSERT_TRUE(PumpUntil([&] { return b.Pushed(); }));
    EXPECT_EQ(b.Frame(2), b.Shown());
    // Pressing alone does not count; the click comes with the release.
    EXPECT_EQ(0, b.host.clicks);

    MouseButton(false);
    ASSERT_TRUE(PumpUntil([&] { return b.host.clicks == 1; }));
    // The pointer is still over the button after the release, so it goes back to hover and not to
    // normal.
    EXPECT_EQ(b.Frame(1), b.Shown());

    MouseMoveTo(b.rc.right + 40, b.rc.bottom + 40);
    ASSERT_TRUE(PumpUntil([&] { return !b.host.button.IsHover(); }));
    EXPECT_EQ(b.Frame(0), b.Shown());
    EXPECT_EQ(1, b.host.clicks);
}

TEST(PanelFixedButtonTest, PressedFrameFollowsThePointerWhileHeld)
{
    StripButton b;
    ASSERT_TRUE(b.Open());
    MouseMoveTo(b.rc.left + 5, b.rc.top + 5);
    PumpFor(50);
    MouseButton(true);
    ASSERT_TRUE(PumpUntil([&] { return b.Pushed(); }));
    MouseMoveTo(b.rc.right + 30, b.rc.bottom + 30);
    ASSERT_TRUE(PumpUntil([&] { return !b.Pushed(); }));
    // Dragged off while held, the button only has to stop looking pressed; which of the other
    // frames it shows is left open.
    EXPECT_NE(b.Frame(2), b.Shown());
    MouseMoveTo(b.rc.left + 6, b.rc.top + 6);
    ASSERT_TRUE(PumpUntil([&] { return b.Pushed(); }));
    EXPECT_EQ(b.Frame(2), b.Shown());
    MouseMoveTo(b.rc.right + 30, b.rc.bottom + 30);
    ASSERT_TRUE(PumpUntil([&] { return !b.Pushed(); }));
    MouseButton(false); // released outside: no click
    PumpFor(100);
    EXPECT_EQ(0, b.host.clicks);
}

TEST(PanelFixedButtonTest, DoubleClickCountsAsTwoClicks)
{
    CButtonHost host;
    ASSERT_TRUE(host.Open());
    host.button.LoadStateStrip(SkinFile(L"msgbox\\btn.bmp").c_str(), 3);
    CRect rc;
    host.button.GetWindowRect(&rc);
    MouseMoveTo(rc.left + 5, rc.top + 5);
    PumpFor(50);
    for (int i = 0; i < 2; ++i) {
        MouseButton(true);
        MouseButton(false);
    }
    // Waits for at least two clicks and then pumps on, so that a surplus third one would be
    // counted before the exact check. The second press may arrive as a double-click message, and
    // it must not get lost.
    EXPECT_TRUE(PumpUntil([&] { return host.clicks >= 2; }));
    PumpFor(100);
    EXPECT_EQ(2, host.clicks);
}

TEST(PanelFixedButtonTest, DisabledThreeFrameButtonShowsTheNormalFrameInTheDisabledColour)
{
    const Pixels strip = ReadBmpFile(SkinFile(L"msgbox\\btn.bmp"));
    const POINT p = DistinctPoint(strip, 3);
    ASSERT_GE(p.x, 0);
    CButtonHost host;
    ASSERT_TRUE(host.Open());
    host.button.LoadStateStrip(SkinFile(L"msgbox\\btn.bmp").c_str(), 3);
    const COLORREF normal = RGB(255, 0, 0), disabled = RGB(0, 0, 255);
    // The three other states are red and only the disabled one is blue, so a red caption pixel
    // would give away the wrong colour.
    host.button.SetTextColors(normal, normal, normal, disabled);
    host.button.SetWindowText(L"WWWW");
    host.button.EnableWindow(FALSE);
    host.button.Invalidate();
    host.button.UpdateWindow();
    const Pixels shown = ReadClient(host.button.m_hWnd);
    // A strip of three frames has none for the disabled state, so the normal frame is expected.
    EXPECT_EQ(strip.at(p.x, p.y), shown.at(p.x, p.y));
    // The caption's pixels: where the picture differs from the normal frame.
    int bluish = 0, reddish = 0;
    for (int y = 0; y < shown.h; ++y)
        for (int x = 0; x < shown.w; ++x) {
            const COLORREF c = shown.at(x, y);
            if (c == strip.at(x, y)) continue;
            // The margin of 60 leaves out pixels whose red and blue are close, as at smoothed
            // letter edges blended with the frame; only clearly coloured ones count.
            bluish += GetBValue(c) > GetRValue(c) + 60;
            reddish += GetRValue(c) > GetBValue(c) + 60;
        }
    EXPECT_GT(bluish, 5);
    EXPECT_EQ(0, reddish);
}

TEST(PanelFixedButtonTest, PointerIsTheHandOverTheButton)
{
    CButtonHost host;
    ASSERT_TRUE(host.Open());
    // Sent directly, in the form the system uses: the hit-test code in the low word and the mouse
    // message in the high one. No pointer movement is needed, and a true result says that the
    // button has set the cursor itself.
    EXPECT_TRUE(host.button.SendMessage(WM_SETCURSOR, (WPARAM)host.button.m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    // Loading a system cursor again gives the same shared handle, so comparing handles is enough.
    EXPECT_EQ(LoadCursor(nullptr, IDC_HAND), GetCursor());
}

} // namespace
