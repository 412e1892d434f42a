// Bounded random and hostile inputs: the parser must never crash or hang, and
// its records must always agree with the text.
#include "XmlDocument.h"
#include "XmlTestSupport.h"
#include "XmlParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

namespace {

// Small deterministic generator, so a failure repeats.
struct Random {
    // Must not be zero: shifts and exclusive-ors of zero give zero again, so every draw would be
    // the same. From any other seed the state never reaches zero.
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Gives 0 to n - 1. n must be positive, since n = 0 would divide by zero.
    int Below(int n) { return int(Next() % uint32_t(n)); }
};

// The first seed mixes a declaration, a doctype with a subset, three ways of writing attribute
// values, CDATA, a comment and an instruction, so that random edits land in many constructs.
// PlainAttributeSearchAgreesWithTheGeneralScan draws from this table with a literal 3, which has
// to change along with the number of seeds.
const wchar_t* const kSeeds[] = {
    L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    L"<!DOCTYPE r [<!ELEMENT r ANY><!-- note -->]>\r\n"
    L"<r id='1' name=\"a &amp; b\">\r\n  <a x=1 y='2'/>\r\n  <b>text &lt; more<![CDATA[raw <x>]]></b>\r\n"
    L"  <!-- comment --><?pi data?>\r\n  <c><d><e/></d></c>\r\n</r>\r\n",
    L"<output id=\"7\" type=\"2\">\r\n<btn id=\"1\" default=\"0\"/>\r\n</output>\r\n",
    L"<a><b><c><d><e><f>deep</f></e></d></c></b></a>",
};

const wchar_t kMarkup[] = L"<>&\"'/!?-[]= a\r\n";

// Applies one to eight random edits, each to the result of the one before. An erase or a
// truncation at position 0 can empty the text, and the loop stops then because Below(0) has no
// answer.
std::wstring Mutate(const std::wstring& seed, Random& rng) {
    std::wstring text = seed;
    const int edits = 1 + rng.Below(8);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const int at = rng.Below(int(text.size()));
        switch (rng.Below(5)) {
            // The - 1 leaves the array's terminating zero out of the draw.
            case 0: text.insert(size_t(at), 1, kMarkup[rng.Below(int(sizeof(kMarkup) / sizeof(wchar_t)) - 1)]); break;
            case 1: text.erase(size_t(at), size_t(1 + rng.Below(4))); break;
            // Copies up to 19 characters from elsewhere in the text, which can duplicate tags or
            // halves of tags. substr stops at the end of the text, so the length needs no check.
            case 2: text.insert(size_t(at), text.substr(size_t(rng.Below(int(text.size()))), size_t(rng.Below(20)))); break;
            case 3: text[size_t(at)] = kMarkup[rng.Below(int(sizeof(kMarkup) / sizeof(wchar_t)) - 1)]; break;
            default: text.resize(size_t(at)); break;  // truncate
        }
    }
    return text;
}

void ExpectSound(const std::wstring& text, const char* what) {
    SCOPED_TRACE(what);
    CXmlDocument doc(text);
    // ASSERT leaves only this function, so the caller goes on to its time check.
    ASSERT_EQ("", CheckRecordsConsistent(doc));
    // Capped at 1,000 characters plus the one event that crossed the limit.
    EXPECT_LT(doc.m_reportText.size(), 1200u);
    // A copy must give the same verdict and hold sound records of its own.
    CXmlDocument copy(doc);
    EXPECT_EQ(doc.CheckWellFormed(), copy.CheckWellFormed());
    EXPECT_EQ("", CheckRecordsConsistent(copy));
    // The text is not compared; the call only has to return.
    doc.DescribeReport();
}

TEST(XmlRobustness, MutatedAndTruncatedDocumentsKeepRecordsConsistent) {
    Random rng(20261227);
    int illFormed = 0, unended = 0;
    for (const wchar_t* seed : kSeeds) {
        // The seeds must start well-formed, or the count of ill-formed texts below would not
        // measure the mutations.
        ASSERT_TRUE(CXmlDocument(seed).CheckWellFormed());
        for (int round = 0; round < 400; ++round) {
            const std::wstring text = Mutate(seed, rng);
            SCOPED_TRACE(testing::Message() << "round " << round);
            CXmlDocument doc(text);
            const std::string fault = CheckRecordsConsistent(doc);
            // Seeds and edits use ASCII only, so narrowing the text for the message loses nothing.
            ASSERT_EQ("", fault) << "text: " << std::string(text.begin(), text.end());
            EXPECT_LT(doc.m_reportText.size(), 1200u);
            doc.DescribeReport();
            if (!doc.CheckWellFormed()) ++illFormed;
            // Records are numbered from 1 and m_nextFreeIndex is one past the last. The break
            // counts a document once, however many of its elements lack an end tag.
            for (int i = 1; i < doc.m_nextFreeIndex; ++i)
                if (doc.Record(i).flags & XML_REC_NO_END_TAG) { ++unended; break; }
        }
    }
    // The mutations must reach the recovery paths, not only well-formed text.
    EXPECT_GT(illFormed, 400);
    // Both limits are out of 1,200 documents, 400 for each of three seeds.
    EXPECT_GT(unended, 200);
}

