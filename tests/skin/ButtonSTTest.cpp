#include <gtest/gtest.h>

#include "ButtonST.h"
#include "SkinTestSupport.h"

namespace {

// COLORREF stores blue, green, red from high to low byte; this value reads the same in either
// order, so the strip writer and the button cannot disagree about it.
const COLORREF kKey = 0xFF00FF;
// Indexed by position in the strip: normal, hover, pressed, disabled. The four differ from one
// another, so a wrong frame shows up as wrong pixels.
const COLORREF kFrame[4] = { RGB(200, 30, 30), RGB(30, 160, 30), RGB(30, 30, 200), RGB(120, 120, 0) };

// A strip of four 24 x 16 frames, each one colour, with a magenta ring one
// pixel wide at the frame's edge and a magenta block inside.
bool IsKeyPixel(int fx, int y) { return fx == 0 || fx == 23 || y == 0 || y == 15 || (fx >= 8 && fx < 14 && y >= 5 && y < 10); }

// Width and frame count go into the file name, so strips of different shapes do not overwrite each
// other. The key pattern from IsKeyPixel is laid out for frames 24 wide, whatever frameWidth is.
std::wstring WriteStrip(int frameWidth = 24, int frames = 4)
{
    const std::wstring path = TempFolder(L"lv-buttonst") + L"strip" + std::to_wstring(frameWidth) + L"x" +
                              std::to_wstring(frames) + L".bmp";
    WriteBmp(path, frameWidth * frames, 16, [=](int x, int y) {
        // Column 50 of the default strip gives f = 2 and fx = 2, so it takes the third colour
        // unless its row makes it a key pixel.
        const int f = x / frameWidth, fx = x % frameWidth;
        return IsKeyPixel(fx, y) ? kKey : kFrame[f % 4];
    });
    return path;
}

// The caller owns the returned bitmap until a button takes it, and gets null if the file cannot be
// loaded. The zero sizes keep the image's own dimensions.
HBITMAP LoadBmp(const std::wstring& path)
{
    return (HBITMAP)LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
}

// A parent window that counts the clicks of its button (id 7).
class CButtonSTHost : public CWnd {
public:
    int clicks = 0;
    // No test closes the windows: the CWnd destructors do it when the host goes out of scope. As a
    // member, the button is destroyed before the host's CWnd base, so the child goes before its
    // parent.
    CButtonST button;
    void OnClicked() { ++clicks; }
    bool Open(DWORD buttonStyle = BS_PUSHBUTTON, const wchar_t* caption = L"")
    {
        // A popup without a border has a client area as large as its window, so the child at (20,
        // 20) lies at screen (320, 220).
        if (!CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)GetStockObject(WHITE_BRUSH)),
                      L"host", WS_POPUP | WS_VISIBLE, CRect(300, 200, 500, 300), nullptr, 0))
            return false;
        // The child starts as an ordinary system button and is subclassed afterwards, so the style
        // given here is what CButtonST finds when it attaches. Default-button and check-box tests
        // depend on that.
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
    // UpdateWindow paints synchronously after Invalidate, so the pixels show the state at the time
    // of the call. No queued message is handled in between, which is why callers must have waited
    // for a hover or press first.
    Pixels Shown()
    {
        button.Invalidate();
        button.UpdateWindow();
        return ReadClient(button.m_hWnd);
    }
    // The pumping gives the leave notification time to arrive. It also covers a cursor that
    // happened to rest where the new window opened.
    void PointerAway()
    {
        const CRect rc = ButtonScreenRect();
        MouseMoveTo(rc.right + 60, rc.bottom + 60);
        PumpTranslatedFor(80);
    }
    // Offsets count from the button's top-left corner. Nothing is pumped here, so the hover is not
    // yet set on return and the caller has to wait for it.
    void PointerOn(int x = 4, int y = 4)
    {
        const CRect rc = ButtonScreenRect();
        MouseMoveTo(rc.left + x, rc.top + y);
    }
    bool Pushed() { return (button.GetState() & BST_PUSHED) != 0; }
    DECLARE_MESSAGE_MAP()
};
// The id must match the 7 given to the child in Open; otherwise clicks stays 0 and the waits on it
// fail.
BEGIN_MESSAGE_MAP(CButtonSTHost, CWnd)
    ON_BN_CLICKED(7, &CButtonSTHost::OnClicked)
END_MESSAGE_MAP()

// What a frame of the test strip should show at (x, y): its colour, or the
// background where the strip has the key colour (or the border drawn there).
void ExpectFrame(const Pixels& shown, int frame, COLORREF background, const char* what)
{
    // The outermost pixels are left out because a border may cover them; callers check those
    // separately. That leaves 22 x 14 = 308 pixels, of which the inner block's 6 x 5 = 30 must
    // show the background. Mismatches are summed so that a wrong frame gives one failure instead
    // of hundreds.
    int wrong = 0;
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 23; ++x) {
            const COLORREF want = IsKeyPixel(x, y) ? background : kFrame[frame];
            wrong += shown.at(x, y) != want;
        }
    EXPECT_EQ(0, wrong) << what;
}

