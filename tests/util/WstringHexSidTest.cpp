/*
 * Checks hex text against bytes in both directions, hex parsing to a long, and the turning of
 * dashed identifiers into three 64-bit numbers. The last test also reads the log: its fixture
 * routes debugger output into a shared list of lines, so a refused text can be matched with the
 * one message it causes. That list outlives a test, so it is cleared before use.
 */
#include "string/WstringHelper.h"

#include "buffer/ByteBuffer.h"
#include "log/LogHelper.h"
#include "log/LogState.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Frees the block at the end of the scope. Bytes() must not be called after Free(), which keeps
// the size but drops the block.
struct Buffer : ByteBuffer {
    ~Buffer() { Free(); }
    std::vector<unsigned char> Bytes() const { return std::vector<unsigned char>(data, data + size); }
};

TEST(Hex, FromBytesAndBuffer)
{
    const unsigned char bytes[] = {0x0A, 0xFF, 0x00, 0x7C};
    std::wstring text = L"old";
    // The result counts characters, two per byte, and the text is replaced, not appended to.
    EXPECT_EQ(4, Hex_FromBytes(bytes, 2, text));
    EXPECT_EQ(L"0AFF", text);
    EXPECT_EQ(8, Hex_FromBytes(bytes, 4, text));
    EXPECT_EQ(L"0AFF007C", text);
    EXPECT_EQ(0, Hex_FromBytes(bytes, 0, text));
    EXPECT_EQ(L"", text);
    text = L"old";
    EXPECT_EQ(0, Hex_FromBytes(nullptr, 5, text));
    EXPECT_EQ(L"", text);

    Buffer buffer;
    EXPECT_EQ(0, Hex_FromBuffer(buffer, text));
    for (unsigned char b : bytes) buffer.AppendByte(b);
    EXPECT_EQ(8, Hex_FromBuffer(buffer, text));
    EXPECT_EQ(L"0AFF007C", text);
    buffer.Free(); // keeps its size, has no block
    EXPECT_EQ(0, Hex_FromBuffer(buffer, text));
}

TEST(Hex, ToBufferPairs)
{
    // Digits are taken in pairs, and a pair is read up to its first bad character: `1g` gives 01,
    // `zz` gives 00, and the odd `C` of `ABC` is a pair by itself, 0C.
    const struct { const wchar_t* text; std::vector<unsigned char> bytes; } cases[] = {
        {L"0aff", {0x0A, 0xFF}},       {L"ABC", {0xAB, 0x0C}}, {L"", {}},
        {L"zz11", {0x00, 0x11}},       {L"1g", {0x01}},        {L"00FF00", {0x00, 0xFF, 0x00}},
    };
    for (const auto& c : cases) {
        Buffer buffer;
        buffer.AppendByte(0x55); // emptied first
        EXPECT_EQ(static_cast<int>(c.bytes.size()), Hex_ToBuffer(buffer, c.text)) << c.text;
        EXPECT_EQ(c.bytes, buffer.Bytes()) << c.text;
    }
    // A bad pair after a good one gives 0 each time, not what the last scan left.
    Buffer buffer;
    Hex_ToBuffer(buffer, L"FFzzFFzz");
    EXPECT_EQ((std::vector<unsigned char>{0xFF, 0x00, 0xFF, 0x00}), buffer.Bytes());
}

