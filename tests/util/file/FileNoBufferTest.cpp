/*
 * Tests unbuffered file access in whole blocks, plus the helpers that copy files, set sizes, seek
 * and purge the cache. Data passes through a NoBufferContext: writes gather in its buffer and go
 * out as blocks fill, and the close sends the short tail, so a test compares file contents after
 * the close. Reads keep the unused rest of a block in the context for the next call. One context
 * therefore belongs to one handle from open to close. The fixture supplies the sector rule, which
 * also counts the block calls, and a scratch folder for the files.
 */
#include "file/FileHelper.h"
#include "LogCapture.h"
#include "ScratchFolder.h"
#include "SectorRule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Equal to the sector size of the rule, so a full context buffer is one valid unbuffered transfer.
// The expected counts in the tests are worked from this value.
const unsigned int kBlock = 4096;
const Status64 kFailed = FILE_STATUS_FAILED;

// Pieces of the given length, the last one shorter, that make up `total` bytes.
std::vector<size_t> Pieces(size_t total, size_t piece)
{
    // Pieces(4110, 3000) gives 3000 and 1110; a total of 0 gives no pieces. The piece length must
    // be above zero, or the loop would never advance.
    std::vector<size_t> pieces;
    for (size_t at = 0; at < total; at += piece) pieces.push_back(std::min(piece, total - at));
    return pieces;
}

// Every test runs under the sector rule of a 4096-byte sector.
class NoBuffer : public ::testing::Test {
protected:
    void SetUp() override { m_path = m_scratch.At(L"file"); }
    // Block writes seen since the rule was last cleared, so a test that runs several cases has to
    // clear it between them.
    size_t Writes() const { return m_rule.Count(UnbufferedCall::Write); }
    // Writes the chunks in turn through a context opened for writing; the bytes taken by each.
    std::vector<unsigned int> WriteChunks(const std::vector<std::string>& chunks)
    {
        NoBufferContext context(kBlock);
        HANDLE file = INVALID_HANDLE_VALUE;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
        // helper returns a vector.
        EXPECT_EQ(0u, OpenHandle_NoBuffer_ForWrite(&file, m_path.c_str(), 0, &context));
        std::vector<unsigned int> taken;
        for (const std::string& chunk : chunks) {
            unsigned int n = 0;
            EXPECT_EQ(1, WriteFile_NoBuffer(file, chunk.data(), static_cast<unsigned int>(chunk.size()), &n, nullptr,
                                            &context));
            taken.push_back(n);
        }
        // The close writes out what is still pending, so the file is complete only once this
        // helper has returned. It also resets the handle and frees the buffer, which the next two
        // checks confirm.
        CloseHandle_NoBuffer(&file, &context);
        EXPECT_EQ(INVALID_HANDLE_VALUE, file);
        EXPECT_EQ(nullptr, context.writeBuffer);
        return taken;
    }

    // Declared before the scratch folder, so it is destroyed after it and the rule outlasts the
    // folder.
    SectorRule m_rule;
    ScratchFolder m_scratch;
    std::wstring m_path;
};