// One button goes through the states in the order a user causes them, and each step starts from
// the state the last one left. Reordering the steps changes what the later pixel checks see.
TEST(ButtonSTTest, StripFramesShowByStateWithTheBackgroundThroughTheKeyColour)
{
    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    // The mask keeps the button type. The window was created as BS_PUSHBUTTON, so owner drawing
    // was switched on by subclassing.
    EXPECT_EQ((DWORD)BS_OWNERDRAW, host.button.GetStyle() & 0x1F);
    host.PointerAway();
    host.button.LoadStateStrip(WriteStrip().c_str(), kKey);
    // The button takes the size of one frame: 96 columns over four frames is 24, at the strip's
    // height of 16.
    EXPECT_EQ(CSize(24, 16), WindowSize(host.button));
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   shadow = GetSysColor(COLOR_BTNSHADOW);

    Pixels shown = host.Shown();
    ExpectFrame(shown, 0, face, "normal");
    EXPECT_EQ(face, shown.at(0, 8));   // no border while the pointer is away
    EXPECT_EQ(face, shown.at(23, 8));

    host.PointerOn(10, 3);
    ASSERT_TRUE(PumpTranslated([&] { return host.button.IsHover() != FALSE; }));
    shown = host.Shown();
    ExpectFrame(shown, 1, face, "hover");
    EXPECT_EQ(light, shown.at(0, 8));  // raised: light top-left, shadow bottom-right
    EXPECT_EQ(light, shown.at(10, 0));
    EXPECT_EQ(shadow, shown.at(23, 8));
    EXPECT_EQ(shadow, shown.at(10, 15));

    // The press lands wherever the pointer is, so the hover wait above also ensures that it hits
    // the button.
    MouseButton(true);
    ASSERT_TRUE(PumpTranslated([&] { return host.Pushed(); }));
    shown = host.Shown();
    ExpectFrame(shown, 2, face, "pressed: the pressed frame, not moved");
    EXPECT_EQ(shadow, shown.at(0, 8)); // sunken
    EXPECT_EQ(light, shown.at(23, 8));

    MouseButton(false);
    ASSERT_TRUE(PumpTranslated([&] { return host.clicks == 1; }));
    host.PointerAway();
    ASSERT_TRUE(PumpTranslated([&] { return !host.button.IsHover(); }));
    ExpectFrame(host.Shown(), 0, face, "normal again");

    // Disabling must select the fourth frame without producing another click, hence the unchanged
    // count below.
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
    // Neither colour occurs in the strip, so a match proves that the key pixels were filled from
    // the button's own setting.
    const COLORREF out = RGB(250, 250, 0), in = RGB(0, 250, 250);
    // Shown repaints by itself, so the new colours appear without asking SetColor for a redraw.
    host.button.SetColor(CButtonST::kColorBkOut, out, FALSE);
    host.button.SetColor(CButtonST::kColorBkIn, in, FALSE);
    ExpectFrame(host.Shown(), 0, out, "out background");
    host.PointerOn(10, 3);
    ASSERT_TRUE(PumpTranslated([&] { return host.button.IsHover() != FALSE; }));
    ExpectFrame(host.Shown(), 1, in, "in background");
    // The cursor outlives the host, so it is parked away before the next test opens a window at
    // the same place.
    host.PointerAway();
}

// Slots are not in strip order: slot 0 holds the hover image and slot 1 the normal one. With slots
// 2 and 3 empty, a press has to reuse slot 0 and show itself by shifting it.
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
        // Made compatible with the screen, not with dst: a new memory DC holds a monochrome
        // bitmap, and a bitmap compatible with it would lose the colours.
        frames[i] = CreateCompatibleBitmap(screen, 24, 16);
        HGDIOBJ old = SelectObject(dst, frames[i]);
        BitBlt(dst, 0, 0, 24, 16, src, i * 24, 0, SRCCOPY);
        // A bitmap can be selected into just one DC at a time, so it has to be released here
        // before the button can use it.
        SelectObject(dst, old);
    }
    SelectObject(src, oldSrc);
    DeleteDC(src);
    DeleteDC(dst);
    ReleaseDC(nullptr, screen);
    DeleteObject(whole);
    // A result of 0 means the button has taken both bitmaps, so the test does not delete them.
    ASSERT_EQ(0, host.button.SetStateBitmaps(frames[0], kKey, frames[1], kKey, nullptr, 0, nullptr, 0));
    EXPECT_EQ(CSize(24, 16), WindowSize(host.button));

    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    Pixels shown = host.Shown();
    // The second cut frame went into slot 1, so its colour is the normal look.
    EXPECT_EQ(kFrame[1], shown.at(2, 2));
    host.PointerOn(4, 3);
    ASSERT_TRUE(PumpTranslated([&] { return host.button.IsHover() != FALSE; }));
    MouseButton(true);
    ASSERT_TRUE(PumpTranslated([&] { return host.Pushed(); }));
    shown = host.Shown();
    // Slot 0 one pixel right and down: its inner edge (x 1) now lies at x 2.
    EXPECT_EQ(kFrame[0], shown.at(2, 2));
    // With an offset of (1, 1), the pixel shown at (1, 5) comes from (0, 4) in the image, which is
    // part of the ring.
    EXPECT_EQ(face, shown.at(1, 5));          // the ring's key pixels, moved in
    EXPECT_EQ(face, shown.at(9, 6));          // the block starts at 8 + 1
    // Comes from (7, 5), the last column before the block.
    EXPECT_EQ(kFrame[0], shown.at(8, 6));

    // The style changes while the button is still held down, so the next paint shows the same
    // pressed image at the new offset.
    ASSERT_EQ(0, host.button.SetPressOffsetStyle(1, TRUE)); // (0, 2)
    shown = host.Shown();
    // Two rows down and no columns across: row 6 shows image row 4, just above the block, row 7
    // shows row 5, its first row, and row 12 shows row 10, just below it.
    EXPECT_EQ(kFrame[0], shown.at(8, 6));
    EXPECT_EQ(face, shown.at(8, 7));
    EXPECT_EQ(kFrame[0], shown.at(8, 6 + 6));
    MouseButton(false);
    ASSERT_TRUE(PumpTranslated([&] { return host.clicks == 1; }));
    host.PointerAway();
}

