// The pop-up notification as a host sees it: a style-1 call returns at once;
// the notification thread of the caller's desktop then shows the document at
// the bottom right of the work area, fading in, holding and fading out.
// Each case runs in a process of its own (the threads live as long as it).
#include "HostHarness.h"
#include "PopupHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The position checks subtract these from the work area, so they are the window's outer size.
const int kWidth = 350, kHeight = 160;

// Under Wine a process that ends while pop-up threads paint can hang in its
// exit (their locks die with them): every case ends the default desktop's
// pop-up threads before the process goes.
class EndPopupsAtExit : public ::testing::Environment {
public:
    void TearDown() override { EndPopupThreads(); }
};
// Registered while statics are initialised, before the tests run. gtest takes ownership of the
// object and deletes it.
const ::testing::Environment* const kEndPopups = ::testing::AddGlobalTestEnvironment(new EndPopupsAtExit);

// The call must return 0 even for documents or desktops the module cannot use, so a failure to
// show has to be found through the windows or the log. An ASSERT in here leaves just this helper,
// not the calling test.
void Notify(const std::wstring& xml)
{
    LUMIVEX_NOTIFY_FN fn = LoadNotifyExport();
    ASSERT_NE(nullptr, fn);
    EXPECT_EQ(0ull, fn(UI_PARAM_STYLE_NOTIFY, xml.c_str(), nullptr));
}

RECT WorkArea()
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Pumps and waits.
void Pause(DWORD ms) { PumpUntil([] { return false; }, ms); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) { return PumpUntil(done, timeoutMs); }

// The pop-up's window rectangle on the screen.
RECT ScreenRect(HWND popup)
{
    RECT r{};
    GetWindowRect(popup, &r);
    return r;
}

// Rows of the rectangle that hold dark (text) pixels.
int DarkRows(HWND popup, const RECT& r)
{
    // Counts strips one pixel high that contain text, which measures the height of the text and so
    // tells one line from two.
    int rows = 0;
    for (int y = r.top; y < r.bottom; ++y)
        if (CountPixels(popup, RECT{r.left, y, r.right, y + 1}).dark > 0) ++rows;
    return rows;
}

