#pragma once
// The archiving thread's side of a rotation: its request, and the list of
// backup names whose archiving still runs.
#include <string>

#include <windows.h>

// What one archiving thread works on: its own copies, so it needs no lock.
struct LogArchiveJob {
    std::wstring name;      // backup base name, without extension
    std::wstring altFolder; // drive root holding the backup, or empty for the x86 folder
    std::wstring x86Folder;
    std::wstring tempFolder;
    HMODULE module = nullptr; // the reference the thread drops when it ends
};

// Starts the thread for a backup just made; false when it cannot start (the
// backup text then stays where it is).
bool Log_StartArchiving(const LogArchiveJob& job);
// The rotation and the archiving report their troubles only to the debugger
// output, never into the log.
void Log_ReportTrouble(const wchar_t* format, ...);
// Returns once no writer holds the file for writing, or after two seconds.
void Log_AwaitLastWriter(const std::wstring& path);
// True while an archiving thread of this process works on the backup name.
bool Log_ArchiveBusy(const std::wstring& name);
