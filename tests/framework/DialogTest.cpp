/*
 * Runs one scripted dialog through modal and modeless lives and checks its result, its message
 * routing and the state of its windows. The Script value given to the constructor decides what
 * OnInitDialog sets off: a timed click, a quit message, an immediate EndDialog or an Escape key,
 * so no user is needed to end it. The dialog and its watched button record what they see in public
 * fields. The tests read those fields after DoModal returns, when the windows are gone but the C++
 * objects remain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Framework.h"
#include "FwTestResource.h"
#include "FwTestSupport.h"

namespace {

// Messages from WM_APP up are left to applications, so the system does not send this one by
// itself.
const UINT kSwallowed = WM_APP + 7;

// A control that sees the messages pre-translated for it.
class CWatchedButton : public CButton {
public:
    std::vector<UINT> pretranslated;
    int drawn = 0;
    int swallowedReachedWindow = 0;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        pretranslated.push_back(msg->message);
        // TRUE marks the message as consumed, so the loop neither offers it to the dialog nor
        // dispatches it.
        return msg->message == kSwallowed;
    }
    void DrawItem(LPDRAWITEMSTRUCT) override { ++drawn; }
    // Mapped only so that a consumed message that is dispatched anyway becomes countable; the
    // tests expect 0.
    LRESULT OnSwallowed(WPARAM, LPARAM) { ++swallowedReachedWindow; return 0; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWatchedButton, CButton)
    ON_MESSAGE(kSwallowed, &CWatchedButton::OnSwallowed)
END_MESSAGE_MAP()

enum class Script { ClickPlain, QuitInInit, EndInInit, Escape };

class CTestDlg : public CDialog {
public:
    explicit CTestDlg(Script s, CWnd* parent = nullptr) : CDialog(IDD_FW_TEST, parent), script(s) {}
    Script script;
    // Stays -1 without a parent or when OnInitDialog has not run; otherwise 0 for disabled and 1
    // for enabled.
    int parentEnabledInInit = -1;
    CWatchedButton drawnButton;
    bool subclassedInInit = false;
    std::vector<UINT> dialogPretranslated;

    void DoDataExchange(CDataExchange* dx) override
    {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, IDC_FW_OWNERDRAW, drawnButton);
    }
    BOOL OnInitDialog() override
    {
        // Has to come first: the base runs the data exchange that attaches drawnButton, which the
        // next line and the ClickPlain posts rely on.
        CDialog::OnInitDialog();
        subclassedInInit = drawnButton.m_hWnd == ::GetDlgItem(m_hWnd, IDC_FW_OWNERDRAW);
        if (m_pParentWnd) parentEnabledInInit = m_pParentWnd->IsWindowEnabled() ? 1 : 0;
        // Posted rather than sent, so the key waits in the queue until the modal loop fetches it
        // and takes it through pre-translation.
        if (script == Script::Escape) ::PostMessageW(::GetDlgItem(m_hWnd, IDC_FW_PLAIN), WM_KEYDOWN, VK_ESCAPE, 0);
        if (script == Script::QuitInInit) PostQuitMessage(7);
        if (script == Script::EndInInit) EndDialog(5);
        if (script == Script::ClickPlain) {
            ::PostMessageW(drawnButton.m_hWnd, WM_KEYDOWN, VK_F5, 0);
            ::PostMessageW(drawnButton.m_hWnd, kSwallowed, 0, 0);
            // WM_TIMER is fetched only after posted messages, so both posts above are
            // pre-translated before the click ends the dialog.
            SetTimer(1, 50, nullptr);
        }
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Recorded before the base call, so a message the base consumes is listed as well.
        if (msg->hwnd == drawnButton.m_hWnd) dialogPretranslated.push_back(msg->message);
        return CDialog::PreTranslateMessage(msg);
    }
    void OnTimer(UINT_PTR id)
    {
        // Timers repeat until killed. The click sent next makes the button notify the dialog,
        // which runs OnPlain and ends the loop with 42.
        KillTimer(id);
        ::SendMessageW(::GetDlgItem(m_hWnd, IDC_FW_PLAIN), BM_CLICK, 0, 0);
    }
    void OnPlain() { EndDialog(42); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_FW_PLAIN, &CTestDlg::OnPlain)
END_MESSAGE_MAP()

TEST(DialogTest, ModalDialogFromTemplateEndsWithTheClickedResult)
{
    CTestDlg dlg(Script::ClickPlain);
    EXPECT_EQ(42, dlg.DoModal());
    EXPECT_TRUE(dlg.subclassedInInit);
    EXPECT_GT(dlg.drawnButton.drawn, 0);      // WM_DRAWITEM reflected to the control
    EXPECT_EQ(nullptr, dlg.m_hWnd);           // destroyed when the loop ends
    EXPECT_EQ(nullptr, dlg.drawnButton.m_hWnd);
}

TEST(DialogTest, ModalLoopWalksPreTranslateFromTheTargetUpItsParents)
{
    CTestDlg dlg(Script::ClickPlain);
    dlg.DoModal();
    const auto& child = dlg.drawnButton.pretranslated;
    const auto& parent = dlg.dialogPretranslated;
    // The key press goes to the control first, then to its dialog.
    EXPECT_NE(child.end(), std::find(child.begin(), child.end(), (UINT)WM_KEYDOWN));
    EXPECT_NE(parent.end(), std::find(parent.begin(), parent.end(), (UINT)WM_KEYDOWN));
    // A message the control consumes goes neither up nor to its window.
    EXPECT_NE(child.end(), std::find(child.begin(), child.end(), kSwallowed));
    EXPECT_EQ(parent.end(), std::find(parent.begin(), parent.end(), kSwallowed));
    EXPECT_EQ(0, dlg.drawnButton.swallowedReachedWindow);
}

TEST(DialogTest, QuitMessageEndsTheModalLoopAndIsPostedAgain)
{
    CTestDlg dlg(Script::QuitInInit);
    EXPECT_EQ(-1, dlg.DoModal());
    MSG msg{};
    // Taking WM_QUIT out of the queue also keeps it from ending the message loops of later tests
    // on this thread.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ((UINT)WM_QUIT, msg.message);
    EXPECT_EQ(7u, msg.wParam);
}

// EndDialog runs before the modal loop has begun, so DoModal has to notice the end on its own and
// still return 5.
TEST(DialogTest, EndDialogInInitDialogEndsAtOnce)
{
    CTestDlg dlg(Script::EndInInit);
    EXPECT_EQ(5, dlg.DoModal());
}

// The key goes to the plain button, not the dialog. The dialog manager turns Escape into an
// IDCANCEL command, and CTestDlg has no OnCancel of its own, so the base one supplies the result.
TEST(DialogTest, EscapeReachesOnCancelThroughTheDialogManager)
{
    CTestDlg dlg(Script::Escape);
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

TEST(DialogTest, ParentIsDisabledWhileTheModalDialogRuns)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    CTestDlg dlg(Script::ClickPlain, &parent);
    EXPECT_EQ(42, dlg.DoModal());
    // OnInitDialog saw the parent disabled already; once DoModal has returned it must be enabled
    // again.
    EXPECT_EQ(0, dlg.parentEnabledInInit);
    EXPECT_TRUE(parent.IsWindowEnabled());
}

TEST(DialogTest, TemplatesComeFromTheResourceModule)
{
    AfxSetResourceHandle(GetModuleHandleW(L"kernel32.dll")); // has no such template
    {
        CTestDlg dlg(Script::EndInInit);
        // Without a template no window is created, so OnInitDialog never runs and subclassedInInit
        // keeps its initial false.
        EXPECT_EQ(-1, dlg.DoModal());
        EXPECT_FALSE(dlg.subclassedInInit);
    }
    AfxSetResourceHandle(nullptr); // back to the module holding this code
    EXPECT_EQ(GetModuleHandleW(nullptr), AfxGetResourceHandle());
    CTestDlg dlg(Script::EndInInit);
    EXPECT_EQ(5, dlg.DoModal());
}

TEST(DialogTest, ModelessDialogLivesUntilDestroyed)
{
    CTestDlg dlg(Script::EndInInit); // EndDialog on a modeless dialog only hides it
    ASSERT_TRUE(dlg.Create(IDD_FW_TEST));
    ASSERT_NE(nullptr, dlg.m_hWnd);
    EXPECT_TRUE(dlg.subclassedInInit);
    EXPECT_FALSE(dlg.IsWindowVisible());
    const HWND h = dlg.m_hWnd;
    // EndDialog left the window in existence, so it is destroyed explicitly. The handle was copied
    // first because the wrapper's own is cleared.
    dlg.DestroyWindow();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(nullptr, dlg.drawnButton.m_hWnd);
}

} // namespace
