#include <gtest/gtest.h>

#include <vector>

#include "FwTestSupport.h"
#include "ListTestSupport.h"
#include "SkinScrollBarParts.h"

namespace {

// A skin whose every pixel tells where it came from: red = x, green = 5 y.
HBITMAP CodedSkin()
{
    static HBITMAP skin = [] {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = 240;
        bi.bmiHeader.biHeight = -48;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        DWORD* p = static_cast<DWORD*>(bits);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 240; ++x) p[y * 240 + x] = (DWORD)((x << 16) | ((5 * y) << 8) | 77);
        return b;
    }();
    return skin;
}
// Which skin pixel a drawn pixel was copied from.
POINT SkinSource(COLORREF c) { return POINT{ GetRValue(c), GetGValue(c) / 5 }; }

// A plain window (no framework) that records the scroll messages it gets
// and follows them as a scrolled window would.
struct ScrollNote {
    UINT message;
    WORD code;
    WORD pos;
    DWORD tick;
};
std::vector<ScrollNote> g_scrolls;

LRESULT CALLBACK ScrollTestProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_VSCROLL || m == WM_HSCROLL) {
        g_scrolls.push_back(ScrollNote{ m, LOWORD(w), HIWORD(w), GetTickCount() });
        const int bar = m == WM_VSCROLL ? SB_VERT : SB_HORZ;
        SCROLLINFO si = { sizeof(si), SIF_ALL, 0, 0, 0, 0, 0 };
        GetScrollInfo(h, bar, &si);
        int pos = si.nPos;
        if (LOWORD(w) == SB_LINEDOWN) pos += 1;
        else if (LOWORD(w) == SB_LINEUP) pos -= 1;
        else if (LOWORD(w) == SB_PAGEDOWN) pos += (int)si.nPage;
        else if (LOWORD(w) == SB_PAGEUP) pos -= (int)si.nPage;
        else if (LOWORD(w) == SB_THUMBTRACK || LOWORD(w) == SB_THUMBPOSITION) pos = HIWORD(w);
        SetScrollPos(h, bar, pos, FALSE);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

// A pop-up at (200, 150) with a client area of the given size.
struct ScrollWindow {
    HWND hwnd = nullptr;
    ScrollWindow(DWORD style, int clientW, int clientH, DWORD exStyle = 0)
    {
        static ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = ScrollTestProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
            wc.lpszClassName = L"LvScrollTest";
            return RegisterClassW(&wc);
        }();
        (void)atom;
        // Room for the skinned bars, 16 pixels each.
        const int w = clientW + ((style & WS_VSCROLL) ? 16 : 0);
        const int h = clientH + ((style & WS_HSCROLL) ? 16 : 0);
        hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | exStyle, L"LvScrollTest", L"", WS_POPUP | WS_VISIBLE | style, 200, 150, w, h,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        g_scrolls.clear();
    }
    // A skinned vertical bar with a 200-pixel track over that range.
    struct Range { int min, max; UINT page; int pos; };
    explicit ScrollWindow(Range r) : ScrollWindow(WS_VSCROLL, 100, 232)
    {
        SetRange(SB_VERT, r.min, r.max, r.page, r.pos);
        attached = SkinScrollBar_Attach(hwnd, CodedSkin()) != FALSE;
        UpdateWindow(hwnd);
    }
    ~ScrollWindow() { DestroyWindow(hwnd); }
    bool attached = false;
    void SetRange(int bar, int min, int max, UINT page, int pos)
    {
        SCROLLINFO si = { sizeof(si), SIF_ALL | SIF_DISABLENOSCROLL, min, max, page, pos, 0 };
        SetScrollInfo(hwnd, bar, &si, FALSE);
    }
    Pixels Frame() const
    {
        RECT rc;
        GetWindowRect(hwnd, &rc);
        HDC dc = GetWindowDC(hwnd);
        Pixels px;
        px.w = rc.right - rc.left;
        px.h = rc.bottom - rc.top;
        for (int y = 0; y < px.h; ++y)
            for (int x = 0; x < px.w; ++x) px.data.push_back(GetPixel(dc, x, y));
        ReleaseDC(hwnd, dc);
        return px;
    }
    POINT Screen(int x, int y) const // window coordinates to the screen
    {
        RECT rc;
        GetWindowRect(hwnd, &rc);
        return POINT{ rc.left + x, rc.top + y };
    }
    std::vector<WORD> Codes() const
    {
        std::vector<WORD> codes;
        for (const ScrollNote& n : g_scrolls) codes.push_back(n.code);
        return codes;
    }
};

