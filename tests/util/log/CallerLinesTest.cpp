// Lines that other utility functions write through the log: their level,
// source, function and text as they reach the file.
#include "LogFixture.h"

#include "file/FileHelper.h"

#include <string>

namespace logtest {
namespace {

class CallerLines : public LogTest {};

TEST_F(CallerLines, EncNameOfAnExtensionOnlyIsLoggedAtInfo)
{
    const std::wstring path = UseLogFile(L"encname");
    WriteBytes(path, "");
    FindLog();

    // Below the info level the failure writes nothing, at the info level one line.
    Log_SetLevel(LOG_LEVEL_INFO - 1);
    EXPECT_EQ(L"", Path_GetEncFileName(L".txt"));
    EXPECT_EQ("", ReadBytes(path));
    Log_SetLevel(LOG_LEVEL_INFO);
    EXPECT_EQ(L"", Path_GetEncFileName(L".txt"));

    const std::vector<std::string> lines = SplitLines(ReadBytes(path));
    ASSERT_EQ(1u, lines.size());
    const std::string& line = lines[0];
    const std::string start = LinePrefix("LOGDEFAULT", 123456789) + "[";
    const std::string end = " FileHelper Path_GetEncFileName],Get temp FileName Fails";
    EXPECT_EQ(0u, line.find(start)) << line;
    ASSERT_GE(line.size(), start.size() + end.size()) << line;
    EXPECT_EQ(line.size() - end.size(), line.rfind(end)) << line;
}

} // namespace
} // namespace logtest
