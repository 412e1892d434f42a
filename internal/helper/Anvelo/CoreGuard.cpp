// The structured-exception frame of the guard: a registration record on the
// thread's handler chain (fs:[0]) whose handler unwinds the frames above it
// and jumps back into Core_RunGuardedRaw.
#include "CoreGuard.h"

#include <windows.h>

namespace {

struct GuardFrame {
    EXCEPTION_REGISTRATION_RECORD record; // first: the handler gets its address
    void* resume[5];                      // __builtin_setjmp buffer
};

// The head of the calling thread's handler chain lives at fs:[0].
EXCEPTION_REGISTRATION_RECORD* ChainHead()
{
    EXCEPTION_REGISTRATION_RECORD* head;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void SetChainHead(EXCEPTION_REGISTRATION_RECORD* head)
{
    asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

EXCEPTION_DISPOSITION NTAPI GuardHandler(EXCEPTION_RECORD* exception, void* establisher, CONTEXT*, void*)
{
    // During an unwind we have nothing to clean up.
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    GuardFrame* frame = static_cast<GuardFrame*>(establisher);
    // Lets the frames above ours (the library's own) run their unwind handlers
    // and leaves our record on top of the chain.
    RtlUnwind(&frame->record, nullptr, exception, nullptr);
    __builtin_longjmp(frame->resume, 1);
}

// Kept out of line so the C++ handler lives in its own frame inside ours.
__attribute__((noinline)) bool CallCatchingCxx(CoreGuardedFn fn, void* context)
{
    try {
        fn(context);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool Core_RunGuardedRaw(CoreGuardedFn fn, void* context)
{
    GuardFrame frame;
    frame.record.Next = ChainHead();
    frame.record.Handler = GuardHandler;
    SetChainHead(&frame.record);

    volatile bool returned = false;
    if (__builtin_setjmp(frame.resume) == 0)
        returned = CallCatchingCxx(fn, context);

    // Both ways back leave our record on top; take it off.
    SetChainHead(frame.record.Next);
    return returned;
}
