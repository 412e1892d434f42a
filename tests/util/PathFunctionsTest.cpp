#include "file/FileHelper.h"
#include "string/WstringHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TextCase {
    const wchar_t* path;
    const wchar_t* expected;
};

TEST(PathPieces, ParentDir)
{
    // The cut falls behind the last backslash, so a path ending in one comes back unchanged. Text
    // with no backslash, or with its only one at position 0, is returned whole; a forward slash
    // does not separate.
    const TextCase cases[] = {
        {L"C:\\a\\b.txt", L"C:\\a\\"}, {L"C:\\a\\", L"C:\\a\\"}, {L"b.txt", L"b.txt"},
        {L"\\b.txt", L"\\b.txt"},      {L"a/b/c", L"a/b/c"},     {L"", L""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.expected, Path_GetParentDir(c.path)) << c.path;
    EXPECT_EQ(L"", Path_GetParentDir(nullptr));
}

TEST(PathPieces, FileName)
{
    const TextCase cases[] = {
        {L"C:\\a\\b.txt", L"b.txt"},
        {L"\"C:\\Program Files\\app.exe\" /s", L"app.exe"},
        {L"\"app.exe\"", L"app.exe"},
        {L"C:\\a\\", L""},
        {L"\\b.txt", L"\\b.txt"},
        {L"a/b.txt", L"a/b.txt"},
        {L"\"", L""},
        {L"\"\"", L"\""}, // the second quote stands at position 0 once the first is gone: kept
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.expected, Path_GetFileName(c.path)) << c.path;
    EXPECT_EQ(L"", Path_GetFileName(nullptr));
}

TEST(PathPieces, HasFileNameAndExtension)
{
    // A name counts only behind a backslash that is not at position 0, so a bare `b` gives 0. The
    // extension is judged separately: `c.tar.gz` gives 0 yet yields `gz`, while the dot in
    // `C:\a.b\c` belongs to the folder and yields nothing.
    const struct {
        const wchar_t* path;
        int hasName;
        const wchar_t* extension;
    } cases[] = {
        {L"C:\\a\\b", 1, L""},         {L"C:\\a\\", 0, L""},      {L"b", 0, L""},
        {L"\\b", 0, L""},              {L"C:\\a.b\\c", 1, L""},   {L"c.tar.gz", 0, L"gz"},
        {L"C:\\x\\name.", 1, L""},     {L"C:\\x\\f.TXT", 1, L"TXT"}, {L"a/b.c", 0, L"c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.hasName, Path_HasFileName(c.path)) << c.path;
        EXPECT_EQ(c.extension, Path_GetExtension(c.path)) << c.path;
    }
    EXPECT_EQ(0, Path_HasFileName(nullptr));
    EXPECT_EQ(L"", Path_GetExtension(nullptr));
}

TEST(PathPieces, AbsoluteOnlyFromADriveRootOrAShare)
{
    const struct {
        const wchar_t* path;
        bool absolute;
    } cases[] = {
        {L"C:\\", true},
        {L"z:\\P\\x86\\", true},
        {L"\\\\srv\\share", true},
        {L"\\\\srv\\share\\P\\", true},
        {L"\\\\?\\C:\\P\\", true},
        {L"\\\\?\\UNC\\srv\\share\\P\\", true},
        {L"\\\\?\\unc\\srv\\share", true},
        {L"", false},
        {L"x86\\", false},
        {L"P\\x86\\", false},
        {L"C:x86\\", false}, // drive-relative: that drive's current folder
        {L"C:", false},
        {L"\\x86\\", false}, // root-relative: the current drive
        {L"\\", false}, // a failed module look-up
        {L"1:\\P\\", false},
        {L"C:/P/", false}, // the separator is the backslash alone
        {L"\\\\srv\\", false}, // a server without a share
        {L"\\\\srv", false},
        {L"\\\\\\share\\", false},
        {L"\\\\.\\C:\\P\\", false}, // the device namespace
        {L"\\\\?\\", false},
        {L"\\\\?\\C:", false},
        {L"\\\\?\\x86\\", false},
        {L"\\\\?\\UNC\\srv\\", false},
        {L"\\\\?\\Volume{0}\\", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.absolute, Path_IsAbsolute(c.path)) << c.path;
    EXPECT_FALSE(Path_IsAbsolute(nullptr));
}

// Windows takes a path of MAX_PATH characters or more only in the "\\?\" form.
TEST(PathPieces, LongPathsGetTheLongPrefix)
{
    const std::wstring deep(MAX_PATH, L'd');
    const std::wstring fits = L"C:\\" + std::wstring(MAX_PATH - 4, L'd'); // 259 characters
    const struct {
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {fits, fits},
        {fits + L"d", L"\\\\?\\" + fits + L"d"},
        {L"C:\\" + deep, L"\\\\?\\C:\\" + deep},
        {L"\\\\srv\\share\\" + deep, L"\\\\?\\UNC\\srv\\share\\" + deep},
        {L"\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + deep},
        {L"\\\\?\\UNC\\srv\\share\\" + deep, L"\\\\?\\UNC\\srv\\share\\" + deep},
        {deep, deep}, // relative: nothing to make whole
        {L"C:\\short\\", L"C:\\short\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, Path_WithLongPrefix(c.path)) << c.path.substr(0, 20);
}

bool EndsInOneBackslash(const std::wstring& folder)
{
    // The length test comes first so that `size() - 2` cannot wrap round; it also turns down the
    // lone backslash of a failed look-up.
    return folder.size() >= 2 && folder.back() == L'\\' && folder[folder.size() - 2] != L'\\';
}

TEST(PathFolders, ModuleAndExecutable)
{
    const std::wstring exe = Path_GetExePath();
    const std::wstring dir = Path_GetModuleDir(nullptr);
    EXPECT_TRUE(EndsInOneBackslash(dir)) << dir;
    EXPECT_EQ(exe, dir + L"util_tests.exe");
    // A system module lies in the system folder.
    EXPECT_EQ(Wstring_AsciiLower(Path_GetSystemDir()),
              Wstring_AsciiLower(Path_GetModuleDir(GetModuleHandleW(L"kernel32.dll"))));
    // A failed look-up leaves a lone backslash.
    EXPECT_EQ(L"\\", Path_GetModuleDir(reinterpret_cast<HMODULE>(0x10)));
}

TEST(PathFolders, SystemFoldersEndInOneBackslash)
{
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(std::wstring(windows) + L"\\", Path_GetWindowsDir());
    EXPECT_TRUE(EndsInOneBackslash(Path_GetSystemDir())) << Path_GetSystemDir();

    // The temporary folder comes from TMP: with or without its backslash.
    wchar_t saved[MAX_PATH] = {};
    // The length is 0 when TMP is not set, and the restore below then deletes the variable.
    const DWORD had = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
    for (const wchar_t* tmp : {L"C:\\lvpath_tmp", L"C:\\lvpath_tmp\\"}) {
        SetEnvironmentVariableW(L"TMP", tmp);
        EXPECT_EQ(L"C:\\lvpath_tmp\\", Path_GetTempDir()) << tmp;
    }
    SetEnvironmentVariableW(L"TMP", had ? saved : nullptr);
    EXPECT_TRUE(EndsInOneBackslash(Path_GetTempDir())) << Path_GetTempDir();
}

// A fresh folder on C: for the encrypted-copy names, removed with all it holds.
class EncName : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps simultaneous runs apart. Leftovers under the same id must go first,
        // since CreateDirectoryW fails on an existing folder.
        m_dir = Wstring_Format(L"C:\\lvpath_%lu", GetCurrentProcessId());
        RemoveAll(m_dir);
        ASSERT_TRUE(CreateDirectoryW(m_dir.c_str(), nullptr));
    }
    void TearDown() override { RemoveAll(m_dir); }

    std::wstring At(const std::wstring& name) const { return m_dir + L"\\" + name; }
    void Touch(const std::wstring& name) const
    {
        // CREATE_NEW fails on an existing file, so a name listed twice is reported. The assertion
        // leaves only this method; the calling test goes on.
        HANDLE file = CreateFileW(At(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << At(name).c_str();
        CloseHandle(file);
    }

    static void RemoveAll(const std::wstring& dir)
    {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                // Without this check the recursion would enter the folder itself and its parent.
                // `continue` jumps to the loop condition, so FindNextFileW still advances.
                if (name == L"." || name == L"..") continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveAll(dir + L"\\" + name);
                else
                    DeleteFileW((dir + L"\\" + name).c_str());
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        RemoveDirectoryW(dir.c_str());
    }

    std::wstring m_dir;
};

TEST_F(EncName, FirstFreeCandidate)
{
    // `file` is only named, never created; `taken` is what lies on disk. A name already holding
    // `_Enc` is cut there and numbered from 1 even if the plain `_Enc` name is free:
    // `doc_Encoder.txt` becomes `doc_Enc(1).txt`.
    const struct {
        const wchar_t* file;
        std::vector<std::wstring> taken;
        const wchar_t* expected;
    } cases[] = {
        {L"doc", {}, L"doc_Enc"},
        {L"report.txt", {}, L"report_Enc.txt"},
        {L"report.txt", {L"report_Enc.txt"}, L"report_Enc(1).txt"},
        {L"report.txt",
         {L"report_Enc.txt", L"report_Enc(1).txt", L"report_Enc(2).txt", L"report_Enc(3).txt",
          L"report_Enc(4).txt", L"report_Enc(5).txt", L"report_Enc(6).txt", L"report_Enc(7).txt",
          L"report_Enc(8).txt", L"report_Enc(9).txt"},
         L"report_Enc(A).txt"},
        {L"doc_Encoder.txt", {}, L"doc_Enc(1).txt"},
        {L"report_Enc(3).txt", {}, L"report_Enc(1).txt"},
        {L"report_Enc(3).txt", {L"report_Enc(1).txt"}, L"report_Enc(2).txt"},
        {L"data", {L"data_Enc", L"data_Enc(1)"}, L"data_Enc(2)"},
    };
    for (const auto& c : cases) {
        // Each row needs an empty folder, or names taken by one row could push a later result to a
        // higher number.
        TearDown();
        SetUp();
        for (const std::wstring& name : c.taken) Touch(name);
        EXPECT_EQ(At(c.expected), Path_GetEncFileName(At(c.file).c_str())) << c.file;
    }
}

TEST_F(EncName, SixteenTakenNamesCountInHex)
{
    std::vector<std::wstring> taken = {L"r_Enc.txt"};
    // The plain name and the numbers 1 to F are taken, so the next number is 16, written `10`.
    for (int n = 1; n <= 15; ++n) taken.push_back(Wstring_Format(L"r_Enc(%X).txt", n));
    for (const std::wstring& name : taken) Touch(name);
    EXPECT_EQ(At(L"r_Enc(10).txt"), Path_GetEncFileName(At(L"r.txt").c_str()));
}

TEST_F(EncName, FolderCountsAsTakenAndFolderNameIsNotCut)
{
    ASSERT_TRUE(CreateDirectoryW(At(L"x_Enc").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(At(L"x_Enc\\f_Enc.txt").c_str(), nullptr));
    // "_Enc" in a folder name must not send the copy out of the file's folder.
    EXPECT_EQ(At(L"x_Enc\\f_Enc(1).txt"), Path_GetEncFileName(At(L"x_Enc\\f.txt").c_str()));
    EXPECT_EQ(At(L"x_Enc\\g_Enc"), Path_GetEncFileName(At(L"x_Enc\\g").c_str()));
}

TEST_F(EncName, EmptyResults)
{
    EXPECT_EQ(L"", Path_GetEncFileName(nullptr));
    EXPECT_EQ(L"", Path_GetEncFileName(L""));
    EXPECT_EQ(L"", Path_GetEncFileName(L".txt")); // the only dot is the first character (its log line: log tests)

    // The base must leave room for the suffix and the extension within 259 characters.
    const std::wstring fits = L"C:\\" + std::wstring(259 - 3 - 5 - 3, L'n') + L".txt"; // base 251
    const std::wstring over = L"C:\\" + std::wstring(259 - 3 - 5 - 3 + 1, L'n') + L".txt";
    // A base of 251, 4 for `_Enc` and 4 for `.txt` make exactly 259, which with the terminator
    // fills MAX_PATH. One more letter would make 260, and the result is then empty rather than
    // shortened.
    EXPECT_EQ(259u, Path_GetEncFileName(fits.c_str()).size());
    EXPECT_EQ(L"", Path_GetEncFileName(over.c_str()));
}

} // namespace
