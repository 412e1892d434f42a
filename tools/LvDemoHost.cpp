// Demo host: loads LumivexNotify.dll, calls its export with a style number
// and a parameter document read from a file, and prints the answer.
//   LvDemoHost.exe <style> <document file>... [--shot file.bmp] [--click control-id]
// --shot saves a picture of the window the call shows; --click then presses
// that control of it, as a user would. With the progress style, the documents
// are sent one after another while this thread pumps its messages.
#include "LumivexNotify.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

// Returns the file as UTF-16: a file starting with the bytes FF FE is taken as it is, anything
// else is converted from UTF-8. A file that cannot be opened gives an empty string, the same as an
// empty file.
static std::wstring ReadDocument(const wchar_t* path)
{
    std::wstring text;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    std::vector<char> bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(file);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // Skips the two mark bytes and halves the rest, since a wchar_t has two bytes here. An odd
        // last byte is dropped: 7 bytes give 2 characters.
        text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
        return text;
    }
    size_t skip = (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF) ? 3 : 0;
    // The first call only asks for the length. For an empty file it is 0, and the second call is
    // skipped.
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), nullptr, 0);
    text.resize(static_cast<size_t>(n));
    if (n) MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), &text[0], n);
    return text;
}

static void PrintUtf8(const std::wstring& text)
{
    // The length is passed explicitly, so no terminator is counted and zeros inside the text are
    // kept.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    if (n) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], n, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

// Writes the screen pixels under `r` as a 24-bit BMP.
static bool SaveScreenRect(const RECT& r, const std::wstring& path)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A positive height stores the bottom row first, as a BMP file does, so the pixels can be
    // written out unchanged.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    // Copies from the screen and not from the window, so anything lying over the window is in the
    // picture too.
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GDI may queue drawing calls; the copy must be finished before the pixel memory is read
    // directly.
    GdiFlush();
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    const DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) & ~3u);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, as a 24-bit picture has no color table.
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + stride * static_cast<DWORD>(h);
    bool ok = false;
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out != INVALID_HANDLE_VALUE) {
        DWORD put = 0;
        ok = WriteFile(out, &file, sizeof file, &put, nullptr) &&
             WriteFile(out, &info.bmiHeader, sizeof info.bmiHeader, &put, nullptr) &&
             WriteFile(out, bits, stride * static_cast<DWORD>(h), &put, nullptr);
        CloseHandle(out);
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

// Filled in by wmain before the watching thread starts; the thread gets a pointer to it, not a
// copy.
struct Watch {
    DWORD callerThread;
    std::wstring shotPath;
    int clickId;
    bool popup; // style 1: the window belongs to the module's own thread
    // Signalled only for the progress style. For the others the wait on it simply runs out after
    // 1.5 seconds, which gives the window time to draw.
    HANDLE painted; // set by the caller when it knows the window is drawn
};

// The pop-up's thread is not known here, so the window is recognized by belonging to this process
// and having these three controls.
static bool IsPopup(HWND hwnd)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return pid == GetCurrentProcessId() && GetDlgItem(hwnd, 1058) && GetDlgItem(hwnd, 1057) && GetDlgItem(hwnd, 1055);
}

