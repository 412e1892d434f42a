/*
 * Runs the DLL's export as a host would and lets a test look at the outcome from outside. An
 * ExportCall starts a thread that makes the call and stores its result, while the test's thread
 * polls through PumpUntil for a window or for the end of the call. The answer is then read from
 * the ByteBuffer the two threads share without a lock, so the call must have ended first. The
 * remaining helpers inspect painted pixels, build long texts and pick this process's lines out of
 * the log.
 */
#include "HostHarness.h"

#include <cstdio>
#include <cstring>
#include <vector>

LUMIVEX_NOTIFY_FN LoadNotifyExport()
{
    // Loaded once, by the host's main thread, as host programs do.
    static LUMIVEX_NOTIFY_FN fn = [] {
        // The module handle is never freed, so the pointer stays valid until the process ends. A
        // failed load is kept as null and not tried again.
        HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
        return dll ? reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify")) : nullptr;
    }();
    return fn;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms. The condition is tested first, so even a time-out of 0 gets one look.
        if (GetTickCount() - start > timeoutMs) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

ExportCall::ExportCall(int style, const std::wstring& xml, bool withBuffer, int prefilledBytes)
    : style_(style), xml_(xml), withBuffer_(withBuffer), prefilled_(prefilledBytes), buffer_()
{
    // The block is 64 bytes and is not grown here, so prefilledBytes must not exceed 64.
    for (int i = 0; i < prefilled_; ++i) {
        // A host's own bytes, grown the host's way: straight on the process heap.
        if (!buffer_.data) {
            buffer_.capacity = 64;
            buffer_.data = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 64));
        }
        buffer_.data[i] = static_cast<unsigned char>('A' + i);
        buffer_.size = i + 1;
    }
    fn_ = LoadNotifyExport();
    // Started last, because Run reads the fields set above through `this`.
    thread_ = CreateThread(nullptr, 0, &ExportCall::Run, this, 0, &threadId_);
}

ExportCall::~ExportCall()
{
    if (thread_) {
        // The call writes into this object, so its thread has to end before the buffer is freed.
        WaitForSingleObject(thread_, 30000);
        CloseHandle(thread_);
    }
    if (buffer_.data) HeapFree(GetProcessHeap(), 0, buffer_.data);
}

DWORD WINAPI ExportCall::Run(void* self)
{
    auto* call = static_cast<ExportCall*>(self);
    if (!call->fn_) return 1;
    call->result_ = call->fn_(call->style_, call->xml_.c_str(), call->withBuffer_ ? &call->buffer_ : nullptr);
    MSG msg;
    // Message queues belong to a thread, so only this thread can look for a quit message left in
    // its own.
    call->quitLeft_ = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    return 0;
}

bool ExportCall::Finished(DWORD waitMs) const { return WaitForSingleObject(thread_, waitMs) == WAIT_OBJECT_0; }

namespace {
struct FindState {
    DWORD thread;
    int controlId;
    HWND found;
};
BOOL CALLBACK FindWindowOfThread(HWND hwnd, LPARAM param)
{
    auto* state = reinterpret_cast<FindState*>(param);
    if (GetWindowThreadProcessId(hwnd, nullptr) == state->thread && IsWindowVisible(hwnd) &&
        GetDlgItem(hwnd, state->controlId)) {
        state->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
} // namespace

HWND ExportCall::WaitForWindow(int controlId, DWORD timeoutMs) const
{
    FindState state{threadId_, controlId, nullptr};
    // Also stops when the call ends, so a call that shows no window gives null without using up
    // the time-out.
    PumpUntil([&] {
        EnumWindows(FindWindowOfThread, reinterpret_cast<LPARAM>(&state));
        return state.found != nullptr || Finished();
    }, timeoutMs);
    return state.found;
}

std::wstring ExportCall::Answer() const
{
    // Sizes are in bytes and the text is UTF-16: size 24 with 4 prefilled bytes gives 10
    // characters.
    if (!buffer_.data || buffer_.size <= prefilled_) return std::wstring();
    return std::wstring(reinterpret_cast<const wchar_t*>(buffer_.data + prefilled_),
                        static_cast<size_t>(buffer_.size - prefilled_) / 2);
}

bool ExportCall::PrefixIntact() const
{
    for (int i = 0; i < prefilled_; ++i)
        if (buffer_.data[i] != static_cast<unsigned char>('A' + i)) return false;
    return true;
}

std::wstring AnswerFor(const std::wstring& escapedId, int button, int byDefault)
{
    return L"<output id=\"" + escapedId + L"\" type=\"2\">\r\n<btn id=\"" + std::to_wstring(button) +
           L"\" default=\"" + std::to_wstring(byDefault) + L"\"/>\r\n</output>\r\n";
}

RECT ChildRect(HWND parent, int controlId)
{
    RECT r{};
    HWND child = GetDlgItem(parent, controlId);
    if (!child) return r;
    GetWindowRect(child, &r);
    // A RECT is mapped as its two corner points: a left top of (110, 220) on screen becomes (10,
    // 20) when the parent's client area starts at (100, 200).
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

PixelCounts CountPixels(HWND window, const RECT& r)
{
    PixelCounts c;
    HDC dc = GetDC(window);
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF p = GetPixel(dc, x, y);
            const int R = GetRValue(p), G = GetGValue(p), B = GetBValue(p);
            // The colour ranges do not overlap, so a pixel counts at most once, and a mid grey
            // such as (128, 128, 128) not at all.
            if (R < 90 && G < 90 && B < 90) ++c.dark;
            if (R > 235 && G > 235 && B > 235) ++c.white;
            if (R > 150 && G < 110 && B < 110) ++c.red;
            if (B > 150 && R < 110) ++c.blue;
            if (R > 200 && G > 130 && B < 90) ++c.amber;
        }
    }
    ReleaseDC(window, dc);
    return c;
}

namespace {
std::vector<COLORREF> RepaintedPixels(HWND window)
{
    // Paints before returning, so the pixels read below show the current text.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT r;
    GetClientRect(window, &r);
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(window);
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return pixels;
}
} // namespace

bool DrawsItsText(HWND control)
{
    // Holds 255 characters and the terminator; a longer text would be put back cut.
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    const std::vector<COLORREF> with = RepaintedPixels(control);
    SetWindowTextW(control, L"");
    const std::vector<COLORREF> without = RepaintedPixels(control);
    SetWindowTextW(control, text);
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return with != without;
}

std::wstring LongText(size_t length)
{
    static const wchar_t kWords[] = L"Lorem ipsum dolor sit amet, consectetur \U0001D11E adipiscing elit ";
    std::wstring text;
    text.reserve(length + 64);
    while (text.size() < length) text += kWords;
    text.resize(length);
    // The cut can fall inside a surrogate pair; replacing the lone half keeps both the length and
    // valid UTF-16.
    if (!text.empty() && IS_HIGH_SURROGATE(text.back())) text.back() = L'x';
    return text;
}

std::string ReadFileBytes(const wchar_t* path)
{
    std::string bytes;
    // Sharing all access lets the log be read while another program holds it open for writing.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

std::string OwnLines(const std::string& log)
{
    char tag[32];
    // The closing dash ends the number, so process 1234 does not match lines of 12345.
    std::snprintf(tag, sizeof tag, ",LUMIVEX_NOTIFY(%04lu-", GetCurrentProcessId());
    std::string own;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find("\r\n", at);
        // A last line without a line break still counts; `at` then passes the end and the loop
        // stops.
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        if (line.find(tag) != std::string::npos) own += line + "\n";
        at = end + 2;
    }
    return own;
}