TEST(Popup, ReturnsAtOnceThenFadesInHoldsAndFadesOut)
{
    // Made before the first Notify, so that the lines written while the notification thread starts
    // are in the file.
    PopupLog log;
    HWND host = MakeHostWindow();
    ASSERT_EQ(host, GetForegroundWindow());

    const DWORD before = GetTickCount();
    Notify(NotifyDoc(L"type=\"1\" param=\"64\" title=\"Title\" btnname=\"OK\" id=\"7\"", {L"First", L"Second"}));
    // The showing itself takes more than 6 s, so a return within 1 s proves that the call does not
    // wait for it.
    EXPECT_LT(GetTickCount() - before, 1000u);
    for (HWND popup : FindPopups()) EXPECT_FALSE(IsWindowVisible(popup)) << "visible before the call returned";

    HWND popup = WaitForVisiblePopup(5000);
    ASSERT_NE(nullptr, popup);
    const DWORD shownAt = GetTickCount() - before;
    std::vector<PopupFrame> frames = WatchUntilHidden(popup, 15000);
    ASSERT_FALSE(frames.empty());
    ASSERT_FALSE(frames.back().visible) << "still visible after 15 s";
    // Frame times count from the start of the watch, so the time from the call to the first sight
    // of the window is added.
    const DWORD hiddenAt = shownAt + frames.back().ms;
    EXPECT_GT(hiddenAt, 6000u);
    EXPECT_LT(hiddenAt, 9500u);

    // Opacity: steps of 15 up to 255, about 3 s at 255, steps down to 0.
    std::vector<int> changes;
    DWORD fullFrom = 0, fullTo = 0;
    for (const PopupFrame& f : frames) {
        if (!f.visible) continue;
        // 255 is 17 times 15, so steps of 15 land on full opacity without a remainder. A window
        // that is not layered gives -1 and fails here as well.
        EXPECT_EQ(0, f.alpha % 15) << f.alpha << " at " << f.ms;
        // Repeated looks at the same opacity are kept once, so "changes" lists the steps and not
        // the polls.
        if (changes.empty() || changes.back() != f.alpha) changes.push_back(f.alpha);
        if (f.alpha == 255) {
            if (!fullFrom) fullFrom = f.ms;
            fullTo = f.ms;
        }
    }
    ASSERT_FALSE(changes.empty());
    // When 255 was not seen, find returns the end and peak equals the size, which the next
    // assertion catches before peak is used as an index.
    const size_t peak = std::find(changes.begin(), changes.end(), 255) - changes.begin();
    ASSERT_LT(peak, changes.size()) << "never opaque";
    // The watch may miss the first steps, so anything up to the third one, 45, is accepted as the
    // start.
    EXPECT_LE(changes.front(), 45);
    // A full fade has 17 steps. Asking for 10 leaves room for steps that fall between two polls.
    EXPECT_GE(peak, 10u) << "fades in by steps";
    EXPECT_GE(changes.size() - peak, 10u) << "fades out by steps";
    for (size_t i = 1; i < changes.size(); ++i) {
        // Strictly up to the peak and strictly down after it, so a flicker in either fade fails.
        if (i <= peak)
            EXPECT_GT(changes[i], changes[i - 1]);
        else
            EXPECT_LT(changes[i], changes[i - 1]);
    }
    EXPECT_NEAR(3000, static_cast<int>(fullTo - fullFrom), 400);
    EXPECT_EQ(host, GetForegroundWindow()) << "the pop-up took the foreground";

    const std::string own = log.OwnText();
    // Matched byte for byte, odd spellings included, so a change to the module's log text has to
    // be made here too. Lines that end in 0x stop there because the pointer behind it differs from
    // run to run. Their order in the log is not checked.
    for (const char* line : {
             "lvCommonMsgBox CLvCommonMsgBox::GetCurrentDesktopGuid],GetCurrentDesktopGuid = "
             "00000000-00000000-00000000-00000000 \n",
             "lvCommonMsgBox CLvCommonMsgBox::PopNotifyInfo],CreateNotifyThread DesktopGudi = "
             "00000000-00000000-00000000-00000000\n",
             "lvCommonMsgBox CLvCommonMsgBox::CreateNotifyThread],AfxBeginThread pUIThread = 0x",
             "lvCommonMsgBox CLvCommonMsgBox::CreateNotifyThread], m_mapUIThread.size() = 1\n",
             "lvCommonMsgBox CLvCommonMsgBox::PopNotifyInfo],CreateNotifyThread CreateDefaultDesktop 1\n",
             "LumivexNotifyThread CLumivexNotifyThread::InitInstance],CLumivexNotifyThread InitInstance\n",
             "LumivexNotifyThread CLumivexNotifyThread::InitInstance],m_pNotifyDlg = 0x",
             "NotifyDlg CNotifyDlg::OnInitDialog],OnInitDialog OK\n"})
        EXPECT_TRUE(Contains(own, line)) << line << "\n" << own;
    EXPECT_FALSE(Contains(own, "XML error")) << own;
}

