// Escaping of written values, decoding of references and the named-reference
// table.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "XmlDocument.h"

namespace {

// Checks the table of named references and the static functions that escape, decode and encode
// text, by comparing results with fixed expectations. The table tests unpack each bucket string
// with ReadBucket, first to verify its layout and totals, then to use its case pairs as input for
// decoding. The remaining tests run small arrays of cases through EscapeText, UnescapeText and
// EncodeUtf16. One of them also parses a document, so that attribute values and element data are
// held to the same results as a direct decode. The tests share no state and can run in any order.
struct TableEntry {
    std::wstring name;
    uint32_t code;
};

// Splits one bucket string into its entries; fails the test on a malformed one.
std::vector<TableEntry> ReadBucket(const wchar_t* bucket) {
    // An entry is one digit for the name's length, four digits for the code, then the name, with
    // no separator before the next entry. For example, "40160nbsp" gives length 4, code 160 and
    // name "nbsp", and the pointer moves on by 5 + 4 = 9 units.
    std::vector<TableEntry> entries;
    for (const wchar_t* p = bucket; *p;) {
        int len = p[0] - L'0';
        EXPECT_TRUE(len >= 1 && len <= 9) << "bad length in " << testing::PrintToString(std::wstring(bucket));
        uint32_t code = 0;
        for (int i = 1; i <= 4; ++i) {
            EXPECT_TRUE(p[i] >= L'0' && p[i] <= L'9');
            code = code * 10 + (p[i] - L'0');
        }
        std::wstring name(p + 5, len);
        EXPECT_EQ(name.size(), size_t(len));
        for (wchar_t c : name) EXPECT_FALSE(c >= L'A' && c <= L'Z') << "upper case in table";
        entries.push_back({name, code});
        p += 5 + len;
    }
    return entries;
}

TEST(XmlEntityTable, MatchesTheFiguresOfTheReferenceSet) {
    int used = 0, total = 0, largestBucket = 0, longestName = 0, pairs = 0;
    uint32_t largestCode = 0;
    for (int b = 0; b < 130; ++b) {
        std::vector<TableEntry> entries = ReadBucket(CXmlDocument::XmlEntityTable[b]);
        if (!entries.empty()) ++used;
        total += int(entries.size());
        largestBucket = std::max(largestBucket, int(entries.size()));
        // Maps a name to the index where it was last seen in this bucket, which is how a second
        // spelling is recognised and its position checked.
        std::map<std::wstring, int> seen;
        for (size_t i = 0; i < entries.size(); ++i) {
            const TableEntry& e = entries[i];
            unsigned sum = 0;
            for (wchar_t c : e.name) sum += c;
            // A name's bucket is the sum of its units modulo 130. For "lt" that is 108 + 116 =
            // 224, so bucket 94. Both spellings of a pair are stored in lower case and therefore
            // share a bucket.
            EXPECT_EQ(int(sum % 130), b) << "entry in the wrong bucket";
            longestName = std::max(longestName, int(e.name.size()));
            largestCode = std::max(largestCode, e.code);
            if (seen.count(e.name)) {
                ++pairs;
                EXPECT_EQ(seen[e.name] + 1, int(i)) << "the two spellings must stand together";
            }
            seen[e.name] = int(i);
        }
    }
    // These totals change together with the table. With 64 names standing twice, 253 entries make
    // 189 distinct names.
    EXPECT_EQ(total, 253);
    EXPECT_EQ(used, 93);
    EXPECT_EQ(130 - used, 37);
    EXPECT_EQ(largestBucket, 6);
    EXPECT_EQ(longestName, 8);
    EXPECT_EQ(largestCode, 9830u);
    EXPECT_EQ(pairs, 64);
}

// Passing -1 as the length decodes the whole string up to its terminator.
std::wstring Decode(const std::wstring& text, int flags = 0) {
    return CXmlDocument::UnescapeText(text.c_str(), -1, flags);
}

TEST(XmlEntityTable, NamedReferencesDecodeToTheirCodePoints) {
    struct Case {
        const wchar_t* reference;
        uint32_t code;
    } cases[] = {
        {L"&nbsp;", 160},    {L"&yuml;", 255},    {L"&Yuml;", 376},    {L"&YUML;", 376},
        {L"&oslash;", 248},  {L"&Oslash;", 216},  {L"&OSLASH;", 216},  {L"&alpha;", 945},
        {L"&ALPHA;", 913},   {L"&darr;", 8595},   {L"&dArr;", 8659},   {L"&Darr;", 8659},
        {L"&prime;", 8242},  {L"&Prime;", 8243},  {L"&dagger;", 8224}, {L"&Dagger;", 8225},
        {L"&sigmaf;", 962},  {L"&thetasym;", 977}, {L"&euro;", 8364},  {L"&diams;", 9830},
        {L"&apos;", 39},     {L"&Amp;", 38},      {L"&fnof;", 402},    {L"&loz;", 9674},
        {L"&frac34;", 190},  {L"&there4;", 8756}, {L"&image;", 8465},  {L"&weierp;", 8472},
    };
    // The codes listed here all lie below 0x10000, so one wchar_t holds each expected result.
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.reference), std::wstring(1, wchar_t(c.code))) << testing::PrintToString(std::wstring(c.reference));
}

