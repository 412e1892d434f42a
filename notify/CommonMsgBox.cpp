/*
 * Shows a modal message box described by an XML document and records which button ended it. The
 * constructor reads the document into members before any window exists, and OnInitDialog then
 * builds the controls from them and starts the timers. m_params doubles as the validity flag:
 * reading sets it to null on bad counts or ids, and OnInitDialog then reports the error and
 * closes. A button click or the time-out writes the answer document before the dialog ends, so the
 * caller can read it afterwards.
 */
#include "CommonMsgBox.h"

#include <cstdlib>

#include "MsgBoxFrame.h"
#include "lvCommonMsgBox.h"
#include "resource.h"

namespace {

// The index is the button number throughout: the same in m_buttons, in m_captions and in the id
// written to the answer.
const int kButtonIds[4] = {IDC_BTN1, IDC_BTN2, IDC_BTN3, IDC_BTN4};
const UINT_PTR kFlashTimer = 1025;
const UINT_PTR kTimeoutTimer = 1026;
const COLORREF kCaptionColour = 0x7B5B04;

// Parameter numbers are decimal; absent or non-numeric reads as 0.
long Number(const CXmlDocument& doc, const wchar_t* name) { return _wtol(doc.GetAttribute(name).c_str()); }

// Enters the current element and stores the "value" of each child `name` in
// the slot its "id" names; an id above maxId is an XML error.
bool ReadValuesById(CXmlDocument& doc, const wchar_t* name, unsigned maxId, std::wstring* slots)
{
    // On success the cursor stays inside the element, and the caller must leave it before
    // searching for siblings. The slots array needs maxId + 1 entries.
    doc.EnterElement();
    while (doc.FindNextElement(name)) {
        // A negative id turns into a huge unsigned number and fails the check below; a missing one
        // reads as 0 and fills the first slot. When an id repeats, the last value wins.
        const unsigned id = static_cast<unsigned>(Number(doc, L"id"));
        if (id > maxId) return false;
        slots[id] = doc.GetAttribute(L"value");
    }
    return true;
}

const wchar_t* IconFileFor(int code)
{
    switch (code) {
    case 32: return L"ui\\msgbox\\warning.ico";
    case 48:
    case 80: return L"ui\\msgbox\\error.ico";
    case 64: return L"ui\\msgbox\\select.ico";
    // Also reached when "param" is absent, as Number then gives 0.
    default: return L"ui\\msgbox\\info.ico";
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CCommonMsgBox, CMsgDlg)
    ON_BN_CLICKED(IDC_BTN1, &CCommonMsgBox::OnBtn1)
    ON_BN_CLICKED(IDC_BTN2, &CCommonMsgBox::OnBtn2)
    ON_BN_CLICKED(IDC_BTN3, &CCommonMsgBox::OnBtn3)
    ON_BN_CLICKED(IDC_BTN4, &CCommonMsgBox::OnBtn4)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CCommonMsgBox::CCommonMsgBox(CXmlDocument* params, CWnd* parent)
    : CMsgDlg(IDD_COMMON_MSGBOX, parent), m_params(params), m_answer(0)
{
    if (m_params) ReadParameters();
}

CCommonMsgBox::~CCommonMsgBox()
{
    // MFC's KillTimer needs a live window, and a destroyed window has already lost its timers.
    if (m_hWnd) {
        if (m_flashTimer) KillTimer(m_flashTimer);
        if (m_timeoutTimer) KillTimer(m_timeoutTimer);
    }
}

void CCommonMsgBox::ReadParameters()
{
    CXmlDocument& doc = *m_params;
    if (!doc.FindNextElement(nullptr)) return; // no element: an empty box
    m_type = static_cast<int>(Number(doc, L"type"));
    m_iconCode = static_cast<int>(Number(doc, L"param"));
    m_title = doc.GetAttribute(L"title");
    m_timeout = static_cast<unsigned>(Number(doc, L"timeout"));
    m_flash = static_cast<int>(Number(doc, L"flash"));
    m_id = doc.GetAttribute(L"id");

    doc.EnterElement();
    if (doc.FindNextElement(L"infos")) {
        m_lineCount = static_cast<unsigned>(Number(doc, L"count"));
        // m_lines has three entries and OnInitDialog loops up to this count, so a larger one must
        // not get through. A negative count is huge as unsigned and is refused too.
        if (m_lineCount > 3) {
            m_params = nullptr;
            return;
        }
        if (!ReadValuesById(doc, L"info", 2, m_lines)) {
            m_params = nullptr;
            return;
        }
        // Back to the level of "infos", where its sibling "btns" is searched next.
        doc.LeaveElement();
    }

    // Searched forward from "infos": a "btns" before it is not seen.
    if (!doc.FindNextElement(L"btns")) return;
    m_buttonCount = static_cast<unsigned>(Number(doc, L"count"));
    m_default = static_cast<int>(Number(doc, L"default"));
    // The upper bound protects m_buttons and m_captions, which hold four entries each. Without a
    // "btns" element this check is not reached and the count stays 0, which hides all buttons.
    if (m_buttonCount < 1 || m_buttonCount > 4) {
        m_params = nullptr;
        return;
    }
    if (!ReadValuesById(doc, L"btn", 3, m_captions)) m_params = nullptr;
}

void CCommonMsgBox::DoDataExchange(CDataExchange* dx)
{
    CMsgDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_ICON_STATIC, m_icon);
    for (int i = 0; i < 4; ++i) DDX_Control(dx, kButtonIds[i], m_buttons[i]);
}

BOOL CCommonMsgBox::OnInitDialog()
{
    // Must come first: the base runs the data exchange that binds m_icon and m_buttons to their
    // controls, which the code below uses.
    CMsgDlg::OnInitDialog();
    const CString& dir = g_strModuleDir;
    LoadMsgBoxFrame(*this);
    MoveWindow(0, 0, 400, 160);

    if (!m_params || m_type == 1) {
        AfxMessageBox(L"Common MessageBox: XML error", MB_OK);
        // Nobody chose anything from a document that could not be read: end
        // without an answer rather than leave template buttons to answer.
        EndDialog(IDCANCEL);
        return FALSE;
    }

    AddLine(CString(m_title), CRect(10, 3, 100, 20), 0xFFFFFF);
    std::wstring body = m_lines[0];
    // The first line is taken even when the count is 0; a line that is counted but was not
    // supplied adds an empty one.
    for (unsigned i = 1; i < m_lineCount; ++i) body += L"\n" + m_lines[i];
    AddLine(CString(body), CRect(75, 30, 372, 110), 0);

    LayOutButtons();

    m_icon.LoadIconFile(dir + IconFileFor(m_iconCode), 48, 48);
    m_icon.MoveWindow(17, 44, 48, 48);

    if (m_flash) {
        // WS_EX_APPWINDOW alone gives the box its own taskbar button.
        ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, WS_EX_APPWINDOW);
        ShowTitle(FALSE);
        // The taskbar button takes its text from the window text.
        SetWindowText(m_title.c_str());
        m_flashTimer = SetTimer(kFlashTimer, 800);
    }
    // The value goes to SetTimer as milliseconds; 0 means the box waits without limit.
    if (m_timeout) m_timeoutTimer = SetTimer(kTimeoutTimer, m_timeout);

