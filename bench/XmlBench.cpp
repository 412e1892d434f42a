// XML benchmark: parsing, reading and building with CXmlDocument against the
// header-only peer parser on the same UTF-16 text in the same run, loading
// a UTF-8 file against the peer parsing the same bytes after the system's
// conversion, and walking UTF-8 files in read-file mode against LoadFile.
//   xml_bench            full input (20 MB of UTF-16 text, a 20 MB UTF-8 file,
//                        100,000/200,000 builds)
//   xml_bench --small    small input, as run by ctest
#include "BenchClock.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "XmlDocument.h"
#include "rapidxml.hpp"

namespace {

void Append(std::wstring& out, const wchar_t* text) { out += text; }
void AppendInt(std::wstring& out, int n) { out += std::to_wstring(n); }

// One document of four equal parts, each of one shape, inside a root.
std::wstring MakeDocument(size_t targetUnits) {
    std::wstring doc;
    doc.reserve(targetUnits + 4096);
    Append(doc, L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<doc>\r\n");
    const size_t part = targetUnits / 4;
    size_t goal = doc.size() + part;
    Append(doc, L"<small>\r\n");
    for (int i = 0; doc.size() < goal; ++i) {
        Append(doc, L"<s><i/><i>t</i><j/><k>");
        AppendInt(doc, i);
        Append(doc, L"</k></s>\r\n");
    }
    Append(doc, L"</small>\r\n<attributes>\r\n");
    goal = doc.size() + part;
    for (int i = 0; doc.size() < goal; ++i) {
        Append(doc, L"<item id=\"");
        AppendInt(doc, i);
        Append(doc, L"\" name=\"n&amp;");
        AppendInt(doc, i);
        Append(doc, L"\" a=\"1\" b='2' c=\"three\" d=\"4\" e=\"&lt;five&gt;\" f=\"6\"/>\r\n");
    }
    Append(doc, L"</attributes>\r\n<texts>\r\n");
    goal = doc.size() + part;
    for (int i = 0; doc.size() < goal; ++i)
        Append(doc, L"<p id=\"t\">Fish &amp; chips &lt;tag&gt; caf&#233; &#x263A; &quot;q&quot; &apos;a&apos; done</p>\r\n");
    Append(doc, L"</texts>\r\n<deep>\r\n");
    goal = doc.size() + part;
    while (doc.size() < goal) {
        const int depth = 200;
        for (int d = 0; d < depth; ++d) Append(doc, L"<d n=\"1\">");
        Append(doc, L"leaf");
        for (int d = 0; d < depth; ++d) Append(doc, L"</d>");
        Append(doc, L"\r\n");
    }
    Append(doc, L"</deep>\r\n</doc>\r\n");
    return doc;
}

double MegaBytes(const std::wstring& text) { return double(text.size() * sizeof(wchar_t)) / (1024.0 * 1024.0); }

// Best of a few runs, each timed on its own.
template <class Run>
double BestSeconds(int runs, Run run) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) best = std::min(best, run());
    return best;
}

// Best of a few runs of each of two, taken in turns so that both see the
// same machine (it is shared): a load spike then hits one turn of each.
template <class Ours, class Peer>
void BestInTurns(int runs, Ours ours, Peer peer, double& oursBest, double& peerBest) {
    oursBest = peerBest = 1e30;
    for (int i = 0; i < runs; ++i) {
        oursBest = std::min(oursBest, ours());
        peerBest = std::min(peerBest, peer());
    }
}

struct ReadTotals {
    long elements = 0;
    long long attributeUnits = 0;
    bool operator==(const ReadTotals& o) const { return elements == o.elements && attributeUnits == o.attributeUnits; }
};

ReadTotals ReadOurs(CXmlDocument& doc, bool attributes = true) {
    ReadTotals totals;
    doc.RewindPosition();
    for (;;) {
        if (doc.FindNextElement(XmlTextArg())) {
            ++totals.elements;
            if (attributes)
                totals.attributeUnits += doc.GetAttribute(L"id").size() + doc.GetAttribute(L"name").size();
            doc.EnterElement();
        } else if (!doc.LeaveElement()) {
            break;
        }
    }
    return totals;
}

long long AttributeUnits(rapidxml::xml_node<wchar_t>* node, const wchar_t* name) {
    rapidxml::xml_attribute<wchar_t>* a = node->first_attribute(name);
    return a ? (long long)a->value_size() : 0;
}

ReadTotals ReadPeer(rapidxml::xml_document<wchar_t>& doc) {
    ReadTotals totals;
    rapidxml::xml_node<wchar_t>* node = doc.first_node();
    while (node) {
        // Text becomes data nodes among the children; only elements count.
        if (node->type() == rapidxml::node_element) {
            ++totals.elements;
            totals.attributeUnits += AttributeUnits(node, L"id") + AttributeUnits(node, L"name");
        }
        rapidxml::xml_node<wchar_t>* next = node->first_node();
        while (!next && node) {
            next = node->next_sibling();
            if (!next) {
                node = node->parent();
                if (node == &doc) node = nullptr;
            }
        }
        node = next;
    }
    return totals;
}

