#include "file/FileHelper.h"
#include "FileHookScope.h"
#include "LogCapture.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The patterns name files to keep: a match means that the file may not be deleted.
typedef std::vector<std::wstring> Patterns;

TEST(IsDelete, NamesAreLowerCasedPatternsAreNot)
{
    // Only the name is lowered, so the pattern `*.LOG` is held against `setup.log` and protects
    // nothing. An empty list forbids every deletion, which is the opposite of the null list that
    // `File_DeleteFolderTree` takes. A question mark stands for one character or none: `a?c`
    // covers `ac` and `abc` but not `abbc`.
    const struct {
        Patterns list;
        std::wstring name;
        bool mayDelete;
    } cases[] = {
        {{L"*.log"}, L"Setup.LOG", false},
        {{L"*.LOG"}, L"Setup.LOG", true},
        {{}, L"any.txt", false},
        {{L"a?c"}, L"ac", false}, // '?' may match nothing
        {{L"a?c"}, L"abc", false},
        {{L"a?c"}, L"abbc", true},
        {{L"*.tmp", L"keep*"}, L"KEEP.txt", false},
        {{L"*.tmp", L"keep*"}, L"other.txt", true},
        {{L"\u00c4*"}, L"\u00c4rger.txt", false}, // only A-Z are lowered
    };
    for (const auto& c : cases) EXPECT_EQ(c.mayDelete, IsDelete(c.name, c.list)) << c.name;
}

TEST(IsDelete, LogsEachPatternTried)
{
    LogCapture log;
    EXPECT_FALSE(IsDelete(L"A.Log", {L"*.tmp", L"*.log", L"*.txt"}));
    // The search ends at the first match, so `*.txt` leaves no line. The messages are compared in
    // full and in order, which makes their wording part of the test.
    EXPECT_EQ((std::vector<std::wstring>{L"dqv iFile->c_str() = *.tmp,wstFile = a.log",
                                         L"dqv iFile->c_str() = *.log,wstFile = a.log", L"dqv have",
                                         L"dqv bRet = 0"}),
              log.Texts());
    EXPECT_TRUE(IsDelete(L"b.doc", {L"*.tmp"}));
    EXPECT_TRUE(log.Has(L"dqv bRet = 1"));
}

