// Loader and call wrappers of the core library.
#include "CoreHelper.h"

#include "CoreGuard.h"
#include "CoreFolders.h"
#include "file/FileHelper.h"
#include "log/LogHelper.h"
#include "string/WstringHelper.h"

#include <cstdio>

namespace {

const char kSource[] = "CoreHelper";

// Each row ties an export name to the slot its wrapper reads. A slot without a row would stay
// null, and its wrapper would return ERR_CORE_FUNCTION_MISSING.
struct CoreBinding {
    const char* name;
    CoreFunctionSlot* slot;
};

// Binding order; the names are the library's exports, spelling included.
const CoreBinding kBindings[] = {
    {"DLL_Init", &g_pfnDLL_Init},
    {"DLL_ResetSessionId", &g_pfnDLL_ResetSessionId},
    {"LocalRealtimeOpt", &g_pfnLocalRealtimeOpt},
    {"LocalRealtimeOptEx", &g_pfnLocalRealtimeOptEx},
    {"LocalRealtimeOptTimeOut", &g_pfnLocalRealtimeOptTimeOut},
    {"ServerRealtimeOpt", &g_pfnServerRealtimeOpt},
    {"OPT_ServerDir", &g_pfnOPT_ServerDir},
    {"Mem_GetContent", &g_pfnMem_GetContent},
    {"Mem_Get_ResOptAccess", &g_pfnMem_Get_ResOptAccess},
    {"Mem_Release_ResOptAccess", &g_pfnMem_Release_ResOptAccess},
    {"LaunchProcessBySystemToken", &g_pfnLaunchProcessBySystemToken},
    {"ConfigFile_Remote_ReadIni", &g_pfnConfigFile_Remote_ReadIni},
    {"ConfigFile_Remote_WriteIni", &g_pfnConfigFile_Remote_WriteIni},
    {"GetLocalUserSessionId", &g_pfnGetLocalUserSessionId},
    {"Get_FileSection_SHA1", &g_pfnGet_FileSection_SHA1},
    {"File_Downlaod", &g_pfnFile_Downlaod},
    {"OPT_ServerDir_Ex", &g_pfnOPT_ServerDir_Ex},
};

// Goes through unsigned char so that a byte such as 0xE9 becomes 0x00E9; a signed char would be
// sign-extended to 0xFFE9. The text must not be null.
std::wstring Widen(const char* text)
{
    std::wstring wide;
    while (*text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*text++));
    return wide;
}

void WriteConsoleText(const std::wstring& text)
{
    // The first call only measures. The explicit length keeps the terminator out of the count; an
    // empty text or a failed conversion gives 0, and an empty string is printed.
    int size = WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), static_cast<int>(text.size()), &narrow[0], size, nullptr, nullptr);
    fputs(narrow.c_str(), stdout);
    fflush(stdout);
}

// Tries the three folders in order; the handle of the first load that works.
// A folder that is not absolute (no install folder, a failed look-up) is not
// tried: the system would resolve it against the host's current folder.
HMODULE LoadCoreLibrary()
{
    const std::wstring folders[] = {Core_GetOwnModuleDir(), Core_GetHostExeDir(), Core_GetProductX86Dir()};
    std::wstring errors;
    for (const std::wstring& folder : folders) {
        if (!Path_IsAbsolute(folder.c_str()))
            continue;
        std::wstring path = Path_WithLongPrefix(folder + L"Anvelo.dll");
        HMODULE module = LoadLibraryW(path.c_str());
        DWORD error = GetLastError();
        g_hAnveloDll.store(module);
        if (module)
            return module;
        errors += Wstring_Format(L"Load %s Error with %d!\n", path.c_str(), static_cast<int>(error));
    }
    WriteConsoleText(errors);
    Log_Message(LOG_LEVEL_INFO, kSource, "Dll_Init_Check_Function", __LINE__, L"%s", errors.c_str());
    return nullptr;
}

// Overwrites every slot, also with null, so the table mirrors this module's exports. A missing
// export is reported and skipped; only callers that need that slot fail.
void BindAll(HMODULE module)
{
    for (const CoreBinding& binding : kBindings) {
        FARPROC function = GetProcAddress(module, binding.name);
        binding.slot->store(function);
        if (function)
            continue;
        std::wstring name = Widen(binding.name);
        WriteConsoleText(Wstring_Format(L"Load %s Error!", name.c_str()));
        Log_Message(LOG_LEVEL_INFO, kSource, "Dll_Init_Check_Function", __LINE__, L"Load %s Error", name.c_str());
    }
}

