/*
 * Creates dialogs from resource templates and runs them modally or modelessly. Create and DoModal
 * share CreateFromTemplate; DoModal then pumps messages itself until EndDialog clears
 * m_bContinueModal, and destroys the window before it returns the result. WindowProc sends
 * WM_INITDIALOG to OnInitDialog and leaves other messages to CWnd.
 */
#include "FwDialog.h"

#include "FwState.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

// The system's dialog manager calls this for the messages our own procedure
// passes down; the framework handles everything above it.
static INT_PTR CALLBACK FwDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

CDialog::~CDialog()
{
    // Derived parts are already gone here, so virtual calls made during destruction reach no
    // override of a derived class.
    if (m_hWnd) DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(HWND parent)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(m_nIDTemplate), (LPCWSTR)RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const DLGTEMPLATE* tmpl = loaded ? (const DLGTEMPLATE*)LockResource(loaded) : nullptr;
    if (!tmpl) return FALSE;
    HWND h;
    {
        FwCreateScope scope(this);
        h = CreateDialogIndirectParamW(module, tmpl, parent, FwDialogProc, 0);
    }
    // Creation can fail after m_hWnd was set; detaching keeps a later Create or DoModal from being
    // refused.
    if (!h && m_hWnd) Detach();
    return h != nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (m_hWnd) return FALSE;
    m_nIDTemplate = templateId;
    if (parent) m_pParentWnd = parent;
    m_bModal = false;
    return CreateFromTemplate(m_pParentWnd->GetSafeHwnd());
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd) return -1;
    HWND parent = m_pParentWnd->GetSafeHwnd();
    // A parent that was already disabled, perhaps by another modal dialog, is not enabled again at
    // the end.
    const bool disableParent = parent && ::IsWindowEnabled(parent);
    if (disableParent) ::EnableWindow(parent, FALSE);

    m_bModal = true;
    // Set before creation because OnInitDialog may already call EndDialog; the dialog is then
    // neither shown by DoModal nor pumped, and its result is returned.
    m_bContinueModal = true;
    // This stays the result when the loop ends without EndDialog, as on WM_QUIT.
    m_nModalResult = -1;
    if (!CreateFromTemplate(parent)) {
        m_bContinueModal = false;
        m_bModal = false;
        if (disableParent) ::EnableWindow(parent, TRUE);
        return -1;
    }
    if (m_bContinueModal && m_hWnd && !::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOWNORMAL);

    MSG msg;
    while (m_bContinueModal && m_hWnd) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) FwDeleteTempObjects();
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) { // WM_QUIT: this dialog ends, the loop outside must end too
            PostQuitMessage((int)msg.wParam);
            break;
        }
        if (got < 0) break;
        if (!FwPreTranslateWalk(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    m_bContinueModal = false;

    // The parent must be enabled before the dialog goes away, or Windows may activate some other
    // window instead.
    if (disableParent) ::EnableWindow(parent, TRUE);
    if (parent && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(parent);
    // A handler may have destroyed the window during the loop.
    if (m_hWnd) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        DestroyWindow();
    }
    m_bModal = false;
    return m_nModalResult;
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    // Neither branch destroys the window: DoModal does that for a modal dialog, while a modeless
    // one is only hidden and keeps its handle, so Create on it still returns FALSE.
    if (m_bModal) {
        m_bContinueModal = false;
        if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0); // wake the loop
    } else if (m_hWnd) {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// IsDialogMessageW dispatches what it handles, so a nonzero result tells the modal loop to skip
// its own dispatch.
BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Keyboard navigation (Tab, Enter, Escape) of the dialog manager.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hWnd)
        return ::IsDialogMessageW(m_hWnd, msg);
    return FALSE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT)
{
    // The owner is the calling thread's active window; without one the box has no owner.
    return ::MessageBoxW(::GetActiveWindow(), text ? text : L"", L"", type);
}
