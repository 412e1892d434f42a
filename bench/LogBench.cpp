// What a log line costs against the least any writer that opens the file per
// line must pay: open for appending, one write of the same bytes, close.
// Rounds alternate the two so that both see the same machine; prints the
// median time per line of each and their ratio.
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

// The log's last line, as the floor writes it.
std::string LastLine(const std::wstring& path)
{
    const std::string bytes = ReadAll(path);
    if (bytes.size() < 2) return std::string();
    // Starts the search three bytes from the end to step over the line's own ending. In
    // "ab\r\ncd\r\n", 8 bytes long, it starts at 5, finds the break at 2 and returns "cd\r\n",
    // with the ending kept so that the floor writes it too.
    const size_t start = bytes.rfind("\r\n", bytes.size() - 3);
    return bytes.substr(start == std::string::npos ? 0 : start + 2);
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
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    // An odd number of rounds gives Median a true middle value: of 41 sorted values it takes index
    // 20, with 20 on either side.
    const int rounds = small ? 3 : 41;
    const int lines = small ? 50 : 250;

    // The process id keeps two runs at the same time out of each other's folder.
    const std::wstring folder = Wstring_Format(L"C:\\lvlogbench_%lu\\", GetCurrentProcessId());
    const std::wstring logPath = folder + L"LOG_BENCH.txt";
    const std::wstring floorPath = folder + L"floor.txt";
    CreateDirectoryW(folder.c_str(), nullptr);
    // Every way out leaves no folder behind.
    auto finish = [&](int code) {
        DeleteFileW(logPath.c_str());
        DeleteFileW(floorPath.c_str());
        // A folder can be removed only when it is empty, so both files are deleted first.
        RemoveDirectoryW(folder.c_str());
        return code;
    };
    // The result of CreateDirectoryW is not needed: a folder that already exists will do, and one
    // that could not be made shows up here.
    if (!CreateEmpty(logPath) || !CreateEmpty(floorPath)) {
        std::printf("cannot create the files in %ls\n", folder.c_str());
        return finish(1);
    }
    {
        // The inner braces end the guard's life before the first Log_Message call below.
        LogLockGuard guard;
        LogSettings& s = Log_Settings();
        s.logPath = logPath;
        s.moduleName = L"LUMIVEX_NOTIFY";
        // Fills in the state by hand instead of calling Log_Init, so the log goes to the bench's
        // own file. The flag agrees with the file CreateEmpty has just made.
        s.filePresent = 1;
        s.createFile = 0;
    }

    LogLinesUs(lines, -1); // first lines pay for one-time work
    // The last warm-up line becomes the floor's text in all rounds, so the floor writes about as
    // many bytes as the log does.
    const std::string line = LastLine(logPath);
    if (line.empty()) {
        std::printf("the log wrote nothing\n");
        return finish(1);
    }
    // Warms up the floor's path as well; the time is dropped.
    FloorLinesUs(floorPath, line, lines);

    std::vector<double> logUs, floorUs, ratios;
    for (int r = 0; r < rounds; ++r) {
        const double logged = LogLinesUs(lines, r);
        const double floor = FloorLinesUs(floorPath, line, lines);
        // Catches the -1 of a failed open, and also a zero that could not be divided by.
        if (floor <= 0) {
            std::printf("the floor's file would not open\n");
            return finish(1);
        }
        logUs.push_back(logged);
        floorUs.push_back(floor);
        // Dividing within a round compares two neighbouring measurements, so a slow spell that
        // hits both cancels out: 30 over 20 us and 60 over 40 us both give 1.5.
        ratios.push_back(logged / floor);
    }
    std::printf("line of %u bytes, %d rounds of %d lines\n", static_cast<unsigned>(line.size()), rounds, lines);
    std::printf("Log_Message          %.2f us per line (median of rounds)\n", Median(logUs));
    std::printf("open-append-close    %.2f us per line (median of rounds)\n", Median(floorUs));
    std::printf("ratio to the floor   %.3f (median of the rounds' ratios)\n", Median(ratios));

    return finish(0);
}
