#include "file/FileHelper.h"
#include "LogCapture.h"
#include "ScratchFolder.h"
#include "SectorRule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Multiplying by this moves a Windows error into the upper 32 bits: ERROR_FILE_NOT_FOUND is 2 and
// becomes 0x200000000. The 64-bit type matters, since a 32-bit product would lose the value.
const unsigned long long kHigh = 1ULL << 32;
// The expected write counts and compare positions below are computed from this, so it has to equal
// the block size the tested functions work with.
const size_t kCopyBlock = 40960;

unsigned long long LastWrite(const std::wstring& path)
{
    // The high half is widened before the shift, because shifting a 32-bit DWORD by 32 is
    // undefined. One joined number lets EXPECT_EQ compare two times directly.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

// Dates the file back to 2018, so a copied time differs from the time of copying.
void DateBack(const std::wstring& path)
{
    // The third field is the day of the week, which the conversion ignores, so this is 5 March
    // 2018, 09:07:03.
    SYSTEMTIME when = {2018, 3, 1, 5, 9, 7, 3, 0};
    FILETIME time;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(SystemTimeToFileTime(&when, &time));
    // SetFileTime needs no more than this access right. The handle shares nothing, so it must be
    // closed before the copy opens the file.
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

// Sizes around the sector and the copy block, each onto a new target and
// over an older, longer one.
const size_t kCopySizes[] = {1, 10, 4096, kCopyBlock - 1, kCopyBlock, kCopyBlock + 1, 100001};

TEST(EasyCopy, SizesAroundTheBlockAndLongerOldTargets)
{
    for (size_t size : kCopySizes) {
        for (bool oldTarget : {false, true}) {
            ScratchFolder scratch;
            // Folder and rule are made anew in each pass, so that the writes counted at the end
            // belong to a single copy.
            SectorRule rule;
            const std::string bytes = PatternBytes(size, 7);
            const std::wstring source = scratch.Write(L"source", bytes);
            DateBack(source);
            // The old target is three blocks longer than the source. A copy that did not cut the
            // file to its new length would leave 'z' bytes behind and fail the content check.
            const std::wstring target =
                oldTarget ? scratch.Write(L"target", std::string(size + 3 * kCopyBlock, 'z')) : scratch.At(L"target");
            EXPECT_EQ(0u, Easy_Copy_File(source.c_str(), target.c_str())) << size << " over " << oldTarget;
            EXPECT_TRUE(SameBytes(bytes, ScratchFolder::Read(target))) << size << " over " << oldTarget;
            EXPECT_EQ(LastWrite(source), LastWrite(target)) << size;
            // Blocks rounded up, as a partial last block still takes one write: 40960 bytes give
            // 1, 40961 give 2 and 100001 give 3.
            EXPECT_EQ((size + kCopyBlock - 1) / kCopyBlock, rule.Count(UnbufferedCall::Write)) << size;
        }
    }
}

TEST(EasyCopy, Failures)
{
    ScratchFolder scratch;
    const std::wstring source = scratch.Write(L"source", "x");
    EXPECT_EQ(ERR_FILE_OPEN_FAILED | (ERROR_FILE_NOT_FOUND * kHigh),
              Easy_Copy_File(scratch.At(L"missing").c_str(), scratch.At(L"t").c_str()));
    // The source has to be opened before the target is created, or a missing source would leave an
    // empty target behind.
    EXPECT_FALSE(ScratchFolder::Exists(scratch.At(L"t")));
    // The folder "no" does not exist, so the target fails with the path error and not the file
    // error.
    EXPECT_EQ(ERR_FILE_OPEN_FAILED | (ERROR_PATH_NOT_FOUND * kHigh),
              Easy_Copy_File(source.c_str(), scratch.At(L"no\\t").c_str()));
    EXPECT_EQ(ERR_NULL_ARGUMENT, Easy_Copy_File(nullptr, scratch.At(L"t").c_str()));
    EXPECT_EQ(ERR_NULL_ARGUMENT, Easy_Copy_File(source.c_str(), nullptr));
}

// On a difference the position is 1-based, so a change at offset 40960 is reported as 40961. For
// equal files it is the length in whole blocks: 100 bytes give 0, and 100000 give 2 * 40960 =
// 81920. The bytes behind the last whole block are compared all the same, as the change at offset
// 99999 shows.
TEST(EasyCompare, FirstDifferingByte)
{
    const struct {
        size_t size;
        long long differAt; // 0-based; -1: equal files
        Status64 status;
        long long position;
    } cases[] = {
        {100, -1, 0, 0},
        {2 * kCopyBlock, -1, 0, 2 * kCopyBlock},
        {100000, -1, 0, 2 * kCopyBlock}, // the size rounded down to whole blocks
        {100, 0, ERR_FILE_CONTENT_DIFFERS, 1},
        {100000, kCopyBlock, ERR_FILE_CONTENT_DIFFERS, kCopyBlock + 1},
        {100000, kCopyBlock - 1, ERR_FILE_CONTENT_DIFFERS, kCopyBlock},
        {100000, 99999, ERR_FILE_CONTENT_DIFFERS, 100000},
    };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        std::string other = PatternBytes(c.size);
        // XOR with a nonzero value changes the byte whatever the pattern holds there.
        if (c.differAt >= 0) other[static_cast<size_t>(c.differAt)] ^= 0x55;
        const std::wstring first = scratch.Write(L"first", PatternBytes(c.size));
        const std::wstring second = scratch.Write(L"second", other);
        // No case expects -1, so an output that was not written shows up.
        long long position = -1;
        EXPECT_EQ(c.status, Easy_Compare_File(first.c_str(), second.c_str(), &position)) << c.differAt;
        EXPECT_EQ(c.position, position) << c.size << " " << c.differAt;
    }
}

TEST(EasyCompare, SizesAndFailures)
{
    ScratchFolder scratch;
    // One file is the start of the other, so nothing but the length can tell them apart.
    const std::wstring first = scratch.Write(L"first", "abc");
    const std::wstring longer = scratch.Write(L"longer", "abcd");
    long long position = -1;
    EXPECT_EQ(ERR_FILE_SIZE_DIFFERS, Easy_Compare_File(first.c_str(), longer.c_str(), &position));
    // The position is written in this case too: it goes from -1 to 0.
    EXPECT_EQ(0, position);
    EXPECT_EQ(ERR_FILE_OPEN_FAILED | (ERROR_FILE_NOT_FOUND * kHigh),
              Easy_Compare_File(first.c_str(), scratch.At(L"missing").c_str(), &position));
    EXPECT_EQ(ERR_NULL_ARGUMENT, Easy_Compare_File(first.c_str(), nullptr, &position));
    EXPECT_EQ(ERR_NULL_ARGUMENT, Easy_Compare_File(first.c_str(), longer.c_str(), nullptr));
}

TEST(ClearName, MovesAsideAndDeletes)
{
    ScratchFolder scratch;
    LogCapture log;
    EXPECT_EQ(1, Safe_Copy_File_RenameAndDelFile(scratch.At(L"missing")));
    EXPECT_EQ(0, log.CountStarting(L" Delete") + log.CountStarting(L" MoveFileEx"));

    const std::wstring empty = scratch.Write(L"empty", "");
    EXPECT_EQ(1, Safe_Copy_File_RenameAndDelFile(empty));
    EXPECT_TRUE(ScratchFolder::Exists(empty)); // an empty file counts as clear

    const std::wstring full = scratch.Write(L"full", "x");
    scratch.Write(L"full.1.bak", "older backup");
    EXPECT_EQ(1, Safe_Copy_File_RenameAndDelFile(full));
    EXPECT_FALSE(ScratchFolder::Exists(full));
    EXPECT_FALSE(ScratchFolder::Exists(full + L".1.bak"));

    // The move keeps the read-only bit, and the file goes all the same.
    const std::wstring readOnly = scratch.Write(L"read-only", "x");
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(1, Safe_Copy_File_RenameAndDelFile(readOnly));
    EXPECT_FALSE(ScratchFolder::Exists(readOnly));
    EXPECT_FALSE(ScratchFolder::Exists(readOnly + L".1.bak"));
}

TEST(ClearName, LockedFileStaysAfterTenAttempts)
{
    ScratchFolder scratch;
    const std::wstring path = scratch.Write(L"locked", "x");
    LogCapture log;
    {
        // The inner block releases the lock before the content is read back below.
        LockedFile lock(path);
        EXPECT_EQ(0, Safe_Copy_File_RenameAndDelFile(path));
    }
    EXPECT_EQ("x", ScratchFolder::Read(path));
    // The prefix ends at the dot before the backup number, so moves to differently numbered names
    // are counted together.
    EXPECT_EQ(10, log.CountStarting(L" MoveFileEx (" + path + L"."));
    // Error 2 is "file not found": there was no first backup to delete.
    EXPECT_TRUE(log.Has(L" Delete (" + path + L".1.bak) Error: 2"));
}

// Each test gets a fresh fixture with a source of three blocks, the last one partial, and a short
// old target. Members are destroyed in reverse order, so the scratch folder goes while the rule
// still exists.
class SafeCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bytes = PatternBytes(100000, 3);
        m_source = m_scratch.Write(L"source", m_bytes);
        m_target = m_scratch.Write(L"target", "old target, longer than nothing");
        // This has to match the name under which the replacing copy builds its file.
        m_temporary = m_target + L".cptmp";
    }
    void ExpectOnlyTheTarget() const
    {
        EXPECT_FALSE(ScratchFolder::Exists(m_temporary));
        // The range covers the ten backup numbers, one for each attempt seen in the locked file
        // test.
        for (int n = 1; n <= 10; ++n) EXPECT_FALSE(ScratchFolder::Exists(m_target + L"." + std::to_wstring(n) + L".bak"));
    }

    SectorRule m_rule;
    ScratchFolder m_scratch;
    std::string m_bytes;
    std::wstring m_source, m_target, m_temporary;
};

