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
