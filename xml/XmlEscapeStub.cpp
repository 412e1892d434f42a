// Temporary minimal escaping until the full reference handling lands.
#include "XmlDocument.h"

std::wstring CXmlDocument::EscapeText(XmlTextArg text, int nodeFlags) {
    std::wstring out;
    const bool attr = (nodeFlags & XML_NODE_ATTRIBUTE_ESCAPING) != 0;
    // A null text skips the loop and gives an empty string.
    for (const wchar_t* p = text.text; p && *p; ++p) {
        switch (*p) {
            case L'<': out += L"&lt;"; break;
            case L'&': out += L"&amp;"; break;
            case L'>': out += L"&gt;"; break;
            // Quotes are replaced only under the attribute flag; in element text they pass
            // unchanged.
            case L'"': out += attr ? L"&quot;" : L"\""; break;
            case L'\'': out += attr ? L"&apos;" : L"'"; break;
            default: out += *p;
        }
    }
    return out;
}

std::wstring CXmlDocument::UnescapeText(const wchar_t* text, int length, int) {
    static const struct { const wchar_t* ref; wchar_t c; } refs[] = {
        {L"&lt;", L'<'}, {L"&amp;", L'&'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}};
    // A negative length means the text ends at its terminator; otherwise exactly that many units
    // are taken.
    std::wstring in = length < 0 ? std::wstring(text) : std::wstring(text, size_t(length));
    std::wstring out;
    for (size_t i = 0; i < in.size(); ++i) {
        bool done = false;
        for (const auto& r : refs) {
            const size_t n = wcslen(r.ref);
            // Moving i past the whole reference keeps decoded output from being decoded again:
            // "&amp;lt;" becomes "&lt;", not "<".
            if (in.compare(i, n, r.ref) == 0) { out += r.c; i += n - 1; done = true; break; }
        }
        // Numeric or other named references match no entry and stay as written.
        if (!done) out += in[i];
    }
    return out;
}
