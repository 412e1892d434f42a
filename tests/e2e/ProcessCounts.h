#pragma once
// What a host process holds, counted from outside any library's own books:
// Wine answers GetProcessHandleCount and GetGuiResources with 0, so handles
// are probed by value, TLS slots taken until none is left, and committed
// memory summed region by region (CommittedMemory.h; GDI objects: GdiCount.h).
#include "CommittedMemory.h"

#include <windows.h>

DWORD HandleCountOfThisProcess();
// TLS slots that TlsAlloc can still hand out.
DWORD FreeTlsSlotCount();
