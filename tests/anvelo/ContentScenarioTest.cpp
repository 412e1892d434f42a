// The typed content readers and the two waits, against the double.
#include "CoreContent.h"
#include "ScenarioSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Checks the content readers and the two waits by steering the library double through named
// controls, then comparing both the answers and the calls it recorded. A CallMark limits the
// comparison to calls made after it, so tests that count calls exactly bind the library
// beforehand. Where an answer has to change during a wait, the test adds the number of reads
// already recorded to the number it wants, and gives the sum to the double as the turning point.
int ReadsSoFar(const char* typePrefix)
{
    return CountOf(DoubleCalls(), typePrefix);
}

} // namespace

TEST(Content, TextAndSecureDesktopRecordsComeFromTheLibrary)
{
    ScopedControl text("ANVELO_TEXT", "0A1B2C3D-00000000-00000000-00000001");
    ScopedControl desktops("ANVELO_SECURE_DESKTOPS", "AAAA-1=3;bbbb-2=7");
    Core_GetTextContent(0); // binds first
    CallMark mark;
    EXPECT_EQ(std::wstring(Core_GetTextContent(4)), L"0A1B2C3D-00000000-00000000-00000001");
    const CoreSecureDesktopRecord* first = Core_GetSecureDesktopRecord(0);
    const CoreSecureDesktopRecord* second = Core_GetSecureDesktopRecord(1);
    EXPECT_EQ(std::wstring(first->desktopGuid), L"AAAA-1");
    EXPECT_EQ(first->desktopNumber, 3);
    EXPECT_EQ(std::wstring(second->desktopGuid), L"bbbb-2");
    EXPECT_EQ(second->desktopNumber, 7);
    // Compares addresses, not contents: the reader must hand out the default record itself.
    EXPECT_EQ(Core_GetSecureDesktopRecord(2), Core_GetDefaultContent<20>()) << "the library has no third record";
    // The first number is the content type and the second the index. The failed third lookup is
    // listed too, so the library was really asked.
    EXPECT_EQ(mark.Since(), "Mem_GetContent(11,4)\nMem_GetContent(20,0)\nMem_GetContent(20,1)\nMem_GetContent(20,2)\n");
}

TEST(Content, AFailingOrThrowingLibraryGivesTheDefaults)
{
    ScopedControl text("ANVELO_TEXT", "SOME-GUID");
    ScopedControl desktops("ANVELO_SECURE_DESKTOPS", "AAAA-1=3");
    // 0x100000000 has 32 zero low bits, so a status cut to 32 bits would pass for success.
    const struct {
        const char* control;
        const char* value;
    } failures[] = {
        {"ANVELO_RESULT_Mem_GetContent", "5"}, // the double still hands out its record
        {"ANVELO_RESULT_Mem_GetContent", "0x100000000"},
        {"ANVELO_FAULT_Mem_GetContent", "seh"},
        {"ANVELO_FAULT_Mem_GetContent", "av"},
        {"ANVELO_NULL_RECORD", "1"}, // success, but no address
    };
    for (const auto& failure : failures) {
        ScopedControl control(failure.control, failure.value);
        EXPECT_EQ(Core_GetTextContent(4), Core_GetDefaultContent<11>()->text) << failure.control << "=" << failure.value;
        EXPECT_EQ(Core_GetSecureDesktopRecord(0), Core_GetDefaultContent<20>()) << failure.control << "=" << failure.value;
    }
    EXPECT_EQ(std::wstring(Core_GetDefaultContent<11>()->text), L"");
    // With the failure controls gone the real text comes back, so no failure is remembered.
    EXPECT_EQ(std::wstring(Core_GetTextContent(4)), L"SOME-GUID");
}

TEST(Waits, ItemIndexOf128OrMoreIsUnavailableWithoutAskingTheLibrary)
{
    // These flags make an item ready in the next test, so the refusal here can come only from the
    // index.
    ScopedControl flags("ANVELO_ITEM_FLAGS", "0x11");
    for (uint32_t index : {128u, 129u, 0xFFFFFFFFu}) {
        CallMark mark;
        EXPECT_EQ(Core_WaitItemReady(index, 0, 1), ERR_CONTENT_UNAVAILABLE) << index;
        EXPECT_EQ(mark.Since(), "") << index;
    }
}

TEST(Waits, ItemStatesGiveTheirAnswersWithoutSleeping)
{
    // Bit 0x01 stands for available and 0x10 for ready. Without 0x01 a single read ends even an
    // infinite wait; with it, a second read looks for readiness.
    const struct {
        const char* flags;
        uint32_t timeout;
        Status64 expected;
        int reads;
    } cases[] = {
        {"0x00", INFINITE, ERR_CONTENT_UNAVAILABLE, 1},
        {"0x10", INFINITE, ERR_CONTENT_UNAVAILABLE, 1}, // ready but not available
        {"0x11", 0, 0, 2},
        {"0x01", 0, ERR_TIMEOUT, 2},
    };
    Core_WaitItemReady(0, 0, 0); // binds first
    for (const auto& item : cases) {
        ScopedControl flags("ANVELO_ITEM_FLAGS", item.flags);
        CallMark mark;
        DWORD start = GetTickCount();
        // 127 is the highest index accepted. A single sleep of the 5000 ms poll interval would
        // break the 2000 ms limit below.
        EXPECT_EQ(Core_WaitItemReady(127, item.timeout, 5000), item.expected) << item.flags;
        EXPECT_LT(GetTickCount() - start, 2000u) << item.flags;
        EXPECT_EQ(CountOf(mark.Since(), "Mem_GetContent(2,127)\n"), item.reads) << item.flags;
    }
}

TEST(Waits, PollsUntilTheItemIsReadyOrTheTimeRunsOut)
{
    ScopedControl flags("ANVELO_ITEM_FLAGS", "0x01");
    Core_WaitItemReady(0, 0, 0); // binds first
    {
        // The availability read and three polls see it unready, the fifth read ready.
        std::string after = std::to_string(ReadsSoFar("Mem_GetContent(2,") + 4);
        // If 10 such reads were recorded before, the control is 14, and the 15th read, the fifth
        // of this wait, finds the item ready.
        ScopedControl ready("ANVELO_ITEM_READY_AFTER", after.c_str());
        CallMark mark;
        EXPECT_EQ(Core_WaitItemReady(5, INFINITE, 1), 0u);
        EXPECT_EQ(CountOf(mark.Since(), "Mem_GetContent(2,5)\n"), 5);
    }
    CallMark mark;
    DWORD start = GetTickCount();
    EXPECT_EQ(Core_WaitItemReady(5, 60, 5), ERR_TIMEOUT);
    EXPECT_GE(GetTickCount() - start, 60u);
    // Only a lower bound, since the length of each sleep varies.
    EXPECT_GE(CountOf(mark.Since(), "Mem_GetContent(2,5)\n"), 3);
}

TEST(Waits, StateValueWaitsForOne)
{
    Core_GetTextContent(0); // binds first
    std::string after = std::to_string(ReadsSoFar("Mem_GetContent(6,25)") + 2);
    ScopedControl one("ANVELO_STATE_ONE_AFTER", after.c_str());
    CallMark mark;
    EXPECT_EQ(Core_WaitStateValue(), 1);
    EXPECT_EQ(CountOf(mark.Since(), "Mem_GetContent(6,25)\n"), 4); // 0, 0, 1, and the read it returns
}
