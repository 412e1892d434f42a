#pragma once
// Copying that never leaves a target half written, and block compare. Included by
// FileHelper.h.

// Stages of ERR_FILE_COPY_FAILED from Safe_Copy_File, in the high half.
constexpr unsigned int COPY_STAGE_CLEAR_TEMP = 1;
constexpr unsigned int COPY_STAGE_CLEAR_TARGET = 2;
constexpr unsigned int COPY_STAGE_RENAME = 3;

// Copies to target.cptmp, compares, then puts the copy in the target's place.
Status64 Safe_Copy_File(const wchar_t* source, const wchar_t* target);
// Clears a name by moving its file to "%s.%d.bak" (1..10) and deleting it:
// 1 when the name is clear (missing or empty file), 0 when it stayed taken.
int Safe_Copy_File_RenameAndDelFile(std::wstring path);
// Copies in 40960-byte blocks, the target written without buffering and cut to
// the source's size, carrying the source's last-write time.
Status64 Easy_Copy_File(const wchar_t* source, const wchar_t* target);
// 0 for equal files; position: the 1-based offset of the first differing byte.
Status64 Easy_Compare_File(const wchar_t* first, const wchar_t* second, long long* position);
