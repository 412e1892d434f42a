/*
 * Gives a dialog its nine frame bitmaps: corners, sides and centre. The paths are g_strModuleDir
 * with the file part appended directly, so that folder must be set beforehand and end with a
 * backslash.
 */
#include "MsgBoxFrame.h"

#include "lvCommonMsgBox.h"

void LoadMsgBoxFrame(CMsgDlg& dialog)
{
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
