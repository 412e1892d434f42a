#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FwTestSupport.h"
#include "ListTestSupport.h"

namespace {

// COLORREF order is blue, green, red: 0xF6EAD2 is red D2, green EA, blue F6, a pale blue. The
// others are greys or white and read the same both ways.
const COLORREF kEven = 0xFFFFFF, kOdd = 0xF5F5F5, kSelected = 0xE4E4E4, kSelectedFocus = 0xF6EAD2;
const COLORREF kSeparator = 0xC8C8C8;

// UpdateWindow paints before it returns, without waiting for the message queue, so the pixels read
// next belong to the state just set.
Pixels Paint(CListHost& host)
{
    host.list.Invalidate(FALSE);
    host.list.UpdateWindow();
    return ReadClient(host.list.m_hWnd);
}

TEST(ListRowsTest, NewestOnTopAndFoundById)
{
    CListHost host;
    ASSERT_TRUE(host.Open());
    for (int id = 1; id <= 3; ++id) {
        LISTPROGRESS_ITEM row = MakeRow(id * 10, 4, 1);
        host.list.AddItem(&row);
    }
    EXPECT_EQ(3, host.list.GetItemCount());
    for (int p = 0; p < 3; ++p) {
        LISTPROGRESS_ITEM* row = host.list.GetItem(p);
        ASSERT_NE(nullptr, row);
        // Ids 10, 20 and 30 went in in that order, so the top row is 30 and the bottom row is 10.
        EXPECT_EQ(30 - p * 10, row->nID);
        EXPECT_EQ(p, row->nIndex);
        // pSelf in a stored row points to that row itself, while the caller's record below keeps
        // it null.
        EXPECT_EQ(row, row->pSelf);
        int found = -1;
        EXPECT_TRUE(host.list.FindItemById(row->nID, &found));
        EXPECT_EQ(p, found);
    }
    int found = -1;
    EXPECT_FALSE(host.list.FindItemById(99, &found));
    EXPECT_EQ(nullptr, host.list.GetItem(3));
    EXPECT_EQ(nullptr, host.list.GetItem(-1));
    // Three rows have positions 0 to 2, so 3 is already out of range and nothing may be removed.
    EXPECT_FALSE(host.list.RemoveItem(3));
    // The caller's record is copied: changing it afterwards changes no row.
    LISTPROGRESS_ITEM mine = MakeRow(7, 1, 0);
    host.list.AddItem(&mine);
    mine.nID = 8;
    EXPECT_EQ(7, host.list.GetItem(0)->nID);
    EXPECT_NE(&mine, host.list.GetItem(0));
    EXPECT_EQ(nullptr, mine.pSelf);
}

TEST(ListRowsTest, RemovalRenumbersAndKeepsTheSelectionNumber)
{
    CListHost host;
    ASSERT_TRUE(host.Open());
    for (int id = 0; id < 5; ++id) {
        LISTPROGRESS_ITEM row = MakeRow(id, 1, 0);
        host.list.AddItem(&row);
    }
    // Down goes to position 4 and two steps up reach 2, which holds id 2.
    host.list.SendMessage(WM_KEYDOWN, VK_DOWN); // no selection: the last row
    EXPECT_EQ(4, host.list.GetSelectedPosition());
    host.list.SendMessage(WM_KEYDOWN, VK_UP);
    host.list.SendMessage(WM_KEYDOWN, VK_UP);
    ASSERT_EQ(2, host.list.GetSelectedPosition());
    EXPECT_TRUE(host.list.RemoveItem(0)); // above the selection: the number stays
    // The selection is a number, not a row: position 2 now shows id 1, because the rows moved up.
    EXPECT_EQ(2, host.list.GetSelectedPosition());
    EXPECT_EQ(4, host.list.GetItemCount());
    for (int p = 0; p < 4; ++p) EXPECT_EQ(p, host.list.GetItem(p)->nIndex);
    EXPECT_TRUE(host.list.RemoveItem(2)); // the selected row: no selection
    EXPECT_EQ(-1, host.list.GetSelectedPosition());
    SCROLLINFO si = { sizeof(si), SIF_ALL, 0, 0, 0, 0, 0 };
    host.list.GetScrollInfo(SB_VERT, &si);
    EXPECT_EQ(3 * 48, si.nMax);
    host.list.RemoveAll();
    EXPECT_EQ(0, host.list.GetItemCount());
    // Filled with ones so that the check fails if the call leaves the rectangle untouched.
    RECT rc = { 1, 1, 1, 1 };
    host.list.GetItemRect(&rc, 0);
    EXPECT_TRUE(IsRectEmpty(&rc));
}

// Everything a parent can learn of a list: its rows through the public
// calls, its scroll bar and its pixels.
struct ListState {
    std::vector<std::wstring> rows; // id, number, amounts and text of each position
    int scrollMax = -1, scrollPage = -1, scrollPos = -1;
    std::vector<COLORREF> pixels;
    bool operator==(const ListState& o) const
    {
        return rows == o.rows && scrollMax == o.scrollMax && scrollPage == o.scrollPage && scrollPos == o.scrollPos &&
               pixels == o.pixels;
    }
};

ListState StateOf(CListHost& host)
{
    ListState st;
    for (int p = 0; p < host.list.GetItemCount(); ++p) {
        const LISTPROGRESS_ITEM* row = host.list.GetItem(p);
        st.rows.push_back(std::to_wstring(row->nID) + L" #" + std::to_wstring(row->nIndex) + L" " +
                          std::to_wstring(row->nFinished) + L"/" + std::to_wstring(row->nTotal) + L" " +
                          row->strValue.GetString() + (row->pSelf == row ? L"" : L" not itself"));
    }
    SCROLLINFO si = { sizeof(si), SIF_ALL, 0, 0, 0, 0, 0 };
    host.list.GetScrollInfo(SB_VERT, &si);
    ::SetFocus(host.m_hWnd); // the selected row's colour depends on the focus
    st.scrollMax = si.nMax;
    st.scrollPage = (int)si.nPage;
    st.scrollPos = si.nPos;
    host.list.UpdateWindow(); // what is shown once the pending paint has run
    st.pixels = ReadClient(host.list.m_hWnd).data;
    return st;
}

// The same input on a list: arrow keys and a press on a delete icon; what
// its parent was told, by code, position and the record's id.
std::vector<std::vector<int>> InputNotes(CListHost& host)
{
    host.notes.clear();
    host.list.SendMessage(WM_KEYDOWN, VK_DOWN);
    host.list.SendMessage(WM_KEYDOWN, VK_UP);
    const int selected = host.list.GetSelectedPosition();
    if (selected >= 0) {
        host.list.UpdateWindow(); // the rows' rectangles where they are now
        RECT rc;
        host.list.GetItemRect(&rc, selected);
        host.list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(rc.right - 15, rc.top + 24));
    }
    std::vector<std::vector<int>> seen;
    for (const ListNote& n : host.notes) seen.push_back({ (int)n.code, n.item, n.recordId });
    return seen;
}

