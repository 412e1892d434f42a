/*
 * Builds notify documents, finds the pop-up windows they lead to, records when those show and
 * hide, and drives them with posted clicks or real pointer input. FindPopups is the base: the wait
 * for a visible pop-up and the clean-up of pop-up threads both work on its list. Most waits go
 * through PumpUntil, which keeps the caller's messages moving, while PhaseWatch polls with short
 * sleeps. The log file, the environment variables and the pointer are shared beyond a single case,
 * so what one case leaves there can reach the next.
 */
#include "PopupHarness.h"

#include "HostHarness.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

namespace {

const wchar_t kLogPath[] = L"C:\\LOG_LUMIVEX_NOTIFY.txt";

struct FindState {
    std::vector<HWND> found;
};

// Knows a pop-up by its process and its four controls, not by class or title. It never stops the
// enumeration, so hidden pop-ups and several at once are all collected.
BOOL CALLBACK CollectPopup(HWND hwnd, LPARAM param)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId() && GetDlgItem(hwnd, kPopupClose) && GetDlgItem(hwnd, kPopupButton) &&
        GetDlgItem(hwnd, kPopupLink) && GetDlgItem(hwnd, kPopupIcon))
        reinterpret_cast<FindState*>(param)->found.push_back(hwnd);
    return TRUE;
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, msg, w, l); }

} // namespace

// Lines are numbered from 0 and inserted unescaped: {"a", "b"} gives count 2 with ids 0 and 1.
// Without lines the infos element is left out altogether, and rest follows it inside the root.
std::wstring NotifyDoc(const std::wstring& rootAttrs, const std::vector<std::wstring>& lines, const std::wstring& rest)
{
    std::wstring doc = L"<notify " + rootAttrs + L">";
    if (!lines.empty()) {
        doc += L"<infos count=\"" + std::to_wstring(lines.size()) + L"\">";
        for (size_t i = 0; i < lines.size(); ++i)
            doc += L"<info id=\"" + std::to_wstring(i) + L"\" value=\"" + lines[i] + L"\"/>";
        doc += L"</infos>";
    }
    return doc + rest + L"</notify>";
}

// A null desktop means the one of the calling thread.
std::vector<HWND> FindPopups(HDESK desktop)
{
    FindState state;
    if (desktop)
        EnumDesktopWindows(desktop, CollectPopup, reinterpret_cast<LPARAM>(&state));
    else
        EnumWindows(CollectPopup, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

// Returns null on time-out. If several pop-ups are visible, the last one enumerated wins.
HWND WaitForVisiblePopup(DWORD timeoutMs, HDESK desktop)
{
    HWND shown = nullptr;
    PumpUntil([&] {
        // Another desktop's own window is not shown here: the pop-up's style tells.
        for (HWND popup : FindPopups(desktop))
            if (GetWindowLongW(popup, GWL_STYLE) & WS_VISIBLE) shown = popup;
        return shown != nullptr;
    }, timeoutMs);
    return shown;
}

// Gives 0 to 255, or -1 when the window has no alpha set, so fully transparent (0) stays distinct
// from not layered.
int PopupAlpha(HWND popup)
{
    if (!(GetWindowLongW(popup, GWL_EXSTYLE) & WS_EX_LAYERED)) return -1;
    BYTE alpha = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(popup, nullptr, &alpha, &flags) || !(flags & LWA_ALPHA)) return -1;
    return alpha;
}

std::wstring ControlText(HWND popup, int controlId)
{
    wchar_t text[256] = {};
    GetWindowTextW(GetDlgItem(popup, controlId), text, 256);
    return text;
}

bool ControlVisible(HWND popup, int controlId) { return IsWindowVisible(GetDlgItem(popup, controlId)) != FALSE; }

void ClickControl(HWND popup, int controlId) { PostMessageW(GetDlgItem(popup, controlId), BM_CLICK, 0, 0); }

std::vector<PopupFrame> WatchUntilHidden(HWND popup, DWORD timeoutMs)
{
    std::vector<PopupFrame> frames;
    const DWORD start = GetTickCount();
    // A pop-up may still be hidden when the watch begins; only a hide after a show ends it. On
    // time-out the frames gathered so far are returned.
    bool seen = false;
    PumpUntil([&] {
        const bool visible = IsWindowVisible(popup) != FALSE;
        frames.push_back({GetTickCount() - start, visible, PopupAlpha(popup)});
        seen = seen || visible;
        return seen && !visible;
    }, timeoutMs);
    return frames;
}

PhaseWatch::PhaseWatch(HWND popup) : popup_(popup), start_(GetTickCount()) { Sample(); }

void PhaseWatch::Sample()
{
    const bool shown = (GetWindowLongW(popup_, GWL_STYLE) & WS_VISIBLE) != 0;
    const DWORD now = GetTickCount() - start_;
    // A phase opens when the pop-up goes from hidden to shown, with the button text and alpha of
    // that moment, and closes on the way back.
    if (shown && !shown_) phases.push_back({ControlText(popup_, kPopupButton), now, 0, PopupAlpha(popup_)});
    // A hiddenMs of 0 marks a phase still open, so a hide at time 0 is stored as 1.
    if (!shown && shown_ && !phases.empty()) phases.back().hiddenMs = now ? now : 1;
    shown_ = shown;
}

// Samples before asking done, so the condition sees current phases, and does so at least once even
// with a time-out of 0. It pumps no messages for the calling thread.
bool PhaseWatch::Until(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        Sample();
        if (done()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(1);
    }
}

void PointerTo(int x, int y)
{
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute moves use a scale of 65536 across the primary screen, here with rounding: x = 960
    // on a width of 1920 becomes 32768.
    in.mi.dx = (x * 65536 + sw / 2) / sw;
    in.mi.dy = (y * 65536 + sh / 2) / sh;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(in));
}

