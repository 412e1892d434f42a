#include "LogFixture.h"

#include "log/LogSetupReuse.h"
#include "string/WstringHelper.h"

#include <cstdio>
#include <mutex>

namespace logtest {

DWORD g_tick = 0;
std::wstring g_fixedDrives;
SYSTEMTIME g_time = {};
std::vector<std::wstring> g_debugOutput;

namespace {

DWORD FakeTick() { return g_tick; }
UINT FakeDriveType(const wchar_t* root)
{
    return g_fixedDrives.find(root[0]) != std::wstring::npos ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}
void FakeLocalTime(SYSTEMTIME* out) { *out = g_time; }
// Archiving threads report too, while the writer may.
void FakeDebugOutput(const wchar_t* text)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    g_debugOutput.push_back(text);
}

const LogSystemHooks kFakeHooks = {FakeTick, FakeDriveType, FakeLocalTime, FakeDebugOutput};

void ResetSettings()
{
    Log_ForgetSetup();
    LogLockGuard guard;
    if (Log_Settings().turnMutex) CloseHandle(Log_Settings().turnMutex);
    Log_Settings() = LogSettings();
}

} // namespace

// A file that can't be opened gives an empty string, just like an empty file, so Exists is needed
// to tell the two apart.
std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return bytes;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    fclose(file);
    return bytes;
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(nullptr, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Takes the time from g_time and the ids from the caller, so a line written by another thread
// doesn't match.
std::string LinePrefix(const char* module, unsigned long long tick)
{
    return String_Format("%04d-%02d-%02d %02d:%02d:%02d,%s(%04lu-%04lu)<%I64u>", g_time.wYear, g_time.wMonth,
                         g_time.wDay, g_time.wHour, g_time.wMinute, g_time.wSecond, module,
                         GetCurrentProcessId(), GetCurrentThreadId(), tick);
}

// A closing CR LF adds no empty entry, but a leading one does: "\r\na" gives "" and "a".
std::vector<std::string> SplitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(at)); // an unterminated tail shows as its own entry
            break;
        }
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

HANDLE StartAsAnotherProcess(const wchar_t* test)
{
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring command =
        Wstring_Format(L"\"%s\" --gtest_also_run_disabled_tests --gtest_filter=%s", program, test);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return nullptr;
    CloseHandle(started.hThread);
    return started.hProcess;
}

void LogTest::SetUp()
{
    ResetSettings();
    g_tick = 123456789;
    g_fixedDrives = L"C";
    // The third number is the day of the week, so the prefix shows day 15 and the time 09:03:27.
    g_time = SYSTEMTIME{2018, 10, 1, 15, 9, 3, 27, 0};
    g_debugOutput.clear();
    Log_SetSystemHooks(&kFakeHooks);
}

void LogTest::TearDown()
{
    Log_SetSystemHooks(nullptr);
    ResetSettings();
    for (const std::wstring& path : m_created) DeleteFileW(path.c_str());
}

void LogTest::FindLog()
{
    LogLockGuard guard;
    Log_Settings().filePresent = Log_FindLogDrive();
}

std::wstring LogTest::UseLogFile(const wchar_t* name)
{
    m_logPath = Wstring_Format(L"C:\\lvlog_%lu_%s.txt", GetCurrentProcessId(), name);
    DeleteFileW(m_logPath.c_str());
    Remember(m_logPath);
    LogLockGuard guard;
    Log_Settings().logPath = m_logPath;
    Log_Settings().filePresent = 0;
    // Counts as just searched, so a missing file isn't looked for again until a test moves the
    // clock.
    Log_Settings().lastSearchTime = g_tick;
    return m_logPath;
}

} // namespace logtest
