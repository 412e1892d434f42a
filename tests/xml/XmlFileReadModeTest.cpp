// Read-file mode as a window on the file: it reads what LoadFile reads, in
// every mark and encoding, with refills that drop what was read.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <random>
#include <set>

#include "XmlFileStream.h"
#include "XmlFileTestSupport.h"
#include "XmlTextConverter.h"

namespace {
class XmlFileReadMode : public testing::Test {
protected:
    void SetUp() override { dir = XmlTestFolder(L"lv_xmlread"); }
    std::wstring Path(const wchar_t* name) const { return dir + name; }
    std::wstring dir;
};

std::wstring ReadNodesWithDepths(CXmlDocument& doc) { return ReadNodesInOrder(doc, true); }
// Damaged markup nests differently when read as a stream (an unended
// element keeps what follows it): the nodes come in the same order all the same.
std::wstring ReadNodesFlat(CXmlDocument& doc) { return ReadNodesInOrder(doc, false); }

// What LoadFile reads and what read-file mode reads, side by side; the
// read-file document is closed afterwards.
struct BothReads {
    std::wstring loaded, streamed, report;
    bool opened = false, closed = false;
};
BothReads ReadBoth(const std::wstring& path, std::wstring (*read)(CXmlDocument&) = ReadInDocumentOrder) {
    BothReads r;
    CXmlDocument whole;
    whole.LoadFile(path);
    r.loaded = read(whole);
    CXmlDocument window;
    r.opened = window.OpenReadFile(path);
    r.streamed = read(window);
    r.report = window.m_reportText;
    r.closed = window.CloseFile();
    return r;
}

// The lines where two readings part, or "" when they agree.
std::wstring FirstDifference(const std::wstring& a, const std::wstring& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size())
        return L"";
    const size_t line = a.rfind(L'\n', i) == std::wstring::npos ? 0 : a.rfind(L'\n', i) + 1;
    return L"loaded: " + a.substr(line, 200) + L"\nstreamed: " + b.substr(line, 200);
}

