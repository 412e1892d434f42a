/*
 * Draws a push button or check box with bitmaps or icons for its states, and handles its hover
 * look, check state, sounds, menu and link. PreSubclassWindow makes the control owner-drawn; from
 * then on the message handlers change flags and invalidate, and DrawItem reads the flags and
 * paints background, border, image and text in that order. SetStateBitmaps does the slow work
 * once, making a mask for each bitmap and blackening its key pixels, so that painting needs two
 * blits. The button destroys the images, icons and cursor it has accepted when they are replaced
 * and when it ends.
 */
#include "ButtonST.h"

#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>

#include "MyMemDC.h"
#include "SkinImageCache.h"

BEGIN_MESSAGE_MAP(CButtonST, CButton)
    ON_WM_SETCURSOR()
    ON_WM_KILLFOCUS()
    ON_WM_MOUSEMOVE()
    ON_WM_SYSCOLORCHANGE()
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CButtonST::OnClicked)
    ON_WM_ACTIVATE()
    ON_WM_ENABLE()
    ON_WM_CANCELMODE()
    ON_WM_GETDLGCODE()
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_MENUCHAR()
    ON_WM_MEASUREITEM()
    ON_MESSAGE(BM_SETSTYLE, &CButtonST::OnSetStyle)
    ON_WM_MOUSELEAVE()
    ON_MESSAGE(BM_SETCHECK, &CButtonST::OnSetCheck)
    ON_MESSAGE(BM_GETCHECK, &CButtonST::OnGetCheck)
END_MESSAGE_MAP()

const HBITMAP CButtonST::kDarkerImage = (HBITMAP)(INT_PTR)-3;
// These two are markers, not handles. Given as image1 of SetStateBitmaps they ask for a recoloured
// copy of image0, and IsRealBitmap keeps them away from GDI calls.
const HBITMAP CButtonST::kGrayImage = (HBITMAP)(INT_PTR)-2;

static bool IsRealBitmap(HBITMAP b) { return b && b != CButtonST::kDarkerImage && b != CButtonST::kGrayImage; }

CButtonST::CButtonST()
{
    ResetColors(FALSE);
    SetPressOffsetStyle(0, FALSE);
}

CButtonST::~CButtonST()
{
    FreeImages();
    if (m_hCursor) DestroyCursor(m_hCursor);
    m_hCursor = nullptr;
}

// ---- images ----------------------------------------------------------------

void CButtonST::FreeImages()
{
    // Each slot is reset after its handles are deleted, so a second call finds nothing to free.
    // Icons go too: setting bitmaps drops the icons, and setting icons drops the bitmaps.
    for (ImageSlot& slot : m_csBitmaps) {
        if (slot.image) ::DeleteObject(slot.image);
        if (slot.mask) ::DeleteObject(slot.mask);
        slot = ImageSlot();
    }
    FreeIcons();
}

void CButtonST::FreeIcons()
{
    for (IconSlot& slot : m_csIcons) {
        if (slot.icon) DestroyIcon(slot.icon);
        slot = IconSlot();
    }
}

// One frame of the cut strip. The list keeps the key-coloured pixels in its
// mask only; they get the key colour back, so that the button's own mask
// shows the background there.
HBITMAP CButtonST::GetStripFrame(HIMAGELIST list, int index, COLORREF key)
{
    HICON icon = ImageList_GetIcon(list, index, ILD_NORMAL);
    if (!icon) return nullptr;
    ICONINFO info{};
    // GetIconInfo creates new bitmaps, so the icon can go at once. The mask is deleted below, and
    // the colour bitmap passes to the caller, who must delete it.
    const BOOL ok = GetIconInfo(icon, &info);
    DestroyIcon(icon);
    if (!ok) return nullptr;
    HBITMAP colour = info.hbmColor;
    if (colour && info.hbmMask) {
        BITMAP bm{};
        HDC image = CreateCompatibleDC(nullptr), mask = CreateCompatibleDC(nullptr);
        if (image && mask && GetObjectW(colour, sizeof(bm), &bm)) {
            FwScopedSelect a(image, colour), b(mask, info.hbmMask);
            // A blit from a monochrome bitmap turns 0 bits into the text colour and 1 bits into
            // the background colour. With white and black, the AND keeps opaque pixels and clears
            // transparent ones; with black and the key, the OR leaves opaque pixels alone and puts
            // the key into the cleared ones.
            SetBkColor(image, RGB(0, 0, 0));
            SetTextColor(image, RGB(255, 255, 255));
            BitBlt(image, 0, 0, bm.bmWidth, bm.bmHeight, mask, 0, 0, SRCAND);   // transparent bits to black
            SetBkColor(image, key);
            SetTextColor(image, RGB(0, 0, 0));
            BitBlt(image, 0, 0, bm.bmWidth, bm.bmHeight, mask, 0, 0, SRCPAINT); // and then to the key
        }
        if (image) DeleteDC(image);
        if (mask) DeleteDC(mask);
    }
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return colour;
}