TEST(Popup, GeometryStylesAndControls)
{
    Notify(NotifyDoc(L"type=\"1\" title=\"T\" btnname=\"Go\"", {L"line"}));
    HWND popup = WaitForVisiblePopup(5000);
    ASSERT_NE(nullptr, popup);
    const RECT work = WorkArea(), r = ScreenRect(popup);
    EXPECT_EQ(kWidth, r.right - r.left);
    EXPECT_EQ(kHeight, r.bottom - r.top);
    // 5 pixels from the right edge and 2 from the bottom. With a work area of 1920 by 1040 the
    // window stands at 1565, 878.
    EXPECT_EQ(work.right - kWidth - 5, r.left);
    EXPECT_EQ(work.bottom - kHeight - 2, r.top);
    const LONG ex = GetWindowLongW(popup, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(ex & WS_EX_LAYERED);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);

    const RECT close = ChildRect(popup, kPopupClose), button = ChildRect(popup, kPopupButton);
    // 350 - 54 puts the close button at 296.
    EXPECT_EQ(kWidth - 54, close.left);
    EXPECT_EQ(1, close.top);
    EXPECT_EQ(L"close", ControlText(popup, kPopupClose)) << "its name for screen readers";
    EXPECT_FALSE(DrawsItsText(GetDlgItem(popup, kPopupClose))) << "the close button shows its image only";
    EXPECT_EQ(150, button.left);
    EXPECT_EQ(121, button.top);
    EXPECT_EQ(L"Go", ControlText(popup, kPopupButton));
    EXPECT_TRUE(ControlVisible(popup, kPopupButton));
    const RECT icon = ChildRect(popup, kPopupIcon);
    EXPECT_EQ((RECT{17, 54, 65, 102}.left), icon.left);
    EXPECT_EQ(54, icon.top);
    EXPECT_EQ(48, icon.right - icon.left);
    EXPECT_EQ(48, icon.bottom - icon.top);
    // The link control is hidden, yet it exists with its caption and place, which the checks below
    // pin down.
    EXPECT_FALSE(ControlVisible(popup, kPopupLink));
    EXPECT_EQ(L"查看历史记录", ControlText(popup, kPopupLink));
    const RECT link = ChildRect(popup, kPopupLink);
    EXPECT_EQ(42, link.left);
    EXPECT_EQ(125, link.top);
}

TEST(Popup, QueuedDocumentsOldestFirstAndCloseShowsTheNext)
{
    // All three are queued before the first is waited for. The button caption carries the
    // document's name, so a showing can be told by its caption.
    for (const wchar_t* name : {L"one", L"two", L"three"})
        Notify(NotifyDoc(std::wstring(L"type=\"1\" btnname=\"") + name + L"\"", {name}));
    HWND popup = WaitForVisiblePopup(5000);
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(L"one", ControlText(popup, kPopupButton));

    // Begun while "one" is up, so "one" is phases[0], "two" phases[1] and "three" phases[2].
    PhaseWatch watch(popup);
    // Refers to the vector and not to an element, so it stays valid while phases are added.
    const auto& phases = watch.phases;

    // "two" follows once "one" has faded out, from transparent.
    ASSERT_TRUE(watch.Until([&] { return phases.size() >= 2; }, 12000));
    // More than 5 s shows that "one" ran its full course and was not pushed out by the waiting
    // documents.
    EXPECT_GT(phases[0].hiddenMs, 5000u) << "one faded out";
    EXPECT_EQ(L"two", phases[1].caption);
    EXPECT_LT(phases[1].shownMs - phases[0].hiddenMs, 300u);
    EXPECT_LE(phases[1].firstAlpha, 30);

    // Closed during its hold: hidden at once, "three" within a poll or so.
    ASSERT_TRUE(watch.Until([&] { return PopupAlpha(popup) == 255; }, 5000));
    const DWORD clickedAt = GetTickCount();
    ClickControl(popup, kPopupClose);
    ASSERT_TRUE(watch.Until([&] { return phases.size() >= 3; }, 2000));
    EXPECT_LT(GetTickCount() - clickedAt, 300u);
    EXPECT_NE(0u, phases[1].hiddenMs);
    EXPECT_EQ(L"three", phases[2].caption);
    EXPECT_LT(phases[2].shownMs - phases[1].hiddenMs, 200u);
    // If the window were shown before its opacity was reset, the first sample would read 255.
    EXPECT_LE(phases[2].firstAlpha, 30) << "no flash of the closed one's opacity";

    ClickControl(popup, kPopupClose);
    ASSERT_TRUE(watch.Until([&] { return phases[2].hiddenMs != 0; }, 1000));
    // This wait is meant to run out: it gives an unexpected fourth showing half a second to
    // appear.
    watch.Until([] { return false; }, 500);
    EXPECT_EQ(3u, phases.size()) << "the queue is empty";
    // The three documents went through one window, which stays in place between them.
    EXPECT_EQ(1u, FindPopups().size());
}

