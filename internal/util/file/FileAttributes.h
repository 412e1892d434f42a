#pragma once
// Attributes and simple operations on single files. Included by FileHelper.h.
// The Status64 results are 0 or FILE_STATUS_FAILED unless said otherwise.

// 0 when anything (file or folder) matches the path or pattern.
Status64 File_Exists(const wchar_t* path);
// Leaves an empty file at the path, purging its cached pages first.
// FILE_STATUS_FAILED when the file could not be opened.
Status64 File_CreateEmpty(const wchar_t* path);
// readOnly becomes 1 or 0; unchanged on failure.
Status64 File_GetReadOnly(const wchar_t* path, int* readOnly);
Status64 File_SetReadOnly(const wchar_t* path, int readOnly);
// Moves source over target; the result carries the source's read-only bit.
// On failure nothing is lost: the target keeps its content and its bit.
Status64 File_ReplaceKeepReadOnly(const wchar_t* source, const wchar_t* target);
// Deletes the file after clearing its read-only, hidden and system bits; the
// bits come back when the delete fails.
BOOL File_ForceDelete(const wchar_t* path);
// The C run-time's rename on the narrow forms of both paths: 0 or -1. A path
// whose narrow form names another file is refused.
int File_RenameNarrow(const wchar_t* oldPath, const wchar_t* newPath);
// Size from a seek to the end: 0, ERR_FILE_OPEN_FAILED or ERR_FILE_SEEK_FAILED
// with the system error number in the high half.
Status64 File_GetSizeBySeek(const wchar_t* path, long long* size);
// "failed with error %d: %s" for the last system error, at most 259 units.
std::wstring File_FormatLastError();
