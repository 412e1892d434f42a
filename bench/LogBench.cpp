// What a log line costs against the least any writer that opens the file per
// line must pay: open for appending, one write of the same bytes, close.
// Rounds alternate the two so that both see the same machine; prints the
// median time per line of each and their ratio. Then the same while another
// process (this program started with --hold) holds the log open for writing
// sharing writes, and while one holds it sharing none, as an editor may,
// checking the line that tells the drops once it lets go.
#include "BenchClock.h"
#include "log/LogHelper.h"
#include "log/LogState.h"
#include "string/WstringHelper.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shares reading, writing and deleting, so another open handle with ordinary access does not block
// it. A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

// The log's last line (or the one `back` lines before its end), with its CR LF.
std::string LastLine(const std::wstring& path, size_t back = 1)
{
    const std::string bytes = ReadAll(path);
    std::vector<size_t> starts(1, 0);
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
        starts.push_back(at + 2);
    if (starts.size() < back + 1) return std::string();
    const size_t from = starts[starts.size() - 1 - back];
    return bytes.substr(from, starts[starts.size() - back] - from);
}

// Mean time per line over one round. The round number goes into the text; the warm-up passes -1.
double LogLinesUs(int lines, int round)
{
    const double start = NowUs();
    for (int i = 0; i < lines; ++i)
        Log_Message(LOG_LEVEL_INFO, "..\\..\\bench\\LogBench.cpp", "LogLinesUs", 42,
                    L"round %d, line %d of the log benchmark", round, i);
    return (NowUs() - start) / lines;
}

