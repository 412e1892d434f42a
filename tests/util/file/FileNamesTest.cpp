/*
 * Tests the helpers that find a free file name, write a buffer to a file named after the clock,
 * list files by extension, turn file times into local seconds and store fixed-size records. Free
 * names follow one rule, a number in brackets before the extension, and the data files use it too
 * when their name is taken. Where the clock matters, a FileHookScope replaces it with FrozenTime
 * until the end of the test, so that whole names can be compared. Outputs are often preset with a
 * marker to show whether a call has written them.
 */
#include "file/FileHelper.h"
#include "file/FileNames.h"
#include "FileHookScope.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(UniqueName, NumbersGoIntoTheNameGiven)
{
    ScratchFolder scratch;
    scratch.Write(L"report.txt", "");
    scratch.Write(L"report(1).txt", "");
    scratch.Write(L"notes", "");
    scratch.MakeFolder(L"box.dat"); // a folder takes a name too
    // The number goes up until the name is free: report.txt and report(1).txt are taken, which
    // gives (2). A number already in the given name is plain text, so report(1).txt becomes
    // report(1)(1).txt.
    const struct {
        std::wstring name, expected;
    } cases[] = {
        {L"report.txt", L"report(2).txt"},
        {L"notes", L"notes(1)"},
        {L"box.dat", L"box(1).dat"},
        {L"free.txt", L"free.txt"},
        {L"report(1).txt", L"report(1)(1).txt"},
    };
    for (const auto& c : cases) {
        std::wstring out = L"untouched";
        EXPECT_EQ(0u, Path_GetUniqueName(scratch.At(c.name).c_str(), out)) << c.name;
        EXPECT_EQ(scratch.At(c.expected), out);
        EXPECT_FALSE(ScratchFolder::Exists(out)) << "free, and nothing is created";
    }
}

TEST(UniqueName, Failures)
{
    ScratchFolder scratch;
    // The names below are filled up according to the length of this folder, so the totals are the
    // same wherever the scratch folder lies.
    const std::wstring dir = scratch.Dir() + L"\\";
    // A taken name whose first numbered form holds 259 units is fine; one more unit reaches 260.
    const std::wstring fits = scratch.Write(std::wstring(256 - dir.size() - 4, L'f') + L".txt", "");
    // This name has 257 units, and "(1)" makes it 260. With the closing null that no longer fits
    // the 260 units of MAX_PATH, while 256 + 3 = 259 just does.
    const std::wstring tooLong = scratch.Write(std::wstring(257 - dir.size() - 4, L'g') + L".txt", "");
    ASSERT_EQ(256u, fits.size());
    // If this file did not exist, its name would count as free and no number would be tried.
    ASSERT_TRUE(ScratchFolder::Exists(tooLong));

    std::wstring out;
    EXPECT_EQ(0u, Path_GetUniqueName(fits.c_str(), out));
    EXPECT_EQ(259u, out.size());

    const struct {
        const wchar_t* path;
        Status64 status;
    } cases[] = {
        {nullptr, ERR_NULL_ARGUMENT},
        {L"", ERR_NULL_ARGUMENT},
        {tooLong.c_str(), ERR_PATH_TOO_LONG},
    };
    for (const auto& c : cases) {
        out = L"untouched";
        EXPECT_EQ(c.status, Path_GetUniqueName(c.path, out)) << (c.path ? c.path : L"(null)");
        // A failure leaves the output as it was.
        EXPECT_EQ(L"untouched", out);
    }
    // A folder part longer than the 255 units its piece holds.
    const std::wstring deep = L"C:\\" + std::wstring(300, L'd') + L"\\a.txt";
    EXPECT_EQ(ERR_PATH_SPLIT_FAILED, Path_GetUniqueName(deep.c_str(), out));
    EXPECT_EQ(L"untouched", out);
}

// The bytes are copied into the buffer's own memory, which the caller gives back with Free.
ByteBuffer BufferOf(const std::string& bytes)
{
    ByteBuffer buffer;
    for (char c : bytes) buffer.AppendByte(static_cast<unsigned char>(c));
    return buffer;
}

