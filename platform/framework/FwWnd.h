#pragma once
// CWnd: one C++ object per window. Every framework window runs through one
// window procedure, which finds the object in the process-wide handle map and
// dispatches through the object's message table; Default() hands the current
// message to the procedure the window had before (a foreign subclasser
// stacked on top keeps working). Objects are attached while CreateWindowEx is
// still running, so WM_NCCREATE, WM_CREATE and the first WM_SIZE reach them.
#include <windows.h>

#include "FwDC.h"
#include "FwMessageMap.h"
#include "FwRuntime.h"
#include "FwString.h"
#include "FwTypes.h"

class CDataExchange;
class CCmdTarget : public CObject {
public:
    static const FwMessageMap* GetThisMessageMap();
    virtual const FwMessageMap* GetMessageMap() const;
    // Finds the first entry for the message (and, for WM_COMMAND and
    // WM_NOTIFY, code and id) in the chained tables and runs it.
    bool DispatchMapped(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() {}
    ~CWnd() override;
    HWND m_hWnd = nullptr;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const; // null for a null pointer too
    static CWnd* FromHandle(HWND h);          // permanent object, else a temporary one
    static CWnd* FromHandlePermanent(HWND h); // null when no object owns the window

    BOOL Attach(HWND h);   // map only, no subclassing
    HWND Detach();
    BOOL SubclassWindow(HWND h);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // Window classes registered on demand, named after their parameters.
    virtual BOOL CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                          const RECT& rect, CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();

    // Hooks.
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A message the parent reflected back to this control: WM_COMMAND,
    // WM_NOTIFY, WM_DRAWITEM or WM_CTLCOLOR* (lParam = CTLCOLOR_* code).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void PreSubclassWindow() {}
    virtual void PostNcDestroy() {}
    virtual void DoDataExchange(CDataExchange*) {}
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Plain Win32 on this window.
    LRESULT SendMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageW(m_hWnd, m, w, l); }
    BOOL PostMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessageW(m_hWnd, m, w, l); }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
    void MoveWindow(LPCRECT rc, BOOL repaint = TRUE) { MoveWindow(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, repaint); }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    // Z-order places for SetWindowPos: &CWnd::wndTopMost and so on carry
    // HWND_TOP, HWND_BOTTOM, HWND_TOPMOST and HWND_NOTOPMOST.
    static const CWnd wndTop, wndBottom, wndTopMost, wndNoTopMost;
    void GetClientRect(LPRECT rc) const { ::GetClientRect(m_hWnd, rc); }
    void GetWindowRect(LPRECT rc) const { ::GetWindowRect(m_hWnd, rc); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT rc) const { ::ClientToScreen(m_hWnd, (LPPOINT)rc); ::ClientToScreen(m_hWnd, ((LPPOINT)rc) + 1); }
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT rc) const { ::ScreenToClient(m_hWnd, (LPPOINT)rc); ::ScreenToClient(m_hWnd, ((LPPOINT)rc) + 1); }
    // Without a window these do nothing: a null handle would repaint the whole desktop.
    void Invalidate(BOOL erase = TRUE) { if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT rc, BOOL erase = TRUE) { if (m_hWnd) ::InvalidateRect(m_hWnd, rc, erase); }
    void UpdateWindow() { if (m_hWnd) ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(LPCRECT rc = nullptr, HRGN rgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) { return m_hWnd ? ::RedrawWindow(m_hWnd, rc, rgn, flags) : FALSE; }
    void SetWindowText(const wchar_t* text) { ::SetWindowTextW(m_hWnd, text); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    CFont* GetFont() const { return CFont::FromHandle((HFONT)SendMessage(WM_GETFONT)); }
    void SetFont(CFont* font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, (WPARAM)font->GetSafeHandle(), redraw); }
    HICON SetIcon(HICON icon, BOOL big) { return (HICON)SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, (LPARAM)icon); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    DWORD GetStyle() const { return (DWORD)::GetWindowLongW(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongW(m_hWnd, GWL_EXSTYLE); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    int SetWindowRgn(HRGN rgn, BOOL redraw) { return ::SetWindowRgn(m_hWnd, rgn, redraw); }
    BOOL SetLayeredWindowAttributes(COLORREF key, BYTE alpha, DWORD flags) { return ::SetLayeredWindowAttributes(m_hWnd, key, alpha, flags); }
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info) const { return ::GetScrollInfo(m_hWnd, bar, info); }
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE) { return ::SetScrollInfo(m_hWnd, bar, info, redraw); }
    int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
    void CenterWindow(CWnd* alternateOwner = nullptr);

    // Handlers the message tables call; each does the default handling.
    int OnCreate(LPCREATESTRUCTW) { return (int)Default(); }
    void OnDestroy() { Default(); }
    void OnPaint() { Default(); }
    BOOL OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
    HCURSOR OnQueryDragIcon() { return (HCURSOR)Default(); }
    void OnSize(UINT, int, int) { Default(); }
    void OnTimer(UINT_PTR) { Default(); }
    void OnMouseMove(UINT, CPoint) { Default(); }
    void OnLButtonDown(UINT, CPoint) { Default(); }
    void OnLButtonUp(UINT, CPoint) { Default(); }
    void OnLButtonDblClk(UINT, CPoint) { Default(); }
    void OnRButtonDown(UINT, CPoint) { Default(); }
    void OnMouseLeave() { Default(); }
    BOOL OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
    BOOL OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
    void OnSetFocus(CWnd*) { Default(); }
    void OnKillFocus(CWnd*) { Default(); }
    void OnKeyDown(UINT, UINT, UINT) { Default(); }
    void OnVScroll(UINT, UINT, CWnd*) { Default(); }
    void OnHScroll(UINT, UINT, CWnd*) { Default(); }
    LRESULT OnNcHitTest(CPoint) { return Default(); }
    void OnSysColorChange() { Default(); }
    void OnActivate(UINT, CWnd*, BOOL) { Default(); }
    void OnEnable(BOOL) { Default(); }
    void OnCancelMode() { Default(); }
    UINT OnGetDlgCode() { return (UINT)Default(); }
    void OnClose() { Default(); }
    HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return (HBRUSH)Default(); }
    void OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
    LRESULT OnMenuChar(UINT, UINT, HMENU) { return Default(); }

    // The framework's own window procedure and creation hook.
    static LRESULT CALLBACK FwWndProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
    void OnFinalDestroy(); // after WM_NCDESTROY: unsubclass, unmap, PostNcDestroy
    WNDPROC m_pfnSuper = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    explicit CWnd(HWND zOrderPlace) : m_hWnd(zOrderPlace) {}
};

// Installs the creation hook for one CreateWindowEx / CreateDialog call on
// this thread and removes it again; nests.
struct FwCreateScope {
    explicit FwCreateScope(CWnd* wnd);
    ~FwCreateScope();
    CWnd* savedPending;
    bool ownsHook = false;
};

// What UpdateData hands to DoDataExchange.
class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_pDlgWnd(dlg), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// Subclasses the dialog's control with that id as the given object, once.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// Registers (once) and names a window class with these parameters; its
// procedure is DefWindowProc, the framework subclasses every window of it.
const wchar_t* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr, HICON icon = nullptr);

// Walks PreTranslateMessage from the message's window up its parents.
BOOL FwPreTranslateWalk(MSG* msg);

// Detaches every object whose window no longer exists without having been
// destroyed through it (the system frees a thread's windows silently when the
// thread ends), so that its owner can delete it without touching the handle.
void FwForgetDeadWindows();
