#pragma once
// Committed private memory of this process, for tests that show memory is
// given back or does not grow.
#include <windows.h>

#include <cstddef>

// Committed private pages (heaps, stacks, modules' own allocations), in
// bytes, summed region by region as the system reports them.
inline size_t PrivateCommittedBytes()
{
    size_t bytes = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) bytes += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break; // the top of the address space
        at = next;
    }
    return bytes;
}
