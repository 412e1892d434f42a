// The message box as a host sees it: a modal box on the calling thread whose
// chosen button comes back as an answer document in the host's buffer.
#include "HostHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The index is the button's position in the document and the number the answer must carry, while
// the control ids run downwards: kButtons[1] is control 1057, and clicking it must answer 1.
const int kButtons[4] = {1058, 1057, 1056, 1055};
// Most cases wait for this control to know that the box is up. Unlike a button it serves for a
// document without buttons too.
const int kIcon = 1054;

// Attributes and body go in as they stand, so a caller must pass text that is already escaped for
// XML.
std::wstring Box(const std::wstring& rootAttrs, const std::wstring& body)
{
    return L"<msgbox " + rootAttrs + L">" + body + L"</msgbox>";
}

std::wstring TwoButtons(int defaultButton = 0)
{
    return L"<infos count=\"2\"><info id=\"0\" value=\"First line\"/><info id=\"1\" value=\"Second line\"/></infos>"
           L"<btns count=\"2\" default=\"" + std::to_wstring(defaultButton) +
           L"\"><btn id=\"0\" value=\"Yes\"/><btn id=\"1\" value=\"No\"/></btns>";
}

// Posted, not sent, so the test does not wait here while the box handles the click; the result has
// to be awaited with Finished. With no such control the handle is null and the message goes to the
// test thread's own queue, so the box stays open and that wait fails.
void Click(HWND box, int controlId) { PostMessageW(GetDlgItem(box, controlId), BM_CLICK, 0, 0); }

// Cuts text after 255 characters and gives an empty string on failure, because the buffer starts
// zeroed. For a window of this process the call is a WM_GETTEXT to the owning thread, so it
// returns only once that thread handles messages.
std::wstring WindowText(HWND hwnd)
{
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return text;
}

// The host's buffer starts with 10 bytes of its own, so the case can tell appending from
// overwriting.
TEST(MsgBox, LayoutAndClickedButtonAnswer)
{
    ExportCall call(UI_PARAM_STYLE_BOX, Box(L"type=\"2\" param=\"80\" title=\"Title\" id=\"42\"", TwoButtons()), true, 10);
    HWND box = call.WaitForWindow(kIcon, 10000);
    ASSERT_NE(nullptr, box);

    RECT r;
    GetWindowRect(box, &r);
    EXPECT_EQ(400, r.right - r.left);
    EXPECT_EQ(160, r.bottom - r.top);
    // Centred on the screen (no parent).
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // One pixel of slack allows for halving an odd remainder: on a screen 1367 wide, 967 / 2 gives
    // 483 where the true middle is 483.5.
    EXPECT_NEAR((sw - 400) / 2, r.left, 1);
    EXPECT_NEAR((sh - 160) / 2, r.top, 1);

    const int expectedX[2] = {80, 240};
    for (int i = 0; i < 2; ++i) {
        RECT b = ChildRect(box, kButtons[i]);
        EXPECT_EQ(expectedX[i], b.left) << i;
        EXPECT_EQ(120, b.top) << i;
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, kButtons[i]))) << i;
        EXPECT_EQ(i == 0 ? L"Yes" : L"No", WindowText(GetDlgItem(box, kButtons[i])));
    }
    // Buttons beyond the document's count must not show. IsWindowVisible is also false for a null
    // handle, so this does not prove that the controls exist.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, kButtons[2])));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, kButtons[3])));
    RECT icon = ChildRect(box, kIcon);
    EXPECT_EQ(17, icon.left);
    EXPECT_EQ(44, icon.top);
    EXPECT_EQ(48, icon.right - icon.left);
    EXPECT_EQ(48, icon.bottom - icon.top);

    // The second button is clicked because the default is 0; an answer that merely repeated the
    // default would fail. In AnswerFor the last argument is 0 for a clicked button and 1 for a
    // time-out.
    Click(box, kButtons[1]);
    ASSERT_TRUE(call.Finished(10000));
    EXPECT_EQ(0ull, call.Result());
    EXPECT_TRUE(call.PrefixIntact());
    EXPECT_EQ(AnswerFor(L"42", 1, 0), call.Answer());
    // The size grows by exactly the length of this answer, 130 for the two-character id "42".
    // Changing the id's length in the document changes this number as well.
    EXPECT_EQ(10 + 130, call.BufferSize());
}