// The second press of a quick pair arrives from Windows as a double-click message, which could
// otherwise swallow a click or report it differently. The count must rise by one per press and
// release all the same.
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
    ASSERT_TRUE(PumpTranslated([&] { return host.clicks == 1; }));
    // Without this pause the first press of the pair below could join the earlier click as a
    // double-click, and the pair would no longer be tested as one.
    PumpTranslatedFor(600); // past the double-click time
    EXPECT_EQ(1, host.clicks);
    for (int i = 0; i < 2; ++i) {
        MouseButton(true);
        MouseButton(false);
    }
    // Waiting for at least 3 and then pumping on before the exact check also catches a surplus
    // click that arrives late: 1 from the single click plus 2 from the pair.
    EXPECT_TRUE(PumpTranslated([&] { return host.clicks >= 3; }));
    PumpTranslatedFor(100);
    EXPECT_EQ(3, host.clicks);
    EXPECT_EQ(host.button.m_hWnd, ::GetFocus()); // a click takes the focus
    // Hover still leaves with the pointer after the presses.
    host.PointerAway();
    EXPECT_TRUE(PumpTranslated([&] { return !host.button.IsHover(); }));
}

// Covers a missing file, a strip too narrow to cut and a null path. A failed load must leave size,
// look and GDI object count as they were.
TEST(ButtonSTTest, AStripThatCannotBeCutLeavesAPlainButton)
{
    const std::wstring narrow = TempFolder(L"lv-buttonst") + L"narrow.bmp";
    // Three columns shared by four frames give a frame width of 0.
    WriteBmp(narrow, 3, 16, [](int, int) { return RGB(200, 30, 30); });
    const wchar_t* cases[] = { L"C:\\no\\such\\strip.bmp", narrow.c_str(), nullptr };
    for (const wchar_t* path : cases) {
        CButtonSTHost host;
        ASSERT_TRUE(host.Open());
        host.PointerAway();
        // Counted after the window exists and the pointer has settled, so that just the load falls
        // between the two counts.
        const DWORD gdiBefore = CountGdiObjects();
        host.button.LoadStateStrip(path, kKey);
        EXPECT_EQ(gdiBefore, CountGdiObjects()) << (path ? path : L"null");
        EXPECT_EQ(CSize(50, 20), WindowSize(host.button));
        const Pixels shown = host.Shown();
        int other = 0;
        // Every pixel is compared, the edge included, because a flat button without hover draws no
        // border either.
        for (COLORREF c : shown.data) other += c != GetSysColor(COLOR_BTNFACE);
        EXPECT_EQ(0, other) << "only the background of a flat button without a caption";
    }
    // A loaded button keeps its images when a later strip fails.
    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    host.PointerAway();
    host.button.LoadStateStrip(WriteStrip().c_str(), kKey);
    // The failed load must not clear the slots first; the frame from the earlier strip still has
    // to appear.
    host.button.LoadStateStrip(narrow.c_str(), kKey);
    ExpectFrame(host.Shown(), 0, GetSysColor(COLOR_BTNFACE), "kept");
}


// The columns and rows that hold pixels of roughly this colour.
struct Spread {
    // The start values lie outside any image, so the first match replaces both. With no match,
    // count stays 0 and left stays above right, so callers check count before using the edges.
    int left = 1 << 30, right = -1, count = 0;
};
Spread SpreadOf(const Pixels& p, bool (*is)(COLORREF))
{
    Spread s;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (is(p.at(x, y))) {
                ++s.count;
                s.left = std::min(s.left, x);
                s.right = std::max(s.right, x);
            }
    return s;
}
// Accepts near-red as well as pure red, since text smoothing can blend the glyph edges. White
// fails on its green and blue values of 255.
bool IsReddish(COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) < 100 && GetBValue(c) < 100; }

