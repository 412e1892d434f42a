#include "FwState.h"

#include "FwDC.h"
#include "FwGdi.h"
#include "FwSync.h"
#include "FwWnd.h"

#include <new>

namespace {

// A system TLS slot, not a thread_local: at a thread's detach the C++ run-time
// has already let the thread's own record go, and reading a thread_local there
// would make it again (an event and a thread handle that nothing frees).
// TlsGetValue answers "nothing there" without making anything.
volatile LONG g_slot = (LONG)TLS_OUT_OF_INDEXES;

// Every live state, so that an unload frees those of threads still running.
SRWLOCK g_listLock = SRWLOCK_INIT;
FwThreadState* g_first = nullptr;

// TLS_OUT_OF_INDEXES when the process has no slot left.
DWORD TrySlot()
{
    const DWORD slot = (DWORD)g_slot;
    if (slot != TLS_OUT_OF_INDEXES) return slot;
    const DWORD mine = TlsAlloc();
    if (mine == TLS_OUT_OF_INDEXES) return mine;
    const DWORD was = (DWORD)InterlockedCompareExchange(&g_slot, (LONG)mine, (LONG)TLS_OUT_OF_INDEXES);
    if (was == TLS_OUT_OF_INDEXES) return mine;
    TlsFree(mine); // another thread was first
    return was;
}

DWORD Slot()
{
    const DWORD slot = TrySlot();
    if (slot == TLS_OUT_OF_INDEXES) throw std::bad_alloc();
    return slot;
}

void Link(FwThreadState* state)
{
    FwExclusive guard(g_listLock);
    state->next = g_first;
    if (g_first) g_first->prev = state;
    g_first = state;
}

void Unlink(FwThreadState* state)
{
    FwExclusive guard(g_listLock);
    if (state->prev) state->prev->next = state->next;
    else g_first = state->next;
    if (state->next) state->next->prev = state->prev;
}

} // namespace

FwThreadState::~FwThreadState()
{
    // Temporary wrappers borrow their handles: give them back untouched.
    for (auto& w : tempWnds) w.second->Detach();
    for (auto& d : tempDCs) d.second->Detach();
    for (auto& g : tempGdi) g.second->Detach();
}

FwThreadState* FwGetThreadState()
{
    const DWORD error = GetLastError(); // callers sit between a system call and its error
    const DWORD slot = Slot();
    auto* state = static_cast<FwThreadState*>(TlsGetValue(slot));
    if (!state) {
        state = new FwThreadState;
        Link(state);
        TlsSetValue(slot, state);
    }
    SetLastError(error);
    return state;
}

static FwThreadState* PeekThreadState()
{
    const DWORD slot = (DWORD)g_slot;
    return slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<FwThreadState*>(TlsGetValue(slot));
}

void FwFreeThreadState()
{
    FwThreadState* state = PeekThreadState();
    if (!state) return;
    TlsSetValue((DWORD)g_slot, nullptr);
    Unlink(state);
    delete state;
}

bool FwStateAttach() { return TrySlot() != TLS_OUT_OF_INDEXES; }

void FwStateDetach()
{
    const DWORD slot = (DWORD)InterlockedExchange(&g_slot, (LONG)TLS_OUT_OF_INDEXES);
    if (slot == TLS_OUT_OF_INDEXES) return;
    // No thread runs the framework's code now: free every thread's state.
    FwThreadState* state = nullptr;
    {
        FwExclusive guard(g_listLock);
        state = g_first;
        g_first = nullptr;
    }
    while (state) {
        FwThreadState* next = state->next;
        delete state;
        state = next;
    }
    TlsFree(slot);
}

void FwDeleteTempObjects()
{
    FwThreadState* state = PeekThreadState();
    if (!state) return;
    for (auto& w : state->tempWnds) w.second->Detach();
    for (auto& d : state->tempDCs) d.second->Detach();
    for (auto& g : state->tempGdi) g.second->Detach();
    state->tempWnds.clear();
    state->tempDCs.clear();
    state->tempGdi.clear();
}

static HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

static HINSTANCE g_resourceModule = nullptr;
static HINSTANCE g_instanceModule = nullptr;

HINSTANCE AfxGetResourceHandle() { return g_resourceModule ? g_resourceModule : ThisModule(); }
void AfxSetResourceHandle(HINSTANCE module) { g_resourceModule = module; }
HINSTANCE AfxGetInstanceHandle() { return g_instanceModule ? g_instanceModule : ThisModule(); }
void AfxSetInstanceHandle(HINSTANCE module) { g_instanceModule = module; }