// Bytes of a text in UTF-16 or UTF-32 units of either order.
std::string WideUnits(const std::wstring& text, int unitSize, bool bigEndian) {
    std::string bytes;
    auto put = [&](uint32_t unit) {
        for (int i = 0; i < unitSize; ++i) {
            const int shift = 8 * (bigEndian ? unitSize - 1 - i : i);
            bytes += char((unit >> shift) & 0xFF);
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (unitSize == 4 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        put(c);
    }
    return bytes;
}

// One way a file can say (or not say) how it is encoded.
struct Form {
    std::wstring declared;  // empty: no declaration
    const char* mark;       // byte-order mark written first, or ""
    int unitSize;           // 1 for byte files
    bool bigEndian;
    bool textFirst;         // no declaration and text before the first "<"
};

// Every mark and unit form, then a declaration of each byte code page of
// the charset table that the system converts.
std::vector<Form> AllForms() {
    std::vector<Form> forms = {
        {L"", "", 1, false, false},          {L"", "", 1, false, true},        {L"", "\xEF\xBB\xBF", 1, false, false},
        {L"", "\xFF\xFE", 2, false, false},  {L"", "\xFE\xFF", 2, true, false},  {L"UTF-16", "", 2, false, false},
        {L"UTF-16", "", 2, true, false},     {L"UTF-32", "", 4, false, false}, {L"utf-32be", "", 4, true, false},
    };
    std::set<int> pages;
    for (const std::wstring& name : CharsetTableNames()) {
        const int page = CXmlDocument::CharsetToCodePage(name);
        if (XmlTextConverter::UnitBytes(name) == 1 && IsValidCodePage(UINT(page)) && pages.insert(page).second)
            forms.push_back({name, "", 1, false, false});
    }
    return forms;
}

// Markup that damages a document wherever it lands.
const wchar_t* const kDamage[] = {
    L"<a>", L"</a>", L"<b k='1'>", L"</b>", L"<", L">", L"<!--", L"-->", L"<![CDATA[", L"]]>", L"</",
    L"<?p ", L"?>", L"'", L"\"", L"=", L"</zz>", L"<a", L"/>", L"&amp;", L"<!D", L"text ",
};

// A random document of random bytes between well-formed markup: byte files
// get high bytes that may or may not spell characters (UTF-7 files base64
// runs), wide files random units with lone surrogates. Besides whole, a file
// can be damaged by random markup, carry runs of null units anywhere (inside
// characters too) or end anywhere, with a last character cut short.
class RandomFile {
public:
    RandomFile(unsigned seed, const Form& form) : rng_(seed), form_(form) {
        // Seven-bit pages read a high byte as the ASCII character below it:
        // such bytes are kept to letters.
        wchar_t c = 0;
        const int page = CXmlDocument::CharsetToCodePage(form.declared);
        sevenBit_ = page > 0 && MultiByteToWideChar(UINT(page), 0, "\xBC", 1, &c, 1) == 1 && c == L'<';
    }

    enum Variant { kWhole, kDamaged, kNulls, kCut, kVariants };

    std::string Make(int variant = kWhole) {
        std::wstring head;
        if (!form_.declared.empty())
            head = L"<?xml version=\"1.0\" encoding=\"" + form_.declared + L"\"?>\r\n";
        out_.clear();
        if (form_.textFirst || (variant != kWhole && Pick(3) == 0))
            Text(40);
        Emit(head);
        const size_t target = 1000 + rng_() % 24000;
        Emit(L"<r n=\"1\">");
        while (Size() < target) Element(1);
        Emit(L"</r>\r\n");
        const int u = form_.unitSize;
        auto anywhere = [&]() { return size_t(Pick(int(Size()))) * size_t(u); };
        if (variant == kDamaged) {
            for (int n = Pick(8); n >= 0; --n)
                out_.insert(anywhere(), Units(kDamage[Pick(int(sizeof kDamage / sizeof *kDamage))]));
        } else if (variant == kNulls) {
            // In byte files also between the bytes of one character.
            for (int n = Pick(12); n >= 0; --n)
                out_.insert(anywhere(), std::string(size_t(u) * size_t(1 + Pick(Pick(8) == 0 ? 6000 : 4)), '\0'));
        } else if (variant == kCut) {
            out_.resize(out_.size() / 2 + size_t(Pick(int(Size() / 2 + 1))) * size_t(u));
            static const char* const cutBytes[] = {"\xE4\xB8", "\xC3", "\xF0\x9F\x98", "\x82", ""};
            if (u == 1)
                out_ += cutBytes[Pick(5)];
            else if (Pick(2) == 0)
                out_ += std::string(size_t(1 + Pick(u - 1)), '<');  // part of a unit
            else
                out_ += WideUnits(L"\xD83D", u, form_.bigEndian).substr(0, size_t(Pick(2) * u));
        }
        return form_.mark + out_;
    }

private:
    size_t Size() const { return out_.size() / size_t(form_.unitSize); }
    int Pick(int n) { return int(rng_() % unsigned(n)); }

    std::string Units(const std::wstring& markup) const {
        return form_.unitSize == 1 ? std::string(markup.begin(), markup.end())
                                   : WideUnits(markup, form_.unitSize, form_.bigEndian);
    }
    void Emit(const std::wstring& markup) { out_ += Units(markup); }
    void Text(int maxPieces) {
        for (int i = Pick(maxPieces); i >= 0; --i) {
            switch (Pick(6)) {
            case 0: Emit(L" word"); break;
            case 1: Emit(L"&amp;&#x4E2D;"); break;
            case 2: Emit(L"\r\n  "); break;
            default: Raw(); break;
            }
        }
    }
    // Units no markup is made of.
    void Raw() {
        if (form_.unitSize > 1) {
            std::wstring units;
            for (int i = Pick(8); i >= 0; --i) {
                wchar_t c = wchar_t(0x80 + Pick(0xFF80));
                if (c == 0xFEFF || c == 0xFFFE) c = L'x';
                units += c;
            }
            Emit(units);
            return;
        }
        if (CXmlDocument::CharsetToCodePage(form_.declared) == 65000) {
            // Base64 runs of characters that are no markup.
            std::wstring units;
            for (int i = Pick(30); i >= 0; --i) units += wchar_t(0x80 + Pick(0xD780));
            char run[512];
            const int n = WideCharToMultiByte(65000, 0, units.data(), int(units.size()), run, sizeof run, nullptr,
                                              nullptr);
            out_.append(run, size_t(n));
            return;
        }
        for (int i = Pick(7); i >= 0; --i) out_ += char(sevenBit_ ? 0xC1 + Pick(26) : 0x80 + Pick(0x80));
        // Two letters end any sequence the bytes began, so that the markup
        // after them stays markup in every page (both reads would otherwise
        // see ill-formed markup, which a streamed read nests differently).
        out_ += "zz";
    }
    void Element(int depth) {
        static const wchar_t* const names[] = {L"a", L"item", L"x:y", L"n-1", L"b"};
        const std::wstring name = names[Pick(5)];
        Emit(L"<" + name);
        for (int i = Pick(3); i > 0; --i) {
            Emit(L" k" + std::to_wstring(i) + L"=\"v");
            Raw();
            Emit(L"\"");
        }
        switch (Pick(depth < 4 ? 5 : 3)) {
        case 0: Emit(L"/>"); return;
        case 1: Emit(L">"); Text(6); break;
        case 2: Emit(L"><![CDATA["); Raw(); Emit(L"]]>"); Text(2); break;
        default:
            Emit(L">");
            for (int i = Pick(6); i >= 0; --i) {
                if (Pick(3) == 0) Text(3);
                if (Pick(5) == 0) Emit(L"<!-- c -->");
                Element(depth + 1);
            }
        }
        Emit(L"</" + name + L">");
    }

    std::mt19937 rng_;
    Form form_;
    bool sevenBit_;
    std::string out_;
};

// Every file, whole, damaged, null-bearing or cut, reads alike element by
// element (whole files) and node by node.
TEST_F(XmlFileReadMode, SeededRandomFilesReadAlikeInBothModes) {
    const std::wstring path = Path(L"random.xml");
    const std::vector<Form> forms = AllForms();
    EXPECT_GT(forms.size(), size_t(60));
    const unsigned files = 4800;
    for (unsigned i = 0; i < files; ++i) {
        const Form& form = forms[i % forms.size()];
        const int variant = int(i / forms.size()) % RandomFile::kVariants;
        RandomFile file(i * 977 + 1, form);
        WriteBytes(path, file.Make(variant));
        const std::string what = "file " + std::to_string(i) + " variant " + std::to_string(variant) +
                                 " declaring " + std::string(form.declared.begin(), form.declared.end());
        if (variant == RandomFile::kWhole) {
            const BothReads r = ReadBoth(path);
            ASSERT_TRUE(r.opened && r.closed) << what << " " << r.report;
            ASSERT_EQ(FirstDifference(r.loaded, r.streamed), L"") << what;
        }
        const BothReads r = ReadBoth(path, variant == RandomFile::kWhole ? ReadNodesWithDepths : ReadNodesFlat);
        ASSERT_TRUE(r.opened && r.closed) << what << " " << r.report;
        ASSERT_EQ(FirstDifference(r.loaded, r.streamed), L"") << what;
    }
    printf("%u files in %u forms read alike\n", files, unsigned(forms.size()));
}
}  // namespace

namespace {
// «<r><a>», 40,000 bytes that are not UTF-8, then «</a><e/></r>»: the
// reading goes on to <e>; a block whose bytes are all held back grows until
// it can be cut.
TEST_F(XmlFileReadMode, BlocksOfHeldBackBytesReadOnToTheEnd) {
    WriteBytes(Path(L"tiny.xml"), "\xE4\xB8\xAD\xF0\x9F\x98\x80<r/>");
    XmlFileStream stream;
    stream.streamFlags = XML_DOC_READ_FILE;
    ASSERT_TRUE(stream.Open(Path(L"tiny.xml")));
    std::wstring text;
    stream.docText = &text;
    for (const wchar_t* expected : {L"\x4E2D", L"\xD83D\xDE00", L"<r", L"/>"}) {
        stream.blockBytes = 2;
        ASSERT_TRUE(stream.ReadText(text));
        EXPECT_EQ(expected, text);
    }
    EXPECT_FALSE(stream.failed);

    for (const char* junk : {"\xFF", "\xE4\xB8", "\xF0\x9F\x98", "\xC3", "\x80"}) {
        std::string bytes = "<r><a>";
        while (bytes.size() < 40006) bytes += junk;
        bytes += "</a><e/></r>";
        WriteBytes(Path(L"held.xml"), bytes);
        CXmlDocument doc;
        ASSERT_TRUE(doc.OpenReadFile(Path(L"held.xml"))) << doc.m_reportText;
        ASSERT_TRUE(doc.FindNextElement(L"r") && doc.EnterElement());
        ASSERT_TRUE(doc.FindNextElement(L"a"));
        EXPECT_GT(doc.GetElementData(doc.m_elementIndex).size(), size_t(10000));
        EXPECT_TRUE(doc.FindNextElement(L"e")) << doc.m_reportText;
        EXPECT_FALSE(doc.FindNextElement(L""));
        EXPECT_EQ(L"<none>", EventAttribute(doc.m_reportText, L"truncation_error", L"encoding"));
        EXPECT_TRUE(doc.CheckWellFormed());
        EXPECT_TRUE(doc.CloseFile()) << doc.m_reportText;
    }
}

// A file whose last character is cut short is read as a whole read reads
// it, everything before the cut character, whether the cut falls in the first
// block or in a later one; the cut is reported.
TEST_F(XmlFileReadMode, AFileCutInsideItsLastCharacterReadsAsAWholeRead) {
    std::string body = "<r>";
    for (int i = 0; body.size() < 50000; ++i) body += "<e>" + std::to_string(i) + "</e>";
    std::string wide("\xFF\xFE", 2);
    for (char c : body) wide += std::string(1, c) + '\0';
    const struct { std::string bytes; const wchar_t* encoding; } cases[] = {
        {"<r>ab\xE4\xB8", L"UTF-8"},
        {body + "\xE4\xB8", L"UTF-8"},
        {body + "</r>\xE4\xB8", L"UTF-8"},
        {"<?xml version=\"1.0\" encoding=\"shift_jis\"?>" + body + "\x82", L"shift_jis"},
        {std::string("\xFF\xFE<\0r\0>\0a", 7), L"UTF-16LE"},
        {wide + "<", L"UTF-16LE"},
        {wide + std::string("\x3D\xD8", 2), L"UTF-16LE"},  // a high surrogate alone
        {std::string("<\0\0\0r\0\0\0>\0\0\0a\0", 14), L"utf-32le"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        WriteBytes(Path(L"cut.xml"), c.bytes);
        const BothReads r = ReadBoth(Path(L"cut.xml"), ReadNodesFlat);
        EXPECT_TRUE(r.opened && r.closed) << r.report;
        EXPECT_EQ(FirstDifference(r.loaded, r.streamed), L"");
        EXPECT_GT(r.loaded.size(), size_t(2));
        EXPECT_EQ(c.encoding, EventAttribute(r.report, L"truncation_error", L"encoding")) << r.report;
    }
}

// Files whose last refill brings no text (a construct left open, then only
// nulls; an odd last byte in UTF-16), an undeclared text-first file that is
// not UTF-8 however UTF-8 its later blocks look, and a character split by a
// null at a block's end: read node by node as a whole read reads them.
TEST_F(XmlFileReadMode, RefillsReadOnAsAWholeReadDoes) {
    std::string elements;
    for (int i = 0; elements.size() < 30000; ++i) elements += "<e k='" + std::to_string(i) + "'>t</e>\r\n";
    std::string wide("\xFF\xFE", 2);
    for (char c : "<r>" + elements + "</r>tail") wide += std::string(1, c) + '\0';
    const std::string nulls(5000, '\0');
    const struct {
        const char* what;
        std::string bytes;
        const wchar_t* expected;  // in the walk, or null
    } cases[] = {
        {"a comment never closed, then nulls", "<r>" + elements + "</r><!-- never closed" + nulls, L"never closed"},
        {"text, then nulls", "<r>" + elements + "</r>tail text" + nulls, L"tail text"},
        {"an odd last byte", wide + "x", L"tail"},
        {"text first, not UTF-8", "text first <r><a>caf\xE9</a>" + elements + "<n>\xC3\xA9\xE4\xB8\xAD</n></r>",
         L"[\xC3\xA9\xE4\xB8\xAD]"},
        {"a null inside a held-back character", "<r>" + std::string(16377, 'a') + std::string("O\xE4\0\xB8\xAD</r>", 9),
         L"aO\x4E2D]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path(L"refill.xml"), c.bytes);
        const BothReads r = ReadBoth(Path(L"refill.xml"), ReadNodesWithDepths);
        EXPECT_TRUE(r.opened && r.closed) << r.report;
        EXPECT_EQ(FirstDifference(r.loaded, r.streamed), L"");
        EXPECT_NE(std::wstring::npos, r.streamed.find(c.expected)) << r.streamed.substr(r.streamed.size() - 200);
    }
}

// Element data that spans many refills comes whole, gathered raw across
// them, while the window stays a few blocks; the text before the element
// and its content are dropped as the reading passes.
TEST_F(XmlFileReadMode, ElementDataSpansRefillsInASmallWindow) {
    std::wstring content, expected;
    for (int i = 0; content.size() < 300000; ++i) {
        const std::wstring n = std::to_wstring(i);
        content += L"t" + n + L" &amp; \x4E2D<![CDATA[<" + n + L">]]><!-- c -->";
        expected += L"t" + n + L" & \x4E2D<" + n + L">";
    }
    std::wstring before;
    while (before.size() < 100000) before += L"<i>p</i>";
    const std::wstring text = L"<r><pre>" + before + L"</pre><big k='v'>" + content +
                              L"</big><plain>" + std::wstring(70000, L'x') + L"</plain><after/></r>";
    std::string bytes;
    for (wchar_t c : text) {
        char utf8[4];
        bytes.append(utf8, size_t(WideCharToMultiByte(CP_UTF8, 0, &c, 1, utf8, 4, nullptr, nullptr)));
    }
    WriteBytes(Path(L"big.xml"), bytes);
    CXmlDocument doc;
    ASSERT_TRUE(doc.OpenReadFile(Path(L"big.xml")));
    ASSERT_TRUE(doc.FindNextElement(L"r") && doc.EnterElement());
    ASSERT_TRUE(doc.FindNextElement(L"big"));
    EXPECT_LT(doc.GetDocumentText().size(), size_t(40000)) << "the first element was dropped as it passed";
    const std::wstring data = doc.GetElementData(doc.m_elementIndex);
    EXPECT_TRUE(data == expected) << data.size() << " " << expected.size();
    EXPECT_LT(doc.GetDocumentText().size(), size_t(40000)) << "the content was gathered, not kept";
    // The element is still current: its attributes and data read again.
    EXPECT_EQ(L"v", doc.GetAttribute(L"k"));
    EXPECT_TRUE(doc.GetElementData(doc.m_elementIndex) == expected);
    EXPECT_EQ(L"/r/big", doc.BuildElementPath(doc.m_elementIndex));
    // One text node larger than a block stays whole in the window.
    ASSERT_TRUE(doc.FindNextElement(L"plain"));
    EXPECT_TRUE(doc.GetElementData(doc.m_elementIndex) == std::wstring(70000, L'x'));
    EXPECT_TRUE(doc.FindNextElement(L"after"));
    EXPECT_TRUE(doc.CloseFile());
}

// The stream itself: a refill drops the consumed text, gathers from the
// gather start, sizes the next block from what is left unconsumed, and
// doubles the basis only when more than half of the text is unconsumed.
TEST_F(XmlFileReadMode, RefillsGatherAcrossBlocks) {
    std::string bytes;
    for (int i = 0; bytes.size() < 100000; ++i) bytes += "<e>" + std::to_string(i) + "</e>";
    WriteBytes(Path(L"r.xml"), bytes);
    XmlFileStream stream;
    stream.streamFlags = XML_DOC_READ_FILE;
    ASSERT_TRUE(stream.Open(Path(L"r.xml")));
    std::wstring text;
    stream.docText = &text;
    stream.blockBytes = stream.blockBasis;
    ASSERT_TRUE(stream.ReadText(text));
    stream.SetGatherStart(100);
    for (int refill = 0; refill < 3; ++refill) {
        stream.consumed = int(text.size()) - 1000;
        ASSERT_TRUE(stream.ReadNextBlock());
        EXPECT_EQ(16384, stream.blockBasis);
        EXPECT_EQ(0, stream.gatherStart);
    }
    std::wstring gathered;
    const int from = stream.TakeGathered(gathered);
    gathered += text.substr(size_t(from), 500);
    EXPECT_TRUE(gathered == std::wstring(bytes.begin() + 100, bytes.begin() + long(100 + gathered.size())));
    EXPECT_EQ(-1, stream.gatherStart);
    // Nothing consumed: the basis doubles, but never past overflow.
    stream.consumed = 0;
    ASSERT_TRUE(stream.ReadNextBlock());
    EXPECT_EQ(32768, stream.blockBasis);
    stream.blockBasis = INT32_MAX / 4 + 1;
    ASSERT_TRUE(stream.ReadNextBlock());
    EXPECT_EQ(INT32_MAX / 4 + 1, stream.blockBasis);
    EXPECT_FALSE(stream.ReadNextBlock());  // the end of the file
}
}  // namespace

namespace {
// An unmarked, undeclared file that does not start with "<" is UTF-8 only
// when all of it is, in both read modes: a byte that is no UTF-8 late in the
// file makes the whole file ANSI, as a whole load reads it.
TEST_F(XmlFileReadMode, OneRuleDecidesTheEncodingInBothModes) {
    std::string valid = "caf\xC3\xA9 \xE5\xA4\x87\xE4\xBB\xBD <r>";
    for (int i = 0; valid.size() < 40000; ++i) valid += "<e>\xC3\xA9" + std::to_string(i) + "</e>";
    for (const std::string& bytes : {valid + "</r>", valid + "<late>\xE9</late></r>"}) {
        WriteBytes(Path(L"u.xml"), bytes);
        const BothReads r = ReadBoth(Path(L"u.xml"));
        EXPECT_TRUE(r.opened && r.closed);
        EXPECT_TRUE(r.loaded == r.streamed) << FirstDifference(r.loaded, r.streamed);
        EXPECT_EQ(bytes == valid + "</r>", r.loaded.find(L"[\xE9" L"0]") != std::wstring::npos);
    }
}
}  // namespace

namespace {
// Node iteration reads on through the file as the element finds do.
TEST_F(XmlFileReadMode, NodeIterationMatchesTheWholeLoad) {
    std::string bytes = "<?xml version=\"1.0\"?><!--c--><a k='1'>x &amp; y<b>skipped</b><![CDATA[z]]></x><?p q?>";
    while (bytes.size() < 40000) bytes += "<e>t</e>\r\n";
    bytes += "</a>";
    WriteBytes(Path(L"nodes.xml"), bytes);
    // Every node up to a, then inside it the texts, sections, instructions
    // and lone end tags (its elements skipped whole).
    auto iterate = [](CXmlDocument& doc) {
        std::wstring out;
        int type;
        auto note = [&]() {
            out += std::to_wstring(type) + L":" + doc.GetNodeName() + L"=" +
                   doc.GetElementData(doc.m_elementIndex).substr(0, 20) + L"\n";
        };
        while ((type = doc.FindNextNode(0)) != 0 && type != XML_TYPE_ELEMENT) note();
        if (type != XML_TYPE_ELEMENT || !doc.EnterElement())
            return out + L"no element";
        while ((type = doc.FindNextNode(XML_TYPE_TEXT | XML_TYPE_CDATA | XML_TYPE_PI | XML_TYPE_LONE_END_TAG)) != 0)
            note();
        return out;
    };
    CXmlDocument whole;
    whole.LoadFile(Path(L"nodes.xml"));  // a lone end tag: not well formed, still read
    CXmlDocument window;
    ASSERT_TRUE(window.OpenReadFile(Path(L"nodes.xml")));
    const std::wstring expected = iterate(whole), streamed = iterate(window);
    EXPECT_EQ(expected, streamed);
    EXPECT_NE(std::wstring::npos, streamed.find(L"128:x=x")) << "the lone end tag";
    // Faults read on the way are marked and reported as a whole parse does.
    EXPECT_FALSE(window.CheckWellFormed());
    EXPECT_EQ(L"x", EventAttribute(window.m_reportText, L"lone_end_tag", L"tagname")) << window.m_reportText;
}
}  // namespace

namespace {
// The walk without the depths: damaged markup nests differently when read
// as a stream (an unended element keeps its children), but every element
// comes in the same order with the same attributes and data.
std::wstring WithoutDepths(const std::wstring& walk) {
    std::wstring out;
    for (size_t line = 0; line < walk.size();) {
        const size_t space = walk.find(L' ', line), end = walk.find(L'\n', line);
        out += walk.substr(space + 1, end - space);
        line = end + 1;
    }
    return out;
}

TEST_F(XmlFileReadMode, DamagedMarkupReadsTheSameElementsInOrder) {
    static const char* const pieces[] = {
        "<a>", "</a>", "<b k='1'>", "</b>", "<c/>", "text ", "<!--", "-->", "<![CDATA[", "]]>", "<", ">",
        "&amp;", "</", "<?p ", "?>", "'", "\"", "=", "<d x=\"y>\">", "\xC3\xA9", "\r\n", "</zz>", "<a", "/>",
    };
    std::mt19937 rng(7);
    const std::wstring path = Path(L"damaged.xml");
    size_t elements = 0;
    for (int file = 0; file < 300; ++file) {
        std::string bytes = "<r>";
        const size_t size = 2000 + rng() % 40000;
        while (bytes.size() < size) bytes += pieces[rng() % (sizeof pieces / sizeof *pieces)];
        WriteBytes(path, bytes);
        const BothReads r = ReadBoth(path);
        ASSERT_TRUE(r.opened) << file;
        ASSERT_EQ(FirstDifference(WithoutDepths(r.loaded), WithoutDepths(r.streamed)), L"") << "file " << file;
        elements += size_t(std::count(r.loaded.begin(), r.loaded.end(), L'\n'));
    }
    EXPECT_GT(elements, size_t(50000));
}
}  // namespace

namespace {
// The units read before "tail", in hex.
std::wstring AroundRun(const std::wstring& walk) {
    const size_t tail = walk.find(L"tail");
    return tail == std::wstring::npos ? walk : walk.substr(tail < 30 ? 0 : tail - 30, 30);
}
std::string Units(const std::wstring& text) {
    std::string out;
    char unit[8];
    for (wchar_t c : text) {
        snprintf(unit, sizeof unit, "%04X ", unsigned(c));
        out += unit;
    }
    return out;
}

// Runs of invalid UTF-8 (with the letters among them) placed so that the
// first block's cut falls before, at every offset inside and after each run:
// both reads give the same data, and every letter of the run is kept.
TEST_F(XmlFileReadMode, InvalidUtf8ReadsAlikeAtEveryBlockCut) {
    std::string longRun;  // no place in it where the decoder starts afresh
    for (int i = 0; i < 150; ++i) longRun += i % 3 ? "\xE4\x41" : "\xE4\xE4";
    const std::string runs[] = {
        "\xF0\xE4\x41\xA0\xDF\xE4\xE4\x41\xF0\xE4\xC0",
        "\xE4\x41\xE4\x41\xE4\x41\xE4\x41\xE4\x41\xE4\x41",
        "\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\x41",
        "\xE4\xB8\xE4\xB8\xE4\xB8\xE4\xB8\xE4\xB8\xE4\xB8\x41\xE4\xB8",
        "\xED\xA0\x41\xED\xA0\x80\x42\xED\xBF\xBF\x43",
        "\xF4\x90\x80\x80\x41\xF0\x80\x80\x42\xE0\x80\x43\xC0\x80\x44\xC1\xBF",
        "\x80\x80\x41\xBF\xF8\x42\xFF\xFE\x43\xF5\x80\x80\x80\x44",
        "\xC3\x41\xC3\xA9\xF0\x9F\x98\x80\xF0\x9F\x98\x41\xE4\xB8\xAD\xE4\xB8",
        longRun,
    };
    const size_t block = 16384;
    const std::string head = "<r>";
    for (const std::string& run : runs) {
        std::string letters;
        for (char c : run)
            if (c >= 'A' && c <= 'Z') letters += c;
        for (size_t shift = 0; shift <= run.size() + 1; ++shift) {
            SCOPED_TRACE(testing::Message() << "run " << int(&run - runs) << ", cut " << shift
                                            << " bytes into it");
            const std::string padding(block - head.size() - shift, 'x');
            WriteBytes(Path(L"cut.xml"), head + padding + run + "tail</r>");
            const BothReads r = ReadBoth(Path(L"cut.xml"));
            EXPECT_TRUE(r.opened && r.closed) << r.report;
            EXPECT_EQ(Units(AroundRun(r.loaded)), Units(AroundRun(r.streamed)));
            std::wstring kept;
            for (wchar_t c : r.streamed)
                if (c >= L'A' && c <= L'Z') kept += c;
            EXPECT_EQ(std::wstring(letters.begin(), letters.end()), kept);
        }
    }
}
}  // namespace