void CButtonST::LoadStateStrip(LPCWSTR path, COLORREF key)
{
    HBITMAP strip = SkinImage_LoadBitmap(path);
    if (!strip) return;
    BITMAP bm{};
    const int got = GetObjectW(strip, sizeof(bm), &bm);
    // A strip 200 pixels wide gives frames of 50. One narrower than 4 gives 0, and no list is
    // made.
    const int frameWidth = bm.bmWidth / 4;
    HIMAGELIST list = nullptr;
    if (got && frameWidth > 0 && bm.bmHeight > 0) list = ImageList_Create(frameWidth, bm.bmHeight, ILC_COLOR24 | ILC_MASK, 0, 0);
    if (list && ImageList_AddMasked(list, strip, key) < 0) {
        ImageList_Destroy(list);
        list = nullptr;
    }
    ::DeleteObject(strip);
    if (!list) return; // too narrow for four frames, or no list: the button stays as it was
    ImageList_SetBkColor(list, 0xFFFFFF);

    HBITMAP frames[4] = {};
    bool all = true;
    // After the first failure no further frame is made, and the remaining entries stay null for
    // the cleanup below.
    for (int i = 0; i < 4; ++i) all = all && (frames[i] = GetStripFrame(list, i, key)) != nullptr;
    ImageList_Destroy(list);
    if (!all) {
        for (HBITMAP f : frames)
            if (f) ::DeleteObject(f);
        return;
    }
    // The strip's order differs from the slots': its first frame is the normal look (slot 1) and
    // its second the hover look (slot 0), followed by pressed and disabled. On 0 the slots own the
    // frames; on any other result they are still ours to delete.
    if (SetStateBitmaps(frames[1], key, frames[0], key, frames[2], key, frames[3], key) != 0)
        for (HBITMAP f : frames) ::DeleteObject(f);
    Invalidate(FALSE);
}

HBITMAP CButtonST::MakeMask(HBITMAP image, int width, int height, COLORREF key) const
{
    // With one bit per pixel as the target, the blit writes 1 where the source equals the source
    // DC's background colour and 0 elsewhere. It must therefore run before BlackenKeyPixels wipes
    // the key colour out of the image.
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (!mask) return nullptr;
    HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
    if (src && dst) {
        FwScopedSelect a(src, image), b(dst, mask);
        SetBkColor(src, key);
        BitBlt(dst, 0, 0, width, height, src, 0, 0, SRCCOPY); // key pixels 1, the others 0
    } else {
        ::DeleteObject(mask);
        mask = nullptr;
    }
    if (src) DeleteDC(src);
    if (dst) DeleteDC(dst);
    return mask;
}

// Changes the images in place, so that PaintBitmap can OR them onto the background: black adds
// nothing there. The DCs are checked before the first blit, so a false result means that no image
// was touched.
bool CButtonST::BlackenKeyPixels(const ImageSlot* slots, int count)
{
    HDC image = CreateCompatibleDC(nullptr), mask = CreateCompatibleDC(nullptr);
    const bool ok = image && mask;
    for (int i = 0; ok && i < count; ++i) {
        if (!slots[i].image) continue;
        FwScopedSelect a(image, slots[i].image), b(mask, slots[i].mask);
        SetTextColor(image, RGB(255, 255, 255));
        SetBkColor(image, RGB(0, 0, 0));
        BitBlt(image, 0, 0, slots[i].width, slots[i].height, mask, 0, 0, SRCAND); // key pixels of the image black
    }
    if (image) DeleteDC(image);
    if (mask) DeleteDC(mask);
    return ok;
}

static bool IsReadableBitmap(HBITMAP image)
{
    BITMAP bm{};
    // The type test comes first because GetObjectW also succeeds for pens, brushes and fonts.
    return GetObjectType(image) == OBJ_BITMAP && GetObjectW(image, sizeof(bm), &bm) != 0;
}

int CButtonST::FillSlot(ImageSlot& slot, HBITMAP image, COLORREF key) const
{
    BITMAP bm{};
    GetObjectW(image, sizeof(bm), &bm);
    HBITMAP mask = MakeMask(image, bm.bmWidth, bm.bmHeight, key);
    // The slot is filled only once the mask exists, so a failed call leaves it empty and the image
    // unchanged.
    if (!mask) return 2;
    slot.image = image;
    slot.width = bm.bmWidth;
    slot.height = bm.bmHeight;
    slot.key = key;
    slot.mask = mask;
    return 0;
}