TEST(ButtonSTTest, CaptionBesideAnImageThatFillsTheButtonIsCentredOnTheRightEdgeUnlessTurnedOff)
{
    // A white strip: the caption, drawn in red, shows wherever it falls.
    const std::wstring white = TempFolder(L"lv-buttonst") + L"white.bmp";
    // Four frames of 40 x 20 make the button 40 wide, with no room left beside the image. The
    // caption is then centred on x = 40, and its right half is clipped.
    WriteBmp(white, 4 * 40, 20, [](int, int) { return RGB(255, 255, 255); });
    CButtonSTHost host;
    ASSERT_TRUE(host.Open(BS_PUSHBUTTON, L"close"));
    host.PointerAway();
    host.button.SetColor(CButtonST::kColorFgOut, RGB(255, 0, 0), FALSE);
    host.button.LoadStateStrip(white.c_str(), kKey);
    const Spread text = SpreadOf(host.Shown(), IsReddish);
    // Makes sure that text was drawn at all before its position is judged.
    ASSERT_GT(text.count, 3);
    EXPECT_GT(text.left, 20) << "only the caption's left half falls inside";
    EXPECT_EQ(39, text.right) << "cut at the button's edge";
    // Caption drawing off: the image alone; the text stays the button's name.
    host.button.SetDrawCaption(FALSE, FALSE);
    EXPECT_EQ(0, SpreadOf(host.Shown(), IsReddish).count);
    CString name;
    host.button.GetWindowText(name);
    EXPECT_EQ(CString(L"close"), name);

    // Without an image the caption is centred in the button.
    CButtonSTHost plain;
    ASSERT_TRUE(plain.Open(BS_PUSHBUTTON, L"close"));
    plain.PointerAway();
    plain.button.SetColor(CButtonST::kColorFgOut, RGB(255, 0, 0), FALSE);
    const Spread centred = SpreadOf(plain.Shown(), IsReddish);
    ASSERT_GT(centred.count, 3);
    // Compares the two margins of the 50-pixel button. Text in columns 12 to 36 leaves 12 on the
    // left and 49 - 36 = 13 on the right, within the tolerance for glyph spacing.
    EXPECT_NEAR(50 - 1 - centred.right, centred.left, 2);
    // Disabled: no text colour of its own, the system's shadow colour instead.
    plain.button.EnableWindow(FALSE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const Pixels disabled = plain.Shown();
    EXPECT_EQ(0, SpreadOf(disabled, IsReddish).count);
    int shadowed = 0;
    for (COLORREF c : disabled.data) shadowed += c == shadow;
    EXPECT_GT(shadowed, 3);
}

// Border pixels of a plain button (no images, no caption) by its look.
TEST(ButtonSTTest, BordersOfTheNonFlatLooks)
{
    // The raised border uses four system colours, so they are read from the running system instead
    // of being fixed in the test.
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   light3d = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW),
                   shadow = GetSysColor(COLOR_BTNSHADOW);
    {
        CButtonSTHost host;
        ASSERT_TRUE(host.Open());
        host.PointerAway();
        host.button.SetFlat(FALSE, FALSE);
        const Pixels p = host.Shown();
        // Columns 0 and 1 are the left border lines, 49 and 48 the right ones counted inwards; row
        // 19 is the bottom line of the 20-pixel height.
        EXPECT_EQ(light, p.at(0, 10));    // raised: four lines
        EXPECT_EQ(light3d, p.at(1, 10));
        EXPECT_EQ(dark, p.at(49, 10));
        EXPECT_EQ(shadow, p.at(48, 10));
        EXPECT_EQ(light, p.at(20, 0));
        EXPECT_EQ(dark, p.at(20, 19));
        EXPECT_EQ(face, p.at(20, 10));
        // Pressed: one frame in the shadow colour.
        host.button.SetState(TRUE);
        const Pixels q = host.Shown();
        EXPECT_EQ(shadow, q.at(0, 10));
        EXPECT_EQ(shadow, q.at(49, 10));
        EXPECT_EQ(face, q.at(1, 10));
        // The pressed look has to be cleared first, or its single shadow frame would hide the
        // raised border that the focus checks look for.
        host.button.SetState(FALSE);
        // Focused: a black frame, then the border inside it, and the focus
        // rectangle 3 pixels inside the frame.
        host.button.SetFocus();
        const Pixels f = host.Shown();
        EXPECT_EQ(RGB(0, 0, 0), f.at(0, 10));
        EXPECT_EQ(light, f.at(1, 10));
        int dots = 0;
        // The rectangle is dotted, so the column is counted over twelve rows instead of testing
        // one pixel. Columns 3 and 5 must stay plain, which fixes its place and its width of one
        // pixel.
        for (int y = 4; y < 16; ++y) dots += f.at(4, y) != face;
        EXPECT_GT(dots, 3) << "focus rectangle";
        EXPECT_EQ(face, f.at(5, 10));
        EXPECT_EQ(face, f.at(3, 10));
    }
    {
        CButtonSTHost host;
        ASSERT_TRUE(host.Open(BS_DEFPUSHBUTTON));
        host.PointerAway();
        host.button.SetFlat(FALSE, FALSE);
        // SetFocus was not called here, so the black frame comes from the default-button style.
        EXPECT_EQ(RGB(0, 0, 0), host.Shown().at(0, 10)) << "the default button's black frame";
    }
}

// The type bits hold BS_OWNERDRAW and cannot also say BS_DEFPUSHBUTTON, so the button has to
// remember its default state separately. Dialogs read it through WM_GETDLGCODE and change it with
// BM_SETSTYLE; both must agree with IsDefaultButton.
TEST(ButtonSTTest, DefaultButtonFlagFollowsTheDialogManager)
{
    CButtonSTHost host;
    ASSERT_TRUE(host.Open(BS_DEFPUSHBUTTON));
    EXPECT_TRUE(host.button.IsDefaultButton());
    EXPECT_TRUE(host.button.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON);
    host.button.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_FALSE(host.button.IsDefaultButton());
    const LRESULT code = host.button.SendMessage(WM_GETDLGCODE);
    EXPECT_TRUE(code & DLGC_UNDEFPUSHBUTTON);
    EXPECT_FALSE(code & DLGC_DEFPUSHBUTTON);
    // If BM_SETSTYLE reached the type bits unchanged, the button would turn into a standard one
    // and lose its own drawing.
    EXPECT_EQ((DWORD)BS_OWNERDRAW, host.button.GetStyle() & 0x1F) << "stays owner-drawn";
    host.button.SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_TRUE(host.button.IsDefaultButton());
    EXPECT_EQ((DWORD)BS_OWNERDRAW, host.button.GetStyle() & 0x1F);
}

