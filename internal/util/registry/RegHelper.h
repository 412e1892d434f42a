#pragma once
// Registry helpers in two layers:
//  - Reg_ functions take a root and a subkey path, open the key, do one thing
//    and close it again;
//  - RegOpt_ functions work on a key that the caller opened and closes.
// Results are ints used as Booleans (1 success, 0 failure), key handles (null
// on failure) or value types (0 on failure). Nothing here throws.
// Reads open with KEY_READ; writes open with KEY_ALL_ACCESS and create a
// missing key.
#include <windows.h>

#include <string>

#include "Status64.h"

// Opens `subkey` under `root`: KEY_READ when `forRead`, else KEY_ALL_ACCESS.
// When the key is missing and `create` is set, creates it (volatile when
// `isVolatile`). 1 when *key holds an open key.
int Reg_OpenKey(HKEY root, const wchar_t* subkey, HKEY* key, int forRead, int create, int isVolatile);
// Creates or opens with KEY_ALL_ACCESS; null on failure or for a null subkey.
HKEY Reg_CreateKey(HKEY root, const wchar_t* subkey);
// Opens an existing key with KEY_ALL_ACCESS; null on failure or for a null subkey.
HKEY Reg_OpenKeyForWrite(HKEY root, const wchar_t* subkey);

int Reg_DWORD_Get(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD* value);
// REG_SZ, REG_EXPAND_SZ (unexpanded) or the first string of a REG_MULTI_SZ.
int Reg_String_Get(HKEY root, const wchar_t* subkey, const wchar_t* name, std::wstring& value);
// The strings of a list joined with ';'; `count` is the number joined.
int Reg_Multi_String_Get(HKEY root, const wchar_t* subkey, const wchar_t* name, std::wstring& value, int* count);
int Reg_Binary_Get(HKEY root, const wchar_t* subkey, const wchar_t* name, void* buffer, DWORD* size);
// `size` in bytes: on a short buffer it receives the size needed.
int Reg_String_GetToBuffer(HKEY root, const wchar_t* subkey, const wchar_t* name, void* buffer, DWORD* size);

int Reg_String_Set(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* text);
// `units`: UTF-16 units of the data, terminators included.
int Reg_ExpandString_Set(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* text, DWORD units);
int Reg_Multi_String_Set(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* data, DWORD units);
int Reg_DWORD_Set(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD value);
int Reg_Binary_Set(HKEY root, const wchar_t* subkey, const wchar_t* name, const void* data, DWORD bytes);

int Reg_DeleteValue(HKEY root, const wchar_t* subkey, const wchar_t* name);
// 1 when `entry` is in the list afterwards (compared without regard to case).
int Reg_Multi_String_Add(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* entry);
// 1 when `entry` was found and, unless `checkOnly`, taken out of the list.
int Reg_Multi_String_Remove(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* entry, int checkOnly);
// Deletes the key and every subkey, deepest first; 1 also when the key is missing.
int Reg_DeleteKeyTree(HKEY root, const wchar_t* subkey);

// Derives the machine SID text from the account database, caching it as
// "ComputerSID"; without access to the database, reads the cached text.
Status64 Reg_GetComputerSID(std::wstring& sid);
// 1 when the filter driver's "Protect" value is a non-zero DWORD.
int Reg_IsProtectEnabled();

DWORD RegOpt_RegQueryValueType(HKEY key, const wchar_t* name);
// 1 only for a REG_DWORD of 4 bytes that is not 0; *value may change even when
// 0 is returned (4 bytes of another type, or a 0), never for a shorter value.
int RegOpt_RegQueryValueDWORD(HKEY key, const wchar_t* name, DWORD* value);
// Accepts the three string types; a short buffer (or none) gets the size needed in *size.
int RegOpt_RegQueryValueString(HKEY key, const wchar_t* name, void* buffer, DWORD* size);
int RegOpt_RegQueryValueBinary(HKEY key, const wchar_t* name, void* buffer, DWORD* size);
int RegOpt_RegSetValueDWORD(HKEY key, const wchar_t* name, DWORD value);
// Writes REG_SZ and logs the value written and the system's answer.
int RegOpt_RegSetValueString(HKEY key, const wchar_t* name, const wchar_t* text);
int RegOpt_RegSetValueExpandString(HKEY key, const wchar_t* name, const wchar_t* text, DWORD units);
int RegOpt_RegSetValueMultiString(HKEY key, const wchar_t* name, const wchar_t* data, DWORD units);
int RegOpt_RegSetValueBinary(HKEY key, const wchar_t* name, const void* data, DWORD bytes);
