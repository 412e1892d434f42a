#pragma once
// Where the pop-up and the progress window stand: the bottom right corner of
// the work area, wherever the taskbar puts that area's origin.
#include "Framework.h"

// Moves the window, at its client size, to 5 pixels left of the work area's
// right edge and 2 above its bottom, topmost and never activated; `flags` adds
// SetWindowPos flags (SWP_SHOWWINDOW). FALSE when the work area is not
// available: the window is not moved.
BOOL WorkAreaCorner_Place(CWnd& window, UINT flags);