// A title far longer than the window shows costs no time: the pop-up keeps
// its own show time, and the next one follows it at once.
TEST(Popup, VeryLongTitleDoesNotHoldUpTheNext)
{
    const DWORD before = GetTickCount();
    Notify(NotifyDoc(L"type=\"1\" btnname=\"long\" title=\"" + LongText(1000000) + L"\"", {L"x"}));
    Notify(NotifyDoc(L"type=\"1\" btnname=\"short\" title=\"Short\"", {L"y"}));
    HWND popup = WaitForVisiblePopup(5000);
    ASSERT_NE(nullptr, popup);
    const DWORD watchFrom = GetTickCount() - before;
    PhaseWatch watch(popup);
    const auto& phases = watch.phases;
    ASSERT_TRUE(watch.Until([&] { return phases.size() >= 2; }, 15000)) << "the second not shown within 15 s";
    EXPECT_EQ(L"long", phases[0].caption);
    EXPECT_EQ(L"short", phases[1].caption);
    EXPECT_LT(watchFrom + phases[0].hiddenMs, 9500u) << "the long one's own show time";
    EXPECT_LT(phases[1].shownMs - phases[0].hiddenMs, 1000u);
    EXPECT_TRUE(watch.Until([&] { return phases[1].hiddenMs != 0; }, 12000));
}

TEST(Popup, PointerHoldsThePopup)
{
    PointerTo(0, 0);
    Notify(NotifyDoc(L"type=\"1\" title=\"Hold\" btnname=\"OK\"", {L"line"}));
    HWND popup = WaitForVisiblePopup(5000);
    ASSERT_NE(nullptr, popup);
    const RECT r = ScreenRect(popup);

    // Into a free spot of the window while it fades in: opaque until it leaves.
    ASSERT_TRUE(WaitUntil([&] { return PopupAlpha(popup) >= 60; }, 3000));
    // Together with the line above this pins the moment to the fade-in, between 60 and 255.
    ASSERT_LT(PopupAlpha(popup), 255);
    PointerTo(r.left + 200, r.top + 60);
    Pause(50);
    // A second small move, so that the window gets movement while the pointer is already inside
    // it.
    PointerTo(r.left + 202, r.top + 62);
    ASSERT_TRUE(WaitUntil([&] { return PopupAlpha(popup) == 255; }, 1000));
    Pause(5000); // longer than fade-in and hold together
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(255, PopupAlpha(popup));
    PointerTo(0, 0);
    std::vector<PopupFrame> frames = WatchUntilHidden(popup, 5000);
    EXPECT_FALSE(frames.back().visible) << "fades out once the pointer left";
    // Leaving must start a fade-out, not hide the window at once, so the end may not come too
    // early.
    EXPECT_GT(frames.back().ms, 1500u);

    // A pointer resting on the button during the fade-out halts it at full opacity.
    Notify(NotifyDoc(L"type=\"1\" title=\"Again\" btnname=\"OK\"", {L"line"}));
    // The window is hidden between documents but not replaced, so the handle and the rectangle
    // from above still hold.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(popup) != FALSE; }, 3000));
    // Full opacity has to be seen first: a value below 255 would otherwise also fit the fade-in,
    // and the next line could not tell that the fade-out began.
    ASSERT_TRUE(WaitUntil([&] { return PopupAlpha(popup) == 255; }, 4000));
    ASSERT_TRUE(WaitUntil([&] { return PopupAlpha(popup) < 255; }, 5000)) << "the fade-out began";
    const RECT button = ChildRect(popup, kPopupButton);
    // ChildRect is relative to the pop-up, so its corner is added to get screen coordinates. With
    // the button at 150, 121 the pointer goes to 160, 129 inside the window.
    PointerTo(r.left + button.left + 10, r.top + button.top + 8);
    Pause(50);
    PointerTo(r.left + button.left + 12, r.top + button.top + 9);
    ASSERT_TRUE(WaitUntil([&] { return PopupAlpha(popup) == 255; }, 1000));
    Pause(3000);
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(255, PopupAlpha(popup));
    PointerTo(0, 0);
    frames = WatchUntilHidden(popup, 5000);
    EXPECT_FALSE(frames.back().visible) << "fades out again once the pointer left the button";

    // The same on the close button; then a real click on it hides the pop-up
    // at once and the next document shows under the resting pointer. Once
    // the pointer leaves, that one fades out too.
    Notify(NotifyDoc(L"type=\"1\" btnname=\"A\""));
    Notify(NotifyDoc(L"type=\"1\" btnname=\"B\""));
    // Opacity can be read from a hidden window too, so the one left by the previous showing must
    // not count; hence the additional question for visibility.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(popup) && PopupAlpha(popup) == 255; }, 4000));
    ASSERT_TRUE(WaitUntil([&] { return PopupAlpha(popup) < 255; }, 5000)) << "the fade-out began";
    const RECT close = ChildRect(popup, kPopupClose);
    PointerTo(r.left + close.left + 8, r.top + close.top + 6);
    Pause(50);
    PointerTo(r.left + close.left + 9, r.top + close.top + 7);
    ASSERT_TRUE(WaitUntil([&] { return PopupAlpha(popup) == 255; }, 1000));
    Pause(1500);
    EXPECT_EQ(255, PopupAlpha(popup)) << "held by the close button";
    // Begun before the click, so that "A" is phases[0] and the showing after it is phases[1]. The
    // click lands on the close button because the pointer still rests there.
    PhaseWatch watch(popup);
    PointerClick();
    ASSERT_TRUE(watch.Until([&] { return watch.phases.size() >= 2; }, 2000));
    EXPECT_EQ(L"B", watch.phases[1].caption);
    PointerTo(0, 0);
    EXPECT_TRUE(watch.Until([&] { return watch.phases[1].hiddenMs != 0; }, 10000))
        << "fades out once the pointer left the close button";
}

