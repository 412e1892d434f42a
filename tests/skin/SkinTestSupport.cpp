/*
 * Builds what the skin tests need: bitmap files to load, pixels to compare, real mouse input and a
 * configurable dialog. Bitmaps, client areas and screen areas are all captured through ReadDC,
 * which normalises them to top-down COLORREF rows, and SaveBmp passes such pixels back to
 * WriteBmp. PumpTranslated runs the message loop for waits, since mouse input sent here takes
 * effect only once messages are pumped. CSkinTestDlg turns a SkinDlgSetup into frame files, size,
 * title, lines and controls during OnInitDialog.
 */
#include "SkinTestSupport.h"

#include <cstdio>

// OnInitDialog relies on this order: top, centre and bottom row, each from left to right, so index
// 4 is the centre piece.
const wchar_t* const kFrameNames[9] = { L"msg-tl.bmp", L"msg-tm.bmp", L"msg-tr.bmp", L"msg-cl.bmp", L"msg-cm.bmp",
                                        L"msg-cr.bmp", L"msg-bl.bmp", L"msg-bm.bmp", L"msg-br.bmp" };

std::wstring ModuleFolder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path);
    // Keeps the last backslash so that a name can be appended directly. Without a backslash, npos
    // + 1 wraps to 0 and the result is empty.
    return s.substr(0, s.rfind(L'\\') + 1);
}

std::wstring SkinFile(const std::wstring& relative) { return ModuleFolder() + L"ui\\" + relative; }

