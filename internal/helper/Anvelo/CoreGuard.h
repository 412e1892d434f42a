#pragma once
// Runs a call into the core library under an exception guard of our own.
//
// The core library is built with another compiler: its C++ throws and its
// faults reach us as structured exceptions, which a C++ catch of this build
// never sees. The guard therefore pushes its own structured-exception frame,
// and also catches C++ exceptions of this build inside that frame.

// Calls fn(context); true when it returned, false when any exception left it.
typedef void (*CoreGuardedFn)(void* context);
bool Core_RunGuardedRaw(CoreGuardedFn fn, void* context);

// Calls the callable f() under the guard; true when it returned normally.
template <typename F>
bool Core_RunGuarded(F&& f)
{
    return Core_RunGuardedRaw([](void* context) { (*static_cast<F*>(context))(); }, static_cast<void*>(&f));
}
