/*
 * Tests a skinned dialog by what can be observed from outside: its pixels, its window region, the
 * windows it owns and how it reacts to input. Most tests fill a SkinDlgSetup, open a real dialog
 * with OpenDialog, read its client area into Pixels and compare that with the frame bitmaps loaded
 * separately by Parts. Text is found as the places where the picture departs from the frame
 * tiling, or is compared with a second drawing made by DrawnWhole. Input tests move the real
 * pointer, so messages have to be pumped while they wait. The modal test works through two
 * globals, because a timer callback has to look at the dialog while DoModal is still running.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DrawnText.h"
#include "SkinTestSupport.h"

namespace {

// File names are appended to a frame folder as they are, so the trailing backslash has to be part
// of the string.
std::wstring DefaultFrame() { return SkinFile(L"msgbox\\"); }

// The default frame and nothing else on the dialog.
SkinDlgSetup FrameOnly()
{
    SkinDlgSetup setup;
    setup.frameFolder = DefaultFrame();
    setup.withControls = false;
    return setup;
}

// A shown modeless skinned dialog, painted.
std::unique_ptr<CSkinTestDlg> OpenDialog(const SkinDlgSetup& setup)
{
    // A failed Create gives an empty pointer, which callers check before using the dialog.
    // UpdateWindow paints at once, and the short pump then delivers whatever messages showing the
    // window left in the queue.
    auto dlg = std::make_unique<CSkinTestDlg>(setup);
    if (!dlg->Create(IDD_SKIN_TEST)) return nullptr;
    dlg->ShowWindow(SW_SHOWNOACTIVATE);
    dlg->UpdateWindow();
    PumpFor(30);
    return dlg;
}

// The nine images of a frame in the order of kFrameNames. The accessors depend on that order
// running row by row: 0 to 2 the top, 3 to 5 the middle with the centre at 4, 6 to 8 the bottom.
struct Parts {
    Pixels p[9];
    explicit Parts(const std::wstring& folder)
    {
        for (int i = 0; i < 9; ++i) p[i] = ReadBmpFile(folder + kFrameNames[i]);
    }
    const Pixels& tl() const { return p[0]; }
    const Pixels& tm() const { return p[1]; }
    const Pixels& tr() const { return p[2]; }
    const Pixels& cl() const { return p[3]; }
    const Pixels& cm() const { return p[4]; }
    const Pixels& cr() const { return p[5]; }
    const Pixels& bl() const { return p[6]; }
    const Pixels& bm() const { return p[7]; }
    const Pixels& br() const { return p[8]; }
};

// Tells whether a window point lies in the window's region. GetWindowRgn copies into an existing
// region, so an empty one is made first. A window with no region set gives ERROR and so counts as
// having the point outside. Region coordinates start at the window's corner; the tests pass client
// coordinates, which only works while both corners coincide.
bool InRegion(HWND h, int x, int y)
{
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(h, rgn);
    const bool inside = kind != ERROR && PtInRegion(rgn, x, y);
    DeleteObject(rgn);
    return inside;
}

// Counts places in a rectangle where the picture is not the tiling of part.
int DiffersFromTiling(const Pixels& shown, const Pixels& part, int originX, int originY, const RECT& area)
{
    // The origin fixes the phase of the tiles: with an 8-pixel part starting at x 10, window
    // column 21 is compared with part column 3. The area must not begin left of or above the
    // origin, as the remainder would turn negative.
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += shown.at(x, y) != part.at((x - originX) % part.w, (y - originY) % part.h);
    return n;
}

TEST(MsgDlgTest, NinePartFrameIsDrawnWithTheCornersCutOut)
{
    const Parts parts(DefaultFrame());
    // An empty part would make the corner loops below run zero times and check nothing.
    ASSERT_GT(parts.tl().w, 0);
    SkinDlgSetup setup = FrameOnly();
    auto dlg = OpenDialog(setup);
    ASSERT_TRUE(dlg);
    const Pixels shown = ReadClient(dlg->m_hWnd);
    const int W = shown.w, H = shown.h;
    // FrameOnly sets no size, so this is what the dialog gets by default.
    ASSERT_EQ(300, W);
    ASSERT_EQ(150, H);

    // Corners: every pixel of the part; the key colour inside the corner
    // squares is cut from the window region, everything else stays.
    struct Corner { const Pixels& part; int x0, y0; } corners[] = {
        { parts.tl(), 0, 0 }, { parts.tr(), W - parts.tr().w, 0 },
        { parts.bl(), 0, H - parts.bl().h }, { parts.br(), W - parts.br().w, H - parts.br().h },
    };
    // Counts the pixels cut away, so that the test cannot pass on corners that have no key colour
    // at all.
    int cut = 0;
    for (const auto& c : corners)
        for (int y = 0; y < c.part.h; ++y)
            for (int x = 0; x < c.part.w; ++x) {
                const int wx = c.x0 + x, wy = c.y0 + y;
                // For a 300 x 150 window the squares cover x 0 to 5 and 294 to 299, with y 0 to 5
                // and 144 to 149. A corner part may be larger than that; its key pixels further in
                // must stay in the region.
                const bool inSquare = (wx < 6 || wx >= W - 6) && (wy < 6 || wy >= H - 6);
                const bool key = c.part.at(x, y) == 0xFF00FF;
                // Checked in both directions: a key pixel in a square must be outside the region,
                // and any other corner pixel must be inside. Colours are compared only for the
                // second kind, since a cut pixel no longer belongs to the window.
                EXPECT_EQ(!(key && inSquare), InRegion(dlg->m_hWnd, wx, wy)) << wx << "," << wy;
                if (key && inSquare) ++cut;
                else EXPECT_EQ(c.part.at(x, y), shown.at(wx, wy)) << wx << "," << wy;
            }
    EXPECT_GT(cut, 4); // the default skin has rounded corners

    // Edges and centre are tiles from the top-left of their areas.
    const int tlw = parts.tl().w, tlh = parts.tl().h, trw = parts.tr().w, trh = parts.tr().h;
    // Each side edge runs between the corners above and below it, so corner heights bound it. The
    // bottom edge is placed by its own height, bmh, and not by that of its corners.
    const int blw = parts.bl().w, blh = parts.bl().h, brw = parts.br().w, brh = parts.br().h;
    const int clw = parts.cl().w, crw = parts.cr().w, bmh = parts.bm().h;
    EXPECT_EQ(0, DiffersFromTiling(shown, parts.tm(), tlw, 0, CRect(tlw, 0, W - trw, 1))); // above the title text
    EXPECT_EQ(0, DiffersFromTiling(shown, parts.cl(), 0, tlh, CRect(0, tlh, clw, H - blh)));
    EXPECT_EQ(0, DiffersFromTiling(shown, parts.cr(), W - crw, trh, CRect(W - crw, trh, W, H - brh)));
    EXPECT_EQ(0, DiffersFromTiling(shown, parts.bm(), blw, H - bmh, CRect(blw, H - bmh, W - brw, H)));
    EXPECT_EQ(0, DiffersFromTiling(shown, parts.cm(), clw, tlh, CRect(clw, tlh, W - crw, H - blh)));
}

TEST(MsgDlgTest, PaintingSettles)
{
    SkinDlgSetup setup;
    setup.frameFolder = DefaultFrame();
    auto dlg = OpenDialog(setup);
    ASSERT_TRUE(dlg);
    // Lets the paints caused by opening finish before the count is taken. The count must be above
    // zero, or a dialog that did not paint at all would pass as settled.
    PumpFor(100);
    const int settled = dlg->paints;
    EXPECT_GT(settled, 0);
    PumpFor(500);
    EXPECT_EQ(settled, dlg->paints); // rebuilding the region must not ask for another paint
}

// Own frame files: a left edge wider than the right one, a key-coloured
// pixel in the middle of the centre, a corner without the key colour.
std::wstring WriteFixtureFrame()
{
    const std::wstring dir = TempFolder(L"lv-skin-frame");
    // Flat colours per part let a single pixel tell which part was drawn there. The key pixels at
    // (7, 0) of the top-right part and (7, 7) of the bottom-right one land on the window's
    // outermost corner pixels.
    const COLORREF key = 0xFF00FF;
    WriteBmp(dir + L"msg-tl.bmp", 8, 20, [](int, int) { return RGB(200, 0, 0); });
    WriteBmp(dir + L"msg-tm.bmp", 8, 20, [](int, int) { return RGB(150, 0, 0); });
    WriteBmp(dir + L"msg-tr.bmp", 8, 20, [=](int x, int y) { return x == 7 && y == 0 ? key : RGB(200, 0, 0); });
    WriteBmp(dir + L"msg-cl.bmp", 10, 8, [](int, int) { return RGB(0, 0, 200); });
    WriteBmp(dir + L"msg-cm.bmp", 8, 8, [=](int x, int y) { return x == 3 && y == 3 ? key : RGB(0, 160, 0); });
    WriteBmp(dir + L"msg-cr.bmp", 4, 8, [](int, int) { return RGB(0, 0, 120); });
    WriteBmp(dir + L"msg-bl.bmp", 8, 8, [](int, int) { return RGB(90, 90, 0); });
    WriteBmp(dir + L"msg-bm.bmp", 8, 8, [](int, int) { return RGB(60, 60, 0); });
    WriteBmp(dir + L"msg-br.bmp", 8, 8, [=](int x, int y) { return x == 7 && y == 7 ? key : RGB(90, 90, 0); });
    return dir;
}

TEST(MsgDlgTest, CentreStopsAtTheLeftEdgeWidthAndOnlyCornerSquaresAreCut)
{
    SkinDlgSetup setup;
    setup.frameFolder = WriteFixtureFrame();
    setup.withControls = false;
    setup.showTitle = FALSE;
    setup.width = 300; // 300 - 2 * 10 is a whole number of 8-pixel centre tiles
    auto dlg = OpenDialog(setup);
    ASSERT_TRUE(dlg);
    const Pixels shown = ReadClient(dlg->m_hWnd);
    // Row 40 is below the 20-pixel top parts and above the bottom ones. With W 300 the centre
    // fills columns 10 to 289 and the 4-pixel right edge 296 to 299, which leaves 290 to 295 to
    // the background; W - 7 is column 293.
    const int W = shown.w, y = 40;
    EXPECT_EQ(RGB(0, 160, 0), shown.at(W - 11, y));    // last centre tile
    EXPECT_EQ(RGB(255, 255, 255), shown.at(W - 7, y)); // neither centre nor right edge: background
    EXPECT_EQ(RGB(0, 0, 120), shown.at(W - 2, y));     // right edge
    EXPECT_EQ(RGB(0, 0, 200), shown.at(9, y));         // the left edge is 10 wide

    // The first centre tile starts at (10, 20), the left edge's width and the top part's height,
    // so its key pixel (3, 3) appears at (13, 23).
    EXPECT_EQ((COLORREF)0xFF00FF, shown.at(10 + 3, 20 + 3)); // key colour mid-window stays visible
    EXPECT_TRUE(InRegion(dlg->m_hWnd, 13, 23));
    for (int x = 0; x < 6; ++x) // a corner square without the key colour stays square
        for (int yy = 0; yy < 6; ++yy) EXPECT_TRUE(InRegion(dlg->m_hWnd, x, yy));
    EXPECT_FALSE(InRegion(dlg->m_hWnd, W - 1, 0));
    EXPECT_FALSE(InRegion(dlg->m_hWnd, W - 1, shown.h - 1));
    // Only the key pixel itself is cut: its left neighbour in the same corner square stays in the
    // region.
    EXPECT_TRUE(InRegion(dlg->m_hWnd, W - 2, shown.h - 1));
}

// The region follows a part replaced between paints and a new size.
TEST(MsgDlgTest, RegionFollowsANewCornerAndANewSize)
{
    SkinDlgSetup setup;
    setup.frameFolder = WriteFixtureFrame();
    setup.withControls = false;
    setup.showTitle = FALSE;
    auto dlg = OpenDialog(setup);
    ASSERT_TRUE(dlg);
    CRect rc;
    dlg->GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    EXPECT_FALSE(InRegion(dlg->m_hWnd, W - 1, 0));

    // A top-right part without the key colour: the corner is whole again.
    const std::wstring plain = TempFolder(L"lv-skin-plain-tr") + L"msg-tr.bmp";
    WriteBmp(plain, 8, 20, [](int, int) { return RGB(200, 0, 0); });
    dlg->SetFrameTopRight(plain.c_str());
    // Paints before the call returns, so the region read next already belongs to the new part.
    dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(InRegion(dlg->m_hWnd, W - 1, 0));
    // The other corner keeps its cut: replacing one part must not make the whole region plain.
    EXPECT_FALSE(InRegion(dlg->m_hWnd, W - 1, H - 1));

    // Wider: the bottom-right cut moves with the corner.
    dlg->SetWindowPos(nullptr, 0, 0, W + 20, H, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    dlg->GetClientRect(&rc);
    // Makes sure the resize took effect; at the old width the next two checks would be asking
    // about the same point.
    ASSERT_GT(rc.Width(), W);
    EXPECT_FALSE(InRegion(dlg->m_hWnd, rc.Width() - 1, rc.Height() - 1));
    // The old corner point is now 20 columns away from the right edge, so a region kept from the
    // former size would still have its hole here.
    EXPECT_TRUE(InRegion(dlg->m_hWnd, W - 1, H - 1));

    // No key colour left in any corner, then wider again: all of the new size.
    const std::wstring plainBr = TempFolder(L"lv-skin-plain-br") + L"msg-br.bmp";
    WriteBmp(plainBr, 8, 8, [](int, int) { return RGB(90, 90, 0); });
    dlg->SetFrameBottomRight(plainBr.c_str());
    dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The region has just been rebuilt without cuts for width W + 20. Growing to W + 60 adds 40
    // columns which a region left at the earlier size would hide.
    dlg->SetWindowPos(nullptr, 0, 0, W + 60, H, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    dlg->GetClientRect(&rc);
    EXPECT_TRUE(InRegion(dlg->m_hWnd, rc.Width() - 1, rc.Height() - 1));
    EXPECT_TRUE(InRegion(dlg->m_hWnd, rc.Width() - 10, H / 2));
}

// The columns of the title band where the picture is not the top edge.
std::vector<int> TitleColumns(const Pixels& shown, const Parts& parts)
{
    // Each column is added once, at its first differing row, and columns are visited left to
    // right. The list is therefore sorted: front() is the left end of the title and back() its
    // right end.
    std::vector<int> cols;
    const int tlw = parts.tl().w;
    for (int x = tlw; x < shown.w - parts.tr().w; ++x)
        for (int y = 0; y < parts.tl().h; ++y)
            if (shown.at(x, y) != parts.tm().at((x - tlw) % parts.tm().w, y % parts.tm().h)) {
                cols.push_back(x);
                break;
            }
    return cols;
}

TEST(MsgDlgTest, TitleIsDrawnInTheTopBandAndEndsBeforeTheRightMargin)
{
    const Parts parts(DefaultFrame());
    SkinDlgSetup setup = FrameOnly();

    // The hidden title comes first as a control: with no title the band must match the tiling
    // exactly, so the columns found later can only come from text.
    setup.showTitle = FALSE;
    auto hidden = OpenDialog(setup);
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(TitleColumns(ReadClient(hidden->m_hWnd), parts).empty());
    hidden.reset();

    setup.showTitle = TRUE;
    setup.title = L"A title far too long for its band, so that it has to end in an ellipsis somewhere";
    auto shown = OpenDialog(setup);
    ASSERT_TRUE(shown);
    const Pixels px = ReadClient(shown->m_hWnd);
    const std::vector<int> cols = TitleColumns(px, parts);
    ASSERT_FALSE(cols.empty());
    const int bound = px.w - parts.tr().w - parts.tl().w; // the band's right: both top corners' widths off
    EXPECT_LT(cols.back(), bound);
    // The text must also come close to the bound. Ending far short of it would mean the title was
    // cut by something other than the band's width.
    EXPECT_GT(cols.back(), bound - 20);
    EXPECT_LT(cols.front(), parts.tl().w + 4);
}

TEST(MsgDlgTest, EmptyTitleTakesTheWindowTextOnce)
{
    const Parts parts(DefaultFrame());
    SkinDlgSetup setup = FrameOnly();
    setup.title = L"";
    auto dlg = OpenDialog(setup);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(TitleColumns(ReadClient(dlg->m_hWnd), parts).empty()); // the template has no text
    dlg.reset();

    // Done by hand instead of through OpenDialog, because the window text has to be set after
    // Create and before the first paint takes it as the title.
    dlg = std::make_unique<CSkinTestDlg>(setup);
    ASSERT_TRUE(dlg->Create(IDD_SKIN_TEST));
    dlg->SetWindowText(L"Window text");
    dlg->ShowWindow(SW_SHOWNOACTIVATE);
    dlg->UpdateWindow();
    const std::vector<int> first = TitleColumns(ReadClient(dlg->m_hWnd), parts);
    EXPECT_FALSE(first.empty());
    // A much shorter text, so that a title read again at this paint would give a different list of
    // columns.
    dlg->SetWindowText(L"W");
    dlg->Invalidate(FALSE);
    dlg->UpdateWindow();
    EXPECT_EQ(first, TitleColumns(ReadClient(dlg->m_hWnd), parts)); // the title kept the first text
}

// Rows and columns of a rectangle where the picture is not the centre tiling.
struct Extent { int top = 1 << 30, bottom = -1, left = 1 << 30; };
// If nothing differs, bottom stays -1, and callers test for that before using the other values.
// The area has to lie within the centre, whose tiles start at (clw, tlh).
Extent TextExtent(const Pixels& shown, const Parts& parts, const RECT& area)
{
    Extent e;
    const int clw = parts.cl().w, tlh = parts.tl().h;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (shown.at(x, y) != parts.cm().at((x - clw) % parts.cm().w, (y - tlh) % parts.cm().h)) {
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
                e.left = std::min(e.left, x);
            }
    return e;
}

TEST(MsgDlgTest, LinesAreCentredVerticallyAndLeftAligned)
{
    const Parts parts(DefaultFrame());
    SkinDlgSetup setup = FrameOnly();
    setup.height = 200;
    // The second rectangle is 60 wide and only 10 high, so its text wraps to more height than it
    // has. The two search areas below meet at y 100, so that each sees one line's text only.
    const CRect shortRect(30, 40, 270, 90), tallRect(30, 140, 90, 150);
    setup.lines = { { L"Short", shortRect, RGB(0, 0, 0) },
                    { L"many words that wrap over several rows", tallRect, RGB(0, 0, 0) } };
    auto dlg = OpenDialog(setup);
    ASSERT_TRUE(dlg);
    const Pixels shown = ReadClient(dlg->m_hWnd);

    const Extent s = TextExtent(shown, parts, CRect(20, 30, 280, 100));
    ASSERT_GE(s.bottom, 0);
    // The rectangle's middle is y 65. The tolerance is there because the inked rows of the glyphs
    // need not lie evenly within the text's line height.
    EXPECT_NEAR(shortRect.top + shortRect.Height() / 2, (s.top + s.bottom) / 2, 4);
    EXPECT_NEAR(shortRect.left, s.left, 3);

    const Extent t = TextExtent(shown, parts, CRect(20, 100, 100, 190));
    ASSERT_GE(t.bottom, 0);
    EXPECT_LT(t.top, tallRect.top - 8);     // a taller text grows both ways
    EXPECT_GT(t.bottom, tallRect.bottom + 8);
    // The overflow above and below must be about equal, which shows that the text is centred and
    // not just drawn past the bottom.
    EXPECT_NEAR(tallRect.top - t.top, t.bottom - tallRect.bottom, 6);
}

// Extent of text pixels in a rectangle, right edge included.
int TextWidth(const Pixels& shown, const Parts& parts, const RECT& area)
{
    int left = 1 << 30, right = -1;
    const int clw = parts.cl().w, tlh = parts.tl().h;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (shown.at(x, y) != parts.cm().at((x - clw) % parts.cm().w, (y - tlh) % parts.cm().h)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Both ends count: text from column 40 to 49 is 10 wide. No text gives 0.
    return right < 0 ? 0 : right - left + 1;
}

TEST(MsgDlgTest, FirstLineUsesTheTitleFontAndLaterLinesTheBodyFont)
{
    const Parts parts(DefaultFrame());
    SkinDlgSetup setup = FrameOnly();
    setup.height = 200;
    // The same text in three equally wide rectangles, so that only the font can make the widths
    // differ.
    const CString text = L"WWWWWWWWWWWW";
    const CRect rects[3] = { CRect(20, 40, 280, 70), CRect(20, 80, 280, 110), CRect(20, 120, 280, 150) };
    for (const auto& rc : rects) setup.lines.push_back({ text, rc, RGB(0, 0, 0) });
    auto dlg = OpenDialog(setup);
    ASSERT_TRUE(dlg);
    const Pixels shown = ReadClient(dlg->m_hWnd);
    const int w0 = TextWidth(shown, parts, rects[0]), w1 = TextWidth(shown, parts, rects[1]), w2 = TextWidth(shown, parts, rects[2]);
    // With no body text drawn, w1 and w2 would both be 0 and the comparisons below would still
    // pass.
    ASSERT_GT(w1, 0);
    EXPECT_GT(w0, w1 + 3); // 9.8 points against 9
    EXPECT_NEAR(w1, w2, 1);
}

// Words of random letters and lengths, with a character outside the basic
// plane now and then: no two stretches wrap alike, so a moved or cut text
// cannot look the same by chance.
CString Words(size_t length, unsigned seed = 1)
{
    // The sequence depends on the seed alone, so a given length and seed produce the same text on
    // each call. The length must be at least 1, because back() needs a character.
    std::wstring text;
    while (text.size() < length) {
        seed = seed * 1103515245u + 12345u;
        // Takes the higher bits, as the low bits of such a generator repeat after short periods.
        // The result is 1 to 9 letters.
        const unsigned letters = 1 + (seed >> 16) % 9;
        for (unsigned i = 0; i < letters; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += static_cast<wchar_t>(L'a' + (seed >> 16) % 26);
        }
        text += (seed >> 8) % 17 == 0 ? L" \U0001D11E " : L" ";
    }
    // The loop adds whole words and may run past the length. Trimming can split a surrogate pair;
    // the lone first half becomes an x, which keeps both the length and valid text.
    text.resize(length);
    if (IS_HIGH_SURROGATE(text.back())) text.back() = L'x';
    return CString(text);
}

// What the base shows of its title and lines when it draws them whole: the
// title on its band and each line measured, centred and wrapped in its
// rectangle, over the frame-only picture, in the dialog's own fonts.
Pixels DrawnWhole(const Pixels& frame, const Parts& parts, const SkinDlgSetup& setup, const CSkinTestDlg& fonts)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC: a fresh memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would lose the colours.
    HBITMAP picture = CreateCompatibleBitmap(screen, frame.w, frame.h);
    ReleaseDC(nullptr, screen);
    std::vector<DWORD> bits(frame.data.size());
    for (size_t i = 0; i < bits.size(); ++i) {
        const COLORREF c = frame.data[i];
        // A COLORREF has red in its lowest byte, a 32-bit DIB has blue there, so the two are
        // swapped: RGB(200, 0, 0) is 0x0000C8 and becomes 0xC80000.
        bits[i] = (DWORD)GetRValue(c) << 16 | (DWORD)GetGValue(c) << 8 | GetBValue(c);
    }
    BITMAPINFO bi{};
    // The negative height means rows run from the top down. SetDIBits requires that the bitmap is
    // not selected into a DC, so it is selected only afterwards.
    bi.bmiHeader = {sizeof(bi.bmiHeader), frame.w, -frame.h, 1, 32, BI_RGB};
    SetDIBits(dc, picture, 0, frame.h, bits.data(), &bi, DIB_RGB_COLORS);
    HGDIOBJ oldPicture = SelectObject(dc, picture);
    HGDIOBJ oldFont = SelectObject(dc, fonts.TitleFont()->m_hObject);
    SetBkMode(dc, TRANSPARENT);
    if (setup.showTitle) {
        SetTextColor(dc, 0xD2CECE);
        RECT band{parts.tl().w, 0, frame.w - parts.tr().w - parts.tl().w, parts.tl().h};
        DrawTextW(dc, setup.title.GetString(), setup.title.GetLength(), &band,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    for (size_t i = 0; i < setup.lines.size(); ++i) {
        const SkinDlgSetup::Line& line = setup.lines[i];
        if (i == 1) SelectObject(dc, fonts.BodyFont()->m_hObject);
        SetTextColor(dc, line.colour);
        // DT_CALCRECT changes the rectangle it is given, so it measures on a copy and the original
        // is still there for the centring.
        RECT measured = line.rect;
        const int h = DrawTextW(dc, line.text.GetString(), line.text.GetLength(), &measured,
                                DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_EDITCONTROL);
        RECT rc = line.rect;
        // Negative when the text is taller than its rectangle: 50 rows of text in a height of 10
        // give -20, which moves the top up by 20 and the bottom down by 20.
        const int d = (line.rect.Height() - h) / 2;
        rc.top += d;
        rc.bottom -= d;
        DrawTextW(dc, line.text.GetString(), line.text.GetLength(), &rc, DT_WORDBREAK | DT_EDITCONTROL);
    }
    // The fonts belong to the dialog and must be out of the DC before it goes. The picture must be
    // deselected too before it can be read and deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPicture);
    DeleteDC(dc);
    Pixels out = ReadBitmap(picture);
    DeleteObject(picture);
    return out;
}

// A size mismatch gives -1, which fails both the checks for 0 and those for a minimum difference.
int DifferentPixels(const Pixels& a, const Pixels& b)
{
    if (a.w != b.w || a.h != b.h) return -1;
    int n = 0;
    for (size_t i = 0; i < a.data.size(); ++i) n += a.data[i] != b.data[i];
    return n;
}

// Texts up to the cap show exactly what they showed when drawn whole; a
// longer one is drawn from its first 10,000 units, cut where a character ends.
TEST(MsgDlgTest, LongTextsShowWhatTheirWholeDrawingShows)
{
    const Parts parts(DefaultFrame());
    SkinDlgSetup frameSetup = FrameOnly();
    frameSetup.width = 400; // the message box's size and rectangles
    frameSetup.height = 160;
    frameSetup.showTitle = FALSE;
    auto frameDlg = OpenDialog(frameSetup);
    ASSERT_TRUE(frameDlg);
    // The dialog without any text, used as the ground on which DrawnWhole puts the expected texts.
    const Pixels frame = ReadClient(frameDlg->m_hWnd);
    frameDlg.reset();

    const CRect titleRect(10, 3, 100, 20), bodyRect(75, 30, 372, 110);
    // 9,999 units, a pair in units 9,999 and 10,000, then 20,000 more: 30,001 in all. Cutting at
    // 10,000 would split the pair, so 9,999 units must remain. The other seed keeps the tail from
    // repeating the beginning.
    const CString past = Words(9999) + CString(L"\U0001D11E") + Words(20000, 2); // a pair across the cap
    // The first band text is longer than the cap as well, but its ellipsis comes long before
    // either length runs out, so it must look the same as when drawn whole.
    const struct {
        CString band, title, body;
        CString shownBody; // what the window must show of the body
    } cases[] = {
        {Words(20000), Words(5000), Words(1000), Words(1000)},
        {L"Band", L"Title", past, past.Left(9999)},
    };
    for (const auto& c : cases) {
        SkinDlgSetup setup = frameSetup;
        setup.showTitle = TRUE;
        setup.title = c.band;
        setup.lines = {{c.title, titleRect, RGB(255, 255, 255)}, {c.body, bodyRect, RGB(0, 0, 0)}};
        auto dlg = OpenDialog(setup);
        ASSERT_TRUE(dlg && dlg->TitleFont() && dlg->BodyFont());
        const Pixels shown = ReadClient(dlg->m_hWnd);
        const Pixels whole = DrawnWhole(frame, parts, setup, *dlg);
        // Guards against comparing two pictures that both show no text.
        EXPECT_GT(DifferentPixels(frame, shown), 2000) << "the texts are drawn";
        SkinDlgSetup expected = setup;
        expected.lines[1].text = c.shownBody;
        EXPECT_EQ(0, DifferentPixels(DrawnWhole(frame, parts, expected, *dlg), shown)) << c.body.GetLength();
        if (c.body.GetLength() > kDrawnTextMaxUnits) {
            // The full text is taller and is centred by its own height, so another stretch of it
            // falls into the window. This proves that the comparison above can tell a cut body
            // from a whole one.
            EXPECT_GT(DifferentPixels(whole, shown), 100) << "a text past the cap is drawn cut";
        }
    }
}

TEST(DrawnTextTest, CutsAtTheCapWhereACharacterEnds)
{
    const int cap = kDrawnTextMaxUnits;
    const std::wstring plain(cap + 5, L'a');
    std::wstring across(cap + 5, L'a'); // a pair in units cap - 1 and cap
    // The two halves of U+1D11E. Keeping cap units would leave the first half alone at the end, so
    // the expected length is cap - 1.
    across[cap - 1] = 0xD834;
    across[cap] = 0xDD1E;
    std::wstring before = across;       // a pair that ends at the cap
    // The same pair moved one unit forward, so that it ends exactly at the cap and is kept. Unit
    // cap, which held the second half, becomes a plain letter again.
    before[cap - 2] = 0xD834;
    before[cap - 1] = 0xDD1E;
    before[cap] = L'a';
    const struct { std::wstring text; int kept; } cases[] = {
        {L"", 0}, {L"short \U0001D11E", 8}, {plain.substr(0, cap), cap}, {plain, cap}, {across, cap - 1}, {before, cap},
    };
    for (const auto& c : cases) {
        const CString cut = DrawnText_Cap(c.text);
        EXPECT_EQ(c.kept, cut.GetLength()) << c.text.size();
        EXPECT_EQ(c.text.substr(0, (size_t)c.kept), std::wstring(cut.GetString()));
    }
    // A null text gives an empty string even when a length is passed with it.
    EXPECT_EQ(0, DrawnText_Cap(nullptr, 3).GetLength());
}

struct OwnedWindows {
    HWND owner;
    std::vector<HWND> found;
};

// Called for each top-level window of the thread. The LPARAM carries the owner to look for and the
// list to fill, and returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectOwned(HWND h, LPARAM p)
{
    auto* owned = reinterpret_cast<OwnedWindows*>(p);
    if (GetWindow(h, GW_OWNER) == owned->owner) owned->found.push_back(h);
    return TRUE;
}

TEST(MsgDlgTest, TooltipWindowComesAndGoesWithTheDialog)
{
    auto dlg = OpenDialog(FrameOnly());
    ASSERT_TRUE(dlg);
    OwnedWindows owned = { dlg->m_hWnd, {} };
    EnumThreadWindows(GetCurrentThreadId(), CollectOwned, (LPARAM)&owned);
    ASSERT_EQ(1u, owned.found.size());
    EXPECT_FALSE(IsWindowVisible(owned.found[0])); // no hot area: never shown
    dlg.reset();
    // The handle was collected while the dialog lived, so this asks whether that same window went
    // away with its owner.
    EXPECT_FALSE(IsWindow(owned.found[0]));
}

// The system's move loop runs inside the press, so the hand that moves the
// pointer is another thread.
struct DragPlan { POINT from, to, pressedAt, releasedAt; };
// Runs on its own thread and writes the positions really reached into the plan. The test reads
// them only after this thread has ended, so no lock is needed.
DWORD WINAPI DragHand(LPVOID p)
{
    const DragPlan* plan = static_cast<const DragPlan*>(p);
    MouseMoveTo(plan->from.x, plan->from.y);
    Sleep(100);
    // Asks for the position instead of trusting the requested one, because the window's movement
    // is later measured against where the pointer truly was.
    GetCursorPos(&const_cast<DragPlan*>(plan)->pressedAt);
    MouseButton(true);
    Sleep(100);
    for (int step = 1; step <= 4; ++step) {
        // Multiplying before dividing makes the last step land exactly on the target: a distance
        // of 40 gives 10, 20, 30 and 40.
        MouseMoveTo(plan->from.x + (plan->to.x - plan->from.x) * step / 4, plan->from.y + (plan->to.y - plan->from.y) * step / 4);
        Sleep(50);
    }
    GetCursorPos(&const_cast<DragPlan*>(plan)->releasedAt);
    MouseButton(false);
    return 0;
}

TEST(MsgDlgTest, DraggingTheClientAreaMovesTheWindow)
{
    SkinDlgSetup setup;
    setup.frameFolder = DefaultFrame();
    auto dlg = OpenDialog(setup);
    ASSERT_TRUE(dlg);
    CRect before;
    dlg->GetWindowRect(&before);
    DragPlan plan = { { before.left + 150, before.top + 60 }, { before.left + 190, before.top + 90 }, {}, {} };
    HANDLE hand = CreateThread(nullptr, 0, DragHand, &plan, 0, nullptr);
    // Polls with a zero timeout between messages. A blocking wait would stop this thread from
    // running the dialog's move loop, which the drag depends on.
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(hand, 0) == WAIT_OBJECT_0; }));
    CloseHandle(hand);
    const int dx = plan.releasedAt.x - plan.pressedAt.x, dy = plan.releasedAt.y - plan.pressedAt.y;
    ASSERT_NEAR(40, dx, 2);
    ASSERT_NEAR(30, dy, 2);
    CRect after;
    // The last move may be handled after the button is up, so the window gets up to two seconds to
    // arrive. The result is not checked here, as the comparisons below report a miss with its
    // numbers.
    PumpUntil([&] { dlg->GetWindowRect(&after); return after.top == before.top + dy; }, 2000);
    EXPECT_EQ(before.left + dx, after.left); // the window follows the pointer
    EXPECT_EQ(before.top + dy, after.top);
}

TEST(MsgDlgTest, ButtonOnTheDialogStillTakesItsClicks)
{
    SkinDlgSetup setup;
    setup.frameFolder = DefaultFrame();
    auto dlg = OpenDialog(setup);
    ASSERT_TRUE(dlg);
    CRect before, button;
    dlg->GetWindowRect(&before);
    dlg->m_button.GetWindowRect(&button);
    MouseMoveTo(button.left + 5, button.top + 5);
    PumpFor(50);
    MouseButton(true);
    MouseButton(false);
    EXPECT_TRUE(PumpUntil([&] { return dlg->clicks == 1; }));
    CRect after;
    dlg->GetWindowRect(&after);
    // A click on the button must reach the button and not be taken for a drag of the dialog.
    EXPECT_EQ(before, after);
}

// The modal dialog a thread timer looks at and then ends, as a user would.
CSkinTestDlg* g_modal = nullptr;
// Filled while the modal loop runs, because by the time DoModal returns the window can no longer
// be read.
Pixels g_modalShown;
void CALLBACK LookAndEnd(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Leaves the timer running while the dialog is not yet visible, so the next tick tries again.
    // Once it is, the timer is stopped before the dialog is read and ended.
    if (!g_modal || !g_modal->m_hWnd || !IsWindowVisible(g_modal->m_hWnd)) return;
    KillTimer(nullptr, timer);
    UpdateWindow(g_modal->m_hWnd);
    g_modalShown = ReadClient(g_modal->m_hWnd);
    g_modal->EndDialog(7);
}

TEST(MsgDlgTest, MissingOrUnreadableFramePartShowsTheBackgroundAndTheLoopGoesOn)
{
    // The default frame with a centre that is no bitmap.
    const std::wstring unreadable = TempFolder(L"lv-skin-unreadable");
    for (const wchar_t* name : kFrameNames) CopyFileW((DefaultFrame() + name).c_str(), (unreadable + name).c_str(), FALSE);
    // CREATE_ALWAYS empties the copied centre file. The 15 bytes written begin with the bitmap
    // signature but are too few for a header.
    HANDLE f = CreateFileW((unreadable + L"msg-cm.bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    DWORD written = 0;
    WriteFile(f, "BM not a bitmap", 15, &written, nullptr);
    CloseHandle(f);

    const Parts parts(DefaultFrame());
    const int clw = parts.cl().w, crw = parts.cr().w, tlh = parts.tl().h, blh = parts.bl().h;
    const COLORREF background = 0xFFFFFF; // a paint DC's own background colour
    struct Case { const char* what; std::wstring folder; int missing; bool centreEmpty; } cases[] = {
        { "centre missing", DefaultFrame(), 4, true },
        { "centre unreadable", unreadable, -1, true },
        { "top-left missing", DefaultFrame(), 0, false },
    };
    for (const auto& c : cases) {
        SkinDlgSetup setup = FrameOnly();
        setup.frameFolder = c.folder;
        setup.missingPart = c.missing;
        setup.showTitle = FALSE;
        CSkinTestDlg dlg(setup);
        g_modal = &dlg;
        // Cleared for each case, so that a picture from the case before cannot stand in for one
        // that was not taken.
        g_modalShown = Pixels();
        // Without a window the system picks the timer's id and ignores the one passed, so the
        // returned value is the one to stop it with.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, LookAndEnd);
        EXPECT_EQ(7, dlg.DoModal()) << c.what; // ended by its owner, not by a quit
        // Needed when DoModal returns before the callback has stopped the timer; otherwise it just
        // fails without effect.
        KillTimer(nullptr, timer);
        g_modal = nullptr;
        MSG msg{};
        // PM_REMOVE also takes a stray quit message out of the queue, where it could end the
        // message loop of a later test.
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << c.what;

        const Pixels& shown = g_modalShown;
        ASSERT_EQ(300, shown.w) << c.what;
        const int W = shown.w, H = shown.h;
        const CRect centre(clw, tlh, W - crw, H - blh);
        int inBackground = 0;
        for (int y = centre.top; y < centre.bottom; ++y)
            for (int x = centre.left; x < centre.right; ++x) inBackground += shown.at(x, y) == background;
        // All or nothing: without a centre part each pixel of that area must be background, and
        // with one not a single pixel may be.
        EXPECT_EQ(c.centreEmpty ? centre.Width() * centre.Height() : 0, inBackground) << c.what;
        // The parts that loaded are drawn as with a whole skin.
        const Pixels& br = parts.br();
        EXPECT_EQ(br.at(br.w / 2, br.h / 2), shown.at(W - br.w + br.w / 2, H - br.h + br.h / 2)) << c.what;
    }
}

// Also updates the button and the icon, as child windows paint separately from the dialog. Leaving
// the function destroys the dialog.
void OpenPaintAndClose(const SkinDlgSetup& setup)
{
    auto dlg = OpenDialog(setup);
    ASSERT_TRUE(dlg);
    dlg->m_button.SetWindowText(L"OK");
    dlg->Invalidate(FALSE);
    dlg->UpdateWindow();
    dlg->m_button.UpdateWindow();
    dlg->m_icon.UpdateWindow();
}

TEST(MsgDlgTest, TwoHundredDialogsLeakNoGdiObjects)
{
    SkinDlgSetup setup;
    setup.frameFolder = DefaultFrame();
    setup.lines = { { L"First line", CRect(80, 40, 280, 60), RGB(0, 0, 0) },
                    { L"Second line", CRect(80, 60, 280, 80), RGB(80, 80, 80) } };
    OpenPaintAndClose(setup); // first use makes lasting system objects
    FwDeleteTempObjects();
    const DWORD gdiBefore = CountGdiObjects();
    const int windowsBefore = ThreadWindowCount();
    // The counts must match exactly, so even one object left behind per dialog would show up as
    // 200.
    for (int i = 0; i < 200; ++i) OpenPaintAndClose(setup);
    PumpFor(50);
    FwDeleteTempObjects();
    EXPECT_EQ(gdiBefore, CountGdiObjects());
    EXPECT_EQ(windowsBefore, ThreadWindowCount());
}

TEST(MsgDlgTest, ScreenshotOfTheTestDialog)
{
    SkinDlgSetup setup;
    setup.frameFolder = DefaultFrame();
    setup.title = L"Lumivex test dialog";
    setup.lines = { { L"The skinned dialog base", CRect(80, 38, 290, 62), RGB(0x33, 0x33, 0x33) },
                    { L"Nine-part frame, title, lines and a strip button.", CRect(80, 62, 290, 100), RGB(0x55, 0x55, 0x55) } };
    auto dlg = OpenDialog(setup);
    ASSERT_TRUE(dlg);
    dlg->m_button.SetWindowText(L"OK");
    dlg->m_button.Invalidate();
    dlg->UpdateWindow();
    PumpFor(100);
    CRect rc;
    dlg->GetWindowRect(&rc);
    rc.InflateRect(12, 12);
    const Pixels screen = ReadScreen(rc);
    // The shot is what the window shows: its own pixels at its place.
    const Pixels own = ReadClient(dlg->m_hWnd);
    // The screen rectangle was grown by 12 on each side, so client point (40, 10) is at (52, 22)
    // in the shot. A window covering the dialog there would normally make the colours differ.
    EXPECT_EQ(own.at(40, 10), screen.at(52, 22));
    const std::wstring dir = ModuleFolder() + L"..\\shots\\";
    // Fails harmlessly if the folder already exists; a folder that could not be made shows up when
    // the file is saved.
    CreateDirectoryW(dir.c_str(), nullptr);
    EXPECT_TRUE(SaveBmp(dir + L"skin-dialog.bmp", screen));
}

} // namespace
