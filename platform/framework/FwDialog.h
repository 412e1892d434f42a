#pragma once
// Dialogs from dialog templates of the resource module (AfxGetResourceHandle).
// DoModal runs the framework's own modal loop: each message goes through
// PreTranslateMessage from its window up its parents; WM_QUIT ends the
// dialog (result -1) and is posted again for the loop outside.
#include "FwWnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() {}
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Modeless: the window lives until DestroyWindow or the object's end.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL CreateFromTemplate(HWND parent);
    bool m_bModal = false;
    bool m_bContinueModal = false;
    INT_PTR m_nModalResult = -1;
    DECLARE_MESSAGE_MAP()
};

// An OK box over the active window, like a plain system message box.
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);
