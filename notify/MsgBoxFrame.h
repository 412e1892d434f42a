#pragma once
// The nine frame parts that the front end's windows share, under the module folder.
#include "MsgDlg.h"

void LoadMsgBoxFrame(CMsgDlg& dialog);
