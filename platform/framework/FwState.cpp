#include "FwState.h"

#include "FwDC.h"
#include "FwGdi.h"
#include "FwWnd.h"

// A plain pointer: MinGW thread_local objects with destructors are unsafe in a
// DLL whose threads may outlive it.
static thread_local FwThreadState* t_state = nullptr;

FwThreadState::~FwThreadState()
{
    // Temporary wrappers borrow their handles: give them back untouched.
    for (auto& w : tempWnds) w.second->Detach();
    for (auto& d : tempDCs) d.second->Detach();
    for (auto& g : tempGdi) g.second->Detach();
}

FwThreadState* FwGetThreadState()
{
    if (!t_state) t_state = new FwThreadState;
    return t_state;
}

void FwFreeThreadState()
{
    delete t_state;
    t_state = nullptr;
}

void FwDeleteTempObjects()
{
    if (!t_state) return;
    for (auto& w : t_state->tempWnds) w.second->Detach();
    for (auto& d : t_state->tempDCs) d.second->Detach();
    for (auto& g : t_state->tempGdi) g.second->Detach();
    t_state->tempWnds.clear();
    t_state->tempDCs.clear();
    t_state->tempGdi.clear();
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
