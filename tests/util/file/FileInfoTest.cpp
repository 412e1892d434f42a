/*
 * Tests the queries for a file's time and size, the folder walk, reading and writing at an offset,
 * and the detection of 32-bit and 64-bit program images. The tests mostly create their own files,
 * set the property in question with direct Windows calls and compare it with what the helper
 * reports. The walk tests share a small folder tree and gather the callback's arguments in a Walk,
 * whose address travels through the walk as an integer. The offset tests share one file whose
 * bytes reveal their own position.
 */
#include "file/FileHelper.h"
#include "LogCapture.h"
#include "ScratchFolder.h"
#include "string/WstringHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Shifts a Windows error into the upper half of a status, and also serves as a stray bit above the
// low 32 bits of a count.
const unsigned long long kHigh = 1ULL << 32;

TEST(FileModifyTime, LocalTimeOfFirstMatch)
{
    ScratchFolder scratch;
    const std::wstring path = scratch.Write(L"a.txt", "x");
    SYSTEMTIME local = {2018, 3, 1, 5, 9, 7, 3, 250};
    FILETIME localTime, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localTime));
    // Files store UTC while the helper returns local time, so the wanted local time is converted
    // first. This call uses the bias in force now, not that of March 2018, and the text matches
    // when the helper converts back in the same way.
    ASSERT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &utc));
    CloseHandle(file);

    // The text ends at the seconds; the 250 milliseconds are dropped.
    EXPECT_EQ(L"2018-03-05 09:07:03", File_GetModifyTimeText(path.c_str()));
    // The folder holds a single .txt file, so the first match is certain.
    EXPECT_EQ(L"2018-03-05 09:07:03", File_GetModifyTimeText(scratch.At(L"*.txt").c_str()));
    EXPECT_EQ(L"", File_GetModifyTimeText(scratch.At(L"*.log").c_str()));
    EXPECT_EQ(L"", File_GetModifyTimeText(nullptr));
}

TEST(FileSize, FilesFoldersAndMissingPaths)
{
    ScratchFolder scratch;
    // Size 0 is a valid answer for an empty file, which is why folders and missing paths give -1.
    const struct {
        std::wstring path;
        long long size;
    } cases[] = {
        {scratch.Write(L"empty", ""), 0},
        {scratch.Write(L"small", std::string(100, 'x')), 100},
        {scratch.MakeFolder(L"folder"), -1},
        {scratch.At(L"missing"), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.size, File_GetSize(c.path.c_str())) << c.path;
    EXPECT_EQ(-1, File_GetSize(nullptr));
}

// The logged bExists tells a path that is really missing from one that exists but that the find
// could not handle.
TEST(FileSize, FailedFindIsLogged)
{
    ScratchFolder scratch;
    LogCapture log;
    const std::wstring missing = scratch.At(L"missing");
    EXPECT_EQ(-1, File_GetSize(missing.c_str()));
    EXPECT_TRUE(log.Has(L"GetLastError()=2 cFileName = " + missing + L" bExists = 0"));
    // A folder written with its backslash: the find fails, the path exists,
    // and the size cannot be read from a folder.
    const std::wstring folder = scratch.Dir() + L"\\";
    EXPECT_EQ(-1, File_GetSize(folder.c_str()));
    EXPECT_TRUE(log.Has(L"GetLastError()=2 cFileName = " + folder + L" bExists = 1"));
}

TEST(FileSize, SparseFileOverFourGigabytes)
{
    ScratchFolder scratch;
    const std::wstring path = scratch.Write(L"sparse", "");
    // 5 * 2^30 is 5368709120, above 2^32. A size that lost its high half would come out as
    // 1073741824.
    const long long size = 5LL << 30;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER end;
    end.QuadPart = size;
    // Moving the end sets the length without writing five gigabytes of data.
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
    EXPECT_EQ(size, File_GetSize(path.c_str()));
    // The second way returns a status and hands the size out through the pointer; both have to
    // agree.
    long long bySeek = 0;
    EXPECT_EQ(0u, File_GetSizeBySeek(path.c_str(), &bySeek));
    EXPECT_EQ(size, bySeek);
}

// Collects "folder|name" of every call.
struct Walk {
    std::vector<std::wstring> seen;
    std::wstring stopIn; // the callback answers 0 for files of this folder
};

// The integer is the address of a Walk, which must outlive the enumeration. The call is recorded
// before the answer is chosen, so the file that stops a folder is in the list too.
int Collect(uintptr_t user, const wchar_t* folder, const wchar_t* name)
{
    Walk& walk = *reinterpret_cast<Walk*>(user);
    walk.seen.push_back(std::wstring(folder) + L"|" + name);
    return walk.stopIn == folder ? 0 : 1;
}

// The order of a listing depends on the file system, so walks are compared as sets.
std::set<std::wstring> Sorted(const std::vector<std::wstring>& seen) { return {seen.begin(), seen.end()}; }

class FileEnum : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback receives folders with their closing backslash, so the expected entries are
        // built from this form.
        m_root = m_scratch.Dir() + L"\\";
        m_scratch.Write(L"a.txt", "a");
        m_scratch.Write(L"b.log", "b");
        m_scratch.MakeFolder(L"sub");
        m_scratch.Write(L"sub\\c.txt", "c");
        // A folder whose own name matches *.txt, in contrast to "sub".
        m_scratch.MakeFolder(L"old.txt");
        m_scratch.Write(L"old.txt\\d.txt", "d");
        m_scratch.Write(L"old.txt\\e.log", "e");
    }
    // The list is cleared so that several runs in one test do not mix, while stopIn keeps what the
    // test has set. The walk's status is checked here, with 0 as the usual result.
    std::set<std::wstring> Run(const wchar_t* folder, const std::wstring& pattern, int recurse, int expected = 0)
    {
        m_walk.seen.clear();
        EXPECT_EQ(expected, File_EnumFiles(folder, pattern.c_str(), recurse, Collect,
                                           reinterpret_cast<uintptr_t>(&m_walk)));
        return Sorted(m_walk.seen);
    }

    ScratchFolder m_scratch;
    std::wstring m_root;
    Walk m_walk;
};