// Binds F's slot when needed and calls F under the guard. catchLogName names
// the function in a "catch %s error" line when the call throws (null: silent).
template <typename Result, typename Function, typename... Args>
Result CallCore(CoreFunctionSlot& slot, const char* catchLogName, Args... args)
{
    // A library that did not load (0x201) also reaches the wrapper's caller as
    // ERR_CORE_FUNCTION_MISSING (0x211).
    if (Dll_Init_Check_Function(&slot) != 0)
        return static_cast<Result>(ERR_CORE_FUNCTION_MISSING);
    // The slot holds an untyped address. Function must match the export's convention and argument
    // sizes, because a 32-bit WINAPI callee removes its own arguments from the stack.
    Function function = reinterpret_cast<Function>(slot.load());
    Result result = 0;
    // The lambda stores through a reference, so result counts only when the guard reports a normal
    // return.
    if (Core_RunGuarded([&] { result = function(args...); }))
        return result;
    if (catchLogName) {
        std::wstring name = Widen(catchLogName);
        Log_Message(LOG_LEVEL_ERROR, kSource, catchLogName, __LINE__, L"catch %s error", name.c_str());
    }
    return static_cast<Result>(ERR_CORE_EXCEPTION);
}

// Most library functions: every argument one 32-bit stack slot, a 64-bit status.
template <typename... Args>
Status64 CallStatus(CoreFunctionSlot& slot, Args... args)
{
    // The signature is deduced from the arguments as passed, so each must already have the type of
    // its stack slot. With the null name, an exception shows only as ERR_CORE_EXCEPTION.
    typedef Status64(WINAPI * Function)(Args...);
    return CallCore<Status64, Function>(slot, nullptr, args...);
}

// A 16-bit parameter widened explicitly to its 32-bit stack slot.
uint32_t Widen16(uint16_t value)
{
    // Zero-extends, so 0xFFFF arrives as 0x0000FFFF, and makes CallStatus deduce uint32_t instead
    // of uint16_t.
    return value;
}

} // namespace

std::atomic<HMODULE> g_hAnveloDll{nullptr};

// The slots start null, so the first wrapper call triggers the loading; no separate start-up step
// is needed.
CoreFunctionSlot g_pfnDLL_Init{nullptr};
CoreFunctionSlot g_pfnDLL_ResetSessionId{nullptr};
CoreFunctionSlot g_pfnLocalRealtimeOpt{nullptr};
CoreFunctionSlot g_pfnLocalRealtimeOptEx{nullptr};
CoreFunctionSlot g_pfnLocalRealtimeOptTimeOut{nullptr};
CoreFunctionSlot g_pfnServerRealtimeOpt{nullptr};
CoreFunctionSlot g_pfnOPT_ServerDir{nullptr};
CoreFunctionSlot g_pfnMem_GetContent{nullptr};
CoreFunctionSlot g_pfnMem_Get_ResOptAccess{nullptr};
CoreFunctionSlot g_pfnMem_Release_ResOptAccess{nullptr};
CoreFunctionSlot g_pfnLaunchProcessBySystemToken{nullptr};
CoreFunctionSlot g_pfnConfigFile_Remote_ReadIni{nullptr};
CoreFunctionSlot g_pfnConfigFile_Remote_WriteIni{nullptr};
CoreFunctionSlot g_pfnGetLocalUserSessionId{nullptr};
CoreFunctionSlot g_pfnGet_FileSection_SHA1{nullptr};
CoreFunctionSlot g_pfnFile_Downlaod{nullptr};
CoreFunctionSlot g_pfnOPT_ServerDir_Ex{nullptr};

Status64 Dll_Init_Check_Function(CoreFunctionSlot* slot)
{
    // A bound slot costs one atomic load. A null one, even for an export the library lacks,
    // repeats loading and binding on each call.
    if (slot->load())
        return 0;
    HMODULE module = LoadCoreLibrary();
    if (!module)
        return ERR_CORE_LOAD_FAILED;
    BindAll(module);
    FARPROC function = slot->load();
    if (!function)
        return ERR_CORE_FUNCTION_MISSING;
    // The library wants its initialisation after each binding run; a call of
    // DLL_Init itself brings its own argument.
    if (function != g_pfnDLL_Init.load())
        DLL_Init(0);
    // The status of DLL_Init(0) is not looked at: 0 here means that the slot is bound, not that
    // the initialisation succeeded.
    return 0;
}

HMODULE Core_ModuleFromAddress(const void* address)
{
    // For an address inside a loaded image, the allocation base is the image base, which Windows
    // uses as the module handle. A heap or stack address would yield a base that is no module.
    MEMORY_BASIC_INFORMATION info = {};
    if (!VirtualQuery(address, &info, sizeof info))
        return nullptr;
    return static_cast<HMODULE>(info.AllocationBase);
}