// Moves the pointer there and holds the left button down.
void PressAt(POINT p)
{
    MovePointer(p);
    MouseButton(true);
}

WNDPROC ProcOf(HWND h) { return (WNDPROC)GetWindowLongA(h, GWL_WNDPROC); }

TEST(SkinScrollBarTest, RefusedAttachLeavesTheWindowAlone)
{
    SetLastError(0);
    EXPECT_FALSE(SkinScrollBar_Attach((HWND)0x12345678, CodedSkin()));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());

    ScrollWindow w(WS_VSCROLL, 100, 232);
    const WNDPROC own = ProcOf(w.hwnd);
    SetLastError(0);
    EXPECT_FALSE(SkinScrollBar_Attach(w.hwnd, nullptr));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_EQ(own, ProcOf(w.hwnd));
    EXPECT_EQ(nullptr, GetPropA(w.hwnd, "PROP_SkinSB"));

    ASSERT_TRUE(SkinScrollBar_Attach(w.hwnd, CodedSkin()));
    const WNDPROC skinned = ProcOf(w.hwnd);
    const HANDLE record = GetPropA(w.hwnd, "PROP_SkinSB");
    EXPECT_NE(own, skinned);
    EXPECT_NE(nullptr, record);
    EXPECT_FALSE(SkinScrollBar_Attach(w.hwnd, CodedSkin())); // a second time
    EXPECT_EQ(skinned, ProcOf(w.hwnd));
    EXPECT_EQ(record, GetPropA(w.hwnd, "PROP_SkinSB"));

    EXPECT_TRUE(SkinScrollBar_Detach(w.hwnd));
    EXPECT_EQ(own, ProcOf(w.hwnd));
    EXPECT_EQ(nullptr, GetPropA(w.hwnd, "PROP_SkinSB"));
    EXPECT_FALSE(SkinScrollBar_Detach(w.hwnd));
    // The skin's procedure on a window it does not hold answers as the default one.
    SetWindowTextA(w.hwnd, "abc");
    EXPECT_EQ(3, SkinScrollBar_WndProc(w.hwnd, WM_GETTEXTLENGTH, 0, 0));
}

TEST(SkinScrollBarTest, SkinnedListShowsTheSkinAfterScrolling)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    for (int id = 0; id < 20; ++id) {
        LISTPROGRESS_ITEM row = MakeRow(id, 4, 1);
        host.list.AddItem(&row);
    }
    ASSERT_TRUE(SkinScrollBar_Attach(host.list.m_hWnd, CodedSkin()));
    PumpFor(50);
    // Changing the range or the position never lets the system paint its
    // own bar, not even until the next paint.
    const auto arrowSource = [&] {
        HDC dc = GetWindowDC(host.list.m_hWnd);
        const POINT p = SkinSource(GetPixel(dc, 284 + 5, 7));
        ReleaseDC(host.list.m_hWnd, dc);
        return p;
    };
    LISTPROGRESS_ITEM more = MakeRow(99, 4, 1);
    host.list.AddItem(&more);
    EXPECT_EQ(5, arrowSource().x);
    host.list.EnsureVisible(20);
    EXPECT_EQ(5, arrowSource().x);
    host.list.EnsureVisible(0);
    host.list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    PumpFor(100);
    CRect client;
    host.list.GetClientRect(&client);
    EXPECT_EQ(300 - 16, client.Width());
    HDC dc = GetWindowDC(host.list.m_hWnd);
    const POINT up = SkinSource(GetPixel(dc, 284 + 5, 7));       // first arrow, normal
    const POINT down = SkinSource(GetPixel(dc, 284 + 5, 200 - 9)); // second arrow
    ReleaseDC(host.list.m_hWnd, dc);
    EXPECT_EQ(5, up.x);
    EXPECT_EQ(7, up.y);
    EXPECT_EQ(64 + 5, down.x);
    EXPECT_EQ(7, down.y);
    EXPECT_EQ(50, host.list.GetScrollPos(SB_VERT));
}


