// The module's entry point, in front of the C run-time's own.
//
// At the process's end (DLL_PROCESS_DETACH with `reserved` set) the other
// threads were stopped wherever they were, maybe inside a window, drawing or
// heap call that holds its lock. The run-time's detach would then run every
// static destructor of the module (bitmaps, fonts, handles, memory) and take
// its own exit lock, any of which can wait for ever. So only DllMain runs,
// which calls nothing then; the system frees it all with the process. An
// unload (FreeLibrary) goes through the run-time and frees everything.
#include <windows.h>

extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI LvDllEntry(HANDLE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved) return DllMain(static_cast<HINSTANCE>(module), reason, reserved);
    return DllMainCRTStartup(module, reason, reserved);
}