int CButtonST::SetStateBitmaps(HBITMAP image0, COLORREF key0, HBITMAP image1, COLORREF key1, HBITMAP image2,
                               COLORREF key2, HBITMAP image3, COLORREF key3)
{
    // The old images are destroyed before the new ones are checked. A refused call thus leaves the
    // button without images, and a handle the button already holds must not be passed in again.
    FreeImages();
    HBITMAP images[4] = { image0, image1, image2, image3 };
    COLORREF keys[4] = { key0, key1, key2, key3 };
    const bool copy = images[1] == kDarkerImage || images[1] == kGrayImage;
    // Without a real image0 nothing is used. With image0 alone just slot 0 is filled, and image2
    // and image3 are ignored and stay the caller's. A real image1 or a marker brings in all four.
    int used = !IsRealBitmap(images[0]) ? 0 : (copy || IsRealBitmap(images[1])) ? 4 : 1;
    // Every image is read before a mask changes any: an unreadable one (1)
    // leaves all the caller's images as they were.
    for (int i = 0; i < used; ++i)
        if (IsRealBitmap(images[i]) && !IsReadableBitmap(images[i])) return 1;

    HBITMAP made = nullptr; // the button's own copy, never the caller's
    if (used && copy) {
        // Made from image0 before its key pixels are turned black.
        made = images[1] == kDarkerImage ? MakeDarkerBitmap(images[0], key0) : MakeGrayBitmap(images[0], key0);
        images[1] = made;
        // RecolourCopy leaves key pixels as they are, so the copy is masked with the key of
        // image0.
        keys[1] = key0;
    }
    // Without the copy only slot 0 is filled, yet image1 was given: image2
    // and image3 are the button's on success, so it destroys them then.
    const bool copyFailed = used && copy && !made;
    // A failed copy is no error: the button goes on with image0 for every state.
    if (copyFailed) used = 1;
    // Every mask is made before any image is changed: a refused call (2)
    // leaves the caller's images as they were, pixels and handles.
    ImageSlot slots[4];
    int result = 0;
    for (int i = 0; i < used && result == 0; ++i)
        if (IsRealBitmap(images[i])) result = FillSlot(slots[i], images[i], keys[i]);
    if (result == 0 && !BlackenKeyPixels(slots, used)) result = 2;
    // Frees only what this call made, the masks and the copy. The images themselves remain the
    // caller's on 1 and 2.
    if (result != 0) {
        for (ImageSlot& slot : slots)
            if (slot.mask) ::DeleteObject(slot.mask);
        if (made) ::DeleteObject(made);
        return result;
    }
    // All four are assigned, so unused slots end up empty, and from here on the button owns the
    // images.
    for (int i = 0; i < 4; ++i) m_csBitmaps[i] = slots[i];
    if (copyFailed)
        for (int i = 2; i < 4; ++i)
            if (IsRealBitmap(images[i])) ::DeleteObject(images[i]);
    // The button takes the size of slot 0 and keeps its position. The other images are placed by
    // that size as well.
    if (m_hWnd)
        SetWindowPos(nullptr, 0, 0, m_csBitmaps[0].width, m_csBitmaps[0].height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

void CButtonST::SetIcons(HICON iconIn, HICON iconOut)
{
    // The button owns both icons from here and FreeIcons destroys each slot's icon, so the two
    // handles must differ.
    FreeImages();
    HICON icons[2] = { iconIn, iconOut };
    for (int i = 0; i < 2; ++i) {
        if (!icons[i]) continue;
        m_csIcons[i].icon = icons[i];
        ICONINFO info{};
        if (!GetIconInfo(icons[i], &info)) continue;
        BITMAP bm{};
        // A colour icon is measured by its colour bitmap. A monochrome one has none: for a 32x32
        // icon the mask is 32x64, and half its height gives 32.
        if (GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm)) {
            m_csIcons[i].width = bm.bmWidth;
            m_csIcons[i].height = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2; // a mono icon stacks two masks
        }
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
    }
    Invalidate();
}

COLORREF CButtonST::DarkenColor(COLORREF colour, double factor)
{
    // Written as a negated range test so that a NaN is refused too. A factor of 0.25 turns a
    // channel of 200 into 200 - 50 = 150, and 1.0 gives black.
    if (!(factor > 0.0 && factor <= 1.0)) return colour;
    auto dark = [factor](BYTE c) { return (BYTE)(c - factor * c); };
    return RGB(dark(GetRValue(colour)), dark(GetGValue(colour)), dark(GetBValue(colour)));
}

static COLORREF GrayOf(COLORREF c)
{
    // The weights add up to 1, so the sum stays within a byte. Pure red (255, 0, 0) gives 76.245,
    // cut to 76.
    const BYTE g = (BYTE)(0.299 * GetRValue(c) + 0.587 * GetGValue(c) + 0.114 * GetBValue(c));
    return RGB(g, g, g);
}

static COLORREF DarkerOf(COLORREF c) { return CButtonST::DarkenColor(c, 0.25); }

HBITMAP CButtonST::RecolourCopy(HBITMAP source, COLORREF key, COLORREF (*recolour)(COLORREF))
{
    BITMAP bm{};
    if (!source || !GetObjectW(source, sizeof(bm), &bm)) return nullptr;
    // The copy must be compatible with the screen: a new memory DC holds a monochrome bitmap, and
    // a bitmap compatible with that would have no colours.
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
    HBITMAP copy = (src && dst) ? CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight) : nullptr;
    if (copy) {
        FwScopedSelect a(src, source), b(dst, copy);
        for (int y = 0; y < bm.bmHeight; ++y)
            for (int x = 0; x < bm.bmWidth; ++x) {
                const COLORREF c = GetPixel(src, x, y);
                // Key pixels are copied unchanged, since a recoloured key would no longer be found
                // by MakeMask. Going pixel by pixel is slow, but it happens when the images are
                // set, not when they are painted.
                SetPixel(dst, x, y, c == key ? c : recolour(c));
            }
    }
    if (src) DeleteDC(src);
    if (dst) DeleteDC(dst);
    ReleaseDC(nullptr, screen);
    return copy;
}