TEST(SkinScrollBarTest, ThumbPlacement)
{
    struct Case { int min, max; UINT page; int pos, track, wantLength, wantOffset; } cases[] = {
        { 0, 99, 10, 45, 200, 20, 90 },    // MulDiv(10, 200, 100); MulDiv(45, 180, 90)
        { 0, 999, 10, 0, 100, 10, 0 },     // 1 pixel is raised to 10
        { 0, 99, 10, 100, 200, 20, 180 },  // beyond the end: at the end
        { 0, 99, 10, -5, 200, 20, 0 },
        { 0, 99, 100, 0, 200, 200, 0 },    // nothing to scroll: zero divisor, offset 0
        { 10, 109, 10, 10, 200, 20, 0 },
    };
    for (const Case& c : cases) {
        SCROLLINFO si = { sizeof(si), SIF_ALL, c.min, c.max, c.page, c.pos, 0 };
        int length = -1, offset = -1;
        SkinScrollBar_ThumbPlace(si, c.track, &length, &offset);
        EXPECT_EQ(c.wantLength, length) << c.max << " " << c.page << " " << c.pos;
        EXPECT_EQ(c.wantOffset, offset) << c.max << " " << c.page << " " << c.pos;
    }
    struct NoThumb { int min, max; UINT page; bool has; } thumbs[] = {
        { 0, 99, 10, true }, { 0, 99, 0, false }, { 5, 5, 10, false }, { 6, 5, 10, false },
    };
    for (const NoThumb& t : thumbs) {
        SCROLLINFO si = { sizeof(si), SIF_ALL, t.min, t.max, t.page, 0, 0 };
        EXPECT_EQ(t.has, SkinScrollBar_HasThumb(si)) << t.min << " " << t.max << " " << t.page;
    }
}

// The skin pixel expected at offset o along a thumb of length n (vertical
// bar, cell column 8): caps, repeated middle band, grip over the middle.
POINT ThumbSource(int n, int o, int state)
{
    if (n > 24 && o >= (n - 16) / 2 && o < (n - 16) / 2 + 16) return POINT{ 176 + 16 * state + 8, o - (n - 16) / 2 };
    if (o < 4) return POINT{ 128 + 16 * state + 8, o };
    if (o >= n - 4) return POINT{ 128 + 16 * state + 8, 12 + o - (n - 4) };
    return POINT{ 128 + 16 * state + 8, 4 + (o - 4) % 8 };
}

void ExpectThumb(const ScrollWindow& w, int top, int n, int state)
{
    const Pixels px = w.Frame();
    for (int o = 0; o < n; ++o) {
        const POINT got = SkinSource(px.at(100 + 8, top + o)), want = ThumbSource(n, o, state);
        EXPECT_EQ(want.x, got.x) << "thumb " << n << " offset " << o;
        EXPECT_EQ(want.y, got.y) << "thumb " << n << " offset " << o;
    }
}

TEST(SkinScrollBarTest, BarIsDrawnFromTheSkinCells)
{
    struct Case { UINT page; int pos, thumbTop, thumbLength; } cases[] = {
        { 20, 0, 16, 40 },    // bands at 4, 12, 20, 28, grip at 12
        { 10, 45, 106, 20 },  // bands at 4 and 12, no grip
    };
    for (const Case& c : cases) {
        ScrollWindow w(WS_VSCROLL, 100, 232); // a 200-pixel track
        w.SetRange(SB_VERT, 0, 99, c.page, c.pos);
        ASSERT_TRUE(SkinScrollBar_Attach(w.hwnd, CodedSkin()));
        RECT client;
        GetClientRect(w.hwnd, &client);
        EXPECT_EQ(100, client.right); // the bar's room is taken from the client area
        UpdateWindow(w.hwnd);
        ExpectThumb(w, c.thumbTop, c.thumbLength, 0);
        const Pixels px = w.Frame();
        for (int y : { 0, 15 }) {
            EXPECT_EQ(8, SkinSource(px.at(108, y)).x); // first arrow, normal
            EXPECT_EQ(y, SkinSource(px.at(108, y)).y);
            EXPECT_EQ(64 + 8, SkinSource(px.at(108, 216 + y)).x); // second arrow
        }
        const int channel = GetRValue(px.at(108, c.thumbTop + c.thumbLength + 5));
        EXPECT_GE(channel, 224);
        EXPECT_LE(channel, 239);
    }
}

