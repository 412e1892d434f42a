// The pop-up notification as a host sees it: a style-1 call returns at once;
// the notification thread of the caller's desktop then shows the document at
// the bottom right of the work area, fading in, holding and fading out.
// Each case runs in a process of its own (the threads live as long as it).
#include "HostHarness.h"
#include "PopupHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const int kWidth = 350, kHeight = 160;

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

TEST(Popup, ReturnsAtOnceThenFadesInHoldsAndFadesOut)
{
    PopupLog log;
    HWND host = MakeHostWindow();
    ASSERT_EQ(host, GetForegroundWindow());

    const DWORD before = GetTickCount();
    Notify(NotifyDoc(L"type=\"1\" param=\"64\" title=\"Title\" btnname=\"OK\" id=\"7\"", {L"First", L"Second"}));
    EXPECT_LT(GetTickCount() - before, 1000u);
    for (HWND popup : FindPopups()) EXPECT_FALSE(IsWindowVisible(popup)) << "visible before the call returned";

    HWND popup = WaitForVisiblePopup(5000);
    ASSERT_NE(nullptr, popup);
    const DWORD shownAt = GetTickCount() - before;
    std::vector<PopupFrame> frames = WatchUntilHidden(popup, 15000);
    ASSERT_FALSE(frames.empty());
    ASSERT_FALSE(frames.back().visible) << "still visible after 15 s";
    const DWORD hiddenAt = shownAt + frames.back().ms;
    EXPECT_GT(hiddenAt, 6000u);
    EXPECT_LT(hiddenAt, 9500u);

    // Opacity: steps of 15 up to 255, about 3 s at 255, steps down to 0.
    std::vector<int> changes;
    DWORD fullFrom = 0, fullTo = 0;
    for (const PopupFrame& f : frames) {
        if (!f.visible) continue;
        EXPECT_EQ(0, f.alpha % 15) << f.alpha << " at " << f.ms;
        if (changes.empty() || changes.back() != f.alpha) changes.push_back(f.alpha);
        if (f.alpha == 255) {
            if (!fullFrom) fullFrom = f.ms;
            fullTo = f.ms;
        }
    }
    ASSERT_FALSE(changes.empty());
    const size_t peak = std::find(changes.begin(), changes.end(), 255) - changes.begin();
    ASSERT_LT(peak, changes.size()) << "never opaque";
    EXPECT_LE(changes.front(), 45);
    EXPECT_GE(peak, 10u) << "fades in by steps";
    EXPECT_GE(changes.size() - peak, 10u) << "fades out by steps";
    for (size_t i = 1; i < changes.size(); ++i) {
        if (i <= peak)
            EXPECT_GT(changes[i], changes[i - 1]);
        else
            EXPECT_LT(changes[i], changes[i - 1]);
    }
    EXPECT_NEAR(3000, static_cast<int>(fullTo - fullFrom), 400);
    EXPECT_EQ(host, GetForegroundWindow()) << "the pop-up took the foreground";

    const std::string own = log.OwnText();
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

TEST(Popup, FreeLibraryRightAfterTheCall)
{
    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    ASSERT_NE(nullptr, dll);
    auto fn = reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify"));
    ASSERT_NE(nullptr, fn);
    fn(UI_PARAM_STYLE_NOTIFY, NotifyDoc(L"type=\"1\" title=\"Bye\"", {L"line"}).c_str(), nullptr);
    EXPECT_TRUE(FreeLibrary(dll));
    // The pop-up thread keeps running the module's code: it stays loaded and
    // shows the notification to its end.
    HWND popup = WaitForVisiblePopup(5000);
    ASSERT_NE(nullptr, popup);
    EXPECT_NE(nullptr, GetModuleHandleW(L"LumivexNotify.dll"));
    std::vector<PopupFrame> frames = WatchUntilHidden(popup, 15000);
    EXPECT_TRUE(IsWindow(popup));
    EXPECT_GT(frames.back().ms, 5000u);
    EXPECT_FALSE(frames.back().visible);
}

} // namespace
