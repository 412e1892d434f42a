#include <gtest/gtest.h>

#include <thread>

#include "SkinTestSupport.h"
#include "StaticLink.h"

namespace {

// Red and blue differ by 255 here, far beyond the tolerance of InkOf, so no pixel counts for both.
const COLORREF kNormal = RGB(0, 0, 255), kHover = RGB(255, 0, 0);

// A white parent with one link label (id 9) that records the commands it gets.
class CLinkHost : public CWnd {
public:
    CStaticLink link;
    int clicks = 0;
    WPARAM lastCommand = 0xFFFF;
    LPARAM lastFrom = -1;
    void OnLinkClicked() { ++clicks; }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        lastCommand = wParam;
        lastFrom = lParam;
        return CWnd::OnCommand(wParam, lParam);
    }
    bool Open(DWORD style = SS_LEFT, const wchar_t* text = L"History link", bool withFont = true, DWORD hostStyle = 0)
    {
        if (!CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)GetStockObject(WHITE_BRUSH)),
                      L"host", WS_POPUP | WS_VISIBLE | hostStyle, CRect(300, 200, 560, 300), nullptr, 0))
            return false;
        HWND h = CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | style, 20, 30, 180, 20, m_hWnd, (HMENU)9,
                                 nullptr, nullptr);
        if (withFont) ::SendMessageW(h, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0);
        if (!link.SubclassWindow(h)) return false;
        link.SetNavigateOnClick(FALSE);
        link.SetLinkColors(kNormal, kNormal, kHover);
        return true;
    }
    CRect LinkScreenRect()
    {
        CRect rc;
        link.GetWindowRect(&rc);
        return rc;
    }
    Pixels Shown()
    {
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return ReadClient(link.m_hWnd);
    }
    void PointerAway()
    {
        const CRect rc = LinkScreenRect();
        MouseMoveTo(rc.right + 80, rc.bottom + 60);
        PumpFor(150);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLinkHost, CWnd)
    ON_BN_CLICKED(9, &CLinkHost::OnLinkClicked)
END_MESSAGE_MAP()

struct Ink {
    int count = 0;        // pixels close to the colour
    int widestRow = 0;    // the longest run of such pixels in one row
    int rightmost = -1;   // last column that holds any of them
};

Ink InkOf(const Pixels& p, COLORREF colour)
{
    Ink ink;
    for (int y = 0; y < p.h; ++y) {
        int run = 0;
        for (int x = 0; x < p.w; ++x) {
            const COLORREF c = p.at(x, y);
            // Less than 60 off in each channel admits slightly blended glyph edges but not the
            // background: white is 255 away from kNormal in red.
            const bool close = abs(GetRValue(c) - GetRValue(colour)) < 60 && abs(GetGValue(c) - GetGValue(colour)) < 60 &&
                               abs(GetBValue(c) - GetBValue(colour)) < 60;
            if (close) {
                ++ink.count;
                ink.rightmost = std::max(ink.rightmost, x);
                // The run grows before it is compared and restarts at a gap: two hits, a gap and
                // one hit give 2.
                ink.widestRow = std::max(ink.widestRow, ++run);
            } else {
                run = 0;
            }
        }
    }
    return ink;
}

TEST(StaticLinkTest, TextInTheLinkColourUnderlinedOverTheParent)
{
    CLinkHost host;
    ASSERT_TRUE(host.Open());
    host.PointerAway();
    const Pixels shown = host.Shown();
    const Ink blue = InkOf(shown, kNormal);
    EXPECT_GT(blue.count, 30);
    // Glyphs alone leave gaps in every row, so a run beyond 40 pixels can come only from the
    // underline.
    EXPECT_GT(blue.widestRow, 40) << "the underline runs under the whole text";
    EXPECT_EQ(0, InkOf(shown, kHover).count);
    // Near the right edge of the 180 pixel label, past the end of this left-aligned text.
    EXPECT_EQ(RGB(255, 255, 255), shown.at(shown.w - 2, 2)) << "the parent's white shows around the text";
}

TEST(StaticLinkTest, UnderlineOffAndTheFontOfAWindowWithoutFont)
{
    // The second case sends no WM_SETFONT, so the underlined font has to be built without one to
    // copy from the label.
    struct Case { bool withFont; bool underline; } cases[] = { { true, false }, { false, true } };
    for (const auto& c : cases) {
        CLinkHost host;
        ASSERT_TRUE(host.Open(SS_LEFT, L"History link", c.withFont));
        host.link.SetUnderline(c.underline);
        host.PointerAway();
        const Ink blue = InkOf(host.Shown(), kNormal);
        EXPECT_GT(blue.count, 30);
        if (c.underline) {
            EXPECT_GT(blue.widestRow, 40);
        } else {
            // Without the underline, the longest run is no more than a stroke of a letter.
            EXPECT_LT(blue.widestRow, 20);
        }
        // Too late once drawn: the font is made at the first colouring.
        host.link.SetUnderline(!c.underline);
        const Ink again = InkOf(host.Shown(), kNormal);
        EXPECT_EQ(blue.widestRow, again.widestRow);
    }
}

