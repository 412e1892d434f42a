#pragma once
// Fonts of the skinned windows, made from a window's own font.
#include "Framework.h"

// The LOGFONT of the window's font (WM_GETFONT); a window without a font
// gives the default GUI font's.
LOGFONTW SkinFont_WindowLogFont(CWnd* wnd);
// A new font made from that LOGFONT; owned by the caller.
CFont* SkinFont_CopyWindowFont(CWnd* wnd);
