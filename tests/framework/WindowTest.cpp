/*
 * Tests how window objects are tied to window handles and how messages find their handlers. Small
 * window classes count calls or return distinct values, so each check can tell which handler ran.
 * The tests go from creation and destruction over chained message tables and subclassing to
 * reflection, where a parent offers a notification to the control that sent it before handling it
 * itself. Most messages are sent directly, which runs the handlers at once and needs no message
 * loop.
 */
#include <gtest/gtest.h>

#include "Framework.h"
#include "FwTestSupport.h"

namespace {

const wchar_t* PlainClass() { return AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW)); }

class CRecorder : public CWnd {
public:
    bool attachedInCreate = false;
    int sizeCx = -1;
    bool destroyed = false;
    // Points to a flag outside the object, which has to outlive it; null means nobody is asking.
    bool* ncDestroyed = nullptr;
    int OnCreate(LPCREATESTRUCTW cs)
    {
        // WM_CREATE arrives before CreateEx returns, so the handle must be in the object and in
        // the permanent map by then for handlers to use either.
        attachedInCreate = m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this;
        return CWnd::OnCreate(cs);
    }
    void OnSize(UINT, int cx, int) { sizeCx = cx; }
    void OnDestroy() { destroyed = true; CWnd::OnDestroy(); }
    void PostNcDestroy() override { if (ncDestroyed) *ncDestroyed = true; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRecorder, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(WindowTest, ObjectIsAttachedDuringCreationAndReleasedAfterDestruction)
{
    // Declared before wnd, so it is still alive when wnd's destructor runs.
    bool ncDestroyed = false;
    CRecorder wnd;
    wnd.ncDestroyed = &ncDestroyed;
    ASSERT_TRUE(wnd.CreateEx(0, PlainClass(), L"rec", WS_POPUP, CRect(0, 0, 120, 50), nullptr, 0));
    const HWND h = wnd.m_hWnd;
    EXPECT_TRUE(wnd.attachedInCreate);
    EXPECT_EQ(120, wnd.sizeCx); // the WM_SIZE sent from inside CreateWindowEx
    EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(h));
    EXPECT_EQ(&wnd, CWnd::FromHandle(h));
    // Runs OnDestroy and then PostNcDestroy. Afterwards the object has no handle and the map no
    // longer knows the old one.
    ASSERT_TRUE(wnd.DestroyWindow());
    EXPECT_TRUE(wnd.destroyed);
    EXPECT_TRUE(ncDestroyed);
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(h));
}

