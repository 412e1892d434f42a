#pragma once
// The part of a text that the skinned windows hand to the drawing and
// measuring calls.
//
// Under Wine their time grows with about the square of a wrapped text's
// length, and no window here can show more than 6,000 characters at once (at
// most 400 x 180 pixels, glyphs at least a pixel wide, lines at least 12
// pixels high). A text of up to kDrawnTextMaxUnits is drawn whole, exactly as
// it is. A longer one is cut: on one line that ends in an ellipsis the same
// prefix shows; a wrapped text that long is taller than its window anyway,
// which then shows a middle part of what is kept.
#include <string>

#include "Framework.h"

const int kDrawnTextMaxUnits = 10000;

// At most kDrawnTextMaxUnits UTF-16 units of the text, cut where a character
// ends (never between the two halves of a surrogate pair).
CString DrawnText_Cap(const wchar_t* text, size_t length);
inline CString DrawnText_Cap(const std::wstring& text) { return DrawnText_Cap(text.c_str(), text.size()); }
inline CString DrawnText_Cap(const CString& text)
{
    return DrawnText_Cap(text.GetString(), static_cast<size_t>(text.GetLength()));
}
