#include <gtest/gtest.h>

#include "FwTestSupport.h"
#include "ListTestSupport.h"
#include "SkinScrollBar.h"

namespace {

// Each row goes in at the top, so position p holds id rows - 1 - p: with three rows, position 0 is
// id 2. The default counts, 1 of 4, give 25%.
void Fill(CListHost& host, int rows, int total = 4, int finished = 1)
{
    for (int id = 0; id < rows; ++id) {
        LISTPROGRESS_ITEM row = MakeRow(id, total, finished);
        host.list.AddItem(&row);
    }
    host.list.UpdateWindow(); // every row gets its rectangle
}

// The delete zone's centre of a row, in screen coordinates.
POINT DeleteZone(CListHost& host, int position)
{
    RECT rc;
    host.list.GetItemRect(&rc, position);
    return host.Screen(rc.right - 15, rc.top + 24);
}

// Half of the 48-pixel height down, and at x 60, well left of the delete zone. The rectangle
// follows the scroll position, so the row must be in view for a click to reach it.
POINT RowMiddle(CListHost& host, int position)
{
    RECT rc;
    host.list.GetItemRect(&rc, position);
    return host.Screen(60, rc.top + 24);
}

// What one left press reports, in this order, when it deletes nothing.
const std::vector<UINT> kPress = { LPN_LBUTTONDOWN, LPN_SELECT };

TEST(ListInputTest, PressOnARowAndBelowTheRows)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    Fill(host, 2);
    ClickOnce(RowMiddle(host, 1));
    EXPECT_EQ(kPress, host.Codes());
    ASSERT_EQ(2u, host.notes.size());
    // The button notice comes before the row is worked out, so it carries -1 and no record; the
    // row arrives with LPN_SELECT.
    EXPECT_EQ(-1, host.notes[0].item);
    EXPECT_EQ(nullptr, host.notes[0].record);
    EXPECT_EQ(1, host.notes[1].item);
    EXPECT_EQ(host.list.GetItem(1), host.notes[1].record);
    EXPECT_EQ(1, host.list.GetSelectedPosition());
    EXPECT_EQ(host.list.m_hWnd, ::GetFocus());

    host.notes.clear();
    // Two rows fill y 0 to 95, so y 150 hits none. LPN_SELECT still comes, with the old position
    // but a null record, and that is how a parent can tell the two presses apart.
    ClickOnce(host.Screen(60, 150)); // under the last row: the selection stays
    EXPECT_EQ(kPress, host.Codes());
    ASSERT_EQ(2u, host.notes.size());
    EXPECT_EQ(1, host.notes[1].item);
    EXPECT_EQ(nullptr, host.notes[1].record);
    EXPECT_EQ(1, host.list.GetSelectedPosition());
}

TEST(ListInputTest, DeleteZoneRemovesTheRowItHit)
{
    const std::vector<UINT> withDelete = { LPN_LBUTTONDOWN, LPN_SELECT, LPN_DELETEITEM };
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    Fill(host, 3); // ids 2, 1, 0 from the top
    ClickOnce(DeleteZone(host, 1));
    EXPECT_EQ(withDelete, host.Codes());
    ASSERT_EQ(3u, host.notes.size());
    EXPECT_EQ(1, host.notes[2].item);
    // The host copied the id while the notice was running. The row has left the list by now, so
    // the test does not follow the record pointer.
    EXPECT_EQ(1, host.notes[2].recordId);
    EXPECT_EQ(2, host.list.GetItemCount());
    int at = -1;
    EXPECT_FALSE(host.list.FindItemById(1, &at));
    EXPECT_EQ(1, host.list.GetSelectedPosition()); // the row that moved up

    // A right press deletes as well, after its own notification.
    host.notes.clear();
    // The removal changed the layout; the pending paint runs before DeleteZone asks for a
    // rectangle.
    host.list.UpdateWindow();
    ClickOnce(DeleteZone(host, 0), true);
    const std::vector<UINT> rightDelete = { LPN_RBUTTONDOWN, LPN_LBUTTONDOWN, LPN_SELECT, LPN_DELETEITEM };
    EXPECT_EQ(rightDelete, host.Codes());
    EXPECT_EQ(1, host.list.GetItemCount());
    EXPECT_FALSE(host.list.FindItemById(2, &at));
}

