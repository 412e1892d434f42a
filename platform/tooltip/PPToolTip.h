#pragma once
// The tooltip window of the skinned windows. Owners register hot areas on
// their windows and relay their messages; when the pointer rests in an area
// the tip asks the notify window for the text (PPTN_DISPLAY) and shows it as
// a small HTML subset (PPHtmlText.h) in a non-activating window kept inside
// the work area.
#include <vector>

#include "Framework.h"
#include "PPHtmlText.h"

// The display notification: WM_NOTIFY from the tip window (control id 0).
const UINT PPTN_DISPLAY = WM_USER + 100; // 0x464

// nMask bits: which optional fields of a hot area are set.
const UINT PPTOOL_MASK_BEHAVIOUR = 0x10;
// nBehaviour bits: the text is asked for again at every move inside the area,
// so that it can follow the pointer.
const UINT PPTOOL_BEHAVIOUR_FOLLOW = 0x1;

// One hot area of a window.
struct PPTOOLINFO {
    UINT nIDTool = 0;
    CRect rectBounds;       // client coordinates of the area's window
    CString sTooltip;       // markup; empty shows nothing
    UINT nMask = 0;
    UINT nBehaviour = 0;
    int nTransparency = 0;  // percent, 0 opaque .. 100 invisible
};

struct NMPPTOOLDISPLAY {
    NMHDR hdr;
    POINT* pt;              // cursor, screen coordinates
    PPTOOLINFO* ti;         // the area about to be shown; text and transparency may be changed
};

class CPPToolTip : public CWnd {
public:
    ~CPPToolTip() override;
    // A hidden tip window owned by parent's top-level window; balloon or plain.
    BOOL Create(CWnd* parent, BOOL balloon = TRUE);
    // The window that receives PPTN_DISPLAY; by default the area's own window.
    void SetNotify(HWND receiver) { m_hNotify = receiver; }
    void AddTool(CWnd* wnd, const PPTOOLINFO& info);
    void RemoveTool(CWnd* wnd, UINT id);
    void RemoveAllTools();
    // Hands one message that the owner is about to translate to the tip.
    void RelayEvent(MSG* msg);
    void HideTip();

    BOOL IsBalloon() const { return m_bBalloon; }
    CWnd* GetOwnerWnd() const { return m_pParent; }
    int GetToolCount() const { return (int)m_tools.size(); }
    const PPTOOLINFO* FindTool(HWND wnd, UINT id) const;
    // What the tip shows now: its markup, and the text as a reader sees it.
    BOOL IsTipShown() const { return m_bShown; }
    const CString& GetShownMarkup() const { return m_shownMarkup; }
    CString GetShownText() const { return PPHtml_PlainText(m_lines); }
    int GetShownTransparency() const { return m_nShownTransparency; }

    static const UINT_PTR kShowTimer = 1;
    static const UINT kShowDelayMs = 400;

protected:
    struct Area {
        HWND wnd;
        PPTOOLINFO info;
    };
    int AreaAt(HWND wnd, POINT screen) const;
    void OnPointer(HWND wnd, POINT screen);
    void ShowArea(int area);
    CSize MeasureLines(CDC* dc) const;
    void PlaceAt(POINT screen, CSize size);

    void OnPaint();
    void OnTimer(UINT_PTR id);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }

    CWnd* m_pParent = nullptr;
    BOOL m_bBalloon = TRUE;
    HWND m_hNotify = nullptr;
    std::vector<Area> m_tools;
    int m_nCurrent = -1;          // area under the pointer
    bool m_bTimer = false;
    BOOL m_bShown = FALSE;
    CString m_shownMarkup;
    int m_nShownTransparency = 0;
    PPHtmlLines m_lines;
    DECLARE_MESSAGE_MAP()
};
