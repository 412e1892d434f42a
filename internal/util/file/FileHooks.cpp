/*
 * Holds one process-wide table of system functions, which starts with the real ones and is swapped
 * as a whole.
 */
#include "file/FileHooks.h"

#include <wintrust.h>

namespace {

LONG SystemVerifyTrust(HWND window, GUID* action, void* trustData)
{
    return WinVerifyTrust(window, action, trustData);
}

BOOL SystemScheduleDelete(const wchar_t* path) { return MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT); }

void SystemLocalTime(SYSTEMTIME* out) { GetLocalTime(out); }

const FileSystemHooks kSystemHooks = {SystemVerifyTrust, SystemScheduleDelete, SystemLocalTime};
FileSystemHooks g_hooks = kSystemHooks;

} // namespace

// The table is copied, so the caller's own need not outlive the call.
void File_SetSystemHooks(const FileSystemHooks* hooks) { g_hooks = hooks ? *hooks : kSystemHooks; }

const FileSystemHooks& File_Hooks() { return g_hooks; }
