#pragma once
// What a host sees of the pop-up notifications: their windows on a desktop,
// their opacity over time, the pointer, and the process's threads and handles.
#include <windows.h>

#include "ProcessCounts.h"

#include <functional>
#include <string>
#include <vector>

const int kPopupClose = 1058;
const int kPopupButton = 1057;
const int kPopupLink = 1055;
const int kPopupIcon = 1054;

// A notification document; lines are "info" values by id 0, 1, 2...
std::wstring NotifyDoc(const std::wstring& rootAttrs, const std::vector<std::wstring>& lines = {},
                       const std::wstring& rest = L"");

// Pop-up windows of this process on a desktop (null: the calling thread's).
std::vector<HWND> FindPopups(HDESK desktop = nullptr);
// The first visible one, waiting (and pumping) up to timeoutMs.
HWND WaitForVisiblePopup(DWORD timeoutMs, HDESK desktop = nullptr);
// Its layered opacity, or -1 when it is not layered.
int PopupAlpha(HWND popup);
std::wstring ControlText(HWND popup, int controlId);
bool ControlVisible(HWND popup, int controlId);
// Presses a control as BM_CLICK does.
void ClickControl(HWND popup, int controlId);

// One look at a pop-up.
struct PopupFrame {
    DWORD ms;     // since the watch began
    bool visible;
    int alpha;
};
// Looks every 10 ms (pumping) until the pop-up was visible and is hidden
// again, or the time is up.
std::vector<PopupFrame> WatchUntilHidden(HWND popup, DWORD timeoutMs);

// The showings of one pop-up, sampled every millisecond so that a hide the
// next document follows within one poll is still seen.
struct PopupPhase {
    std::wstring caption; // of button 1057 when it was shown
    DWORD shownMs;        // since the watch began
    DWORD hiddenMs;       // 0 while still shown
    int firstAlpha;
};
class PhaseWatch {
public:
    explicit PhaseWatch(HWND popup);
    // Samples until done() holds or the time is up; done is asked after each sample.
    bool Until(const std::function<bool()>& done, DWORD timeoutMs);
    std::vector<PopupPhase> phases;

private:
    void Sample();
    HWND popup_;
    DWORD start_;
    bool shown_ = false;
};

// The real pointer, through system input.
void PointerTo(int x, int y);
// A left click where the pointer is.
void PointerClick();

// A visible, active window of the host, as a program the user types in.
HWND MakeHostWindow();

// Posts the quit to the threads of the pop-ups on a desktop (null: the
// calling thread's) and waits until their windows are gone.
bool EndPopupThreads(HDESK desktop = nullptr);

size_t ThreadCountOfThisProcess();

// The core library double's controls (read by it on every call).
void SetDoubleControl(const char* name, const char* value);

// How often `part` stands in `text`.
int Count(const std::string& text, const std::string& part);

// Creates C:\LOG_LUMIVEX_NOTIFY.txt for the object's life and reads this
// process's lines of it.
class PopupLog {
public:
    PopupLog();
    ~PopupLog();
    std::string OwnText() const;
};
