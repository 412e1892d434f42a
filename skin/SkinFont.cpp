/*
 * Asks a window for its font by message and rebuilds it from the description as a separate CFont,
 * so deleting the copy leaves the window's own font intact.
 */
#include "SkinFont.h"

LOGFONTW SkinFont_WindowLogFont(CWnd* wnd)
{
    LOGFONTW lf{};
    HFONT font = (HFONT)wnd->SendMessage(WM_GETFONT);
    if (!font || !GetObjectW(font, sizeof(lf), &lf)) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    return lf;
}

CFont* SkinFont_CopyWindowFont(CWnd* wnd)
{
    const LOGFONTW lf = SkinFont_WindowLogFont(wnd);
    CFont* font = new CFont;
    font->CreateFontIndirect(&lf);
    return font;
}
