/*
 * Ties C++ objects to window handles and routes window messages to them. A creation hook or
 * SubclassWindow enters the object in a process-wide map and installs FwWndProc, which looks the
 * object up for each message and passes it to WindowProc. Messages with no matching table entry go
 * on to the procedure the window had before. Notifications from a control are offered to the
 * control's own object before the parent's table is searched. After WM_NCDESTROY the object is
 * unsubclassed and unmapped. The map is shared by all threads under one lock, while temporary
 * objects, the current message and the creation hook are kept per thread.
 */
#include "FwWnd.h"

#include <set>
#include <string>
#include <unordered_map>

#include "FwState.h"
#include "FwSync.h"

// Where the previous window procedure is kept, so that the chain survives an
// object that is gone while a foreign subclasser keeps ours installed.
static const wchar_t kSuperProp[] = L"FwSuperProc";

// ---- the handle map ------------------------------------------------------

namespace {
// Maps a window to its permanent object without owning either. Attach keeps it to one object per
// window.
struct HandleMap {
    CRITICAL_SECTION lock;
    std::unordered_map<HWND, CWnd*> map;
    HandleMap() { InitializeCriticalSection(&lock); }
};
HandleMap& Handles()
{
    // Created on first use, so static initialisers can reach it, and not destroyed, so that
    // destructors of static CWnd objects can still look handles up.
    static HandleMap* handles = new HandleMap; // lives as long as the process
    return *handles;
}
struct Locked {
    Locked() { EnterCriticalSection(&Handles().lock); }
    ~Locked() { LeaveCriticalSection(&Handles().lock); }
};
} // namespace

IMPLEMENT_DYNAMIC(CWnd, CObject)

const FwMessageMap* CCmdTarget::GetThisMessageMap()
{
    // An entry with message 0 ends a table and a map without a base ends the chain, so message 0
    // itself cannot be mapped.
    static const FwMsgEntry entries[] = { { 0, 0, 0, 0, nullptr } };
    static const FwMessageMap map = { nullptr, entries };
    return &map;
}

const FwMessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the most derived table first, then its bases. The first matching entry decides: if its
// thunk returns false, the search stops and the message counts as not handled.
bool CCmdTarget::DispatchMapped(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    for (const FwMessageMap* m = GetMessageMap(); m; m = m->base ? m->base() : nullptr) {
        for (const FwMsgEntry* e = m->entries; e->message; ++e) {
            // The id range includes both ends, so an entry for 1000 to 1005 takes 1005 too.
            // Messages other than commands and notifications arrive with code and id 0.
            if (e->message == message && e->code == code && id >= e->idFirst && id <= e->idLast)
                return e->thunk(this, wParam, lParam, result);
        }
    }
    return false;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnonnull-compare"
HWND CWnd::GetSafeHwnd() const { return this ? m_hWnd : nullptr; }
#pragma GCC diagnostic pop

CWnd::~CWnd()
{
    // Only the object in the map may destroy the window; a temporary wrapper or a z-order place
    // holds a handle it does not own. The derived part is already gone here, so a class whose own
    // handlers must see WM_DESTROY has to destroy its window earlier.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // If destruction fails, for example on a thread that did not create the window, the map
        // entry must still go, or it would point to a dead object.
        if (!DestroyWindow() && m_hWnd) Detach();
    }
}

// The lock covers the lookup only; the owner must keep the returned object alive while it is used.
CWnd* CWnd::FromHandlePermanent(HWND h)
{
    if (!h) return nullptr;
    Locked lock;
    auto it = Handles().map.find(h);
    return it == Handles().map.end() ? nullptr : it->second;
}

// A temporary object belongs to the calling thread's state, so do not store the pointer or pass it
// to another thread. While it exists, the same handle gives the same object.
CWnd* CWnd::FromHandle(HWND h)
{
    if (!h) return nullptr;
    if (CWnd* permanent = FromHandlePermanent(h)) return permanent;
    auto& temps = FwGetThreadState()->tempWnds;
    auto it = temps.find(h);
    if (it != temps.end()) return it->second.get();
    CWnd* wnd = new CWnd;
    wnd->m_hWnd = h;
    temps[h].reset(wnd);
    return wnd;
}

