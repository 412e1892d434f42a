#include "buffer/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Frees the block at the end of each test so the heap stays clean.
struct Buffer : ByteBuffer {
    ~Buffer() { Free(); }
};

// Runs the action on a new buffer and returns the thrown text, or an empty string if nothing was
// thrown. Lambdas passed here can't capture, as the parameter is a plain function pointer.
std::string Thrown(void (*action)(Buffer&))
{
    Buffer b;
    try {
        action(b);
    } catch (const char* text) {
        return text;
    }
    return "";
}

bool AllZero(const unsigned char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

TEST(ByteBuffer, NewBufferHasDocumentedFields)
{
    Buffer b;
    EXPECT_EQ(nullptr, b.data);
    EXPECT_EQ(0, b.size);
    EXPECT_EQ(0, b.capacity);
    EXPECT_EQ(1024, b.growBy);
    EXPECT_EQ(0, b.reserved);
}

TEST(ByteBuffer, AppendTextStoresUtf16WithoutTerminator)
{
    Buffer b;
    EXPECT_EQ(0, b.AppendText(L"abc"));
    EXPECT_EQ(6, b.size);
    EXPECT_EQ(1024, b.capacity);
    const unsigned char expected[] = {'a', 0, 'b', 0, 'c', 0};
    EXPECT_EQ(0, std::memcmp(expected, b.data, 6));
    EXPECT_TRUE(AllZero(b.data + 6, b.capacity - 6));
    // The return value is the byte offset where the text begins: 0 for the first, 6 after three
    // UTF-16 characters, then 8.
    EXPECT_EQ(6, b.AppendText(L"d"));
    EXPECT_EQ(8, b.size);
    EXPECT_EQ('d', b.data[6]);
    EXPECT_EQ(8, b.AppendNarrowText("xy"));
    EXPECT_EQ(10, b.size);
    EXPECT_EQ(0, std::memcmp("xy", b.data + 8, 2));
}

TEST(ByteBuffer, FirstBlockIsRoundedAboveSizePlusTwo)
{
    // Capacity is the next multiple of 1024 strictly above size + 2: 1021 gives 1023 and fits in
    // 1024, while 1022 gives exactly 1024 and moves on to 2048.
    const struct { int size, capacity; } cases[] = {{1, 1024}, {1021, 1024}, {1022, 2048}, {3000, 3072}};
    for (auto c : cases) {
        Buffer b;
        b.SetSize(c.size);
        EXPECT_EQ(c.capacity, b.capacity) << c.size;
        EXPECT_EQ(c.size, b.size);
        EXPECT_TRUE(AllZero(b.data, b.capacity));
    }
}

TEST(ByteBuffer, GrowthKeepsBytesAndUsesStep)
{
    Buffer b;
    b.SetSize(1000);
    for (int i = 0; i < 1000; ++i) b.data[i] = static_cast<unsigned char>(i * 7);
    // A step of -1 keeps the current growBy of 1024, so 1024 + 1024 = 2048 is enough for 1030.
    b.SetSize(1030, -1);
    EXPECT_EQ(2048, b.capacity);
    EXPECT_EQ(1030, b.size);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(static_cast<unsigned char>(i * 7), b.data[i]);
    EXPECT_TRUE(AllZero(b.data + 1000, b.capacity - 1000));

    // A jump beyond capacity + step takes the rounded size instead.
    b.SetSize(10000, -1);
    // 2048 + 1024 = 3072 is too small for 10000, so the rounding applies: the next multiple above
    // 10002 is 10240.
    EXPECT_EQ(10240, b.capacity);
    EXPECT_EQ(1024, b.growBy);
    b.SetSize(40000, -1);
    // The step itself rises with the size: still 1024 at 10000 bytes, 32768 at 40000.
    EXPECT_EQ(0x8000, b.growBy);
}

TEST(ByteBuffer, GrowByZeroStepsByAnEighthOfSizeClamped)
{
    // Growing one byte past the block with step 0 adds clamp(size / 8, 4, 1024).
    const struct { int size, step; } cases[] = {{100, 12}, {16, 4}, {100000, 1024}};
    for (auto c : cases) {
        Buffer b;
        b.SetSize(c.size);
        const int before = b.capacity;
        b.SetSize(before + 1, 0);
        EXPECT_EQ(before + c.step, b.capacity) << c.size;
        EXPECT_EQ(0, b.growBy);
    }
}

TEST(ByteBuffer, SetByteAtPastEndZeroesGap)
{
    Buffer b;
    EXPECT_EQ(10, b.SetByteAt(10, 0x5A));
    // Writing index 10 makes the size 11; the ten bytes before it were never written and must read
    // as zero.
    EXPECT_EQ(11, b.size);
    EXPECT_TRUE(AllZero(b.data, 10));
    EXPECT_EQ(0x5A, b.data[10]);
    EXPECT_EQ(11, b.AppendByte(1));
    EXPECT_EQ(12, b.size);
}

TEST(ByteBuffer, ClearKeepsAndZeroesTheBlock)
{
    Buffer b;
    b.AppendText(L"hello");
    unsigned char* block = b.data;
    b.Clear();
    EXPECT_EQ(0, b.size);
    EXPECT_EQ(block, b.data);
    EXPECT_TRUE(AllZero(b.data, b.capacity));
    b.AppendText(L"x");
    // The same pointer shows that the block was reused, not allocated anew.
    EXPECT_EQ(block, b.data);
    EXPECT_EQ(2, b.size);
}

TEST(ByteBuffer, ShrinkKeepsBlockAndBytes)
{
    Buffer b;
    b.AppendNarrowText("abcdef");
    b.SetSize(2);
    EXPECT_EQ(2, b.size);
    // Index 2 is beyond the size but still within the block; shrinking leaves the old byte there.
    EXPECT_EQ('c', b.data[2]);
    b.SetSize(4);
    EXPECT_EQ(0, b.data[2]); // regrowth zeroes what it exposes again
}

TEST(ByteBuffer, BadArgumentsThrowAndLeaveBufferUnchanged)
{
    EXPECT_EQ("InvalidArgExcption", Thrown([](Buffer& b) { b.SetSize(-1); }));
    EXPECT_EQ("InvalidArgExcption", Thrown([](Buffer& b) { b.SetByteAt(-1, 0); }));
    Buffer b;
    b.AppendText(L"ab");
    try {
        b.SetSize(-5);
        FAIL() << "no exception";
    } catch (const char*) {
    }
    EXPECT_EQ(4, b.size);
    EXPECT_EQ('a', b.data[0]);
}

TEST(ByteBuffer, AppendRefusesCorruptOrOverflowingSize)
{
    Buffer b;
    b.AppendText(L"ab");
    b.size = -2; // as a careless host might leave it
    EXPECT_EQ("InvalidArgExcption", [&] {
        try { b.AppendText(L"xyz"); } catch (const char* t) { return std::string(t); }
        return std::string();
    }());
    // The check must come before any change, so even a corrupt size stays as it was.
    EXPECT_EQ(-2, b.size);
    // Only 15 below the largest int, so adding 20 bytes would overflow.
    b.size = 0x7FFFFFF0;
    EXPECT_EQ("InvalidArgExcption", [&] {
        try { b.AppendNarrowText("0123456789abcdefghij"); } catch (const char* t) { return std::string(t); }
        return std::string();
    }());
    EXPECT_EQ(0x7FFFFFF0, b.size);
    // Restores the true size, two UTF-16 characters, before the destructor frees the block.
    b.size = 4;
}

TEST(ByteBuffer, HeapRefusalThrowsInvalidMemory)
{
    // A positive size passes the argument check; at nearly 2 GB it is the allocation that must
    // fail.
    EXPECT_EQ("InvalidMemoryExcption", Thrown([](Buffer& b) { b.SetSize(0x7FFFFF00); }));
}

// Capacity and step are 32-bit: a step that would take the capacity past
// the limit grows to the rounded size instead.
TEST(ByteBuffer, GrowStepPastTheLimitGrowsToTheRoundedSize)
{
    for (int step : {0x7FFFFFFF, 0x7FFFFFFF - 1023}) {
        Buffer b;
        b.SetSize(100);
        ASSERT_EQ(1024, b.capacity);
        b.data[99] = 'z';
        b.SetSize(2000, step);
        EXPECT_EQ(2000, b.size) << step;
        EXPECT_EQ(2048, b.capacity) << step;
        EXPECT_EQ(step, b.growBy) << step;
        EXPECT_EQ('z', b.data[99]) << step;
        EXPECT_TRUE(AllZero(b.data + 100, b.capacity - 100)) << step;
    }
}

TEST(ByteBuffer, RefusedGrowthChangesNoField)
{
    const struct {
        const char* label;
        int before; // size set first; 0 leaves the buffer new
        int n, step;
        const char* thrown;
    } cases[] = {
        {"a step to the limit: the heap refuses 2 GB", 100, 2000, 0x7FFFFFFF - 1024, "InvalidMemoryExcption"},
        {"rounded size past the limit", 100, 0x7FFFFF00, 5, "InvalidMemoryExcption"},
        {"first block past the limit", 0, 0x7FFFFF00, 5, "InvalidMemoryExcption"},
        {"first block refused by the heap", 0, 0x70000000, -1, "InvalidMemoryExcption"},
        {"negative size", 100, -1, 7, "InvalidArgExcption"},
    };
    for (const auto& c : cases) {
        Buffer b;
        if (c.before) b.SetSize(c.before);
        const ByteBuffer old = b;
        std::string thrown;
        try {
            b.SetSize(c.n, c.step);
        } catch (const char* text) {
            thrown = text;
        }
        EXPECT_EQ(c.thrown, thrown) << c.label;
        EXPECT_EQ(old.data, b.data) << c.label;
        EXPECT_EQ(old.size, b.size) << c.label;
        EXPECT_EQ(old.capacity, b.capacity) << c.label;
        EXPECT_EQ(old.growBy, b.growBy) << c.label;
        EXPECT_EQ(0, b.reserved) << c.label;
    }
}

TEST(ByteBuffer, UseAfterFreeAllocatesAgain)
{
    Buffer b;
    b.AppendNarrowText("abcd");
    b.Free();
    EXPECT_EQ(nullptr, b.data);
    EXPECT_EQ(4, b.size);
    EXPECT_EQ(1024, b.capacity);
    // Below the kept size: must not write through the null pointer.
    EXPECT_EQ(1, b.SetByteAt(1, 'z'));
    ASSERT_NE(nullptr, b.data);
    EXPECT_EQ('z', b.data[1]);
    EXPECT_EQ(0, b.data[0]);
    b.Free();
    // The kept size of 4 still decides where the byte goes, while the four bytes before it come
    // from a new zeroed block.
    EXPECT_EQ(4, b.AppendByte('q'));
    EXPECT_EQ(5, b.size);
    EXPECT_TRUE(AllZero(b.data, 4));
    EXPECT_EQ('q', b.data[4]);
}

TEST(ByteBuffer, HostInitialisedZeroBufferGrows)
{
    // A host that zero-fills the struct (growBy 0) and appends many texts.
    Buffer b;
    b.growBy = 0;
    std::wstring all;
    for (int i = 0; i < 2000; ++i) {
        b.AppendText(L"0123456789");
        all += L"0123456789";
    }
    // 2000 texts of 10 characters at 2 bytes each make 40000 bytes, which takes many growths
    // starting from a step of 0.
    ASSERT_EQ(static_cast<int>(all.size() * 2), b.size);
    // Compares the whole content, so a byte lost or moved in any growth would show.
    EXPECT_EQ(0, std::memcmp(all.data(), b.data, b.size));
    EXPECT_GE(b.capacity, b.size);
}

} // namespace