TEST(ListRowsTest, BatchedChangesEndAsTheSameChangesOneAtATime)
{
    const int kRows = 20000, kDocuments = 4;
    MovePointer(POINT{ 5, 790 }); // no hover on either list
    CListHost batched, single;
    ASSERT_TRUE(batched.Open(300, 200));
    ASSERT_TRUE(single.Open(300, 200));
    single.SetWindowPos(nullptr, 500, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    auto change = [&](const std::function<void(CListCtrlProgress&)>& rows) {
        {
            CListCtrlProgress::Batch batch(batched.list);
            rows(batched.list);
        }
        rows(single.list);
    };
    auto expectSame = [&](const char* after) {
        const ListState a = StateOf(batched), b = StateOf(single);
        EXPECT_EQ(a.rows, b.rows) << after;
        EXPECT_EQ(a.scrollMax, b.scrollMax) << after;
        EXPECT_EQ(a.scrollPage, b.scrollPage) << after;
        EXPECT_EQ(a.scrollPos, b.scrollPos) << after;
        EXPECT_TRUE(a == b) << after << ": the pixels differ";
        EXPECT_EQ(a.rows.size() * 48, (size_t)a.scrollMax) << after;
    };
    // A record the caller holds is numbered too, without asking the list.
    auto held = [](CListCtrlProgress& list) {
        std::vector<LISTPROGRESS_ITEM*> rows;
        for (int p = 0; p < list.GetItemCount(); ++p) rows.push_back(list.GetItem(p));
        return rows;
    };

    // Documents of rows, each one batch; a third of the rows finished.
    for (int d = 0; d < kDocuments; ++d) {
        const std::vector<LISTPROGRESS_ITEM*> before = held(batched.list);
        change([&](CListCtrlProgress& list) {
            for (int i = d * kRows / kDocuments; i < (d + 1) * kRows / kDocuments; ++i) {
                LISTPROGRESS_ITEM row = MakeRow(i, 4, i % 3 == 0 ? 4 : 1, (L"row " + std::to_wstring(i)).c_str());
                list.AddItem(&row);
            }
        });
        for (size_t p = 0; p < before.size(); ++p) ASSERT_EQ((int)p + kRows / kDocuments, before[p]->nIndex) << p;
        expectSame("a document");
    }
    ASSERT_EQ(kRows, batched.list.GetItemCount());
    EXPECT_EQ(InputNotes(batched), InputNotes(single));
    expectSame("the input after the documents");

    // Scrolled to the bottom, then the finished rows cleared bottom-up as
    // the progress window does: the range shrinks under the position.
    batched.list.SendMessage(WM_KEYDOWN, VK_DOWN);
    single.list.SendMessage(WM_KEYDOWN, VK_DOWN);
    std::vector<LISTPROGRESS_ITEM*> kept;
    for (LISTPROGRESS_ITEM* row : held(batched.list))
        if (row->nFinished != row->nTotal) kept.push_back(row);
    auto clearFinished = [](CListCtrlProgress& list) {
        for (int p = list.GetItemCount() - 1; p >= 0; --p) {
            LISTPROGRESS_ITEM* row = list.GetItem(p);
            if (row && row->nFinished == row->nTotal) list.RemoveItem(p);
        }
    };
    change(clearFinished);
    ASSERT_EQ(kept.size(), (size_t)batched.list.GetItemCount());
    for (size_t p = 0; p < kept.size(); ++p) ASSERT_EQ((int)p, kept[p]->nIndex) << p;
    expectSame("clearing the finished rows");
    EXPECT_EQ(InputNotes(batched), InputNotes(single));
    expectSame("the input after clearing");

    // Everything finished and cleared: an empty list again.
    change([&](CListCtrlProgress& list) {
        for (int p = 0; p < list.GetItemCount(); ++p) list.GetItem(p)->nFinished = list.GetItem(p)->nTotal;
        clearFinished(list);
    });
    EXPECT_EQ(0, batched.list.GetItemCount());
    expectSame("clearing every row");
    EXPECT_EQ(InputNotes(batched), InputNotes(single));
}

TEST(ListRowsTest, APaintInsideABatchLaysTheListOut)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    LISTPROGRESS_ITEM first = MakeRow(1, 4, 1);
    host.list.AddItem(&first);
    LISTPROGRESS_ITEM* bottom = host.list.GetItem(0);
    auto range = [&] {
        SCROLLINFO si = { sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0 };
        host.list.GetScrollInfo(SB_VERT, &si);
        return si.nMax;
    };
    host.list.BeginBatch();
    host.list.BeginBatch(); // nested: only the outermost end counts
    for (int id = 2; id <= 4; ++id) {
        LISTPROGRESS_ITEM row = MakeRow(id, 4, 1);
        host.list.AddItem(&row);
    }
    host.list.EndBatch();
    EXPECT_EQ(48, range()) << "laid out only when the batch ends";
    host.list.UpdateWindow();
    EXPECT_EQ(4 * 48, range()) << "or when the list paints";
    EXPECT_EQ(3, bottom->nIndex);
    LISTPROGRESS_ITEM row = MakeRow(5, 4, 1);
    host.list.AddItem(&row);
    host.list.EndBatch();
    EXPECT_EQ(5 * 48, range());
    EXPECT_EQ(4, bottom->nIndex);
    host.list.EndBatch(); // one end too many changes nothing
    EXPECT_EQ(5, host.list.GetItemCount());
}