void PrintPair(const char* what, double oursMBs, double peerMBs) {
    std::printf("%-6s CXmlDocument %9.1f MB/s\n", what, oursMBs);
    std::printf("%-6s RapidXml     %9.1f MB/s\n", what, peerMBs);
    std::printf("%-6s ratio        %9.2f (CXmlDocument / RapidXml)\n", what, oursMBs / peerMBs);
}

void BenchParseAndRead(const std::wstring& text, int runs) {
    const double mb = MegaBytes(text);
    std::vector<wchar_t> buffer(text.size() + 1);
    auto fresh = [&] { std::copy(text.c_str(), text.c_str() + text.size() + 1, buffer.begin()); };

    // Parse: both only index the text; neither decodes references here.
    double ours = 0, peer = 0;
    BestInTurns(
        runs,
        [&] {
            CXmlDocument doc;
            double t0 = NowSeconds();
            doc.SetDocumentText(text);
            return NowSeconds() - t0;
        },
        [&] {
            fresh();
            rapidxml::xml_document<wchar_t> doc;
            double t0 = NowSeconds();
            doc.parse<rapidxml::parse_non_destructive>(buffer.data());
            return NowSeconds() - t0;
        },
        ours, peer);
    PrintPair("parse", mb / ours, mb / peer);
    const double oursParse = ours;

    // What the parse pays that the peer, parsing a buffer in place, does not:
    // the copy of the text into the document, and the first touch of the
    // record pages beyond the segments kept from the last document.
    const double copy = BestSeconds(runs, [&] {
        std::wstring owned;
        double t0 = NowSeconds();
        owned = text;
        return NowSeconds() - t0;
    });
    size_t recordBytes = 0;
    {
        CXmlDocument doc(text);
        recordBytes = size_t(doc.m_nextFreeIndex) * sizeof(XmlElementRecord);
    }
    const size_t kept = 2 * XmlElementStore::kSegmentRecords * sizeof(XmlElementRecord);
    const size_t freshBytes = recordBytes > kept ? recordBytes - kept : 0;
    const double touch = BestSeconds(runs, [&] {
        double t0 = NowSeconds();
        char* pages = static_cast<char*>(VirtualAlloc(nullptr, freshBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        for (size_t i = 0; pages && i < freshBytes; i += 4096) pages[i] = 1;
        const double seconds = NowSeconds() - t0;
        VirtualFree(pages, 0, MEM_RELEASE);
        return seconds;
    });
    std::printf("parse  parts: copying the text %.1f ms, first touch of %.1f MB of fresh record pages %.1f ms\n",
                copy * 1e3, double(freshBytes) / (1024.0 * 1024.0), touch * 1e3);

    // Read: parse, then visit every element and read "id" and "name" decoded.
    ReadTotals oursTotals, peerTotals;
    BestInTurns(
        runs,
        [&] {
            CXmlDocument doc;
            double t0 = NowSeconds();
            doc.SetDocumentText(text);
            oursTotals = ReadOurs(doc);
            return NowSeconds() - t0;
        },
        [&] {
            fresh();
            rapidxml::xml_document<wchar_t> doc;
            double t0 = NowSeconds();
            doc.parse<0>(buffer.data());  // decodes references while parsing
            peerTotals = ReadPeer(doc);
            return NowSeconds() - t0;
        },
        ours, peer);
    PrintPair("read", mb / ours, mb / peer);
    const double peerRead = peer;
    std::printf("read   elements %ld, attribute units %lld\n", oursTotals.elements, oursTotals.attributeUnits);

    // What the read is made of: the parse, the visit, the attribute reads.
    CXmlDocument parsed(text);
    const double visit = BestSeconds(runs, [&] {
        double t0 = NowSeconds();
        ReadOurs(parsed, false);
        return NowSeconds() - t0;
    });
    const double visitAndRead = BestSeconds(runs, [&] {
        double t0 = NowSeconds();
        ReadOurs(parsed);
        return NowSeconds() - t0;
    });
    const double peerParse = BestSeconds(runs, [&] {
        fresh();
        rapidxml::xml_document<wchar_t> doc;
        double t0 = NowSeconds();
        doc.parse<0>(buffer.data());
        return NowSeconds() - t0;
    });
    std::printf("read   parts: parse %.1f ms, visit %.1f ms, attributes %.1f ms; RapidXml parse decoding %.1f ms, "
                "visit and attributes %.1f ms\n",
                oursParse * 1e3, visit * 1e3, (visitAndRead - visit) * 1e3, peerParse * 1e3,
                (peerRead - peerParse) * 1e3);
    if (!(oursTotals == peerTotals))
        std::printf("read   MISMATCH: RapidXml saw elements %ld, attribute units %lld\n", peerTotals.elements,
                    peerTotals.attributeUnits);
}

std::string ToUtf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &bytes[0], n, nullptr, nullptr);
    return bytes;
}

