/*
 * Stamps each memory message with time, module, process, thread and tick count, appends it to one
 * process-wide text, then writes the same entry through the ordinary log. The text is handed out
 * by reference, so the log lock must be held while it is used.
 */
#include "log/LogHelper.h"
#include "log/LogState.h"

#include "string/WstringHelper.h"

#include <cstdarg>

namespace {
const size_t kMemoryMessageRoom = 510;
} // namespace

std::wstring& Log_MemoryText()
{
    static std::wstring text;
    return text;
}

void Log_MemoryMessage(const wchar_t* format, ...)
{
    try {
        va_list args;
        va_start(args, format);
        const std::wstring message = Log_FormatCut(kMemoryMessageRoom, format, args);
        va_end(args);
        std::wstring entry;
        {
            LogLockGuard guard;
            SYSTEMTIME now = {};
            Log_Hooks().localTime(&now);
            entry = Wstring_Format(L"\r\n%04d-%02d-%02d %02d:%02d:%02d,%s(%04d-%04d)<%08d>,%s", now.wYear,
                                   now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                                   Log_Settings().moduleName.c_str(), static_cast<int>(GetCurrentProcessId()),
                                   static_cast<int>(GetCurrentThreadId()),
                                   static_cast<int>(Log_Hooks().tickCount()), message.c_str());
            Log_MemoryText() += entry;
        }
        // Sent after the lock is released, and as an argument, so a percent sign in the message is
        // not taken as a format.
        Log_MessageNoLocation(L"%s", entry.c_str());
    } catch (...) {
    }
}