TEST(ListPaintTest, BackgroundsSeparatorsAndSelection)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 200));
    for (int id = 0; id < 4; ++id) {
        LISTPROGRESS_ITEM row = MakeRow(id, 0, 0, L""); // no text lines: clean backgrounds
        host.list.AddItem(&row);
    }
    Pixels px = Paint(host);
    for (int p = 0; p < 4; ++p) {
        RECT rc;
        host.list.GetItemRect(&rc, p);
        EXPECT_EQ(p * 48, rc.top);
        EXPECT_EQ(48, rc.bottom - rc.top);
        if (rc.top >= px.h) continue;
        // x 3 lies left of the text and far from the bar, so only the row's background can be
        // there.
        EXPECT_EQ(p % 2 ? kOdd : kEven, px.at(3, rc.top + 10)) << p;
        // A separator on the top edge of every row but the first.
        EXPECT_EQ(p == 0 ? kEven : kSeparator, px.at(50, rc.top)) << p;
    }
    // Select row 1 with the keys: with focus, then without.
    host.list.SetFocus();
    // Up without a selection picks row 0, and Down then moves to row 1.
    host.list.SendMessage(WM_KEYDOWN, VK_UP);
    host.list.SendMessage(WM_KEYDOWN, VK_DOWN);
    ASSERT_EQ(1, host.list.GetSelectedPosition());
    px = Paint(host);
    EXPECT_EQ(kSelectedFocus, px.at(3, 48 + 10));
    EXPECT_EQ(kEven, px.at(3, 10));
    // Moving the focus to the parent changes the colour but must keep the selection.
    host.SetFocus();
    px = Paint(host);
    EXPECT_EQ(kSelected, px.at(3, 48 + 10));
}

