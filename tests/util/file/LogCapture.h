#pragma once
// Catches the texts of the log lines written while it lives (the log's
// debugger output mode), and puts the log back as it found it.
#include "log/LogHelper.h"
#include "log/LogState.h"

#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture() : m_mode(Log_Settings().outputMode)
    {
        Lines().clear();
        const LogSystemHooks hooks = {[]() { return GetTickCount(); },
                                      [](const wchar_t* root) { return GetDriveTypeW(root); },
                                      [](SYSTEMTIME* out) { GetLocalTime(out); }, Catch};
        Log_SetSystemHooks(&hooks);
        Log_SetOutputMode(LOG_MODE_DEBUGGER);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture()
    {
        Log_SetOutputMode(m_mode);
        Log_SetSystemHooks(nullptr);
    }

    const std::vector<std::wstring>& Texts() const { return Lines(); }
    bool Has(const std::wstring& text) const
    {
        for (const std::wstring& line : Lines())
            if (line == text) return true;
        return false;
    }
    // Lines that begin with the text.
    int CountStarting(const std::wstring& text) const
    {
        int n = 0;
        for (const std::wstring& line : Lines()) n += line.compare(0, text.size(), text) == 0 ? 1 : 0;
        return n;
    }

private:
    static std::vector<std::wstring>& Lines()
    {
        static std::vector<std::wstring> lines;
        return lines;
    }
    static void Catch(const wchar_t* text) { Lines().push_back(text); }

    LONG m_mode;
};
