/*
 * Steers the double through environment variables and then reads back what reached it. The call
 * list and library path are found through the handle in g_hAnveloDll, so both are empty until the
 * bridge has loaded a library. Log capture swaps the process-wide log path and puts the old one
 * back, so nested captures must end in reverse order.
 */
#include "ScenarioSupport.h"

#include "CoreHelper.h"
#include "log/LogState.h"
#include "string/WstringHelper.h"

#include <cstdio>

#include <windows.h>

std::wstring StageDir()
{
    std::wstring own = Core_GetOwnModuleDir(); // …\<scenario>\own\.
    own.pop_back();
    return own.substr(0, own.rfind(L'\\') + 1);
}

void SetDoubleControl(const char* name, const char* value)
{
    SetEnvironmentVariableA(name, value);
}

ScopedControl::ScopedControl(const char* name, const char* value) : m_name(name)
{
    SetDoubleControl(name, value);
}

ScopedControl::~ScopedControl()
{
    SetDoubleControl(m_name.c_str(), nullptr);
}

std::string DoubleCalls()
{
    HMODULE library = g_hAnveloDll.load();
    typedef const char* (*CallsFn)();
    CallsFn calls = library ? reinterpret_cast<CallsFn>(GetProcAddress(library, "AnveloDouble_Calls")) : nullptr;
    return calls ? calls() : "";
}

// The double only appends to its list, so a length is enough as a mark; taken before loading it is
// 0, and Since then includes the loader's DLL_Init(0).
CallMark::CallMark() : m_length(DoubleCalls().size()) {}

std::string CallMark::Since() const
{
    std::string calls = DoubleCalls();
    return calls.size() > m_length ? calls.substr(m_length) : "";
}

std::wstring LoadedLibraryPath()
{
    HMODULE library = g_hAnveloDll.load();
    wchar_t path[MAX_PATH] = {};
    if (library)
        GetModuleFileNameW(library, path, MAX_PATH);
    return path;
}

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text)
        narrow += c < 128 ? static_cast<char>(c) : '?';
    return narrow;
}

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    // Resumes behind each match, so "aa" counts once in "aaa"; part must not be empty, or the
    // search would stay in place.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

LogCapture::LogCapture() : m_path(Wstring_Format(L"C:\\lvanvelo_%lu.txt", GetCurrentProcessId()))
{
    FILE* file = _wfopen(m_path.c_str(), L"wb");
    if (file)
        fclose(file);
    LogLockGuard guard;
    m_previous = Log_Settings().logPath;
    Log_Settings().logPath = m_path;
    Log_Settings().filePresent = 1;
}

LogCapture::~LogCapture()
{
    {
        // The path goes back before the file is deleted, and the inner block releases the lock
        // first.
        LogLockGuard guard;
        Log_Settings().logPath = m_previous;
    }
    DeleteFileW(m_path.c_str());
}

std::string LogCapture::Text() const
{
    std::string text;
    FILE* file = _wfopen(m_path.c_str(), L"rb");
    if (!file)
        return text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    fclose(file);
    return text;
}