std::string ReadWholeFile(const wchar_t* path) {
    std::string bytes;
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(h, &bytes[0], DWORD(bytes.size()), &read, nullptr);
    CloseHandle(h);
    return bytes;
}

void WriteWholeFile(const wchar_t* path, const std::string& bytes) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

// Load: the whole UTF-8 file read, converted and parsed; the peer reads the
// same file, converts it with the system's conversion and parses the result.
void BenchLoad(const std::wstring& text, int runs) {
    const wchar_t* path = L"xml_bench_load.xml";
    const std::string bytes = ToUtf8(text);
    WriteWholeFile(path, bytes);
    const double mb = double(bytes.size()) / (1024.0 * 1024.0);
    size_t oursUnits = 0, peerUnits = 0;
    double ours = 0, peer = 0;
    BestInTurns(
        runs,
        [&] {
            CXmlDocument doc;
            double t0 = NowSeconds();
            doc.LoadFile(path);
            const double seconds = NowSeconds() - t0;
            oursUnits = doc.GetDocumentText().size();
            return seconds;
        },
        [&] {
            rapidxml::xml_document<wchar_t> doc;
            double t0 = NowSeconds();
            const std::string file = ReadWholeFile(path);
            const int n = MultiByteToWideChar(CP_UTF8, 0, file.data(), int(file.size()), nullptr, 0);
            std::vector<wchar_t> wide(size_t(n) + 1);
            MultiByteToWideChar(CP_UTF8, 0, file.data(), int(file.size()), wide.data(), n);
            doc.parse<rapidxml::parse_non_destructive>(wide.data());
            const double seconds = NowSeconds() - t0;
            peerUnits = size_t(n);
            return seconds;
        },
        ours, peer);
    std::printf("load   %.1f MB of UTF-8 in a file\n", mb);
    PrintPair("load", mb / ours, mb / peer);
    if (oursUnits != peerUnits || oursUnits != text.size())
        std::printf("load   MISMATCH: %u units loaded, %u converted by the peer, %u expected\n", unsigned(oursUnits),
                    unsigned(peerUnits), unsigned(text.size()));
    DeleteFileW(path);
}

// Branches 200 deep with 60 leaves each, as UTF-8 declares them.
std::wstring MakeDeepDocument(size_t targetUnits) {
    std::wstring branch;
    for (int d = 0; d < 200; ++d) Append(branch, L"<b name=\"n\">");
    for (int i = 0; i < 60; ++i) {
        Append(branch, L"<l id=\"");
        AppendInt(branch, i);
        Append(branch, L"\">leaf</l>");
    }
    for (int d = 0; d < 200; ++d) Append(branch, L"</b>");
    std::wstring doc = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<doc>\r\n";
    while (doc.size() < targetUnits) doc += branch + L"\r\n";
    return doc + L"</doc>\r\n";
}

// Read-file mode: the file read element by element through its blocks
// (OpenReadFile, the walk of "read", CloseFile), against LoadFile followed by
// the same walk of the loaded document.
void BenchReadFileWalk(const char* what, const std::wstring& text, int runs) {
    const wchar_t* path = L"xml_bench_walk.xml";
    const std::string bytes = ToUtf8(text);
    WriteWholeFile(path, bytes);
    ReadTotals loadedTotals, streamedTotals;
    double load = 1e30, loadAndWalk = 0, streamed = 0;
    BestInTurns(
        runs,
        [&] {
            CXmlDocument doc;
            double t0 = NowSeconds();
            doc.LoadFile(path);
            load = std::min(load, NowSeconds() - t0);
            loadedTotals = ReadOurs(doc);
            return NowSeconds() - t0;
        },
        [&] {
            CXmlDocument doc;
            double t0 = NowSeconds();
            doc.OpenReadFile(path);
            streamedTotals = ReadOurs(doc);
            doc.CloseFile();
            return NowSeconds() - t0;
        },
        loadAndWalk, streamed);
    std::printf("walk   %s, %.1f MB of UTF-8: LoadFile %.1f ms, LoadFile and walk %.1f ms, read-file walk %.1f ms\n",
                what, double(bytes.size()) / (1024.0 * 1024.0), load * 1e3, loadAndWalk * 1e3, streamed * 1e3);
    std::printf("walk   %s ratio %6.2f (read-file walk / LoadFile and walk)\n", what, streamed / loadAndWalk);
    if (!(loadedTotals == streamedTotals))
        std::printf("walk   MISMATCH: loaded %ld elements, %lld attribute units; read-file mode %ld, %lld\n",
                    loadedTotals.elements, loadedTotals.attributeUnits, streamedTotals.elements,
                    streamedTotals.attributeUnits);
    DeleteFileW(path);
}