// The parent may change the rows while the list is still handling a press. Here id 0 is pressed at
// position 1, and the callback's new row pushes it to position 2. A deletion by the old number
// would take id 1 instead, so the checks look for ids, not just the count.
TEST(ListInputTest, DeleteSurvivesAParentThatChangesTheRows)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    Fill(host, 2); // id 1 at 0, id 0 at 1
    host.onNotify = [&](const NMLISTPROGRESS& nm) {
        if (nm.hdr.code != LPN_DELETEITEM) return;
        LISTPROGRESS_ITEM extra = MakeRow(9, 1, 0); // pushes every row down
        host.list.AddItem(&extra);
    };
    ClickOnce(DeleteZone(host, 1));
    int at = -1;
    EXPECT_FALSE(host.list.FindItemById(0, &at)); // the row pressed on is gone
    EXPECT_TRUE(host.list.FindItemById(1, &at));
    EXPECT_TRUE(host.list.FindItemById(9, &at));
    EXPECT_EQ(2, host.list.GetItemCount());

    // A parent that empties the list on the selection: nothing left to delete.
    host.onNotify = [&](const NMLISTPROGRESS& nm) {
        if (nm.hdr.code == LPN_SELECT) host.list.RemoveAll();
    };
    host.notes.clear();
    host.list.UpdateWindow();
    ClickOnce(DeleteZone(host, 0));
    // The callback empties the list during LPN_SELECT, so LPN_DELETEITEM must not follow although
    // the press was in the delete zone.
    EXPECT_EQ(kPress, host.Codes());
    EXPECT_EQ(0, host.list.GetItemCount());
}

// Windows turns the second press of a pair into a double-click message, so the list reports
// LPN_DBLCLK in place of another button and select notice.
TEST(ListInputTest, DoubleClickSendsNoSecondSelect)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    Fill(host, 2);
    DoubleClickAt(RowMiddle(host, 0));
    const std::vector<UINT> want = { LPN_LBUTTONDOWN, LPN_SELECT, LPN_DBLCLK };
    EXPECT_EQ(want, host.Codes());
}

TEST(ListInputTest, ArrowKeys)
{
    CListHost empty;
    ASSERT_TRUE(empty.Open(300, 200));
    // Without rows the keys have nothing to select: no notice goes out and the position stays -1.
    empty.list.SendMessage(WM_KEYDOWN, VK_UP);
    empty.list.SendMessage(WM_KEYDOWN, VK_DOWN);
    EXPECT_TRUE(empty.notes.empty());
    EXPECT_EQ(-1, empty.list.GetSelectedPosition());
    // These flags make a dialog pass arrows and characters to the list instead of using the arrows
    // to move between controls.
    EXPECT_EQ((LRESULT)(DLGC_WANTARROWS | DLGC_WANTCHARS), empty.list.SendMessage(WM_GETDLGCODE));

    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    Fill(host, 20);
    host.list.SendMessage(WM_KEYDOWN, VK_UP); // no selection: the top row
    ASSERT_EQ(1u, host.notes.size());
    EXPECT_EQ((UINT)LPN_SELECT, host.notes[0].code);
    EXPECT_EQ(0, host.notes[0].item);
    host.list.SendMessage(WM_KEYDOWN, VK_UP); // stays at the top
    EXPECT_EQ(0, host.list.GetSelectedPosition());
    EXPECT_EQ(0, host.list.GetScrollPos(SB_VERT));

    // A new host is needed because the first one already has a selection, and Down without a
    // selection is the case under test.
    CListHost fresh;
    ASSERT_TRUE(fresh.Open(300, 200));
    Fill(fresh, 20);
    fresh.list.SendMessage(WM_KEYDOWN, VK_DOWN); // no selection: the last row, scrolled into view
    EXPECT_EQ(19, fresh.list.GetSelectedPosition());
    // 960 pixels of rows less the 200-pixel view is 760, which puts the last row's bottom edge on
    // the view's bottom edge.
    EXPECT_EQ(20 * 48 - 200, fresh.list.GetScrollPos(SB_VERT));
    fresh.list.SendMessage(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(19, fresh.list.GetSelectedPosition());
    // Five steps up from 19 give 14. Row 14 starts at 672, above the view's top at 760, so the
    // list has to scroll up to show it.
    for (int i = 0; i < 5; ++i) fresh.list.SendMessage(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(14, fresh.list.GetSelectedPosition());
    EXPECT_EQ(14 * 48, fresh.list.GetScrollPos(SB_VERT)); // its top at the view's top
}

TEST(ListScrollTest, WheelLinesAndPagesStopAtTheLimits)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    Fill(host, 20); // 960 pixels in a 200-pixel view: limit 761, the system's largest position
    // One more than the 760 that the Down key reaches: the wheel and the bar may go to the end of
    // the system's range, 960 - 200 + 1 = 761.
    const int limit = 20 * 48 - 200 + 1;
    auto pos = [&] { return host.list.GetScrollPos(SB_VERT); };
    // A delta of -240 is two notches, yet the list moves by 40 just as it does for one.
    host.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -240));
    EXPECT_EQ(40, pos()); // one step, whatever the delta
    host.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120));
    // The first step up goes from 40 to 0; the second must stay at 0.
    host.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120));
    EXPECT_EQ(0, pos());

    host.list.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(50, pos());
    host.list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(100, pos());
    // From 30 a page of 50 would end at -20, so this shows the clamp at the top.
    host.list.SetScrollPos(SB_VERT, 30, FALSE);
    host.list.SendMessage(WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(0, pos());
    host.list.SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(0, pos());
    // The system's own bar is not tracking: its track position is the position.
    host.list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300));
    EXPECT_EQ(0, pos());

    // Thirty steps of 40 make 1200, well past the limit; the position reaches 761 on the twentieth
    // and must stay there.
    for (int i = 0; i < 30; ++i) host.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120));
    EXPECT_EQ(limit, pos());
    // A paint that erased asks for one more without erasing; let both run.
    host.list.UpdateWindow();
    host.list.UpdateWindow();
    host.list.SendMessage(WM_VSCROLL, SB_LINEDOWN); // at the limit: nothing at all
    RECT dirty;
    // No update region means that the scroll at the limit did not even invalidate the list.
    EXPECT_FALSE(GetUpdateRect(host.list.m_hWnd, &dirty, FALSE));
}

