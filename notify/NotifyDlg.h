#pragma once
// The pop-up notification of one desktop: shows one document at a time at
// the bottom right of the work area, fades in, holds for three seconds, fades
// out and hides; its 10 ms timer then takes the next document from its
// thread's queue. The pointer over the window or one of its controls holds it.
#include <string>

#include "ButtonST.h"
#include "MsgDlg.h"
#include "PanelFixedButton.h"
#include "StaticIcon.h"
#include "StaticLink.h"
#include "XmlDocument.h"

class CLumivexNotifyThread;

class CNotifyDlg : public CMsgDlg {
public:
    CNotifyDlg(UINT templateId, CWnd* parent, CLumivexNotifyThread* owner);
    ~CNotifyDlg() override;

    // Created hidden: the first fade-in step shows it.
    BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
    // Copies the document and reads it; a refused one leaves no own copy.
    void SetNotifyXml(const CXmlDocument& doc);
    BOOL ParseNotifyXml();
    void UpdateLayout();
    BOOL PlaceAtWorkArea();

    static const UINT_PTR kFadeOutTimer = 1027;
    static const UINT_PTR kFadeInTimer = 1028;
    static const UINT_PTR kHoldTimer = 1029;
    static const UINT_PTR kPollTimer = 1030;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnMouseHover(WPARAM, LPARAM);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnWindowPosChanging(WPARAM, LPARAM lParam);
    void OnBtnClicked();
    void OnBtnClose();
    void OnViewHistory() {}
    DECLARE_MESSAGE_MAP()

private:
    // One fade timer at a time: starting one ends the one running.
    void StartFadeTimer(UINT_PTR id);
    void StopFadeTimer();
    void ApplyAlpha();
    void Show();
    bool IsControlHovered() const;
    void OnPoll();

    CLumivexNotifyThread* m_owner;
    CStaticIcon m_icon;
    CButtonST m_btnClose;
    PanelFixedButton m_button;
    CStaticLink m_link;
    BOOL m_bMouseIn = FALSE;
    CXmlDocument* m_pXml = nullptr; // own copy of the current document
    std::wstring m_id;
    std::wstring m_lines[3];
    unsigned m_lineCount = 0;
    std::wstring m_title;
    int m_type = 1;
    int m_iconCode = 0;
    std::wstring m_caption;
    BOOL m_bShown = FALSE;
    UINT_PTR m_fadeTimer = 0;
    int m_alpha = 0;
    bool m_creating = false;
};
