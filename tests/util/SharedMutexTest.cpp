#include "log/LogMutex.h"
#include "sync/PathMutexName.h"
#include "sync/SharedMutex.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

std::wstring UniqueName()
{
    return L"Global\\LvSharedMutexTest_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(GetTickCount());
}

// The access the DACL grants to the well-known SID, 0 when it names it nowhere.
DWORD AccessGrantedTo(PACL dacl, WELL_KNOWN_SID_TYPE type)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(sid);
    if (!CreateWellKnownSid(type, nullptr, sid, &size)) return 0;
    DWORD granted = 0;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        if (EqualSid(&ace->SidStart, sid)) granted |= ace->Mask;
    }
    return granted;
}

// The mutex of that name, made by this process, lets every user take turns
// on it and no one but the system and the administrators change it.
void ExpectEveryUserMayTakeTurns(const std::wstring& name)
{
    // The creator, as owner, may read the object's security back.
    HANDLE reader = OpenMutexW(READ_CONTROL, FALSE, name.c_str());
    ASSERT_NE(nullptr, reader) << GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, GetSecurityInfo(reader, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                             &dacl, nullptr, &sd));
    ASSERT_NE(nullptr, dacl) << "a null DACL would let anyone change the object";
    const DWORD everyone = AccessGrantedTo(dacl, WinWorldSid);
    EXPECT_EQ(kSharedMutexAccess, everyone & kSharedMutexAccess) << std::hex << everyone;
    EXPECT_EQ(0u, everyone & (WRITE_DAC | WRITE_OWNER | DELETE)) << std::hex << everyone;
    EXPECT_NE(0u, AccessGrantedTo(dacl, WinLocalSystemSid) & kSharedMutexAccess);
    LocalFree(sd);
    CloseHandle(reader);
}

} // namespace

TEST(SharedMutex, EveryUserMayWaitOnAndReleaseIt)
{
    const std::wstring name = UniqueName();
    HANDLE mutex = Sync_CreateSharedMutex(name);
    ASSERT_NE(nullptr, mutex) << GetLastError();
    ExpectEveryUserMayTakeTurns(name);
    CloseHandle(mutex);
}

// The log's own: the writers' turn, the rotation and the settings file.
TEST(SharedMutex, TheLogsMutexesLetEveryUserTakeTurns)
{
    const std::wstring path = L"C:\\LvSharedMutexTest_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    for (const LogMutexKind kind : {LOG_MUTEX_TURN, LOG_MUTEX_ROTATION, LOG_MUTEX_SETTINGS}) {
        const std::wstring name = Log_MutexName(kind, path);
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        HANDLE mutex = Log_CreateMutex(kind, path);
        ASSERT_NE(nullptr, mutex) << GetLastError();
        EXPECT_EQ(ERROR_SUCCESS, GetLastError()) << "made here, not met";
        ExpectEveryUserMayTakeTurns(name);
        CloseHandle(mutex);
    }
}

TEST(SharedMutex, ASecondCreateOpensTheSameMutex)
{
    const std::wstring name = UniqueName() + L"_b";
    HANDLE first = Sync_CreateSharedMutex(name);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
    HANDLE second = Sync_CreateSharedMutex(name);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());

    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first, 0));
    DWORD otherWait = 0;
    std::thread([&] { otherWait = WaitForSingleObject(second, 0); }).join();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), otherWait) << "held through the first handle";
    EXPECT_TRUE(ReleaseMutex(second)) << "released through either handle by its owner";
    std::thread([&] {
        otherWait = WaitForSingleObject(second, 0);
        if (otherWait == WAIT_OBJECT_0) ReleaseMutex(second);
    }).join();
    EXPECT_EQ(WAIT_OBJECT_0, otherWait);
    CloseHandle(second);
    CloseHandle(first);
}

TEST(PathMutexName, OneNamePerFileWhateverItsCase)
{
    const std::wstring name = Sync_PathMutexName(L"Global\\LvTest_", L"C:\\Data\\Store.ini");
    EXPECT_EQ(name, Sync_PathMutexName(L"Global\\LvTest_", L"c:\\DATA\\store.INI"));
    EXPECT_NE(name, Sync_PathMutexName(L"Global\\LvTest_", L"C:\\Data\\Store2.ini"));
    EXPECT_NE(name, Sync_PathMutexName(L"Global\\LvOther_", L"C:\\Data\\Store.ini"));
    ASSERT_EQ(14u + 16u, name.size());
    EXPECT_EQ(std::wstring::npos, name.find(L'\\', 7)) << "a backslash past the namespace";
}
