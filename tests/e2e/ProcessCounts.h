#pragma once
// What a host process holds, counted from outside any library's own books:
// Wine answers GetProcessHandleCount and GetGuiResources with 0, so handles
// are probed by value, TLS slots taken until none is left, and committed
// memory summed region by region (GDI objects: GdiCount.h).
#include <windows.h>

#include <cstddef>

DWORD HandleCountOfThisProcess();
// TLS slots that TlsAlloc can still hand out.
DWORD FreeTlsSlotCount();
// Committed private pages of the process (heaps, stacks, the DLL's own allocations), in bytes.
size_t PrivateCommittedBytes();
