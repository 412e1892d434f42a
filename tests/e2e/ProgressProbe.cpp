/*
 * Finds the progress window among the process's top-level windows, reads its state from the scroll
 * bar and screen pixels, and drives it with injected mouse input. Row positions count from the top
 * of the list's content, so the scroll offset is subtracted to get client coordinates. Clicks need
 * screen coordinates, which the two point helpers return. The XML builders produce the documents
 * that fill the rows.
 */
#include "ProgressProbe.h"

namespace {
BOOL CALLBACK FindWindowWithList(HWND hwnd, LPARAM param)
{
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process != GetCurrentProcessId() || !GetDlgItem(hwnd, kProgressListId)) return TRUE;
    *reinterpret_cast<HWND*>(param) = hwnd;
    // Ends the enumeration at the first match, so EnumWindows itself returns FALSE on success and
    // only `found` tells the result.
    return FALSE;
}
} // namespace

HWND FindProgressWindow()
{
    HWND found = nullptr;
    EnumWindows(FindWindowWithList, reinterpret_cast<LPARAM>(&found));
    return found;
}

int ProgressRowCount(HWND window)
{
    SCROLLINFO info = {sizeof info, SIF_RANGE};
    HWND list = window ? GetDlgItem(window, kProgressListId) : nullptr;
    // -1 keeps "no list or no scroll data" apart from a list with 0 rows, so callers can poll with
    // a null window.
    if (!list || !GetScrollInfo(list, SB_VERT, &info)) return -1;
    return info.nMax / kProgressRowHeight;
}

namespace {
const int kBarWidth = 100; // ui\listctrldisk\full.bmp
const int kBarMargin = 30; // between the bar and the row's right edge

int ScrollPosition(HWND list)
{
    SCROLLINFO info = {sizeof info, SIF_POS};
    return GetScrollInfo(list, SB_VERT, &info) ? info.nPos : 0;
}

void SendMouse(DWORD flags, POINT p = {})
{
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    // Absolute input spans 0 to 65535 across the primary screen. Half the width is added for
    // rounding: x = 960 on 1920 gives 32768.
    in.mi.dx = (p.x * 65536 + sw / 2) / sw;
    in.mi.dy = (p.y * 65536 + sh / 2) / sh;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}
} // namespace

int RowBarPercent(HWND window, int position)
{
    HWND list = GetDlgItem(window, kProgressListId);
    RECT client;
    if (!list || !GetClientRect(list, &client)) return -1;
    // Row 1 with scroll position 48 gives 48 - 48 + 24 = 24, the middle of the topmost visible
    // row.
    const int y = position * kProgressRowHeight - ScrollPosition(list) + kProgressRowHeight / 2;
    const int left = client.right - kBarWidth - kBarMargin;
    HDC dc = GetDC(list);
    int full = 0;
    for (int x = left; x < left + kBarWidth; ++x) {
        const COLORREF p = GetPixel(dc, x, y);
        // Outside the clip region GetPixel returns CLR_INVALID, whose red and blue are equal, so a
        // row scrolled out of view reads as 0 percent.
        if (GetBValue(p) > GetRValue(p) + 60) ++full; // the full bar is blue, the empty one grey
    }
    ReleaseDC(list, dc);
    return full * 100 / kBarWidth;
}

int TitlePixels(HWND window)
{
    HDC dc = GetDC(window);
    int white = 0;
    for (int y = 3; y < 20; ++y)
        for (int x = 10; x < 100; ++x) {
            const COLORREF p = GetPixel(dc, x, y);
            if (GetRValue(p) > 200 && GetGValue(p) > 200 && GetBValue(p) > 200) ++white;
        }
    ReleaseDC(window, dc);
    return white;
}

POINT RowDeleteIcon(HWND window, int position)
{
    HWND list = GetDlgItem(window, kProgressListId);
    RECT client = {};
    GetClientRect(list, &client);
    // 15 pixels in is the middle of the margin right of the bar.
    POINT p = {client.right - 15, position * kProgressRowHeight - ScrollPosition(list) + kProgressRowHeight / 2};
    ClientToScreen(list, &p);
    return p;
}

POINT ControlCentre(HWND window, int controlId)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(window, controlId), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void MovePointerTo(POINT p) { SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, p); }

void ClickScreenPoint(POINT p)
{
    // The move comes first because the button events carry no position and act where the pointer
    // stands.
    MovePointerTo(p);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
}

std::wstring ProgressRowsXml(const ProgressRow& row)
{
    return L"<info id=\"" + std::to_wstring(row.id) + L"\" value=\"" + row.value + L"\" total=\"" +
           std::to_wstring(row.total) + L"\" finished=\"" + std::to_wstring(row.finished) + L"\"/>";
}

// Title and row text go in verbatim, so they must already be valid inside a quoted XML attribute.
std::wstring ProgressDocument(const std::wstring& title, std::initializer_list<ProgressRow> rows)
{
    std::wstring xml = L"<progress type=\"3\" title=\"" + title + L"\"><infos>";
    for (const ProgressRow& row : rows) xml += ProgressRowsXml(row);
    return xml + L"</infos></progress>";
}