// Appends n children with one attribute each under a root, then takes the text.
double BuildSeconds(int n) {
    double t0 = NowSeconds();
    CXmlDocument doc;
    doc.AddElement(L"root", XmlTextArg(), 0);
    for (int i = 0; i < n; ++i) {
        doc.AddChildElement(L"item", XmlTextArg(), 0);
        doc.SetElementIntAttribute(doc.m_childIndex, L"id", i, 0);
    }
    size_t units = doc.GetDocumentText().size();
    double seconds = NowSeconds() - t0;
    if (units == 0) std::printf("build  produced no text\n");
    return seconds;
}

void BenchBuild(int n, int runs) {
    BuildSeconds(2 * n);  // warm the heap so neither size pays for first growth
    // Alternate the two sizes so both see the same machine state.
    double one = 1e30, two = 1e30;
    for (int i = 0; i < runs; ++i) {
        one = std::min(one, BuildSeconds(n));
        two = std::min(two, BuildSeconds(2 * n));
    }
    std::printf("build  %7d elements %8.3f s\n", n, one);
    std::printf("build  %7d elements %8.3f s\n", 2 * n, two);
    std::printf("build  ratio        %9.2f (%d / %d; 2.00 is linear)\n", two / one, 2 * n, n);
}

// Damaged input beside an ordinary document of the same size: the parse of
// each, and its time against the ordinary one's (within 10 is the aim).
std::wstring Repeat(const wchar_t* unit, size_t units) {
    std::wstring s;
    s.reserve(units + 8);
    while (s.size() < units) s += unit;
    s.resize(units);
    return s;
}

std::wstring RandomMarkup(size_t units) {
    const wchar_t alphabet[] = L"<>/!?-[]=\"' a\r\n&;";
    const size_t n = sizeof(alphabet) / sizeof(wchar_t) - 1;
    std::wstring s(units, L' ');
    uint32_t state = 20261227;
    for (wchar_t& c : s) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = alphabet[state % n];
    }
    return s;
}

double ParseSeconds(const std::wstring& text, int runs) {
    return BestSeconds(runs, [&] {
        CXmlDocument doc;
        double t0 = NowSeconds();
        doc.SetDocumentText(text);
        return NowSeconds() - t0;
    });
}

void BenchDamaged(size_t units, int runs) {
    const std::wstring ordinary = MakeDocument(units).substr(0, units);
    const double base = ParseSeconds(ordinary, runs);
    std::printf("damaged %.1f MB each; ordinary document %8.1f ms\n", MegaBytes(ordinary), base * 1e3);
    struct Case {
        const char* what;
        std::wstring text;
    } cases[] = {
        {"runs of \"<\"", Repeat(L"<", units)},
        {"runs of \"</x\"", Repeat(L"</x", units)},
        {"runs of \"<!\"", Repeat(L"<!", units)},
        {"random markup", RandomMarkup(units)},
    };
    for (const Case& c : cases) {
        const double seconds = ParseSeconds(c.text, runs);
        std::printf("damaged %-16s %8.1f ms  ratio %6.2f (to the ordinary document; 10 at most)\n", c.what,
                    seconds * 1e3, seconds / base);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    const size_t units = small ? 128 * 1024 : 10 * 1024 * 1024;  // 256 KB or 20 MB of UTF-16
    const std::wstring text = MakeDocument(units);
    std::printf("input  %.1f MB of UTF-16 text\n", MegaBytes(text));
    try {
        BenchParseAndRead(text, small ? 1 : 5);
        // A file of about 20 MB of UTF-8 that declares what it is.
        std::wstring utf8Text = MakeDocument(small ? 128 * 1024 : 20 * 1024 * 1024);
        utf8Text.replace(utf8Text.find(L"UTF-16"), 6, L"UTF-8");
        BenchLoad(utf8Text, small ? 1 : 5);
        BenchReadFileWalk("document", utf8Text, small ? 1 : 5);
        BenchReadFileWalk("200 deep, 60 leaves", MakeDeepDocument(small ? 128 * 1024 : 20 * 1024 * 1024),
                          small ? 1 : 5);
    } catch (const rapidxml::parse_error& e) {
        std::printf("RapidXml refused the input: %s\n", e.what());
        return 1;
    }
    BenchBuild(small ? 10000 : 100000, small ? 1 : 5);
    BenchDamaged(small ? 64 * 1024 : 5 * 1024 * 1024, small ? 1 : 3);  // 128 KB or 10 MB of UTF-16
    return 0;
}
