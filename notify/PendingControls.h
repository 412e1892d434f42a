#pragma once
// Stand-ins for the bitmap button and the link label until they are in the tree.
#include "Framework.h"

class CButtonST : public CButton {
public:
    void LoadStateStrip(LPCWSTR, COLORREF) {}
    BOOL IsHover() const { return FALSE; }
};

class CStaticLink : public CStatic {
public:
    CStaticLink(LPCWSTR = nullptr, BOOL = FALSE) {}
    void SetLinkColors(COLORREF, COLORREF, COLORREF) {}
    void SetUnderline(BOOL) {}
    void SetNavigateOnClick(BOOL) {}
    BOOL IsHover() const { return FALSE; }
};