// The step between buttons shrinks with their number: 120 for three and 81 for four. Two buttons,
// 160 apart, are checked in the layout case. The style is UI_PARAM_STYLE_AUTO here, so the module
// also has to open a box for a msgbox root without being told to.
TEST(MsgBox, ButtonPlacementByCount)
{
    const struct { int count; int x[4]; } cases[] = {
        {1, {160}}, {3, {40, 160, 280}}, {4, {40, 121, 202, 283}},
    };
    for (const auto& c : cases) {
        std::wstring btns = L"<btns count=\"" + std::to_wstring(c.count) + L"\">";
        for (int i = 0; i < c.count; ++i) btns += L"<btn id=\"" + std::to_wstring(i) + L"\" value=\"B" + std::to_wstring(i) + L"\"/>";
        btns += L"</btns>";
        ExportCall call(UI_PARAM_STYLE_AUTO, Box(L"id=\"p\"", btns));
        HWND box = call.WaitForWindow(kIcon, 10000);
        ASSERT_NE(nullptr, box);
        // Runs over all four controls, not just those in the document, to see the unused ones
        // hidden. Entries of x past the count are zero and are not read.
        for (int i = 0; i < 4; ++i) {
            HWND b = GetDlgItem(box, kButtons[i]);
            EXPECT_EQ(i < c.count, IsWindowVisible(b) != FALSE) << c.count << " " << i;
            if (i < c.count) {
                EXPECT_EQ(c.x[i], ChildRect(box, kButtons[i]).left) << c.count << " " << i;
                EXPECT_EQ(120, ChildRect(box, kButtons[i]).top);
            }
        }
        // The last button gives the highest answer possible for this count, such as 3 for four
        // buttons.
        Click(box, kButtons[c.count - 1]);
        ASSERT_TRUE(call.Finished(10000));
        EXPECT_EQ(AnswerFor(L"p", c.count - 1, 0), call.Answer());
    }
}

TEST(MsgBox, NullBufferStillShowsAndAnswers)
{
    ExportCall call(UI_PARAM_STYLE_BOX, Box(L"id=\"n\"", TwoButtons()), false);
    HWND box = call.WaitForWindow(kIcon, 10000);
    ASSERT_NE(nullptr, box);
    Click(box, kButtons[0]);
    EXPECT_TRUE(call.Finished(10000));
}

// The default is reduced modulo four into 0 to 3, whatever the number of buttons: 6 gives 2, and
// -1 gives 3, not the -1 that the C++ remainder would yield. The document has one button, so the
// answer can name a button the box does not show. A missing attribute counts as 0.
TEST(MsgBox, TimeoutAnswersWithDefaultModFour)
{
    const struct { const wchar_t* defaultAttr; int button; } cases[] = {
        {L"", 0}, {L" default=\"6\"", 2}, {L" default=\"-1\"", 3},
    };
    for (const auto& c : cases) {
        const std::wstring xml = Box(L"id=\"t\" timeout=\"300\"",
                                     std::wstring(L"<btns count=\"1\"") + c.defaultAttr + L"><btn id=\"0\" value=\"OK\"/></btns>");
        ExportCall call(UI_PARAM_STYLE_BOX, xml);
        // Nobody clicks; the document's 300 ms time-out has to end the call well within this wait.
        ASSERT_TRUE(call.Finished(10000)) << "no time-out";
        EXPECT_EQ(AnswerFor(L"t", c.button, 1), call.Answer()) << c.defaultAttr;
    }
}