// The expected number of block writes is the total rounded up to whole blocks, however the bytes
// are split: 5000 + 1 + 7000 = 12001 bytes need 3 blocks, and 100001 bytes need 25. The file must
// still end at the exact byte count, not at the block boundary.
TEST_F(NoBuffer, WritesLeaveExactlyTheBytesWritten)
{
    const struct {
        const char* name;
        std::vector<size_t> chunks;
        size_t blockWrites;
    } cases[] = {
        {"10 bytes", {10}, 1},
        {"one block", {4096}, 1},
        {"100 then 4000", {100, 4000}, 2},
        {"two blocks and a bit", {5000, 1, 7000}, 3},
        {"nothing", {}, 0},
        {"10 in pieces of 3000", Pieces(10, 3000), 1},
        {"4096 in pieces of 3000", Pieces(4096, 3000), 1},
        {"4110 in pieces of 3000", Pieces(4110, 3000), 2},
        {"100001 in pieces of 3000", Pieces(100001, 3000), 25},
    };
    for (const auto& c : cases) {
        // The count would otherwise include the blocks of the earlier cases.
        m_rule.Clear();
        std::vector<std::string> chunks;
        std::string all;
        for (size_t length : c.chunks) {
            // Joins the chunks in order as the expected content, so a byte lost, doubled or
            // swapped where a chunk crosses a block boundary shows up in the comparison.
            chunks.push_back(PatternBytes(length, static_cast<int>(all.size())));
            all += chunks.back();
        }
        const std::vector<unsigned int> taken = WriteChunks(chunks);
        for (size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].size(), taken[i]) << c.name;
        EXPECT_TRUE(SameBytes(all, ScratchFolder::Read(m_path))) << c.name;
        EXPECT_EQ(c.blockWrites, Writes()) << c.name;
    }
}

// Looks at the context between calls: a block goes out in the very call that fills it, and the
// remainder waits in the buffer.
TEST_F(NoBuffer, BlocksReachTheFileAsTheyFill)
{
    NoBufferContext context(kBlock);
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, OpenHandle_NoBuffer_ForWrite(&file, m_path.c_str(), 0, &context));
    const std::string bytes = PatternBytes(4100);
    unsigned int taken = 0;
    ASSERT_EQ(1, WriteFile_NoBuffer(file, bytes.data(), 100, &taken, nullptr, &context));
    // 100 bytes are short of a block, so the call succeeds without touching the disk.
    EXPECT_EQ(0u, Writes());
    EXPECT_EQ(100u, context.pending);
    ASSERT_EQ(1, WriteFile_NoBuffer(file, bytes.data() + 100, 4000, &taken, nullptr, &context));
    // The first 3996 of the 4000 bytes complete the block (100 + 3996 = 4096), which is written at
    // once; the last 4 stay pending.
    EXPECT_EQ(1u, Writes());
    EXPECT_EQ(4u, context.pending);
    EXPECT_EQ(4096u, context.totalWritten);
    CloseHandle_NoBuffer(&file, &context);
    // The tail adds its 4 real bytes to the count, not the size of the block that carried them.
    EXPECT_EQ(4100u, context.totalWritten);
    EXPECT_TRUE(SameBytes(bytes, ScratchFolder::Read(m_path)));
}

// Follows one handle through a read inside a block, a read across two blocks, the end of the file
// and a seek back.
TEST_F(NoBuffer, ReadsAcrossBlocks)
{
    const std::string bytes = PatternBytes(4200);
    m_scratch.Write(L"file", bytes);
    NoBufferContext context(kBlock);
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, OpenHandle_NoBuffer_ForRead(&file, m_path.c_str(), &context));
    std::string got(5000, '\0');
    unsigned int n = 0;
    EXPECT_EQ(1, ReadFile_NoBuffer(file, &got[0], 10, &n, nullptr, &context));
    EXPECT_EQ(10u, n);
    // A whole block was read to serve 10 bytes, so 4096 - 10 = 4086 stay in the context.
    EXPECT_EQ(4086u, context.carried);
    EXPECT_EQ(1, ReadFile_NoBuffer(file, &got[10], 5000, &n, nullptr, &context));
    // The 4086 carried bytes come first, then the 104 of the short last block: 4190, less than the
    // 5000 asked for, and still a success.
    EXPECT_EQ(4190u, n);
    EXPECT_EQ(bytes, got.substr(0, 4200));
    // The end: no read at the position past the short last block.
    const size_t before = m_rule.Count(UnbufferedCall::Read);
    EXPECT_EQ(1, ReadFile_NoBuffer(file, &got[0], 10, &n, nullptr, &context));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(before, m_rule.Count(UnbufferedCall::Read));
    // Moved back onto a block, reading goes on.
    ASSERT_EQ(0u, File_Seek(&file, 4096));
    EXPECT_EQ(1, ReadFile_NoBuffer(file, &got[0], 200, &n, nullptr, &context));
    EXPECT_EQ(104u, n);
    EXPECT_EQ(bytes.substr(4096), got.substr(0, 104));
    CloseHandle_NoBuffer(&file, &context);
    EXPECT_TRUE(SameBytes(bytes, ScratchFolder::Read(m_path))); // a reading context never writes
}