HBITMAP CButtonST::MakeGrayBitmap(HBITMAP source, COLORREF key) { return RecolourCopy(source, key, GrayOf); }
HBITMAP CButtonST::MakeDarkerBitmap(HBITMAP source, COLORREF key) { return RecolourCopy(source, key, DarkerOf); }

// ---- settings ----------------------------------------------------------------

int CButtonST::SetPressOffsetStyle(BYTE style, BOOL repaint)
{
    // The offset by which the caption, and an image without a pressed version, move while the
    // button is down. An unknown style returns 6 and keeps the old offset.
    if (style == 0) m_ptPressOffset = CPoint(1, 1);
    else if (style == 1) m_ptPressOffset = CPoint(0, 2);
    else return 6;
    if (repaint) Invalidate();
    return 0;
}

int CButtonST::SetChecked(BOOL check, BOOL repaint)
{
    // On a button that is no check box this does nothing and still returns 0, so BM_SETCHECK is
    // ignored there as well.
    if (m_bIsCheckBox) {
        m_bChecked = check != FALSE;
        if (repaint) Invalidate();
    }
    return 0;
}

int CButtonST::ResetColors(BOOL repaint)
{
    // Relies on the order of the colour indices: each background is followed directly by its text
    // colour, hence the step of 2.
    for (int i = kColorBkIn; i < kColorCount; i += 2) {
        m_crColors[i] = GetSysColor(COLOR_BTNFACE);
        m_crColors[i + 1] = GetSysColor(COLOR_BTNTEXT);
    }
    if (repaint) Invalidate();
    return 0;
}

int CButtonST::SetColor(int index, COLORREF colour, BOOL repaint)
{
    if (index < 0 || index >= kColorCount) return 1;
    m_crColors[index] = colour;
    if (repaint) Invalidate();
    return 0;
}

// A bad index gives 0, which is also black; SetColor is the one that reports a bad index.
COLORREF CButtonST::GetColor(int index) const { return index >= 0 && index < kColorCount ? m_crColors[index] : 0; }

int CButtonST::SetLinkTarget(LPCWSTR text)
{
    m_szURL[0] = L'\0';
    if (text) lstrcpynW(m_szURL, text, (int)(sizeof(m_szURL) / sizeof(m_szURL[0]))); // cut, stays terminated
    return 0;
}

void CButtonST::SetFlat(BOOL flat, BOOL repaint)
{
    m_bIsFlat = flat;
    if (repaint) Invalidate();
}

void CButtonST::SetDrawBorder(BOOL draw, BOOL repaint)
{
    m_bDrawBorder = draw;
    if (repaint) Invalidate();
}

void CButtonST::SetDrawCaption(BOOL draw, BOOL repaint)
{
    m_bDrawCaption = draw;
    if (repaint) Invalidate();
}

void CButtonST::SetFlatFocus(BOOL draw, BOOL repaint)
{
    m_bDrawFlatFocus = draw;
    if (repaint) Invalidate();
}

void CButtonST::SetAlign(BYTE align, BOOL repaint)
{
    if (align > 2) return;
    m_byAlign = align;
    if (repaint) Invalidate();
}

void CButtonST::SetBtnCursor(HCURSOR cursor)
{
    // The button owns its cursor and destroys it here and in the destructor. It must be one made
    // for this button, not a shared system cursor, and not the one already set.
    if (m_hCursor) DestroyCursor(m_hCursor);
    m_hCursor = cursor;
}

void CButtonST::SetSound(LPCWSTR name, HMODULE module, DWORD flags, BOOL onClick)
{
    Sound& sound = onClick ? m_csClickSound : m_csHoverSound;
    sound.name = name;
    // A null name switches the sound off, and the module and flags are cleared with it.
    sound.module = name ? module : nullptr;
    sound.flags = name ? flags : 0;
}

void CButtonST::SetMenuCallback(HWND wnd, UINT message, LPARAM param)
{
    m_hParentWndMenu = wnd;
    m_nMsgParentWndMenu = message;
    m_lParamParentWndMenu = param;
}

void CButtonST::PlaySoundOf(const Sound& sound)
{
    // The test matters because PlaySoundW with a null name stops whatever sound is playing.
    if (!sound.name.IsEmpty()) ::PlaySoundW(sound.name, sound.module, sound.flags);
}