TEST(ButtonSTTest, CheckBoxModeTogglesOnClickAndShowsSlotZeroWhileChecked)
{
    CButtonSTHost host;
    ASSERT_TRUE(host.Open(BS_AUTOCHECKBOX));
    EXPECT_TRUE(host.button.IsCheckBox());
    host.PointerAway();
    host.button.LoadStateStrip(WriteStrip().c_str(), kKey);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    ExpectFrame(host.Shown(), 0, face, "unchecked: the normal frame");
    host.PointerOn(10, 3);
    PumpTranslatedFor(50);
    MouseButton(true);
    MouseButton(false);
    ASSERT_TRUE(PumpTranslated([&] { return host.clicks == 1; }));
    EXPECT_TRUE(host.button.IsChecked());
    EXPECT_EQ(BST_CHECKED, host.button.SendMessage(BM_GETCHECK));
    // Slot 0 is also the hover image, so the pointer must be gone before the frame can prove that
    // the check mark selected it.
    host.PointerAway();
    ASSERT_TRUE(PumpTranslated([&] { return !host.button.IsHover(); }));
    ExpectFrame(host.Shown(), 1, face, "checked: slot 0, the strip's hover frame");
    host.button.SendMessage(BM_SETCHECK, BST_UNCHECKED);
    EXPECT_FALSE(host.button.IsChecked());
    // The third state counts as checked, although the button knows just two looks.
    host.button.SendMessage(BM_SETCHECK, BST_INDETERMINATE);
    EXPECT_TRUE(host.button.IsChecked());
    // Disabled, a check box draws its image embossed: none of the strip's colours.
    host.button.EnableWindow(FALSE);
    const Pixels embossed = host.Shown();
    int frameColoured = 0, drawn = 0;
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 23; ++x) {
            const COLORREF c = embossed.at(x, y);
            for (COLORREF f : kFrame) frameColoured += c == f;
            drawn += c != face;
        }
    EXPECT_EQ(0, frameColoured);
    // Guards the zero above: a button that drew nothing would also contain none of the strip's
    // colours.
    EXPECT_GT(drawn, 20);

    // A push button ignores check requests.
    CButtonSTHost push;
    ASSERT_TRUE(push.Open());
    EXPECT_FALSE(push.button.IsCheckBox());
    // The call still returns 0; the request is dropped without being reported as an error.
    EXPECT_EQ(0, push.button.SetChecked(TRUE, TRUE));
    EXPECT_FALSE(push.button.IsChecked());
}

// The messages are sent directly while the real pointer stays over the button, so the hover must
// end through that message's handling. Sending WM_ENABLE this way leaves the window enabled, and
// the same button can serve the next case.
TEST(ButtonSTTest, HoverEndsOnLeaveDeactivationDisablingFocusLossAndCancelMode)
{
    struct Case { const char* name; UINT message; WPARAM wParam; } cases[] = {
        { "leave", WM_MOUSELEAVE, 0 },     { "deactivate", WM_ACTIVATE, WA_INACTIVE }, { "disable", WM_ENABLE, FALSE },
        { "focus lost", WM_KILLFOCUS, 0 }, { "cancel mode", WM_CANCELMODE, 0 },
    };
    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    host.PointerAway();
    for (const auto& c : cases) {
        // The cases use rows 3, 4, 5, 6 and 3, so neighbouring cases enter at different points.
        host.PointerOn(10, 3 + (int)(&c - cases) % 4);
        ASSERT_TRUE(PumpTranslated([&] { return host.button.IsHover() != FALSE; })) << c.name;
        host.button.SendMessage(c.message, c.wParam, 0);
        EXPECT_FALSE(host.button.IsHover()) << c.name;
        host.PointerAway();
    }
    // Activation keeps it; a button that is not flat tracks no hover at all.
    host.PointerOn(10, 3);
    ASSERT_TRUE(PumpTranslated([&] { return host.button.IsHover() != FALSE; }));
    host.button.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(host.button.IsHover());
    host.PointerAway();
    ASSERT_TRUE(PumpTranslated([&] { return !host.button.IsHover(); }));
    host.button.SetFlat(FALSE, FALSE);
    host.PointerOn(10, 3);
    // There is no state to wait for when nothing should happen, so a fixed time is allowed for a
    // hover to appear.
    PumpTranslatedFor(150);
    EXPECT_FALSE(host.button.IsHover());
    host.PointerAway();
}

TEST(ButtonSTTest, TooltipIsMadeAtTheFirstPreTranslatedMessage)
{
    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    EXPECT_EQ(nullptr, host.button.GetToolTip().m_hWnd);
    // A hand-made message is enough, since PreTranslateMessage is called directly and the message
    // is not dispatched.
    MSG msg{ host.button.m_hWnd, WM_MOUSEMOVE, 0, 0, 0, { 0, 0 } };
    EXPECT_FALSE(host.button.PreTranslateMessage(&msg));
    HWND tip = host.button.GetToolTip().m_hWnd;
    ASSERT_NE(nullptr, tip);
    wchar_t cls[64] = L"";
    GetClassNameW(tip, cls, 64);
    EXPECT_STREQ(TOOLTIPS_CLASSW, cls);
    EXPECT_TRUE(GetWindowLongW(tip, GWL_STYLE) & TTS_ALWAYSTIP);
    EXPECT_EQ(host.m_hWnd, ::GetWindow(tip, GW_OWNER));
    // Setting a maximum width is what lets a tooltip break its text over several lines.
    EXPECT_EQ(400, ::SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0));
    MSG dbl{ host.button.m_hWnd, WM_LBUTTONDBLCLK, 0, 0, 0, { 0, 0 } };
    host.button.PreTranslateMessage(&dbl);
    // The message is rewritten in place, so once dispatched, the second press of a double-click
    // acts as an ordinary press.
    EXPECT_EQ((UINT)WM_LBUTTONDOWN, dbl.message);
    EXPECT_EQ(tip, host.button.GetToolTip().m_hWnd) << "made once";
}

