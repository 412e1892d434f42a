/*
 * Checks the rule itself, then uses it to check the unbuffered writer. The first test makes raw
 * system calls in UnderTheRule, whose local SectorRule ends on return and so reports its breaks
 * inside the statement that expects the failure. The second keeps one rule for the whole test, so
 * a misaligned call anywhere in the writer fails it at the end.
 */
#include "file/FileHelper.h"
#include "file/FileInternal.h"
#include "LogCapture.h"
#include "ScratchFolder.h"
#include "SectorRule.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <string>

namespace {

// The calls a test makes itself, on a handle opened without buffering.
struct RawCalls {
    HANDLE file;
    unsigned char* buffer;
    bool Move(long long to) const
    {
        LARGE_INTEGER at;
        at.QuadPart = to;
        return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != FALSE;
    }
    // The system answers a position query with a move of 0 bytes.
    bool Query() const
    {
        LARGE_INTEGER at = {};
        return SetFilePointerEx(file, LARGE_INTEGER(), &at, FILE_CURRENT) != FALSE;
    }
    // The skew shifts only the memory address, so a test can break that part of the rule while
    // offset and length stay aligned.
    bool Write(size_t skew, DWORD length) const
    {
        DWORD done = 0;
        return WriteFile(file, buffer + skew, length, &done, nullptr) != FALSE;
    }
    bool Read(size_t skew, DWORD length) const
    {
        DWORD done = 0;
        return ReadFile(file, buffer + skew, length, &done, nullptr) != FALSE;
    }
};

// Global because the statement given to EXPECT_NONFATAL_FAILURE cannot use the test's local
// variables.
std::wstring g_path;

// Runs `step` under a SectorRule; whether the rule took it, and the system
// error of a refusal.
bool UnderTheRule(bool (*step)(const RawCalls&), DWORD* error)
{
    // Must come before the open, or the handle would not be known as unbuffered.
    SectorRule rule;
    HANDLE file = CreateFileW(g_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_FLAG_NO_BUFFERING, nullptr);
    unsigned char* buffer = File_AllocAligned(3 * 4096);
    SetLastError(0);
    const bool ok = step(RawCalls{file, buffer});
    *error = GetLastError();
    // The error has been taken by now; freeing and closing could change it.
    File_FreeAligned(buffer);
    CloseHandle(file);
    return ok;
}

TEST(SectorRuleCheck, RefusesAndReportsWhatWindowsRefuses)
{
    ScratchFolder scratch;
    g_path = scratch.Write(L"file", std::string(5000, 'x'));
    DWORD error = 0;
    // The write ends at 4096, so the query is aligned. The read there asks for 8192 bytes and gets
    // the last 904: a short result is no break, only a misaligned request is.
    EXPECT_TRUE(UnderTheRule([](const RawCalls& c) { return c.Write(0, 4096) && c.Query() && c.Read(0, 8192); },
                             &error));

    // In turn: offset, length, address, and a query at 5000, which is 904 past a sector. Refused
    // calls change nothing, so the file stays 5000 bytes long throughout.
    bool (*const breaks[])(const RawCalls&) = {
        [](const RawCalls& c) { return c.Move(10); },
        [](const RawCalls& c) { return c.Write(0, 10); },
        [](const RawCalls& c) { return c.Read(512, 4096); },
        // The short last block leaves the pointer off a sector.
        [](const RawCalls& c) { return c.Read(0, 8192) && c.Query(); },
    };
    for (auto step : breaks) {
        // Static for the same reason as g_path.
        static bool s_ok;
        static DWORD s_error;
        static bool (*s_step)(const RawCalls&);
        s_step = step;
        // Expects exactly one failure, the one from the rule's destructor, however many breaks it
        // lists.
        EXPECT_NONFATAL_FAILURE(s_ok = UnderTheRule(s_step, &s_error), "calls that Windows refuses");
        EXPECT_FALSE(s_ok);
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), s_error);
    }
}

TEST(SectorRuleCheck, BlocksFollowTheVolumesSector)
{
    ScratchFolder scratch;
    const std::wstring path = scratch.At(L"file");
    SectorRule rule(8192);
    LogCapture log;
    HANDLE file = INVALID_HANDLE_VALUE;
    {
        // A block of half a sector must be turned down at the open, before any transfer.
        NoBufferContext context(4096);
        EXPECT_EQ(FILE_STATUS_FAILED, OpenHandle_NoBuffer_ForWrite(&file, path.c_str(), 0, &context));
        EXPECT_EQ(INVALID_HANDLE_VALUE, file);
        EXPECT_TRUE(log.Has(L"Block of 4096 bytes does not suit the volume's sector of 8192 bytes"));
    }
    // Buffers move to the larger alignment; the rule checks every transfer.
    NoBufferContext context(8192);
    ASSERT_EQ(0u, OpenHandle_NoBuffer_ForWrite(&file, path.c_str(), 0, &context));
    const std::string bytes = PatternBytes(20000);
    unsigned int taken = 0;
    EXPECT_EQ(1, WriteFile_NoBuffer(file, bytes.data(), 20000, &taken, nullptr, &context));
    CloseHandle_NoBuffer(&file, &context);
    EXPECT_TRUE(SameBytes(bytes, ScratchFolder::Read(path)));
    // 20000 bytes fill two sectors of 8192 and 3616 bytes of a third. Whole sectors make 24576
    // bytes, so one cut has to bring the size back to 20000.
    EXPECT_EQ(3u, rule.Count(UnbufferedCall::Write));
    EXPECT_EQ(1u, rule.Count(UnbufferedCall::Cut));
}

} // namespace