TEST_F(SafeCopy, ReplacesTheTarget)
{
    m_scratch.Write(L"target.cptmp", "left by an earlier failure");
    LogCapture log;
    EXPECT_EQ(0u, Safe_Copy_File(m_source.c_str(), m_target.c_str()));
    EXPECT_TRUE(SameBytes(m_bytes, ScratchFolder::Read(m_target)));
    // The source has to survive, which tells a copy from a move.
    EXPECT_TRUE(SameBytes(m_bytes, ScratchFolder::Read(m_source)));
    ExpectOnlyTheTarget();
    EXPECT_TRUE(log.Has(L"Copy (" + m_source + L") => (" + m_target + L") return 0x0"));

    // With no target in place there is nothing to move aside.
    const std::wstring fresh = m_scratch.At(L"fresh");
    EXPECT_EQ(0u, Safe_Copy_File(m_source.c_str(), fresh.c_str()));
    EXPECT_TRUE(SameBytes(m_bytes, ScratchFolder::Read(fresh)));
}

TEST_F(SafeCopy, ReadOnlyOlderTargetLeavesOnlyTheNewTarget)
{
    // What a copy onto a missing target is given.
    const std::wstring fresh = m_scratch.At(L"fresh");
    ASSERT_EQ(0u, Safe_Copy_File(m_source.c_str(), fresh.c_str()));
    const DWORD freshAttributes = GetFileAttributesW(fresh.c_str());

    DateBack(m_target);
    ASSERT_TRUE(SetFileAttributesW(m_target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(0u, Safe_Copy_File(m_source.c_str(), m_target.c_str()));
    EXPECT_TRUE(SameBytes(m_bytes, ScratchFolder::Read(m_target)));
    ExpectOnlyTheTarget();
    EXPECT_EQ(freshAttributes, GetFileAttributesW(m_target.c_str())) << "the copy's, not the old target's";
}

TEST_F(SafeCopy, SizesAroundTheBlockOverALongerTarget)
{
    for (size_t size : kCopySizes) {
        const std::string bytes = PatternBytes(size, 5);
        // Source and target are rewritten under the same names in each pass, so the paths from
        // SetUp stay valid.
        m_scratch.Write(L"source", bytes);
        m_scratch.Write(L"target", std::string(size + kCopyBlock + 7, 'z'));
        EXPECT_EQ(0u, Safe_Copy_File(m_source.c_str(), m_target.c_str())) << size;
        EXPECT_TRUE(SameBytes(bytes, ScratchFolder::Read(m_target))) << size;
        ExpectOnlyTheTarget();
    }
}

TEST_F(SafeCopy, EmptyOrMissingSourceLeavesTheTarget)
{
    LogCapture log;
    const std::wstring empty = m_scratch.Write(L"empty", "");
    EXPECT_EQ(ERR_FILE_SOURCE_EMPTY, Safe_Copy_File(empty.c_str(), m_target.c_str()));
    // The spelling belongs to the logged text and has to match it letter for letter.
    EXPECT_TRUE(log.Has(L"Souce file size is zero (" + empty + L")"));
    // A missing source is reported like an empty one, without a Windows error in the high half.
    EXPECT_EQ(ERR_FILE_SOURCE_EMPTY, Safe_Copy_File(m_scratch.At(L"missing").c_str(), m_target.c_str()));
    EXPECT_EQ("old target, longer than nothing", ScratchFolder::Read(m_target));
    ExpectOnlyTheTarget();

    EXPECT_EQ(ERR_NULL_ARGUMENT, Safe_Copy_File(nullptr, m_target.c_str()));
    // A null path is logged as empty text, and the status as hexadecimal.
    EXPECT_TRUE(log.Has(L"Copy () => (" + m_target + L") return 0x101"));
}

TEST_F(SafeCopy, LockedTargetStaysIntact)
{
    LogCapture log;
    {
        LockedFile lock(m_target);
        // The high half names the stage here. The copy to the temporary name has succeeded by
        // then, and only clearing the target's name fails.
        EXPECT_EQ(ERR_FILE_COPY_FAILED | (COPY_STAGE_CLEAR_TARGET * kHigh),
                  Safe_Copy_File(m_source.c_str(), m_target.c_str()));
    }
    EXPECT_EQ("old target, longer than nothing", ScratchFolder::Read(m_target));
    EXPECT_TRUE(SameBytes(m_bytes, ScratchFolder::Read(m_temporary))); // the verified copy waits
    EXPECT_TRUE(log.Has(L"RenameAndDelFile error (" + m_target + L")"));
}

TEST_F(SafeCopy, FailedRenamePutsTheOldTargetBack)
{
    // An empty temporary file held open without delete sharing: the copy
    // goes into it, but it cannot take the target's name.
    const std::wstring temporary = m_scratch.Write(L"target.cptmp", "");
    // An empty file counts as a clear name, so the copy passes that stage and fails later, at the
    // rename. By then the old target has been moved aside and has to come back.
    HANDLE held = CreateFileW(temporary.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    LogCapture log;
    EXPECT_EQ(ERR_FILE_COPY_FAILED | (COPY_STAGE_RENAME * kHigh), Safe_Copy_File(m_source.c_str(), m_target.c_str()));
    CloseHandle(held);
    EXPECT_EQ("old target, longer than nothing", ScratchFolder::Read(m_target));
    EXPECT_TRUE(SameBytes(m_bytes, ScratchFolder::Read(temporary)));
    // Both ways of renaming are tried once. The two prefixes cannot match each other's lines, and
    // they stop before the error number, which is left open.
    EXPECT_EQ(1, log.CountStarting(L"MoveFile error (" + temporary + L") ==> (" + m_target + L") Error:"));
    EXPECT_EQ(1, log.CountStarting(L"MoveFileEX error (" + temporary + L") ==> (" + m_target + L") Error:"));
}

TEST_F(SafeCopy, SourcesNamedLikeItsOwnFilesAreKept)
{
    // Clearing the temporary name would delete this source.
    const std::wstring asTemporary = m_scratch.Write(L"target.cptmp", "source under the temporary name");
    EXPECT_EQ(ERR_FILE_COPY_FAILED | (COPY_STAGE_CLEAR_TEMP * kHigh),
              Safe_Copy_File(asTemporary.c_str(), m_target.c_str()));
    EXPECT_EQ("source under the temporary name", ScratchFolder::Read(asTemporary));
    EXPECT_EQ("old target, longer than nothing", ScratchFolder::Read(m_target));
    // The temporary name has to be free again for the copy below.
    DeleteFileW(asTemporary.c_str());

    // Restoring a backup: the old target moves aside without taking the source's name.
    const std::wstring backup = m_scratch.Write(L"target.1.bak", "the backup");
    EXPECT_EQ(0u, Safe_Copy_File(backup.c_str(), m_target.c_str()));
    EXPECT_EQ("the backup", ScratchFolder::Read(m_target));
    EXPECT_EQ("the backup", ScratchFolder::Read(backup));
    EXPECT_FALSE(ScratchFolder::Exists(m_target + L".2.bak"));
}

} // namespace
