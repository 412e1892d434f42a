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
        const int w = clientW + ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        const int h = clientH + ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
        hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | exStyle, L"LvScrollTest", L"", WS_POPUP | WS_VISIBLE | style, 200, 150, w, h,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        g_scrolls.clear();
    }
    ~ScrollWindow() { DestroyWindow(hwnd); }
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
    host.list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    PumpFor(100);
    ScrollWindow* none = nullptr;
    (void)none;
    RECT rc;
    host.list.GetWindowRect(&rc);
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

} // namespace
