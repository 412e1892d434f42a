#pragma once
// The progress window of the progress style: one row per operation id with a
// text and a bar, a label that removes the finished rows and a close button
// that hides the window until the next document. It lives in the thread of
// the host caller that created it, inside that thread's own message loop.
#include <string>

#include "ButtonST.h"
#include "MsgDlg.h"
#include "ProgressListCtrl.h"
#include "StaticLink.h"
#include "XmlDocument.h"

class CProgressDlg : public CMsgDlg {
public:
    CProgressDlg(UINT templateId, CWnd* parent = nullptr);
    ~CProgressDlg() override;

    CListCtrlProgress& GetListCtrl() { return m_list; }
    // Applies one progress document: rows replaced by "id", new ids on top.
    void SetProgressXml(const CXmlDocument* document);
    int ParseProgressXml();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnBtnClose();
    void OnClearFinished();
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void InitControls();
    void ApplyQueuedDocuments();

    CProgressListCtrl m_list;
    CButtonST m_btnClose;
    CStaticLink m_link;
    CXmlDocument* m_pXml = nullptr; // copy of the last document taken
    std::wstring m_title;
};