// Its time-out answers on time, however long the title and lines: the box
// draws no more of them than its rectangles can show.
TEST(MsgBox, VeryLongTextsAnswerOnTime)
{
    // Measures the whole call, thread and window start included, so the figure is only useful
    // against another run. If the short text takes 400 ms, each long one must stay below 1400 ms.
    auto msToAnswer = [](const std::wstring& title, const std::wstring& line) {
        const std::wstring xml = Box(L"id=\"v\" timeout=\"300\" title=\"" + title + L"\"",
                                     L"<infos count=\"1\"><info id=\"0\" value=\"" + line + L"\"/></infos>"
                                     L"<btns count=\"1\"><btn id=\"0\" value=\"OK\"/></btns>");
        const DWORD start = GetTickCount();
        ExportCall call(UI_PARAM_STYLE_BOX, xml);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this lambda
        // returns the elapsed time.
        EXPECT_TRUE(call.Finished(20000)) << "no answer within 20 s";
        EXPECT_EQ(AnswerFor(L"v", 0, 1), call.Answer());
        return GetTickCount() - start;
    };
    const DWORD shortText = msToAnswer(L"Title", L"A line");
    const DWORD longTitle = msToAnswer(LongText(400000), L"A line");
    const DWORD longLine = msToAnswer(L"Title", LongText(1000000));
    EXPECT_LT(longTitle, shortText + 1000) << "short " << shortText << " ms";
    EXPECT_LT(longLine, shortText + 1000) << "short " << shortText << " ms";
}

// The module decodes the five entities when it reads the id and has to encode them again when it
// writes the answer. A bare quote would end the attribute early and leave the host with a broken
// document.
TEST(MsgBox, IdIsEscapedInTheAnswer)
{
    ExportCall call(UI_PARAM_STYLE_BOX, Box(L"id=\"&quot;&amp;&apos;&lt;&gt;\"", TwoButtons()));
    HWND box = call.WaitForWindow(kIcon, 10000);
    ASSERT_NE(nullptr, box);
    Click(box, kButtons[0]);
    ASSERT_TRUE(call.Finished(10000));
    EXPECT_EQ(AnswerFor(L"&quot;&amp;&apos;&lt;&gt;", 0, 0), call.Answer());
}

// The standard OK box the module shows for a document it cannot use.
struct ErrorBoxSearch {
    // The thread to search for is set by the caller; found stays null when no window matches.
    DWORD thread;
    HWND found;
};

