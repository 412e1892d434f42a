#include <gtest/gtest.h>

#include "ButtonST.h"
#include "SkinTestSupport.h"

namespace {

const COLORREF kKey = 0xFF00FF;
const COLORREF kFrame[4] = { RGB(200, 30, 30), RGB(30, 160, 30), RGB(30, 30, 200), RGB(120, 120, 0) };

// Pumps like the framework's loops: messages pass PreTranslateMessage first.
bool PumpTranslatedUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (FwPreTranslateWalk(&msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpTranslatedFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    PumpTranslatedUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

// A strip of four 24 x 16 frames, each one colour, with a magenta ring one
// pixel wide at the frame's edge and a magenta block inside.
bool IsKeyPixel(int fx, int y) { return fx == 0 || fx == 23 || y == 0 || y == 15 || (fx >= 8 && fx < 14 && y >= 5 && y < 10); }

std::wstring WriteStrip(int frameWidth = 24, int frames = 4)
{
    const std::wstring path = TempFolder(L"lv-buttonst") + L"strip" + std::to_wstring(frameWidth) + L"x" +
                              std::to_wstring(frames) + L".bmp";
    WriteBmp(path, frameWidth * frames, 16, [=](int x, int y) {
        const int f = x / frameWidth, fx = x % frameWidth;
        return IsKeyPixel(fx, y) ? kKey : kFrame[f % 4];
    });
    return path;
}

HBITMAP LoadBmp(const std::wstring& path)
{
    return (HBITMAP)LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
}

// A parent window that counts the clicks of its button (id 7).
class CButtonSTHost : public CWnd {
public:
    int clicks = 0;
    CButtonST button;
    void OnClicked() { ++clicks; }
    bool Open(DWORD buttonStyle = BS_PUSHBUTTON, const wchar_t* caption = L"")
    {
        if (!CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)GetStockObject(WHITE_BRUSH)),
                      L"host", WS_POPUP | WS_VISIBLE, CRect(300, 200, 500, 300), nullptr, 0))
            return false;
        HWND h = CreateWindowExW(0, L"BUTTON", caption, WS_CHILD | WS_VISIBLE | buttonStyle, 20, 20, 50, 20, m_hWnd,
                                 (HMENU)7, nullptr, nullptr);
        return button.SubclassWindow(h) != FALSE;
    }
    CRect ButtonScreenRect()
    {
        CRect rc;
        button.GetWindowRect(&rc);
        return rc;
    }
    Pixels Shown()
    {
        button.Invalidate();
        button.UpdateWindow();
        return ReadClient(button.m_hWnd);
    }
    void PointerAway()
    {
        const CRect rc = ButtonScreenRect();
        MouseMoveTo(rc.right + 60, rc.bottom + 60);
        PumpTranslatedFor(80);
    }
    void PointerOn(int x = 4, int y = 4)
    {
        const CRect rc = ButtonScreenRect();
        MouseMoveTo(rc.left + x, rc.top + y);
    }
    bool Pushed() { return (button.GetState() & BST_PUSHED) != 0; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CButtonSTHost, CWnd)
    ON_BN_CLICKED(7, &CButtonSTHost::OnClicked)
END_MESSAGE_MAP()

// What a frame of the test strip should show at (x, y): its colour, or the
// background where the strip has the key colour (or the border drawn there).
void ExpectFrame(const Pixels& shown, int frame, COLORREF background, const char* what)
{
    int wrong = 0;
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 23; ++x) {
            const COLORREF want = IsKeyPixel(x, y) ? background : kFrame[frame];
            wrong += shown.at(x, y) != want;
        }
    EXPECT_EQ(0, wrong) << what;
}