TEST(SkinScrollBarTest, RangeSetAfterAttachGivesAThumb)
{
    ScrollWindow w(WS_VSCROLL, 100, 232);
    w.SetRange(SB_VERT, 0, 0, 0, 0); // no range yet, as an empty list has
    ASSERT_TRUE(SkinScrollBar_Attach(w.hwnd, CodedSkin()));
    ClickOnce(w.Screen(108, 200)); // no thumb: the bar ignores the pointer
    ClickOnce(w.Screen(108, 224));
    EXPECT_TRUE(g_scrolls.empty());
    w.SetRange(SB_VERT, 0, 99, 10, 45);
    RedrawWindow(w.hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    ExpectThumb(w, 106, 20, 0);
    // And the bar answers the pointer: the track under the thumb pages down.
    const POINT below = w.Screen(108, 200);
    PressAt(below);
    MouseButton(false);
    PumpFor(50);
    const std::vector<WORD> want = { SB_PAGEDOWN, SB_ENDSCROLL };
    EXPECT_EQ(want, w.Codes());
}

TEST(SkinScrollBarTest, HotAndPressedThumb)
{
    ScrollWindow w(ScrollWindow::Range{ 0, 99, 20, 0 });
    ASSERT_TRUE(w.attached);
    const POINT thumb = w.Screen(108, 16 + 2);
    MovePointer(POINT{ thumb.x, thumb.y });
    PumpFor(50);
    ExpectThumb(w, 16, 40, 1);
    MouseButton(true);
    PumpFor(50);
    ExpectThumb(w, 16, 40, 2);
    MouseButton(false);
    PumpFor(50);
    // Pressed and released without a move: the position as it was.
    const std::vector<WORD> want = { SB_THUMBPOSITION, SB_ENDSCROLL };
    EXPECT_EQ(want, w.Codes());
    ASSERT_EQ(2u, g_scrolls.size());
    EXPECT_EQ(0, g_scrolls[0].pos);
}

TEST(SkinScrollBarTest, ThumbDragSendsTrackPositionsThenTheLast)
{
    ScrollWindow w(WS_VSCROLL, 100, 232);
    w.SetRange(SB_VERT, 10, 109, 10, 10); // thumb 20 long, 180 of travel, 90 positions
    ASSERT_TRUE(SkinScrollBar_Attach(w.hwnd, CodedSkin()));
    UpdateWindow(w.hwnd);
    const POINT thumb = w.Screen(108, 16 + 10);
    PressAt(thumb);
    PumpFor(30);
    for (int dy = 20; dy <= 100; dy += 20) {
        MovePointer(POINT{ thumb.x, thumb.y + dy });
        PumpFor(20);
    }
    PumpFor(150); // the X server's late echo of a move settles on the last one
    MouseButton(false);
    PumpFor(50);
    ASSERT_GE(g_scrolls.size(), 3u);
    // Under Wine the X server echoes some moves late, so positions may step
    // back; each is a track message inside the range.
    EXPECT_GT(g_scrolls[0].pos, 10);
    int last = 10;
    for (size_t i = 0; i + 2 < g_scrolls.size(); ++i) {
        EXPECT_EQ(SB_THUMBTRACK, g_scrolls[i].code);
        EXPECT_GE(g_scrolls[i].pos, 10);
        EXPECT_LE(g_scrolls[i].pos, 100);
        last = g_scrolls[i].pos;
    }
    EXPECT_EQ(10 + MulDiv(100, 90, 180), last);
    EXPECT_EQ(SB_THUMBPOSITION, g_scrolls[g_scrolls.size() - 2].code);
    EXPECT_EQ(last, g_scrolls[g_scrolls.size() - 2].pos);
    EXPECT_EQ(SB_ENDSCROLL, g_scrolls.back().code);
    EXPECT_EQ(nullptr, GetCapture());
}

// LINEDOWN times of a held down arrow.
std::vector<DWORD> LineTimes()
{
    std::vector<DWORD> t;
    for (const ScrollNote& n : g_scrolls)
        if (n.code == SB_LINEDOWN) t.push_back(n.tick);
    return t;
}

TEST(SkinScrollBarTest, HeldArrowRepeatsAfterADelay)
{
    ScrollWindow w(ScrollWindow::Range{ 0, 999, 10, 0 });
    ASSERT_TRUE(w.attached);
    const POINT arrow = w.Screen(108, 224);
    MovePointer(POINT{ arrow.x, arrow.y });
    PumpFor(30);
    const DWORD pressed = GetTickCount();
    MouseButton(true);
    PumpFor(900);
    MouseButton(false);
    PumpFor(50);
    const std::vector<DWORD> t = LineTimes();
    ASSERT_GE(t.size(), 4u);
    EXPECT_LT(t[0] - pressed, 100u);                 // one at once
    EXPECT_GE(t[1] - t[0], 380u);                    // the next after the delay
    EXPECT_LT(t[1] - t[0], 600u);
    const double step = double(t.back() - t[1]) / double(t.size() - 2);
    EXPECT_GE(step, 40.0);                           // then about every 50 ms
    EXPECT_LT(step, 120.0);
    EXPECT_EQ(SB_ENDSCROLL, g_scrolls.back().code);

    // Released within the delay: one line and the end only.
    g_scrolls.clear();
    MouseButton(true);
    PumpFor(150);
    MouseButton(false);
    PumpFor(600);
    const std::vector<WORD> quick = { SB_LINEDOWN, SB_ENDSCROLL };
    EXPECT_EQ(quick, w.Codes());
}

TEST(SkinScrollBarTest, HeldTrackPagesUntilTheThumbReachesThePointer)
{
    ScrollWindow w(ScrollWindow::Range{ 0, 99, 10, 0 }); // the thumb starts 2 pixels per position in
    ASSERT_TRUE(w.attached);
    PressAt(w.Screen(108, 16 + 100));
    PumpFor(900);
    MouseButton(false);
    PumpFor(50);
    // Pages at 0, 10, 20 and 30 leave the pointer after the thumb's end;
    // at 40 the thumb ends under it.
    const std::vector<WORD> want = { SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_ENDSCROLL };
    EXPECT_EQ(want, w.Codes());
    EXPECT_EQ(40, GetScrollPos(w.hwnd, SB_VERT));
}

TEST(SkinScrollBarTest, PointerOffThePartPausesTheRepeat)
{
    ScrollWindow w(ScrollWindow::Range{ 0, 999, 10, 0 });
    ASSERT_TRUE(w.attached);
    const POINT arrow = w.Screen(108, 224), away = w.Screen(50, 100);
    PressAt(arrow);
    PumpFor(550);
    MovePointer(POINT{ away.x, away.y });
    PumpFor(50);
    const size_t before = LineTimes().size();
    PumpFor(300);
    EXPECT_EQ(before, LineTimes().size()); // paused
    MovePointer(POINT{ arrow.x, arrow.y });
    PumpFor(300);
    EXPECT_GT(LineTimes().size(), before + 2); // resumed
    MouseButton(false);
    PumpFor(50);
}

TEST(SkinScrollBarTest, LostCaptureEndsThePress)
{
    for (UINT how : { (UINT)WM_CAPTURECHANGED, (UINT)WM_CANCELMODE }) {
        ScrollWindow w(WS_VSCROLL, 100, 232);
        ScrollWindow other(0, 50, 50);
        w.SetRange(SB_VERT, 0, 999, 10, 0);
        ASSERT_TRUE(SkinScrollBar_Attach(w.hwnd, CodedSkin()));
        UpdateWindow(w.hwnd);
        const POINT arrow = w.Screen(108, 224);
        PressAt(arrow);
        PumpFor(550); // repeating now
        if (how == WM_CAPTURECHANGED) SetCapture(other.hwnd);
        else SendMessageW(w.hwnd, WM_CANCELMODE, 0, 0);
        PumpFor(20);
        const size_t lines = LineTimes().size();
        ASSERT_FALSE(g_scrolls.empty());
        EXPECT_EQ(SB_ENDSCROLL, g_scrolls.back().code) << how;
        PumpFor(300);
        EXPECT_EQ(lines, LineTimes().size()) << how; // no repeat runs on
        ReleaseCapture();
        MouseButton(false);
        PumpFor(30);
    }
}

TEST(SkinScrollBarTest, BothBarsOnTheLeftWithTheSizeBox)
{
    ScrollWindow w(WS_VSCROLL | WS_HSCROLL, 100, 100, WS_EX_LEFTSCROLLBAR);
    w.SetRange(SB_VERT, 0, 99, 10, 0);
    w.SetRange(SB_HORZ, 0, 99, 10, 0);
    ASSERT_TRUE(SkinScrollBar_Attach(w.hwnd, CodedSkin()));
    UpdateWindow(w.hwnd);
    POINT origin = { 0, 0 };
    ClientToScreen(w.hwnd, &origin);
    const POINT windowTopLeft = w.Screen(0, 0);
    EXPECT_EQ(16, origin.x - windowTopLeft.x); // the vertical bar stands at the left
    const Pixels px = w.Frame();
    const POINT box = SkinSource(px.at(8, 100 + 8));
    EXPECT_EQ(16 + 8, box.x);
    EXPECT_EQ(32 + 8, box.y);
    EXPECT_EQ(8, SkinSource(px.at(8, 8)).x); // vertical first arrow at the left
    EXPECT_EQ(16 + 8, SkinSource(px.at(16 + 8, 100 + 8)).y); // horizontal row of cells
    struct Hit { int x, y; LRESULT want; } hits[] = {
        { 8, 50, HTVSCROLL }, { 60, 108, HTHSCROLL }, { 8, 108, HTGROWBOX }, { 60, 50, HTCLIENT },
    };
    for (const Hit& h : hits) {
        const POINT p = w.Screen(h.x, h.y);
        EXPECT_EQ(h.want, SendMessageW(w.hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y))) << h.x << "," << h.y;
    }
    // Double clicks on the frame are swallowed.
    const POINT bar = w.Screen(8, 50);
    EXPECT_EQ(0, SendMessageW(w.hwnd, WM_NCLBUTTONDBLCLK, HTVSCROLL, MAKELPARAM(bar.x, bar.y)));
    EXPECT_TRUE(g_scrolls.empty());
}

