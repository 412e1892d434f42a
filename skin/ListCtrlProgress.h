#pragma once
// The progress list: a custom child window of fixed-height rows, one per
// operation in progress (text, "done of total" line, a bar from two skin
// bitmaps, a delete icon on the row under the pointer), scrolled vertically,
// with HTML tooltips. It tells its parent what happens through WM_NOTIFY
// records of type NMLISTPROGRESS.
#include <climits>
#include <deque>
#include <vector>

#include "Framework.h"
#include "PPToolTip.h"

// One row. The list keeps its own copy of what AddItem is given.
struct LISTPROGRESS_ITEM {
    int nIndex = -1;                    // position, 0 = top; kept by the list
    LISTPROGRESS_ITEM* pSelf = nullptr; // the record's own address once the list holds it
    COLORREF crText = 0;                // both text lines and the tooltip text
    RECT rcItem = { 0, 0, 0, 0 };       // where the row was last painted, client coordinates
    CString strValue;                   // first line
    int nID = 0;                        // the caller's key
    int nTotal = 1;
    int nFinished = 0;

    LISTPROGRESS_ITEM() {}
    LISTPROGRESS_ITEM(const LISTPROGRESS_ITEM& other) { *this = other; }
    LISTPROGRESS_ITEM& operator=(const LISTPROGRESS_ITEM& other);
};

// Every notification the list sends to its parent (WM_NOTIFY, wParam = id).
struct NMLISTPROGRESS {
    NMHDR hdr;
    int nItem;                 // a row position, or -1
    LISTPROGRESS_ITEM* pItem;  // the row's record, or null; not to be kept
};

enum {
    LPN_SELECT = 1,
    LPN_LBUTTONDOWN = 2,
    LPN_RBUTTONDOWN = 3,
    LPN_DBLCLK = 4,
    LPN_DELETEITEM = 6,
};

class CListCtrlProgress : public CWnd {
public:
    CListCtrlProgress();
    ~CListCtrlProgress() override;

    // Creates the child window "SuperListCtrl"; FALSE when that fails.
    BOOL Create(CWnd* pParent, CRect rect, UINT nID, DWORD dwStyle);
    // Full and empty bar images; the empty one is loaded only when the full one was.
    void SetProgressBitmaps(LPCWSTR fullPath, LPCWSTR emptyPath);
    // Appends one delete icon: 0 is drawn normally, 1 while the pointer is on it.
    void AddDeleteIcon(LPCWSTR path);
    void SetColors(COLORREF selectedFocus, COLORREF selected, COLORREF even, COLORREF odd);

    // Rows added and removed between BeginBatch and EndBatch (nested: the
    // outermost end counts) renumber the rows, set the scroll information
    // and repaint once, when the batch ends or at the next paint. Inside a
    // batch positions are current but a row's nIndex may be old.
    void BeginBatch() { ++m_nBatch; }
    void EndBatch();
    // Holds a batch open for its scope.
    class Batch {
    public:
        explicit Batch(CListCtrlProgress& list) : m_list(list) { m_list.BeginBatch(); }
        ~Batch() { m_list.EndBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        CListCtrlProgress& m_list;
    };

    // Adds a copy of the record as the new top row.
    void AddItem(const LISTPROGRESS_ITEM* item);
    BOOL FindItemById(int id, int* position);
    // The held record (not a copy), or null.
    LISTPROGRESS_ITEM* GetItem(int position);
    int GetItemCount() const { return m_nItemCount; }
    BOOL RemoveItem(int position);
    void RemoveAll();
    void GetItemRect(RECT* out, int position);
    void EnsureVisible(int position);
    void NotifySelect(int position);

    int GetSelectedPosition() const { return m_nSelected; }
    int GetHoverPosition() const { return m_nHover; }
    int GetRowHeight() const { return m_nItemHeight; }
    CPPToolTip& GetToolTip() { return m_tooltip; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Draws one row; a derived list may draw its rows itself.
    virtual void DrawItem(CDC* pDC, CRect rc, LISTPROGRESS_ITEM* item, BOOL selected, BOOL focus, BOOL onDelete,
                          BOOL hover);

protected:
    // Brings nIndex up to date from the first position a change moved;
    // changes only mark it, so that filling a long list stays linear.
    void Reindex();
    // After rows from `position` on moved: outside a batch the scroll
    // information and the repaint now, inside one when it ends.
    void RowsMoved(int position);
    void SettleLayout();
    LISTPROGRESS_ITEM* RowAt(int position) const;
    int HitRow(POINT p);
    static bool InDeleteZone(const RECT& row, POINT p);
    int ScrollLimit() const;
    void UpdateScrollRange();
    void SetScrollPosition(int pos);
    void RedrawFrame();
    void SendNotify(UINT code, int item, LISTPROGRESS_ITEM* record);
    void PressAt(CPoint point);
    void ResetToolArea();
    void DrawBar(CDC* pDC, const CRect& rc, const LISTPROGRESS_ITEM* item, int* barLeft);

    void OnPaint();
    BOOL OnEraseBkgnd(CDC*);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    UINT OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    void OnSetFocus(CWnd* oldFocus);
    void OnKillFocus(CWnd* newFocus);
    BOOL OnSetCursor(CWnd*, UINT, UINT);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    LRESULT OnCaptureChanged(WPARAM, LPARAM newCapture);
    void OnMouseLeave();
    void OnToolTipDisplay(NMHDR* header, LRESULT* result);

    // Position p lives at m_rows[p]: adding on top and removing either end
    // move nothing, a removal inside moves the shorter side.
    std::deque<LISTPROGRESS_ITEM*> m_rows;
    int m_nStaleFrom = INT_MAX; // rows from here on carry an old nIndex
    int m_nBatch = 0;
    bool m_bLayoutOwed = false; // scroll information and repaint not yet done
    int m_nItemCount = 0;
    UINT m_nCtrlID = 0;
    int m_nContentHeight = 0;
    int m_nViewWidth = 0;
    int m_nViewHeight = 0;
    int m_nItemHeight = 48;
    CFont* m_pFont = nullptr;
    int m_nSelected = -1;
    int m_nHover = -1;
    BOOL m_bOnDelete = FALSE;
    bool m_bLeaveTracked = false;
    COLORREF m_crSelected = 0xE4E4E4;
    COLORREF m_crSelectedFocus = 0xF6EAD2;
    COLORREF m_crEven = 0xFFFFFF;
    COLORREF m_crOdd = 0xF5F5F5;
    CBitmap m_bmpFull;
    CBitmap m_bmpEmpty;
    std::vector<HICON> m_deleteIcons;
    CPPToolTip m_tooltip;
    DECLARE_MESSAGE_MAP()
};