    CenterWindow();
    return TRUE;
}

void CCommonMsgBox::LayOutButtons()
{
    const CString strip = g_strModuleDir + L"ui\\msgbox\\btn.bmp";
    for (unsigned i = 0; i < 4; ++i) {
        m_buttons[i].SetWindowText(m_captions[i].c_str());
        m_buttons[i].SetTextColors(kCaptionColour, kCaptionColour, kCaptionColour, kCaptionColour);
        m_buttons[i].LoadStateStrip(strip, 3);
        if (i >= m_buttonCount) m_buttons[i].ShowWindow(SW_HIDE);
    }
    CRect size;
    // The shown buttons all take the fourth one's size, even when that one is hidden.
    m_buttons[3].GetClientRect(&size);
    for (unsigned i = 0; i < m_buttonCount; ++i) {
        int x = 0;
        // The left edges are 80 and 240 for two buttons, 40, 160 and 280 for three, and 40, 121,
        // 202 and 283 for four.
        switch (m_buttonCount) {
        case 1: x = 160; break;
        case 2: x = 80 + 160 * static_cast<int>(i); break;
        case 3: x = 40 + 120 * static_cast<int>(i); break;
        default: x = 40 + 81 * static_cast<int>(i); break;
        }
        m_buttons[i].MoveWindow(x, 120, size.Width(), size.Height());
    }
}

void CCommonMsgBox::Answer(int button)
{
    // Written before OnOK, so the answer is complete when the modal loop returns.
    WriteAnswer(button, 0);
    OnOK();
}

void CCommonMsgBox::OnTimer(UINT_PTR id)
{
    if (id == kFlashTimer) {
        FLASHWINFO flash = {sizeof flash, m_hWnd, FLASHW_TRAY, 2, 800};
        FlashWindowEx(&flash);
        CMsgDlg::OnTimer(id);
        return;
    }
    if (id == kTimeoutTimer) {
        // The remainder keeps the number within 0 to 3: 5 gives 1, and -1, taken as unsigned,
        // gives 3. The 1 marks an answer nobody clicked.
        WriteAnswer(static_cast<int>(static_cast<unsigned>(m_default) % 4), 1);
        SendMessage(WM_CLOSE);
        OnOK();
        return;
    }
    CMsgDlg::OnTimer(id);
}

void CCommonMsgBox::WriteAnswer(int button, int byDefault)
{
    // Starting from a new document drops an earlier answer instead of adding to it.
    m_answer = CXmlDocument(0);
    m_answer.AddElement(L"output", nullptr, 0);
    m_answer.SetAttribute(L"id", m_id);
    m_answer.SetIntAttribute(L"type", 2);
    m_answer.AddChildElement(L"btn", nullptr, 0);
    // From here on attributes go to "btn", no longer to "output".
    m_answer.EnterElement();
    m_answer.SetIntAttribute(L"id", button);
    m_answer.SetIntAttribute(L"default", byDefault);
}

// Returning TRUE ends the handling here, so the dialog never turns these keys into its OK or
// Cancel command.
BOOL CCommonMsgBox::PreTranslateMessage(MSG* msg)
{
    // Enter and Escape neither answer nor close the box; system commands are dropped.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
    if (msg->message == WM_SYSCOMMAND) return TRUE;
    return CMsgDlg::PreTranslateMessage(msg);
}