TEST(SkinScrollBarTest, BarTooShortForATrackDrawsNoTrack)
{
    ScrollWindow w(WS_VSCROLL, 100, 24);
    w.SetRange(SB_VERT, 0, 99, 10, 0);
    ASSERT_TRUE(SkinScrollBar_Attach(w.hwnd, CodedSkin()));
    UpdateWindow(w.hwnd);
    const Pixels px = w.Frame();
    for (int y = 0; y < 24; ++y) {
        const int r = GetRValue(px.at(108, y));
        EXPECT_TRUE(r < 128) << y; // only arrow cells, no channel or thumb
    }
}

TEST(SkinScrollBarTest, RichEditGetsThumbPositionWhileDragging)
{
    LoadLibraryW(L"riched20.dll");
    HWND edit = CreateWindowExW(0, L"RichEdit20W", L"", WS_POPUP | WS_VSCROLL, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, edit);
    ScrollWindow plain(WS_VSCROLL, 50, 50);
    ASSERT_TRUE(SkinScrollBar_Attach(edit, CodedSkin()));
    ASSERT_TRUE(SkinScrollBar_Attach(plain.hwnd, CodedSkin()));
    EXPECT_EQ(1, SkinScrollBar_Record(edit)->richEdit);
    EXPECT_EQ(0, SkinScrollBar_Record(plain.hwnd)->richEdit);
    DestroyWindow(edit);
}

} // namespace
