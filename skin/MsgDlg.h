#pragma once
// The skinned dialog base: a caption-less pop-up template painted with a
// nine-part frame, a title in the top band and text lines, with the key
// colour cut out of its four corner squares and dragging by any free point
// of its client area.
#include <vector>

#include "Framework.h"
#include "PPToolTip.h"

class CMsgDlg : public CDialog {
public:
    CMsgDlg(UINT nIDTemplate, CWnd* pParent = nullptr);
    ~CMsgDlg() override;

    // Frame parts, from .bmp files. A file that does not load is logged and
    // leaves that part empty: its area keeps the background colour and the
    // window works as with a whole skin.
    void SetFrameTopLeft(LPCWSTR path) { SetFramePart(kTopLeft, path); }
    void SetFrameTop(LPCWSTR path) { SetFramePart(kTop, path); }
    void SetFrameTopRight(LPCWSTR path) { SetFramePart(kTopRight, path); }
    void SetFrameLeft(LPCWSTR path) { SetFramePart(kLeft, path); }
    void SetFrameCenter(LPCWSTR path) { SetFramePart(kCenter, path); }
    void SetFrameRight(LPCWSTR path) { SetFramePart(kRight, path); }
    void SetFrameBottomLeft(LPCWSTR path) { SetFramePart(kBottomLeft, path); }
    void SetFrameBottom(LPCWSTR path) { SetFramePart(kBottom, path); }
    void SetFrameBottomRight(LPCWSTR path) { SetFramePart(kBottomRight, path); }

    void SetTitle(CString text);
    void ShowTitle(BOOL show) { m_bShowTitle = show; }
    void AddLine(const CString& text, const CRect& rect, COLORREF colour);
    void ClearLines();

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

protected:
    enum FramePartIndex { kTopLeft, kTop, kTopRight, kLeft, kCenter, kRight, kBottomLeft, kBottom, kBottomRight, kPartCount };
    struct FramePart {
        CBitmap image;
        int width = 0;
        int height = 0;
    };

    void SetFramePart(int index, LPCWSTR path);
    static bool LoadSkinBitmap(CBitmap& part, LPCWSTR path);
    static void GetBitmapSize(CBitmap& bitmap, int size[2]);
    static void DrawBitmap(CBitmap* bitmap, CDC* target, int x, int y);
    static void TileBitmap(CBitmap* bitmap, CDC* target, CRect area);
    void DrawFrame(CDC* dc, int width, int height);
    void DrawTexts(CDC* dc, int width);
    CFont* MakePointFont(int pointTenths);
    void UpdateWindowRegion(CDC* dc);
    static bool SameCut(const std::vector<POINT>& a, const std::vector<POINT>& b);

    void OnPaint();
    HCURSOR OnQueryDragIcon() { return (HCURSOR)m_hIcon; }
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);

    HICON m_hIcon = nullptr;
    FramePart m_parts[kPartCount];
    CString m_strTitle;
    BOOL m_bShowTitle = TRUE;
    std::vector<CString> m_lineTexts;
    std::vector<CRect> m_lineRects;
    std::vector<COLORREF> m_lineColours;
    CFont* m_pTitleFont = nullptr;
    CFont* m_pBodyFont = nullptr;
    COLORREF m_crTitle = 0xD2CECE;
    CPPToolTip m_tooltip;
    // The region last handed to the window: its size and the key pixels cut.
    bool m_regionSet = false;
    CSize m_regionSize;
    std::vector<POINT> m_regionCut;
    DECLARE_MESSAGE_MAP()
};
