#pragma once
// What the file functions ask of the system where a test has to stand in for
// it: the trust verdict on a signature, the scheduling of a removal at the
// next restart, and the local time. Not for callers.
#include <windows.h>

struct FileSystemHooks {
    LONG (*verifyTrust)(HWND window, GUID* action, void* trustData); // as WinVerifyTrust
    BOOL (*scheduleDelete)(const wchar_t* path);                      // removal at the next restart
    void (*localTime)(SYSTEMTIME* out);
};
// Null restores the system's own functions.
void File_SetSystemHooks(const FileSystemHooks* hooks);
const FileSystemHooks& File_Hooks();
