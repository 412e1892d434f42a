#pragma once
// The bitmap button: an owner-drawn button that shows one of up to four state
// images, drawn transparently through a key-colour mask over a plain
// background, with an optional caption and flat 3-D borders on hover and
// press. It can also act as a check box, open a link target, or pop up a
// menu of the owner-drawn menu kit when clicked.
#include "Framework.h"

#include "BCMenu.h"

class CButtonST : public CButton {
public:
    CButtonST();
    ~CButtonST() override;

    // Special image1 values of SetStateBitmaps: a darker or grey copy of image0.
    static const HBITMAP kDarkerImage;
    static const HBITMAP kGrayImage;

    // Cuts a four-frame state strip (normal, hover, pressed, disabled) and
    // sets the images from it; a strip that does not load or cannot be cut
    // leaves the button as it was.
    void LoadStateStrip(LPCWSTR path, COLORREF key);
    // Slot 0 is drawn while hovered (and as the fallback), slot 1 normal,
    // slot 2 pressed, slot 3 disabled; the button sizes itself to image0.
    // 0 success, 1 an image cannot be read, 2 a mask cannot be made.
    // On success the button owns the images it put in its slots (image0, and
    // image1 to image3 only when image1 is given); the others stay the
    // caller's. A refused call takes none of them, changes none of their
    // pixels and leaves the button without images.
    int SetStateBitmaps(HBITMAP image0, COLORREF key0, HBITMAP image1, COLORREF key1, HBITMAP image2,
                        COLORREF key2, HBITMAP image3, COLORREF key3);
    // The button owns the icons from here on; null clears. iconOut is shown
    // while neither hovered nor pressed.
    void SetIcons(HICON iconIn, HICON iconOut);
    // Style 0: (1, 1), style 1: (0, 2); any other style: 6, nothing changes.
    int SetPressOffsetStyle(BYTE style, BOOL repaint);
    int SetChecked(BOOL check, BOOL repaint);
    BOOL IsChecked() const { return m_bChecked; }
    int ResetColors(BOOL repaint);
    enum ColorIndex { kColorBkIn, kColorFgIn, kColorBkOut, kColorFgOut, kColorBkFocus, kColorFgFocus, kColorCount };
    // 0, or 1 for an index out of range.
    int SetColor(int index, COLORREF colour, BOOL repaint);
    COLORREF GetColor(int index) const;
    int SetLinkTarget(LPCWSTR text);
    LPCWSTR GetLinkTarget() const { return m_szURL; }
    BOOL IsHover() const { return m_bHover; }
    void SetFlat(BOOL flat, BOOL repaint);
    void SetDrawBorder(BOOL draw, BOOL repaint);
    // Off: the window text is not drawn (it stays the button's name for
    // screen readers) and the image is placed as on a button without text.
    void SetDrawCaption(BOOL draw, BOOL repaint);
    void SetFlatFocus(BOOL draw, BOOL repaint);
    void SetAlwaysTrack(BOOL always) { m_bAlwaysTrack = always; }
    // 0 image left of the caption, 1 above it, 2 right of it; others ignored.
    void SetAlign(BYTE align, BOOL repaint);
    // A cursor the button shows and owns (null: the default handling).
    void SetBtnCursor(HCURSOR cursor);
    // A sound (PlaySoundW name, module and flags) played on hover or on click;
    // a null name clears it.
    void SetSound(LPCWSTR name, HMODULE module, DWORD flags, BOOL onClick);
    // Where the menu's commands go when the menu kit holds a menu.
    void SetMenuCallback(HWND wnd, UINT message, LPARAM param);
    BOOL IsCheckBox() const { return m_bIsCheckBox; }
    BOOL IsDefaultButton() const { return m_bIsDefault; }
    CToolTipCtrl& GetToolTip() { return m_ToolTip; }

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    // Grey and darker copies, pixel by pixel; key-coloured pixels are kept.
    // Null when a DC or the bitmap cannot be made.
    static HBITMAP MakeGrayBitmap(HBITMAP source, COLORREF key);
    static HBITMAP MakeDarkerBitmap(HBITMAP source, COLORREF key);
    // Each channel c becomes c - factor * c; a factor outside (0, 1] changes nothing.
    static COLORREF DarkenColor(COLORREF colour, double factor);

protected:
    struct ImageSlot {
        HBITMAP image = nullptr;
        int width = 0;
        int height = 0;
        HBITMAP mask = nullptr;
        COLORREF key = 0;
    };
    struct IconSlot {
        HICON icon = nullptr;
        int width = 0;
        int height = 0;
    };
    struct Sound {
        CString name;
        HMODULE module = nullptr;
        DWORD flags = 0;
    };

