// Message-box latency: a skinned box (style 2) shown and answered by its own
// 1 ms time-out against the system's MessageBoxW shown and closed by a 1 ms
// timer as soon as it is visible, alternating in the same run on the same
// thread; then where the skinned box's time goes, from hooks on the calling
// thread: the call up to the window's creation (log set-up, parse), the
// dialog and its controls made from the template, WM_INITDIALOG (skin files
// read, strips cut, layout), the first paint (frame, region, blit) and the
// rest (the buttons' paints, the time-out, the close).
//   box_bench.exe [--small]
// Runs beside the DLL and the skin folder.
#include "BenchClock.h"
#include "LumivexNotify.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

LUMIVEX_NOTIFY_FN g_notify;

// When each step of one box was seen (the hooks below fill it in).
struct Timeline {
    HWND box = nullptr;
    double start = 0, created = 0, initBegin = 0, shown = 0, paintBegin = 0, paintEnd = 0, answered = 0, end = 0;
    int paints = 0; // of the box itself
};
Timeline g_line;

const wchar_t kBox[] =
    L"<msgbox type=\"2\" param=\"64\" title=\"Bench\" id=\"1\" timeout=\"1\">"
    L"<infos count=\"2\"><info id=\"0\" value=\"First line\"/><info id=\"1\" value=\"Second line\"/></infos>"
    L"<btns count=\"2\" default=\"0\"><btn id=\"0\" value=\"Yes\"/><btn id=\"1\" value=\"No\"/></btns></msgbox>";

// The same box without a time-out, for the bench's own closing timer.
const wchar_t kBoxNoTimeout[] =
    L"<msgbox type=\"2\" param=\"64\" title=\"Bench\" id=\"1\">"
    L"<infos count=\"2\"><info id=\"0\" value=\"First line\"/><info id=\"1\" value=\"Second line\"/></infos>"
    L"<btns count=\"2\" default=\"0\"><btn id=\"0\" value=\"Yes\"/><btn id=\"1\" value=\"No\"/></btns></msgbox>";
const int kSkinnedFirstButton = 1058;

double SkinnedBox(const wchar_t* document = kBox)
{
    ByteBuffer answer = {};
    const double t = NowMs();
    g_notify(UI_PARAM_STYLE_BOX, document, &answer);
    const double elapsed = NowMs() - t;
    if (answer.data) HeapFree(GetProcessHeap(), 0, answer.data);
    else std::fprintf(stderr, "box gave no answer\n");
    return elapsed;
}

// Clicks the given button of the thread's visible dialog, as a WM_COMMAND.
BOOL CALLBACK AnswerVisibleBox(HWND hwnd, LPARAM button)
{
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    const int id = static_cast<int>(button);
    if (std::wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(hwnd) || !GetDlgItem(hwnd, id)) return TRUE;
    if (!g_line.answered) g_line.answered = NowMs();
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, id)));
    return FALSE;
}

void CALLBACK CloseWhenVisible(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), AnswerVisibleBox, IDYES);
}

void CALLBACK CloseSkinnedWhenVisible(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), AnswerVisibleBox, kSkinnedFirstButton);
}

// The skinned box answered the system box's way: by the bench's 1 ms timer,
// set before the call, once the box is visible.
double SkinnedBoxClosedLikeTheSystemBox()
{
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, CloseSkinnedWhenVisible);
    const double elapsed = SkinnedBox(kBoxNoTimeout);
    KillTimer(nullptr, timer);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {}
    return elapsed;
}

double SystemBox()
{
    const double t = NowMs();
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, CloseWhenVisible);
    MessageBoxW(nullptr, L"First line\nSecond line", L"Bench", MB_YESNO | MB_ICONQUESTION);
    KillTimer(nullptr, timer);
    const double elapsed = NowMs() - t;
    MSG msg; // a tick that came after the close
    while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {}
    return elapsed;
}

// ---- where the time goes -------------------------------------------------

HHOOK g_cbt;

// Only the creation-and-activation hook and the posted-message hook: a hook
// on every sent message would double the box's time.
LRESULT CALLBACK CbtHook(int code, WPARAM wp, LPARAM lp)
{
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lp);
        const bool topLevel = !(create->lpcs->style & WS_CHILD);
        if (topLevel && !g_line.box) {
            g_line.box = reinterpret_cast<HWND>(wp);
            g_line.created = NowMs();
        } else if (topLevel && !g_line.initBegin) {
            g_line.initBegin = NowMs(); // the skinned box's tooltip, made first in its WM_INITDIALOG
        }
    }
    if (code == HCBT_ACTIVATE && g_line.box && reinterpret_cast<HWND>(wp) == g_line.box && !g_line.shown)
        g_line.shown = NowMs();
    return CallNextHookEx(g_cbt, code, wp, lp);
}