// Opens the file anew for each line and expects it to exist already. Returns -1 when an open
// fails, which no real timing can be, and main stops on it.
double FloorLinesUs(const std::wstring& path, const std::string& line, int lines)
{
    const double start = NowUs();
    for (int i = 0; i < lines; ++i) {
        // Append access without general write access makes each write land at the end of the file,
        // with no seek to pay for.
        HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return -1;
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    return (NowUs() - start) / lines;
}

// Another process holding the log open for writing, sharing reading and
// writing, until it is told to let go.
class Holder {
public:
    bool Start(const std::wstring& logPath, bool sharesWriting)
    {
        const std::wstring ready = Wstring_Format(L"LvLogBenchHeld_%lu", GetCurrentProcessId());
        const std::wstring letGo = Wstring_Format(L"LvLogBenchLetGo_%lu", GetCurrentProcessId());
        m_ready = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
        m_letGo = CreateEventW(nullptr, TRUE, FALSE, letGo.c_str());
        wchar_t program[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        std::wstring command = Wstring_Format(L"\"%s\" --hold \"%s\" %s %s %s", program, logPath.c_str(),
                                              ready.c_str(), letGo.c_str(), sharesWriting ? L"rwd" : L"r");
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started = {};
        if (!m_ready || !m_letGo ||
            !CreateProcessW(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
            return false;
        CloseHandle(started.hThread);
        m_process = started.hProcess;
        const HANDLE either[] = {m_ready, m_process};
        return WaitForMultipleObjects(2, either, FALSE, 30000) == WAIT_OBJECT_0;
    }
    void LetGo()
    {
        if (m_letGo) SetEvent(m_letGo);
        if (m_process) WaitForSingleObject(m_process, 30000);
    }
    ~Holder()
    {
        LetGo();
        for (HANDLE h : {m_ready, m_letGo, m_process})
            if (h) CloseHandle(h);
    }

private:
    HANDLE m_ready = nullptr;
    HANDLE m_letGo = nullptr;
    HANDLE m_process = nullptr;
};

// The holding process, sharing reading only or everything; the bench's own
// folder and event names are ASCII.
int Hold(const char* path, const char* ready, const char* letGo, const char* share)
{
    const DWORD mode = std::strcmp(share, "rwd") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                                       : FILE_SHARE_READ;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, mode, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE readyEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
    HANDLE letGoEvent = OpenEventA(SYNCHRONIZE, FALSE, letGo);
    if (file == INVALID_HANDLE_VALUE || !readyEvent || !letGoEvent) return 1;
    SetEvent(readyEvent);
    WaitForSingleObject(letGoEvent, 600000);
    CloseHandle(file);
    return 0;
}

// Empties a file left from before. The handle shares nothing, so it has to be closed before the
// log or the floor opens the file.
bool CreateEmpty(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--hold") == 0) return Hold(argv[2], argv[3], argv[4], argv[5]);
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    const int rounds = small ? 3 : 41;
    const int lines = small ? 50 : 250;

    const std::wstring folder = Wstring_Format(L"C:\\lvlogbench_%lu\\", GetCurrentProcessId());
    const std::wstring logPath = folder + L"LOG_BENCH.txt";
    const std::wstring floorPath = folder + L"floor.txt";
    CreateDirectoryW(folder.c_str(), nullptr);
    // Every way out leaves no folder behind.
    auto finish = [&](int code) {
        DeleteFileW(logPath.c_str());
        DeleteFileW(floorPath.c_str());
        RemoveDirectoryW(folder.c_str());
        return code;
    };
    if (!CreateEmpty(logPath) || !CreateEmpty(floorPath)) {
        std::printf("cannot create the files in %ls\n", folder.c_str());
        return finish(1);
    }
    {
        LogLockGuard guard;
        LogSettings& s = Log_Settings();
        s.logPath = logPath;
        s.moduleName = L"LUMIVEX_NOTIFY";
        s.filePresent = 1;
        s.createFile = 0;
    }

    LogLinesUs(lines, -1); // first lines pay for one-time work
    const std::string line = LastLine(logPath);
    if (line.empty()) {
        std::printf("the log wrote nothing\n");
        return finish(1);
    }
    FloorLinesUs(floorPath, line, lines);

    std::vector<double> logUs, floorUs, ratios;
    for (int r = 0; r < rounds; ++r) {
        const double logged = LogLinesUs(lines, r);
        const double floor = FloorLinesUs(floorPath, line, lines);
        if (floor <= 0) {
            std::printf("the floor's file would not open\n");
            return finish(1);
        }
        logUs.push_back(logged);
        floorUs.push_back(floor);
        ratios.push_back(logged / floor);
    }
    std::printf("line of %u bytes, %d rounds of %d lines\n", static_cast<unsigned>(line.size()), rounds, lines);
    std::printf("Log_Message          %.2f us per line (median of rounds)\n", Median(logUs));
    std::printf("open-append-close    %.2f us per line (median of rounds)\n", Median(floorUs));
    std::printf("ratio to the floor   %.3f (median of the rounds' ratios)\n", Median(ratios));

    // The same rounds while another process holds the log open for writing
    // and shares writing: the lines are written, in turn by the mutex.
    {
        Holder sharing;
        if (!sharing.Start(logPath, true)) {
            std::printf("the holding process did not start\n");
            return finish(1);
        }
        std::vector<double> heldUs, heldRatios;
        for (int r = 0; r < rounds; ++r) {
            const double held = LogLinesUs(lines, r);
            const double floor = FloorLinesUs(floorPath, line, lines);
            heldUs.push_back(held);
            heldRatios.push_back(held / floor);
        }
        std::printf("held sharing writes, Log_Message %.2f us per line, ratio to the floor %.3f\n", Median(heldUs),
                    Median(heldRatios));
    }

    // And while it holds the log sharing no writing: the lines are dropped.
    Holder holder;
    if (!holder.Start(logPath, false)) {
        std::printf("the holding process did not start\n");
        return finish(1);
    }
    const double firstMs = LogLinesUs(1, -2) / 1000; // its turn does not come
    logUs.clear();
    floorUs.clear();
    for (int r = 0; r < rounds; ++r) {
        logUs.push_back(LogLinesUs(lines, r));
        floorUs.push_back(FloorLinesUs(floorPath, line, lines));
    }
    holder.LetGo();
    Log_Message(LOG_LEVEL_INFO, "..\\..\\bench\\LogBench.cpp", "main", 42, L"the log is free again");
    const unsigned held = 1 + static_cast<unsigned>(rounds * lines);
    std::printf("held sharing no writes, first line %.1f ms (its turn did not come)\n", firstMs);
    std::printf("held, Log_Message    %.2f us per line (median of rounds)\n", Median(logUs));
    std::printf("held, floor          %.2f us per line (median of rounds)\n", Median(floorUs));
    const std::string told = LastLine(logPath, 2);
    const std::string expected = String_Format(",dropped %u line(s) since ", held);
    if (told.find(expected) == std::string::npos) {
        std::printf("no line tells the %u lines dropped: %s\n", held, told.c_str());
        return finish(1);
    }
    std::printf("once free:           %s", told.c_str());

    return finish(0);
}