// ---- window ------------------------------------------------------------------

void CButtonST::PreSubclassWindow()
{
    // Must be read before ModifyStyle below overwrites the type bits; afterwards the style no
    // longer tells a check box or default button from a plain one.
    const UINT style = GetButtonStyle();
    if (style & 0x2) m_bIsCheckBox = TRUE;
    if ((style & 0x1F) == BS_DEFPUSHBUTTON) m_bIsDefault = TRUE;
    // BS_OWNERDRAW makes the system ask for each drawing through WM_DRAWITEM. It also stops
    // keeping a check state, which is why m_bChecked and the BM_SETCHECK and BM_GETCHECK handlers
    // exist.
    ModifyStyle(0x1F, BS_OWNERDRAW, SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

BOOL CButtonST::PreTranslateMessage(MSG* msg)
{
    // The tip is made at the first message that passes here, when the window surely exists, and a
    // failed creation is tried again at the next. It starts inactive and shows nothing until
    // activated.
    if (!m_ToolTip.m_hWnd && m_ToolTip.Create(this, TTS_ALWAYSTIP)) {
        m_ToolTip.Activate(FALSE);
        m_ToolTip.SetMaxTipWidth(400);
    }
    // The tip sees the message before a double click is rewritten. The rewrite takes effect
    // because the message loop dispatches the same MSG that it passed in here.
    m_ToolTip.RelayEvent(msg);
    if (msg->message == WM_LBUTTONDBLCLK) msg->message = WM_LBUTTONDOWN; // a double click is two clicks
    return CButton::PreTranslateMessage(msg);
}

BOOL CButtonST::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (m_hCursor) {
        ::SetCursor(m_hCursor);
        return TRUE;
    }
    return CButton::OnSetCursor(wnd, hitTest, message);
}

void CButtonST::ClearHover()
{
    // Repaints only when the look really changes. Every way out of the hover look ends here:
    // pointer gone, focus lost, mode cancelled, window deactivated or disabled.
    if (!m_bIsFlat || !m_bHover) return;
    m_bHover = FALSE;
    Invalidate();
}

void CButtonST::OnMouseMove(UINT flags, CPoint point)
{
    CButton::OnMouseMove(flags, point);
    CPoint screen = point;
    ClientToScreen(&screen);
    // While the button is held down it has the mouse capture and gets moves from outside its area
    // too, so the window under the pointer is looked up.
    const HWND under = ::WindowFromPoint(screen);
    // A drag that began elsewhere with the left button down does not light up the button as it
    // passes.
    if ((flags & MK_LBUTTON) && !m_bHover) return;
    if (!m_bIsFlat) return;
    // Without m_bAlwaysTrack the button reacts only while this thread has an active window.
    const HWND owner = m_bAlwaysTrack ? m_hWnd : ::GetActiveWindow();
    if (under == m_hWnd && owner) {
        // Already lit, so the sound plays once for each entry and not at every move.
        if (m_bHover) return;
        m_bHover = TRUE;
        Invalidate();
        PlaySoundOf(m_csHoverSound);
        // A TME_LEAVE request is used up by one WM_MOUSELEAVE, so it is made anew each time the
        // hover look begins.
        TRACKMOUSEEVENT track = { sizeof(track), TME_LEAVE, m_hWnd, 0 };
        ::TrackMouseEvent(&track);
    } else {
        ClearHover();
    }
}

void CButtonST::OnMouseLeave() { ClearHover(); }

void CButtonST::OnKillFocus(CWnd* newFocus)
{
    CButton::OnKillFocus(newFocus);
    ClearHover();
}

void CButtonST::OnCancelMode()
{
    CButton::OnCancelMode();
    ClearHover();
}

void CButtonST::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CButton::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE) ClearHover();
}

void CButtonST::OnEnable(BOOL enable)
{
    CButton::OnEnable(enable);
    // A disabled window gets no mouse input, so the hover look could not end by itself.
    if (!enable) ClearHover();
}

void CButtonST::OnSysColorChange()
{
    CButton::OnSysColorChange();
    // Sets all colours back to the system's, including those chosen through SetColor.
    ResetColors(TRUE);
}

