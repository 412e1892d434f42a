#pragma once
// Fixtures of the progress list and scroll bar tests: a host window that
// owns a list and records its notifications, bar images of plain colours,
// and a pump that pre-translates like the framework's loops.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ListCtrlProgress.h"
#include "SkinTestSupport.h"

const COLORREF kFullColour = RGB(0, 160, 0);
const COLORREF kEmptyColour = RGB(200, 0, 0);
const COLORREF kTextColour = RGB(0, 0, 200);
const int kBarWidth = 100, kBarHeight = 10;

// Moves the pointer and waits until Wine reports it there for a while:
// the X server may echo an earlier move late and put it back for a moment.
void MovePointer(POINT p);
// One click (left or right) at a screen point, pumped; waits out the
// double-click time after the last click so that it stays a single one.
void ClickOnce(POINT p, bool right = false);
// Two clicks in a row: a double click.
void DoubleClickAt(POINT p);

LISTPROGRESS_ITEM MakeRow(int id, int total, int finished, const wchar_t* value = L"row");

struct ListNote {
    UINT code;
    int item;
    LISTPROGRESS_ITEM* record;
    int recordId; // the record's nID when it was sent, -1 without one
};

// A pop-up at (100, 100) holding a list of the given size at (10, 10).
class CListHost : public CWnd {
public:
    CListCtrlProgress list;
    std::vector<ListNote> notes;
    std::function<void(const NMLISTPROGRESS&)> onNotify;

    bool Open(int listWidth = 300, int listHeight = 200, bool skinned = false);
    std::vector<UINT> Codes() const;
    // A client point of the list in screen coordinates.
    POINT Screen(int x, int y) const;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The default skin's scroll bar image, loaded once per process.
HBITMAP ScrollSkin();
