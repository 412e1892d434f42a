#pragma once
// Documents the host tests call with: one that shows nothing (style 5), and
// a box with one button that its 30 ms time-out answers.
const wchar_t kStyle5Doc[] = L"<msgbox id=\"s\"/>";
const wchar_t kBoxDoc[] =
    L"<msgbox id=\"b\" timeout=\"30\"><btns count=\"1\" default=\"0\"><btn id=\"0\" value=\"OK\"/></btns></msgbox>";