// WM_PAINT is posted, not sent: a paint ends when the thread takes its next
// message. The skinned box answers on its own window's timer.
LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp)
{
    const auto* m = reinterpret_cast<MSG*>(lp);
    if (code == HC_ACTION && wp == PM_REMOVE && g_line.box) {
        const double now = NowMs();
        if (g_line.paintBegin && !g_line.paintEnd) g_line.paintEnd = now;
        if (m->hwnd == g_line.box && m->message == WM_PAINT) {
            ++g_line.paints;
            if (!g_line.paintBegin) g_line.paintBegin = now;
        }
        if (m->hwnd == g_line.box && m->message == WM_TIMER && !g_line.answered) g_line.answered = now;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

enum Phase { kSetUp, kToShown, kInitDialog, kToPainted, kToAnswer, kToReturn, kPhaseCount };
const char* const kPhaseNames[kPhaseCount] = {
    "call to the window's creation (log set-up, parse)",
    "window to its activation (controls, WM_INITDIALOG)",
    "  of it, WM_INITDIALOG from the tooltip on",
    "activation to the end of its first paint",
    "first paint to the answering tick (buttons' paints, idle)",
    "answering tick to return (close, hide, destroy)",
};

// One box with the hooks on; false when a step was not seen.
bool Phases(bool skinned, double out[kPhaseCount], int& paints)
{
    Timeline& l = g_line;
    l = Timeline();
    const DWORD thread = GetCurrentThreadId();
    g_cbt = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, thread);
    HHOOK get = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, thread);
    l.start = NowMs();
    if (skinned) SkinnedBox();
    else SystemBox();
    l.end = NowMs();
    UnhookWindowsHookEx(get);
    UnhookWindowsHookEx(g_cbt);
    if (!l.created || !l.shown || !l.paintBegin || !l.paintEnd || !l.answered || (skinned && !l.initBegin)) return false;
    out[kSetUp] = l.created - l.start;
    out[kToShown] = l.shown - l.created;
    out[kInitDialog] = skinned ? l.shown - l.initBegin : 0;
    out[kToPainted] = l.paintEnd - l.shown;
    out[kToAnswer] = l.answered - l.paintEnd;
    out[kToReturn] = l.end - l.answered;
    paints = l.paints;
    return true;
}

double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

} // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    const int rounds = small ? 3 : 20;
    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    g_notify = dll ? reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify")) : nullptr;
    if (!g_notify) {
        std::fprintf(stderr, "LumivexNotify.dll not loaded\n");
        return 1;
    }

    const double firstBox = SkinnedBox();
    const double firstSystem = SystemBox();
    std::vector<double> box, system, boxClosed;
    for (int i = 0; i < rounds; ++i) {
        box.push_back(SkinnedBox());
        system.push_back(SystemBox());
        boxClosed.push_back(SkinnedBoxClosedLikeTheSystemBox());
    }
    std::vector<double> phases[2][kPhaseCount], paints[2];
    for (int i = 0; i < rounds; ++i) {
        for (int kind = 0; kind < 2; ++kind) {
            double one[kPhaseCount];
            int paintCount = 0;
            if (!Phases(kind == 0, one, paintCount)) {
                std::fprintf(stderr, "%s timeline incomplete\n", kind == 0 ? "skinned box" : "system box");
                return 1;
            }
            for (int p = 0; p < kPhaseCount; ++p) phases[kind][p].push_back(one[p]);
            paints[kind].push_back(paintCount);
        }
    }

    std::printf("first box %.2f ms, first system box %.2f ms\n", firstBox, firstSystem);
    std::printf("skinned box   median %7.2f ms best %7.2f ms (%d)\n", Median(box), Best(box), rounds);
    std::printf("MessageBoxW   median %7.2f ms best %7.2f ms (%d)\n", Median(system), Best(system), rounds);
    std::printf("ratio of medians %.2f, of bests %.2f\n", Median(box) / Median(system), Best(box) / Best(system));
    std::printf("skinned box closed by the same timer as MessageBoxW (no time-out): median %.2f ms best %.2f ms, "
                "ratio of medians %.2f\n",
                Median(boxClosed), Best(boxClosed), Median(boxClosed) / Median(system));
    std::printf("with hooks on, median of each step:%24s skinned   MessageBoxW\n", "");
    double sums[2] = {0, 0};
    for (int p = 0; p < kPhaseCount; ++p) {
        const double a = Median(phases[0][p]), b = Median(phases[1][p]);
        if (p != kInitDialog) {
            sums[0] += a;
            sums[1] += b;
        }
        if (p == kInitDialog) std::printf("  %-58s %7.2f ms\n", kPhaseNames[p], a);
        else std::printf("  %-58s %7.2f ms %7.2f ms\n", kPhaseNames[p], a, b);
    }
    std::printf("  %-58s %7.2f ms %7.2f ms\n", "sum of the medians (the hooks add to it)", sums[0], sums[1]);
    std::printf("paints of the box window per box: skinned %.0f, system %.0f (medians)\n", Median(paints[0]),
                Median(paints[1]));
    std::fflush(stdout);
    return 0;
}
