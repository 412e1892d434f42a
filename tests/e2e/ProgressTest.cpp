// The progress window as a host sees it: the first progress call from a
// pumping thread shows one window at the bottom right of the work area; later
// calls from any thread only queue documents, which the window applies on its
// own timer. Each case runs in a process of its own (the window lives until
// the process ends).
#include "GdiCount.h"
#include "HostHarness.h"
#include "ProgressProbe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Notify(const std::wstring& xml) { ASSERT_EQ(0ull, LoadNotifyExport()(UI_PARAM_STYLE_PROGRESS, xml.c_str(), nullptr)); }

HWND WaitForProgressWindow(DWORD timeoutMs = 10000)
{
    HWND window = nullptr;
    PumpUntil([&] {
        window = FindProgressWindow();
        return window && IsWindowVisible(window);
    }, timeoutMs);
    return window;
}

bool WaitForRows(HWND window, int rows, DWORD timeoutMs = 10000)
{
    return PumpUntil([&] { return ProgressRowCount(window) == rows; }, timeoutMs);
}

// A plain window of the host that holds the foreground, as an application's
// main window would.
class HostWindow {
public:
    HostWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ProgressTestHost";
        RegisterClassW(&wc);
        hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200,
                                nullptr, nullptr, wc.hInstance, nullptr);
        SetForegroundWindow(hwnd_);
        PumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 3000);
    }
    ~HostWindow() { DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_;
};

// The work area away from the screen's origin in x and y, as with a taskbar
// at the left and one at the top, for the object's life.
class MovedWorkArea {
public:
    MovedWorkArea()
    {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved_, 0);
        RECT moved = saved_;
        moved.left += 120;
        moved.top += 80;
        moved.right -= 30;
        moved.bottom -= 40;
        SystemParametersInfoW(SPI_SETWORKAREA, 0, &moved, 0);
    }
    ~MovedWorkArea() { SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved_, 0); }

private:
    RECT saved_{};
};

TEST(ProgressWindow, ShowsAtItsPlaceWithoutTakingTheForeground)
{
    MovedWorkArea taskbars;
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    ASSERT_GT(work.left, 0) << "the system kept the work area at the origin";
    ASSERT_GT(work.top, 0) << "the system kept the work area at the origin";
    HostWindow host;
    ASSERT_EQ(host.hwnd(), GetForegroundWindow());

    ASSERT_EQ(0ull, LoadNotifyExport()(UI_PARAM_STYLE_PROGRESS, nullptr, nullptr));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(nullptr, FindProgressWindow()) << "a null document creates no window";

    Notify(ProgressDocument(L"Copying", {{1, L"a.txt", 4, 1}}));
    HWND window = WaitForProgressWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(window, nullptr)) << "lives in the first caller's thread";
    ASSERT_TRUE(WaitForRows(window, 1));

    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(350, r.right - r.left);
    EXPECT_EQ(180, r.bottom - r.top);
    EXPECT_EQ(work.right - 5, r.right);
    EXPECT_EQ(work.bottom - 2, r.bottom);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(host.hwnd(), GetForegroundWindow());
    EXPECT_NE(window, GetActiveWindow());

    const RECT list = ChildRect(window, kProgressListId);
    EXPECT_EQ(7, list.left);
    EXPECT_EQ(25, list.top);
    EXPECT_EQ(350 - 14, list.right - list.left);
    EXPECT_EQ(180 - 32, list.bottom - list.top);
    EXPECT_EQ(350 - 54, ChildRect(window, kProgressCloseId).left);
    EXPECT_EQ(1, ChildRect(window, kProgressCloseId).top);
    HWND close = GetDlgItem(window, kProgressCloseId);
    wchar_t name[16] = {};
    GetWindowTextW(close, name, 16);
    EXPECT_STREQ(L"close", name) << "its name for screen readers";
    EXPECT_FALSE(DrawsItsText(close)) << "the close button shows its image only";
    EXPECT_EQ(350 - 154, ChildRect(window, kProgressLinkId).left);
    EXPECT_EQ(5, ChildRect(window, kProgressLinkId).top);

    // Close hides; the rows stay; the next document shows it again, still
    // without activating it.
    PostMessageW(GetDlgItem(window, kProgressCloseId), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(window); }, 5000));
    SetForegroundWindow(host.hwnd());
    Notify(ProgressDocument(L"Copying", {{2, L"b.txt", 4, 2}}));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 5000));
    EXPECT_EQ(window, FindProgressWindow()) << "one window for the process";
    EXPECT_TRUE(WaitForRows(window, 2));
    EXPECT_EQ(host.hwnd(), GetForegroundWindow());
}

