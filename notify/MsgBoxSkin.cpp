/*
 * Supplies the skin files for a dialog: the nine frame bitmaps are set by full path, while the
 * icon comes back as a relative path that the caller joins to g_strModuleDir.
 */
#include "MsgBoxSkin.h"

#include "lvCommonMsgBox.h"

void MsgBoxSkin_LoadFrame(CMsgDlg& dialog)
{
    // InitInstance fills this with the host executable's folder. The names are appended without a
    // separator, so it has to end in a backslash.
    const CString& dir = g_strModuleDir;
    dialog.SetFrameTopLeft(dir + L"ui\\msgbox\\msg-tl.bmp");
    dialog.SetFrameTop(dir + L"ui\\msgbox\\msg-tm.bmp");
    dialog.SetFrameTopRight(dir + L"ui\\msgbox\\msg-tr.bmp");
    dialog.SetFrameLeft(dir + L"ui\\msgbox\\msg-cl.bmp");
    dialog.SetFrameCenter(dir + L"ui\\msgbox\\msg-cm.bmp");
    dialog.SetFrameRight(dir + L"ui\\msgbox\\msg-cr.bmp");
    dialog.SetFrameBottomLeft(dir + L"ui\\msgbox\\msg-bl.bmp");
    dialog.SetFrameBottom(dir + L"ui\\msgbox\\msg-bm.bmp");
    dialog.SetFrameBottomRight(dir + L"ui\\msgbox\\msg-br.bmp");
}

const wchar_t* MsgBoxSkin_IconFile(int code)
{
    switch (code) {
    case 32: return L"ui\\msgbox\\warning.ico";
    case 48:
    case 80: return L"ui\\msgbox\\error.ico";
    case 64: return L"ui\\msgbox\\select.ico";
    default: return L"ui\\msgbox\\info.ico";
    }
}
