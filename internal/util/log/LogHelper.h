#pragma once
// The diagnostic log: every subsystem writes through Log_Message.
// (Declarations only for now; the writer and its settings come next.)

#define LOG_LEVEL_ERROR 3
#define LOG_LEVEL_INFO 7
#define LOG_LEVEL_VERBOSE 10

// level, 8-bit source file name and function name (never null), source line,
// printf-style wide format (Windows conventions: %s is wide).
void Log_Message(int level, const char* file, const char* function, int line, const wchar_t* format, ...);