void Settle() { PumpUntil([] { return false; }, 250); }

std::vector<int> BarsOfRows(HWND window, int rows)
{
    Settle();
    std::vector<int> bars;
    for (int i = 0; i < rows; ++i) bars.push_back(RowBarPercent(window, i));
    return bars;
}

TEST(ProgressWindow, RowsByIdNewIdsOnTopFinishedRowsCleared)
{
    Notify(ProgressDocument(L"Copying", {{1, L"a", 4, 1}, {2, L"b", 4, 2}, {3, L"c", 4, 3}}));
    HWND window = WaitForProgressWindow();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitForRows(window, 3));
    EXPECT_EQ((std::vector<int>{75, 50, 25}), BarsOfRows(window, 3)) << "the last new id stands at the top";
    EXPECT_GT(TitlePixels(window), 20) << "the title line";

    // Same id: the row changes in place.
    Notify(ProgressDocument(L"", {{1, L"a", 4, 4}}));
    Settle();
    EXPECT_EQ(3, ProgressRowCount(window));
    EXPECT_EQ((std::vector<int>{75, 50, 100}), BarsOfRows(window, 3));
    EXPECT_EQ(0, TitlePixels(window)) << "an empty title removes the title line";
    Notify(L"<progress title=\"Only the title\"/>");
    Settle();
    EXPECT_GT(TitlePixels(window), 20) << "a document without rows changes the title only";
    EXPECT_EQ((std::vector<int>{75, 50, 100}), BarsOfRows(window, 3));

    // Nothing of nothing counts as finished too.
    Notify(ProgressDocument(L"", {{4, L"empty", 0, 0}}));
    ASSERT_TRUE(WaitForRows(window, 4));
    EXPECT_EQ(100, BarsOfRows(window, 1)[0]);

    // The label removes every finished row.
    MovePointerTo(ControlCentre(window, kProgressLinkId));
    Settle();
    ClickScreenPoint(ControlCentre(window, kProgressLinkId));
    ASSERT_TRUE(WaitForRows(window, 2, 5000));
    EXPECT_EQ((std::vector<int>{75, 50}), BarsOfRows(window, 2));

    // Counts beyond 32-bit products still give their share of the bar.
    Notify(ProgressDocument(L"", {{9, L"big", 100000000, 50000000}}));
    ASSERT_TRUE(WaitForRows(window, 3));
    EXPECT_EQ((std::vector<int>{50, 75, 50}), BarsOfRows(window, 3));

    // A row's delete icon removes that row only.
    MovePointerTo(RowDeleteIcon(window, 1));
    Settle();
    ClickScreenPoint(RowDeleteIcon(window, 1));
    ASSERT_TRUE(WaitForRows(window, 2, 5000));
    EXPECT_EQ((std::vector<int>{50, 50}), BarsOfRows(window, 2));
}

// A title and a row text far longer than the window shows are drawn at once,
// in the host's own loop.
TEST(ProgressWindow, VeryLongTextsAreDrawnOnTime)
{
    const DWORD start = GetTickCount();
    Notify(ProgressDocument(LongText(1000000), {{1, LongText(1000000), 4, 2}}));
    HWND window = WaitForProgressWindow();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitForRows(window, 1, 20000));
    Settle(); // the host's loop paints them
    EXPECT_LT(GetTickCount() - start, 2000u);
    EXPECT_GT(TitlePixels(window), 20);
    EXPECT_EQ(50, BarsOfRows(window, 1)[0]);
}

BOOL CALLBACK FindOwnedVisible(HWND hwnd, LPARAM param)
{
    auto* state = reinterpret_cast<std::pair<HWND, HWND>*>(param);
    if (GetWindow(hwnd, GW_OWNER) == state->first && IsWindowVisible(hwnd)) state->second = hwnd;
    return state->second == nullptr;
}