BOOL CALLBACK FindErrorBoxOf(HWND hwnd, LPARAM param)
{
    auto* s = reinterpret_cast<ErrorBoxSearch*>(param);
    // The thread is compared first, so a box that belongs to another call is passed over and no
    // text is requested from unrelated windows.
    if (GetWindowThreadProcessId(hwnd, nullptr) != s->thread || !IsWindowVisible(hwnd)) return TRUE;
    HWND text = GetDlgItem(hwnd, 0xFFFF);
    if (text && WindowText(text) == L"Common MessageBox: XML error") {
        s->found = hwnd;
        // Ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

HWND FindErrorBox(DWORD thread)
{
    ErrorBoxSearch search{thread, nullptr};
    // EnumWindows also returns FALSE when the callback stops it, so its result cannot tell a match
    // from a failure; only search.found is used.
    EnumWindows(FindErrorBoxOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Each body breaks one limit: a line count of 4 or -1, a button count of 0 or 5, a button id of 4,
// a line id of 3. Other cases here show that three lines and four buttons are accepted. The last
// document has a valid body and fails through its type of 1.
TEST(MsgBox, XmlErrorShowsMessageAndGivesNoAnswer)
{
    const wchar_t* bodies[] = {
        L"<infos count=\"4\"/><btns count=\"1\"><btn id=\"0\" value=\"a\"/></btns>",
        L"<infos count=\"-1\"/><btns count=\"1\"><btn id=\"0\" value=\"a\"/></btns>",
        L"<btns count=\"0\"/>",
        L"<btns count=\"5\"/>",
        L"<btns count=\"1\"><btn id=\"4\" value=\"a\"/></btns>",
        L"<infos count=\"1\"><info id=\"3\" value=\"x\"/></infos>",
    };
    std::vector<std::wstring> docs;
    for (auto b : bodies) docs.push_back(Box(L"id=\"e\" timeout=\"500\"", b));
    docs.push_back(Box(L"type=\"1\" id=\"e\" timeout=\"500\"", TwoButtons()));
    for (const auto& doc : docs) {
        ExportCall call(UI_PARAM_STYLE_BOX, doc, true, 10);
        HWND error = nullptr;
        // Stopping when the call ends lets a missing error message fail at once instead of after
        // ten seconds.
        PumpUntil([&] { return (error = FindErrorBox(call.ThreadId())) != nullptr || call.Finished(); }, 10000);
        ASSERT_NE(nullptr, error) << "no error message for " << std::string(doc.begin(), doc.end());
        // IDOK as a command closes the standard box just as its button would, without looking the
        // button up.
        PostMessageW(error, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(call.Finished(10000));
        // Still the 10 bytes the host began with: a refused document appends nothing, not even an
        // empty answer.
        EXPECT_EQ(10, call.BufferSize());
        EXPECT_TRUE(call.PrefixIntact());
    }
}

// Text without any element is not treated as an XML error: the box opens with its frame and icon
// but no button.
TEST(MsgBox, TextWithoutElementsShowsEmptyBox)
{
    ExportCall call(UI_PARAM_STYLE_BOX, L"just text, no markup", true);
    HWND box = call.WaitForWindow(kIcon, 10000);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(nullptr, FindErrorBox(call.ThreadId()));
    for (int id : kButtons) EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, id)));
    // Closed by the system rather than answered: nothing is appended.
    PostMessageW(box, WM_CLOSE, 0, 0);
    ASSERT_TRUE(call.Finished(10000));
    EXPECT_EQ(L"", call.Answer());
}

TEST(MsgBox, FlashGivesTaskbarButtonAndTitleText)
{
    ExportCall call(UI_PARAM_STYLE_BOX, Box(L"id=\"f\" flash=\"1\" title=\"Flashing title\"", TwoButtons()));
    HWND box = call.WaitForWindow(kIcon, 10000);
    ASSERT_NE(nullptr, box);
    // Compares the whole extended style, so one more bit fails the case. WS_EX_APPWINDOW is what
    // puts the window on the taskbar.
    EXPECT_EQ(static_cast<LONG>(WS_EX_APPWINDOW), GetWindowLongW(box, GWL_EXSTYLE));
    // The taskbar button takes its label from the window text, so a title that is only painted
    // would not be enough.
    EXPECT_EQ(L"Flashing title", WindowText(box));
    Click(box, kButtons[0]);
    ASSERT_TRUE(call.Finished(10000));
}

TEST(MsgBox, EnterAndEscapeDoNothing)
{
    ExportCall call(UI_PARAM_STYLE_BOX, Box(L"id=\"k\"", TwoButtons()));
    HWND box = call.WaitForWindow(kIcon, 10000);
    ASSERT_NE(nullptr, box);
    // Both the box and its first button get the keys, because either may hold the focus. They are
    // posted so that they pass through the message loop, where dialog key handling would turn
    // Enter or Escape into a command.
    for (HWND target : {box, GetDlgItem(box, kButtons[0])}) {
        for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
            PostMessageW(target, WM_KEYDOWN, key, 0);
            PostMessageW(target, WM_KEYUP, key, 0);
        }
    }
    PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Waits the full 700 ms and expects the call to be still running; the click below then shows
    // that the box kept working.
    EXPECT_FALSE(call.Finished(700));
    EXPECT_TRUE(IsWindowVisible(box));
    Click(box, kButtons[1]);
    ASSERT_TRUE(call.Finished(10000));
    EXPECT_EQ(AnswerFor(L"k", 1, 0), call.Answer());
}

// Box i has the id "ci" and gets button i clicked, so a mixed-up answer shows in either part: the
// third call must return "c2" with button 2.
TEST(MsgBox, ConcurrentBoxesEachAnswerTheirOwn)
{
    std::vector<std::unique_ptr<ExportCall>> calls;
    const int kCount = 4;
    std::wstring btns = L"<btns count=\"4\">";
    for (int i = 0; i < 4; ++i) btns += L"<btn id=\"" + std::to_wstring(i) + L"\" value=\"B\"/>";
    btns += L"</btns>";
    for (int i = 0; i < kCount; ++i)
        calls.emplace_back(new ExportCall(UI_PARAM_STYLE_BOX, Box(L"id=\"c" + std::to_wstring(i) + L"\"", btns)));
    std::vector<HWND> boxes;
    // All four boxes must be up before the first click, otherwise they would not be open at the
    // same time.
    for (auto& c : calls) {
        boxes.push_back(c->WaitForWindow(kIcon, 10000));
        ASSERT_NE(nullptr, boxes.back());
    }
    for (int i = 0; i < kCount; ++i) Click(boxes[i], kButtons[i]);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(calls[i]->Finished(10000)) << i;
        EXPECT_EQ(AnswerFor(L"c" + std::to_wstring(i), i, 0), calls[i]->Answer());
    }
}

} // namespace