// Pixels of one 4 x 2 bitmap as drawn by the button's normal look.
TEST(ButtonSTTest, SetStateBitmapsResultsAndGreyAndDarkerCopies)
{
    const std::wstring path = TempFolder(L"lv-buttonst") + L"colours.bmp";
    // Each column has one colour in both rows, so the checks below can read either row. Column 1
    // holds the key, to show that it is not greyed or darkened into a visible colour.
    const COLORREF source[4] = { RGB(200, 100, 40), kKey, RGB(10, 20, 30), RGB(255, 255, 255) };
    WriteBmp(path, 4, 2, [&](int x, int) { return source[x]; });
    // The special handles stand in for a second bitmap and ask the button to derive it from the
    // first. For (200, 100, 40) grey is 59.8 + 58.7 + 4.56, cut to 123, and darkening by 0.25
    // gives (150, 75, 30).
    struct Case { HBITMAP special; COLORREF (*want)(COLORREF); } cases[] = {
        { CButtonST::kGrayImage, [](COLORREF c) { const BYTE g = (BYTE)(0.299 * GetRValue(c) + 0.587 * GetGValue(c) + 0.114 * GetBValue(c)); return RGB(g, g, g); } },
        { CButtonST::kDarkerImage, [](COLORREF c) { return CButtonST::DarkenColor(c, 0.25); } },
    };
    for (const auto& c : cases) {
        CButtonSTHost host;
        ASSERT_TRUE(host.Open());
        host.PointerAway();
        // A fresh bitmap is loaded for each case because the button takes the one it is given.
        ASSERT_EQ(0, host.button.SetStateBitmaps(LoadBmp(path), kKey, c.special, 0, nullptr, 0, nullptr, 0));
        EXPECT_EQ(CSize(4, 2), WindowSize(host.button));
        const Pixels shown = host.Shown(); // normal: slot 1, the copy
        EXPECT_EQ(c.want(source[0]), shown.at(0, 0));
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), shown.at(1, 0)) << "the key stays transparent";
        EXPECT_EQ(c.want(source[2]), shown.at(2, 1));
        EXPECT_EQ(c.want(source[3]), shown.at(3, 1));
    }
    EXPECT_EQ(RGB(150, 75, 30), CButtonST::DarkenColor(RGB(200, 100, 40), 0.25));
    EXPECT_EQ(RGB(200, 100, 40), CButtonST::DarkenColor(RGB(200, 100, 40), 0.0));
    // A factor above 1 leaves the colour as it is, while exactly 1.0 gives black.
    EXPECT_EQ(RGB(200, 100, 40), CButtonST::DarkenColor(RGB(200, 100, 40), 1.5));
    EXPECT_EQ(RGB(0, 0, 0), CButtonST::DarkenColor(RGB(200, 100, 40), 1.0));

    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    // Not a bitmap: 1, no images, size kept.
    HBITMAP bogus = (HBITMAP)CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(1, host.button.SetStateBitmaps(bogus, kKey, nullptr, 0, nullptr, 0, nullptr, 0));
    EXPECT_EQ(CSize(50, 20), WindowSize(host.button));
    EXPECT_EQ(OBJ_BRUSH, (int)GetObjectType(bogus)) << "not the button's to destroy";
    DeleteObject(bogus);
    // No image at all: no images, the button shrinks to nothing.
    EXPECT_EQ(0, host.button.SetStateBitmaps(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
    // Unlike the refused call above, this one succeeds, and the size follows the missing image
    // down to zero.
    EXPECT_EQ(CSize(0, 0), WindowSize(host.button));
}

// The caller keeps every image the button did not put in a slot, and all of
// them, unchanged, when the call is refused.
TEST(ButtonSTTest, SetStateBitmapsDestroysOnlyTheImagesItTook)
{
    const std::wstring strip = WriteStrip(); // (0, 0) has the key colour
    // brushAt is the index that receives a brush instead of a bitmap, or -1 for none. The second
    // case puts the bad handle after two good ones, so the button must check them before taking
    // any.
    struct Case { const char* what; bool second; int brushAt; int result; } cases[] = {
        { "no second image: the third and fourth are not used", false, -1, 0 },
        { "a brush as the third image", true, 2, 1 },
    };
    for (const auto& c : cases) {
        CButtonSTHost host;
        ASSERT_TRUE(host.Open());
        HGDIOBJ given[4];
        for (int i = 0; i < 4; ++i)
            given[i] = i == c.brushAt ? (HGDIOBJ)CreateSolidBrush(RGB(1, 2, 3)) : i == 1 && !c.second ? nullptr : (HGDIOBJ)LoadBmp(strip);
        EXPECT_EQ(c.result, host.button.SetStateBitmaps((HBITMAP)given[0], kKey, (HBITMAP)given[1], kKey,
                                                        (HBITMAP)given[2], kKey, (HBITMAP)given[3], kKey)) << c.what;
        for (int i = 0; i < 4; ++i) {
            // On success the first image belongs to the button, and so do the others if a second
            // was given. In the first case this leaves images 2 and 3 to check; in the refused
            // case it leaves all four.
            if (!given[i] || (c.result == 0 && (i == 0 || c.second))) continue; // the button's now
            EXPECT_EQ(i == c.brushAt ? OBJ_BRUSH : OBJ_BITMAP, (int)GetObjectType(given[i])) << c.what << " " << i;
            if (i != c.brushAt) {
                EXPECT_EQ(kKey, ReadBitmap((HBITMAP)given[i]).at(0, 0)) << c.what << " " << i; // no mask made
            }
            // What the button left alone is still the test's to delete.
            DeleteObject(given[i]);
        }
    }
}

// A button whose mask of one image cannot be made.
class MaskFailsAt : public CButtonST {
public:
    explicit MaskFailsAt(int image) : failAt_(image) {}
    mutable int asked = 0;

protected:
    HBITMAP MakeMask(HBITMAP image, int width, int height, COLORREF key) const override
    {
        return asked++ == failAt_ ? nullptr : CButtonST::MakeMask(image, width, height, key);
    }

private:
    int failAt_;
};

TEST(ButtonSTTest, SetStateBitmapsRefusedAtTheThirdMaskLeavesEveryImageUnchanged)
{
    const std::wstring strip = WriteStrip(); // key-coloured ring and block in each frame
    HBITMAP original = LoadBmp(strip);
    const Pixels want = ReadBitmap(original);
    DeleteObject(original);
    MaskFailsAt button(2);
    HBITMAP given[4];
    for (HBITMAP& image : given) image = LoadBmp(strip);
    EXPECT_EQ(2, button.SetStateBitmaps(given[0], kKey, given[1], kKey, given[2], kKey, given[3], kKey));
    EXPECT_EQ(3, button.asked);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(OBJ_BITMAP, (int)GetObjectType(given[i])) << i;
        EXPECT_TRUE(want.data == ReadBitmap(given[i]).data) << "pixels of image " << i;
        DeleteObject(given[i]);
    }
}

