// Parse time against document size for well-formed input. Prints the time per
// character at each size and its ratio to the smallest size measured in the
// same run: a ratio near 1 at every size means the parse grows linearly.
// "--small" runs two small sizes once each, so the benchmark cannot rot.
#include "XmlDocument.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A document shaped like the module's own: nested elements with attributes,
// escaped text, comments and CDATA, about `chars` characters long.
std::wstring MakeDocument(size_t chars) {
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<root type=\"3\">\r\n";
    for (int i = 0; text.size() < chars; ++i) {
        const std::wstring n = std::to_wstring(i);
        text += L"  <info id=\"" + n + L"\" total=\"100\" finished='" + n + L"'>\r\n";
        text += L"    <text lang=\"en\">copying file " + n + L" &amp; more &lt;x&gt;</text>\r\n";
        text += L"    <!-- row " + n + L" --><data><![CDATA[raw <" + n + L">]]></data>\r\n";
        text += L"    <btn id=\"1\" default=\"0\"/><btn id=\"2\" default=\"1\"/>\r\n  </info>\r\n";
    }
    text += L"</root>\r\n";
    return text;
}

double SecondsPerParse(const std::wstring& text, int minRuns, double minSeconds, bool& ok) {
    using clock = std::chrono::steady_clock;
    CXmlDocument doc;
    int runs = 0;
    const auto start = clock::now();
    double elapsed = 0;
    do {
        ok = doc.SetDocumentText(text) && ok;
        ++runs;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (runs < minRuns || elapsed < minSeconds);
    return elapsed / runs;
}

}  // namespace

int main(int argc, char** argv) {
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    const std::vector<size_t> sizes = small
        ? std::vector<size_t>{16u << 10, 64u << 10}
        : std::vector<size_t>{64u << 10, 256u << 10, 1u << 20, 4u << 20, 16u << 20};
    const int minRuns = small ? 1 : 3;
    const double minSeconds = small ? 0.0 : 0.5;

    std::printf("%12s %12s %14s %10s\n", "characters", "ms/parse", "ns/character", "ratio");
    double baseline = 0;
    bool ok = true;
    for (size_t size : sizes) {
        const std::wstring text = MakeDocument(size);
        const double seconds = SecondsPerParse(text, minRuns, minSeconds, ok);
        const double perChar = seconds * 1e9 / double(text.size());
        if (baseline == 0) baseline = perChar;
        std::printf("%12u %12.3f %14.2f %10.2f\n", unsigned(text.size()), seconds * 1e3, perChar,
                    perChar / baseline);
    }
    if (!ok) {
        std::printf("a generated document did not parse as well formed\n");
        return 1;
    }
    return 0;
}
