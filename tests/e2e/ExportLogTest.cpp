// Every call of the export sets up the diagnostic log and writes its trace
// lines to C:\LOG_LUMIVEX_NOTIFY.txt when that file exists.
#include "HostHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const wchar_t kLogPath[] = L"C:\\LOG_LUMIVEX_NOTIFY.txt";

class ExportLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        fn_ = LoadNotifyExport();
        ASSERT_NE(nullptr, fn_);
        HANDLE file = CreateFileW(kLogPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
    }
    void TearDown() override { DeleteFileW(kLogPath); }
    LUMIVEX_NOTIFY_FN fn_ = nullptr;
};

TEST_F(ExportLog, TraceLinesAndFilteredBanner)
{
    ByteBuffer out = {};
    EXPECT_EQ(0ull, fn_(5, L"<msgbox id=\"1\"/>", &out));
    EXPECT_EQ(0ull, fn_(UI_PARAM_STYLE_BOX, nullptr, &out));
    EXPECT_EQ(0ull, fn_(UI_PARAM_STYLE_PROGRESS, nullptr, &out));
    EXPECT_EQ(0ull, fn_(UI_PARAM_STYLE_PROGRESS, L"<progress title=\"t\"/>", nullptr));
    EXPECT_EQ(0, out.size);
    EXPECT_EQ(nullptr, out.data);

    const std::string log = ReadFileBytes(kLogPath);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ("\xEF\xBB\xBF", log.substr(0, 3)) << "a new log file starts with the byte-order mark";
    const std::string own = OwnLines(log);
    // Two null documents, one progress call; the level-10 banner never reaches the file.
    size_t failed = 0;
    for (size_t at = own.find(" lvCommonMsgBox Lumivex_Notify],XML Failed\n"); at != std::string::npos;
         at = own.find(" lvCommonMsgBox Lumivex_Notify],XML Failed\n", at + 1))
        ++failed;
    EXPECT_EQ(2u, failed) << own;
    EXPECT_NE(std::string::npos, own.find(" lvCommonMsgBox Lumivex_Notify],UI_PARAM_STYLE_PROGRESS\n")) << own;
    EXPECT_EQ(std::string::npos, own.find("MODULE:LUMIVEX_NOTIFY BUILD")) << own;
}

// A program that holds the log open for writing and shares writing, reading
// and deleting stops none of the export's lines.
TEST_F(ExportLog, AHolderThatSharesWritingStopsNoLine)
{
    HANDLE holder = CreateFileW(kLogPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    for (int i = 0; i < 200; ++i) fn_(5, nullptr, nullptr);
    CloseHandle(holder);
    const std::string own = OwnLines(ReadFileBytes(kLogPath));
    size_t failed = 0;
    for (size_t at = own.find("],XML Failed\n"); at != std::string::npos; at = own.find("],XML Failed\n", at + 1))
        ++failed;
    EXPECT_EQ(200u, failed);
    EXPECT_EQ(std::string::npos, own.find(",dropped ")) << "nothing dropped";
}

} // namespace