TEST(ButtonSTTest, StripRemainderColumnsAreDroppedAndSettingsAnswerAsDocumented)
{
    const std::wstring odd = TempFolder(L"lv-buttonst") + L"odd.bmp";
    // 99 columns over four frames give 24 with 3 left over. The remainder is black, so it would
    // stand out if it were drawn.
    WriteBmp(odd, 4 * 24 + 3, 16, [](int x, int) { return x < 96 ? kFrame[x / 24] : RGB(0, 0, 0); });
    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    host.PointerAway();
    host.button.LoadStateStrip(odd.c_str(), kKey);
    EXPECT_EQ(CSize(24, 16), WindowSize(host.button));
    EXPECT_EQ(kFrame[0], host.Shown().at(23, 8));

    // Style 2 is out of range and answers 6, whereas the valid style 1 answers 0.
    EXPECT_EQ(6, host.button.SetPressOffsetStyle(2, FALSE));
    EXPECT_EQ(0, host.button.SetPressOffsetStyle(1, FALSE));
    std::wstring longTarget(300, L'a');
    EXPECT_EQ(0, host.button.SetLinkTarget(longTarget.c_str()));
    // A target that is too long is cut to 259 characters, and the call still reports 0. Null
    // clears it to an empty string.
    EXPECT_EQ(259, lstrlenW(host.button.GetLinkTarget()));
    EXPECT_EQ(0, host.button.SetLinkTarget(nullptr));
    EXPECT_STREQ(L"", host.button.GetLinkTarget());

    host.button.SetColor(CButtonST::kColorBkOut, RGB(1, 2, 3), FALSE);
    // kColorCount is not a colour index itself, so it is refused with 1.
    EXPECT_EQ(1, host.button.SetColor(CButtonST::kColorCount, 0, FALSE));
    // A system colour change drops custom colours too: the background set above goes back to the
    // button face.
    host.button.SendMessage(WM_SYSCOLORCHANGE);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), host.button.GetColor(CButtonST::kColorBkOut));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), host.button.GetColor(CButtonST::kColorFgFocus));
}

TEST(ButtonSTTest, MenuHooksAreLeftToTheDefaultHandling)
{
    // A menu object that has been given nothing holds no handle and claims no system menu or item,
    // so the button's menu messages fall through to default handling.
    BCMenu menu;
    EXPECT_EQ(nullptr, menu.GetSafeHmenu());
    HMENU system = CreatePopupMenu();
    EXPECT_FALSE(BCMenu::IsMenu(system));
    MEASUREITEMSTRUCT item{ ODT_MENU, 0, 1, 0, 0, 0 };
    EXPECT_FALSE(menu.MeasureItem(&item));
    EXPECT_EQ(0, BCMenu::FindKeyboardShortcut('a', MF_POPUP, system));

    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    // What the button's own window procedure answers.
    const LRESULT plain = ::DefWindowProcW(host.button.m_hWnd, WM_MENUCHAR, MAKEWPARAM('a', MF_POPUP), (LPARAM)system);
    // The expected value is asked from DefWindowProc instead of being written down, so the test
    // compares behaviour and not a number.
    EXPECT_EQ(plain, host.button.SendMessage(WM_MENUCHAR, MAKEWPARAM('a', MF_POPUP), (LPARAM)system));
    host.button.SendMessage(WM_MEASUREITEM, 0, (LPARAM)&item);
    EXPECT_EQ(0u, item.itemWidth);
    DestroyMenu(system);
    // A click with no menu, link or check box only reaches the parent.
    host.button.SendMessage(BM_CLICK);
    // SendMessage returns after the click has been handled, so the count can be read without
    // pumping.
    EXPECT_EQ(1, host.clicks);
}

