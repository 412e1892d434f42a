#pragma once
// The log set-up runs on every call of the exported entry. These keep what the
// last set-up found and redo a step only when its inputs changed: the product's
// registry keys (a change notification), the settings file (its last-write time
// and size) and the set of fixed drives (looked at again after a second). None
// of them holds the log lock while it reads the registry or a file.
#include <string>

#include <windows.h>

// Path_GetInstallDir, reused until the product's keys change. Callers that
// arrive while another caller looks it up wait for and share that result.
std::wstring Log_ReusedInstallDir();

// "CURRENT_LOG_MAXSIZE" and "BACKUP_LOG_MAXNUM" of section "CONFIG" (0 when
// missing), reused while the file's last-write time and size are unchanged.
struct LogFileLimits {
    UINT maxSizeMb = 0;
    UINT backupCount = 0;
};
LogFileLimits Log_ReusedFileLimits(const std::wstring& settingsFile);
// The same two values read from the file now, in the settings file's turn.
LogFileLimits Log_ReadFileLimits(const std::wstring& settingsFile);

// Log_FindLogDrive on `path` (not the shared log path): the first fixed drive,
// C to Z, that holds the file; 1 when found, else 0 with the letter of the
// last fixed drive tried. A log missing from the drive it was last found on
// (or in the first search for the path) while a rotation of it is under way
// is waited for, not taken for absent.
int Log_FindLogDriveReusing(std::wstring& path);

// Drops everything kept, so the next set-up does every step (tests that swap
// the registry or the drive probe underneath the log).
void Log_ForgetSetup();
