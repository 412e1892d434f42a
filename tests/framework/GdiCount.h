#pragma once
// Counting the process's GDI objects, for tests that show nothing is left.
#include <windows.h>

// Live GDI objects of this process. The system count when it has one; where
// that call is not implemented (it answers 0), every handle slot of the
// process's GDI table is probed instead: a handle whose upper word is 0
// matches the slot's object of any generation.
inline DWORD CountGdiObjects()
{
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported) return reported;
    DWORD live = 0;
    for (UINT_PTR slot = 1; slot < 0x10000; ++slot)
        if (GetObjectType((HGDIOBJ)slot)) ++live;
    return live;
}