TEST_F(FileEnum, EntersOnlyFoldersMatchingThePattern)
{
    const std::wstring sub = m_root + L"old.txt\\";
    // The pattern is applied to folders as well. With *.txt the walk skips "sub" and so misses
    // c.txt, but it enters "old.txt" and finds d.txt there, not e.log.
    EXPECT_EQ((std::set<std::wstring>{m_root + L"|a.txt", sub + L"|d.txt"}), Run(nullptr, m_root + L"*.txt", 1));
    EXPECT_EQ((std::set<std::wstring>{m_root + L"|a.txt"}), Run(nullptr, m_root + L"*.txt", 0));
    EXPECT_EQ((std::set<std::wstring>{m_root + L"|a.txt", m_root + L"|b.log", m_root + L"sub\\|c.txt",
                                      sub + L"|d.txt", sub + L"|e.log"}),
              Run(nullptr, m_root + L"*", 1));
}

TEST_F(FileEnum, FolderTakesOnlyThePatternsLastComponent)
{
    const std::wstring dir = m_scratch.Dir(); // no trailing backslash
    // The path in front of the pattern is dropped in favour of the folder, which may come with or
    // without its closing backslash.
    EXPECT_EQ((std::set<std::wstring>{m_root + L"|a.txt"}), Run(dir.c_str(), L"D:\\x\\*.txt", 0));
    EXPECT_EQ((std::set<std::wstring>{m_root + L"|b.log"}), Run(m_root.c_str(), L"*.log", 0));
}

TEST_F(FileEnum, ZeroFromTheCallbackEndsOnlyItsFolder)
{
    // With a second file in "sub", a stop after the first one makes a difference.
    m_scratch.Write(L"sub\\f.txt", "f");
    m_scratch.Write(L"z.txt", "z");
    m_walk.stopIn = m_root + L"sub\\";
    const std::set<std::wstring> seen = Run(nullptr, m_root + L"*", 1);
    // Which of the two files comes first is up to the listing, so they are counted and not named.
    const auto inSub = std::count_if(seen.begin(), seen.end(),
                                     [&](const std::wstring& s) { return s.compare(0, m_walk.stopIn.size() + 1, m_walk.stopIn + L"|") == 0; });
    EXPECT_EQ(1, inSub);
    EXPECT_EQ(1u, seen.count(m_root + L"|a.txt"));
    // A listing by name reaches this file after "sub", so it shows that the outer folder goes on.
    EXPECT_EQ(1u, seen.count(m_root + L"|z.txt"));
    EXPECT_EQ(1u, seen.count(m_root + L"|b.log"));
}

