#include "DrawnText.h"

CString DrawnText_Cap(const wchar_t* text, size_t length)
{
    if (!text) return CString();
    size_t kept = length;
    if (kept > static_cast<size_t>(kDrawnTextMaxUnits)) {
        kept = kDrawnTextMaxUnits;
        if (IS_HIGH_SURROGATE(text[kept - 1]) && IS_LOW_SURROGATE(text[kept])) --kept;
    }
    return CString(text, static_cast<int>(kept));
}