// Returns a 16 x 16 icon that the caller owns, or hands on as the icon test does with SetIcons.
HICON SolidIcon(COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HBITMAP image = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image);
    RECT all = { 0, 0, 16, 16 };
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // The bitmap has to leave the DC before CreateIconIndirect can use it.
    SelectObject(dc, old);
    DeleteDC(dc);
    // One bit per pixel makes 16 columns fit in 2 bytes, for 16 rows. A zero bit in the mask means
    // that the colour image covers that pixel.
    const BYTE zeros[16 * 2] = {};
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, zeros); // opaque everywhere
    ICONINFO info{ TRUE, 0, 0, mask, image };
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so these remain ours and would leak if not deleted.
    DeleteObject(image);
    DeleteObject(mask);
    return icon;
}

TEST(ButtonSTTest, IconsAreCentredAndSwapWithTheHover)
{
    const COLORREF in = RGB(0, 200, 0), out = RGB(0, 0, 200);
    CButtonSTHost host;
    ASSERT_TRUE(host.Open());
    host.PointerAway();
    // The first icon is shown during hover, the second otherwise.
    host.button.SetIcons(SolidIcon(in), SolidIcon(out));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    Pixels shown = host.Shown();
    // The icon covers columns 17 to 32 and rows 2 to 17. Opposite corners are checked, then the
    // columns just outside on both sides.
    EXPECT_EQ(out, shown.at(17, 2));  // (50 - 16) / 2, (20 - 16) / 2
    EXPECT_EQ(out, shown.at(32, 17));
    EXPECT_EQ(face, shown.at(16, 10));
    EXPECT_EQ(face, shown.at(33, 10));
    host.PointerOn(25, 10);
    ASSERT_TRUE(PumpTranslated([&] { return host.button.IsHover() != FALSE; }));
    EXPECT_EQ(in, host.Shown().at(25, 10));
    MouseButton(true);
    ASSERT_TRUE(PumpTranslated([&] { return host.Pushed(); }));
    shown = host.Shown();
    EXPECT_EQ(face, shown.at(17, 2)) << "moved by the press offset";
    // The default press offset of (1, 1) moves the top-left corner from (17, 2) to (18, 3).
    EXPECT_EQ(in, shown.at(18, 3));
    MouseButton(false);
    ASSERT_TRUE(PumpTranslated([&] { return host.clicks == 1; }));
    host.PointerAway();
    host.button.EnableWindow(FALSE);
    shown = host.Shown();
    // The system decides how a disabled icon looks, so the test just rules out both original
    // colours.
    EXPECT_NE(out, shown.at(25, 10)) << "drawn disabled";
    EXPECT_NE(in, shown.at(25, 10));
}

// One button's life: subclassed, strip loaded, tooltip made, hovered, painted.
void ButtonLife(bool hover)
{
    // A failed assertion returns from this function alone; the loop that calls it goes on.
    CButtonSTHost host;
    ASSERT_TRUE(host.Open(BS_PUSHBUTTON, L"close"));
    host.button.LoadStateStrip(SkinFile(L"mainbtn\\close.bmp").c_str(), kKey);
    MSG msg{ host.button.m_hWnd, WM_MOUSEMOVE, 0, 0, 0, { 0, 0 } };
    host.button.PreTranslateMessage(&msg);
    const std::wstring ico = SkinFile(L"msgbox\\info.ico");
    // The icons are passed on and not destroyed here, so the leak test relies on the button to
    // free them.
    host.button.SetIcons((HICON)LoadImageW(nullptr, ico.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE),
                         (HICON)LoadImageW(nullptr, ico.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    host.Shown();
    // LoadCursor returns a shared system cursor that must not be destroyed; the copy can be given
    // away.
    host.button.SetBtnCursor(CopyIcon(LoadCursor(nullptr, IDC_HAND)));
    host.button.LoadStateStrip(SkinFile(L"mainbtn\\close.bmp").c_str(), kKey); // replaces the images
    // The move is sent, not made with the pointer, so a button can be destroyed in its hover state
    // without depending on where the cursor is.
    if (hover) host.button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    host.Shown();
}

TEST(ButtonSTTest, TwoHundredButtonsLeakNoGdiOrUserObjects)
{
    ButtonLife(true); // first use makes lasting system objects
    PumpFor(50);
    FwDeleteTempObjects();
    const DWORD gdiBefore = CountGdiObjects();
    const int windowsBefore = ThreadWindowCount();
    // Half of the lives end with hover and half without. Leaking one object per life would raise
    // the count by 200, and the same pumping and clean-up before both counts keeps them
    // comparable.
    for (int i = 0; i < 200; ++i) ButtonLife(i % 2 == 0);
    PumpFor(50);
    FwDeleteTempObjects();
    EXPECT_EQ(gdiBefore, CountGdiObjects());
    EXPECT_EQ(windowsBefore, ThreadWindowCount());
}

} // namespace