// The host's own loop is all the window has: the list's tooltip still comes.
TEST(ProgressWindow, TooltipOverARowInTheHostsLoop)
{
    Notify(ProgressDocument(L"t", {{1, L"row", 4, 1}}));
    HWND window = WaitForProgressWindow();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitForRows(window, 1));
    Settle();
    POINT row = RowDeleteIcon(window, 0);
    row.x -= 200; // on the row's text
    MovePointerTo(row);
    Settle();
    row.x += 3;
    MovePointerTo(row);
    std::pair<HWND, HWND> tip{window, nullptr};
    EXPECT_TRUE(PumpUntil([&] {
        EnumWindows(FindOwnedVisible, reinterpret_cast<LPARAM>(&tip));
        return tip.second != nullptr;
    }, 5000));
}

// Eight host threads queue at once while the first caller's thread pumps.
TEST(ProgressWindow, EightThreadsLoseNoRow)
{
    Notify(ProgressDocument(L"t", {{0, L"first", 1, 0}}));
    HWND window = WaitForProgressWindow();
    ASSERT_NE(nullptr, window);

    const int kThreads = 8, kEach = 40;
    std::vector<std::unique_ptr<ExportCall>> calls;
    for (int t = 0; t < kThreads; ++t) {
        // One call per thread and row.
        for (int i = 0; i < kEach; ++i)
            calls.emplace_back(new ExportCall(UI_PARAM_STYLE_PROGRESS,
                                              ProgressDocument(L"t", {{1 + t * kEach + i, L"row", 2, 1}}), false));
    }
    for (auto& call : calls) ASSERT_TRUE(PumpUntil([&] { return call->Finished(); }, 20000));
    EXPECT_TRUE(WaitForRows(window, 1 + kThreads * kEach)) << ProgressRowCount(window);
}

DWORD WINAPI CreateThenEnd(void*)
{
    // Pumps until its window shows the first row, then queues one more
    // document and ends without taking it.
    LoadNotifyExport()(UI_PARAM_STYLE_PROGRESS, ProgressDocument(L"t", {{1, L"one", 2, 1}}).c_str(), nullptr);
    PumpUntil([] { return ProgressRowCount(FindProgressWindow()) == 1; }, 10000);
    LoadNotifyExport()(UI_PARAM_STYLE_PROGRESS, ProgressDocument(L"t", {{2, L"two", 2, 1}}).c_str(), nullptr);
    return 0;
}

TEST(ProgressWindow, OwnerThreadEndsThenAnotherThreadShowsTheBacklog)
{
    ASSERT_NE(nullptr, LoadNotifyExport());
    HANDLE owner = CreateThread(nullptr, 0, CreateThenEnd, nullptr, 0, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(owner, 20000));
    CloseHandle(owner);
    PumpUntil([] { return false; }, 200);
    HWND dead = FindProgressWindow();
    EXPECT_EQ(nullptr, dead) << "the system destroyed the ended thread's window";

    Notify(ProgressDocument(L"t", {{3, L"three", 2, 1}}));
    HWND window = WaitForProgressWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(window, nullptr));
    EXPECT_TRUE(WaitForRows(window, 2)) << "the backlog and the new document: " << ProgressRowCount(window);
}

TEST(ProgressWindow, FreeLibraryWhileTheWindowLivesLeavesTheHostAlive)
{
    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    ASSERT_NE(nullptr, dll);
    auto notify = reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify"));
    ASSERT_NE(nullptr, notify);
    notify(UI_PARAM_STYLE_PROGRESS, ProgressDocument(L"t", {{1, L"one", 2, 1}}).c_str(), nullptr);
    HWND window = WaitForProgressWindow();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitForRows(window, 1));

    FreeLibrary(dll);
    // The window's timer keeps running in this thread's loop: the module stays.
    PumpUntil([] { return false; }, 300);
    EXPECT_NE(nullptr, GetModuleHandleW(L"LumivexNotify.dll"));
    EXPECT_TRUE(IsWindow(window));
    notify(UI_PARAM_STYLE_PROGRESS, ProgressDocument(L"t", {{2, L"two", 2, 1}}).c_str(), nullptr);
    EXPECT_TRUE(WaitForRows(window, 2));
}

DWORD WINAPI CallOnceAndEnd(void*)
{
    LoadNotifyExport()(UI_PARAM_STYLE_PROGRESS, ProgressDocument(L"t", {{1, L"one", 2, 1}}).c_str(), nullptr);
    return 0;
}

