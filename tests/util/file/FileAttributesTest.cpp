/*
 * Tries the file helpers on real files: existence, emptying, the read-only bit, replacing, forced
 * deletion, renaming through a narrow name, size and error text. The tests that need files make
 * them in their own `ScratchFolder`, call the helper and then look at the disk through Win32 or
 * `ScratchFolder`, not just at the returned status. Several failure cases also check that contents
 * and attributes are as they were. A `LockedFile` in an inner block makes an operation fail, and
 * the checks after the block run once it is gone.
 */
#include "file/FileHelper.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const Status64 kFailed = FILE_STATUS_FAILED;

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }
// The bits under test; the system may add the archive bit to any file.
DWORD Protecting(const std::wstring& path)
{
    return Attributes(path) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}
// A missing file also reads as read-only here, since INVALID_FILE_ATTRIBUTES has all bits set. The
// tests therefore check the file's content before they ask for this bit.
bool IsReadOnly(const std::wstring& path) { return (Attributes(path) & FILE_ATTRIBUTE_READONLY) != 0; }
// Sets the read-only bit alone and drops other attributes. A failed ASSERT leaves this function
// but not the test that called it.
void MakeReadOnly(const std::wstring& path) { ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY)); }

TEST(FileExists, FilesFoldersAndPatterns)
{
    ScratchFolder scratch;
    scratch.Write(L"a.log", "x");
    scratch.MakeFolder(L"folder");
    // Status 0 means found. Folders count as well as files, and a pattern counts if at least one
    // name matches it.
    EXPECT_EQ(0u, File_Exists(scratch.At(L"a.log").c_str()));
    EXPECT_EQ(0u, File_Exists(scratch.At(L"folder").c_str()));
    EXPECT_EQ(0u, File_Exists(scratch.At(L"*.log").c_str()));
    EXPECT_EQ(kFailed, File_Exists(scratch.At(L"*.txt").c_str()));
    EXPECT_EQ(kFailed, File_Exists(scratch.At(L"missing").c_str()));
    EXPECT_EQ(kFailed, File_Exists(nullptr));
}

TEST(FileCreateEmpty, EmptiesCreatesOrReportsTheStream)
{
    ScratchFolder scratch;
    // One mebibyte of content, so a file that was opened but not cut short would show at once in
    // the size.
    const std::wstring full = scratch.Write(L"full", std::string(1 << 20, 'x'));
    EXPECT_EQ(0u, File_CreateEmpty(full.c_str()));
    EXPECT_EQ(0, ScratchFolder::SizeOf(full));
    const std::wstring fresh = scratch.At(L"fresh");
    EXPECT_EQ(0u, File_CreateEmpty(fresh.c_str()));
    EXPECT_EQ(0, ScratchFolder::SizeOf(fresh));
    // The stream cannot open where the folder is missing.
    EXPECT_EQ(kFailed, File_CreateEmpty(scratch.At(L"no\\file").c_str()));
    EXPECT_EQ(kFailed, File_CreateEmpty(nullptr));
}

TEST(FileReadOnly, GetAndSet)
{
    ScratchFolder scratch;
    const std::wstring path = scratch.Write(L"f", "x");
    // The hidden bit is there to be kept: setting or clearing read-only must change one bit and
    // leave the others.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    int readOnly = -1;
    EXPECT_EQ(0u, File_GetReadOnly(path.c_str(), &readOnly));
    EXPECT_EQ(0, readOnly);
    for (int pass = 0; pass < 2; ++pass) { // the second pass finds the bit already set
        EXPECT_EQ(0u, File_SetReadOnly(path.c_str(), 1));
        EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), Protecting(path));
    }
    EXPECT_EQ(0u, File_GetReadOnly(path.c_str(), &readOnly));
    EXPECT_EQ(1, readOnly);
    EXPECT_EQ(0u, File_SetReadOnly(path.c_str(), 0));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN), Protecting(path));

    const std::wstring missing = scratch.At(L"missing");
    // The 7 is a value the helper would not write, so finding it afterwards shows that a failure
    // leaves the output alone.
    readOnly = 7;
    EXPECT_EQ(kFailed, File_GetReadOnly(missing.c_str(), &readOnly));
    EXPECT_EQ(7, readOnly);
    EXPECT_EQ(kFailed, File_SetReadOnly(missing.c_str(), 1));
    EXPECT_EQ(kFailed, File_GetReadOnly(path.c_str(), nullptr));
}