TEST(XmlRobustness, HostileInputsFinishQuickly) {
    // Counts characters, not bytes.
    const int mb = 1 << 20;
    auto repeat = [](const wchar_t* unit, int totalChars) {
        std::wstring s;
        const std::wstring u = unit;
        // Whole units are appended, so the text can overshoot: for "<a>" it takes 349,526 copies,
        // or 1,048,578 characters. The extra room avoids a reallocation for the last one.
        s.reserve(size_t(totalChars) + u.size());
        while (int(s.size()) < totalChars) s += u;
        return s;
    };
    struct Case { const char* what; std::wstring text; };
    const Case cases[] = {
        {"1 MB of <", repeat(L"<", mb)},
        {"1 MB of &", repeat(L"&", mb)},
        {"deep unended nesting", repeat(L"<a>", mb)},
        {"deep nesting with text", repeat(L"<a>x", mb)},
        {"deep nesting then lone end tags", repeat(L"<a>", mb / 2) + repeat(L"</b>", mb / 2)},
        {"deep nesting closed from outside", L"<r>" + repeat(L"<a><b/>", mb) + L"</r>"},
        {"open quote", L"<a b='" + repeat(L"x>", mb)},
        {"open comment", L"<a><!--" + repeat(L"-", mb)},
        {"open doctype", L"<!DOCTYPE" + repeat(L"<!x>", mb)},
        {"stray markup", repeat(L"</<!<?<![>", mb)},
        {"many siblings", L"<r>" + repeat(L"<a/>", mb) + L"</r>"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // The time covers parsing, the record checks, the copy and the report description, so slow
        // work in any of them counts.
        ExpectSound(c.text, c.what);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start).count();
        // Generous: linear work on 1 MB takes well under a second.
        EXPECT_LT(ms, 10000) << c.what;
    }
}

// Damaged input parses at the speed of markup: every faulty node is cheap,
// and once the report is full no event is formatted for it.
TEST(XmlRobustness, DamagedInputParsesWithinTenTimesOrdinaryMarkup) {
    const size_t units = 512 * 1024;  // 1 MB of UTF-16
    auto repeat = [&](const wchar_t* unit) {
        std::wstring s;
        while (s.size() < units) s += unit;
        // Cuts to the exact length, even inside a unit, so that these cases are all compared at
        // the same size.
        s.resize(units);
        return s;
    };
    std::wstring ordinary;
    for (int i = 0; ordinary.size() < units; ++i)
        ordinary += L"<item id=\"" + std::to_wstring(i) + L"\" name='n'><b>text &amp; more</b><!--c--></item>\r\n";
    // The 7 units taken off make room for <r> and </r>; the final line break adds two more.
    ordinary = L"<r>" + ordinary.substr(0, units - 7) + L"</r>\r\n";
    std::wstring random(units, L' ');
    const wchar_t alphabet[] = L"<>/!?-[]=\"' a\r\n&;";
    Random rng(99);
    for (wchar_t& c : random) c = alphabet[rng.Below(int(sizeof(alphabet) / sizeof(wchar_t)) - 1)];

    auto seconds = [](const std::wstring& text) {
        double best = 1e30;
        // The best of three runs is kept, so one interruption by the system does not decide the
        // result.
        for (int run = 0; run < 3; ++run) {
            CXmlDocument doc;
            // The clock starts after the document is built, so only SetDocumentText is timed.
            const auto start = std::chrono::steady_clock::now();
            doc.SetDocumentText(text);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            EXPECT_LT(doc.m_reportText.size(), 1200u);
        }
        return best;
    };
    // The limit is relative to this machine's own speed: if ordinary markup takes 20 ms, each
    // damaged text must finish in under 200 ms.
    const double base = seconds(ordinary);
    struct Case { const char* what; std::wstring text; };
    const Case cases[] = {
        {"runs of <", repeat(L"<")},
        {"runs of </x", repeat(L"</x")},
        {"runs of </", repeat(L"</")},
        {"runs of <!", repeat(L"<!")},
        {"random markup", random},
    };
    for (const Case& c : cases)
        EXPECT_LT(seconds(c.text), 10 * base) << c.what;
}

