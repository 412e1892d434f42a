/*
 * Drives the tooltip with real pointer moves over a small pop-up and checks what it asks for,
 * shows and hides. CTipOwner relays each message it pre-translates to the tip; the tip then sends
 * a display notice, and the owner records it and fills in the text. Waits must therefore go
 * through a loop that calls PreTranslateMessage, as PumpTranslated does.
 */
#include <gtest/gtest.h>

#include "ListTestSupport.h"
#include "PPToolTip.h"

namespace {

// A pop-up with one hot area over its client area; it answers the tip's
// display notice with the text it is given.
class CTipOwner : public CWnd {
public:
    CPPToolTip tip;
    CString answer = L"<font color=#FF0000>hello</font><br>world";
    int transparency = 0;
    int notices = 0;
    NMHDR lastHeader{};
    PPTOOLINFO lastInfo;
    POINT lastPoint{};

    bool Open(const CRect& where)
    {
        const wchar_t* cls = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)GetStockObject(WHITE_BRUSH));
        if (!CreateEx(WS_EX_TOOLWINDOW, cls, L"tip owner", WS_POPUP | WS_VISIBLE, where, nullptr, 0)) return false;
        // Needs the owner's window, so it follows CreateEx.
        if (!tip.Create(this, FALSE)) return false;
        PPTOOLINFO info;
        info.nIDTool = 5;
        // The area is in client coordinates: an owner 200 x 100 in size gives 0, 0, 200, 100.
        GetClientRect(&info.rectBounds);
        info.nMask = PPTOOL_MASK_BEHAVIOUR;
        // In this mode the tip asks again as the pointer moves inside the area, which the "moved"
        // step relies on.
        info.nBehaviour = PPTOOL_BEHAVIOUR_FOLLOW;
        tip.AddTool(this, info);
        return true;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        tip.RelayEvent(msg);
        // FALSE lets the message go on to normal dispatch; the tip merely watches it.
        return FALSE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PPTN_DISPLAY) {
            NMPPTOOLDISPLAY* nm = reinterpret_cast<NMPPTOOLDISPLAY*>(lParam);
            ++notices;
            lastHeader = nm->hdr;
            // Copied before the answer is written, so the tests can see that the tip asked with an
            // empty text.
            lastInfo = *nm->ti;
            lastPoint = *nm->pt;
            nm->ti->sTooltip = answer;
            nm->ti->nTransparency = transparency;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

bool Rest(CTipOwner& owner, POINT p)
{
    MovePointer(p);
    // One pixel of real movement follows the first placement, which is why the expected positions
    // allow a difference of 1.
    MouseMoveTo(p.x + 1, p.y);
    // Returns false if no tip appears within a second, so tests that expect none wait that long.
    return PumpTranslated([&] { return owner.tip.IsTipShown() != FALSE; }, 1000);
}

TEST(ToolTipTest, AsksItsOwnerAndShowsTheAnswer)
{
    CTipOwner owner;
    ASSERT_TRUE(owner.Open(CRect(300, 300, 500, 400)));
    owner.transparency = 10;
    ASSERT_TRUE(Rest(owner, POINT{ 350, 350 }));
    EXPECT_EQ(owner.tip.m_hWnd, owner.lastHeader.hwndFrom);
    EXPECT_EQ(0u, (UINT)owner.lastHeader.idFrom);
    EXPECT_EQ(5u, owner.lastInfo.nIDTool);
    EXPECT_EQ(CRect(0, 0, 200, 100), owner.lastInfo.rectBounds);
    EXPECT_TRUE(owner.lastInfo.sTooltip.IsEmpty());
    EXPECT_NEAR(350, owner.lastPoint.x, 1); // where the pointer rests, on the screen
    EXPECT_NEAR(350, owner.lastPoint.y, 1);
    EXPECT_STREQ(L"hello\nworld", owner.tip.GetShownText());
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(owner.tip.m_hWnd, nullptr, &alpha, &flags));
    // Transparency is a percentage: 10 * 255 / 100 is 25 in integers, which leaves an alpha of
    // 230.
    EXPECT_EQ(255 - 10 * 255 / 100, alpha);
    EXPECT_TRUE(owner.tip.IsWindowVisible());
    EXPECT_TRUE(owner.tip.GetExStyle() & WS_EX_NOACTIVATE);

    // The text follows the pointer inside the area.
    owner.answer = L"moved";
    MovePointer(POINT{ 360, 360 });
    ASSERT_TRUE(PumpTranslated([&] { return owner.tip.GetShownText() == L"moved"; }));
    // A press hides it; an empty answer shows nothing.
    ClickOnce(POINT{ 360, 360 });
    EXPECT_FALSE(owner.tip.IsTipShown());
    EXPECT_FALSE(owner.tip.IsWindowVisible());
    owner.answer.Empty();
    // The empty answer still costs a notice, so the owner was asked and the tip chose to stay
    // hidden.
    EXPECT_FALSE(Rest(owner, POINT{ 370, 370 }));
    EXPECT_GT(owner.notices, 2);
}

TEST(ToolTipTest, StaysInsideTheWorkArea)
{
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    CTipOwner owner;
    // The owner sits in the lower right corner of the work area, so a tip placed beside the
    // pointer without correction would run over the edge.
    ASSERT_TRUE(owner.Open(CRect(work.right - 60, work.bottom - 40, work.right, work.bottom)));
    owner.answer = L"a rather long tooltip text that would run off the screen";
    ASSERT_TRUE(Rest(owner, POINT{ work.right - 10, work.bottom - 10 }));
    RECT rc;
    owner.tip.GetWindowRect(&rc);
    EXPECT_GE(rc.left, work.left);
    EXPECT_GE(rc.top, work.top);
    EXPECT_LE(rc.right, work.right);
    EXPECT_LE(rc.bottom, work.bottom);
    // The tip has to be moved inside, not squeezed: it stays wider than 100 pixels.
    EXPECT_GT(rc.right - rc.left, 100);
}

TEST(ToolTipTest, RemovedAreaShowsNothing)
{
    CTipOwner owner;
    ASSERT_TRUE(owner.Open(CRect(300, 300, 500, 400)));
    EXPECT_EQ(1, owner.tip.GetToolCount());
    PPTOOLINFO again;
    again.nIDTool = 5;
    again.rectBounds = CRect(0, 0, 10, 10);
    owner.tip.AddTool(&owner, again); // the same id replaces the area
    EXPECT_EQ(1, owner.tip.GetToolCount());
    EXPECT_EQ(CRect(0, 0, 10, 10), owner.tip.FindTool(owner.m_hWnd, 5)->rectBounds);
    owner.tip.RemoveTool(&owner, 5);
    EXPECT_EQ(0, owner.tip.GetToolCount());
    // 305, 305 is client point 5, 5, inside the 10 x 10 area just removed, so a surviving entry
    // would show a tip.
    EXPECT_FALSE(Rest(owner, POINT{ 305, 305 }));
    EXPECT_EQ(0, owner.notices);
}

} // namespace