BOOL CWnd::Attach(HWND h)
{
    if (!h || m_hWnd) return FALSE;
    // One lock spans the check and the insertion, so two threads cannot both claim the handle.
    Locked lock;
    auto& map = Handles().map;
    if (map.count(h)) return FALSE;
    map[h] = this;
    m_hWnd = h;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        Locked lock;
        auto it = Handles().map.find(h);
        // The entry is erased only if it is ours; a temporary wrapper must not unmap the window's
        // permanent object.
        if (it != Handles().map.end() && it->second == this) Handles().map.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

void FwForgetDeadWindows()
{
    Locked lock;
    auto& map = Handles().map;
    for (auto it = map.begin(); it != map.end();) {
        if (::IsWindow(it->first)) {
            ++it;
            continue;
        }
        // With the handle cleared, the owner's destructor skips DestroyWindow.
        it->second->m_hWnd = nullptr;
        it = map.erase(it);
    }
}

static void InstallProc(CWnd* wnd, HWND h)
{
    WNDPROC old = (WNDPROC)SetWindowLongPtrW(h, GWLP_WNDPROC, (LONG_PTR)&CWnd::FwWndProc);
    // If our procedure was already installed, storing it as the previous one would make
    // DefWindowProc call back into FwWndProc without end.
    if (old != &CWnd::FwWndProc) {
        wnd->m_pfnSuper = old;
        SetPropW(h, kSuperProp, (HANDLE)old);
    }
}

BOOL CWnd::SubclassWindow(HWND h)
{
    // Attaching comes first, so the first message through the new procedure finds its object.
    // PreSubclassWindow runs while the window still uses its old procedure.
    if (!Attach(h)) return FALSE;
    PreSubclassWindow();
    InstallProc(this, h);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND h = ::GetDlgItem(parent->GetSafeHwnd(), (int)id);
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd) return nullptr;
    // The old procedure is put back only while ours is on top; writing it over a foreign
    // subclasser's would cut that one out of the chain.
    if ((WNDPROC)GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == &CWnd::FwWndProc && m_pfnSuper)
        SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    RemovePropW(m_hWnd, kSuperProp);
    m_pfnSuper = nullptr;
    return Detach();
}

// ---- creation ------------------------------------------------------------

static LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    FwThreadState* st = FwGetThreadState();
    // The system reports the new window here before it sends WM_NCCREATE, which is how the object
    // gets to see even that message.
    if (code == HCBT_CREATEWND && st->pendingCreate) {
        HWND h = (HWND)wParam;
        wchar_t cls[8] = L"";
        GetClassNameW(h, cls, 8);
        // Longer class names are cut to seven characters, which cannot make them equal to this
        // one. Skipping the window leaves pendingCreate for the one really asked for.
        if (lstrcmpiW(cls, L"IME") != 0) { // the system's own input-method window
            CWnd* wnd = st->pendingCreate;
            // Cleared before any callback runs, so a window created from within one is not taken
            // for this object.
            st->pendingCreate = nullptr;
            if (wnd->Attach(h)) {
                wnd->PreSubclassWindow();
                InstallProc(wnd, h);
            }
        }
    }
    return CallNextHookEx(st->createHook, code, wParam, lParam);
}

// If a handler of A creates B, the inner scope saves A's pending value, finds the hook in place
// and so does not own it. On leaving, it restores that value and leaves the hook to the outer
// scope.
FwCreateScope::FwCreateScope(CWnd* wnd)
{
    FwThreadState* st = FwGetThreadState();
    savedPending = st->pendingCreate;
    st->pendingCreate = wnd;
    if (!st->createHook) {
        st->createHook = SetWindowsHookExW(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
        ownsHook = true;
    }
}

FwCreateScope::~FwCreateScope()
{
    FwThreadState* st = FwGetThreadState();
    st->pendingCreate = savedPending;
    if (ownsHook && st->createHook) {
        UnhookWindowsHookEx(st->createHook);
        st->createHook = nullptr;
    }
}

BOOL CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param)
{
    if (m_hWnd) return FALSE;
    HWND h;
    {
        FwCreateScope scope(this);
        // Win32 reads this argument as a control id only for child windows; for other styles the
        // id is dropped and no menu is set.
        HMENU menuOrId = (style & WS_CHILD) ? (HMENU)(UINT_PTR)id : nullptr;
        h = CreateWindowExW(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                            rect.bottom - rect.top, parent->GetSafeHwnd(), menuOrId, AfxGetInstanceHandle(), param);
    }
    // If creation fails after the hook attached the object and the handle is still set, it is
    // dropped, so that CreateEx can be called again.
    if (!h && m_hWnd) Detach();
    return h != nullptr;
}