// 3000 does not divide 4096, so most calls start in the middle of a block and mix carried bytes
// with new ones.
TEST_F(NoBuffer, ReadsInCountsOf3000)
{
    for (size_t size : {10, 4096, 10001}) {
        const std::string bytes = PatternBytes(size, 1);
        m_scratch.Write(L"file", bytes);
        NoBufferContext context(kBlock);
        HANDLE file = INVALID_HANDLE_VALUE;
        ASSERT_EQ(0u, OpenHandle_NoBuffer_ForRead(&file, m_path.c_str(), &context));
        std::string all, piece(3000, '\0');
        unsigned int n = 0;
        // Reading ends with a call that succeeds and returns 0 bytes; 10001 bytes arrive as 3000,
        // 3000, 3000, 1001 and 0. The size limit stops the loop if the end is never reported.
        do {
            ASSERT_EQ(1, ReadFile_NoBuffer(file, &piece[0], 3000, &n, nullptr, &context)) << size;
            all.append(piece, 0, n);
        } while (n > 0 && all.size() < 2 * size);
        CloseHandle_NoBuffer(&file, &context);
        EXPECT_TRUE(SameBytes(bytes, all)) << size;
    }
}

// An update writes whole blocks, so the bytes of a block that the caller did not supply must come
// from the file. In the first case, 10 bytes at 4096 must leave the bytes from 4106 onwards as
// they were.
TEST_F(NoBuffer, UpdateInsideALargerFileKeepsItsOtherBytes)
{
    const struct {
        const char* name;
        size_t fileSize;
        unsigned long long at;
        size_t length;
    } cases[] = {
        {"inside", 10000, 4096, 10},
        {"in the last block", 5000, 4096, 10},
        {"past the end", 4100, 4096, 10},
        {"over a whole block", 20000, 8192, 5000},
    };
    for (const auto& c : cases) {
        std::string expected = PatternBytes(c.fileSize);
        m_scratch.Write(L"file", expected);
        const std::string update(c.length, 'U');
        // The file grows only if the update ends past it: 4100 bytes updated with 10 at 4096
        // become 4106, while 5000 bytes stay 5000. The resize has to come before the replace,
        // which overwrites the same number of bytes in place.
        expected.resize(std::max(c.fileSize, static_cast<size_t>(c.at) + c.length));
        expected.replace(static_cast<size_t>(c.at), c.length, update);

        NoBufferContext context(kBlock);
        HANDLE file = INVALID_HANDLE_VALUE;
        ASSERT_EQ(0u, OpenHandle_NoBuffer_ForUpdate(&file, m_path.c_str(), &context));
        // Each start is a multiple of 4096, as unbuffered writing requires. Only the length is
        // uneven: 5000 bytes at 8192 cover one block and 904 bytes of the next.
        ASSERT_EQ(0u, File_Seek(&file, c.at));
        unsigned int taken = 0;
        EXPECT_EQ(1, WriteFile_NoBuffer(file, update.data(), static_cast<unsigned int>(update.size()), &taken, nullptr,
                                        &context));
        CloseHandle_NoBuffer(&file, &context);
        EXPECT_TRUE(SameBytes(expected, ScratchFolder::Read(m_path))) << c.name;
    }
}

