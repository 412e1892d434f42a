#pragma once
// The tooltip window of the skinned windows. For now it is created and
// receives the messages its owner pre-translates; hot areas and the display
// notification come with the progress list.
#include "Framework.h"

class CPPToolTip : public CWnd {
public:
    // A hidden tip window owned by parent's top-level window; balloon or plain.
    BOOL Create(CWnd* parent, BOOL balloon = TRUE);
    // Hands one message that the owner is about to translate to the tip.
    void RelayEvent(MSG* msg);
    BOOL IsBalloon() const { return m_bBalloon; }
    CWnd* GetOwnerWnd() const { return m_pParent; }

private:
    CWnd* m_pParent = nullptr;
    BOOL m_bBalloon = TRUE;
};