// Bar pixels of a row: how many columns of the 100-pixel bar are full, empty
// or neither (background).
struct BarColumns { int full = 0, empty = 0, other = 0; };

// Looks at one line of pixels, two below the bar's top edge, over the bar's whole width from 130
// pixels left of the row's right edge. The three counts therefore add up to 100.
BarColumns ReadBar(const Pixels& px, const RECT& row)
{
    BarColumns c;
    const int x0 = row.right - kBarWidth - 30, y = row.top + 24 - kBarHeight / 2 + 2;
    for (int x = x0; x < x0 + kBarWidth; ++x) {
        const COLORREF v = px.at(x, y);
        if (v == kFullColour) ++c.full;
        else if (v == kEmptyColour) ++c.empty;
        else ++c.other;
    }
    return c;
}

TEST(ListPaintTest, BarsFromTheFullAndEmptyImages)
{
    // The full part is finished * 100 / total: 3 of 4 gives 75 columns, and 50000000 * 100 needs
    // more than 32 bits. A total of 0 cannot be divided by, so it has two cases of its own: full
    // when nothing is finished, no bar otherwise.
    struct Case { int total, finished, full, empty, other; } cases[] = {
        { 4, 4, 100, 0, 0 },
        { 0, 0, 100, 0, 0 },             // nothing of nothing counts as done
        { 4, 0, 0, 100, 0 },
        { 4, 3, 75, 25, 0 },
        { 0, 5, 0, 0, 100 },             // no bar at all
        { 100000000, 50000000, 50, 50, 0 }, // beyond 32 bits when multiplied
        { 4, 8, 100, 0, 0 },             // more done than the total: a full bar, no wider
        { 4, -1, 0, 100, 0 },            // a negative count: nothing full
    };
    for (const Case& c : cases) {
        CListHost host;
        ASSERT_TRUE(host.Open(300, 100));
        LISTPROGRESS_ITEM row = MakeRow(1, c.total, c.finished);
        host.list.AddItem(&row);
        const Pixels px = Paint(host);
        RECT rc;
        host.list.GetItemRect(&rc, 0);
        const BarColumns got = ReadBar(px, rc);
        EXPECT_EQ(c.full, got.full) << c.total << "/" << c.finished;
        EXPECT_EQ(c.empty, got.empty) << c.total << "/" << c.finished;
        EXPECT_EQ(c.other, got.other) << c.total << "/" << c.finished;
        // Right of the bar only background.
        EXPECT_EQ(kEven, px.at(rc.right - 29, rc.top + 24)) << c.total << "/" << c.finished;
    }
}

