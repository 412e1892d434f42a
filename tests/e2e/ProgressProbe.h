#pragma once
// What a host sees of the progress window: the window, its list and the rows
// the list scrolls over.
#include <windows.h>

#include <string>

const int kProgressCloseId = 1058;
const int kProgressListId = 1062;
const int kProgressLinkId = 1063;
const int kProgressRowHeight = 48;

// The process's top-level window that holds the progress list, or null.
HWND FindProgressWindow();
// Rows the list holds, read from the range of its vertical scroll bar.
int ProgressRowCount(HWND window);

// How much of the bar of the row at `position` shows full, in percent, read
// from the list's pixels across the middle of the bar of the default skin.
int RowBarPercent(HWND window, int position);
// Pixels of the title band's text (white on the band) in the title line's place.
int TitlePixels(HWND window);
// The centre of a row's delete icon, in screen coordinates.
POINT RowDeleteIcon(HWND window, int position);
// The centre of a control, in screen coordinates.
POINT ControlCentre(HWND window, int controlId);
// Real pointer input: moves there, then presses and releases the left button.
void ClickScreenPoint(POINT p);
void MovePointerTo(POINT p);

// One progress document: a title and rows of (id, text, total, finished).
struct ProgressRow {
    int id;
    std::wstring value;
    long long total;
    long long finished;
};
std::wstring ProgressDocument(const std::wstring& title, std::initializer_list<ProgressRow> rows);
std::wstring ProgressRowsXml(const ProgressRow& row);