TEST_F(NoBuffer, LongPathsWrittenReadAndCopied)
{
    // Past the system's 260 units, in the form that lifts that limit.
    const std::wstring folder = L"\\\\?\\" + m_scratch.At(std::wstring(150, L'd'));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // The full paths come to 301 and 311 units, whatever the length of the scratch folder's own
    // path. The folder path must stay below 300 units, or the unsigned subtraction would wrap.
    // Each single name keeps within the 255 units a file system allows for one component.
    const std::wstring path = folder + L"\\" + std::wstring(300 - folder.size(), L'f');
    const std::wstring copy = folder + L"\\" + std::wstring(310 - folder.size(), L'c');
    ASSERT_LE(300u, path.size());
    const std::string bytes = PatternBytes(5000);

    NoBufferContext writing(kBlock);
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, OpenHandle_NoBuffer_ForWrite(&file, path.c_str(), 0, &writing));
    // The context must hold the path whole; a copy cut at 260 units would name another file.
    EXPECT_EQ(path, writing.path);
    unsigned int n = 0;
    EXPECT_EQ(1, WriteFile_NoBuffer(file, bytes.data(), static_cast<unsigned int>(bytes.size()), &n, nullptr, &writing));
    CloseHandle_NoBuffer(&file, &writing);
    EXPECT_TRUE(SameBytes(bytes, ScratchFolder::Read(path)));

    NoBufferContext reading(kBlock);
    ASSERT_EQ(0u, OpenHandle_NoBuffer_ForRead(&file, path.c_str(), &reading));
    // Asks for more than the file holds, so the returned count, not the buffer's size, decides
    // what is compared.
    std::string got(6000, '\0');
    EXPECT_EQ(1, ReadFile_NoBuffer(file, &got[0], 6000, &n, nullptr, &reading));
    CloseHandle_NoBuffer(&file, &reading);
    EXPECT_TRUE(SameBytes(bytes, got.substr(0, n)));

    // Onto a new target, then over the old one, which moves aside first.
    for (int i = 0; i < 2; ++i) {
        // In the second round the target already exists. After either round, neither the temporary
        // copy nor the backup of the old target may be left behind.
        EXPECT_EQ(0u, Safe_Copy_File(path.c_str(), copy.c_str())) << i;
        EXPECT_TRUE(SameBytes(bytes, ScratchFolder::Read(copy))) << i;
        EXPECT_FALSE(ScratchFolder::Exists(copy + L".cptmp")) << i;
        EXPECT_FALSE(ScratchFolder::Exists(copy + L".1.bak")) << i;
    }
    EXPECT_EQ(0u, Easy_Copy_File(copy.c_str(), path.c_str()));
    EXPECT_TRUE(SameBytes(bytes, ScratchFolder::Read(path)));
    // The files go first, since RemoveDirectoryW refuses a folder that is not empty.
    DeleteFileW(path.c_str());
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}

// Provokes a failure in the close, which has no status to report it: the byte count in the context
// is what shows that the tail never reached the file.
TEST_F(NoBuffer, FailedLastWriteIsNotCounted)
{
    const std::string bytes = PatternBytes(5000);
    m_scratch.Write(L"file", bytes);
    NoBufferContext context(kBlock);
    // Set by hand so that the context accepts writes while the handle is opened for reading only.
    // The buffer then takes the data, and the disk write fails.
    context.writable = 1;
    context.setSizeAtClose = 1;
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, OpenHandle_NoBuffer(&file, m_path.c_str(), GENERIC_READ, OPEN_EXISTING, &context));
    unsigned int taken = 0;
    // Succeeds because 10 bytes only go into the buffer; the refusal comes later, in the close.
    ASSERT_EQ(1, WriteFile_NoBuffer(file, "0123456789", 10, &taken, nullptr, &context));
    CloseHandle_NoBuffer(&file, &context); // the handle refuses the write
    EXPECT_EQ(0u, context.totalWritten);
    // The file keeps its 5000 bytes although a size was to be set at the close.
    EXPECT_TRUE(SameBytes(bytes, ScratchFolder::Read(m_path)));
}

