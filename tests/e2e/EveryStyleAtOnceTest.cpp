// Eight host threads calling every style at once: each caller gets its own
// answer, every document is taken, and every log line reaches the file whole.
#include "HostHarness.h"
#include "PopupHarness.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

const int kRounds = 12;
const int kStyles[] = {UI_PARAM_STYLE_AUTO, UI_PARAM_STYLE_BOX, UI_PARAM_STYLE_NOTIFY, UI_PARAM_STYLE_PROGRESS, 5, -1};

// One per thread: the test sets fn and index before the thread starts, the thread alone fills the
// rest, and the test reads it after the wait, so no lock is needed.
struct Caller {
    LUMIVEX_NOTIFY_FN fn = nullptr;
    int index = 0;
    std::vector<std::wstring> answers, expected;
    int boxes = 0, progress = 0, nulls = 0;
};

// The id goes into each document and names caller and round, so an answer delivered to the wrong
// caller shows up as a mismatch. Styles 5 and -1 fall through to the box document, though the
// caller passes null in place of the latter.
std::wstring DocumentFor(int style, const std::wstring& id, int button)
{
    if (style == UI_PARAM_STYLE_NOTIFY) return NotifyDoc(L"title=\"" + id + L"\"", {L"line of " + id});
    if (style == UI_PARAM_STYLE_PROGRESS)
        return L"<progress title=\"t\"><infos><info id=\"" + id + L"\" value=\"" + id +
               L"\" total=\"4\" finished=\"2\"/></infos></progress>";
    return L"<msgbox id=\"" + id + L"\" timeout=\"30\"><btns count=\"2\" default=\"" + std::to_wstring(button) +
           L"\"><btn id=\"0\" value=\"A\"/><btn id=\"1\" value=\"B\"/></btns></msgbox>";
}

DWORD WINAPI CallEveryStyle(void* arg)
{
    Caller& c = *static_cast<Caller*>(arg);
    for (int round = 0; round < kRounds; ++round) {
        // Twelve rounds over six styles give each caller every style twice, and the index shifts
        // the start so that callers overlap on different styles. Caller 3 in round 4 has sum 7:
        // style entry 1, the box, and button 1.
        const int style = kStyles[(c.index + round) % 6];
        const int button = (c.index + round) % 2;
        const std::wstring id = L"c" + std::to_wstring(c.index) + L"_" + std::to_wstring(round);
        const std::wstring xml = DocumentFor(style, id, button);
        ByteBuffer out = {};
        // The entry -1 is no real style: it stands for a box call with a null document.
        c.fn(style < 0 ? UI_PARAM_STYLE_BOX : style, style < 0 ? nullptr : xml.c_str(), &out);
        // The size is in bytes, hence the division. The text is copied before the buffer, which
        // the caller owns, goes back to the process heap.
        c.answers.push_back(std::wstring(reinterpret_cast<const wchar_t*>(out.data), out.size / sizeof(wchar_t)));
        if (out.data) HeapFree(GetProcessHeap(), 0, out.data);
        const bool box = style == UI_PARAM_STYLE_AUTO || style == UI_PARAM_STYLE_BOX;
        // Only the two box styles answer with text; the other styles and the null document must
        // leave the answer empty.
        c.expected.push_back(box ? AnswerFor(id, button, 1) : std::wstring());
        c.boxes += box;
        c.progress += style == UI_PARAM_STYLE_PROGRESS;
        c.nulls += style < 0;
        // The progress window takes queued documents on its timer in the thread that made it.
        PumpUntil([] { return false; }, 20);
    }
    return 0;
}

TEST(Popup, EightCallersEveryStyleAtOnce)
{
    PopupLog log;
    Caller callers[8];
    HANDLE threads[8];
    for (int i = 0; i < 8; ++i) {
        callers[i].fn = LoadNotifyExport();
        ASSERT_NE(nullptr, callers[i].fn);
        callers[i].index = i;
        threads[i] = CreateThread(nullptr, 0, CallEveryStyle, &callers[i], 0, nullptr);
        ASSERT_NE(nullptr, threads[i]);
    }
    // All eight threads must end within two minutes; after that their counts and answers can be
    // read.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(8, threads, TRUE, 120000));
    int boxes = 0, progress = 0, nulls = 0;
    for (int i = 0; i < 8; ++i) {
        CloseHandle(threads[i]);
        EXPECT_EQ(callers[i].expected, callers[i].answers) << "caller " << i;
        boxes += callers[i].boxes;
        progress += callers[i].progress;
        nulls += callers[i].nulls;
    }
    ASSERT_NE(nullptr, WaitForVisiblePopup(10000)) << "the pop-up road took its documents";

    const std::string text = ReadFileBytes(L"C:\\LOG_LUMIVEX_NOTIFY.txt");
    // The message part accepts anything, so a second log line glued to the first would still
    // match; the separate count of the prefix below catches that.
    const std::regex whole(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,LUMIVEX_NOTIFY\(\d{4,}-\d{4,}\)<\d+>\[\d{4,} [^ \]]+ [^\]]+\],.*)");
    // A UTF-8 byte order mark would make the first line fail the pattern, so it is skipped.
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int lines = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(std::string::npos, end) << "unterminated tail: " << text.substr(at);
        const std::string line = text.substr(at, end - at);
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        EXPECT_EQ(1, Count(line, ",LUMIVEX_NOTIFY(")) << "two lines run together: " << line;
        ++lines;
        at = end + 2;
    }
    // Eight callers make 32 box, 16 progress and 16 null calls, so the file must hold more than 64
    // lines.
    EXPECT_GT(lines, boxes + progress + nulls);
    const std::string own = log.OwnText();
    // Both box styles log the same text, so one count covers them; exact equality shows lost lines
    // as well as doubled ones.
    EXPECT_EQ(boxes, Count(own, " lvCommonMsgBox Lumivex_Notify],UI_PARAM_STYLE_AUTO UI_PARAM_STYLE_BOX\n"));
    EXPECT_EQ(progress, Count(own, " lvCommonMsgBox Lumivex_Notify],UI_PARAM_STYLE_PROGRESS\n"));
    EXPECT_EQ(nulls, Count(own, " lvCommonMsgBox Lumivex_Notify],XML Failed\n"));
}

} // namespace
