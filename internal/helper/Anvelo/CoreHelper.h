#pragma once
// Bridge to the product's core library "Anvelo.dll": loaded at run time,
// its functions bound by name, every call wrapped with a status and an
// exception guard. The wrappers carry the library functions' own names.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "Status64.h"

// One bound library function; null when unbound or not exported. A binding
// run may race another thread's: each slot is written by one atomic store.
typedef std::atomic<FARPROC> CoreFunctionSlot;

extern std::atomic<HMODULE> g_hAnveloDll;

extern CoreFunctionSlot g_pfnDLL_Init;
extern CoreFunctionSlot g_pfnDLL_ResetSessionId;
extern CoreFunctionSlot g_pfnLocalRealtimeOpt;
extern CoreFunctionSlot g_pfnLocalRealtimeOptEx;
extern CoreFunctionSlot g_pfnLocalRealtimeOptTimeOut;
extern CoreFunctionSlot g_pfnServerRealtimeOpt;
extern CoreFunctionSlot g_pfnOPT_ServerDir;
extern CoreFunctionSlot g_pfnMem_GetContent;
extern CoreFunctionSlot g_pfnMem_Get_ResOptAccess;
extern CoreFunctionSlot g_pfnMem_Release_ResOptAccess;
extern CoreFunctionSlot g_pfnLaunchProcessBySystemToken;
extern CoreFunctionSlot g_pfnConfigFile_Remote_ReadIni;
extern CoreFunctionSlot g_pfnConfigFile_Remote_WriteIni;
extern CoreFunctionSlot g_pfnGetLocalUserSessionId;
extern CoreFunctionSlot g_pfnGet_FileSection_SHA1;
extern CoreFunctionSlot g_pfnFile_Downlaod;
extern CoreFunctionSlot g_pfnOPT_ServerDir_Ex;

// 0 when the slot holds a function on return; otherwise loads the library
// and binds every slot again (ERR_CORE_LOAD_FAILED, ERR_CORE_FUNCTION_MISSING).
Status64 Dll_Init_Check_Function(CoreFunctionSlot* slot);

// This module's own handle and folder (with one trailing backslash), which
// differ from the host executable's when the bridge lives in a DLL.
HMODULE Core_ModuleFromAddress(const void* address);
HMODULE Core_GetOwnModuleHandle();
std::wstring Core_GetOwnModuleDir();

// The wrappers: the library's result, ERR_CORE_FUNCTION_MISSING or
// ERR_CORE_EXCEPTION. 16-bit parameters are passed zero-extended.
Status64 WINAPI DLL_Init(uint32_t a1);
Status64 WINAPI DLL_ResetSessionId();
Status64 WINAPI LocalRealtimeOpt(uint32_t a1, uint16_t a2, uint16_t a3, uint32_t a4, uint32_t a5);
Status64 WINAPI LocalRealtimeOptEx(uint32_t a1, uint16_t a2, uint16_t a3, uint32_t a4, uint16_t a5, uint32_t a6);
Status64 WINAPI LocalRealtimeOptTimeOut(uint32_t a1, uint16_t a2, uint16_t a3, uint32_t a4, uint16_t a5, uint32_t a6);
Status64 WINAPI ServerRealtimeOpt(uint32_t a1);
Status64 WINAPI OPT_ServerDir(uint32_t a1, uint32_t a2, uint32_t a3);
Status64 WINAPI Mem_GetContent(uint32_t type, uint32_t index, const void** content);
Status64 WINAPI Mem_Get_ResOptAccess(uint32_t a1, uint32_t a2);
Status64 WINAPI Mem_Release_ResOptAccess(uint32_t a1);
Status64 WINAPI LaunchProcessBySystemToken(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5);
Status64 WINAPI ConfigFile_Remote_ReadIni(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5);
Status64 WINAPI ConfigFile_Remote_WriteIni(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4);
// The session id, or 0x211 / 0x212 on failure (indistinguishable from an id).
uint32_t WINAPI GetLocalUserSessionId();
Status64 WINAPI Get_FileSection_SHA1(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4);
Status64 WINAPI File_Downlaod(uint32_t a1, uint16_t a2, uint32_t a3, uint32_t a4);
Status64 WINAPI OPT_ServerDir_Ex(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5);