std::wstring TempFolder(const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW already ends its result with a backslash, so the name joins on without one.
    std::wstring dir = std::wstring(temp) + name + L"\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

void WriteBmp(const std::wstring& path, int w, int h, const std::function<COLORREF(int, int)>& colourAt)
{
    // Rows in a .bmp are padded to a multiple of four bytes: w = 5 gives 15, and (15 + 3) & ~3 is
    // 16.
    const int row = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof(ih);
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = (DWORD)(row * h);
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    std::vector<unsigned char> bits(ih.biSizeImage);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = colourAt(x, y);
            // A positive biHeight means the bottom row is stored first, so rows are flipped: with
            // h = 10, y = 0 lands in stored row 9. The bytes of a pixel run blue, green, red.
            unsigned char* p = &bits[(size_t)(h - 1 - y) * row + x * 3];
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return;
    fwrite(&fh, sizeof(fh), 1, f);
    fwrite(&ih, sizeof(ih), 1, f);
    fwrite(bits.data(), 1, bits.size(), f);
    fclose(f);
}

// Copies the area into a 32-bit section, so the pixels can be read in one layout whatever the
// source's format.
static Pixels ReadDC(HDC source, int x, int y, int w, int h)
{
    Pixels out;
    out.w = w;
    out.h = h;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // The negative height makes the section top-down, so p[i] already has the row order of Pixels.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(source);
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, w, h, source, x, y, SRCCOPY);
    // GDI may batch the BitBlt; it must be finished before the memory is read directly.
    GdiFlush();
    const DWORD* p = static_cast<const DWORD*>(bits);
    out.data.resize((size_t)w * h);
    // The section holds 0x00RRGGBB while COLORREF is 0x00BBGGRR, so red and blue swap: 0x00FF8000
    // becomes RGB(255, 128, 0).
    for (size_t i = 0; i < out.data.size(); ++i) out.data[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
    // A bitmap still selected into a DC can't be deleted, hence this order.
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    return out;
}

Pixels ReadBitmap(HBITMAP bitmap)
{
    BITMAP bm{};
    GetObjectW(bitmap, sizeof(bm), &bm);
    HDC mem = CreateCompatibleDC(nullptr);
    // A bitmap can be selected into just one DC at a time, so the caller must not have it selected
    // elsewhere.
    HGDIOBJ old = SelectObject(mem, bitmap);
    Pixels out = ReadDC(mem, 0, 0, bm.bmWidth, bm.bmHeight);
    SelectObject(mem, old);
    DeleteDC(mem);
    return out;
}

Pixels ReadBmpFile(const std::wstring& path)
{
    HBITMAP b = (HBITMAP)LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    // A file that doesn't load gives w and h of 0 and no data; check them before calling at().
    if (!b) return Pixels();
    Pixels out = ReadBitmap(b);
    DeleteObject(b);
    return out;
}

Pixels ReadClient(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    HDC dc = GetDC(hwnd);
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    Pixels out = ReadDC(dc, 0, 0, rc.right, rc.bottom);
    ReleaseDC(hwnd, dc);
    return out;
}

Pixels ReadScreen(const RECT& rc)
{
    HDC dc = GetDC(nullptr);
    Pixels out = ReadDC(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    ReleaseDC(nullptr, dc);
    return out;
}

bool SaveBmp(const std::wstring& path, const Pixels& px)
{
    if (!px.w || !px.h) return false;
    WriteBmp(path, px.w, px.h, [&](int x, int y) { return px.at(x, y); });
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

CSize WindowSize(CWnd& w)
{
    CRect rc;
    w.GetWindowRect(&rc);
    return rc.Size();
}

bool PumpTranslated(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A message consumed by the walk must not be dispatched as well.
            if (FwPreTranslateWalk(&msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Tested after the queue is drained and before the timeout, so a condition met by the last
        // messages still counts.
        if (done()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        // Wakes on input or after 5 ms, so that conditions depending on time alone are polled too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void PumpTranslatedFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    // The extra second keeps the timeout from ending the wait before ms have passed.
    PumpTranslated([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

void MouseMoveTo(int x, int y)
{
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute input maps the primary screen to 65536 steps, and sw / 2 rounds the division: x =
    // 960 on 1920 pixels gives 32768.
    in.mi.dx = (x * 65536 + sw / 2) / sw;
    in.mi.dy = (y * 65536 + sh / 2) / sh;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(in));
}

void MouseButton(bool down)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Carries no position: the button acts where the pointer is, so call MouseMoveTo first.
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &in, sizeof(in));
}

BEGIN_MESSAGE_MAP(CSkinTestDlg, CMsgDlg)
    ON_BN_CLICKED(IDC_SKIN_BUTTON, &CSkinTestDlg::OnButton)
END_MESSAGE_MAP()

void CSkinTestDlg::DoDataExchange(CDataExchange* pDX)
{
    CMsgDlg::DoDataExchange(pDX);
    // Without controls, m_button and m_icon stay unattached, so OnInitDialog must not use them in
    // that case.
    if (!m_setup.withControls) return;
    DDX_Control(pDX, IDC_SKIN_BUTTON, m_button);
    DDX_Control(pDX, IDC_SKIN_ICON, m_icon);
}

BOOL CSkinTestDlg::OnInitDialog()
{
    CMsgDlg::OnInitDialog();
    std::wstring paths[9];
    for (int i = 0; i < 9; ++i)
        paths[i] = m_setup.frameFolder + (i == m_setup.missingPart ? std::wstring(L"missing.bmp") : kFrameNames[i]);
    SetFrameTopLeft(paths[0].c_str());
    SetFrameTop(paths[1].c_str());
    SetFrameTopRight(paths[2].c_str());
    SetFrameLeft(paths[3].c_str());
    SetFrameCenter(paths[4].c_str());
    SetFrameRight(paths[5].c_str());
    SetFrameBottomLeft(paths[6].c_str());
    SetFrameBottom(paths[7].c_str());
    SetFrameBottomRight(paths[8].c_str());
    SetWindowPos(nullptr, 100, 100, m_setup.width, m_setup.height, SWP_NOZORDER | SWP_NOACTIVATE);
    SetTitle(m_setup.title);
    ShowTitle(m_setup.showTitle);
    for (const auto& line : m_setup.lines) AddLine(line.text, line.rect, line.colour);
    if (m_setup.withControls) {
        m_button.SetTextColors(0x7B5B04, 0x7B5B04, 0x7B5B04, 0x7B5B04);
        m_button.LoadStateStrip(SkinFile(L"msgbox\\btn.bmp").c_str(), 3);
        // Placed from the lower right corner: the default 300 x 150 dialog puts it at 200, 110.
        // SWP_NOSIZE makes the two zeros irrelevant.
        m_button.SetWindowPos(nullptr, m_setup.width - 100, m_setup.height - 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_icon.LoadIconFile(SkinFile(L"msgbox\\info.ico").c_str(), 48, 48);
        m_icon.SetWindowPos(nullptr, 16, 34, 48, 48, SWP_NOZORDER);
    } else {
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SKIN_BUTTON), SW_HIDE);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SKIN_ICON), SW_HIDE);
    }
    return TRUE;
}
