#pragma once
// One-call set-up of the crash reporter for the product. Nothing in this
// module calls it; it belongs to the utility library's interface.
#include <windows.h>

typedef unsigned long long Status64;

// Creates "<product>minidump" and its dated subfolder, then installs the
// reporter's process-wide handlers. 0 when installed; 1 when the reporter
// refused, or the product folder (ending in a backslash) is null or empty.
Status64 Crash_Install(const wchar_t* productFolder, const wchar_t* senderFolder);
// The reporter's crash callback: TRUE lets it go on with its report.
BOOL CALLBACK Crash_OnCrash(void* state);