TEST_F(FileEnum, RefusalsAndEmptyWalks)
{
    EXPECT_EQ(-1, File_EnumFiles(nullptr, (m_root + L"*").c_str(), 1, nullptr, 0));
    EXPECT_TRUE(Run(m_scratch.At(L"a.txt").c_str(), L"*", 0, -1).empty());   // a file is no folder
    EXPECT_TRUE(Run(m_scratch.At(L"missing").c_str(), L"*", 0, -1).empty());
    // A pattern without matches is a successful walk with no calls, unlike the refusals above,
    // which give -1.
    EXPECT_TRUE(Run(nullptr, m_root + L"*.none", 1).empty());
}

class FileOffsets : public ::testing::Test {
protected:
    void SetUp() override { m_path = m_scratch.Write(L"data", "0123456789abcdefghij"); }
    ScratchFolder m_scratch;
    std::wstring m_path;
};

// The count goes in as the bytes wanted and comes back as the bytes read. From offset 16 only 4 of
// the 20 bytes are left, so 10 becomes 4. Reading at or past the end is a success with count 0.
TEST_F(FileOffsets, ReadAt)
{
    const struct {
        unsigned long long offset;
        unsigned long long count;
        int purge;
        const char* expected;
    } cases[] = {
        {0, 4, 0, "0123"},
        {16, 10, 1, "ghij"},       // the end cuts the read short
        {20, 4, 0, ""},            // at the end
        {400, 4, 0, ""},           // past the end
        {2, kHigh | 3, 0, "234"},  // the high half of the count is ignored
    };
    for (const auto& c : cases) {
        char buffer[32] = {};
        unsigned long long count = c.count;
        EXPECT_EQ(0u, File_ReadAt(m_path.c_str(), c.offset, buffer, &count, c.purge)) << c.offset;
        EXPECT_EQ(std::string(c.expected), std::string(buffer, static_cast<size_t>(count))) << c.offset;
    }
}

TEST_F(FileOffsets, ReadAtFailures)
{
    char buffer[8] = {};
    unsigned long long count = 4;
    EXPECT_EQ(ERR_FILE_OPEN_FAILED | (2 * kHigh), File_ReadAt(m_scratch.At(L"missing").c_str(), 0, buffer, &count, 1));
    // A position before the start.
    EXPECT_EQ(ERR_FILE_SEEK_FAILED | (ERROR_NEGATIVE_SEEK * kHigh),
              File_ReadAt(m_path.c_str(), 0x8000000000000000ULL, buffer, &count, 0));
    // Neither the failed open nor the failed seek has changed the count.
    EXPECT_EQ(4u, count);
    EXPECT_EQ(ERR_NULL_ARGUMENT, File_ReadAt(nullptr, 0, buffer, &count, 0));
    EXPECT_EQ(ERR_NULL_ARGUMENT, File_ReadAt(m_path.c_str(), 0, nullptr, &count, 0));
    EXPECT_EQ(ERR_NULL_ARGUMENT, File_ReadAt(m_path.c_str(), 0, buffer, nullptr, 0));
}

// "r+b" overwrites in place, "wb" leaves zero bytes in the gap before offset 4, and "ab" writes at
// the end whatever the offset says.
TEST_F(FileOffsets, WriteAtFollowsTheStreamMode)
{
    const struct {
        const wchar_t* mode;
        unsigned long long offset;
        std::string expected;
    } cases[] = {
        {L"r+b", 2, "01XY456789abcdefghij"},
        {L"wb", 4, std::string(4, '\0') + "XY"}, // the mode empties the file first
        {L"ab", 0, "0123456789abcdefghijXY"},
    };
    for (const auto& c : cases) {
        // Each mode changes the file, so it is restored before the next case.
        m_scratch.Write(L"data", "0123456789abcdefghij");
        unsigned long long count = kHigh | 2;
        EXPECT_EQ(0u, File_WriteAt(m_path.c_str(), c.mode, c.offset, "XY", &count)) << c.mode;
        // The stray high bit is gone: the count comes back as the bytes written.
        EXPECT_EQ(2u, count) << c.mode;
        EXPECT_EQ(c.expected, ScratchFolder::Read(m_path)) << c.mode;
    }
}