BOOL CWnd::Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    const BOOL ok = ::DestroyWindow(m_hWnd);
    if (ok && m_hWnd) Detach(); // attached without subclassing: no WM_NCDESTROY reached us
    return ok;
}

const wchar_t* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    static SRWLOCK lock = SRWLOCK_INIT;
    // Set nodes do not move on later insertions, so the name pointers handed out stay valid.
    static std::set<std::wstring>* names = new std::set<std::wstring>;
    CString text;
    text.Format(L"FwWnd:%x:%p:%p:%p", classStyle, cursor, background, icon);
    const std::wstring& name = text.Str();
    // Held from the lookup to the insertion, so that threads asking for the same class register it
    // once.
    FwExclusive guard(lock);
    auto it = names->find(name);
    if (it != names->end()) return it->c_str();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name.c_str();
    // An existing class of this name counts as success, because the name spells out the
    // parameters. After any other failure nothing is stored, and the next call tries again.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    return names->insert(name).first->c_str();
}

// ---- dispatch ------------------------------------------------------------

LRESULT CALLBACK CWnd::FwWndProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = FromHandlePermanent(h);
    if (!wnd) {
        WNDPROC super = (WNDPROC)GetPropW(h, kSuperProp);
        return super ? CallWindowProcW(super, h, message, wParam, lParam) : ::DefWindowProcW(h, message, wParam, lParam);
    }
    FwThreadState* st = FwGetThreadState();
    // A handler may send further messages to the same thread. If one for WM_SIZE sets a text, the
    // nested WM_SETTEXT overwrites currentMsg; restoring it lets a later Default() still forward
    // WM_SIZE.
    const MSG saved = st->currentMsg;
    st->currentMsg.hwnd = h;
    st->currentMsg.message = message;
    st->currentMsg.wParam = wParam;
    st->currentMsg.lParam = lParam;
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    st->currentMsg = saved;
    if (message == WM_NCDESTROY) {
        // Looked up again rather than reusing wnd, since a handler may have detached or deleted
        // the object.
        if (CWnd* still = FromHandlePermanent(h)) still->OnFinalDestroy();
    }
    return result;
}