HMODULE Core_GetOwnModuleHandle()
{
    // The address of a function linked into this module leads to this module, be it EXE or DLL.
    // The static makes the query run once.
    static const HMODULE own = Core_ModuleFromAddress(reinterpret_cast<const void*>(&Core_ModuleFromAddress));
    return own;
}

// Dll_Init_Check_Function calls this too. If the library lacks the export, the nested check binds
// once more, finds the slot null and returns before calling here again, which ends the recursion.
Status64 WINAPI DLL_Init(uint32_t a1)
{
    return CallStatus(g_pfnDLL_Init, a1);
}

Status64 WINAPI DLL_ResetSessionId()
{
    typedef Status64(WINAPI * Function)();
    return CallCore<Status64, Function>(g_pfnDLL_ResetSessionId, "DLL_ResetSessionId");
}

Status64 WINAPI LocalRealtimeOpt(uint32_t a1, uint16_t a2, uint16_t a3, uint32_t a4, uint32_t a5)
{
    return CallStatus(g_pfnLocalRealtimeOpt, a1, Widen16(a2), Widen16(a3), a4, a5);
}

Status64 WINAPI LocalRealtimeOptEx(uint32_t a1, uint16_t a2, uint16_t a3, uint32_t a4, uint16_t a5, uint32_t a6)
{
    return CallStatus(g_pfnLocalRealtimeOptEx, a1, Widen16(a2), Widen16(a3), a4, Widen16(a5), a6);
}

Status64 WINAPI LocalRealtimeOptTimeOut(uint32_t a1, uint16_t a2, uint16_t a3, uint32_t a4, uint16_t a5, uint32_t a6)
{
    return CallStatus(g_pfnLocalRealtimeOptTimeOut, a1, Widen16(a2), Widen16(a3), a4, Widen16(a5), a6);
}

Status64 WINAPI ServerRealtimeOpt(uint32_t a1)
{
    return CallStatus(g_pfnServerRealtimeOpt, a1);
}

Status64 WINAPI OPT_ServerDir(uint32_t a1, uint32_t a2, uint32_t a3)
{
    return CallStatus(g_pfnOPT_ServerDir, a1, a2, a3);
}

// When the library cannot be called, *content keeps the caller's value. After an exception it may
// have been written, so Core_GetContent sets its default again on any failure.
Status64 WINAPI Mem_GetContent(uint32_t type, uint32_t index, const void** content)
{
    return CallStatus(g_pfnMem_GetContent, type, index, content);
}

Status64 WINAPI Mem_Get_ResOptAccess(uint32_t a1, uint32_t a2)
{
    return CallStatus(g_pfnMem_Get_ResOptAccess, a1, a2);
}

Status64 WINAPI Mem_Release_ResOptAccess(uint32_t a1)
{
    return CallStatus(g_pfnMem_Release_ResOptAccess, a1);
}

Status64 WINAPI LaunchProcessBySystemToken(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5)
{
    return CallStatus(g_pfnLaunchProcessBySystemToken, a1, a2, a3, a4, a5);
}

Status64 WINAPI ConfigFile_Remote_ReadIni(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5)
{
    return CallStatus(g_pfnConfigFile_Remote_ReadIni, a1, a2, a3, a4, a5);
}

Status64 WINAPI ConfigFile_Remote_WriteIni(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4)
{
    return CallStatus(g_pfnConfigFile_Remote_WriteIni, a1, a2, a3, a4);
}

uint32_t WINAPI GetLocalUserSessionId()
{
    // A 32-bit result needs its own signature; both error codes fit in the low half, so narrowing
    // them loses nothing.
    typedef uint32_t(WINAPI * Function)();
    return CallCore<uint32_t, Function>(g_pfnGetLocalUserSessionId, "GetLocalUserSessionId");
}

Status64 WINAPI Get_FileSection_SHA1(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4)
{
    return CallStatus(g_pfnGet_FileSection_SHA1, a1, a2, a3, a4);
}

Status64 WINAPI File_Downlaod(uint32_t a1, uint16_t a2, uint32_t a3, uint32_t a4)
{
    // Only a2 is narrower than its stack slot here, so it alone is widened.
    return CallStatus(g_pfnFile_Downlaod, a1, Widen16(a2), a3, a4);
}

Status64 WINAPI OPT_ServerDir_Ex(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5)
{
    return CallStatus(g_pfnOPT_ServerDir_Ex, a1, a2, a3, a4, a5);
}