TEST(ListScrollTest, DraggingTheSkinnedThumbMovesTheList)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200, true));
    Fill(host, 20);
    PumpTranslatedFor(50);
    // Track 168 pixels; thumb MulDiv(200, 168, 961) = 35 long at the top.
    const POINT thumb = host.Screen(284 + 8, 16 + 10);
    // The bar takes the right 16 pixels of 300, so x 292 is its middle; y 26 is 10 pixels into the
    // thumb, below the 16-pixel arrow.
    MovePointer(POINT{ thumb.x, thumb.y });
    PumpTranslatedFor(30);
    MouseButton(true);
    PumpTranslatedFor(30);
    for (int dy = 10; dy <= 60; dy += 10) {
        // Each move is measured from the point of the press, so the travel adds up to 60 pixels
        // and not to the sum of the steps.
        MovePointer(POINT{ thumb.x, thumb.y + dy });
        PumpTranslatedFor(20);
    }
    PumpFor(150); // the X server's late echo of a move settles on the last one
    MouseButton(false);
    PumpTranslatedFor(60);
    // 60 of 133 pixels of free travel: MulDiv(60, 961 - 200, 133) = 343.
    EXPECT_EQ(343, host.list.GetScrollPos(SB_VERT));
    host.list.UpdateWindow();
    RECT top;
    host.list.GetItemRect(&top, 0);
    EXPECT_EQ(-343, top.top);
    // The drag must give the capture back when the button goes up.
    EXPECT_EQ(nullptr, ::GetCapture());
}

TEST(ListInputTest, HoverStaysOverEmptySpaceAndEndsWhenThePointerLeaves)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    Fill(host, 2);
    MovePointer(RowMiddle(host, 1));
    ASSERT_TRUE(PumpTranslated([&] { return host.list.GetHoverPosition() == 1; }));
    // While a row is hovered the list holds the mouse capture, which the second half of the test
    // takes away.
    EXPECT_EQ(host.list.m_hWnd, ::GetCapture());
    MovePointer(host.Screen(60, 170)); // under the rows: the hover stays
    PumpTranslatedFor(50);
    EXPECT_EQ(1, host.list.GetHoverPosition());

    // Another window takes the capture, then the pointer goes straight to it:
    // no move reaches the list, and still the hover ends.
    CListHost other;
    ASSERT_TRUE(other.Open(100, 100));
    other.SetWindowPos(nullptr, 600, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The pointer settles over the list again before the capture changes hands, so the next move
    // is one jump from the list to the other window.
    MovePointer(host.Screen(60, 170));
    ::SetCapture(other.m_hWnd);
    MovePointer(other.Screen(50, 50));
    // The list gets no mouse message for this, so the test allows up to 1.5 seconds for it to
    // notice.
    EXPECT_TRUE(PumpTranslated([&] { return host.list.GetHoverPosition() == -1; }, 1500));
    ::ReleaseCapture();
}

