// The progress list's cost against its length. One full paint of the list
// with 100, 1,000 and 10,000 rows (only the visible rows should cost: the
// ratio of 10,000 to 100 rows stays near 1), printed beside a system list
// view in report mode painting the same rows in the same run; and filling an
// empty list with 1,000 and with 2,000 rows (a ratio near 2 is linear).
// Then adding 20,000 rows to a shown list and clearing them bottom-up, as the
// progress window does, per row beside one invalidation of the list per row.
// "--small" measures once each on fewer rows, so the benchmark cannot rot.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ListCtrlProgress.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kWidth = 400, kHeight = 300;

std::wstring SkinPath(const wchar_t* relative)
{
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe);
    return dir.substr(0, dir.rfind(L'\\') + 1) + L"ui\\" + relative;
}

// Parent for both the progress list and the system list view, so that the two paint under the same
// window.
class CBenchHost : public CWnd {
public:
    bool Open()
    {
        const wchar_t* cls = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)GetStockObject(WHITE_BRUSH));
        // A pop-up without a frame has a client area as large as the window, so the extra 20
        // pixels leave a 10-pixel margin around a child placed at (10, 10). It has to be visible,
        // since UpdateWindow paints nothing in a child of a hidden parent.
        return CreateEx(WS_EX_TOOLWINDOW, cls, L"bench", WS_POPUP | WS_VISIBLE, CRect(50, 50, 50 + kWidth + 20, 50 + kHeight + 20),
                        nullptr, 0) != FALSE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Gives a child that asks its parent for a font the stock GUI font. A stock object needs
        // no deleting.
        if (message == WM_GETFONT) return (LRESULT)GetStockObject(DEFAULT_GUI_FONT);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The remainder by 101 runs from 0 to 100, so the rows cover both an empty and a full bar: row 100
// is full, row 101 starts again at 0.
LISTPROGRESS_ITEM Row(int i)
{
    LISTPROGRESS_ITEM row;
    row.nID = i;
    row.nTotal = 100;
    row.nFinished = i % 101;
    row.strValue = (L"copying file " + std::to_wstring(i)).c_str();
    return row;
}

// The caller owns the list and calls DestroyWindow on it before the object goes. Bitmaps and icon
// are set before the first row is added, and all of this falls inside the time FillMs takes.
std::unique_ptr<CListCtrlProgress> MakeList(CBenchHost& host, int rows)
{
    std::unique_ptr<CListCtrlProgress> list(new CListCtrlProgress);
    list->Create(&host, CRect(10, 10, 10 + kWidth, 10 + kHeight), 1062, WS_CHILD | WS_VISIBLE | WS_VSCROLL);
    list->SetProgressBitmaps(SkinPath(L"listctrldisk\\full.bmp").c_str(), SkinPath(L"listctrldisk\\empty.bmp").c_str());
    list->AddDeleteIcon(SkinPath(L"listctrlfile\\del.ico").c_str());
    for (int i = 0; i < rows; ++i) {
        const LISTPROGRESS_ITEM row = Row(i);
        list->AddItem(&row);
    }
    return list;
}

HWND MakeListView(CBenchHost& host, int rows)
{
    HWND view = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, kWidth, kHeight, host.m_hWnd,
                                nullptr, nullptr, nullptr);
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH | LVCF_TEXT;
    col.cx = 200;
    col.pszText = (LPWSTR)L"text";
    SendMessageW(view, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
    col.pszText = (LPWSTR)L"progress";
    SendMessageW(view, LVM_INSERTCOLUMNW, 1, (LPARAM)&col);
    // Reserves room for the rows without adding any; the inserts below still have to do that.
    SendMessageW(view, LVM_SETITEMCOUNT, rows, 0);
    SendMessageW(view, WM_SETREDRAW, FALSE, 0); // filling is not what is measured
    for (int i = 0; i < rows; ++i) {
        const LISTPROGRESS_ITEM row = Row(i);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        // Each insert at 0 pushes the earlier rows down, so the last row made ends on top. The new
        // row is at index 0 right after its insert, which is why the second column's text is set
        // there too.
        item.iItem = 0; // on top, as the progress list adds
        item.pszText = (LPWSTR)row.strValue.GetString();
        SendMessageW(view, LVM_INSERTITEMW, 0, (LPARAM)&item);
        std::wstring amounts = std::to_wstring(row.nFinished) + L" of " + std::to_wstring(row.nTotal);
        item.iSubItem = 1;
        // The structure wants a writable pointer, which c_str() would not give. The view copies
        // the text during the call, so the string may end with the loop pass.
        item.pszText = &amounts[0];
        SendMessageW(view, LVM_SETITEMTEXTW, 0, (LPARAM)&item);
    }
    SendMessageW(view, WM_SETREDRAW, TRUE, 0);
    return view;
}

// Best of `runs` full paints, in milliseconds.
double PaintMs(HWND hwnd, int runs)
{
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        // Handles what is already waiting first, so that the timed part holds one paint and no
        // left-over messages.
        Pump();
        InvalidateRect(hwnd, nullptr, FALSE);
        const auto start = Clock::now();
        // UpdateWindow sends WM_PAINT straight to the window procedure and returns when it is
        // done, so the clock spans the painting itself and no wait in the message queue.
        UpdateWindow(hwnd);
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

// Times the making of the window and the loading of the skin along with the rows. That fixed part
// pulls the ratio down: with 1 ms fixed and 2 ms per 1,000 rows, 1,000 and 2,000 rows take 3 and 5
// ms, a ratio of 1.67 although the filling is linear.
double FillMs(CBenchHost& host, int rows, int runs)
{
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        std::unique_ptr<CListCtrlProgress> list = MakeList(host, rows);
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Taking the window down comes after the clock has been read, and the pump clears its
        // messages before the next run.
        list->DestroyWindow();
        Pump();
    }
    return best;
}