// The one-pass attribute search answers as the general scan does wherever it
// answers at all.
TEST(XmlRobustness, PlainAttributeSearchAgreesWithTheGeneralScan) {
    // Besides attributes of the seeds, the list has names that are only the start of one, such as
    // n and i, so a search that matched a prefix would show up here.
    const wchar_t* names[] = {L"id", L"name", L"x", L"y", L"a", L"type", L"default", L"n", L"r", L"i"};
    Random rng(4711);
    int decided = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::wstring text = Mutate(kSeeds[rng.Below(3)], rng);
        CXmlDocument doc(text);
        for (int e = 1; e < doc.m_nextFreeIndex; ++e) {
            const XmlElementRecord& r = doc.Record(e);
            for (const wchar_t* name : names) {
                XmlTokenCursor plain(doc.GetDocumentText(), doc.m_docFlags, nullptr), general = plain;
                // Both cursors start just after the record's first character and stop at the end
                // of its start tag, so attributes of child elements cannot match.
                plain.nextIndex = general.nextIndex = r.start + 1;
                plain.attrScanEnd = general.attrScanEnd = r.start + r.StartTagLength();
                const int answer = plain.FindPlainAttribute(name);
                // A negative answer means undecided, 1 found and 0 absent. After an undecided one
                // the cursor must not have moved, so that a general scan can still start from the
                // same place.
                if (answer < 0) {
                    ASSERT_EQ(r.start + 1, plain.nextIndex) << "an undecided search moved the cursor";
                    continue;
                }
                ++decided;
                const bool found = general.FindAttribute(name, 0, nullptr);
                ASSERT_EQ(found, answer == 1) << testing::PrintToString(text) << " record " << e;
                if (found) {
                    // Agreeing that the name exists is not enough; both must stop on the same
                    // value.
                    ASSERT_EQ(general.TokenText(), plain.TokenText()) << testing::PrintToString(text);
                }
            }
            // The document's own reads, which keep what they scanned of the
            // tag, answer in any order as a scan from the start does.
            doc.MoveTo(r.parent, e, 0);
            // 7 and 10 share no factor, so the ten reads ask for each name once, in a jumping
            // order: for e = 1 the indexes run 1, 8, 5, 2, 9, 6, 3, 0, 7, 4. That makes the reads
            // go back and forth within the tag.
            for (int k = 0; k < 10; ++k) {
                const wchar_t* name = names[(k * 7 + e) % 10];
                XmlTokenCursor general(doc.GetDocumentText(), doc.m_docFlags, nullptr);
                general.nextIndex = r.start + 1;
                general.attrScanEnd = r.start + r.StartTagLength();
                // The cursor yields the raw token, while GetAttribute returns unescaped text,
                // hence the conversion. A missing attribute must read as an empty string.
                const std::wstring want = general.FindAttribute(name, 0, nullptr)
                    ? CXmlDocument::UnescapeText(general.TokenPointer(), general.TokenLength(), doc.m_docFlags)
                    : std::wstring();
                ASSERT_EQ(doc.GetAttribute(name), want) << testing::PrintToString(text) << " record " << e;
            }
        }
    }
    // Without this floor, a search that always answered undecided would pass.
    EXPECT_GT(decided, 10000);
}

// An instruction's target may begin with a quote, which opens a value for the
// general scan: the pairs after it read otherwise, and so must every read.
TEST(XmlRobustness, InstructionAttributesReadAsTheGeneralScanReadsThem) {
    const wchar_t* const tags[] = {L"<?\"pi a=\"1\" b='2'?>", L"<?'pi a=\"1\" b='2'?>", L"<?p\"i a=\"1\" b='2'?>",
                                   L"<?pi a=\"1\" b='2'?>"};
    for (const wchar_t* tag : tags) {
        CXmlDocument doc(std::wstring(tag) + L"<r/>");
        ASSERT_EQ(doc.FindNextNode(XML_TYPE_PI), XML_TYPE_PI);
        for (const wchar_t* name : {L"a", L"b", L"pi"}) {
            // The general scan: the attributes by number.
            std::wstring want, n, v;
            for (int i = 0; doc.GetAttributeAt(i, &n, &v); ++i)
                if (n == name) {
                    // The first attribute of that name wins, and want stays empty if there is
                    // none.
                    want = v;
                    break;
                }
            EXPECT_EQ(want, doc.GetAttribute(name)) << testing::PrintToString(std::wstring(tag)) << " " << name;
        }
    }
    // The loop above only compares two ways of reading with each other, so this part pins the
    // values themselves: the quote before the target hides a, while b still reads as 2.
    CXmlDocument quoted(L"<?\"pi a=\"1\" b='2'?><r/>");
    ASSERT_EQ(quoted.FindNextNode(XML_TYPE_PI), XML_TYPE_PI);
    EXPECT_EQ(L"", quoted.GetAttribute(L"a"));
    EXPECT_EQ(L"2", quoted.GetAttribute(L"b"));
}
}  // namespace