TEST(ButtonSTTest, StripFramesShowByStateWithTheBackgroundThroughTheKeyColour)
{
    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    EXPECT_EQ((DWORD)BS_OWNERDRAW, host.button.GetStyle() & 0x1F);
    host.PointerAway();
    host.button.LoadStateStrip(WriteStrip().c_str(), kKey);
    EXPECT_EQ(CSize(24, 16), WindowSize(host.button));
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   shadow = GetSysColor(COLOR_BTNSHADOW);

    Pixels shown = host.Shown();
    ExpectFrame(shown, 0, face, "normal");
    EXPECT_EQ(face, shown.at(0, 8));   // no border while the pointer is away
    EXPECT_EQ(face, shown.at(23, 8));

    host.PointerOn(10, 3);
    ASSERT_TRUE(PumpTranslatedUntil([&] { return host.button.IsHover() != FALSE; }));
    shown = host.Shown();
    ExpectFrame(shown, 1, face, "hover");
    EXPECT_EQ(light, shown.at(0, 8));  // raised: light top-left, shadow bottom-right
    EXPECT_EQ(light, shown.at(10, 0));
    EXPECT_EQ(shadow, shown.at(23, 8));
    EXPECT_EQ(shadow, shown.at(10, 15));

    MouseButton(true);
    ASSERT_TRUE(PumpTranslatedUntil([&] { return host.Pushed(); }));
    shown = host.Shown();
    ExpectFrame(shown, 2, face, "pressed: the pressed frame, not moved");
    EXPECT_EQ(shadow, shown.at(0, 8)); // sunken
    EXPECT_EQ(light, shown.at(23, 8));

    MouseButton(false);
    ASSERT_TRUE(PumpTranslatedUntil([&] { return host.clicks == 1; }));
    host.PointerAway();
    ASSERT_TRUE(PumpTranslatedUntil([&] { return !host.button.IsHover(); }));
    ExpectFrame(host.Shown(), 0, face, "normal again");

    host.button.EnableWindow(FALSE);
    ExpectFrame(host.Shown(), 3, face, "disabled");
    EXPECT_EQ(1, host.clicks);
}

TEST(ButtonSTTest, BackgroundColourShowsThroughAndFollowsTheLook)
{
    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    host.PointerAway();
    host.button.LoadStateStrip(WriteStrip().c_str(), kKey);
    const COLORREF out = RGB(250, 250, 0), in = RGB(0, 250, 250);
    host.button.SetColor(CButtonST::kColorBkOut, out, FALSE);
    host.button.SetColor(CButtonST::kColorBkIn, in, FALSE);
    ExpectFrame(host.Shown(), 0, out, "out background");
    host.PointerOn(10, 3);
    ASSERT_TRUE(PumpTranslatedUntil([&] { return host.button.IsHover() != FALSE; }));
    ExpectFrame(host.Shown(), 1, in, "in background");
    host.PointerAway();
}