// A thread number of 0 in the pair means: look for the pop-up. Hidden windows are passed over, so
// the search goes on until the window is really shown. Returning FALSE ends the enumeration.
static BOOL CALLBACK FindShownWindow(HWND hwnd, LPARAM param)
{
    auto* found = reinterpret_cast<std::pair<DWORD, HWND>*>(param);
    const bool ours = found->first ? GetWindowThreadProcessId(hwnd, nullptr) == found->first : IsPopup(hwnd);
    if (ours && IsWindowVisible(hwnd)) {
        found->second = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Waits for the caller's window, photographs it, then presses a control.
static DWORD WINAPI WatchWindow(void* param)
{
    auto* watch = static_cast<Watch*>(param);
    std::pair<DWORD, HWND> found{watch->popup ? 0 : watch->callerThread, nullptr};
    // Looks every 50 ms, 200 times, so it gives up after about 10 seconds.
    for (int i = 0; i < 200 && !found.second; ++i) {
        Sleep(50);
        EnumWindows(FindShownWindow, reinterpret_cast<LPARAM>(&found));
    }
    if (!found.second) {
        std::fprintf(stderr, "no window appeared\n");
        return 1;
    }
    WaitForSingleObject(watch->painted, 1500); // let it paint
    // A pop-up fades in: wait until it is opaque.
    BYTE alpha = 0;
    // Waits at most about 5 seconds, then goes on even if the window is not opaque. Other windows
    // skip the loop.
    for (int i = 0; watch->popup && i < 100; ++i) {
        if (GetLayeredWindowAttributes(found.second, nullptr, &alpha, nullptr) && alpha == 255) break;
        Sleep(50);
    }
    RECT r;
    GetWindowRect(found.second, &r);
    if (!watch->shotPath.empty())
        std::printf("screenshot %s\n", SaveScreenRect(r, watch->shotPath) ? "saved" : "failed");
    // Comes after the picture, as the click may close the window. Posting returns at once and
    // leaves the click to the window's own thread.
    if (watch->clickId) PostMessageW(GetDlgItem(found.second, watch->clickId), BM_CLICK, 0, 0);
    return 0;
}

// Runs this thread's messages for a while, or until `until` is signalled.
static void PumpMessages(DWORD ms, HANDLE until = nullptr)
{
    const DWORD start = GetTickCount();
    // The unsigned subtraction stays right even when the tick count wraps around to 0.
    for (DWORD elapsed = 0; elapsed < ms; elapsed = GetTickCount() - start) {
        const DWORD r = MsgWaitForMultipleObjects(until ? 1 : 0, &until, FALSE, ms - elapsed, QS_ALLINPUT);
        // Without a handle the same value means that a message has arrived, hence the test of
        // until.
        if (until && r == WAIT_OBJECT_0) return;
        MSG msg;
        // Empties the queue completely, because the wait wakes only for messages that arrived
        // since the queue was last looked at.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: LvDemoHost <style> <document file> [--shot file.bmp] [--click control-id]\n");
        return 2;
    }
    const int style = _wtoi(argv[1]);
    const std::wstring document = ReadDocument(argv[2]);
    Watch watch{GetCurrentThreadId(), L"", 0, style == UI_PARAM_STYLE_NOTIFY, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::vector<std::wstring> more;
    int i = 3;
    // Further documents run up to the first argument that starts with "-".
    for (; i < argc && argv[i][0] != L'-'; ++i) more.push_back(ReadDocument(argv[i]));
    // Options are read in pairs of name and value. An unknown name is skipped with its value, and
    // a name without a value is ignored.
    for (; i + 1 < argc; i += 2) {
        if (std::wstring(argv[i]) == L"--shot") watch.shotPath = argv[i + 1];
        if (std::wstring(argv[i]) == L"--click") watch.clickId = _wtoi(argv[i + 1]);
    }

    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    if (!dll) {
        std::fprintf(stderr, "LumivexNotify.dll not loaded (error %lu)\n", GetLastError());
        return 1;
    }
    auto notify = reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify"));
    if (!notify) {
        std::fprintf(stderr, "export Lumivex_Notify not found\n");
        return 1;
    }

    HANDLE watcher = nullptr;
    // Started before the call, so that it can find the window and press its control while the call
    // is still running.
    if (!watch.shotPath.empty() || watch.clickId) watcher = CreateThread(nullptr, 0, WatchWindow, &watch, 0, nullptr);

    ByteBuffer answer = {};
    const unsigned long long result = notify(style, document.c_str(), &answer);
    if (style == UI_PARAM_STYLE_PROGRESS) {
        for (const std::wstring& next : more) {
            // The progress window belongs to this thread, so it is only drawn and updated while
            // messages are pumped between the documents.
            PumpMessages(700);
            notify(style, next.c_str(), nullptr);
        }
        PumpMessages(800);
        SetEvent(watch.painted);
        // Keeps pumping until the watcher has finished, as the click it posts is handled by this
        // thread.
        if (watcher) PumpMessages(15000, watcher);
    }
    std::printf("style %d: result %llu, answer %d bytes\n", style, result, answer.size);
    if (answer.data && answer.size > 0) {
        // The size is in bytes, so it is halved to get characters.
        PrintUtf8(std::wstring(reinterpret_cast<const wchar_t*>(answer.data), static_cast<size_t>(answer.size) / 2));
        // The answer was allocated on the process heap and is the caller's to free.
        HeapFree(GetProcessHeap(), 0, answer.data);
    }
    if (watcher) {
        // For the progress style the watcher has usually ended by now, and the wait returns at
        // once.
        WaitForSingleObject(watcher, 15000);
        CloseHandle(watcher);
    }
    std::fflush(stdout);
    return 0;
}
