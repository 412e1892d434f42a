#pragma once
// A static control that shows one icon from an .ico file, stretched over its
// whole client area.
#include "Framework.h"

class CStaticIcon : public CStatic {
    DECLARE_DYNAMIC(CStaticIcon)
public:
    CStaticIcon() {}
    ~CStaticIcon() override;
    // Replaces the icon (the old one is destroyed first); a file that does not
    // load leaves the control without an icon. No repaint.
    void LoadIconFile(LPCWSTR path, int cx, int cy);
    HICON GetLoadedIcon() const { return m_hIcon; }

protected:
    void OnPaint();
    void OnDestroy();
    void FreeIcon();
    HICON m_hIcon = nullptr;
    DECLARE_MESSAGE_MAP()
};
