#include "sync/SharedMutex.h"

#include <sddl.h>

namespace {

// SYSTEM and the administrators all mutex rights, everyone the right to take a
// turn; the low mandatory label lets low-integrity processes take it as well.
const wchar_t kWithLabel[] = L"D:(A;;0x001F0001;;;SY)(A;;0x001F0001;;;BA)(A;;0x00100001;;;WD)S:(ML;;NW;;;LW)";
const wchar_t kWithoutLabel[] = L"D:(A;;0x001F0001;;;SY)(A;;0x001F0001;;;BA)(A;;0x00100001;;;WD)";

PSECURITY_DESCRIPTOR MakeDescriptor()
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kWithLabel, SDDL_REVISION_1, &sd, nullptr)) return sd;
    // A system without integrity levels knows no label.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kWithoutLabel, SDDL_REVISION_1, &sd, nullptr))
        return sd;
    return nullptr;
}

} // namespace

HANDLE Sync_CreateSharedMutex(const std::wstring& name)
{
    PSECURITY_DESCRIPTOR sd = MakeDescriptor();
    if (!sd) return nullptr;
    SECURITY_ATTRIBUTES sa = {sizeof(sa), sd, FALSE};
    HANDLE mutex = CreateMutexExW(&sa, name.c_str(), 0, kSharedMutexAccess);
    const DWORD error = GetLastError();
    LocalFree(sd);
    SetLastError(error);
    return mutex;
}