TEST(ListScrollTest, ResizingSetsThePageAndTheTipArea)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    Fill(host, 20);
    // Scroll range and page are separate: the 20 rows still make 960, while the page must follow
    // the new client height.
    host.list.MoveWindow(10, 10, 250, 120);
    CRect client;
    host.list.GetClientRect(&client);
    SCROLLINFO si = { sizeof(si), SIF_ALL, 0, 0, 0, 0, 0 };
    host.list.GetScrollInfo(SB_VERT, &si);
    EXPECT_EQ(20 * 48, si.nMax);
    EXPECT_EQ((UINT)client.Height(), si.nPage);
    const PPTOOLINFO* area = host.list.GetToolTip().FindTool(host.list.m_hWnd, 1062);
    ASSERT_NE(nullptr, area);
    // The tip's area has to be the new client rectangle, and the count shows that resizing changed
    // the one tool instead of adding another.
    EXPECT_EQ(client, area->rectBounds);
    EXPECT_EQ(1, host.list.GetToolTip().GetToolCount());
}

// ---- tooltip -----------------------------------------------------------------

bool WaitForTip(CListHost& host, DWORD ms = 2000)
{
    return PumpTranslated([&] { return host.list.GetToolTip().IsTipShown() != FALSE; }, ms);
}

// Leaves the pointer at p.x + 1, not at p. The first move may come from outside the list; the
// second starts and ends inside it.
void RestAt(POINT p)
{
    MovePointer(POINT{ p.x, p.y });
    PumpTranslatedFor(20);
    MovePointer(POINT{ p.x + 1, p.y }); // a move inside the list, which the list relays
}

TEST(ListToolTipTest, TextByRowAndZone)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    LISTPROGRESS_ITEM plain = MakeRow(1, 0, 0, L"nothing yet");
    host.list.AddItem(&plain);
    LISTPROGRESS_ITEM quarter = MakeRow(2, 4, 1, L"Copying <br>&");
    host.list.AddItem(&quarter); // on top
    host.list.UpdateWindow();
    CPPToolTip& tip = host.list.GetToolTip();

    // The row added first has moved down to position 1.
    RestAt(RowMiddle(host, 1)); // total 0: nothing to show
    // Absence can only be shown by waiting: 900 ms pass without a tip.
    EXPECT_FALSE(WaitForTip(host, 900));

    RestAt(RowMiddle(host, 0));
    ASSERT_TRUE(WaitForTip(host));
    EXPECT_STREQ(L"Copying <br>&\n已完成: 25%", tip.GetShownText());
    // The row's own text is escaped before it goes into the markup, so its <br> stays readable
    // text and only the break between the lines is a real tag.
    EXPECT_STREQ(L"<font color=#0000C8>Copying &lt;br&gt;&amp;</font><br><font color=#0000C8>已完成: 25%</font>",
                 tip.GetShownMarkup());
    EXPECT_EQ(10, tip.GetShownTransparency());
    // The tip window stays inside the work area and does not take the focus.
    RECT rc, work;
    tip.GetWindowRect(&rc);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GE(rc.left, work.left);
    EXPECT_LE(rc.bottom, work.bottom);
    EXPECT_NE(tip.m_hWnd, ::GetForegroundWindow());

    RestAt(DeleteZone(host, 0));
    // The tip is already up when the pointer enters the delete zone, so the test waits for the
    // text to change, not for a tip to appear.
    ASSERT_TRUE(PumpTranslated([&] { return tip.GetShownText() == L"删除"; }));
    EXPECT_TRUE(tip.IsTipShown());
}