TEST(XmlEntityTable, EveryCasePairDecodesBothWays) {
    // Each name that stands twice: written without capitals it gives the
    // second entry, any other spelling the first (capitalised) one.
    int checked = 0;
    for (int b = 0; b < 130; ++b) {
        std::vector<TableEntry> entries = ReadBucket(CXmlDocument::XmlEntityTable[b]);
        for (size_t i = 0; i + 1 < entries.size(); ++i) {
            // Comparing neighbours is enough because the two spellings of a name must stand next
            // to each other.
            if (entries[i].name != entries[i + 1].name) continue;
            std::wstring lower = entries[i].name, upper = lower;
            // Only a to z are shifted, so digits in a name such as "frac34" would stay as they
            // are.
            for (wchar_t& c : upper) c = (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c;
            EXPECT_EQ(Decode(L"&" + lower + L";"), std::wstring(1, wchar_t(entries[i + 1].code)));
            EXPECT_EQ(Decode(L"&" + upper + L";"), std::wstring(1, wchar_t(entries[i].code)));
            ++checked;
        }
    }
    // Guards against a loop that finds no pairs and so passes without checking anything.
    EXPECT_EQ(checked, 64);
}

// The keep flag spares an ampersand only where it begins something shaped like a reference:
// "&copy;" stays, while "&;", "&a b;" and an unterminated "&abc" have theirs escaped. Without the
// flag, "&amp;" becomes "&amp;amp;". Quotes and apostrophes are escaped only under the attribute
// flag.
TEST(XmlEscape, EscapeTextByClassAndFlags) {
    const int keep = XML_NODE_KEEP_REFERENCES, attr = XML_NODE_ATTRIBUTE_ESCAPING;
    struct Case {
        const wchar_t* text;
        int flags;
        const wchar_t* expected;
    } cases[] = {
        {L"a<b & c>d", 0, L"a&lt;b &amp; c&gt;d"},
        {L"say \"hi\" 'x'", 0, L"say \"hi\" 'x'"},
        {L"say \"hi\" 'x'", attr, L"say &quot;hi&quot; &apos;x&apos;"},
        {L"\"&'<>", attr, L"&quot;&amp;&apos;&lt;&gt;"},
        {L"&amp;", 0, L"&amp;amp;"},
        {L"&amp; &#60; &#x3c; &copy;", keep, L"&amp; &#60; &#x3c; &copy;"},
        {L"& b", keep, L"&amp; b"},
        {L"&;", keep, L"&amp;;"},
        {L"&a b;", keep, L"&amp;a b;"},
        {L"x&abc", keep, L"x&amp;abc"},
        {L"&#60;\"", keep | attr, L"&#60;&quot;"},
        {L"<&>", 0xFFFF & ~(keep | attr), L"&lt;&amp;&gt;"},  // other bits ignored
        {L"", 0, L""},
        {L"\x00e9\x4e2d", attr, L"\x00e9\x4e2d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CXmlDocument::EscapeText(c.text, c.flags), c.expected)
            << testing::PrintToString(std::wstring(c.text)) << " flags " << c.flags;
    // Null text gives an empty string, as empty text does.
    EXPECT_EQ(CXmlDocument::EscapeText(nullptr, 0), L"");
}

// What cannot be decoded stays as written, including "&#0;", unknown names and references without
// a semicolon. Decimal digits are read up to the first other character and the rest is dropped up
// to the semicolon, so "&#12abc;" gives unit 12. In "a&&lt;" the first ampersand is plain text and
// the second begins the reference.
TEST(XmlEscape, UnescapeTextReferences) {
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"&lt;&#60;&#x3C;&#X3c;&AMP;", L"<<<<&"},
        {L"&#0;", L"&#0;"},
        {L"&bogus;", L"&bogus;"},
        {L"&amp", L"&amp"},
        {L"&abcdefghij;", L"&abcdefghij;"},  // ten letters: no reference
        {L"&#12abc;x", L"\x000c" L"x"},
        {L"&#128512;", L"\xD83D\xDE00"},
        {L"&#x1F600;", L"\xD83D\xDE00"},
        {L"a&&lt;", L"a&<"},
        {L"&;", L"&;"},
        {L"&l\x00e9;", L"&l\x00e9;"},
        {L"plain", L"plain"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.text), c.expected) << testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(CXmlDocument::UnescapeText(nullptr, -1, 0), L"");
}

// A number that names no character is kept as its text, in text and in
// attribute values alike; the last characters of Unicode still decode.
TEST(XmlEscape, NumericReferencesNamingNoCharacterStayText) {
    // The cases sit on both sides of each limit: 0xD7FF and 0xE000 decode while the surrogates
    // between them do not, and 0x10FFFF decodes while 0x110000 (1114112) does not.
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"&#x110000;", L"&#x110000;"},
        {L"&#1114112;", L"&#1114112;"},
        {L"&#xD800;", L"&#xD800;"},
        {L"&#xDFFF;", L"&#xDFFF;"},
        {L"&#55296;", L"&#55296;"},
        {L"&#-1;", L"&#-1;"},
        {L"&#x-1;", L"&#x-1;"},
        {L"&#99999999999;", L"&#99999999999;"},
        {L"&#x10FFFF;", L"\xDBFF\xDFFF"},
        {L"&#x1F600;", L"\xD83D\xDE00"},
        {L"&#xD7FF;&#xE000;", L"\xD7FF\xE000"},
        {L"a&#xD800;&lt;", L"a&#xD800;<"},  // decoding goes on after it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.text), c.expected) << testing::PrintToString(std::wstring(c.text));
        // The same text serves as attribute value and as content. This works because no case
        // contains a double quote or a bare "<", which would change the markup.
        CXmlDocument doc(L"<r v=\"" + std::wstring(c.text) + L"\">" + c.text + L"</r>");
        // The find makes "r" the current element, which the attribute and data reads below depend
        // on.
        ASSERT_TRUE(doc.FindNextElement(L"r"));
        EXPECT_EQ(doc.GetAttribute(L"v"), c.expected);
        EXPECT_EQ(doc.GetElementData(doc.m_elementIndex), c.expected);
    }
}