// Every name below the folder, as the listing gives it.
std::set<std::wstring> Remaining(const std::wstring& plainOrExact)
{
    const std::wstring folder = ScratchFolder::Exact(plainOrExact);
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        names.insert(name);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            for (const std::wstring& inner : Remaining(folder + L"\\" + name)) names.insert(name + L"\\" + inner);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

TEST(DeleteFolderTree, KeepsProtectedFilesAndTheirFolders)
{
    ScratchFolder scratch;
    scratch.Write(L"a.log", "");
    scratch.Write(L"b.txt", "");
    scratch.MakeFolder(L"s");
    scratch.Write(L"s\\c.log", "");
    scratch.MakeFolder(L"e");
    scratch.Write(L"e\\d.txt", "");
    const Patterns logs = {L"*.log"};
    EXPECT_EQ(1, File_DeleteFolderTree(scratch.Dir().c_str(), &logs));
    // The folder `s` stays because a protected file is in it, while `e` goes once its only file is
    // deleted.
    EXPECT_EQ((std::set<std::wstring>{L"a.log", L"s", L"s\\c.log"}), Remaining(scratch.Dir()));

    // Without a list everything goes but the folder itself.
    EXPECT_EQ(1, File_DeleteFolderTree((scratch.Dir() + L"\\").c_str(), nullptr));
    EXPECT_TRUE(Remaining(scratch.Dir()).empty());
    EXPECT_TRUE(ScratchFolder::Exists(scratch.Dir()));
}

TEST(DeleteFolderTree, NamesEndingInADotOrABlank)
{
    // Names that only the "\\?\" form makes, as archives, shares and programs
    // that resist deletion leave them: to a plain path the system drops a
    // last name's trailing dots and blanks.
    ScratchFolder scratch;
    for (const wchar_t* folder : {L"sub ", L"sub \\deep.", L"keep "})
        ASSERT_TRUE(CreateDirectoryW(scratch.ExactAt(folder).c_str(), nullptr)) << GetLastError();
    for (const wchar_t* file : {L"sp ", L"dot.", L"dots..", L"sub \\in.txt", L"sub \\deep.\\x ", L"keep \\a.log "})
        scratch.WriteExact(file, "x");
    ASSERT_EQ(9u, Remaining(scratch.Dir()).size());

    const Patterns logs = {L"*.log "};
    EXPECT_EQ(1, File_DeleteFolderTree(scratch.Dir().c_str(), &logs));
    EXPECT_EQ((std::set<std::wstring>{L"keep ", L"keep \\a.log "}), Remaining(scratch.Dir()));
    // The folder given may end in a blank too.
    EXPECT_EQ(1, File_DeleteFolderTree(scratch.At(L"keep ").c_str(), nullptr));
    EXPECT_EQ((std::set<std::wstring>{L"keep "}), Remaining(scratch.Dir()));
}

TEST(DeleteFolderTree, Refusals)
{
    ScratchFolder scratch;
    EXPECT_EQ(0, File_DeleteFolderTree(nullptr, nullptr));
    EXPECT_EQ(0, File_DeleteFolderTree(L"", nullptr)); // would name the current drive's root
    EXPECT_EQ(0, File_DeleteFolderTree(scratch.At(L"missing").c_str(), nullptr));
}

// Made by the file_fixture test before file_tests: drive W: mapped onto
// C:\lvfile_fixture\root, and C:\lvfile_fixture\tree\link, a link to ..\target.
const wchar_t kFixture[] = L"C:\\lvfile_fixture";

// Checks both parts of the fixture. The comparison with INVALID_FILE_ATTRIBUTES must come before
// the bit test, as that value has the link bit set as well.
bool FixtureReady()
{
    const DWORD link = GetFileAttributesW((std::wstring(kFixture) + L"\\tree\\link").c_str());
    return link != INVALID_FILE_ATTRIBUTES && (link & FILE_ATTRIBUTE_REPARSE_POINT) &&
           GetFileAttributesW(L"W:\\") != INVALID_FILE_ATTRIBUTES;
}

TEST(DeleteFolderTree, DriveRootHasNoDotEntries)
{
    if (!FixtureReady()) GTEST_SKIP() << "needs the file_fixture ctest entry (drive W:)";
    ScratchFolder::RemoveTree(L"W:\\only.txt");
    HANDLE file = CreateFileW(L"W:\\only.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    WIN32_FIND_DATAW first;
    // Shows that the first entry here is already a real file. Code that dropped the first two
    // entries unread, taking them for the dot entries, would miss it.
    HANDLE find = FindFirstFileW(L"W:\\*.*", &first);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    FindClose(find);
    EXPECT_STREQ(L"only.txt", first.cFileName) << "a root lists no . entry";

    // The drive is given without a backslash, and the file in its root must still be found.
    EXPECT_EQ(1, File_DeleteFolderTree(L"W:", nullptr));
    EXPECT_FALSE(ScratchFolder::Exists(L"W:\\only.txt"));
}

TEST(DeleteFolderTree, LinksAreNotFollowed)
{
    if (!FixtureReady()) GTEST_SKIP() << "needs the file_fixture ctest entry (folder link)";
    const std::wstring fixture = kFixture;
    const std::wstring kept = fixture + L"\\target\\keep.txt";
    for (const std::wstring& path : {kept, fixture + L"\\tree\\own.txt"}) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
        CloseHandle(file);
    }
    // Proves that the link leads to the target folder; otherwise the file surviving there would
    // say nothing about links.
    ASSERT_TRUE(ScratchFolder::Exists(fixture + L"\\tree\\link\\keep.txt"));

    // The file walk does not go through the link either (a link can loop).
    std::vector<std::wstring> seen;
    // A lambda without captures can serve as a plain callback, so the vector travels as an
    // integer. The folder arrives with its closing backslash, because the name is appended
    // directly. A single result means that nothing behind the link was visited.
    File_EnumFiles(nullptr, (fixture + L"\\tree\\*").c_str(), 1,
                   [](uintptr_t user, const wchar_t* folder, const wchar_t* name) {
                       reinterpret_cast<std::vector<std::wstring>*>(user)->push_back(std::wstring(folder) + name);
                       return 1;
                   },
                   reinterpret_cast<uintptr_t>(&seen));
    EXPECT_EQ((std::vector<std::wstring>{fixture + L"\\tree\\own.txt"}), seen);

    EXPECT_EQ(1, File_DeleteFolderTree((fixture + L"\\tree").c_str(), nullptr));
    EXPECT_FALSE(ScratchFolder::Exists(fixture + L"\\tree\\own.txt"));
    EXPECT_TRUE(ScratchFolder::Exists(kept)) << "a file outside the tree was deleted through the link";
}

// What the trust service was asked, and what it answers.
struct TrustCall {
    int calls = 0;
    GUID action = {};
    DWORD size = 0, ui = 0, revocation = 0, choice = 0, state = 0, providerFlags = 0, fileInfoSize = 0;
    std::wstring file;
    LONG answer = 0;
};
// The replacement call has no argument for test data, so it works on this record. It is set anew
// before each use.
TrustCall g_trust;

// Copies the request field by field, because the structures belong to the caller and need not
// outlive the call.
LONG RecordTrust(HWND, GUID* action, void* data)
{
    const WINTRUST_DATA& trust = *static_cast<WINTRUST_DATA*>(data);
    ++g_trust.calls;
    g_trust.action = *action;
    g_trust.size = trust.cbStruct;
    g_trust.ui = trust.dwUIChoice;
    g_trust.revocation = trust.fdwRevocationChecks;
    g_trust.choice = trust.dwUnionChoice;
    g_trust.state = trust.dwStateAction;
    g_trust.providerFlags = trust.dwProvFlags;
    // `pFile` shares its place in a union with pointers to other structures, so it may be read
    // only when the choice says that a file was passed.
    if (trust.dwUnionChoice == WTD_CHOICE_FILE) {
        g_trust.fileInfoSize = trust.pFile->cbStruct;
        g_trust.file = trust.pFile->pcwszFilePath;
    }
    return g_trust.answer;
}

TEST(VerifySignature, OnlyZeroIsTrust)
{
    ScratchFolder scratch;
    const std::wstring path = scratch.Write(L"unsigned.exe", "MZ not really an image");
    // Starts from the system's own functions and replaces just the trust call, so the rest of the
    // helper still meets the real file.
    FileSystemHooks hooks = FileHookScope::System();
    hooks.verifyTrust = RecordTrust;
    FileHookScope scope(hooks);
    // The answer 1 matters: a test for success by sign, as SUCCEEDED does, would accept it, but
    // only 0 means trust.
    const struct {
        LONG answer;
        BOOL trusted;
    } cases[] = {{0, TRUE}, {1, FALSE}, {static_cast<LONG>(TRUST_E_NOSIGNATURE), FALSE}};
    for (const auto& c : cases) {
        // Clear first, then set the answer, since the reset would wipe it out. It also brings the
        // call count back to 0.
        g_trust = TrustCall();
        g_trust.answer = c.answer;
        EXPECT_EQ(c.trusted, File_VerifySignature(path.c_str())) << c.answer;
        EXPECT_EQ(1, g_trust.calls);
    }
    // No catalog lists the file: its embedded signature is asked for.
    const GUID verifyV2 = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // These checks look at the request recorded in the last round of the loop.
    EXPECT_EQ(0, std::memcmp(&verifyV2, &g_trust.action, sizeof verifyV2));
    // With 4-byte pointers, twelve fields of 4 bytes make 48; the four in the file structure
    // further down make 16.
    EXPECT_EQ(48u, g_trust.size);
    EXPECT_EQ(static_cast<DWORD>(WTD_UI_NONE), g_trust.ui);
    EXPECT_EQ(static_cast<DWORD>(WTD_CHOICE_FILE), g_trust.choice);
    EXPECT_EQ(static_cast<DWORD>(WTD_REVOKE_NONE), g_trust.revocation);
    EXPECT_EQ(0x100u, g_trust.providerFlags);
    EXPECT_EQ(0u, g_trust.state);
    EXPECT_EQ(16u, g_trust.fileInfoSize);
    EXPECT_EQ(path, g_trust.file);

    g_trust = TrustCall();
    EXPECT_FALSE(File_VerifySignature(scratch.At(L"missing.exe").c_str()));
    EXPECT_FALSE(File_VerifySignature(nullptr));
    EXPECT_EQ(0, g_trust.calls) << "a file that cannot be opened is not verified";
}

TEST(VerifySignature, UnsignedFileIsRefusedByTheSystem)
{
    wchar_t self[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH));
    // No hook is in place here, so the system itself judges the test program, which has to be
    // unsigned for this to hold.
    EXPECT_FALSE(File_VerifySignature(self));
}

