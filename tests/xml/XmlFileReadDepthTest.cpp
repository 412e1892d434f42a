// Read-file mode at any depth: walking a deep file costs about what loading
// it and walking the loaded document costs, and reads the same elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "XmlFileTestSupport.h"

namespace {
std::string Repeat(const std::string& piece, int times) {
    std::string s;
    s.reserve(piece.size() * size_t(times));
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The walk of every element through `LoadFile`, and through read-file mode:
// the best time of each over a few turns (the machine is shared), and what
// each read.
struct Walks {
    double load = 1e30, loaded = 1e30, streamed = 1e30;  // LoadFile alone, with the walk, read-file mode
    std::wstring loadedWalk, streamedWalk;
};
Walks WalkBoth(const std::wstring& path, int turns) {
    Walks w;
    for (int turn = 0; turn < turns; ++turn) {
        auto start = std::chrono::steady_clock::now();
        {
            CXmlDocument doc;
            doc.LoadFile(path);
            w.load = std::min(w.load, Seconds(start));
            w.loadedWalk = ReadInDocumentOrder(doc);
        }
        w.loaded = std::min(w.loaded, Seconds(start));
        start = std::chrono::steady_clock::now();
        {
            CXmlDocument doc;
            EXPECT_TRUE(doc.OpenReadFile(path));
            w.streamedWalk = ReadInDocumentOrder(doc);
            EXPECT_TRUE(doc.CloseFile());
        }
        w.streamed = std::min(w.streamed, Seconds(start));
    }
    return w;
}

// A branch `depth` deep with `leaves` leaves at its bottom, repeated up to
// about `bytes`, inside a root.
std::string Branches(int depth, int leaves, size_t bytes) {
    const std::string branch = Repeat("<b k='1'>", depth) + Repeat("<l>leaf</l>", leaves) + Repeat("</b>", depth);
    std::string s = "<r>";
    while (s.size() < bytes) s += branch + "\r\n";
    return s + "</r>";
}

class XmlFileReadDepth : public testing::Test {
protected:
    void SetUp() override { path = XmlTestFolder(L"lv_xmldepth") + L"deep.xml"; }
    std::wstring path;
};

// Nesting, also damaged by lone end tags at the bottom or by many sibling
// names that share a hash bucket with the ancestors' name: read in a time
// linear in the file. 4,000 levels used to take half a minute.
TEST_F(XmlFileReadDepth, DeepNestingReadsInLinearTime) {
    std::string siblings;
    for (int i = 0, found = 0; found < 3000; ++i) {
        // Names whose units add up as "b" does, modulo the tag stack's 23 buckets.
        const std::string name = "n" + std::to_string(i);
        int sum = 0;
        for (char c : name) sum += c;
        if (sum % 23 == 'b' % 23) {
            siblings += "<" + name + "/>";
            ++found;
        }
    }
    const struct {
        const char* what;
        int depth;
        std::string bytes;
        double margin;  // seconds
    } cases[] = {
        {"nesting", 4000, Repeat("<a>", 4000) + Repeat("</a>", 4000), 0.2},
        {"nesting", 100000, Repeat("<a>", 100000) + Repeat("</a>", 100000), 1.0},
        {"lone end tags at the bottom", 50000, Repeat("<a>", 50000) + Repeat("</z>", 50000) + Repeat("</a>", 50000),
         1.0},
        {"siblings of one bucket at the bottom", 50000, Repeat("<b>", 50000) + siblings + Repeat("</b>", 50000), 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << c.depth << " deep");
        WriteBytes(path, c.bytes);
        const Walks w = WalkBoth(path, 2);
        EXPECT_TRUE(w.loadedWalk == w.streamedWalk);
        EXPECT_NE(std::wstring::npos, w.streamedWalk.find(std::to_wstring(c.depth - 1) + L" ")) << "every level";
        EXPECT_LT(w.streamed, 5 * w.loaded + c.margin) << w.streamed << " s against " << w.loaded << " s";
        printf("%s, %d deep: read-file mode %.0f ms, load and walk %.0f ms\n", c.what, c.depth, w.streamed * 1e3,
               w.loaded * 1e3);
    }
}

// Branches 200 deep with 60 leaves each, 4 MB: read-file mode within three
// times a load and walk of the loaded document.
TEST_F(XmlFileReadDepth, DeepBranchesReadWithinThreeTimesALoad) {
    WriteBytes(path, Branches(200, 60, 4 << 20));
    const Walks w = WalkBoth(path, 3);
    EXPECT_TRUE(w.loadedWalk == w.streamedWalk);
    EXPECT_GT(w.loadedWalk.size(), size_t(4 << 20)) << w.loadedWalk.substr(w.loadedWalk.size() - 300);
    EXPECT_LT(w.streamed, 3 * w.loaded) << w.streamed << " s against " << w.loaded << " s";
    printf("200 deep, 60 leaves: read-file mode %.0f ms, load and walk %.0f ms, load %.0f ms\n", w.streamed * 1e3,
           w.loaded * 1e3, w.load * 1e3);
}
}  // namespace
