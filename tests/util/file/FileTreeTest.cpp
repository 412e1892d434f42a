#include "file/FileHelper.h"
#include "FileHookScope.h"
#include "RestartList.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The first check is needed because INVALID_FILE_ATTRIBUTES has every bit set, so a missing path
// would otherwise pass as a folder.
bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Meant for paths known to exist: for a missing one, the all-ones result would read as hidden and
// system.
DWORD HiddenSystemOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()) & kHiddenSystem; }

TEST(CreateDirTree, MakesWhatIsMissing)
{
    ScratchFolder scratch;
    const std::wstring root = scratch.Dir() + L"\\";
    scratch.Write(L"file.txt", "");
    scratch.MakeFolder(L"old");
    // The cases share one scratch folder and depend on their order: the second repeats the first
    // to meet a chain that already exists. With parentsOnly set, the last component is left out,
    // so c\d\file.txt makes c and c\d.
    const struct {
        std::wstring path;
        int parentsOnly, hide;
        std::vector<std::wstring> made, notMade;
    } cases[] = {
        {root + L"a\\b\\", 0, 0, {L"a", L"a\\b"}, {}},
        {root + L"a\\b\\", 0, 0, {L"a\\b"}, {}}, // again: done at once
        {root + L"c\\d\\file.txt", 1, 0, {L"c", L"c\\d"}, {L"c\\d\\file.txt"}},
        {root + L"file.txt", 0, 0, {}, {}},       // a file at the path counts as done
        {root + L"file.txt\\x", 1, 0, {}, {}},    // parents only: the file is the last parent
        {root + L"old\\h\\i", 0, 1, {L"old\\h", L"old\\h\\i"}, {}},
        {root + L"e\\\\f\\\\\\", 0, 0, {L"e", L"e\\f"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(0u, File_CreateDirTree(c.path.c_str(), c.parentsOnly, c.hide)) << c.path;
        for (const std::wstring& made : c.made) EXPECT_TRUE(IsFolder(scratch.At(made))) << made;
        for (const std::wstring& notMade : c.notMade) EXPECT_FALSE(ScratchFolder::Exists(scratch.At(notMade)));
    }
    // The cases that met the file reported success, but it must still be a file.
    EXPECT_FALSE(IsFolder(scratch.At(L"file.txt")));
    // Hidden and system: the folders the call made, not the one that was there.
    EXPECT_EQ(kHiddenSystem, HiddenSystemOf(scratch.At(L"old\\h")));
    EXPECT_EQ(kHiddenSystem, HiddenSystemOf(scratch.At(L"old\\h\\i")));
    EXPECT_EQ(0u, HiddenSystemOf(scratch.At(L"old")));
    EXPECT_EQ(0u, HiddenSystemOf(scratch.At(L"a")));
    // With no path there is nothing to make, which counts as success.
    EXPECT_EQ(0u, File_CreateDirTree(nullptr, 0, 0));
    EXPECT_EQ(0u, File_CreateDirTree(L"", 0, 0));
}

TEST(CreateDirTree, Failures)
{
    ScratchFolder scratch;
    scratch.Write(L"file.txt", "");
    const struct {
        std::wstring path;
        int parentsOnly;
    } cases[] = {
        {scratch.At(L"file.txt\\sub"), 0},    // a file where a folder must go
        {scratch.At(L"file.txt\\sub\\x"), 1},
        {L"\\\\\\", 0},                       // only backslashes
        // A name too long for the system, then one more level: the system calls
        // the long name "not found", which the chain forgives; the next level fails.
        {scratch.At(L"q\\") + std::wstring(400, L'n') + L"\\x", 0},
    };
    for (const auto& c : cases) {
        const Status64 status = File_CreateDirTree(c.path.c_str(), c.parentsOnly, 0);
        // Only the low half holds the result code, so it is masked before comparing. The high half
        // differs with the system error and is only checked to be set.
        EXPECT_EQ(ERR_DIR_CREATE_FAILED, status & 0xFFFFFFFFu) << c.path;
        EXPECT_NE(0u, status >> 32) << "the system error rides along";
    }
    // Folders made before the failing one stay.
    EXPECT_TRUE(IsFolder(scratch.At(L"q")));
}

TEST(CreateDirTree, ExtendedChainWithNoLevelPresent)
{
    // Nothing of the chain exists below the drive: "\\?\C:" is its root.
    const std::wstring top = L"C:\\lvdirtree_" + std::to_wstring(GetCurrentProcessId());
    ScratchFolder::RemoveTree(top);
    const std::wstring extended = L"\\\\?\\" + top;
    const struct {
        std::wstring path;
        int parentsOnly;
        std::vector<std::wstring> made, notMade;
    } cases[] = {
        {extended + L"\\x\\y", 0, {top, top + L"\\x", top + L"\\x\\y"}, {}},
        {extended + L"\\x\\y\\", 0, {top + L"\\x\\y"}, {}}, // again: done at once
        {extended + L"2\\a\\file.txt", 1, {top + L"2", top + L"2\\a"}, {top + L"2\\a\\file.txt"}},
        {L"\\\\?\\C:\\", 0, {L"C:\\"}, {}},
    };
    for (const auto& c : cases) {
        const Status64 status = File_CreateDirTree(c.path.c_str(), c.parentsOnly, 0);
        EXPECT_EQ(0u, status) << c.path << " error " << (status >> 32);
        for (const std::wstring& made : c.made) EXPECT_TRUE(IsFolder(made)) << made;
        for (const std::wstring& notMade : c.notMade) EXPECT_FALSE(ScratchFolder::Exists(notMade)) << notMade;
    }
    ScratchFolder::RemoveTree(top);
    ScratchFolder::RemoveTree(top + L"2");
}

// Carries the path in and the status out through the single pointer a thread function receives.
struct LongPathCall {
    std::wstring path;
    Status64 status;
};

DWORD WINAPI CreateOnSmallStack(void* call)
{
    LongPathCall& c = *static_cast<LongPathCall*>(call);
    c.status = File_CreateDirTree(c.path.c_str(), 0, 0);
    return 0;
}

TEST(CreateDirTree, VeryLongPathNeedsNoDeepStack)
{
    // 4,000 missing levels to climb on a 128 KB stack, which a call per level
    // would overflow. The first of them has a name too long to make, so
    // nothing is made (Wine would make thousands of levels).
    ScratchFolder scratch;
    // A component may have at most 255 units, so creating this one fails. The levels added below
    // it are two units each, which brings the path to about 4,000 of them.
    LongPathCall call = {scratch.At(std::wstring(300, L'n')), 1};
    while (call.path.size() < 8300) call.path += L"\\s";
    // Without the reservation flag the size would only set the memory committed at the start, and
    // the thread would keep the larger default stack of the executable, hiding deep recursion.
    HANDLE thread = CreateThread(nullptr, 128 * 1024, CreateOnSmallStack, &call, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    ASSERT_NE(nullptr, thread);
    // The status in call may be read only after the thread has ended.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 60000));
    DWORD exitCode = 1;
    GetExitCodeThread(thread, &exitCode);
    CloseHandle(thread);
    // A thread still running after the wait reports STILL_ACTIVE (259), so it fails here too.
    EXPECT_EQ(0u, exitCode) << "the thread died";
    EXPECT_EQ(ERR_DIR_CREATE_FAILED, call.status & 0xFFFFFFFFu);
    EXPECT_NE(0u, call.status >> 32);
}

// Both threads find the same levels missing, and one of them loses the race for each. The loser
// must take "already exists" as success, or it would return an error for a chain that is there.
TEST(CreateDirTree, TwoThreadsBuildOneChain)
{
    ScratchFolder scratch;
    // A new root per round means that all 13 folders are missing again when the threads start.
    for (int round = 0; round < 20; ++round) {
        std::wstring chain = scratch.At(L"r" + std::to_wstring(round));
        for (int level = 0; level < 12; ++level) chain += L"\\l" + std::to_wstring(level);
        std::atomic<int> waiting{2};
        Status64 results[2] = {1, 1};
        std::vector<std::thread> threads;
        // t is captured by value because the loop goes on changing it while the threads run. Each
        // thread writes its own slot of results, and the slots are read after the join, so no lock
        // is needed.
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                // Each thread counts itself in and spins until the other has arrived, so that both
                // calls start as close together as possible.
                --waiting;
                while (waiting.load() > 0) {
                }
                results[t] = File_CreateDirTree(chain.c_str(), 0, 0);
            });
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(0u, results[0]) << round;
        EXPECT_EQ(0u, results[1]) << round;
        EXPECT_TRUE(IsFolder(chain));
    }
}

// Replaces the scheduling hook. It sets the last error because the caller's status is expected to
// carry it.
BOOL RefuseSchedule(const wchar_t*)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

class DeleteOrDefer : public ::testing::Test {
protected:
    RestartList m_restartList; // outlives the scratch folder's files: checked last
    ScratchFolder m_scratch;
};

TEST_F(DeleteOrDefer, FileThatCanGoAndSpares)
{
    const std::wstring path = m_scratch.Write(L"a.txt", "a");
    EXPECT_EQ(0u, File_DeleteOrDefer(path.c_str()));
    EXPECT_FALSE(ScratchFolder::Exists(path));
    // A file that can go at once is not moved aside first, or at least leaves no spare.
    EXPECT_FALSE(ScratchFolder::Exists(path + L".todel"));

    // Nothing at the path but a spare from an earlier deferral: the spare goes.
    const std::wstring spare = m_scratch.Write(L"b.dll.todel", "old");
    // A missing file counts as deleted, but its leftover spare is still cleaned up.
    EXPECT_EQ(0u, File_DeleteOrDefer(m_scratch.At(L"b.dll").c_str()));
    EXPECT_FALSE(ScratchFolder::Exists(spare));
    EXPECT_EQ(ERR_NULL_ARGUMENT, File_DeleteOrDefer(nullptr));
}

TEST_F(DeleteOrDefer, LoadedImageMovesAsideForTheRestart)
{
    wchar_t self[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH));
    const std::wstring image = m_scratch.At(L"a.exe");
    // The test's own executable serves as a valid image to load.
    ASSERT_TRUE(CopyFileW(self, image.c_str(), FALSE));
    m_scratch.Write(L"a.exe.todel", "an older spare");
    // Mapped as an image, the file cannot be deleted but can still be renamed. The flag keeps the
    // loader from running its code or loading its imports.
    HMODULE loaded = LoadLibraryExW(image.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(nullptr, loaded);

    EXPECT_EQ(ERR_FILE_DELETE_DEFERRED, File_DeleteOrDefer(image.c_str()));
    EXPECT_FALSE(ScratchFolder::Exists(image)) << "the name is free";
    // The older spare was 14 bytes long, so an equal size shows that it was replaced by the image.
    EXPECT_EQ(ScratchFolder::SizeOf(self), ScratchFolder::SizeOf(image + L".todel")) << "the image is the spare";
    EXPECT_TRUE(RestartList::Schedules(image + L".todel"));
    // Unloaded only after the checks, since the mapping is what blocks the deletion; the files in
    // the scratch folder can be removed from here on.
    FreeLibrary(loaded);
}

// The lock prevents the move as well as the deletion, so the file stays where it is and its own
// name is scheduled.
TEST_F(DeleteOrDefer, LockedFileStaysScheduledUnderItsName)
{
    const std::wstring path = m_scratch.Write(L"locked.txt", "keep");
    LockedFile locked(path);
    EXPECT_EQ(ERR_FILE_DELETE_DEFERRED, File_DeleteOrDefer(path.c_str()));
    EXPECT_TRUE(ScratchFolder::Exists(path));
    EXPECT_FALSE(ScratchFolder::Exists(path + L".todel"));
    EXPECT_TRUE(RestartList::Schedules(path));

    // A schedule the system refuses is no deferral.
    FileSystemHooks hooks = FileHookScope::System();
    // Only this hook changes; the others stay as System() gives them.
    hooks.scheduleDelete = RefuseSchedule;
    FileHookScope scope(hooks);
    // The cast comes before the shift, as shifting a 32-bit value by 32 is undefined. With
    // ERROR_ACCESS_DENIED being 5, the high half is 5.
    EXPECT_EQ(ERR_FILE_COPY_FAILED | (static_cast<Status64>(ERROR_ACCESS_DENIED) << 32),
              File_DeleteOrDefer(path.c_str()));
    EXPECT_TRUE(ScratchFolder::Exists(path));
}

TEST_F(DeleteOrDefer, NamesEndingInADotOrABlank)
{
    // The plain path of a name that a listing gives: the file itself goes,
    // not the one the system would read the path as.
    for (const wchar_t* name : {L"sp ", L"dot.", L"both. .", L"dot"}) m_scratch.WriteExact(name, "x");
    for (const wchar_t* name : {L"sp ", L"dot.", L"both. ."}) {
        EXPECT_EQ(0u, File_DeleteOrDefer(m_scratch.At(name).c_str())) << name;
        EXPECT_FALSE(ScratchFolder::Exists(m_scratch.ExactAt(name))) << name;
    }
    EXPECT_TRUE(ScratchFolder::Exists(m_scratch.At(L"dot")));
    // With nothing of the name as written, the path is the system's reading.
    EXPECT_EQ(0u, File_DeleteOrDefer(m_scratch.At(L"dot. ").c_str()));
    EXPECT_FALSE(ScratchFolder::Exists(m_scratch.At(L"dot")));

    // One that cannot go stays under its name, scheduled so, and says so.
    const std::wstring held = m_scratch.WriteExact(L"held ", "keep");
    {
        LockedFile locked(held);
        EXPECT_EQ(ERR_FILE_DELETE_DEFERRED, File_DeleteOrDefer(m_scratch.At(L"held ").c_str()));
    }
    EXPECT_TRUE(ScratchFolder::Exists(held));
    EXPECT_FALSE(ScratchFolder::Exists(m_scratch.ExactAt(L"held .todel")));
    EXPECT_TRUE(RestartList::Schedules(m_scratch.At(L"held ")));
    // Given in the exact form, and free again, it goes.
    EXPECT_EQ(0u, File_DeleteOrDefer(held.c_str()));
    EXPECT_FALSE(ScratchFolder::Exists(held));

    // One that can only be moved aside (a loaded image) gets the spare of
    // the name as written.
    wchar_t self[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH));
    const std::wstring image = m_scratch.ExactAt(L"img.exe.");
    ASSERT_TRUE(CopyFileW(self, image.c_str(), FALSE));
    HMODULE loaded = LoadLibraryExW(image.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(nullptr, loaded) << GetLastError();
    EXPECT_EQ(ERR_FILE_DELETE_DEFERRED, File_DeleteOrDefer(m_scratch.At(L"img.exe.").c_str()));
    EXPECT_FALSE(ScratchFolder::Exists(image));
    EXPECT_TRUE(ScratchFolder::Exists(m_scratch.ExactAt(L"img.exe..todel")));
    EXPECT_TRUE(RestartList::Schedules(m_scratch.At(L"img.exe..todel")));
    FreeLibrary(loaded);
}

TEST_F(DeleteOrDefer, FolderIsRefused)
{
    const std::wstring folder = m_scratch.MakeFolder(L"folder");
    m_scratch.Write(L"folder\\inside.txt", "x");
    // Compared without a mask: the refusal carries no system error, so the high half is 0. The
    // folder is neither emptied, moved nor scheduled.
    EXPECT_EQ(ERR_FILE_COPY_FAILED, File_DeleteOrDefer(folder.c_str()));
    EXPECT_TRUE(ScratchFolder::Exists(m_scratch.At(L"folder\\inside.txt")));
    EXPECT_FALSE(ScratchFolder::Exists(folder + L".todel"));
    EXPECT_FALSE(RestartList::Schedules(folder));
}

} // namespace