TEST(Popup, DocumentTable)
{
    PopupLog log;
    PointerTo(0, 0);
    // The body area starts at 74, right of the icon's edge at 65, so dark icon pixels do not count
    // as text rows.
    const RECT titleRect{10, 3, 250, 20}, bodyRect{74, 35, 330, 110}, iconRect{17, 54, 65, 102};
    const std::wstring three = L"<infos count=\"3\"><info id=\"0\" value=\"x\"/><info id=\"2\" value=\"z\"/></infos>";
    enum Icon { kAny, kRed, kAmber, kBlue };
    // A row gives the document and what must be visible for it. Some results are easy to miss: an
    // empty first line leaves the body blank although a second one follows, a later btn value wins
    // over an earlier one and over "btnname", and a refused button list leaves the caption from
    // "btnname" in place.
    const struct Case {
        std::wstring doc;
        bool title;
        int bodyLines; // 0, 1 or 2
        const wchar_t* caption; // null: the button is hidden
        Icon icon;
    } cases[] = {
        // The first one's type is not 1: logged, shown all the same.
        {NotifyDoc(L"type=\"2\" param=\"80\" title=\"A\"", {L"x", L"y"}), true, 2, nullptr, kRed},
        {NotifyDoc(L"type=\"1\" param=\"32\"", {L"x"}), false, 1, nullptr, kAmber},
        {NotifyDoc(L"type=\"1\" param=\"64\"", {L"", L"y"}), false, 0, nullptr, kBlue},
        {L"<notify type=\"1\" title=\"T\">" + three + L"</notify>", true, 2, nullptr, kAny},
        {NotifyDoc(L"type=\"1\" title=\"T\""), true, 0, nullptr, kAny},
        {NotifyDoc(L"type=\"1\" btnname=\"OK\"", {L"x"}), false, 1, L"OK", kAny},
        {NotifyDoc(L"type=\"1\" btnname=\"OK\"", {L"x"}, L"<btns count=\"1\"><btn value=\"A\"/><btn value=\"B\"/></btns>"),
         false, 1, L"B", kAny},
        // Refused: what was read before the refusal is shown.
        {NotifyDoc(L"type=\"1\" title=\"T\" btnname=\"Keep\"", {L"x"}, L"<btns count=\"2\"><btn value=\"A\"/></btns>"),
         true, 1, L"Keep", kAny},
        {L"<notify type=\"1\" title=\"T\"><infos count=\"4\"><info id=\"0\" value=\"x\"/></infos></notify>", true, 0,
         nullptr, kAny},
        {L"<notify type=\"1\"><infos count=\"2\"><info id=\"0\" value=\"x\"/><info id=\"3\" value=\"y\"/></infos></notify>",
         false, 1, nullptr, kAny},
        {L"no markup at all", false, 0, nullptr, kAny},
    };
    HWND popup = nullptr;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        Notify(c.doc);
        ASSERT_TRUE(WaitUntil([&] {
            // Looked up at every poll, because for the first document the window does not exist
            // yet when the call returns.
            popup = FindPopups().empty() ? nullptr : FindPopups().front();
            return popup && IsWindowVisible(popup);
        }, 5000)) << i;
        Pause(300); // painted
        EXPECT_EQ(c.title, CountPixels(popup, titleRect).white > 5) << i;
        const int rows = DarkRows(popup, bodyRect);
        if (c.bodyLines == 0) {
            EXPECT_EQ(0, rows) << i;
        }
        if (c.bodyLines == 1) {
            // One line of text covers 5 to 10 rows and two cover at least 12, so the ranges do not
            // overlap.
            EXPECT_TRUE(rows > 4 && rows < 11) << i << ": " << rows;
        } else if (c.bodyLines == 2) {
            EXPECT_GE(rows, 12) << i;
        }
        EXPECT_EQ(c.caption != nullptr, ControlVisible(popup, kPopupButton)) << i;
        if (c.caption) {
            EXPECT_EQ(c.caption, ControlText(popup, kPopupButton)) << i;
        }
        EXPECT_FALSE(ControlVisible(popup, kPopupLink)) << i;
        const PixelCounts icon = CountPixels(popup, iconRect);
        // kAny means that the row makes no statement about the icon, so its colours are not
        // checked.
        if (c.icon != kAny) {
            EXPECT_EQ(c.icon == kRed, icon.red > 200) << i;
            EXPECT_EQ(c.icon == kAmber, icon.amber > 200) << i;
            EXPECT_EQ(c.icon == kBlue, icon.blue > 200) << i;
        }
        // Closing each document before the next one is sent keeps the queue empty, so what shows
        // next belongs to the next row.
        ClickControl(popup, kPopupClose);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(popup); }, 1000)) << i;
    }
    // The line names OnInitDialog, which runs once for a window, so the document with the wrong
    // type has to stay first in the table. The later refused documents do not add to this count.
    EXPECT_EQ(1, Count(log.OwnText(), "NotifyDlg CNotifyDlg::OnInitDialog],Common MessageBox: XML error\n"));
}