TEST(Hex, HexToLongReadsLikeTheRunTime)
{
    // Values past a 32-bit long stop at its limits: 7FFFFFFF0 gives LONG_MAX. `-80000000` is
    // exactly LONG_MIN and needs no clamping.
    const struct { const wchar_t* text; long value; } cases[] = {
        {L"1F", 31},         {L"0x1f", 31},       {L"  -10", -16}, {L"7fffffff", LONG_MAX},
        {L"7FFFFFFF0", LONG_MAX}, {L"-80000000", LONG_MIN}, {L"-fffffffff", LONG_MIN}, {L"zz", 0},
        {L"12g4", 0x12},     {L"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, Wstring_HexToLong(c.text)) << c.text;
    EXPECT_EQ(0, Wstring_HexToLong(nullptr));
}

// The log's debugger output, caught for one test.
class SidLog : public ::testing::Test {
protected:
    // The hook is a plain function with no context argument, so Catch reaches the lines through
    // this function-local static.
    static std::vector<std::wstring>& Lines()
    {
        static std::vector<std::wstring> lines;
        return lines;
    }
    static DWORD Tick() { return GetTickCount(); }
    static UINT DriveType(const wchar_t* root) { return GetDriveTypeW(root); }
    static void LocalTime(SYSTEMTIME* out) { GetLocalTime(out); }
    static void Catch(const wchar_t* text) { Lines().push_back(text); }

    void SetUp() override
    {
        // Static, so the table stays valid after SetUp returns. Tick, DriveType and LocalTime pass
        // on to the system; Catch alone diverts something.
        static const LogSystemHooks hooks = {Tick, DriveType, LocalTime, Catch};
        Lines().clear();
        Log_SetSystemHooks(&hooks);
        Log_SetOutputMode(LOG_MODE_DEBUGGER);
        Log_SetLevel(LOG_LEVEL_INFO);
    }
    void TearDown() override
    {
        Log_SetOutputMode(LOG_MODE_FILE);
        Log_SetSystemHooks(nullptr);
    }
};

TEST_F(SidLog, SidGuidAndNumberForms)
{
    // Starting value of the three outputs, which shows that a refused text leaves them as they
    // were.
    const unsigned long long kUntouched = 0xDEADBEEFULL;
    // The parts are joined as text and read as hex: in the first row 1, 5, 21 and 100 give
    // 0x1521100, 200 gives 0x200, and 300 with 1001 gives 0x3001001. The logged size is the number
    // of pieces; an empty piece ends the split, so the row with `S-1--5` logs 2.
    const struct {
        const wchar_t* text;
        int result;
        unsigned long long first, second, third;
        const wchar_t* logLine;
    } cases[] = {
        {L"S-1-5-21-100-200-300-1001", 1, 0x1521100, 0x200, 0x3001001, nullptr},
        {L"0123abcd-89ABCDEF-00000001-ffffffff", 0, 0x0123abcd89ABCDEFULL, 0x00000001ffffffffULL, 0, nullptr},
        {L"1F", 3, 0x1F, 0, 0, nullptr},
        {L"0x1f", 3, 0x1F, 0, 0, nullptr},
        {L"S-1-5", -1, kUntouched, kUntouched, kUntouched, L"[AD]strSid : S-1-5, vecSidInfo Size : 3"},
        {L"S-1-5-21-1-2-3-4-5", -1, kUntouched, kUntouched, kUntouched,
         L"[AD]strSid : S-1-5-21-1-2-3-4-5, vecSidInfo Size : 9"},
        {L"S-1--5-21-100-200-300", -1, kUntouched, kUntouched, kUntouched,
         L"[AD]strSid : S-1--5-21-100-200-300, vecSidInfo Size : 2"},
        {L"a-b-c", -1, kUntouched, kUntouched, kUntouched, L"[Normal]strSid : a-b-c, vecSidInfo Size : 3"},
        {L"", -1, kUntouched, kUntouched, kUntouched, L"[Normal]strSid : , vecSidInfo Size : 0"},
        {L"s-1-5-21-100-200-300-1001", -1, kUntouched, kUntouched, kUntouched,
         L"[Normal]strSid : s-1-5-21-100-200-300-1001, vecSidInfo Size : 8"},
    };
    for (const auto& c : cases) {
        Lines().clear();
        unsigned long long first = kUntouched, second = kUntouched, third = kUntouched;
        EXPECT_EQ(c.result, ExChangeSidToULongLong(c.text, &first, &second, &third)) << c.text;
        EXPECT_EQ(c.first, first) << c.text;
        EXPECT_EQ(c.second, second) << c.text;
        EXPECT_EQ(c.third, third) << c.text;
        if (c.logLine) {
            EXPECT_EQ(std::vector<std::wstring>{c.logLine}, Lines()) << c.text;
        } else {
            EXPECT_TRUE(Lines().empty()) << c.text;
        }
    }
    // The outputs are optional; the result is the same without them.
    EXPECT_EQ(1, ExChangeSidToULongLong(L"S-1-5-21-100-200-300-1001", nullptr, nullptr, nullptr));
    EXPECT_EQ(0, ExChangeSidToULongLong(L"1-2-3-4", nullptr, nullptr, nullptr));
}

} // namespace