void FrozenTime(SYSTEMTIME* out)
{
    const SYSTEMTIME fixed = {2026, 3, 4, 5, 14, 7, 9, 250}; // 5 March, 14:07:09.250
    *out = fixed;
}

TEST(TempDataFile, NamedByTheLocalTime)
{
    ScratchFolder scratch;
    // Starting from the system's hooks keeps the others working; only the clock is replaced.
    FileSystemHooks hooks = FileHookScope::System();
    hooks.localTime = FrozenTime;
    // Declared after the scratch folder, so the system's clock is back before the folder is
    // removed.
    FileHookScope scope(hooks);
    ByteBuffer first = BufferOf("first"), second = BufferOf("second");

    const std::wstring a = File_WriteTempDat(first, L"log", scratch.Dir().c_str());
    // Month, day, hour, minute, second and millisecond, without padding and without the year.
    EXPECT_EQ(scratch.At(L"log_3_5_14_7_9_250.dat"), a);
    // The same millisecond again: the first file stays as it was.
    const std::wstring b = File_WriteTempDat(second, L"log", (scratch.Dir() + L"\\").c_str());
    // The folder came with a closing backslash this time, and the path still has just one.
    EXPECT_EQ(scratch.At(L"log_3_5_14_7_9_250(1).dat"), b);
    EXPECT_EQ("first", ScratchFolder::Read(a));
    EXPECT_EQ("second", ScratchFolder::Read(b));

    // A file of that name made by someone else is never replaced either.
    const std::wstring foreign = scratch.Write(L"_3_5_14_7_9_250.dat", "foreign");
    // Without a prefix the name begins with the underscore.
    EXPECT_EQ(scratch.At(L"_3_5_14_7_9_250(1).dat"), File_WriteTempDat(first, nullptr, scratch.Dir().c_str()));
    EXPECT_EQ("foreign", ScratchFolder::Read(foreign));

    ByteBuffer empty;
    // An empty buffer yields an empty path, and no file is made.
    EXPECT_EQ(L"", File_WriteTempDat(empty, L"none", scratch.Dir().c_str()));
    EXPECT_FALSE(ScratchFolder::Exists(scratch.At(L"none_3_5_14_7_9_250.dat")));
    first.Free();
    second.Free();
}

