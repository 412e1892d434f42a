#pragma once
// Fixtures of the skin tests: a dialog on the skinned base, pixel capture,
// bitmap files written at run time, and real mouse input.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Framework.h"
#include "FwTestSupport.h"
#include "MsgDlg.h"
#include "PanelFixedButton.h"
#include "SkinTestResource.h"
#include "StaticIcon.h"

// The folder of the test executable, with a trailing backslash.
std::wstring ModuleFolder();
// The default skin's file "ui\<relative>".
std::wstring SkinFile(const std::wstring& relative);
// A fresh folder under the temp folder, with a trailing backslash.
std::wstring TempFolder(const wchar_t* name);

// A 24-bit .bmp of w x h pixels, coloured by colourAt(x, y).
void WriteBmp(const std::wstring& path, int w, int h, const std::function<COLORREF(int, int)>& colourAt);

// Pixels as COLORREF, row by row.
struct Pixels {
    int w = 0, h = 0;
    std::vector<COLORREF> data;
    COLORREF at(int x, int y) const { return data[(size_t)y * w + x]; }
};
Pixels ReadBitmap(HBITMAP bitmap);
Pixels ReadBmpFile(const std::wstring& path);
// The window's client area as drawn now (after UpdateWindow).
Pixels ReadClient(HWND hwnd);
// A screen rectangle as the user sees it.
Pixels ReadScreen(const RECT& rc);
bool SaveBmp(const std::wstring& path, const Pixels& pixels);

// The window's outer size.
CSize WindowSize(CWnd& w);

// Real input: moves the pointer to a screen point, presses and releases.
// Pumps like the framework's loops (PreTranslateMessage walk) until done().
bool PumpTranslated(const std::function<bool()>& done, DWORD timeoutMs = 5000);
void PumpTranslatedFor(DWORD ms);

void MouseMoveTo(int x, int y);
void MouseButton(bool down);

// The nine frame files of a folder ("msg-tl.bmp" ...), in the dialog's order.
extern const wchar_t* const kFrameNames[9];

struct SkinDlgSetup {
    std::wstring frameFolder;     // holds the nine frame files
    int missingPart = -1;         // this part's file is not there
    int width = 300, height = 150;
    CString title = L"Skin test";
    BOOL showTitle = TRUE;
    struct Line { CString text; CRect rect; COLORREF colour; };
    std::vector<Line> lines;
    bool withControls = true;     // strip button and icon
};

class CSkinTestDlg : public CMsgDlg {
public:
    explicit CSkinTestDlg(const SkinDlgSetup& setup) : CMsgDlg(IDD_SKIN_TEST), m_setup(setup) {}
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnButton() { ++clicks; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT) ++paints;
        return CMsgDlg::WindowProc(message, wParam, lParam);
    }
    // The fonts the base made at its first paint (null before).
    CFont* TitleFont() const { return m_pTitleFont; }
    CFont* BodyFont() const { return m_pBodyFont; }
    int clicks = 0;
    int paints = 0;
    PanelFixedButton m_button;
    CStaticIcon m_icon;
    SkinDlgSetup m_setup;
    DECLARE_MESSAGE_MAP()
};
