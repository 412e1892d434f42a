/*
 * Turns a dash-separated identifier into three 64-bit numbers and tells by its return value which
 * form it met: 1 for the eight-part S form, 0 for four parts, 3 for a single part. Any other shape
 * is logged and gives -1 with the outputs untouched.
 */
#include "WstringHelper.h"

#include "log/LogHelper.h"

#include <cstdlib>

namespace {

// Reading stops at the first character that is not a hex digit; no digits give 0, and a value
// beyond 64 bits gives the largest one.
unsigned long long ReadHex(const std::wstring& digits) { return _wcstoui64(digits.c_str(), nullptr, 16); }

void Store(unsigned long long* out, unsigned long long value)
{
    if (out) *out = value;
}

} // namespace

int ExChangeSidToULongLong(std::wstring text, unsigned long long* first, unsigned long long* second,
                           unsigned long long* third)
{
    std::vector<std::wstring> pieces;
    Wstring_SplitStatus(text, L"-", pieces);
    const int count = static_cast<int>(pieces.size());
    // S-1-5-21-10-20-30-40 splits into eight pieces and gives 0x152110, 0x20 and 0x3040.
    if (!text.empty() && text[0] == L'S') {
        if (count != 8) {
            Log_Message(LOG_LEVEL_INFO, "WstringHelper", "ExChangeSidToULongLong", __LINE__,
                        L"[AD]strSid : %s, vecSidInfo Size : %d", text.c_str(), count);
            return -1;
        }
        // The decimal parts are joined as text and read as one hex number.
        Store(first, ReadHex(L"0x" + pieces[1] + pieces[2] + pieces[3] + pieces[4]));
        Store(second, ReadHex(L"0x" + pieces[5]));
        Store(third, ReadHex(L"0x" + pieces[6] + pieces[7]));
        return 1;
    }
    // 12-34-56-78 gives 0x1234 and 0x5678.
    if (count == 4) {
        Store(first, ReadHex(L"0x" + pieces[0] + pieces[1]));
        Store(second, ReadHex(L"0x" + pieces[2] + pieces[3]));
        Store(third, 0);
        return 0;
    }
    if (count == 1) {
        Store(first, ReadHex(pieces[0]));
        Store(second, 0);
        Store(third, 0);
        return 3;
    }
    Log_Message(LOG_LEVEL_INFO, "WstringHelper", "ExChangeSidToULongLong", __LINE__,
                L"[Normal]strSid : %s, vecSidInfo Size : %d", text.c_str(), count);
    return -1;
}
