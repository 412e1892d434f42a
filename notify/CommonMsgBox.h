#pragma once
// The skinned modal message box of the box styles: title, up to three lines,
// an icon, up to four buttons, optional flashing and time-out. The chosen
// button is written into the box's own answer document.
#include <string>

#include "MsgDlg.h"
#include "PanelFixedButton.h"
#include "StaticIcon.h"
#include "XmlDocument.h"

class CCommonMsgBox : public CMsgDlg {
public:
    CCommonMsgBox(CXmlDocument* params, CWnd* parent);
    ~CCommonMsgBox() override;

    // Empty until a button or the time-out answered.
    const CXmlDocument& GetAnswerDocument() const { return m_answer; }
    void WriteAnswer(int button, int byDefault);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnBtn1() { Answer(0); }
    void OnBtn2() { Answer(1); }
    void OnBtn3() { Answer(2); }
    void OnBtn4() { Answer(3); }
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void ReadParameters();
    void LayOutButtons();
    void Answer(int button);

    PanelFixedButton m_buttons[4];
    CStaticIcon m_icon;
    UINT_PTR m_flashTimer = 0;
    UINT_PTR m_timeoutTimer = 0;
    CXmlDocument* m_params;   // the caller's, not owned; null after an XML error
    std::wstring m_id;
    unsigned m_buttonCount = 0;
    int m_default = 0;
    int m_type = 0;
    int m_iconCode = 0;
    unsigned m_timeout = 0;
    int m_flash = 0;
    std::wstring m_lines[3];
    unsigned m_lineCount = 0;
    std::wstring m_title;
    std::wstring m_captions[4];
    CXmlDocument m_answer;
};