TEST(Popup, SecondDesktopAndLetterCase)
{
    HDESK seven = CreateDesktopW(L"SafeDesktopName_7", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_NE(nullptr, seven);
    HDESK nine = CreateDesktopW(L"SafeDesktopName_9", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_NE(nullptr, nine);
    // Record 3 names desktop 7; record 9 holds a GUID that fills all 128 units.
    const std::string longGuid = "L" + std::string(129, 'g');
    // Records are written as GUID=number and separated by semicolons, and the number picks the
    // desktop: 7 leads to SafeDesktopName_7. The long GUID has 130 characters, two more than 128.
    SetDoubleControl("ANVELO_SECURE_DESKTOPS", ("R0=1;R1=2;R2=3;GUID-SEVEN=7;R4=4;R5=5;R6=6;R7=7;R8=8;" + longGuid + "=9").c_str());
    // Taken before the first Notify, so the counts below rise by one for each notification thread.
    const size_t threads = ThreadCountOfThisProcess();

    // Sets the GUID the library reports as the current desktop at the next call.
    SetDoubleControl("ANVELO_TEXT", "GUID-SEVEN");
    Notify(NotifyDoc(L"type=\"1\" btnname=\"first\""));
    HWND popup = WaitForVisiblePopup(5000, seven);
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(L"first", ControlText(popup, kPopupButton));
    EXPECT_TRUE(FindPopups().empty()) << "nothing on the default desktop";
    EXPECT_EQ(threads + 1, ThreadCountOfThisProcess());

    // Another letter case is another map entry: a second thread on the same desktop.
    SetDoubleControl("ANVELO_TEXT", "guid-seven");
    Notify(NotifyDoc(L"type=\"1\" btnname=\"second\""));
    // FindPopups counts hidden windows too, so this holds whether or not the second pop-up is
    // already showing.
    EXPECT_TRUE(WaitUntil([&] { return FindPopups(seven).size() == 2; }, 5000));
    EXPECT_EQ(threads + 2, ThreadCountOfThisProcess());

    SetDoubleControl("ANVELO_TEXT", longGuid.c_str());
    Notify(NotifyDoc(L"type=\"1\" btnname=\"third\""));
    HWND onNine = WaitForVisiblePopup(5000, nine);
    ASSERT_NE(nullptr, onNine) << "record 9 matched within 128 units";
    EXPECT_EQ(L"third", ControlText(onNine, kPopupButton));
    EXPECT_EQ(threads + 3, ThreadCountOfThisProcess());
    EXPECT_TRUE(FindPopups().empty());

    // Every desktop served so far got every later document, in call order.
    PhaseWatch watch(popup);
    for (const wchar_t* next : {L"second", L"third"}) {
        // Remembered before the click, so that the wait ends with a new showing and not with one
        // already recorded.
        const size_t before = watch.phases.size();
        ClickControl(popup, kPopupClose);
        ASSERT_TRUE(watch.Until([&] { return watch.phases.size() > before; }, 2000)) << next;
        EXPECT_EQ(next, watch.phases.back().caption);
    }
    // As at every case's end for the default desktop (see EndPopupsAtExit).
    EXPECT_TRUE(EndPopupThreads(seven));
    EXPECT_TRUE(EndPopupThreads(nine));
}

TEST(Popup, QuitEndsTheThreadAndTheNextCallStartsAnother)
{
    Notify(NotifyDoc(L"type=\"1\" btnname=\"before\""));
    HWND popup = WaitForVisiblePopup(5000);
    ASSERT_NE(nullptr, popup);
    // Includes the pop-up's thread: the count must fall by one after the quit and come back to
    // this value once the next call has started a new thread.
    const size_t threads = ThreadCountOfThisProcess();
    // While it fades in: the pop-up and its window go, the thread ends.
    ASSERT_TRUE(PostThreadMessageW(GetWindowThreadProcessId(popup, nullptr), WM_QUIT, 0, 0));
    // Window and thread are both waited for, since the window is gone a little before the thread
    // has ended.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(popup) && ThreadCountOfThisProcess() == threads - 1; }, 3000));

    Notify(NotifyDoc(L"type=\"1\" btnname=\"after\""));
    HWND next = WaitForVisiblePopup(5000);
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(L"after", ControlText(next, kPopupButton));
    EXPECT_EQ(threads, ThreadCountOfThisProcess());
}

TEST(Popup, UnopenableDesktopLeavesNothingBehind)
{
    PopupLog log;
    // No record for the first GUID; a record without its desktop for the second.
    SetDoubleControl("ANVELO_SECURE_DESKTOPS", "GONE=5");
    SetDoubleControl("ANVELO_TEXT", "NO-RECORD");
    // The first call may load or open things that stay for good, so it is made before the baseline
    // counts are taken. It also adds one line to the log counts below.
    Notify(NotifyDoc(L"type=\"1\" title=\"warm-up\""));
    const size_t threads = ThreadCountOfThisProcess();
    const DWORD handles = HandleCountOfThisProcess();
    // The library names the two in turn.
    SetDoubleControl("ANVELO_TEXT_CYCLE", "GONE;NO-RECORD");
    // With the two GUIDs in turn, the 50 calls are 25 for GONE and 25 for NO-RECORD.
    for (int i = 0; i < 50; ++i) Notify(NotifyDoc(L"type=\"1\" title=\"lost\""));
    // Gives a thread started by mistake the time to appear before the counts are compared.
    Pause(300);
    EXPECT_EQ(threads, ThreadCountOfThisProcess());
    // Compared for equality after 50 calls, so even one handle left per call would stand out
    // clearly.
    EXPECT_EQ(handles, HandleCountOfThisProcess());
    EXPECT_TRUE(FindPopups().empty());
    const std::string own = log.OwnText();
    // 50 calls and the warm-up make 51 failures. The warm-up named NO-RECORD, hence 26 of those
    // against 25 for GONE.
    EXPECT_EQ(51, Count(own, "CLvCommonMsgBox::CreateNotifyThread],OpenDesktop failed\n"));
    EXPECT_EQ(25, Count(own, "GetCurrentDesktopGuid = GONE \n"));
    EXPECT_EQ(26, Count(own, "GetCurrentDesktopGuid = NO-RECORD \n"));
}

// Run from a copy of the installation whose skin lacks msg-tl.bmp.
TEST(PopupNoSkin, MessageBoxAndPopupWorkAndTheMissingFileIsLogged)
{
    // A relative path, so the test has to run with the altered copy as its current directory. In a
    // complete installation it stops here instead of passing without testing anything.
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"ui\\msgbox\\msg-tl.bmp"));
    PopupLog log;
    {
        ExportCall box(UI_PARAM_STYLE_BOX, L"<msgbox id=\"s\" timeout=\"1500\"><btns count=\"2\" default=\"1\">"
                                           L"<btn id=\"0\" value=\"Yes\"/><btn id=\"1\" value=\"No\"/></btns></msgbox>");
        // Expected and not asserted, so the answer is still checked when the window was missed.
        EXPECT_NE(nullptr, box.WaitForWindow(kPopupIcon, 10000)) << "the box is not shown";
        ASSERT_TRUE(box.Finished(10000));
        EXPECT_EQ(AnswerFor(L"s", 1, 1), box.Answer());
        EXPECT_FALSE(box.QuitLeft()) << "the host's loop would end";
    }

    Notify(NotifyDoc(L"type=\"1\" title=\"no corner\"", {L"line"}));
    HWND popup = WaitForVisiblePopup(5000);
    ASSERT_NE(nullptr, popup);
    std::vector<PopupFrame> frames = WatchUntilHidden(popup, 15000);
    // Starts at 0, so the -1 of a window that is not layered does not count. Reaching 255 shows
    // that the fade works without the corner image.
    int top = 0;
    for (const PopupFrame& f : frames) top = std::max(top, f.alpha);
    EXPECT_EQ(255, top);
    EXPECT_FALSE(frames.back().visible);

    // One line for each window that loaded the frame, naming the file.
    const std::string own = log.OwnText();
    EXPECT_EQ(2, Count(own, "skin part not loaded: ")) << own;
    EXPECT_EQ(2, Count(own, "ui\\msgbox\\msg-tl.bmp\n")) << own;
}

