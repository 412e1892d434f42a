// Machine-wide values: the machine SID and the filter driver's protection flag.
#include "RegHelper.h"
#include "RegKey.h"

#include "string/WstringHelper.h"

#include <vector>

namespace {

const wchar_t kAccountKey[] = L"SECURITY\\SAM\\Domains\\Account";
const wchar_t kSidCacheKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
const wchar_t kSidCacheValue[] = L"ComputerSID";
const DWORD kAccountDataBytes = 5120;

// The first byte is the lowest: 01 02 00 00 gives 0x0201, or 513. Each byte is widened before its
// shift so that a high top byte stays unsigned.
DWORD LittleEndian32(const unsigned char* p)
{
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

} // namespace

Status64 Reg_GetComputerSID(std::wstring& sid)
{
    // Reading the account data needs no more than KEY_READ.
    RegKey account;
    // Any failure to open the key leads to the cached text, and success there also returns 0, so
    // the status does not tell a cached SID from a derived one.
    if (!account.OpenForRead(HKEY_LOCAL_MACHINE, kAccountKey)) {
        if (!Reg_String_Get(HKEY_LOCAL_MACHINE, kSidCacheKey, kSidCacheValue, sid)) return ERR_SID_CACHE_UNREADABLE;
        return 0;
    }

    std::vector<unsigned char> data(kAccountDataBytes, 0);
    DWORD bytes = kAccountDataBytes;
    Status64 status = 0;
    std::wstring text;
    if (!RegOpt_RegQueryValueBinary(account.Get(), L"V", data.data(), &bytes)) {
        // Checked before the subtraction below, which would wrap for fewer than 16 bytes; exactly
        // 16 is refused too.
        status = ERR_SID_DATA_UNREADABLE;
    } else if (bytes <= 16) {
        status = ERR_SID_DATA_TOO_SHORT;
    } else {
        // The machine's sub-authorities are the value's last four numbers.
        const unsigned char* tail = data.data() + bytes - 16;
        // With 200 bytes read, tail starts at offset 184 and the numbers come from 184, 188, 192
        // and 196.
        text = Wstring_Format(L"S-1-5-%u-%u-%u-%u", LittleEndian32(tail), LittleEndian32(tail + 4),
                              LittleEndian32(tail + 8), LittleEndian32(tail + 12));
        // A failed cache write leaves the status at 0.
        Reg_String_Set(HKEY_LOCAL_MACHINE, kSidCacheKey, kSidCacheValue, text.c_str());
    }
    account.Close();
    // Both error branches leave text empty, so the caller's string is cleared.
    sid = text;
    return status;
}

int Reg_IsProtectEnabled()
{
    DWORD protect = 0;
    // Only the call's result decides; the number in protect is not looked at.
    return Reg_DWORD_Get(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\services\\GLENTRAX\\Parameters", L"Protect",
                         &protect) == 1;
}