bool OwnerComesAndGoes()
{
    HANDLE owner = CreateThread(nullptr, 0, CallOnceAndEnd, nullptr, 0, nullptr);
    const bool ended = owner && WaitForSingleObject(owner, 20000) == WAIT_OBJECT_0;
    if (owner) CloseHandle(owner);
    return ended;
}

// GDI objects once the first windows have loaded the skin images that the
// process keeps; checks that the count sees a font.
int GdiObjectsAfterTheFirstWindows()
{
    if (!OwnerComesAndGoes() || !OwnerComesAndGoes()) return -1;
    const int before = static_cast<int>(CountGdiObjects());
    HFONT probe = CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    const bool seen = static_cast<int>(CountGdiObjects()) == before + 1;
    DeleteObject(probe);
    return seen ? before : -1;
}

// Host threads that each make the window with their one call and end: each
// window, font included, goes with its thread.
TEST(ProgressWindow, EndedOwnerThreadsLeaveNoGdiObject)
{
    ASSERT_NE(nullptr, LoadNotifyExport());
    const int before = GdiObjectsAfterTheFirstWindows();
    ASSERT_GT(before, 0);

    const int kThreads = 500;
    for (int i = 0; i < kThreads; ++i) ASSERT_TRUE(OwnerComesAndGoes()) << i;
    EXPECT_EQ(nullptr, FindProgressWindow());
    const int after = static_cast<int>(CountGdiObjects());
    std::printf("GDI objects before %d, after %d owner threads %d\n", before, kThreads, after);
    EXPECT_LE(std::abs(after - before), 5) << before << " GDI objects before, " << after << " after " << kThreads
                                           << " owner threads";
}

DWORD WINAPI CreateAndKeepPumping(void*)
{
    LoadNotifyExport()(UI_PARAM_STYLE_PROGRESS, ProgressDocument(L"t", {{1, L"one", 2, 1}}).c_str(), nullptr);
    PumpUntil([] { return false; }, 60000);
    return 0;
}

// The process ends (and the module is detached) while another thread's loop
// still runs the window: the exit code that ctest reads stays clean.
TEST(ProgressWindow, HostEndsWhileAnotherThreadOwnsTheWindow)
{
    ASSERT_NE(nullptr, LoadNotifyExport()); // loaded here: see the README on loading the DLL
    HANDLE owner = CreateThread(nullptr, 0, CreateAndKeepPumping, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, owner);
    CloseHandle(owner);
    const DWORD start = GetTickCount();
    while (ProgressRowCount(FindProgressWindow()) != 1 && GetTickCount() - start < 10000) Sleep(20);
    EXPECT_EQ(1, ProgressRowCount(FindProgressWindow()));
}

// Runs this thread's messages for a while; true when a quit message came.
bool PumpSeesQuit(DWORD ms)
{
    bool quit = false;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) quit = true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
    return quit;
}

// Run from a copy of the host whose skin lacks one frame part.
TEST(ProgressWindow, MissingFramePartLeavesTheHostLoopRunning)
{
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"ui\\msgbox\\msg-tm.bmp"));
    Notify(ProgressDocument(L"t", {{1, L"one", 4, 2}}));
    EXPECT_FALSE(PumpSeesQuit(600)) << "the host's own loop must not be told to quit";
    HWND window = FindProgressWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(1, ProgressRowCount(window));
}

// A large document each, while the owner thread does not pump: the queue
// keeps the newest documents within its limit.
TEST(ProgressWindow, QueueKeepsTheNewestDocumentsWithinItsLimit)
{
    const int kDocuments = 40;
    const std::wstring padding(1 << 20, L'x');
    for (int id = 1; id <= kDocuments; ++id) {
        std::wstring xml = ProgressDocument(L"t", {{id, L"row", 4, id == kDocuments ? 3 : 1}});
        xml.insert(xml.find(L"<infos>"), L"<pad value=\"" + padding + L"\"/>");
        Notify(xml);
    }
    HWND window = WaitForProgressWindow();
    ASSERT_NE(nullptr, window);
    PumpUntil([&] { return ProgressRowCount(window) > 0; }, 10000);
    Settle();
    const int rows = ProgressRowCount(window);
    EXPECT_GT(rows, 1);
    EXPECT_LT(rows, kDocuments) << "the oldest documents were dropped";
    EXPECT_EQ(75, RowBarPercent(window, 0)) << "the newest document is kept";
}

} // namespace