TEST(TempDataFile, FailedWriteLeavesNoFile)
{
    ScratchFolder scratch;
    FileSystemHooks hooks = FileHookScope::System();
    hooks.localTime = FrozenTime;
    FileHookScope scope(hooks);
    // A buffer whose second half cannot be read: the write stops short.
    unsigned char* pages =
        static_cast<unsigned char*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(nullptr, pages);
    // Two pages are reserved but only the first is committed, so a write of all 8192 bytes hits
    // unreadable memory halfway.
    ASSERT_NE(nullptr, VirtualAlloc(pages, 4096, MEM_COMMIT, PAGE_READWRITE));
    ByteBuffer data;
    // The buffer only borrows these pages. They are given back with VirtualFree at the end, not
    // with Free.
    data.data = pages;
    data.size = 8192;
    EXPECT_EQ(L"", File_WriteTempDat(data, L"short", scratch.Dir().c_str()));
    EXPECT_FALSE(ScratchFolder::Exists(scratch.At(L"short_3_5_14_7_9_250.dat")));
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST(TempDataFile, TemporaryFolderWithoutAFolder)
{
    FileSystemHooks hooks = FileHookScope::System();
    hooks.localTime = FrozenTime;
    FileHookScope scope(hooks);
    ByteBuffer data = BufferOf("x");
    // The temporary folder is shared with other programs, and the process id keeps test runs at
    // the same time from taking each other's names.
    const std::wstring prefix = L"lvtemp" + std::to_wstring(GetCurrentProcessId());
    // Folder and name are joined directly, so the temporary folder has to come with its closing
    // backslash.
    const std::wstring expected = Path_GetTempDir() + prefix + L"_3_5_14_7_9_250.dat";
    for (const wchar_t* folder : {static_cast<const wchar_t*>(nullptr), L""}) {
        EXPECT_EQ(expected, File_WriteTempDat(data, prefix.c_str(), folder));
        EXPECT_EQ("x", ScratchFolder::Read(expected));
        // Without this the second pass would find the name taken and get "(1)".
        DeleteFileW(expected.c_str());
    }
    data.Free();
}

TEST(FindFiles, FilesWithTheExtensionOnly)
{
    ScratchFolder scratch;
    scratch.Write(L"a.txt", "");
    scratch.Write(L"b.TXT", "");
    // On volumes with short 8.3 names a system search for *.txt can return this file too, so the
    // extension has to be compared in full.
    scratch.Write(L"a.txtx", "");
    scratch.Write(L"c.log", "");
    scratch.MakeFolder(L"x.txt");
    const std::wstring dir = scratch.Dir();

    std::vector<std::wstring> paths = {L"old"};
    File_FindFiles(dir.c_str(), L"txt", paths, 1);
    ASSERT_EQ(3u, paths.size());
    EXPECT_EQ(L"old", paths[0]); // earlier entries stay in front
    std::vector<std::wstring> found(paths.begin() + 1, paths.end());
    std::sort(found.begin(), found.end());
    // The extension matches in either case, and the folder x.txt is left out although its name
    // fits.
    EXPECT_EQ((std::vector<std::wstring>{dir + L"\\a.txt", dir + L"\\b.TXT"}), found);

    // The folder text is used as given.
    paths.clear();
    File_FindFiles((dir + L"\\").c_str(), L"log", paths, 1);
    // The function adds its own backslash, which makes two of them here.
    EXPECT_EQ((std::vector<std::wstring>{dir + L"\\\\c.log"}), paths);

    // Without the all flag only the first entry counts.
    paths.clear();
    File_FindFiles(dir.c_str(), L"txt", paths, 0);
    // The first entry may be one that does not match, so the list can stay empty.
    EXPECT_LE(paths.size(), 1u);
    scratch.MakeFolder(L"one");
    scratch.Write(L"one\\only.txt", "");
    File_FindFiles(scratch.At(L"one").c_str(), L"txt", paths, 0);
    // A folder with a single file makes the first entry certain. The call above may have added a
    // path, so only the last one is checked.
    EXPECT_EQ(scratch.At(L"one\\only.txt"), paths.back());
    // "*" lists every file, "" those without an extension.
    scratch.Write(L"readme", "");
    scratch.Write(L"c.tar.gz", "");
    scratch.MakeFolder(L"sub");
    for (const auto& c : {std::make_pair(L"*", std::vector<std::wstring>{L"a.txt", L"a.txtx", L"b.TXT", L"c.log",
                                                                         L"c.tar.gz", L"readme"}),
                          std::make_pair(L"", std::vector<std::wstring>{L"readme"})}) {
        paths.clear();
        File_FindFiles(dir.c_str(), c.first, paths, 1);
        std::sort(paths.begin(), paths.end());
        std::vector<std::wstring> expected;
        // The names are listed in the order std::sort produces, so the expected list needs no
        // sorting.
        for (const std::wstring& name : c.second) expected.push_back(dir + L"\\" + name);
        EXPECT_EQ(expected, paths) << "extension \"" << testing::PrintToString(std::wstring(c.first)) << "\"";
    }

    paths.clear();
    File_FindFiles(dir.c_str(), L"none", paths, 1);
    // A missing folder gives no paths and no error, just like an extension without files.
    File_FindFiles(scratch.At(L"missing").c_str(), L"txt", paths, 1);
    EXPECT_TRUE(paths.empty());
}

// The zone's offset from UTC now, in seconds: the system converts file times
// with the bias in force at the moment of the call.
long long LocalOffsetNow()
{
    TIME_ZONE_INFORMATION zone;
    const DWORD which = GetTimeZoneInformation(&zone);
    // The bias is in minutes and is what must be added to local time to get UTC, hence the minus
    // sign below. Central European summer time has -60 + -60 = -120, which gives 7200 seconds.
    const long bias = zone.Bias + (which == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
    return -60LL * bias;
}

// Also run in a European zone (file_time_europe), where the offset is not 0.
TEST(FileTimes, LocalWallClockSeconds)
{
    // Only the presence of the variable counts, not its value.
    const bool european = std::getenv("LV_EUROPEAN_ZONE") != nullptr;
    const long long offset = LocalOffsetNow();
    if (european)
        EXPECT_TRUE(offset == 3600 || offset == 7200) << offset;
    else
        EXPECT_EQ(0, offset);

    FILETIME epoch = {0xD53E8000u, 0x019DB1DEu}; // 116444736000000000: 1970-01-01 00:00 UTC
    long long seconds = -1;
    // The seconds come back both as the result and through the pointer. They count from 1970 in
    // local wall-clock time, so the epoch itself gives the zone's offset.
    EXPECT_EQ(offset, FileTime_ToUnixSeconds(epoch, &seconds));
    EXPECT_EQ(offset, seconds);

    ScratchFolder scratch;
    const std::wstring path = scratch.Write(L"t.txt", "t");
    // File times count units of 100 nanoseconds, so one second is 10000000 of them.
    const unsigned long long utc = 116444736000000000ULL + 1600000000ULL * 10000000ULL; // 2020-09-13 12:26:40 UTC
    FILETIME written = {static_cast<DWORD>(utc), static_cast<DWORD>(utc >> 32)};
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    EXPECT_EQ(0u, File_GetLastWriteSeconds(path.c_str(), &seconds));
    // The offset is the one in force now, even though the file is dated in September 2020.
    EXPECT_EQ(1600000000LL + offset, seconds);

    EXPECT_EQ(ERR_FILE_OPEN_FAILED | (2ULL << 32), File_GetLastWriteSeconds(scratch.At(L"missing").c_str(), &seconds));
    {
        LockedFile locked(path); // held without sharing: cannot be opened
        EXPECT_EQ(ERR_FILE_OPEN_FAILED, File_GetLastWriteSeconds(path.c_str(), &seconds) & 0xFFFFFFFFu);
    }
}

// Different first and last bytes reveal a copy that is shifted or cut short.
std::vector<unsigned char> Record(unsigned char fill)
{
    std::vector<unsigned char> record(kFileRecordSize, fill);
    record[0] = 0xA0;
    record[kFileRecordSize - 1] = 0xAF;
    return record;
}

TEST(FileRecords, AppendCopiesWholeSlots)
{
    FileRecordList list;
    EXPECT_EQ(nullptr, list.At(0));
    for (unsigned char fill = 1; fill <= 3; ++fill) {
        const std::vector<unsigned char> record = Record(fill);
        // Append returns the list itself, so calls can be chained.
        EXPECT_EQ(&list, &list.Append(record.data()));
    }
    ASSERT_EQ(3, list.count);
    // Checked after the last append, so that earlier slots are known to have survived the growth.
    for (int i = 0; i < 3; ++i) {
        const std::vector<unsigned char> expected = Record(static_cast<unsigned char>(i + 1));
        ASSERT_NE(nullptr, list.At(i));
        EXPECT_EQ(0, std::memcmp(expected.data(), list.At(i), kFileRecordSize)) << i;
    }
    // Valid indexes run from 0 to count - 1; others give null.
    EXPECT_EQ(nullptr, list.At(3));
    EXPECT_EQ(nullptr, list.At(-1));
}

TEST(FileRecords, ASizeBeyondTheStoreIsRefused)
{
    FileRecordList list;
    const std::vector<unsigned char> record = Record(7);
    list.Append(record.data());
    // The next slot would end past 2^31 bytes; with 32-bit arithmetic the size wrapped.
    list.count = 0x7FFFFFFF / kFileRecordSize;
    bool refused = false;
    try {
        list.Append(record.data());
    } catch (const char* text) {
        // The error is thrown as plain text, so it is told apart by content.
        refused = std::strcmp(text, kByteBufferInvalidMemory) == 0;
    }
    EXPECT_TRUE(refused);
    // The refused append has not changed the count.
    EXPECT_EQ(0x7FFFFFFF / kFileRecordSize, list.count);
    // Only one slot is really stored, so the true count is put back before it is read.
    list.count = 1;
    EXPECT_EQ(0, std::memcmp(record.data(), list.At(0), kFileRecordSize));
}

} // namespace