UINT CButtonST::OnGetDlgCode()
{
    // The owner-drawn type hides whether this is the default button, so the dialog manager is told
    // through the flag.
    return CButton::OnGetDlgCode() | (m_bIsDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

// The dialog manager moves the default look with BM_SETSTYLE; the button
// keeps the flag and stays owner-drawn.
LRESULT CButtonST::OnSetStyle(WPARAM wParam, LPARAM lParam)
{
    const UINT type = (UINT)wParam & BS_TYPEMASK;
    if (type == BS_DEFPUSHBUTTON) m_bIsDefault = TRUE;
    else if (type == BS_PUSHBUTTON) m_bIsDefault = FALSE;
    // Clearing bit 0x4 and adding BS_OWNERDRAW (0xB) makes the low four bits exactly 0xB for any
    // input: 0x1 becomes 0xB, and so does 0x5.
    return DefWindowProc(BM_SETSTYLE, (wParam & ~(WPARAM)0x14) | BS_OWNERDRAW, lParam);
}

LRESULT CButtonST::OnSetCheck(WPARAM wParam, LPARAM)
{
    // The button has two states, so indeterminate counts as checked and BM_GETCHECK then answers
    // with checked.
    SetChecked(wParam == BST_CHECKED || wParam == BST_INDETERMINATE, TRUE);
    return 0;
}

LRESULT CButtonST::OnGetCheck(WPARAM, LPARAM) { return IsChecked(); }

// With the null brush nothing is erased before DrawItem, which fills the whole area itself. Stock
// objects need no deletion.
HBRUSH CButtonST::CtlColor(CDC*, UINT) { return (HBRUSH)GetStockObject(NULL_BRUSH); }

LRESULT CButtonST::OnMenuChar(UINT ch, UINT flags, HMENU menu)
{
    if (BCMenu::IsMenu(menu)) return BCMenu::FindKeyboardShortcut(ch, flags, menu);
    return CButton::OnMenuChar(ch, flags, menu);
}

void CButtonST::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    const bool ours = item && item->CtlType == ODT_MENU && BCMenu::IsMenu((HMENU)(UINT_PTR)item->itemID);
    // A null item, a control's item, a foreign menu and a FALSE from MeasureItem all end in the
    // base handling.
    if (!ours || !m_menuPopup.MeasureItem(item)) CButton::OnMeasureItem(id, item);
}

// Runs before the parent's BN_CLICKED handler, which runs as well.
BOOL CButtonST::OnClicked()
{
    SetFocus();
    PlaySoundOf(m_csClickSound);
    // One action per click: a check box toggles, else a menu opens, else the link is started. The
    // toggle comes before the parent hears of the click, so its handler already reads the new
    // state.
    if (m_bIsCheckBox) {
        m_bChecked = !m_bChecked;
        Invalidate();
    } else if (m_menuPopup.GetSafeHmenu()) {
        ShowMenu();
    } else if (m_szURL[0]) {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        // A link that cannot be opened fails without an error box.
        info.fMask = SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = m_szURL;
        info.nShow = SW_SHOWMAXIMIZED;
        ::ShellExecuteExW(&info);
    }
    return FALSE;
}

void CButtonST::ShowMenu()
{
    // The menu shown is the first submenu of the loaded one, as popups are stored under a menu
    // bar.
    HMENU popup = ::GetSubMenu(m_menuPopup.GetSafeHmenu(), 0);
    if (!popup) return;
    CRect rc;
    GetWindowRect(&rc);
    const HWND target = m_hParentWndMenu ? m_hParentWndMenu : ::GetParent(m_hWnd);
    // Sent, not posted, so that the receiver can change the popup's items before it appears.
    if (m_hParentWndMenu && m_nMsgParentWndMenu) ::SendMessageW(m_hParentWndMenu, m_nMsgParentWndMenu, (WPARAM)popup, m_lParamParentWndMenu);
    // TrackPopupMenuEx returns only when the menu closes. Until then this flag keeps the button
    // drawn as pressed, and the choice reaches the target window as WM_COMMAND.
    m_bMenuDisplayed = TRUE;
    Invalidate();
    ::TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON | TPM_RIGHTBUTTON, rc.left, rc.bottom, target, nullptr);
    m_bMenuDisplayed = FALSE;
    Invalidate();
}

// ---- drawing -------------------------------------------------------------------

void CButtonST::DrawItem(LPDRAWITEMSTRUCT item)
{
    CMyMemDC dc(CDC::FromHandle(item->hDC));
    // The flags are set before any painting because the Paint methods read them. A checked box
    // looks pressed for as long as it is checked.
    if (m_bIsCheckBox) m_bIsPressed = (item->itemState & ODS_SELECTED) || m_bChecked;
    else m_bIsPressed = (item->itemState & ODS_SELECTED) || m_bMenuDisplayed;
    m_bIsFocused = (item->itemState & ODS_FOCUS) != 0;
    m_bIsDisabled = (item->itemState & ODS_DISABLED) != 0;

    CRect itemRect = item->rcItem;
    dc.SetBkMode(TRANSPARENT);
    // PaintBackground may shrink itemRect by one pixel, so border, image and focus frame then lie
    // inside the black frame. The caption starts from the full rectangle.
    PaintBackground(&dc, &itemRect);
    PaintBorder(&dc, &itemRect);

    CRect caption = item->rcItem;
    CString title;
    GetWindowText(title);
    const BOOL hasTitle = m_bDrawCaption && !title.IsEmpty();
    // The image has to come before the text: PlaceImage cuts the caption down to the room left
    // beside it.
    if (m_csIcons[0].icon) PaintIcon(&dc, hasTitle, &itemRect, &caption);
    if (m_csBitmaps[0].image) {
        // White is what the 1 bits of the mask become in PaintBitmap, where the AND then keeps the
        // background.
        dc.SetBkColor(RGB(255, 255, 255));
        PaintBitmap(&dc, hasTitle, &itemRect, &caption);
    }
    if (hasTitle) PaintText(&dc, title, &caption);

    if ((!m_bIsFlat || m_bDrawFlatFocus) && m_bIsFocused) {
        CRect focus = itemRect;
        focus.DeflateRect(3, 3);
        dc.DrawFocusRect(&focus);
    }
}