TEST_F(NoBuffer, CountsNearFourGigabytesDoNotWrap)
{
    m_scratch.Write(L"file", PatternBytes(100));
    NoBufferContext context(kBlock);
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, OpenHandle_NoBuffer_ForRead(&file, m_path.c_str(), &context));
    std::string buffer(kBlock, '\0');
    unsigned int n = 0;
    // The buffer holds just 4096 bytes, but the file has 100, and no more than that is stored.
    // Rounded up to a block in 32 bits, this count would become 0.
    EXPECT_EQ(1, ReadFile_NoBuffer(file, &buffer[0], 0xFFFFFFFFu, &n, nullptr, &context));
    EXPECT_EQ(100u, n);
    EXPECT_EQ(PatternBytes(100), buffer.substr(0, 100));
    CloseHandle_NoBuffer(&file, &context);

    // 10 pending and a count that would wrap past 4 GB: the first block is
    // filled from the 4 KB source and refused by the read-only handle.
    NoBufferContext writing(kBlock);
    ASSERT_EQ(0u, OpenHandle_NoBuffer_ForRead(&file, m_path.c_str(), &writing));
    ASSERT_EQ(1, WriteFile_NoBuffer(file, buffer.data(), 10, &n, nullptr, &writing));
    // 10 + 0xFFFFFFFA is 4 in 32 bits, which would look like a small write that fits the buffer.
    // Filling the first block takes 4086 bytes of the source, so the read stays within its 4096.
    // After the refusal the context is back at the 10 pending bytes, and the call reports 0 taken.
    EXPECT_EQ(0, WriteFile_NoBuffer(file, buffer.data(), 0xFFFFFFFAu, &n, nullptr, &writing));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(10u, writing.pending);
    CloseHandle_NoBuffer(&file, &writing);
    // Neither the refused block nor the 10 bytes still pending reach the file.
    EXPECT_EQ(PatternBytes(100), ScratchFolder::Read(m_path));
}

// The last argument limits how much of the pending tail is kept: of 10 bytes pending, a limit of 4
// leaves "0123".
TEST_F(NoBuffer, CloseExTakesAtMostTheLastCount)
{
    NoBufferContext context(kBlock);
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_EQ(0u, OpenHandle_NoBuffer_ForWrite(&file, m_path.c_str(), 0, &context));
    unsigned int taken = 0;
    ASSERT_EQ(1, WriteFile_NoBuffer(file, "0123456789", 10, &taken, nullptr, &context));
    CloseHandle_NoBufferEx(&file, &context, 4);
    EXPECT_EQ("0123", ScratchFolder::Read(m_path));
}

TEST_F(NoBuffer, OpenRefusals)
{
    LogCapture log;
    // Starts as null, so that INVALID_HANDLE_VALUE after a refused open was clearly set by the
    // call.
    HANDLE file = nullptr;
    {
        NoBufferContext context(kBlock);
        EXPECT_EQ(kFailed, OpenHandle_NoBuffer_ForRead(&file, m_scratch.At(L"missing").c_str(), &context));
        EXPECT_EQ(INVALID_HANDLE_VALUE, file);
        // 2 is ERROR_FILE_NOT_FOUND.
        EXPECT_TRUE(log.Has(L"System LastError Code = 2"));
    }
    {
        // A block size of 0 leaves the context without a buffer. The open must then fail before it
        // creates the file, and a write must fail as well.
        NoBufferContext context(0);
        EXPECT_EQ(nullptr, context.writeBuffer);
        EXPECT_EQ(kFailed, OpenHandle_NoBuffer_ForWrite(&file, m_path.c_str(), 0, &context));
        EXPECT_FALSE(ScratchFolder::Exists(m_path));
        // Not zero beforehand, to show that a failed write resets the count.
        unsigned int n = 5;
        EXPECT_EQ(0, WriteFile_NoBuffer(file, "x", 1, &n, nullptr, &context));
        EXPECT_EQ(0u, n);
    }
    NoBufferContext context(kBlock);
    EXPECT_EQ(kFailed, OpenHandle_NoBuffer_ForRead(&file, nullptr, &context));
    EXPECT_EQ(kFailed, OpenHandle_NoBuffer_ForRead(nullptr, m_path.c_str(), &context));
}

