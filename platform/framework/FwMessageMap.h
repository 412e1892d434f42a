#pragma once
// Message tables. Each class that handles messages lists them once:
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_PAINT()
//       ON_BN_CLICKED(1058, &CMyDlg::OnBtn1)
//   END_MESSAGE_MAP()
//
// and puts DECLARE_MESSAGE_MAP() in its class. A table chains to its base
// class's table; the first matching entry, from the most derived class up,
// handles the message. Every entry is a small typed thunk, so a handler with
// the wrong signature does not compile.
#include <windows.h>

#include "FwTypes.h"

class CCmdTarget;

// Returns true when the message was handled; result is the message result.
typedef bool (*FwMsgThunk)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT& result);

struct FwMsgEntry {
    UINT message;   // 0 ends the table; FW_REFLECT + message for reflected ones
    UINT code;      // notification code of WM_COMMAND / WM_NOTIFY entries
    UINT idFirst;   // control-id range of WM_COMMAND / WM_NOTIFY entries
    UINT idLast;
    FwMsgThunk thunk;
};

struct FwMessageMap {
    const FwMessageMap* (*base)();
    const FwMsgEntry* entries;
};

// Messages that a parent hands back to the control that sent them.
const UINT FW_REFLECT = 0x10000;

#define DECLARE_MESSAGE_MAP() \
public: \
    static const FwMessageMap* GetThisMessageMap(); \
    const FwMessageMap* GetMessageMap() const override; \
protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const FwMessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const FwMessageMap* theClass::GetThisMessageMap() { \
        typedef theClass ThisClass; \
        typedef baseClass TheBaseClass; \
        (void)static_cast<ThisClass*>(nullptr); \
        static const FwMsgEntry entries[] = {

#define END_MESSAGE_MAP() \
            { 0, 0, 0, 0, nullptr } }; \
        static const FwMessageMap map = { &TheBaseClass::GetThisMessageMap, entries }; \
        return &map; \
    }

#define FW_THUNK(body) \
    [](CCmdTarget* fwTarget, WPARAM wParam, LPARAM lParam, LRESULT& result) -> bool { \
        ThisClass* self = static_cast<ThisClass*>(fwTarget); \
        (void)self; (void)wParam; (void)lParam; (void)result; \
        body; \
    }

#define FW_ENTRY(msg, body) { (UINT)(msg), 0, 0, 0, FW_THUNK(body) },

// Any message: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(msg, fn) FW_ENTRY(msg, result = (self->*(fn))(wParam, lParam); return true)

// Commands and notifications from child controls.
#define ON_COMMAND(id, fn) { WM_COMMAND, 0, (UINT)(id), (UINT)(id), FW_THUNK((self->*(fn))(); result = 0; return true) },
#define ON_CONTROL(code, id, fn) { WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), FW_THUNK((self->*(fn))(); result = 0; return true) },
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
// void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, fn) { WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), \
    FW_THUNK(result = 0; (self->*(fn))(reinterpret_cast<NMHDR*>(lParam), &result); return true) },

// Reflected to the sending control. The _EX form returns BOOL: FALSE lets the
// parent handle the message as well.
#define ON_CONTROL_REFLECT(code, fn) { FW_REFLECT + WM_COMMAND, (UINT)(code), 0, 0xFFFF, \
    FW_THUNK((self->*(fn))(); result = 0; return true) },
#define ON_CONTROL_REFLECT_EX(code, fn) { FW_REFLECT + WM_COMMAND, (UINT)(code), 0, 0xFFFF, \
    FW_THUNK(result = 0; return (self->*(fn))() != FALSE) },
#define ON_NOTIFY_REFLECT(code, fn) { FW_REFLECT + WM_NOTIFY, (UINT)(code), 0, 0xFFFF, \
    FW_THUNK(result = 0; (self->*(fn))(reinterpret_cast<NMHDR*>(lParam), &result); return true) },
// HBRUSH CtlColor(CDC*, UINT nCtlColor) for every WM_CTLCOLOR* the parent
// receives (reflected with lParam = the CTLCOLOR_* code); a null brush lets the
// parent decide.
#define ON_WM_CTLCOLOR_REFLECT() FW_ENTRY(FW_REFLECT + WM_CTLCOLORSTATIC, \
    FwTempDC dc((HDC)wParam); HBRUSH b = self->CtlColor(&dc, (UINT)lParam); \
    result = (LRESULT)b; return b != nullptr)

