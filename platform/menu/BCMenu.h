#pragma once
// The owner-drawn menu object of the bitmap button. This module loads no
// menu, so the object stays empty: it holds no menu handle, owns none of the
// system's menus, and answers the owner-draw hooks with "not handled", which
// leaves those messages to the default handling.
#include <windows.h>

class BCMenu {
public:
    BCMenu() {}
    ~BCMenu() { DestroyMenu(); }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    BOOL DestroyMenu();

    // Whether the menu is one of this kit's menus: never, none is loaded.
    static BOOL IsMenu(HMENU menu);
    // WM_MEASUREITEM of a menu item: FALSE, nothing measured.
    BOOL MeasureItem(LPMEASUREITEMSTRUCT item);
    // WM_MENUCHAR: 0 (MNC_IGNORE in the low word), no item chosen.
    static LRESULT FindKeyboardShortcut(UINT ch, UINT flags, HMENU menu);

private:
    HMENU m_hMenu = nullptr;
    BCMenu(const BCMenu&) = delete;
    BCMenu& operator=(const BCMenu&) = delete;
};