TEST(ListToolTipTest, PercentageIsClampedAndCountedIn64Bits)
{
    // 50000000 times 100 is 5000000000, too large for a 32-bit int, so the product needs 64 bits.
    // 8 of 4 would be 200% and -1 of 4 would be -25%; both are held to the range 0 to 100.
    struct Case { int total, finished; const wchar_t* want; } cases[] = {
        { 100000000, 50000000, L"r\n已完成: 50%" },
        { 4, 8, L"r\n已完成: 100%" },
        { 4, -1, L"r\n已完成: 0%" },
    };
    for (const Case& c : cases) {
        CListHost host;
        ASSERT_TRUE(host.Open(300, 200));
        LISTPROGRESS_ITEM row = MakeRow(1, c.total, c.finished, L"r");
        host.list.AddItem(&row);
        host.list.UpdateWindow();
        RestAt(RowMiddle(host, 0));
        ASSERT_TRUE(WaitForTip(host));
        EXPECT_STREQ(c.want, host.list.GetToolTip().GetShownText()) << c.total << "/" << c.finished;
    }
}

// The notice is sent by hand with one field wrong at a time. The list fills in the text when both
// the sender is its own tip window and the tool id is 1062; otherwise the record must stay as it
// was.
TEST(ListToolTipTest, DisplayNoticeOnlyFromItsOwnTip)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    Fill(host, 1);
    PPTOOLINFO info;
    info.nIDTool = 1062;
    POINT at = RowMiddle(host, 0);
    NMPPTOOLDISPLAY nm{};
    nm.hdr.hwndFrom = host.m_hWnd; // not the list's tip
    nm.hdr.code = PPTN_DISPLAY;
    nm.pt = &at;
    nm.ti = &info;
    host.list.SendMessage(WM_NOTIFY, 0, (LPARAM)&nm);
    EXPECT_TRUE(info.sTooltip.IsEmpty());
    EXPECT_EQ(0, info.nTransparency);

    nm.hdr.hwndFrom = host.list.GetToolTip().m_hWnd;
    host.list.SendMessage(WM_NOTIFY, 0, (LPARAM)&nm);
    EXPECT_STREQ(L"<font color=#0000C8>row</font><br><font color=#0000C8>已完成: 25%</font>", info.sTooltip);
    // Cleared first, or the text from the accepted notice would hide whether the next one was
    // ignored.
    info.sTooltip.Empty();
    info.nIDTool = 7; // another tool's record
    host.list.SendMessage(WM_NOTIFY, 0, (LPARAM)&nm);
    EXPECT_TRUE(info.sTooltip.IsEmpty());
}

TEST(ListToolTipTest, ScreenshotOfASkinnedListWithItsTip)
{
    CListHost host;
    ASSERT_TRUE(host.Open(320, 200, true));
    host.list.SetProgressBitmaps(SkinFile(L"listctrldisk\\full.bmp").c_str(), SkinFile(L"listctrldisk\\empty.bmp").c_str());
    const int amounts[][2] = { { 10, 10 }, { 4, 0 }, { 8, 3 }, { 0, 0 }, { 100, 61 }, { 5, 1 }, { 0, 5 } };
    for (int i = 0; i < 7; ++i) {
        LISTPROGRESS_ITEM row = MakeRow(i, amounts[i][0], amounts[i][1], (L"Backing up folder " + std::to_wstring(i)).c_str());
        host.list.AddItem(&row);
    }
    host.list.SendMessage(WM_KEYDOWN, VK_UP);
    host.list.UpdateWindow();
    RestAt(RowMiddle(host, 1));
    ASSERT_TRUE(WaitForTip(host));
    PumpTranslatedFor(100);
    CRect tip;
    host.list.GetToolTip().GetWindowRect(&tip);
    CRect shot;
    host.GetWindowRect(&shot);
    shot.UnionRect(&shot, &tip);
    shot.InflateRect(8, 8);
    const Pixels screen = ReadScreen(shot);
    // The tip is on the screen as its own window draws it: its pale background.
    EXPECT_EQ(RGB(255, 255, 225), screen.at(tip.right - 3 - shot.left, tip.bottom - 3 - shot.top));
    const std::wstring dir = ModuleFolder() + L"..\\shots\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    EXPECT_TRUE(SaveBmp(dir + L"progress-list.bmp", screen));
}

} // namespace