TEST(FileReplace, KeepsTheSourcesReadOnlyBit)
{
    // The target ends with the read-only bit of the source, whatever it had before. In the first
    // case a protected target has to be overwritten and then comes out writable.
    const struct {
        const char* name;
        bool sourceReadOnly, targetReadOnly, targetExists;
    } cases[] = {
        {"read-only target", false, true, true},
        {"read-only source", true, false, true},
        {"no target", false, false, false},
    };
    for (const auto& c : cases) {
        // A new folder for each case, because the case before leaves its target behind, possibly
        // read-only.
        ScratchFolder scratch;
        const std::wstring source = scratch.Write(L"source", "new content");
        const std::wstring target = scratch.At(L"target");
        // The old content must be written before the bit is set, since a read-only file cannot be
        // opened for writing.
        if (c.targetExists) scratch.Write(L"target", "old");
        if (c.sourceReadOnly) MakeReadOnly(source);
        if (c.targetReadOnly) MakeReadOnly(target);
        EXPECT_EQ(0u, File_ReplaceKeepReadOnly(source.c_str(), target.c_str())) << c.name;
        EXPECT_EQ("new content", ScratchFolder::Read(target)) << c.name;
        EXPECT_EQ(c.sourceReadOnly, IsReadOnly(target)) << c.name;
        EXPECT_FALSE(ScratchFolder::Exists(source)) << c.name;
    }
}

TEST(FileReplace, FailuresLoseNothing)
{
    ScratchFolder scratch;
    const std::wstring target = scratch.Write(L"target", "old");
    MakeReadOnly(target);

    // With no source there is nothing to put in place, so the target must keep both its content
    // and its protection.
    EXPECT_EQ(kFailed, File_ReplaceKeepReadOnly(scratch.At(L"missing").c_str(), target.c_str()));
    EXPECT_EQ("old", ScratchFolder::Read(target));
    EXPECT_TRUE(IsReadOnly(target));

    // The same file under two spellings: nothing to move, the only copy stays.
    const std::wstring upper = scratch.At(L"TARGET");
    EXPECT_EQ(0u, File_ReplaceKeepReadOnly(target.c_str(), target.c_str()));
    // Windows ignores case in file names, so comparing the two paths exactly would miss that they
    // are one file. Removing the target to make room would then destroy the source as well.
    EXPECT_EQ(0u, File_ReplaceKeepReadOnly(upper.c_str(), target.c_str()));
    EXPECT_EQ("old", ScratchFolder::Read(target));
    EXPECT_TRUE(IsReadOnly(target));

    const std::wstring source = scratch.Write(L"source", "new");
    {
        // The lock covers only the call. It has to be released before the source is read back
        // below.
        LockedFile lock(source);
        EXPECT_EQ(kFailed, File_ReplaceKeepReadOnly(source.c_str(), target.c_str()));
    }
    EXPECT_EQ("old", ScratchFolder::Read(target));
    EXPECT_TRUE(IsReadOnly(target));
    EXPECT_EQ("new", ScratchFolder::Read(source));
}

TEST(FileForceDelete, ClearsProtectingBitsAndRestoresThemOnFailure)
{
    ScratchFolder scratch;
    const DWORD protecting = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const std::wstring path = scratch.Write(L"protected", "x");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), protecting));
    EXPECT_TRUE(File_ForceDelete(path.c_str()));
    EXPECT_FALSE(ScratchFolder::Exists(path));

    const std::wstring locked = scratch.Write(L"locked", "x");
    // The archive bit is set explicitly so that the attributes can be compared exactly after the
    // failed delete.
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), protecting | FILE_ATTRIBUTE_ARCHIVE));
    {
        LockedFile lock(locked);
        EXPECT_FALSE(File_ForceDelete(locked.c_str()));
    }
    // The protecting bits have to be cleared before a delete can work, so when it fails they must
    // be put back.
    EXPECT_EQ(protecting | FILE_ATTRIBUTE_ARCHIVE, Attributes(locked));

    EXPECT_FALSE(File_ForceDelete(scratch.At(L"missing").c_str()));
    EXPECT_FALSE(ScratchFolder::Exists(scratch.At(L"missing")));
}

