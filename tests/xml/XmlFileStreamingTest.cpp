// A file of several hundred MB (more than its UTF-16 text could take in a
// 32-bit process) streamed element by element through read-file mode in
// bounded memory. It runs in a process of its own (ctest's
// xml_streaming_tests), so that the peak memory measured is its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <chrono>

#include "XmlFileStream.h"
#include "XmlFileTestSupport.h"

namespace {
// This is the least size, not the exact one: the writer fills chunks of at least 1 MiB and closes
// the root in the chunk that reaches it, so 287 chunks are written and the file ends somewhat past
// this figure.
const int64_t kFileBytes = 300 * 1000 * 1000;

struct Memory {
    // All sizes are in bytes and stay zero when the system gives no counters; the probe check at
    // the end of the test then fails instead of passing on empty figures.
    size_t peakWorkingSet = 0, peakPagefile = 0, workingSet = 0;
};
Memory ProcessMemory() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    Memory m;
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        m.peakWorkingSet = counters.PeakWorkingSetSize;
        m.peakPagefile = counters.PeakPagefileUsage;
        m.workingSet = counters.WorkingSetSize;
    }
    return m;
}

// Element i: its text, and what reading it must give.
std::string ItemText(int i) {
    // Item 8 gets id "8" and kind "k1", since 8 % 7 is 1. Item 999 and each thousandth one after
    // it is a group of two children whose data must read as a&999 and <999>. The reading loop
    // derives the same values from its own counter, so both places have to change together.
    const std::string n = std::to_string(i);
    if (i % 1000 == 999)
        return "<group n=\"" + n + "\"><sub>a&amp;" + n + "</sub><sub><![CDATA[<" + n + ">]]></sub></group>\r\n";
    return "<item id=\"" + n + "\" kind=\"k" + std::to_string(i % 7) + "\">caf\xC3\xA9 \xE4\xB8\xAD " + n +
           " &lt;x&gt;</item>\r\n";
}

// Disabled in the whole suite's process: it measures its own peak memory, so
// ctest runs it in a process of its own (xml_streaming_tests).
TEST(XmlFileStreaming, DISABLED_SeveralHundredMegabytesInBoundedMemory) {
    const auto began = std::chrono::steady_clock::now();
    const Memory baseline = ProcessMemory();

    const std::wstring path = XmlTestFolder(L"lv_xmlstream") + L"big.xml";
    int count = 0;
    {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        std::string chunk = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n";
        int64_t written = 0;
        // The flag is settled before the end tag is added, so one chunk alone carries that tag.
        // The count runs on across chunks, which keeps the numbering free of gaps.
        for (bool last = false; !last;) {
            while (chunk.size() < (1u << 20)) chunk += ItemText(count++);
            last = written + int64_t(chunk.size()) >= kFileBytes;
            if (last) chunk += "</root>\r\n";
            DWORD done = 0;
            ASSERT_TRUE(WriteFile(h, chunk.data(), DWORD(chunk.size()), &done, nullptr) && done == chunk.size());
            written += int64_t(chunk.size());
            chunk.clear();
        }
        CloseHandle(h);
    }
    const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    CXmlDocument doc;
    ASSERT_TRUE(doc.OpenReadFile(path)) << doc.m_reportText;
    ASSERT_TRUE(doc.FindNextElement(L"root") && doc.EnterElement());
    int seen = 0;
    size_t largestWindow = 0;
    bool allRight = true;
    // An empty name matches an element of whatever name, so the counter keeps step with the i
    // given to ItemText.
    for (; doc.FindNextElement(L""); ++seen) {
        const std::wstring n = std::to_wstring(seen);
        bool right;
        if (seen % 1000 == 999) {
            // The order of this chain matters: the group is entered, two children are read, a
            // third must not exist, and LeaveElement restores the outer level so that the loop
            // goes on to the next sibling.
            right = doc.GetNodeName() == L"group" && doc.GetAttribute(L"n") == n && doc.EnterElement() &&
                    doc.FindNextElement(L"sub") && doc.GetElementData(doc.m_elementIndex) == L"a&" + n &&
                    doc.FindNextElement(L"sub") && doc.GetElementData(doc.m_elementIndex) == L"<" + n + L">" &&
                    !doc.FindNextElement(L"") && doc.LeaveElement();
        } else {
            right = doc.GetNodeName() == L"item" && doc.GetAttribute(L"id") == n &&
                    doc.GetAttribute(L"kind") == L"k" + std::to_wstring(seen % 7) &&
                    doc.GetElementData(doc.m_elementIndex) == L"caf\xE9 \x4E2D " + n + L" <x>";
        }
        // One wrong element can put the later ones out of step, so the first alone is reported.
        if (!right && allRight) {
            ADD_FAILURE() << "element " << seen << " reads wrong";
            allRight = false;
        }
        // Capacity, in UTF-16 units, shows what the string still holds after its text has shrunk.
        largestWindow = std::max(largestWindow, doc.GetDocumentText().capacity());
    }
    // Peaks never fall during the life of a process, so they are taken before the probe raises
    // them.
    const Memory after = ProcessMemory();
    EXPECT_TRUE(doc.CheckWellFormed());
    EXPECT_TRUE(doc.LeaveElement());
    EXPECT_FALSE(doc.FindNextElement(L""));
    EXPECT_EQ(16384, doc.m_fileStream->blockBasis) << "every block was consumed: the basis never doubled";
    EXPECT_TRUE(doc.CloseFile()) << doc.m_reportText;
    EXPECT_EQ(count, seen);
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    // The measure itself sees memory: touching 96 MB raises the peak.
    Memory probed;
    {
        // Filling with 1 writes to the pages, which brings them into the working set.
        std::vector<char> probe(96u << 20, 1);
        probed = ProcessMemory();
    }
    printf("%lld bytes, %d elements: written in %.1f s, read in %.1f s; largest window %u units; peak working set "
           "%u KB (%u KB at the start), peak pagefile %u KB; after touching 96 MB: %u KB, %u KB\n",
           (long long)kFileBytes, seen, writeSeconds, seconds - writeSeconds, unsigned(largestWindow),
           unsigned(after.peakWorkingSet >> 10), unsigned(baseline.peakWorkingSet >> 10),
           unsigned(after.peakPagefile >> 10), unsigned(probed.peakWorkingSet >> 10),
           unsigned(probed.peakPagefile >> 10));
    // The slack of 6 MB allows for a working set that is already below its peak when the probe
    // starts.
    EXPECT_GE(probed.peakWorkingSet, after.peakWorkingSet + (90u << 20)) << "the peak working set is measured";
    // Kept whole as UTF-16, the text would take well over 500 MB.
    EXPECT_LT(after.peakWorkingSet, size_t(64u << 20));
    EXPECT_LT(after.peakPagefile, size_t(64u << 20));
    EXPECT_LT(largestWindow, size_t(1u << 20));
}
}  // namespace