TEST_F(NoBuffer, SizesSetAndCreated)
{
    // One size off the sector grid, one on it, and an empty file. The old text must be gone each
    // time, leaving only zeros.
    for (unsigned long long size : {5000ULL, 8192ULL, 0ULL}) {
        m_scratch.Write(L"file", "old content");
        EXPECT_EQ(0u, CreateFileBySize(m_path.c_str(), size)) << size;
        EXPECT_EQ(std::string(static_cast<size_t>(size), '\0'), ScratchFolder::Read(m_path)) << size;
    }
    m_scratch.Write(L"file", "0123456789");
    EXPECT_EQ(0u, WS_SetFileSize(m_path.c_str(), 4));
    EXPECT_EQ("0123", ScratchFolder::Read(m_path));
    // Growing again must give zeros, not the "45" that was cut off before.
    EXPECT_EQ(0u, WS_SetFileSize(m_path.c_str(), 6));
    // The explicit length is needed, as a plain literal would end at its first zero.
    EXPECT_EQ(std::string("0123\0\0", 6), ScratchFolder::Read(m_path));

    LogCapture log;
    EXPECT_EQ(kFailed, WS_SetFileSize(m_scratch.At(L"missing").c_str(), 10));
    EXPECT_TRUE(log.Has(L"System LastError Code = 2"));
    EXPECT_FALSE(ScratchFolder::Exists(m_scratch.At(L"missing")));
    EXPECT_EQ(kFailed, CreateFileBySize(m_scratch.At(L"no\\file").c_str(), 10));
    // The capture has been running since before both failures, so exactly one such line may come
    // from the two calls together.
    EXPECT_EQ(1, log.CountStarting(L"ErrorCode = 0xFFFFFFFFFFFFFFFF"));
}

// The file has a single byte, yet positions far beyond it are valid: seeking neither checks nor
// changes the size.
TEST_F(NoBuffer, TellAndSeek)
{
    m_scratch.Write(L"file", "x");
    HANDLE file = CreateFileW(m_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // Positions whose low half has every bit set are positions like any other.
    for (unsigned long long at : {0ULL, 4096ULL, 0xFFFFFFFFULL, 0x1FFFFFFFFULL}) {
        // 7 is none of the positions tried, so an output left untouched fails the comparison.
        unsigned long long position = 7;
        EXPECT_EQ(0u, File_Seek(&file, at));
        EXPECT_EQ(0u, File_Tell(&file, &position));
        EXPECT_EQ(at, position);
    }
    unsigned long long position = 7;
    // With the top bit set, the offset is negative as a signed 64-bit number, and the system
    // refuses it.
    EXPECT_EQ(kFailed, File_Seek(&file, 0x8000000000000000ULL));
    EXPECT_EQ(kFailed, File_Tell(nullptr, &position));
    EXPECT_EQ(7u, position);
    CloseHandle(file);
}

TEST_F(NoBuffer, PurgeCacheChangesNothing)
{
    // There is no status to check, so the test looks at side effects: purging a path that does not
    // exist must not create a file there.
    File_PurgeCache(m_path.c_str());
    EXPECT_FALSE(ScratchFolder::Exists(m_path));
    m_scratch.Write(L"file", "kept");
    File_PurgeCache(m_path.c_str());
    EXPECT_EQ("kept", ScratchFolder::Read(m_path));
    File_PurgeCache(nullptr);
}

TEST(DeleteAndNull, DeletesOnceAndClears)
{
    std::string* text = new std::string("x");
    DeleteAndNull(&text);
    EXPECT_EQ(nullptr, text);
    // The pointer is null by now, and deleting null does nothing. In the next call the type is
    // spelled out, because a bare nullptr gives the template nothing to deduce from.
    DeleteAndNull(&text);
    DeleteAndNull<std::string>(nullptr);
}

} // namespace