// Right and bottom are not included. Smoothed edges of letters have other colours and are not
// counted, so callers should ask whether there is text, not how much.
int TextPixels(const Pixels& px, int left, int top, int right, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (px.at(x, y) == kTextColour) ++n;
    return n;
}

TEST(ListPaintTest, TextLinesShowOnlyWhatTheyHave)
{
    struct Case { const wchar_t* value; int total, finished; bool first, second; } cases[] = {
        { L"Copying files", 4, 1, true, true },
        { L"Copying files", 0, 0, true, false }, // total 0: no amounts line
        { L"report.docx", 0, 5, true, false },   // no bar either: the name still shows
        { L"", 4, 1, false, true },
    };
    for (const Case& c : cases) {
        CListHost host;
        ASSERT_TRUE(host.Open(300, 100));
        LISTPROGRESS_ITEM row = MakeRow(1, c.total, c.finished, c.value);
        host.list.AddItem(&row);
        const Pixels px = Paint(host);
        const int textRight = 300 - 16 - kBarWidth - 30 - 7;
        EXPECT_EQ(c.first, TextPixels(px, 7, 0, textRight, 24) > 0) << c.total << "/" << c.finished;
        EXPECT_EQ(c.second, TextPixels(px, 7, 24, textRight, 48) > 0) << c.total << "/" << c.finished;
        EXPECT_EQ(0, TextPixels(px, 0, 0, 7, 48)); // the lines start at x 7
    }
}

// Pixels of the 16 x 16 delete zone of row 0 that are not background.
int IconPixels(const Pixels& px, const RECT& row, COLORREF colour = CLR_INVALID)
{
    // CLR_INVALID counts whatever differs from the white of even rows, so this mode does not suit
    // an odd or selected row. The square is centred 15 pixels from the right edge and 24 down,
    // where a press deletes.
    int n = 0;
    for (int y = 16; y < 32; ++y)
        for (int x = row.right - 23; x < row.right - 7; ++x) {
            const COLORREF v = px.at(x, row.top + y);
            if (colour == CLR_INVALID ? v != kEven : v == colour) ++n;
        }
    return n;
}

TEST(ListPaintTest, DeleteIconFollowsThePointer)
{
    CListHost host;
    ASSERT_TRUE(host.Open(300, 150));
    for (int id = 0; id < 2; ++id) {
        LISTPROGRESS_ITEM row = MakeRow(id, 0, 0, L"");
        host.list.AddItem(&row);
    }
    Pixels px = Paint(host);
    RECT rc;
    host.list.GetItemRect(&rc, 0);
    EXPECT_EQ(0, IconPixels(px, rc)); // no hover: no icon

    const POINT onRow = host.Screen(100, 20);
    MovePointer(POINT{ onRow.x, onRow.y });
    ASSERT_TRUE(PumpTranslated([&] { return host.list.GetHoverPosition() == 0; }));
    px = Paint(host);
    // Over the row but not over the icon: something is drawn, but none of it red.
    const int normal = IconPixels(px, rc);
    EXPECT_GT(normal, 0);
    EXPECT_EQ(0, IconPixels(px, rc, RGB(220, 62, 62)));

    const POINT onIcon = host.Screen(rc.right - 15, rc.top + 24);
    MovePointer(POINT{ onIcon.x, onIcon.y });
    // The hovered row stays 0 here, so there is no change of position to wait for, and a fixed
    // time is given instead.
    PumpTranslatedFor(100);
    px = Paint(host);
    EXPECT_GT(IconPixels(px, rc, RGB(220, 62, 62)), 20); // the red disc of the pressed-on look

    // Leaving the window ends the hover.
    const POINT outside = host.Screen(-5, 200);
    MovePointer(POINT{ outside.x, outside.y });
    ASSERT_TRUE(PumpTranslated([&] { return host.list.GetHoverPosition() == -1; }));
    px = Paint(host);
    // The icon must be gone again, as it was before the pointer came.
    EXPECT_EQ(0, IconPixels(px, rc));
}

} // namespace