void CButtonST::PaintBackground(CDC* dc, CRect* rc)
{
    // The frame marks a focused or default button with the raised look; a flat one has no such
    // frame.
    if (!m_bIsFlat && (m_bIsFocused || m_bIsDefault)) {
        CBrush black(RGB(0, 0, 0));
        dc->FrameRect(rc, &black);
        rc->DeflateRect(1, 1);
    }
    COLORREF colour;
    if (m_bHover || m_bIsPressed) colour = m_crColors[kColorBkIn];
    else if (m_bIsFocused) colour = m_crColors[kColorBkFocus];
    else colour = m_crColors[kColorBkOut];
    dc->FillSolidRect(rc, colour);
}

static void DrawPolyline(CDC* dc, int sysColour, POINT a, POINT b, POINT c)
{
    CPen pen(PS_SOLID, 1, GetSysColor(sysColour));
    // Declared after the pen and so destroyed before it: a pen still selected into a DC must not
    // be deleted.
    FwScopedSelect selected(dc->m_hDC, pen.m_hObject);
    const POINT points[3] = { a, b, c };
    ::Polyline(dc->m_hDC, points, 3);
}

void CButtonST::PaintBorder(CDC* dc, CRect* rc)
{
    const CRect& r = *rc;
    if (m_bIsPressed) {
        if (m_bIsFlat) {
            if (m_bDrawBorder) dc->Draw3dRect(rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        } else {
            CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
            dc->FrameRect(rc, &shadow);
        }
    } else if (!m_bIsFlat) {
        // The raised look is two nested corners for the light, left and top, and two for the
        // shadow, right and bottom. In a rectangle of 20x10 at the origin the outer shadow runs
        // along y = 9 and x = 19, the inner one along y = 8 and x = 18.
        DrawPolyline(dc, COLOR_BTNHIGHLIGHT, { r.left, r.bottom - 1 }, { r.left, r.top }, { r.right, r.top });
        DrawPolyline(dc, COLOR_3DLIGHT, { r.left + 1, r.bottom - 1 }, { r.left + 1, r.top + 1 }, { r.right, r.top + 1 });
        DrawPolyline(dc, COLOR_3DDKSHADOW, { r.left, r.bottom - 1 }, { r.right - 1, r.bottom - 1 }, { r.right - 1, r.top - 1 });
        DrawPolyline(dc, COLOR_BTNSHADOW, { r.left + 1, r.bottom - 2 }, { r.right - 2, r.bottom - 2 }, { r.right - 2, r.top });
    } else if (m_bHover && m_bDrawBorder) {
        dc->Draw3dRect(rc, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
}

CRect CButtonST::PlaceImage(BOOL hasTitle, const CRect& item, CRect* caption, BOOL pressed, int width, int height)
{
    CRect image = item;
    switch (m_byAlign) {
    case 1: // above the caption
        image.left += (image.Width() - width) / 2;
        if (hasTitle) {
            image.top = m_nImageTop;
            caption->top += height;
        } else {
            image.top += (image.Height() - height) / 2;
        }
        break;
    case 2: // right of the caption
        if (!hasTitle) {
            image.left += (image.Width() - width) / 2;
        } else {
            CRect client;
            GetClientRect(&client);
            // The right edge is computed from the old left edge, so it goes first. For a caption
            // from 0 to 100, a margin of 4 and an image 16 wide, the caption becomes 4 to 80 and
            // the image starts at 80.
            caption->right -= caption->left + m_nImageMargin + width;
            caption->left = m_nImageMargin;
            image.left = client.Width() - m_nImageMargin - width;
            image.top += (image.Height() - height) / 2;
        }
        break;
    default: // left of the caption
        if (!hasTitle) {
            image.left += (image.Width() - width) / 2;
        } else {
            // With the same numbers the image starts at 4 and the caption at 20.
            image.left += m_nImageMargin;
            caption->left += m_nImageMargin + width;
        }
        image.top += (image.Height() - height) / 2;
        break;
    }
    image.right = image.left + width;
    image.bottom = image.top + height;
    // An image of its own for the pressed state already shows the press, and a check box stays
    // down while checked, so neither is shifted.
    if (pressed && !m_bIsCheckBox && !m_csBitmaps[2].image) image.OffsetRect(m_ptPressOffset);
    return image;
}

void CButtonST::PaintIcon(CDC* dc, BOOL hasTitle, CRect* item, CRect* caption)
{
    const bool away = !m_bIsPressed && (m_bIsCheckBox || !m_bHover);
    const IconSlot& slot = (m_csIcons[1].icon && away) ? m_csIcons[1] : m_csIcons[0];
    // Placed by the first icon's size whichever icon is drawn, so that the caption does not jump
    // between states.
    const CRect at = PlaceImage(hasTitle, *item, caption, m_bIsPressed, m_csIcons[0].width, m_csIcons[0].height);
    dc->DrawState(at.TopLeft(), CSize(slot.width, slot.height), slot.icon, m_bIsDisabled ? DSS_DISABLED : DSS_NORMAL);
}

void CButtonST::PaintBitmap(CDC* dc, BOOL hasTitle, CRect* item, CRect* caption)
{
    int index;
    // Slot 0 is the hover look and the fallback for each empty slot. For a check box it means
    // checked, so hover is ignored there, and slot 1 or 3 shows it unchecked.
    if (m_bIsPressed && !m_bIsCheckBox) index = m_csBitmaps[2].image ? 2 : 0;
    else if (m_bIsPressed) index = 0;
    else if (m_bHover && !m_bIsCheckBox) index = 0;
    else if (m_bIsDisabled) index = m_csBitmaps[3].image ? 3 : 0;
    else index = m_csBitmaps[1].image ? 1 : 0;
    const ImageSlot& slot = m_csBitmaps[index];
    const CRect at = PlaceImage(hasTitle, *item, caption, m_bIsPressed, m_csBitmaps[0].width, m_csBitmaps[0].height);

    // Transparent drawing takes two blits. ANDing the mask keeps the background at key pixels and
    // blackens the rest; ORing the image then fills the black part, while its own blackened key
    // pixels add nothing.
    HDC source = CreateCompatibleDC(dc->m_hDC);
    if (!source) return;
    if (m_bIsDisabled && m_bEmbossDisabled && m_bIsCheckBox) {
        // The image on white, then embossed.
        HBITMAP copy = CreateCompatibleBitmap(dc->m_hDC, slot.width, slot.height);
        HDC work = copy ? CreateCompatibleDC(dc->m_hDC) : nullptr;
        if (work) {
            {
                // The inner block deselects the copy at its end, because a bitmap can be in one DC
                // at a time and DrawState needs it next.
                FwScopedSelect target(work, copy);
                PatBlt(work, 0, 0, slot.width, slot.height, WHITENESS);
                { FwScopedSelect m(source, slot.mask); BitBlt(work, 0, 0, slot.width, slot.height, source, 0, 0, SRCAND); }
                { FwScopedSelect i(source, slot.image); BitBlt(work, 0, 0, slot.width, slot.height, source, 0, 0, SRCPAINT); }
            }
            DeleteDC(work);
            dc->DrawState(at.TopLeft(), CSize(slot.width, slot.height), copy, DSS_DISABLED);
        }
        if (copy) ::DeleteObject(copy);
    } else {
        { FwScopedSelect m(source, slot.mask); BitBlt(dc->m_hDC, at.left, at.top, slot.width, slot.height, source, 0, 0, SRCAND); }
        { FwScopedSelect i(source, slot.image); BitBlt(dc->m_hDC, at.left, at.top, slot.width, slot.height, source, 0, 0, SRCPAINT); }
    }
    DeleteDC(source);
}

void CButtonST::PaintText(CDC* dc, const CString& title, CRect* caption)
{
    if (m_bIsPressed && !m_bIsCheckBox) caption->OffsetRect(m_ptPressOffset);
    CRect centre = *caption;
    // DT_CALCRECT draws nothing and fits the rectangle to the wrapped text. A text of 60x16 in a
    // caption of 100x40 is then moved by 20 and 12 to stand in the middle.
    dc->DrawText(title, &centre, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    centre.OffsetRect((caption->Width() - centre.Width()) / 2, (caption->Height() - centre.Height()) / 2);
    dc->SetBkMode(TRANSPARENT);
    if (m_bIsDisabled) {
        CRect shifted = centre;
        shifted.OffsetRect(1, 1);
        // The light copy, one pixel down and right, goes first so that the grey text covers it and
        // the letters look engraved.
        dc->SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->DrawText(title, &shifted, DT_WORDBREAK | DT_CENTER);
        dc->SetTextColor(GetSysColor(COLOR_BTNSHADOW));
        dc->DrawText(title, &centre, DT_WORDBREAK | DT_CENTER);
        return;
    }
    int fg, bk;
    // The same order of cases as in PaintBackground, so that text and background colours come from
    // the same pair.
    if (m_bHover || m_bIsPressed) fg = kColorFgIn, bk = kColorBkIn;
    else if (m_bIsFocused) fg = kColorFgFocus, bk = kColorBkFocus;
    else fg = kColorFgOut, bk = kColorBkOut;
    dc->SetTextColor(m_crColors[fg]);
    dc->SetBkColor(m_crColors[bk]);
    dc->DrawText(title, &centre, DT_WORDBREAK | DT_CENTER);
}
