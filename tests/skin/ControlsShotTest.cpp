/*
 * Draws a small pop-up with a skinned close button and two link labels, then compares what is on
 * the screen with the button's bitmap. CShotHost creates plain system controls and subclasses
 * them, so the skin classes take over existing windows. The test reads the screen once with the
 * pointer away and once with it over the button, and the two readings must match two neighbouring
 * frames of the strip. Both pictures are also saved to a shots folder for a person to look at.
 */
#include <gtest/gtest.h>

#include "ButtonST.h"
#include "SkinTestSupport.h"
#include "StaticLink.h"

namespace {

// A window with a title band, the close button on it and two link labels,
// as the pop-up and the progress window use them.
class CShotHost : public CWnd {
public:
    CButtonST close;
    CStaticLink history, clear;
    // The window class has no background brush, so the background comes from here. White goes down
    // first and the 24-pixel band over it; TRUE tells Windows that nothing is left to erase.
    BOOL OnEraseBkgnd(CDC* dc)
    {
        CRect rc;
        GetClientRect(&rc);
        dc->FillSolidRect(&rc, RGB(255, 255, 255));
        dc->FillSolidRect(0, 0, rc.Width(), 24, RGB(0x2B, 0x57, 0x9A));
        return TRUE;
    }
    bool Open()
    {
        if (!CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW)), L"shot", WS_POPUP | WS_VISIBLE,
                      CRect(400, 300, 640, 400), nullptr, 0))
            return false;
        HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
        HWND b = CreateWindowExW(0, L"BUTTON", L"close", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 190, 1, 40, 20, m_hWnd, (HMENU)1058, nullptr, nullptr);
        HWND h = CreateWindowExW(0, L"STATIC", L"View history", WS_CHILD | WS_VISIBLE | SS_LEFT, 12, 40, 120, 16, m_hWnd, (HMENU)1062, nullptr, nullptr);
        HWND c = CreateWindowExW(0, L"STATIC", L"Clear finished", WS_CHILD | WS_VISIBLE | SS_LEFT, 12, 64, 120, 16, m_hWnd, (HMENU)1063, nullptr, nullptr);
        ::SendMessageW(h, WM_SETFONT, (WPARAM)font, 0);
        ::SendMessageW(c, WM_SETFONT, (WPARAM)font, 0);
        // The controls must exist before they are subclassed, and the calls on the skin objects
        // below need the attached windows.
        if (!close.SubclassWindow(b) || !history.SubclassWindow(h) || !clear.SubclassWindow(c)) return false;
        close.LoadStateStrip(SkinFile(L"mainbtn\\close.bmp").c_str(), 0xFF00FF);
        // Only the position is set again: SWP_NOSIZE keeps the size the button has after its strip
        // is loaded.
        close.SetWindowPos(nullptr, 190, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        for (CStaticLink* link : { &history, &clear }) {
            link->SetNavigateOnClick(FALSE);
            // A COLORREF is stored as 0xBBGGRR, so 0xFF0000 is blue.
            link->SetLinkColors(0xFF0000, 0xFF0000, 0xFF0000);
        }
        history.SetUnderline(FALSE);
        return true;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CShotHost, CWnd)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST(ControlsShotTest, CloseButtonAndLinksAsAUserSeesThem)
{
    CShotHost host;
    ASSERT_TRUE(host.Open());
    CRect rc;
    host.GetWindowRect(&rc);
    // The pointer may rest anywhere when the test starts; over the button it would spoil the
    // normal picture.
    MouseMoveTo(rc.right + 50, rc.bottom + 50);
    PumpFor(100);
    // RDW_UPDATENOW paints the window and its children before the call returns, so ReadScreen
    // finds finished pixels.
    host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const Pixels normal = ReadScreen(rc);
    CRect button;
    host.close.GetWindowRect(&button);
    MouseMoveTo(button.left + 20, button.top + 10);
    ASSERT_TRUE(PumpUntil([&] { return host.close.IsHover() != FALSE; }));
    host.close.UpdateWindow();
    PumpFor(50);
    const Pixels hover = ReadScreen(rc);
    MouseMoveTo(rc.right + 50, rc.bottom + 50);
    // The close button's frames: the strip's first frame, then its second.
    const Pixels strip = ReadBmpFile(SkinFile(L"mainbtn\\close.bmp"));
    // Button and window are both in screen coordinates; their difference is the button's place
    // inside the pictures.
    const int bx = button.left - rc.left, by = button.top - rc.top;
    EXPECT_EQ(strip.at(22, 11), normal.at(bx + 22, by + 11));
    // Frames lie side by side, 44 pixels wide: x 22 of the second frame is x 66 of the strip.
    EXPECT_EQ(strip.at(44 + 22, 11), hover.at(bx + 22, by + 11));
    const std::wstring dir = ModuleFolder() + L"..\\shots\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    EXPECT_TRUE(SaveBmp(dir + L"skin-buttonst-link.bmp", normal));
    EXPECT_TRUE(SaveBmp(dir + L"skin-buttonst-link-hover.bmp", hover));
}

} // namespace