TEST_F(FileOffsets, WriteAtFailuresWriteNothing)
{
    unsigned long long count = 2;
    // Only the error code is compared; the high half is left open.
    EXPECT_EQ(ERR_FILE_SEEK_FAILED & 0xFFFFFFFFu,
              File_WriteAt(m_path.c_str(), L"r+b", 0x8000000000000000ULL, "XY", &count) & 0xFFFFFFFFu);
    EXPECT_EQ("0123456789abcdefghij", ScratchFolder::Read(m_path));
    EXPECT_EQ(ERR_FILE_OPEN_FAILED | (2 * kHigh), File_WriteAt(m_scratch.At(L"missing").c_str(), L"r+b", 0, "XY", &count));
    // "r+b" does not create a missing file.
    EXPECT_FALSE(ScratchFolder::Exists(m_scratch.At(L"missing")));
    EXPECT_EQ(ERR_NULL_ARGUMENT, File_WriteAt(m_path.c_str(), nullptr, 0, "XY", &count));
    // The null check has to come before the open, as "wb" would already have emptied the file. The
    // read at the end proves it.
    EXPECT_EQ(ERR_NULL_ARGUMENT, File_WriteAt(m_path.c_str(), L"wb", 0, nullptr, &count));
    EXPECT_EQ(ERR_NULL_ARGUMENT, File_WriteAt(m_path.c_str(), L"wb", 0, "XY", nullptr));
    EXPECT_EQ("0123456789abcdefghij", ScratchFolder::Read(m_path));
}

// An image head: "MZ", the header offset at byte 60 and the file header's
// characteristics word 22 bytes behind it.
std::string Image(unsigned headerOffset, unsigned characteristics, size_t length = 1024)
{
    std::string bytes(length, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Low byte first, so 0x80 is stored as 80 00 00 00.
    for (int i = 0; i < 4; ++i) bytes[60 + i] = static_cast<char>(headerOffset >> (8 * i));
    // Where size_t has 32 bits, 0xFFFFFFF0 + 22 wraps to 6 and lands inside the image. That case
    // passes characteristics 0, so the bytes stay zero.
    const size_t at = static_cast<size_t>(headerOffset) + 22;
    if (at + 1 < length) {
        bytes[at] = static_cast<char>(characteristics);
        bytes[at + 1] = static_cast<char>(characteristics >> 8);
    }
    return bytes;
}

TEST(FilePeBitness, CraftedImages)
{
    ScratchFolder scratch;
    // Bit 0x0100, the 32-bit machine flag of the PE format, is set in 0x0102 and 0x0100 but not in
    // 0x0022. Data that is no usable image gives 0 with a good status. Two files are 4096 bytes
    // long, so the limit met at byte 1024 is that of the head and not the end of the file.
    const struct {
        const char* name;
        std::string bytes;
        int bitness;
    } cases[] = {
        {"pe32", Image(0x80, 0x0102), 1},
        {"pe32plus", Image(0x80, 0x0022), 2},
        {"text", "just some text\r\n", 0},
        {"last word inside", Image(1000, 0x0102, 4096), 1}, // the word fills bytes 1022 and 1023
        {"word past the head", Image(1001, 0x0102, 4096), 0},
        {"huge offset", Image(0x7FFFFFF0, 0), 0},
        {"negative offset", Image(0xFFFFFFF0, 0), 0},
        {"short image", Image(0x40, 0x0100, 200), 1},
    };
    for (const auto& c : cases) {
        const std::wstring path = scratch.Write(Wstring_Format(L"%S.bin", c.name), c.bytes);
        int bitness = -1;
        EXPECT_EQ(0u, File_GetPeBitness(path.c_str(), &bitness)) << c.name;
        EXPECT_EQ(c.bitness, bitness) << c.name;
    }
}

TEST(FilePeBitness, ThisProgramAndFailures)
{
    int bitness = -1;
    EXPECT_EQ(0u, File_GetPeBitness(Path_GetExePath().c_str(), &bitness));
    // This holds for a 32-bit build of the tests.
    EXPECT_EQ(1, bitness);
    ScratchFolder scratch;
    EXPECT_EQ(ERR_FILE_OPEN_FAILED | (2 * kHigh), File_GetPeBitness(scratch.At(L"missing").c_str(), &bitness));
    // The 1 from the check above has been reset, so a failure leaves no old answer behind.
    EXPECT_EQ(0, bitness);
    // The file is missing as well, so the null check comes before the open.
    EXPECT_EQ(ERR_NULL_ARGUMENT, File_GetPeBitness(scratch.At(L"missing").c_str(), nullptr));
}

} // namespace
