// The encoding a document declares: in its XML declaration, or in the
// Content-Type meta element of an HTML page's head.
#include "XmlDocument.h"
#include "XmlParser.h"

namespace {
// The raw value of an attribute of the tag at [start, start + length), or
// empty; the cursor reads names case-blind.
std::wstring TagAttribute(const wchar_t* text, int start, int length, int nameOffset, const wchar_t* name) {
    XmlTokenCursor cursor(text, XML_DOC_IGNORE_CASE, nullptr);
    cursor.nextIndex = start + nameOffset;
    cursor.attrScanEnd = start + length;
    return cursor.FindAttribute(name, 0, nullptr) ? cursor.TokenText() : std::wstring();
}

// The token after "charset" "=" in a Content-Type value.
std::wstring CharsetOfContent(const std::wstring& content) {
    XmlTokenCursor cursor(content, XML_DOC_IGNORE_CASE, nullptr);
    int matched = 0;  // 1 after "charset", 2 after its "="
    while (cursor.NextToken()) {
        if (matched == 2)
            return cursor.TokenText();
        if (matched == 1 && cursor.TokenLength() == 1 && *cursor.TokenPointer() == L'=')
            matched = 2;
        else
            matched = cursor.TokenMatches(L"charset") ? 1 : 0;
    }
    return std::wstring();
}
}  // namespace

std::wstring CXmlDocument::GetDeclaredEncoding(XmlTextArg text) {
    if (text.IsEmpty())
        return std::wstring();
    XmlTokenCursor cursor(text, XML_DOC_IGNORE_CASE, nullptr);
    XmlNodeSpan span;
    bool inHtml = false;
    for (;;) {
        span.eventText.clear();
        const int type = cursor.ScanNode(span);
        if (type == XML_TYPE_END || type == XML_TYPE_ERROR)
            return std::wstring();
        if (type == XML_TYPE_PI && span.start == 0 && cursor.TokenMatches(L"xml"))
            return TagAttribute(text.text, span.start, span.length, 2, L"encoding");
        if (type == XML_TYPE_ELEMENT) {
            if (!inHtml) {
                if (!cursor.TokenMatches(L"html"))
                    return std::wstring();
                inHtml = true;
            } else if (cursor.TokenMatches(L"meta")) {
                const std::wstring equiv = TagAttribute(text.text, span.start, span.length, 1, L"http-equiv");
                if (XmlCompareNames(equiv.c_str(), L"Content-Type", 13, true) == 0)
                    return CharsetOfContent(TagAttribute(text.text, span.start, span.length, 1, L"content"));
            }
        } else if (type == XML_TYPE_END_TAG && inHtml && cursor.TokenMatches(L"head")) {
            return std::wstring();
        }
    }
}
