/*
 * Supplies pointer input, row records and the parent window for the list tests. Clicks go through
 * the system's input queue, so the list sees them as it would a user's; Click moves the pointer,
 * waits for it to settle, presses and then lets the messages run. CListHost::Open builds the
 * parent and the list with known pictures, and WindowProc records what the list sends. Open must
 * succeed before the other host methods are used.
 */
#include "ListTestSupport.h"

#include "FwTestSupport.h"
#include "SkinScrollBar.h"

// Returns once the pointer has been still at p for 60 ms. If it rests elsewhere it is set again
// and the wait starts over; after one second the function gives up without reporting it.
void MovePointer(POINT p)
{
    MouseMoveTo(p.x, p.y);
    const DWORD start = GetTickCount();
    // A place no pointer can have, so the first reading counts as a move and starts the 60 ms.
    POINT last = { -100000, -100000 };
    DWORD steadySince = GetTickCount();
    while (GetTickCount() - start < 1000) {
        PumpTranslatedFor(10);
        POINT at;
        GetCursorPos(&at);
        if (at.x != last.x || at.y != last.y) {
            last = at;
            steadySince = GetTickCount();
            continue;
        }
        if (GetTickCount() - steadySince < 60) continue;
        if (at.x == p.x && at.y == p.y) return;
        SetCursorPos(p.x, p.y); // the absolute input's scale may round a pixel off
        steadySince = GetTickCount();
    }
}

// Tick count of the latest click, shared by all tests in the process; 0 means none yet.
static DWORD g_lastClick = 0;

static void Buttons(bool right, int clicks)
{
    // Even entries press and odd ones release: two clicks give down, up, down, up. One SendInput
    // call keeps other input from coming between them.
    std::vector<INPUT> in((size_t)clicks * 2);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i].type = INPUT_MOUSE;
        const bool down = i % 2 == 0;
        in[i].mi.dwFlags = right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                                 : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    }
    SendInput((UINT)in.size(), in.data(), sizeof(INPUT));
}

static void Click(POINT p, bool right, int clicks)
{
    // Two clicks at one place within the double-click time would count as a double-click, even
    // from two different tests, so a new click waits that time out.
    const DWORD wait = GetDoubleClickTime() + 50;
    if (g_lastClick && GetTickCount() - g_lastClick < wait) PumpTranslatedFor(wait - (GetTickCount() - g_lastClick));
    MovePointer(p);
    Buttons(right, clicks);
    g_lastClick = GetTickCount();
    PumpTranslatedFor(60);
}

void ClickOnce(POINT p, bool right) { Click(p, right, 1); }
void DoubleClickAt(POINT p) { Click(p, false, 2); }

LISTPROGRESS_ITEM MakeRow(int id, int total, int finished, const wchar_t* value)
{
    LISTPROGRESS_ITEM item;
    item.nID = id;
    item.nTotal = total;
    item.nFinished = finished;
    item.strValue = value;
    item.crText = kTextColour;
    return item;
}

// One flat colour over the whole picture lets the paint tests recognise a bar by exact comparison.
static std::wstring BarFile(const wchar_t* name, COLORREF colour)
{
    const std::wstring path = TempFolder(L"lv-list-bars") + name;
    WriteBmp(path, kBarWidth, kBarHeight, [=](int, int) { return colour; });
    return path;
}

bool CListHost::Open(int listWidth, int listHeight, bool skinned)
{
    const wchar_t* cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)GetStockObject(WHITE_BRUSH));
    // The host is 60 pixels larger each way and the list sits at 10, 10, so there is room beside
    // the list that still belongs to the host.
    if (!CreateEx(WS_EX_TOOLWINDOW, cls, L"list host", WS_POPUP | WS_VISIBLE, CRect(100, 100, 100 + listWidth + 60, 100 + listHeight + 60),
                  nullptr, 0))
        return false;
    if (!list.Create(this, CRect(10, 10, 10 + listWidth, 10 + listHeight), 1062, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP))
        return false;
    list.SetProgressBitmaps(BarFile(L"full.bmp", kFullColour).c_str(), BarFile(L"empty.bmp", kEmptyColour).c_str());
    list.AddDeleteIcon(SkinFile(L"listctrlfile\\del.ico").c_str());
    list.AddDeleteIcon(SkinFile(L"listctrlfile\\del1.ico").c_str());
    list.AddDeleteIcon(SkinFile(L"listctrlfile\\del2.ico").c_str());
    if (skinned && !SkinScrollBar_Attach(list.m_hWnd, ScrollSkin())) return false;
    // The tests need the host in front to get focus and input; the pump lets activation and first
    // paint finish.
    SetForegroundWindow();
    PumpFor(50);
    return true;
}

std::vector<UINT> CListHost::Codes() const
{
    std::vector<UINT> codes;
    for (const ListNote& n : notes) codes.push_back(n.code);
    return codes;
}

POINT CListHost::Screen(int x, int y) const
{
    POINT p = { x, y };
    list.ClientToScreen(&p);
    return p;
}

LRESULT CListHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETFONT) return (LRESULT)GetStockObject(DEFAULT_GUI_FONT);
    if (message == WM_NOTIFY) {
        const NMLISTPROGRESS* nm = reinterpret_cast<const NMLISTPROGRESS*>(lParam);
        // Other controls send WM_NOTIFY with other structures, so nothing past the common header
        // is read until the sender is known to be the list.
        if (nm->hdr.hwndFrom == list.m_hWnd) {
            // Recorded before the callback runs, because that may remove the row; the id is copied
            // so it can still be read afterwards.
            notes.push_back(ListNote{ nm->hdr.code, nm->nItem, nm->pItem, nm->pItem ? nm->pItem->nID : -1 });
            if (onNotify) onNotify(*nm);
            return 0;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Loaded on the first call and shared by later ones, so a caller must not delete the handle.
HBITMAP ScrollSkin()
{
    static HBITMAP skin = (HBITMAP)LoadImageW(nullptr, SkinFile(L"scrollbar\\scroll.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    return skin;
}