void PointerClick()
{
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // Press and release go in one call, so no other input can fall between them. The click lands
    // wherever the pointer is, so PointerTo comes first.
    SendInput(2, in, sizeof(INPUT));
}

HWND MakeHostWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PopupTestHost";
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    // Fails harmlessly when the class exists from an earlier call; the window is then made from
    // that class.
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200,
                                nullptr, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(host);
    SetFocus(host);
    // Windows may refuse the foreground, so this waits up to three seconds and returns the host
    // window either way.
    PumpUntil([&] { return GetForegroundWindow() == host; }, 3000);
    return host;
}

bool EndPopupThreads(HDESK desktop)
{
    const std::vector<HWND> popups = FindPopups(desktop);
    // WM_QUIT ends the message loop of the thread that owns the pop-up, and its windows go when
    // the thread ends. The handles are collected beforehand so that the wait below can check
    // exactly those.
    for (HWND popup : popups) PostThreadMessageW(GetWindowThreadProcessId(popup, nullptr), WM_QUIT, 0, 0);
    return PumpUntil([&] {
        for (HWND popup : popups)
            if (IsWindow(popup)) return false;
        return true;
    }, 5000);
}

size_t ThreadCountOfThisProcess()
{
    size_t count = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    // 0 can only mean failure, as the calling thread itself always counts.
    if (snap == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry = {sizeof entry};
    // The snapshot holds the threads of the whole system, hence the owner check.
    for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snap);
    return count;
}

// A null value removes the variable.
void SetDoubleControl(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

PopupLog::PopupLog()
{
    // OPEN_ALWAYS creates the file if needed but keeps any content it has; the handle is closed at
    // once, as only the file's existence matters here.
    HANDLE file = CreateFileW(kLogPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

PopupLog::~PopupLog() { DeleteFileW(kLogPath); }

std::string PopupLog::OwnText() const { return OwnLines(ReadFileBytes(kLogPath)); }

namespace {

// Every case starts with the pointer away from the corner where the pop-up
// shows: one left there by an earlier program (a progress case) holds it.
class RestThePointer : public ::testing::Environment {
public:
    // Runs once before the first case, not ahead of each one. The framework owns the registered
    // object and deletes it.
    void SetUp() override { PointerTo(0, 0); }
};

::testing::Environment* const g_restThePointer = ::testing::AddGlobalTestEnvironment(new RestThePointer);

} // namespace