// PostNcDestroy comes last, when the handle is already null and out of the map.
void CWnd::OnFinalDestroy()
{
    UnsubclassWindow();
    PostNcDestroy();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

static bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// FALSE sends the message on to DefWindowProc. Owner-draw and colour messages that the control's
// object declines still reach this window's own table.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) return OnNotify(wParam, lParam, result);
    if (message == WM_DRAWITEM) {
        const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // For a menu item hwndItem holds a menu handle, so there is no control to ask.
        CWnd* child = (item && item->CtlType != ODT_MENU) ? FromHandlePermanent(item->hwndItem) : nullptr;
        if (child && child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
    } else if (IsCtlColor(message)) {
        CWnd* child = FromHandlePermanent((HWND)lParam);
        // A dialog gets WM_CTLCOLORDLG with its own handle, so without the test against this it
        // would reflect the message to itself. The child receives the colour type in place of the
        // handle.
        if (child && child != this && child->OnChildNotify(message, wParam, FwCtlColorType(message), result)) return TRUE;
    }
    LRESULT r = 0;
    if (!DispatchMapped(message, 0, 0, wParam, lParam, r)) return FALSE;
    *result = r;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    // Menus and accelerators send a null lParam and go straight to the table. A wParam of
    // 0x000103E8 means code 1 and id 1000.
    if (HWND control = (HWND)lParam) {
        CWnd* child = FromHandlePermanent(control);
        if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    return DispatchMapped(WM_COMMAND, HIWORD(wParam), LOWORD(wParam), wParam, lParam, r);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header) return FALSE;
    CWnd* child = FromHandlePermanent(header->hwndFrom);
    if (child && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result)) return TRUE;
    LRESULT r = 0;
    if (!DispatchMapped(WM_NOTIFY, header->code, (UINT)header->idFrom, wParam, lParam, r)) return FALSE;
    *result = r;
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    UINT code = 0;
    if (message == WM_COMMAND) code = HIWORD(wParam);
    else if (message == WM_NOTIFY) code = reinterpret_cast<const NMHDR*>(lParam)->code;
    // The offset keeps reflected entries apart from those for messages sent to the control itself.
    // All the colour messages share one key, and the id is 0 because the control is already known.
    const UINT key = FW_REFLECT + (IsCtlColor(message) ? WM_CTLCOLORSTATIC : message);
    LRESULT r = 0;
    if (!DispatchMapped(key, code, 0, wParam, lParam, r)) return FALSE;
    *result = r;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // CallWindowProcW is required because the stored value may be a special handle rather than a
    // callable address, as with ANSI windows.
    if (m_pfnSuper) return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Forwards the message as it arrived, so changes a handler made to its parameters have no effect.
// It makes sense only while a message is being handled.
LRESULT CWnd::Default()
{
    const MSG& m = FwGetThreadState()->currentMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL FwPreTranslateWalk(MSG* msg)
{
    // The walk ends at the first window that is not a child, because GetParent would return the
    // owner of a popup. A thread message has no window, so it gives FALSE at once.
    for (HWND h = msg->hwnd; h; h = (GetWindowLongW(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : nullptr) {
        CWnd* wnd = CWnd::FromHandlePermanent(h);
        if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
    }
    return FALSE;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // UpdateData may run many times and in both directions; a control that already has its window
    // is left alone.
    if (control.m_hWnd || !dx || !dx->m_pDlgWnd) return;
    control.SubclassDlgItem((UINT)id, dx->m_pDlgWnd);
}

// ---- small window helpers ------------------------------------------------

const CWnd CWnd::wndTop(HWND_TOP);
// These hold constants, not windows, and are not entered in the map, so their destructors destroy
// nothing.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    // A null after gives HWND_TOP, so pass SWP_NOZORDER to keep the order.
    return ::SetWindowPos(m_hWnd, after->GetSafeHwnd(), x, y, cx, cy, flags);
}

void CWnd::GetWindowText(CString& text) const
{
    const int n = ::GetWindowTextLengthW(m_hWnd);
    std::wstring buffer((size_t)n + 1, L'\0');
    const int got = ::GetWindowTextW(m_hWnd, &buffer[0], n + 1);
    // The reported length can exceed the text, so the buffer is cut to what was copied, or to
    // nothing on failure.
    buffer.resize(got > 0 ? (size_t)got : 0);
    text = buffer.c_str();
}

static BOOL ModifyLong(HWND h, int index, DWORD remove, DWORD add, UINT swpFlags)
{
    const DWORD old = (DWORD)GetWindowLongW(h, index);
    // A bit in both masks ends up set: old 6, remove 2 and add 3 gives 7. FALSE means that nothing
    // changed.
    const DWORD now = (old & ~remove) | add;
    if (now == old) return FALSE;
    SetWindowLongW(h, index, (LONG)now);
    // Some changes, such as borders, show only after a call with SWP_FRAMECHANGED, which callers
    // pass here.
    if (swpFlags)
        ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) { return ModifyLong(m_hWnd, GWL_STYLE, remove, add, swpFlags); }
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) { return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, swpFlags); }

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    CRect area;
    // A hidden owner is treated like none. With an owner from 100 to 500 and a window 200 wide,
    // the left edge becomes 200; a window wider than the area sticks out on both sides.
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if (owner && ::IsWindowVisible(owner)) ::GetWindowRect(owner, &area);
    else area = CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); // no owner: the screen
    CRect me;
    GetWindowRect(&me);
    ::SetWindowPos(m_hWnd, nullptr, area.left + (area.Width() - me.Width()) / 2, area.top + (area.Height() - me.Height()) / 2,
                   0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
