#pragma once
// The skin files the message box and the pop-up share.
#include "MsgDlg.h"

// The nine frame parts under "ui\msgbox\" of the module folder.
void MsgBoxSkin_LoadFrame(CMsgDlg& dialog);

// The icon file (a path under the module folder) of an icon code: 32
// warning, 48 or 80 error, 64 question, anything else information.
const wchar_t* MsgBoxSkin_IconFile(int code);
