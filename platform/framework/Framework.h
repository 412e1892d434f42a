#pragma once
// The application framework: windows, dialogs, controls, GDI and DC owners,
// threads, the application object, strings and synchronisation.
#include "FwControls.h"
#include "FwDC.h"
#include "FwDialog.h"
#include "FwGdi.h"
#include "FwMessageMap.h"
#include "FwRuntime.h"
#include "FwState.h"
#include "FwString.h"
#include "FwSync.h"
#include "FwThread.h"
#include "FwTypes.h"
#include "FwWnd.h"
