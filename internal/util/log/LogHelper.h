#pragma once
// The diagnostic log: every subsystem writes through Log_Message. Lines go to
// the log file only while it exists on the root of a fixed drive (or the create
// flag is set); settings are process-wide and guarded by the log lock.
#include <cstdio>
#include <string>

#define LOG_LEVEL_ERROR 3
#define LOG_LEVEL_INFO 7
#define LOG_LEVEL_VERBOSE 10

// Output modes; any value outside 1..5 acts as LOG_MODE_FILE.
#define LOG_MODE_OFF 1
#define LOG_MODE_FILE 2
#define LOG_MODE_DEBUGGER_FILE 3
#define LOG_MODE_DEBUGGER 4
#define LOG_MODE_CONSOLE_FILE 5

// Settings.
void Log_SetProcessName(const wchar_t* path);
void Log_SetPerProcessFile(int flag);
void Log_SetMaxFileSize(unsigned megabytes);   // 1..1023, else ignored
void Log_SetMaxBackupCount(unsigned count);    // 1..10000, else ignored
void Log_SetModuleName(const wchar_t* name);
void Log_SetCreateFile(int flag);
void Log_SetLevel(int level);
void Log_SetOutputMode(int mode);
void Log_SetValue(int value);
void Log_SetValues(const int* values, int count); // keeps at most ten values
std::wstring Log_GetFilePath();
// Reads "CURRENT_LOG_MAXSIZE" and "BACKUP_LOG_MAXNUM" of section "CONFIG" from
// the settings file; non-zero values win without the setters' range checks.
void Log_ReadSettings();
// Puts the first fixed drive (C to Z) that holds the log file into the log
// path's first character; 1 when found.
int Log_FindLogDrive();
// Finds the product folders and the log file (built with the product paths).
void Log_Init(const wchar_t* path);

// Writer. level, 8-bit source file name and function name (never null),
// source line, printf-style wide format (Windows conventions: %s is wide).
void Log_Message(int level, const char* file, const char* function, int line, const wchar_t* format, ...);
void Log_WriteEntry(int level, const char* file, const char* function, int line, const wchar_t* text,
                    int errorFile);
void Log_FormatLine(FILE* stream, const wchar_t* text, const char* file, const char* function, int line);
void Log_GetFileName(wchar_t* out, int size, int errorFile);
void Log_MessageNoLocation(const wchar_t* format, ...);
void Log_HexDump(const unsigned char* bytes, unsigned length, int errorFile);
void Log_ErrorMessage(const wchar_t* format, ...);
void Log_MemoryMessage(const wchar_t* format, ...);
void Log_FlushMemory();
int Log_CreateDirectory(const wchar_t* path);

// Rotation. The backup number to use for a log's base name (read from the
// settings file's "BACKUP_FILE_INDEX"), and its advance, stored there too.
unsigned Log_GetBackupIndex(std::wstring baseName);
void Log_SaveBackupIndex(std::wstring baseName);
// The archiving thread of one rotation; its parameter is the request copy it
// owns. It holds a reference on the module until it ends.
unsigned long __stdcall Log_ArchiveThread(void* request);
// Called by the module's DllMain on process detach: no archiving thread
// starts after it.
void Log_ModuleDetaching();

// Carries no data; the log is used through the free functions above.
class CLog {
public:
    virtual ~CLog();
};