// Window messages, with the handler names and argument types of CWnd.
#define ON_WM_CREATE() FW_ENTRY(WM_CREATE, result = self->OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam)); return true)
#define ON_WM_DESTROY() FW_ENTRY(WM_DESTROY, self->OnDestroy(); result = 0; return true)
#define ON_WM_PAINT() FW_ENTRY(WM_PAINT, self->OnPaint(); result = 0; return true)
#define ON_WM_ERASEBKGND() FW_ENTRY(WM_ERASEBKGND, FwTempDC dc((HDC)wParam); result = self->OnEraseBkgnd(&dc); return true)
#define ON_WM_QUERYDRAGICON() FW_ENTRY(WM_QUERYDRAGICON, result = (LRESULT)self->OnQueryDragIcon(); return true)
#define ON_WM_SIZE() FW_ENTRY(WM_SIZE, self->OnSize((UINT)wParam, (short)LOWORD(lParam), (short)HIWORD(lParam)); result = 0; return true)
#define ON_WM_TIMER() FW_ENTRY(WM_TIMER, self->OnTimer((UINT_PTR)wParam); result = 0; return true)
#define ON_WM_MOUSEMOVE() FW_ENTRY(WM_MOUSEMOVE, self->OnMouseMove((UINT)wParam, CPoint(lParam)); result = 0; return true)
#define ON_WM_LBUTTONDOWN() FW_ENTRY(WM_LBUTTONDOWN, self->OnLButtonDown((UINT)wParam, CPoint(lParam)); result = 0; return true)
#define ON_WM_LBUTTONUP() FW_ENTRY(WM_LBUTTONUP, self->OnLButtonUp((UINT)wParam, CPoint(lParam)); result = 0; return true)
#define ON_WM_LBUTTONDBLCLK() FW_ENTRY(WM_LBUTTONDBLCLK, self->OnLButtonDblClk((UINT)wParam, CPoint(lParam)); result = 0; return true)
#define ON_WM_RBUTTONDOWN() FW_ENTRY(WM_RBUTTONDOWN, self->OnRButtonDown((UINT)wParam, CPoint(lParam)); result = 0; return true)
#define ON_WM_MOUSELEAVE() FW_ENTRY(WM_MOUSELEAVE, self->OnMouseLeave(); result = 0; return true)
#define ON_WM_MOUSEWHEEL() FW_ENTRY(WM_MOUSEWHEEL, \
    result = self->OnMouseWheel(LOWORD(wParam), (short)HIWORD(wParam), CPoint(lParam)); return true)
#define ON_WM_SETCURSOR() FW_ENTRY(WM_SETCURSOR, \
    result = self->OnSetCursor(CWnd::FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam)); return true)
#define ON_WM_SETFOCUS() FW_ENTRY(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle((HWND)wParam)); result = 0; return true)
#define ON_WM_KILLFOCUS() FW_ENTRY(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle((HWND)wParam)); result = 0; return true)
#define ON_WM_KEYDOWN() FW_ENTRY(WM_KEYDOWN, \
    self->OnKeyDown((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); result = 0; return true)
#define ON_WM_VSCROLL() FW_ENTRY(WM_VSCROLL, \
    self->OnVScroll(LOWORD(wParam), HIWORD(wParam), CWnd::FromHandle((HWND)lParam)); result = 0; return true)
#define ON_WM_HSCROLL() FW_ENTRY(WM_HSCROLL, \
    self->OnHScroll(LOWORD(wParam), HIWORD(wParam), CWnd::FromHandle((HWND)lParam)); result = 0; return true)
#define ON_WM_NCHITTEST() FW_ENTRY(WM_NCHITTEST, result = self->OnNcHitTest(CPoint(lParam)); return true)
#define ON_WM_SYSCOLORCHANGE() FW_ENTRY(WM_SYSCOLORCHANGE, self->OnSysColorChange(); result = 0; return true)
#define ON_WM_ACTIVATE() FW_ENTRY(WM_ACTIVATE, \
    self->OnActivate(LOWORD(wParam), CWnd::FromHandle((HWND)lParam), HIWORD(wParam)); result = 0; return true)
#define ON_WM_ENABLE() FW_ENTRY(WM_ENABLE, self->OnEnable((BOOL)wParam); result = 0; return true)
#define ON_WM_CANCELMODE() FW_ENTRY(WM_CANCELMODE, self->OnCancelMode(); result = 0; return true)
#define ON_WM_GETDLGCODE() FW_ENTRY(WM_GETDLGCODE, result = self->OnGetDlgCode(); return true)
// void OnMeasureItem(int id, LPMEASUREITEMSTRUCT); LRESULT OnMenuChar(UINT ch, UINT flags, HMENU menu)
#define ON_WM_MEASUREITEM() FW_ENTRY(WM_MEASUREITEM, \
    self->OnMeasureItem((int)wParam, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); result = TRUE; return true)
#define ON_WM_MENUCHAR() FW_ENTRY(WM_MENUCHAR, \
    result = self->OnMenuChar(LOWORD(wParam), HIWORD(wParam), (HMENU)lParam); return true)
#define ON_WM_CLOSE() FW_ENTRY(WM_CLOSE, self->OnClose(); result = 0; return true)
// HBRUSH OnCtlColor(CDC*, CWnd* control, UINT nCtlColor), for every WM_CTLCOLOR* message.
#define FW_CTLCOLOR_ENTRY(msg) FW_ENTRY(msg, FwTempDC dc((HDC)wParam); \
    result = (LRESULT)self->OnCtlColor(&dc, CWnd::FromHandle((HWND)lParam), FwCtlColorType(msg)); return true)
#define ON_WM_CTLCOLOR() \
    FW_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC) FW_CTLCOLOR_ENTRY(WM_CTLCOLORBTN) FW_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT) \
    FW_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX) FW_CTLCOLOR_ENTRY(WM_CTLCOLORDLG) FW_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR)

// CTLCOLOR_* code of a WM_CTLCOLOR* message.
inline UINT FwCtlColorType(UINT msg) { return msg - WM_CTLCOLORMSGBOX; }
