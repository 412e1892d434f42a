#pragma once
// The double buffer of every skinned window and owner-drawn control: drawing
// goes to an off-screen bitmap of the area, which is copied to the target in
// one block when the object dies. On a printing DC it draws straight on it.
#include "Framework.h"

class CMyMemDC : public CDC {
public:
    // rect null: the target's clip box. copyBackground FALSE: the area starts
    // filled with the target's background colour.
    CMyMemDC(CDC* pDC, const CRect* pRect = nullptr, BOOL bCopyBackground = FALSE);
    ~CMyMemDC() override;
    CMyMemDC* operator->() { return this; }

private:
    CBitmap m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
    CDC* m_pDC;
    CRect m_rect;
    BOOL m_bMemDC;
};