TEST(FileRenameNarrow, RenamesOnlyWhatTheNarrowFormNames)
{
    ScratchFolder scratch;
    const std::wstring from = scratch.Write(L"from.txt", "x");
    // This helper returns 0 or -1 as a plain int, not the 64-bit status of the others.
    EXPECT_EQ(0, File_RenameNarrow(from.c_str(), scratch.At(L"to.txt").c_str()));
    EXPECT_EQ("x", ScratchFolder::Read(scratch.At(L"to.txt")));
    // The first rename took the source away, so the same call now has nothing to move.
    EXPECT_EQ(-1, File_RenameNarrow(from.c_str(), scratch.At(L"again.txt").c_str()));

    // A character the narrow code page lacks.
    const std::wstring wide = scratch.Write(L"\u4E2D.txt", "w");
    EXPECT_EQ(-1, File_RenameNarrow(wide.c_str(), scratch.At(L"w.txt").c_str()));
    EXPECT_TRUE(ScratchFolder::Exists(wide));
    EXPECT_EQ(-1, File_RenameNarrow(nullptr, scratch.At(L"w.txt").c_str()));
}

TEST(FileRenameNarrow, RefusesANarrowFormThatNamesAnotherFile)
{
    // The run-time's locale writes U+0080 as the byte 0x80, which the file
    // functions' code page may read as another character.
    wchar_t back[2] = {};
    // Reads the byte 0x80 back through the code page that the narrow file functions use at
    // present, ANSI or OEM. In code page 1252, for example, it comes back as the euro sign.
    MultiByteToWideChar(AreFileApisANSI() ? CP_ACP : CP_OEMCP, 0, "\x80", 1, back, 1);
    // If the byte maps back to U+0080, both names below would be the same file and there would be
    // no wrong one to hit.
    if (back[0] == L'\u0080') GTEST_SKIP() << "the code page maps 0x80 back to U+0080";
    ScratchFolder scratch;
    const std::wstring meant = scratch.Write(L"a\u0080.txt", "meant");
    // This is the file that the narrow form of the first name really points to. A rename that
    // trusted that form would move this one and report success, so both files are checked
    // afterwards.
    const std::wstring other = scratch.Write(std::wstring(L"a") + back[0] + L".txt", "other");
    EXPECT_EQ(-1, File_RenameNarrow(meant.c_str(), scratch.At(L"b.txt").c_str()));
    EXPECT_EQ("meant", ScratchFolder::Read(meant));
    EXPECT_EQ("other", ScratchFolder::Read(other));
    EXPECT_FALSE(ScratchFolder::Exists(scratch.At(L"b.txt")));
}

TEST(FileSizeBySeek, EmptyMissingAndNull)
{
    ScratchFolder scratch;
    long long size = -5;
    EXPECT_EQ(0u, File_GetSizeBySeek(scratch.Write(L"empty", "").c_str(), &size));
    EXPECT_EQ(0, size);
    size = -5;
    // The upper 32 bits of the status carry error number 2, file not found, and the lower ones the
    // helper's own code. The size is set to 0 on this failure, not left at -5.
    EXPECT_EQ(ERR_FILE_OPEN_FAILED | (2ULL << 32), File_GetSizeBySeek(scratch.At(L"missing").c_str(), &size));
    EXPECT_EQ(0, size);
    EXPECT_EQ(ERR_NULL_ARGUMENT, File_GetSizeBySeek(nullptr, &size));
    EXPECT_EQ(ERR_NULL_ARGUMENT, File_GetSizeBySeek(scratch.At(L"empty").c_str(), nullptr));
}

TEST(FileFormatLastError, NumberAndSystemText)
{
    // Set directly before the call, because another system call in between could replace the
    // thread's last error.
    SetLastError(ERROR_FILE_NOT_FOUND);
    const std::wstring text = File_FormatLastError();
    const std::wstring prefix = L"failed with error 2: ";
    EXPECT_EQ(prefix, text.substr(0, prefix.size()));
    // The wording depends on the system's language, so only its presence is tested.
    EXPECT_GT(text.size(), prefix.size()) << "no system text";
    // A number without a system message: 0x7654321 is 124076833 in decimal, and the text ends
    // after the prefix.
    SetLastError(0x7654321);
    EXPECT_EQ(L"failed with error 124076833: ", File_FormatLastError());
}

} // namespace