TEST(ButtonSTTest, WithoutAPressedImageThePressMovesTheImage)
{
    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    host.PointerAway();
    const std::wstring strip = WriteStrip(24, 2); // two frames: red (slot 0), green (slot 1)
    HBITMAP whole = LoadBmp(strip);
    ASSERT_TRUE(whole);
    // Cut the two frames by hand.
    HBITMAP frames[2];
    HDC screen = GetDC(nullptr), src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
    HGDIOBJ oldSrc = SelectObject(src, whole);
    for (int i = 0; i < 2; ++i) {
        frames[i] = CreateCompatibleBitmap(screen, 24, 16);
        HGDIOBJ old = SelectObject(dst, frames[i]);
        BitBlt(dst, 0, 0, 24, 16, src, i * 24, 0, SRCCOPY);
        SelectObject(dst, old);
    }
    SelectObject(src, oldSrc);
    DeleteDC(src);
    DeleteDC(dst);
    ReleaseDC(nullptr, screen);
    DeleteObject(whole);
    ASSERT_EQ(0, host.button.SetStateBitmaps(frames[0], kKey, frames[1], kKey, nullptr, 0, nullptr, 0));
    EXPECT_EQ(CSize(24, 16), WindowSize(host.button));

    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    Pixels shown = host.Shown();
    EXPECT_EQ(kFrame[1], shown.at(2, 2));
    host.PointerOn(4, 3);
    ASSERT_TRUE(PumpTranslatedUntil([&] { return host.button.IsHover() != FALSE; }));
    MouseButton(true);
    ASSERT_TRUE(PumpTranslatedUntil([&] { return host.Pushed(); }));
    shown = host.Shown();
    // Slot 0 one pixel right and down: its inner edge (x 1) now lies at x 2.
    EXPECT_EQ(kFrame[0], shown.at(2, 2));
    EXPECT_EQ(face, shown.at(1, 5));          // the ring's key pixels, moved in
    EXPECT_EQ(face, shown.at(9, 6));          // the block starts at 8 + 1
    EXPECT_EQ(kFrame[0], shown.at(8, 6));

    ASSERT_EQ(0, host.button.SetPressOffsetStyle(1, TRUE)); // (0, 2)
    shown = host.Shown();
    EXPECT_EQ(kFrame[0], shown.at(8, 6));
    EXPECT_EQ(face, shown.at(8, 7));
    EXPECT_EQ(kFrame[0], shown.at(8, 6 + 6));
    MouseButton(false);
    ASSERT_TRUE(PumpTranslatedUntil([&] { return host.clicks == 1; }));
    host.PointerAway();
}

TEST(ButtonSTTest, EachClickAndEachDoubleClickReachTheParentAsClicks)
{
    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    host.PointerAway();
    host.button.LoadStateStrip(WriteStrip().c_str(), kKey);
    host.PointerOn();
    PumpTranslatedFor(50);
    MouseButton(true);
    MouseButton(false);
    ASSERT_TRUE(PumpTranslatedUntil([&] { return host.clicks == 1; }));
    PumpTranslatedFor(600); // past the double-click time
    EXPECT_EQ(1, host.clicks);
    for (int i = 0; i < 2; ++i) {
        MouseButton(true);
        MouseButton(false);
    }
    EXPECT_TRUE(PumpTranslatedUntil([&] { return host.clicks >= 3; }));
    PumpTranslatedFor(100);
    EXPECT_EQ(3, host.clicks);
    EXPECT_EQ(host.button.m_hWnd, ::GetFocus()); // a click takes the focus
    // Hover still leaves with the pointer after the presses.
    host.PointerAway();
    EXPECT_TRUE(PumpTranslatedUntil([&] { return !host.button.IsHover(); }));
}

TEST(ButtonSTTest, AStripThatCannotBeCutLeavesAPlainButton)
{
    const std::wstring narrow = TempFolder(L"lv-buttonst") + L"narrow.bmp";
    WriteBmp(narrow, 3, 16, [](int, int) { return RGB(200, 30, 30); });
    const wchar_t* cases[] = { L"C:\\no\\such\\strip.bmp", narrow.c_str(), nullptr };
    for (const wchar_t* path : cases) {
        CButtonSTHost host;
        ASSERT_TRUE(host.Open());
        host.PointerAway();
        const DWORD gdiBefore = CountGdiObjects();
        host.button.LoadStateStrip(path, kKey);
        EXPECT_EQ(gdiBefore, CountGdiObjects()) << (path ? path : L"null");
        EXPECT_EQ(CSize(50, 20), WindowSize(host.button));
        const Pixels shown = host.Shown();
        int other = 0;
        for (COLORREF c : shown.data) other += c != GetSysColor(COLOR_BTNFACE);
        EXPECT_EQ(0, other) << "only the background of a flat button without a caption";
    }
    // A loaded button keeps its images when a later strip fails.
    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    host.PointerAway();
    host.button.LoadStateStrip(WriteStrip().c_str(), kKey);
    host.button.LoadStateStrip(narrow.c_str(), kKey);
    ExpectFrame(host.Shown(), 0, GetSysColor(COLOR_BTNFACE), "kept");
}

} // namespace