TEST(StaticLinkTest, HoverColourWhileThePointerIsOverAndOffSoonAfterItLeaves)
{
    CLinkHost host;
    ASSERT_TRUE(host.Open());
    host.PointerAway();
    EXPECT_FALSE(host.link.IsHover());
    const CRect rc = host.LinkScreenRect();
    MouseMoveTo(rc.left + 10, rc.top + 8);
    // The hover flag changes only when the label handles a message, hence a pumped wait rather
    // than a direct check.
    ASSERT_TRUE(PumpUntil([&] { return host.link.IsHover() != FALSE; }));
    Pixels shown = host.Shown();
    EXPECT_GT(InkOf(shown, kHover).count, 30);
    // The whole text must change colour, not just a part of it.
    EXPECT_EQ(0, InkOf(shown, kNormal).count);

    MouseMoveTo(rc.right + 80, rc.bottom + 60);
    const DWORD left = GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return !host.link.IsHover(); }, 2000));
    // The 2000 ms above merely bound the wait; the rule tested is that hover ends within 300 ms of
    // the move.
    EXPECT_LT(GetTickCount() - left, 300u);
    shown = host.Shown();
    EXPECT_GT(InkOf(shown, kNormal).count, 30);
    EXPECT_EQ(0, InkOf(shown, kHover).count);
}

TEST(StaticLinkTest, AClickWithOpeningOffIsTheParentsClickOfTheLabelsId)
{
    CLinkHost host;
    ASSERT_TRUE(host.Open());
    host.PointerAway();
    const CRect rc = host.LinkScreenRect();
    MouseMoveTo(rc.left + 10, rc.top + 8);
    ASSERT_TRUE(PumpUntil([&] { return host.link.IsHover() != FALSE; }));
    MouseButton(true);
    MouseButton(false);
    ASSERT_TRUE(PumpUntil([&] { return host.clicks == 1; }));
    // Pumps on after the first click, so that a second command for the same press would show up in
    // the count.
    PumpFor(100);
    EXPECT_EQ(1, host.clicks);
    EXPECT_EQ((WPARAM)9, host.lastCommand); // id 9, code 0
    // A real control's notification carries its window handle here; this command has 0 instead.
    EXPECT_EQ(0, host.lastFrom);
    host.PointerAway();
}

TEST(StaticLinkTest, AShorterTextLeavesNothingOfTheLongerOne)
{
    // A parent that clips its children paints nothing under the label.
    struct Case { DWORD hostStyle; const wchar_t* shot; } cases[] = {
        { 0, L"static-link-shorter.bmp" },
        { WS_CLIPCHILDREN, L"static-link-shorter-clipchildren.bmp" },
    };
    for (const Case& c : cases) {
        CLinkHost host;
        ASSERT_TRUE(host.Open(SS_LEFT, L"WWWWWWWWWWWWWWWW", true, c.hostStyle));
        host.PointerAway();
        const Ink before = InkOf(host.Shown(), kNormal);
        ASSERT_GT(before.rightmost, 80);
        host.link.SetWindowText(L"W");
        PumpFor(50);
        // What a user sees now, without repainting anything ourselves.
        const Pixels seen = ReadScreen(host.LinkScreenRect());
        const Ink after = InkOf(seen, kNormal);
        EXPECT_GT(after.count, 5) << c.hostStyle;
        EXPECT_LT(after.rightmost, 20) << c.hostStyle;
        EXPECT_EQ(RGB(255, 255, 255), seen.at(seen.w - 2, seen.h / 2)) << c.hostStyle;
        const std::wstring dir = ModuleFolder() + L"..\\shots\\";
        CreateDirectoryW(dir.c_str(), nullptr);
        EXPECT_TRUE(SaveBmp(dir + c.shot, seen));
    }
}

TEST(StaticLinkTest, OnlyTextStylesGetTheLinkColouring)
{
    struct Case { DWORD style; bool linked; } cases[] = {
        { SS_LEFT, true }, { SS_CENTER, true }, { SS_RIGHT, true }, { SS_ICON, false }, { SS_SIMPLE, false },
    };
    for (const auto& c : cases) {
        CLinkHost host;
        ASSERT_TRUE(host.Open(c.style));
        HDC dc = GetDC(host.link.m_hWnd);
        // Asks the parent just as a static control does before it paints, but with a DC whose text
        // colour can be read afterwards.
        const LRESULT brush = host.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)host.link.m_hWnd);
        const COLORREF text = GetTextColor(dc);
        ReleaseDC(host.link.m_hWnd, dc);
        // The hollow brush is the sign of link colouring: it lets the parent's background show
        // through. For SS_ICON and SS_SIMPLE both sides must be false.
        EXPECT_EQ(c.linked, brush == (LRESULT)GetStockObject(NULL_BRUSH)) << c.style;
        if (c.linked) {
            EXPECT_EQ(kNormal, text) << c.style;
        }
    }
}

