/*
 * Checks that concurrent calls of Log_Message leave whole lines in one file. Eight threads write
 * 1000 numbered lines apiece; after they have joined, the file is parsed and the line count, text,
 * order and uniqueness are checked.
 */
#include "LogFixture.h"

#include "string/WstringHelper.h"

#include <set>
#include <thread>

namespace logtest {
namespace {

class LogThreads : public LogTest {};

TEST_F(LogThreads, EightWritersLoseAndInterleaveNoLine)
{
    const int kThreads = 8;
    const int kLines = 1000;
    const std::wstring path = UseLogFile(L"threads");
    WriteBytes(path, "");
    FindLog();

    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            // A long text makes a torn write likely to show.
            const std::wstring padding(200, static_cast<wchar_t>(L'a' + t));
            for (int i = 0; i < kLines; ++i)
                Log_Message(LOG_LEVEL_INFO, "w.cpp", "Writer", 9, L"T%d-%04d-%s", t, i, padding.c_str());
        });
    }
    for (std::thread& w : writers) w.join();

    const std::vector<std::string> lines = SplitLines(ReadBytes(path));
    ASSERT_EQ(static_cast<size_t>(kThreads * kLines), lines.size());
    std::set<std::pair<int, int>> seen;
    std::vector<int> lastOf(kThreads, -1);
    for (const std::string& line : lines) {
        const size_t at = line.find("[0009 w.cpp Writer],T");
        ASSERT_NE(std::string::npos, at) << line;
        int t = -1, i = -1;
        ASSERT_EQ(2, sscanf(line.c_str() + at + 21, "%d-%d", &t, &i)) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // The marker searched for is 21 characters long, with the T at its end. The 6 after it are
        // the thread digit, a dash and four digits, as in 3-0042, so more than 10 threads or 10000
        // lines would shift the tail.
        const std::string tail = line.substr(at + 21 + 6);
        ASSERT_EQ("-" + std::string(200, static_cast<char>('a' + t)), tail) << "torn line";
        EXPECT_GT(i, lastOf[t]) << "lines of one thread out of order";
        lastOf[t] = i;
        seen.insert({t, i});
    }
    EXPECT_EQ(static_cast<size_t>(kThreads * kLines), seen.size());
}

} // namespace
} // namespace logtest
