#pragma once
// What a host program does: load the DLL, call the export on a thread of its
// own, find the window it shows, and read the answer from its ByteBuffer.
#include "LumivexNotify.h"

#include <windows.h>

#include <functional>
#include <string>

LUMIVEX_NOTIFY_FN LoadNotifyExport();

// Pumps this thread's messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

// One call of the export on its own thread.
class ExportCall {
public:
    // Bytes already in the buffer before the call (the answer must follow them).
    ExportCall(int style, const std::wstring& xml, bool withBuffer = true, int prefilledBytes = 0);
    ~ExportCall();

    bool Finished(DWORD waitMs = 0) const;
    DWORD ThreadId() const { return threadId_; }
    // The first visible top-level window of the calling thread that has control `controlId`.
    HWND WaitForWindow(int controlId, DWORD timeoutMs) const;
    // The answer text after the prefilled bytes; empty when nothing was appended.
    std::wstring Answer() const;
    int BufferSize() const { return buffer_.size; }
    bool PrefixIntact() const;
    unsigned long long Result() const { return result_; }
    // Whether the calling thread's queue held a quit message after the call.
    bool QuitLeft() const { return quitLeft_; }

private:
    static DWORD WINAPI Run(void* self);
    LUMIVEX_NOTIFY_FN fn_ = nullptr;
    int style_;
    std::wstring xml_;
    bool withBuffer_;
    int prefilled_;
    ByteBuffer buffer_;
    unsigned long long result_ = ~0ull;
    bool quitLeft_ = false;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
};

// The box's answer text for a button.
std::wstring AnswerFor(const std::wstring& escapedId, int button, int byDefault);

// A control's rectangle in its parent's client coordinates.
RECT ChildRect(HWND parent, int controlId);

struct PixelCounts {
    int dark = 0, white = 0, red = 0, blue = 0, amber = 0;
};
// What a person sees inside a rectangle of a window's client area.
PixelCounts CountPixels(HWND window, const RECT& r);

// Whether what a control draws changes with its window text: the text is
// taken away for one look and then put back.
bool DrawsItsText(HWND control);

// Ordinary words (with a character outside the basic plane now and then) up
// to `length` UTF-16 units, for texts far longer than a window shows.
std::wstring LongText(size_t length);

// The whole file, or empty.
std::string ReadFileBytes(const wchar_t* path);
// Lines of this process only (other test programs may share the log file),
// each ending in "\n".
std::string OwnLines(const std::string& log);