TEST(XmlEscape, UnescapeTextStopsAtTheGivenLength) {
    const wchar_t* text = L"a&lt;b&amp;c";
    // Six units cover "a&lt;b", so the limit counts source units and not decoded ones.
    EXPECT_EQ(CXmlDocument::UnescapeText(text, 6, 0), L"a<b");
    EXPECT_EQ(CXmlDocument::UnescapeText(text, 9, 0), L"a<b&am");  // reference cut off: text
    // Zero is a real length here, unlike -1, and yields nothing.
    EXPECT_EQ(CXmlDocument::UnescapeText(text, 0, 0), L"");
}

// Trimming strips the ends and leaves inner runs alone; collapsing turns an inner run into one
// space and also drops whitespace at the ends. Both act on literal whitespace only, so a space
// written as "&#32;" survives either flag.
TEST(XmlEscape, UnescapeTextWhitespaceFlags) {
    const int trim = XML_DOC_TRIM_WHITESPACE, collapse = XML_DOC_COLLAPSE_WHITESPACE;
    struct Case {
        const wchar_t* text;
        int flags;
        const wchar_t* expected;
    } cases[] = {
        {L"  a  b  ", trim, L"a  b"},
        {L"  a \t\r\n b  ", collapse, L"a b"},
        {L"  a \t\r\n b  ", collapse | trim, L"a b"},
        {L"  a  b  ", 0, L"  a  b  "},
        {L" \t\r\n ", trim, L""},
        {L" \t\r\n ", collapse, L""},
        {L"&#32;x", trim, L" x"},
        {L"&#32;x", collapse, L" x"},
        {L"x&#32;", trim, L"x "},
        {L" &lt; ", trim, L"<"},
        {L"a\n", trim, L"a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.text, c.flags), c.expected)
            << testing::PrintToString(std::wstring(c.text)) << " flags " << c.flags;
}

// Code points up to 0xFFFF take one unit and higher ones a surrogate pair. For 0x1F600,
// subtracting 0x10000 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give D83D
// DE00.
TEST(XmlEscape, EncodeUtf16MeasuresAndWrites) {
    struct Case {
        uint32_t code;
        std::wstring units;
    } cases[] = {
        {0x41, L"A"},
        {0xFFFF, std::wstring(1, wchar_t(0xFFFF))},
        {0x10000, L"\xD800\xDC00"},
        {0x1F600, L"\xD83D\xDE00"},
        {0x10FFFF, L"\xDBFF\xDFFF"},
    };
    for (const Case& c : cases) {
        // Starting from 3 instead of 0 shows that the call adds to the count it is given. With a
        // null buffer it measures without writing.
        int measured = 3;
        CXmlDocument::EncodeUtf16(c.code, nullptr, measured);
        EXPECT_EQ(measured, 3 + int(c.units.size()));
        wchar_t buffer[4] = {L'x', 0, 0, 0};
        // The count is also the position to write at, so the units must land after the "x", which
        // has to remain untouched.
        int count = 1;
        CXmlDocument::EncodeUtf16(c.code, buffer, count);
        EXPECT_EQ(count, 1 + int(c.units.size()));
        EXPECT_EQ(std::wstring(buffer + 1, count - 1), c.units);
        EXPECT_EQ(buffer[0], L'x');
    }
}

}  // namespace