// Overwrites the checksum field of an image's optional header.
void SetStoredCheckSum(const std::wstring& path, DWORD checkSum)
{
    std::string bytes = ScratchFolder::Read(path);
    ASSERT_GT(bytes.size(), 64u);
    // The four bytes at offset 60 hold the position of the PE header. The checksum lies 88 bytes
    // after that: 4 for the signature, 20 for the file header and 64 into the optional header.
    // With a header at 128 it is at 216.
    DWORD peOffset = 0;
    std::memcpy(&peOffset, &bytes[60], 4);
    // Makes sure that the whole four-byte field is inside the file before it is overwritten.
    ASSERT_LT(peOffset + 92, bytes.size());
    std::memcpy(&bytes[peOffset + 88], &checkSum, 4);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

TEST(VerifyPeChecksum, StoredAgainstComputed)
{
    ScratchFolder scratch;
    wchar_t self[MAX_PATH] = {};
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH));
    // The linker stores the right checksum in this program.
    const std::wstring summed = scratch.At(L"summed.exe"), unsummed = scratch.At(L"plain.DLL");
    ASSERT_TRUE(CopyFileW(self, summed.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(self, unsummed.c_str(), FALSE));
    SetStoredCheckSum(unsummed, 0);
    std::string broken = ScratchFolder::Read(summed);
    // An XOR with a value other than zero is bound to change the byte, so the stored checksum no
    // longer fits the content.
    broken[broken.size() / 2] ^= 0x5A;
    scratch.Write(L"broken.sys", broken);
    scratch.Write(L"text.ocx", "hello");

    // The extension decides first. An image name that is missing or holds plain text fails, while
    // another name passes even though no such file exists.
    const struct {
        std::wstring path;
        BOOL right;
    } cases[] = {
        {summed, TRUE},
        {unsummed, FALSE},             // stored 0, computed not
        {scratch.At(L"broken.sys"), FALSE},
        {scratch.At(L"text.ocx"), FALSE},
        {scratch.At(L"missing.exe"), FALSE},
        {scratch.At(L"readme.txt"), TRUE}, // not an image name: never opened
        {scratch.At(L"noextension"), TRUE},
    };
    for (const auto& c : cases) EXPECT_EQ(c.right, File_VerifyPeChecksum(c.path.c_str())) << c.path;

    // Read only: a file others may read but not write still gets checked.
    HANDLE reader = CreateFileW(summed.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    EXPECT_TRUE(File_VerifyPeChecksum(summed.c_str()));
    CloseHandle(reader);
}

} // namespace