TEST(Popup, FreeLibraryRightAfterTheCall)
{
    // Loads the module directly and not through LoadNotifyExport, so the reference given back
    // below is the one taken here.
    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    ASSERT_NE(nullptr, dll);
    auto fn = reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify"));
    ASSERT_NE(nullptr, fn);
    // The document is a temporary that dies with this statement, while the pop-up shows later. The
    // module therefore cannot go on reading the caller's string after the call.
    fn(UI_PARAM_STYLE_NOTIFY, NotifyDoc(L"type=\"1\" title=\"Bye\"", {L"line"}).c_str(), nullptr);
    EXPECT_TRUE(FreeLibrary(dll));
    // The pop-up thread keeps running the module's code: it stays loaded and
    // shows the notification to its end.
    HWND popup = WaitForVisiblePopup(5000);
    ASSERT_NE(nullptr, popup);
    // GetModuleHandleW takes no reference of its own, so the check does not itself keep the module
    // loaded.
    EXPECT_NE(nullptr, GetModuleHandleW(L"LumivexNotify.dll"));
    std::vector<PopupFrame> frames = WatchUntilHidden(popup, 15000);
    // After its last document the window is hidden and not destroyed, so the handle stays valid.
    EXPECT_TRUE(IsWindow(popup));
    EXPECT_GT(frames.back().ms, 5000u);
    EXPECT_FALSE(frames.back().visible);
}

} // namespace