TEST(WindowTest, DestructorDestroysTheWindow)
{
    // Kept outside the scope, because the check needs the handle after the object is gone.
    HWND h;
    {
        CRecorder wnd;
        ASSERT_TRUE(wnd.CreateEx(0, PlainClass(), L"rec", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        h = wnd.m_hWnd;
    }
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(h));
}

// Base and derived tables: the derived entry wins, the base one still serves
// what the derived table lacks, anything else gets the default handling.
class CBaseTable : public CWnd {
public:
    LRESULT OnOne(WPARAM, LPARAM) { return 11; }
    LRESULT OnTwo(WPARAM, LPARAM) { return 12; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBaseTable, CWnd)
    ON_MESSAGE(WM_APP + 1, &CBaseTable::OnOne)
    ON_MESSAGE(WM_APP + 2, &CBaseTable::OnTwo)
END_MESSAGE_MAP()

class CDerivedTable : public CBaseTable {
public:
    // Adding wParam to 20 shows that the argument arrives and keeps the result apart from the
    // base's 11.
    LRESULT OnOneAgain(WPARAM w, LPARAM) { return 20 + (LRESULT)w; }
    DECLARE_MESSAGE_MAP()
};
// The second name is the table searched next. With CWnd there, WM_APP + 2 would miss OnTwo.
BEGIN_MESSAGE_MAP(CDerivedTable, CBaseTable)
    ON_MESSAGE(WM_APP + 1, &CDerivedTable::OnOneAgain)
END_MESSAGE_MAP()

TEST(WindowTest, MessageTablesChainToTheirBase)
{
    CDerivedTable wnd;
    ASSERT_TRUE(wnd.CreateEx(0, PlainClass(), L"t", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // With 5 as wParam, WM_APP + 1 gives 20 + 5 = 25 from the derived entry, WM_APP + 2 gives 12
    // from the base, and WM_APP + 3 has no entry and gets 0 from the default procedure.
    struct Case { UINT msg; LRESULT want; } cases[] = { { WM_APP + 1, 25 }, { WM_APP + 2, 12 }, { WM_APP + 3, 0 } };
    for (const auto& c : cases) EXPECT_EQ(c.want, wnd.SendMessage(c.msg, 5, 0)) << c.msg;
}

// Subclassing with Default(), and a foreign subclasser stacked on top.
int g_foreignCalls = 0;
// The procedure that was in place when ForeignProc was installed; ForeignProc passes every message
// on to it.
WNDPROC g_foreignNext = nullptr;
LRESULT CALLBACK ForeignProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_SETTEXT) ++g_foreignCalls;
    return CallWindowProcW(g_foreignNext, h, m, w, l);
}

class CTextSpy : public CWnd {
public:
    int seen = 0;
    // Default() hands the current message to the procedure that was there before subclassing.
    // Without it the static control would never store the new text.
    LRESULT OnSetText(WPARAM, LPARAM) { ++seen; return Default(); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTextSpy, CWnd)
    ON_MESSAGE(WM_SETTEXT, &CTextSpy::OnSetText)
END_MESSAGE_MAP()

TEST(WindowTest, DefaultReachesThePreviousProcedureUnderAForeignSubclasser)
{
    HWND h = CreateWindowExW(0, L"STATIC", L"start", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, h);
    CTextSpy spy;
    ASSERT_TRUE(spy.SubclassWindow(h));
    EXPECT_FALSE(spy.SubclassWindow(h)); // one object per window
    g_foreignCalls = 0;
    // Messages now run from ForeignProc through the spy's procedure to the static control's own.
    // No message arrives before the assignment, since the window belongs to this thread.
    g_foreignNext = (WNDPROC)SetWindowLongPtrW(h, GWLP_WNDPROC, (LONG_PTR)ForeignProc);

    SetWindowTextW(h, L"hello");
    CString text;
    spy.GetWindowText(text);
    EXPECT_STREQ(L"hello", text);
    EXPECT_EQ(1, g_foreignCalls);
    EXPECT_EQ(1, spy.seen);

    // Our object leaves while the foreign procedure still calls ours: the
    // chain must still reach the static control's own procedure.
    EXPECT_EQ(h, spy.UnsubclassWindow());
    SetWindowTextW(h, L"again");
    wchar_t buf[16] = L"";
    GetWindowTextW(h, buf, 16);
    EXPECT_STREQ(L"again", buf);
    // The foreign procedure counted both texts but the spy only the first, so the second one
    // passed the detached object by and still reached the control.
    EXPECT_EQ(2, g_foreignCalls);
    EXPECT_EQ(1, spy.seen);
    // No object owns the window after UnsubclassWindow, so the test destroys it itself.
    DestroyWindow(h);
}

// Reflection: a parent hands WM_DRAWITEM, WM_COMMAND and WM_CTLCOLOR* back to
// the control that sent them.
class CDrawnButton : public CButton {
public:
    int drawn = 0;
    int clicks = 0;
    BOOL letParentSee = TRUE;
    void DrawItem(LPDRAWITEMSTRUCT) override { ++drawn; }
    // The result says whether the click is used up: TRUE keeps it from the parent, so the flag is
    // inverted.
    BOOL OnClicked() { ++clicks; return !letParentSee; }
    DECLARE_MESSAGE_MAP()
};
// The EX form takes a handler with a BOOL result, which decides per call whether the parent still
// gets the notification.
BEGIN_MESSAGE_MAP(CDrawnButton, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CDrawnButton::OnClicked)
END_MESSAGE_MAP()

class CSoleButton : public CButton {
public:
    int clicks = 0;
    void OnClicked() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};
// The plain form has no such result: once the control handles the click, the parent does not see
// it.
BEGIN_MESSAGE_MAP(CSoleButton, CButton)
    ON_CONTROL_REFLECT(BN_CLICKED, &CSoleButton::OnClicked)
END_MESSAGE_MAP()

class CColouredStatic : public CStatic {
public:
    HBRUSH brush = nullptr;
    int asked = 0;
    // Starts at a value that is no CTLCOLOR type, so a match proves that the handler was called.
    UINT lastType = 99;
    // A null brush means the control declines, and the question goes on to the parent's
    // OnCtlColor.
    HBRUSH CtlColor(CDC*, UINT type) { ++asked; lastType = type; return brush; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColouredStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CParent : public CWnd {
public:
    int clicksSeen = 0;
    int colourAsked = 0;
    void OnButton() { ++clicksSeen; }
    HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { ++colourAsked; return (HBRUSH)GetStockObject(GRAY_BRUSH); }
    DECLARE_MESSAGE_MAP()
};
// Button 102 has an entry here although its click must not arrive. A count that stays the same is
// then due to reflection and not to a missing entry.
BEGIN_MESSAGE_MAP(CParent, CWnd)
    ON_BN_CLICKED(101, &CParent::OnButton)
    ON_BN_CLICKED(102, &CParent::OnButton)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(WindowTest, ParentReflectsDrawCommandAndColourToTheSender)
{
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, PlainClass(), L"p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    CDrawnButton drawn;
    CSoleButton sole;
    CColouredStatic label;
    ASSERT_TRUE(drawn.Create(L"d", WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 50, 20), &parent, 101));
    ASSERT_TRUE(sole.Create(L"s", WS_VISIBLE | BS_PUSHBUTTON, CRect(60, 0, 110, 20), &parent, 102));
    ASSERT_TRUE(label.Create(L"l", WS_VISIBLE, CRect(0, 30, 50, 50), &parent, 103));

    drawn.Invalidate();
    // Forces the paint immediately; the owner-drawn button then asks its parent to draw, and the
    // parent reflects that back to DrawItem.
    drawn.UpdateWindow();
    EXPECT_GT(drawn.drawn, 0);

    // Both see the click when the control lets the parent see it too.
    drawn.SendMessage(BM_CLICK);
    EXPECT_EQ(1, drawn.clicks);
    EXPECT_EQ(1, parent.clicksSeen);
    drawn.letParentSee = FALSE;
    drawn.SendMessage(BM_CLICK);
    EXPECT_EQ(2, drawn.clicks);
    // The control counted a second click while the parent stayed at 1, because OnClicked now
    // returns TRUE.
    EXPECT_EQ(1, parent.clicksSeen);
    sole.SendMessage(BM_CLICK);
    EXPECT_EQ(1, sole.clicks);
    EXPECT_EQ(1, parent.clicksSeen);

    HDC dc = GetDC(label.m_hWnd);
    parent.colourAsked = 0; // painting asked already
    label.brush = (HBRUSH)GetStockObject(BLACK_BRUSH);
    // The label answers with its own brush, so the parent's handler is not asked and its counter
    // stays at 0.
    EXPECT_EQ((LRESULT)label.brush, parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)label.m_hWnd));
    EXPECT_EQ((UINT)CTLCOLOR_STATIC, label.lastType);
    EXPECT_EQ(0, parent.colourAsked);
    label.brush = nullptr; // the control declines: the parent decides
    EXPECT_EQ((LRESULT)GetStockObject(GRAY_BRUSH), parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)label.m_hWnd));
    EXPECT_EQ(1, parent.colourAsked);
    ReleaseDC(label.m_hWnd, dc);
}

TEST(WindowTest, ToolTipControlTakesTools)
{
    CParent owner;
    ASSERT_TRUE(owner.CreateEx(0, PlainClass(), L"o", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&owner, TTS_ALWAYSTIP));
    // The tooltip is a pop-up and not a child, so its link to the window is ownership, read with
    // GW_OWNER.
    EXPECT_EQ(owner.m_hWnd, GetWindow(tip.m_hWnd, GW_OWNER));
    EXPECT_TRUE(tip.AddTool(&owner, L"whole window"));
    // A second tool on the same window, told apart from the first by its rectangle and the ID 5;
    // the count of 2 shows it did not replace the first.
    EXPECT_TRUE(tip.AddTool(&owner, L"a part", CRect(0, 0, 10, 10), 5));
    EXPECT_EQ(2, (int)tip.SendMessage(TTM_GETTOOLCOUNT));
    tip.SetMaxTipWidth(400);
    EXPECT_EQ(400, (int)tip.SendMessage(TTM_GETMAXTIPWIDTH));
}

} // namespace
