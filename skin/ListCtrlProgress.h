#pragma once
// The progress list: a custom child window of fixed-height rows, one per
// operation in progress (text, "done of total" line, a bar from two skin
// bitmaps, a delete icon on the row under the pointer), scrolled vertically,
// with HTML tooltips. It tells its parent what happens through WM_NOTIFY
// records of type NMLISTPROGRESS.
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
    // Brings nIndex of every row up to date after rows were added on top;
    // adding only marks it, so that filling a long list stays linear.
    void Reindex();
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

    // Rows bottom first: the top row is the last element, so adding on top
    // appends. Position p lives at m_rows[count - 1 - p].
    std::vector<LISTPROGRESS_ITEM*> m_rows;
    bool m_bReindex = false;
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
