/*
 * Destroys the menu handle at most once, clearing it afterwards; the other calls give fixed
 * negative answers.
 */
#include "BCMenu.h"

BOOL BCMenu::DestroyMenu()
{
    if (!m_hMenu) return FALSE;
    const BOOL ok = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return ok;
}

BOOL BCMenu::IsMenu(HMENU) { return FALSE; }

BOOL BCMenu::MeasureItem(LPMEASUREITEMSTRUCT) { return FALSE; }

LRESULT BCMenu::FindKeyboardShortcut(UINT, UINT, HMENU) { return 0; }