TEST(StaticLinkTest, HandPointerAndEmptyLinkOpensNothing)
{
    CLinkHost host;
    ASSERT_TRUE(host.Open());
    // Sent directly, so the result doesn't depend on where the pointer is. A nonzero answer means
    // the label has set the cursor itself.
    EXPECT_TRUE(host.link.SendMessage(WM_SETCURSOR, (WPARAM)host.link.m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(LoadCursor(nullptr, IDC_HAND), GetCursor());
    EXPECT_EQ(CStaticLink::GetLinkCursor(), GetCursor());
    EXPECT_EQ(nullptr, CHyperlink().Navigate());
    // Opening on, empty link: the click neither opens nor reaches the parent.
    host.link.SetNavigateOnClick(TRUE);
    host.link.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PumpFor(50);
    EXPECT_EQ(0, host.clicks);
}

TEST(StaticLinkTest, DeleteOnDestroyFreesTheObjectWithItsWindow)
{
    CLinkHost host;
    ASSERT_TRUE(host.Open());
    HWND h = CreateWindowExW(0, L"STATIC", L"x", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 20, 20, host.m_hWnd, (HMENU)10,
                             nullptr, nullptr);
    // Reports its own destruction through the flag, which outlives the object.
    struct Probe : CStaticLink {
        bool* gone;
        explicit Probe(bool* g) : CStaticLink(L"", TRUE), gone(g) {}
        ~Probe() override { *gone = true; }
    };
    bool gone = false;
    // Must come from the heap: with TRUE passed to the base, the object deletes itself when its
    // window goes, so the test never deletes it.
    Probe* self = new Probe(&gone);
    ASSERT_TRUE(self->SubclassWindow(h));
    // Probe declares no runtime class of its own, so the name reported is its base's.
    EXPECT_STREQ("CStaticLink", self->GetRuntimeClass()->m_lpszClassName);
    ::DestroyWindow(h);
    EXPECT_TRUE(gone);
    // The handle map must not keep an entry that points to the deleted object.
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(h));
}


TEST(StaticLinkTest, OneColourForAllLooksStillTurnsTheHoverFlagOnAndOff)
{
    CLinkHost host;
    ASSERT_TRUE(host.Open());
    // With equal colours no pixel can reveal hovering, so this test depends on the flag alone.
    host.link.SetLinkColors(kNormal, kNormal, kNormal);
    host.PointerAway();
    const Ink before = InkOf(host.Shown(), kNormal);
    const CRect rc = host.LinkScreenRect();
    MouseMoveTo(rc.left + 10, rc.top + 8);
    ASSERT_TRUE(PumpUntil([&] { return host.link.IsHover() != FALSE; }));
    // The same ink count shows that hovering altered nothing visible.
    EXPECT_EQ(before.count, InkOf(host.Shown(), kNormal).count);
    host.PointerAway();
    EXPECT_TRUE(PumpUntil([&] { return !host.link.IsHover(); }, 1000));
}

TEST(StaticLinkTest, NavigateOpensATargetAndReturnsTheShellsAnswer)
{
    // A target that does not exist: the shell's error code comes back.
    CHyperlink missing(L"C:\\no\\such\\folder\\nothing.lvx");
    const INT_PTR answer = (INT_PTR)missing.Navigate();
    EXPECT_NE(0, answer);
    // ShellExecute reports success with a value above 32, so 32 or less is an error code.
    EXPECT_LE(answer, 32);
}

TEST(StaticLinkTest, TheHandCursorIsMadeOnceForAllThreads)
{
    HCURSOR seen[8] = {};
    std::vector<std::thread> threads;
    // Each thread writes just its own slot, with i captured by value, so the array needs no lock;
    // the joins come before any slot is read.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[i] = CStaticLink::GetLinkCursor(); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(nullptr, seen[i]);
        EXPECT_EQ(CStaticLink::GetLinkCursor(), seen[i]);
    }
}

// One label's life: subclassed, coloured (font made), hovered, retexted.
void LinkLife()
{
    CLinkHost host;
    ASSERT_TRUE(host.Open());
    host.Shown();
    host.link.SendMessage(WM_NCHITTEST, 0, 0); // hover on, poll timer running
    host.link.SetWindowText(L"Clear finished");
    host.Shown();
}

TEST(StaticLinkTest, TwoHundredLabelsLeakNoGdiOrUserObjects)
{
    LinkLife(); // first use makes lasting system objects
    PumpFor(50);
    // Done before both counts, so that temporary wrapper objects don't distort the comparison.
    FwDeleteTempObjects();
    const DWORD gdiBefore = CountGdiObjects();
    const int windowsBefore = ThreadWindowCount();
    // Over 200 rounds, even one object lost per label would shift the count by 200.
    for (int i = 0; i < 200; ++i) LinkLife();
    PumpFor(50);
    FwDeleteTempObjects();
    EXPECT_EQ(gdiBefore, CountGdiObjects());
    EXPECT_EQ(windowsBefore, ThreadWindowCount());
}

} // namespace