namespace {

HWND WaitPainted(ExportCall& call)
{
    HWND box = call.WaitForWindow(kIcon, 10000);
    // The condition is never true, so this is a plain 600 ms wait that keeps pumping messages and
    // gives the box time to draw. A document with a time-out needs a longer one than this, or the
    // box is gone before its pixels are counted.
    if (box) PumpUntil([] { return false; }, 600);
    return box;
}

TEST(MsgBox, TitleLinesAndIconAreDrawnWhereTheyBelong)
{
    // The icon's rectangle is its place from the layout case: 17 + 48 = 65 and 44 + 48 = 92.
    const RECT titleRect{10, 3, 100, 20}, bodyRect{75, 30, 372, 110}, iconRect{17, 44, 65, 92};
    ExportCall call(UI_PARAM_STYLE_BOX, Box(L"id=\"d\" param=\"80\" title=\"Notice\"", TwoButtons()));
    HWND box = WaitPainted(call);
    ASSERT_NE(nullptr, box);
    const PixelCounts title = CountPixels(box, titleRect), body = CountPixels(box, bodyRect), icon = CountPixels(box, iconRect);
    EXPECT_GT(title.white, 10) << "white title text in the top band";
    EXPECT_GT(body.dark, 40) << "black body lines";
    EXPECT_GT(icon.red, 200) << "the error icon for code 80";
    Click(box, kButtons[0]);
    ASSERT_TRUE(call.Finished(10000));

    // A document without elements: frame only, information icon.
    ExportCall empty(UI_PARAM_STYLE_BOX, L"no markup");
    box = WaitPainted(empty);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(0, CountPixels(box, titleRect).white);
    EXPECT_EQ(0, CountPixels(box, bodyRect).dark);
    const PixelCounts info = CountPixels(box, iconRect);
    EXPECT_GT(info.blue, 200) << "the information icon for any other code";
    EXPECT_EQ(0, info.red);
    PostMessageW(box, WM_CLOSE, 0, 0);
    ASSERT_TRUE(empty.Finished(10000));
}

} // namespace

namespace {

// A host buffer the module cannot append to: the call still returns 0, the
// exception stays inside the module, and the buffer is left as it was.
DWORD WINAPI CallWithBuffer(void* param)
{
    // The buffer belongs to the test and must outlive this thread.
    auto* buffer = static_cast<ByteBuffer*>(param);
    const std::wstring xml = Box(L"id=\"b\" timeout=\"200\"", L"<btns count=\"1\"><btn id=\"0\" value=\"OK\"/></btns>");
    return static_cast<DWORD>(LoadNotifyExport()(UI_PARAM_STYLE_BOX, xml.c_str(), buffer));
}

TEST(MsgBox, BufferFailureStaysInsideTheModule)
{
    LoadNotifyExport();
    // Two sizes that cannot be appended to: a negative one, and one 15 below the largest 32-bit
    // signed value, where adding an answer of over a hundred bytes would overflow.
    for (int32_t badSize : {-6, 0x7FFFFFF0}) {
        unsigned char bytes[16] = "host bytes";
        ByteBuffer buffer = {};
        buffer.data = bytes;
        buffer.size = badSize;
        buffer.capacity = 16;
        HANDLE thread = CreateThread(nullptr, 0, CallWithBuffer, &buffer, 0, nullptr);
        ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(thread, 10000));
        // Starts at 1 so that a failed GetExitCodeThread is not taken for the expected 0.
        DWORD result = 1;
        GetExitCodeThread(thread, &result);
        CloseHandle(thread);
        EXPECT_EQ(0u, result);
        EXPECT_EQ(bytes, buffer.data);
        EXPECT_EQ(badSize, buffer.size);
        EXPECT_EQ(16, buffer.capacity);
        EXPECT_STREQ("host bytes", reinterpret_cast<char*>(bytes));
    }
}

} // namespace

