#include "ProcessCounts.h"

#include <vector>

DWORD HandleCountOfThisProcess()
{
    DWORD count = 0, flags = 0;
    for (uintptr_t value = 4; value < 0x10000; value += 4)
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    return count;
}

DWORD FreeTlsSlotCount()
{
    std::vector<DWORD> taken;
    taken.reserve(2048);
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(slot);
    for (DWORD slot : taken) TlsFree(slot);
    return static_cast<DWORD>(taken.size());
}

size_t PrivateCommittedBytes()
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