    virtual void PaintBackground(CDC* dc, CRect* rc);
    virtual void PaintBorder(CDC* dc, CRect* rc);
    virtual void PaintIcon(CDC* dc, BOOL hasTitle, CRect* item, CRect* caption);
    virtual void PaintBitmap(CDC* dc, BOOL hasTitle, CRect* item, CRect* caption);
    virtual void PaintText(CDC* dc, const CString& title, CRect* caption);

    CRect PlaceImage(BOOL hasTitle, const CRect& item, CRect* caption, BOOL pressed, int width, int height);
    static HBITMAP GetStripFrame(HIMAGELIST list, int index, COLORREF key);
    // The image's mask: 1 where it has the key colour; the image is not
    // changed. Null when the mask or a DC cannot be made.
    virtual HBITMAP MakeMask(HBITMAP image, int width, int height, COLORREF key) const;
    // Turns the key-coloured pixels of each filled slot's image black, so
    // that the image can be drawn through its mask; false (nothing changed)
    // without a DC.
    static bool BlackenKeyPixels(const ImageSlot* slots, int count);
    static HBITMAP RecolourCopy(HBITMAP source, COLORREF key, COLORREF (*recolour)(COLORREF));
    // Puts a readable image into a slot with its mask: 0, or 2 without a mask
    // (the slot stays empty then).
    int FillSlot(ImageSlot& slot, HBITMAP image, COLORREF key) const;
    void FreeImages();
    void FreeIcons();
    void ClearHover();
    void PlaySoundOf(const Sound& sound);
    void ShowMenu();

    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnKillFocus(CWnd* newFocus);
    void OnMouseMove(UINT flags, CPoint point);
    void OnSysColorChange();
    BOOL OnClicked();
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnEnable(BOOL enable);
    void OnCancelMode();
    UINT OnGetDlgCode();
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    LRESULT OnMenuChar(UINT ch, UINT flags, HMENU menu);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    void OnMouseLeave();
    LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);

    BOOL m_bEmbossDisabled = TRUE;
    int m_nImageMargin = 0;
    int m_nImageTop = 0;
    CPoint m_ptPressOffset{ 1, 1 };
    BOOL m_bIsFlat = TRUE;
    BOOL m_bHover = FALSE;
    BOOL m_bIsPressed = FALSE;
    BOOL m_bIsFocused = FALSE;
    BOOL m_bIsDisabled = FALSE;
    BOOL m_bIsDefault = FALSE;
    BOOL m_bIsCheckBox = FALSE;
    BYTE m_byAlign = 0;
    BOOL m_bDrawBorder = TRUE;
    BOOL m_bDrawCaption = TRUE;
    BOOL m_bDrawFlatFocus = FALSE;
    COLORREF m_crColors[kColorCount] = {};
    BCMenu m_menuPopup;
    BOOL m_bMenuDisplayed = FALSE;
    CToolTipCtrl m_ToolTip;
    BOOL m_bAlwaysTrack = TRUE;
    BOOL m_bChecked = FALSE;
    wchar_t m_szURL[260] = {};
    ImageSlot m_csBitmaps[4];
    IconSlot m_csIcons[2];
    HCURSOR m_hCursor = nullptr;
    Sound m_csHoverSound;
    Sound m_csClickSound;
    HWND m_hParentWndMenu = nullptr;
    UINT m_nMsgParentWndMenu = 0;
    LPARAM m_lParamParentWndMenu = 0;
    DECLARE_MESSAGE_MAP()
};
