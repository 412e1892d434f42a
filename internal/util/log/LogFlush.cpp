#include "log/LogHelper.h"
#include "log/LogState.h"

// Kept apart from the memory log itself: the flush needs the initialisation,
// which needs the product paths.
void Log_FlushMemory()
{
    try {
        Log_Init(Log_GetFilePath().c_str());
        std::wstring text;
        {
            LogLockGuard guard;
            text = Log_MemoryText();
        }
        Log_MessageNoLocation(L"%s", text.c_str());
    } catch (...) {
    }
}