namespace {

// Exactly one colour may pass 200 pixels for each code. Code 48 gives the red icon, as 80 does in
// the drawing case.
TEST(MsgBox, IconByCode)
{
    const RECT iconRect{17, 44, 65, 92};
    const struct { int code; bool red, amber, blue; } cases[] = {
        {32, false, true, false}, {48, true, false, false}, {64, false, false, true},
    };
    for (const auto& c : cases) {
        // The box has no button to click, so its time-out ends the call; 1500 ms leaves room for
        // the 600 ms drawing wait and the count.
        ExportCall call(UI_PARAM_STYLE_BOX, Box(L"id=\"i\" timeout=\"1500\" param=\"" + std::to_wstring(c.code) + L"\"", L""));
        HWND box = WaitPainted(call);
        ASSERT_NE(nullptr, box);
        const PixelCounts seen = CountPixels(box, iconRect);
        EXPECT_EQ(c.red, seen.red > 200) << c.code;
        EXPECT_EQ(c.amber, seen.amber > 200) << c.code;
        EXPECT_EQ(c.blue, seen.blue > 200) << c.code;
        ASSERT_TRUE(call.Finished(10000));
    }
}

TEST(MsgBox, ButtonsAreSearchedForwardFromTheLines)
{
    const struct { const wchar_t* body; bool shown; } cases[] = {
        // Before "infos": not seen.
        {L"<btns count=\"1\"><btn id=\"0\" value=\"a\"/></btns><infos count=\"1\"><info id=\"0\" value=\"x\"/></infos>", false},
        // Without "infos": found anywhere among the root's children.
        {L"<other/><more/><btns count=\"1\"><btn id=\"0\" value=\"a\"/></btns>", true},
        {L"<infos count=\"1\"><info id=\"0\" value=\"x\"/></infos><other/><btns count=\"1\"><btn id=\"0\" value=\"a\"/></btns>", true},
    };
    for (const auto& c : cases) {
        ExportCall call(UI_PARAM_STYLE_BOX, Box(L"id=\"s\" timeout=\"400\"", c.body));
        HWND box = call.WaitForWindow(kIcon, 10000);
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(c.shown, IsWindowVisible(GetDlgItem(box, kButtons[0])) != FALSE) << std::string(c.body, c.body + wcslen(c.body));
        ASSERT_TRUE(call.Finished(10000));
        // The time-out answer is 0 in every case, even where the button was not found and stays
        // hidden.
        EXPECT_EQ(AnswerFor(L"s", 0, 1), call.Answer());
    }
}

TEST(MsgBox, LineCountDecidesTheBodyLines)
{
    // Count 1 shows only line 0; count 3 adds lines 1 and 2 below it.
    const RECT lowerBody{75, 84, 372, 110};
    // Both documents carry all three elements and differ only in the count. With a count of 1 the
    // other two have to be ignored, not refused as an error.
    const std::wstring lines = L"<info id=\"0\" value=\"Line zero\"/><info id=\"1\" value=\"Line one\"/>"
                               L"<info id=\"2\" value=\"Line two\"/>";
    int dark[2] = {};
    const wchar_t* counts[2] = {L"1", L"3"};
    for (int i = 0; i < 2; ++i) {
        ExportCall call(UI_PARAM_STYLE_BOX, Box(L"id=\"l\" timeout=\"1500\"", std::wstring(L"<infos count=\"") + counts[i] + L"\">" + lines + L"</infos>"));
        HWND box = WaitPainted(call);
        ASSERT_NE(nullptr, box);
        dark[i] = CountPixels(box, lowerBody).dark;
        ASSERT_TRUE(call.Finished(10000));
    }
    EXPECT_EQ(0, dark[0]) << "one line is centred in the body, nothing below it";
    EXPECT_GT(dark[1], 40) << "three lines reach the lower part of the body";
}

} // namespace
