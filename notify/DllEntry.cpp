// The module's entry point, in front of the C run-time's own.
//
// The module stays resident once it has started: the C++ run-time's start-up
// takes a TLS slot, an event, a thread handle and its exception pool at every
// load and its detach gives none of them back, so a host that loads and frees
// the module in a loop would run out of slots. Pinned, a FreeLibrary only
// drops the host's reference and a later load finds the module in place.
//
// Start-up never throws into the loader: without the TLS slots the run-time
// and the framework need, the load fails before the run-time starts (the
// run-time's own start-up ends the process when it finds no slot).
//
// At the process's end (DLL_PROCESS_DETACH with `reserved` set) the other
// threads were stopped wherever they were, maybe inside a window, drawing or
// heap call that holds its lock. The run-time's detach would then run every
// static destructor of the module (bitmaps, fonts, handles, memory) and take
// its own exit lock, any of which can wait for ever. So only DllMain runs,
// which calls nothing then; the system frees it all with the process.
#include <windows.h>

extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

// One slot for the run-time's thread records, one for the framework's state.
const int kSlotsNeeded = 2;

bool TlsSlotsFree()
{
    DWORD taken[kSlotsNeeded];
    int got = 0;
    while (got < kSlotsNeeded && (taken[got] = TlsAlloc()) != TLS_OUT_OF_INDEXES) ++got;
    for (int i = 0; i < got; ++i) TlsFree(taken[i]);
    return got == kSlotsNeeded;
}

bool Pin(HANDLE module)
{
    HMODULE self = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              static_cast<LPCWSTR>(module), &self) != FALSE;
}

BOOL Attach(HANDLE module, LPVOID reserved)
{
    if (!TlsSlotsFree()) {
        OutputDebugStringW(L"LumivexNotify: not loaded, the process has no free TLS slot\n");
        return FALSE;
    }
    if (!DllMainCRTStartup(module, DLL_PROCESS_ATTACH, reserved)) return FALSE;
    if (Pin(module)) return TRUE;
    OutputDebugStringW(L"LumivexNotify: not loaded, the module cannot stay resident\n");
    DllMainCRTStartup(module, DLL_PROCESS_DETACH, nullptr); // the loader's detach then finds nothing to do
    return FALSE;
}

} // namespace

extern "C" BOOL WINAPI LvDllEntry(HANDLE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) return Attach(module, reserved);
    if (reason == DLL_PROCESS_DETACH && reserved) return DllMain(static_cast<HINSTANCE>(module), reason, reserved);
    return DllMainCRTStartup(module, reason, reserved);
}
