// Every call of the export sets up the diagnostic log and writes its trace
// lines to C:\LOG_LUMIVEX_NOTIFY.txt when that file exists.
#include "HostHarness.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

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

// Host threads calling every style at once: every caller gets its own answer
// and every line reaches the file whole.
struct Caller {
    LUMIVEX_NOTIFY_FN fn = nullptr;
    int index = 0;
    std::vector<std::wstring> answers, expected;
    int boxes = 0, nulls = 0;
};

DWORD WINAPI CallEveryStyle(void* arg)
{
    Caller& c = *static_cast<Caller*>(arg);
    const int styles[] = {UI_PARAM_STYLE_AUTO, UI_PARAM_STYLE_BOX, 5, -1};
    for (int round = 0; round < 8; ++round) {
        const int style = styles[(c.index + round) % 4];
        const int button = (c.index + round) % 2;
        const std::wstring id = L"c" + std::to_wstring(c.index) + L"_" + std::to_wstring(round);
        const std::wstring xml = L"<msgbox id=\"" + id + L"\" timeout=\"30\"><btns count=\"2\" default=\"" +
                                 std::to_wstring(button) +
                                 L"\"><btn id=\"0\" value=\"A\"/><btn id=\"1\" value=\"B\"/></btns></msgbox>";
        ByteBuffer out = {};
        c.fn(style < 0 ? UI_PARAM_STYLE_BOX : style, style < 0 ? nullptr : xml.c_str(), &out);
        c.answers.push_back(std::wstring(reinterpret_cast<const wchar_t*>(out.data), out.size / sizeof(wchar_t)));
        if (out.data) HeapFree(GetProcessHeap(), 0, out.data);
        const bool box = style == UI_PARAM_STYLE_AUTO || style == UI_PARAM_STYLE_BOX;
        c.expected.push_back(box ? AnswerFor(id, button, 1) : std::wstring());
        c.boxes += box;
        c.nulls += style < 0;
    }
    return 0;
}

TEST_F(ExportLog, EightCallersAtOnce)
{
    Caller callers[8];
    HANDLE threads[8];
    for (int i = 0; i < 8; ++i) {
        callers[i].fn = fn_;
        callers[i].index = i;
        threads[i] = CreateThread(nullptr, 0, CallEveryStyle, &callers[i], 0, nullptr);
        ASSERT_NE(nullptr, threads[i]);
    }
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(8, threads, TRUE, 60000));
    int boxes = 0, nulls = 0;
    for (int i = 0; i < 8; ++i) {
        CloseHandle(threads[i]);
        EXPECT_EQ(callers[i].expected, callers[i].answers) << "caller " << i;
        boxes += callers[i].boxes;
        nulls += callers[i].nulls;
    }

    const std::string log = ReadFileBytes(kLogPath);
    const std::regex whole(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,LUMIVEX_NOTIFY\(\d{4,}-\d{4,}\)<\d+>\[\d{4,} \w+ \w+\],[^,\[]*)");
    size_t at = log.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < log.size()) {
        const size_t end = log.find("\r\n", at);
        ASSERT_NE(std::string::npos, end) << "unterminated tail: " << log.substr(at);
        const std::string line = log.substr(at, end - at);
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        at = end + 2;
    }
    const std::string own = OwnLines(log);
    auto count = [&own](const char* text) {
        size_t n = 0;
        for (size_t p = own.find(text); p != std::string::npos; p = own.find(text, p + 1)) ++n;
        return static_cast<int>(n);
    };
    EXPECT_EQ(boxes, count(" lvCommonMsgBox Lumivex_Notify],UI_PARAM_STYLE_AUTO UI_PARAM_STYLE_BOX\n"));
    EXPECT_EQ(nulls, count(" lvCommonMsgBox Lumivex_Notify],XML Failed\n"));
}

} // namespace