// Microseconds per row of the best of `runs`: `rows` rows added on top of a
// shown list, as one document (batch) or one row at a time, then cleared
// bottom-up as the clear-finished label does (finishedEvery: 1 = all rows
// finished, 2 = every second one).
struct AddClear { double add = 1e9, clear = 1e9; };

AddClear AddAndClearUs(CBenchHost& host, int rows, int runs, bool batched, int finishedEvery, bool lookUp = false)
{
    AddClear best;
    for (int r = 0; r < runs; ++r) {
        std::unique_ptr<CListCtrlProgress> list = MakeList(host, 0);
        Pump();
        auto start = Clock::now();
        {
            std::unique_ptr<CListCtrlProgress::Batch> batch(batched ? new CListCtrlProgress::Batch(*list) : nullptr);
            for (int i = 0; i < rows; ++i) {
                LISTPROGRESS_ITEM row = Row(i);
                row.nFinished = i % finishedEvery == 0 ? row.nTotal : 0;
                int at = -1;
                if (lookUp && list->FindItemById(row.nID, &at)) continue; // the window's look-up of a new id
                list->AddItem(&row);
            }
        }
        best.add = std::min(best.add, std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rows);
        Pump();
        start = Clock::now();
        int removed = 0;
        {
            std::unique_ptr<CListCtrlProgress::Batch> batch(batched ? new CListCtrlProgress::Batch(*list) : nullptr);
            for (int p = list->GetItemCount() - 1; p >= 0; --p) {
                LISTPROGRESS_ITEM* row = list->GetItem(p);
                if (row && row->nFinished == row->nTotal && list->RemoveItem(p)) ++removed;
            }
        }
        best.clear = std::min(best.clear, std::chrono::duration<double, std::micro>(Clock::now() - start).count() / removed);
        list->DestroyWindow();
        Pump();
    }
    return best;
}

// The cheapest window call the list could make per row: one invalidation.
double InvalidateUs(CBenchHost& host, int calls, int runs)
{
    double best = 1e9;
    std::unique_ptr<CListCtrlProgress> list = MakeList(host, 0);
    for (int r = 0; r < runs; ++r) {
        Pump();
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i) list->Invalidate(FALSE);
        best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
    }
    list->DestroyWindow();
    Pump();
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && strcmp(argv[1], "--small") == 0;
    const int runs = small ? 1 : 7;
    const int sizes[] = { 100, 1000, small ? 2000 : 10000 };
    INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_LISTVIEW_CLASSES };
    InitCommonControlsEx(&icc);
    CBenchHost host;
    if (!host.Open()) {
        printf("no window\n");
        return 1;
    }
    printf("one full paint, %d x %d pixels (best of %d)\n", kWidth, kHeight, runs);
    printf("%8s %14s %14s %12s\n", "rows", "progress list", "list view", "list/view");
    double first = 0;
    double last = 0;
    for (int rows : sizes) {
        std::unique_ptr<CListCtrlProgress> list = MakeList(host, rows);
        const double ours = PaintMs(list->m_hWnd, runs);
        list->DestroyWindow();
        HWND view = MakeListView(host, rows);
        const double peer = PaintMs(view, runs);
        DestroyWindow(view);
        printf("%8d %11.3f ms %11.3f ms %12.2f\n", rows, ours, peer, ours / peer);
        if (!first) first = ours;
        last = ours;
    }
    printf("paint %d rows / %d rows: %.2f (aim: under 1.5)\n", sizes[2], sizes[0], last / first);

    const int fillSmall = small ? 200 : 1000;
    const double fill1 = FillMs(host, fillSmall, runs), fill2 = FillMs(host, 2 * fillSmall, runs);
    printf("fill %d rows: %.3f ms, %d rows: %.3f ms, ratio %.2f (aim: at most 2.2)\n", fillSmall, fill1, 2 * fillSmall, fill2,
           fill2 / fill1);

    const int many = small ? 2000 : 20000, addRuns = small ? 1 : 3;
    const double floor = InvalidateUs(host, many, addRuns);
    printf("%d rows added to a shown list and cleared bottom-up, per row (best of %d)\n", many, addRuns);
    printf("one invalidation of the list: %.2f us\n", floor);
    printf("%-40s %10s %10s %12s %12s\n", "", "add", "clear", "add/inval.", "clear/inval.");
    const struct { const char* name; bool batched; int finishedEvery; bool lookUp; } ways[] = {
        { "one batch (a document, a clear)", true, 1, false },
        { "one batch, every second row finished", true, 2, false },
        { "one batch, each id looked up first", true, 1, true },
        { "one row at a time", false, 1, false },
    };
    for (const auto& way : ways) {
        const AddClear t = AddAndClearUs(host, many, way.batched ? addRuns : 1, way.batched, way.finishedEvery, way.lookUp);
        printf("%-40s %7.2f us %7.2f us %12.3f %12.3f\n", way.name, t.add, t.clear, t.add / floor, t.clear / floor);
    }
    printf("aim: at most 10 us a row for each in one batch\n");
    host.DestroyWindow();
    return 0;
}
