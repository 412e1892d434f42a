// Read-file mode as a window on the file: it reads what LoadFile reads, in
// every mark and encoding, with refills that drop what was read.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>

#include "XmlFileStream.h"
#include "XmlFileTestSupport.h"

namespace {
class XmlFileReadMode : public testing::Test {
protected:
    void SetUp() override { dir = XmlTestFolder(L"lv_xmlread"); }
    std::wstring Path(const wchar_t* name) const { return dir + name; }
    std::wstring dir;
};

// What LoadFile reads and what read-file mode reads, side by side; the
// read-file document is closed afterwards.
struct BothReads {
    std::wstring loaded, streamed, report;
    bool opened = false, closed = false;
};
BothReads ReadBoth(const std::wstring& path) {
    BothReads r;
    CXmlDocument whole;
    whole.LoadFile(path);
    r.loaded = ReadInDocumentOrder(whole);
    CXmlDocument window;
    r.opened = window.OpenReadFile(path);
    r.streamed = ReadInDocumentOrder(window);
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
    const char* declared;  // null: no declaration
    const char* mark;      // byte-order mark written first, or ""
    int unitSize;          // 1 for byte files
    bool bigEndian;
    bool textFirst;        // no declaration and text before the first "<"
};
const Form kForms[] = {
    {nullptr, "", 1, false, false},           {nullptr, "", 1, false, true},
    {"UTF-8", "", 1, false, false},           {nullptr, "\xEF\xBB\xBF", 1, false, false},
    {"ISO-8859-1", "", 1, false, false},      {"windows-1252", "", 1, false, false},
    {"shift_jis", "", 1, false, false},       {"gb2312", "", 1, false, false},
    {"big5", "", 1, false, false},            {"euc-kr", "", 1, false, false},
    {"euc-jp", "", 1, false, false},          {"gb18030", "", 1, false, false},
    {"koi8-r", "", 1, false, false},          {"utf-7", "", 1, false, false},
    {nullptr, "\xFF\xFE", 2, false, false},   {nullptr, "\xFE\xFF", 2, true, false},
    {"UTF-16", "", 2, false, false},          {"UTF-16", "", 2, true, false},
    {"UTF-32", "", 4, false, false},          {"utf-32be", "", 4, true, false},
};

// A random document of random bytes between well-formed markup: byte files
// get high bytes that may or may not spell characters (UTF-7 files base64
// runs), wide files random units with lone surrogates.
class RandomFile {
public:
    RandomFile(unsigned seed, const Form& form) : rng_(seed), form_(form) {}

    std::string Make() {
        std::wstring head;
        if (form_.declared)
            head = L"<?xml version=\"1.0\" encoding=\"" + Wide(form_.declared) + L"\"?>\r\n";
        out_.clear();
        if (form_.textFirst)
            Text(40);
        Emit(head);
        const size_t target = 1000 + rng_() % 24000;
        Emit(L"<r n=\"1\">");
        while (Size() < target) Element(1);
        Emit(L"</r>\r\n");
        return form_.mark + out_;
    }

private:
    static std::wstring Wide(const char* s) { return std::wstring(s, s + strlen(s)); }
    size_t Size() const { return out_.size() / size_t(form_.unitSize); }
    int Pick(int n) { return int(rng_() % unsigned(n)); }

    void Emit(const std::wstring& markup) {
        out_ += form_.unitSize == 1 ? std::string(markup.begin(), markup.end())
                                    : WideUnits(markup, form_.unitSize, form_.bigEndian);
    }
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
        if (strcmp(form_.declared ? form_.declared : "", "utf-7") == 0) {
            // Base64 runs of characters that are no markup.
            std::wstring units;
            for (int i = Pick(30); i >= 0; --i) units += wchar_t(0x80 + Pick(0xD780));
            char run[512];
            const int n = WideCharToMultiByte(65000, 0, units.data(), int(units.size()), run, sizeof run, nullptr,
                                              nullptr);
            out_.append(run, size_t(n));
            return;
        }
        for (int i = Pick(7); i >= 0; --i) out_ += char(0x80 + Pick(0x80));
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
    std::string out_;
};

TEST_F(XmlFileReadMode, SeededRandomFilesReadAlikeInBothModes) {
    const std::wstring path = Path(L"random.xml");
    int files = 0;
    for (unsigned seed = 1; seed <= 100; ++seed) {
        for (const Form& form : kForms) {
            // Pages the system cannot convert fail to read in both modes.
            if (form.declared && form.unitSize == 1) {
                const std::wstring name(form.declared, form.declared + strlen(form.declared));
                if (!IsValidCodePage(UINT(CXmlDocument::CharsetToCodePage(name)))) {
                    if (seed == 1) printf("skipped: %s\n", form.declared);
                    continue;
                }
            }
            RandomFile file(seed * 977 + unsigned(&form - kForms), form);
            WriteBytes(path, file.Make());
            const BothReads r = ReadBoth(path);
            ++files;
            ASSERT_TRUE(r.opened && r.closed) << "seed " << seed << " form " << (&form - kForms) << r.report;
            ASSERT_EQ(FirstDifference(r.loaded, r.streamed), L"") << "seed " << seed << " form " << (&form - kForms);
        }
    }
    EXPECT_GE(files, 1500);
}
}  // namespace
