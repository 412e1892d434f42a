// The result report: a run of empty elements, one per event, and its
// rendering as readable sentences.
#include "XmlDocument.h"

namespace {

// Text attribute name chosen by the event flags.
const wchar_t* TextAttribute(int flags) {
    // The tests run in this order, so with several flags set the first match wins. With none of
    // the three set, the text is stored as a tag name.
    if (flags & XML_EVENT_TYPE) return L"type";
    if (flags & XML_EVENT_ENCODING) return L"encoding";
    if (flags & XML_EVENT_MSG) return L"msg";
    return L"tagname";
}

// Number attribute name, or null when the number is not written.
const wchar_t* NumberAttribute(int flags, int number) {
    // A flagged number is written whatever its value, even -1. Only the unflagged case treats -1
    // as "no number", so an offset of 0 is still written.
    if (flags & XML_EVENT_N) return L"n";
    if (flags & XML_EVENT_COUNT) return L"count";
    if (flags & XML_EVENT_LENGTH) return L"length";
    return number != -1 ? L"offset" : nullptr;
}

// The value is escaped for use inside double quotes, since the report is parsed again later and a
// raw quote in a message would end the attribute early. The name goes in as it is.
void AppendAttribute(std::wstring& out, const wchar_t* name, const std::wstring& value) {
    out += L' ';
    out += name;
    out += L"=\"";
    out += CXmlDocument::EscapeText(value, XML_NODE_ATTRIBUTE_ESCAPING);
    out += L'"';
}
}  // namespace

// Adds one event to the report or, with the update flag, changes one already there. With no flags,
// name lone_end_tag, text b, number 12 and number2 -1, it appends <lone_end_tag tagname="b"
// offset="12"/>.
void AddReportEvent(std::wstring& report, XmlTextArg name, XmlTextArg text, int eventFlags,
                    int number, int number2) {
    // The size is tested before the event is added, so the last accepted event may carry the
    // report past the cap. From then on new events and updates are both dropped.
    if (int(report.size()) > XML_REPORT_CAP || name.IsEmpty())
        return;
    if (eventFlags & XML_EVENT_UPDATE) {
        // Set the attributes on the first event of that name; none, nothing set.
        CXmlDocument events(report);
        // The report has just been parsed, so the search starts before its first element and stops
        // at the earliest event of that name.
        if (!events.FindNextElement(name))
            return;
        if (!text.IsNull())
            events.SetAttribute(TextAttribute(eventFlags), text);
        if (const wchar_t* numberName = NumberAttribute(eventFlags, number))
            events.SetIntAttribute(numberName, number);
        if (number2 != -1)
            events.SetIntAttribute(L"offset2", number2);
        // The attributes were changed in the parsed copy only; the caller's string has to be
        // replaced with its text.
        report = events.GetDocumentText();
        return;
    }
    // A new event goes at the end of the report, exactly as an element added
    // after the last one with its attributes set; built directly so that
    // an event does not re-parse the report.
    std::wstring event = L"<";
    // The name is not escaped, so callers must pass a valid element name or the report no longer
    // parses as a run of elements.
    event += name.text;
    if (!text.IsNull())
        AppendAttribute(event, TextAttribute(eventFlags), text.text);
    if (const wchar_t* numberName = NumberAttribute(eventFlags, number))
        AppendAttribute(event, numberName, std::to_wstring(number));
    // As with an unflagged number, -1 stands for "not given" and leaves the attribute out.
    if (number2 != -1)
        AppendAttribute(event, L"offset2", std::to_wstring(number2));
    event += L"/>";
    report += event;
}

namespace {
// Tells the events that describe a fault in the markup from those about files and encodings.
// DescribeReport gives a sentence to only the first of them, so a name added to Sentence for a new
// markup fault belongs here too.
bool IsParseEvent(const std::wstring& name) {
    static const wchar_t* const kParseEvents[] = {
        L"root_has_sibling", L"no_root_element", L"lone_end_tag", L"unended_start_tag",
        L"first_tag_syntax", L"exclamation_tag_syntax", L"doctype_tag_syntax",
        L"comment_tag_syntax", L"cdata_section_syntax", L"unterminated_tag_syntax"};
    for (const wchar_t* e : kParseEvents)
        if (name == e) return true;
    return false;
}

// The sentence of the current event of a parsed report.
std::wstring Sentence(const std::wstring& name, const CXmlDocument& events) {
    // Reads from the element that events is positioned on, so the caller must not move it before
    // the sentence is built.
    auto attr = [&](const wchar_t* a) { return events.GetAttribute(a); };
    const std::wstring offset = attr(L"offset");
    if (name == L"root_has_sibling") return L"root element has sibling";
    if (name == L"no_root_element") return L"no root element";
    if (name == L"lone_end_tag") return L"lone end tag '" + attr(L"tagname") + L"' at offset " + offset;
    if (name == L"unended_start_tag")
        return L"start tag '" + attr(L"tagname") + L"' at offset " + offset +
               L" expecting end tag at offset " + attr(L"offset2");
    // Shared opening of the five "expecting" sentences below; unterminated_tag_syntax has wording
    // of its own and uses the offset alone.
    const std::wstring syntax = L"tag syntax error at offset " + offset;
    if (name == L"first_tag_syntax") return syntax + L" expecting tag name / ! or ?";
    if (name == L"exclamation_tag_syntax") return syntax + L" expecting 'DOCTYPE' [ or -";
    if (name == L"doctype_tag_syntax") return syntax + L" expecting markup declaration";
    if (name == L"comment_tag_syntax") return syntax + L" expecting - to begin comment";
    if (name == L"cdata_section_syntax") return syntax + L" expecting 'CDATA'";
    if (name == L"unterminated_tag_syntax") return L"unterminated tag at offset " + offset;
    if (name == L"file_error") return attr(L"msg");
    if (name == L"bom") return L"BOM +";
    if (name == L"read" || name == L"write" || name == L"converted_to" || name == L"converted_from") {
        // The two conversion events are worded to read on from each other: a converted_from of
        // length 10 ends in "length 10 to", while a converted_to begins with "to ".
        std::wstring s = name == L"converted_to" ? L"to " : L"";
        const std::wstring encoding = attr(L"encoding");
        if (!encoding.empty()) s += encoding + L" ";
        s += L"length " + attr(L"length");
        if (name == L"converted_from") s += L" to";
        return s;
    }
    if (name == L"nulls_removed") return L"removed " + attr(L"count") + L" nulls";
    if (name == L"conversion_loss") return L"(chars lost in conversion!)";
    if (name == L"utf8_detection") return L"(used UTF-8 detection)";
    if (name == L"endian_swap") return L"endian swap";
    if (name == L"truncation_error") return L"encoding " + attr(L"encoding") + L" adjustment error";
    // An unknown name yields an empty sentence, which DescribeReport skips without adding a space.
    return std::wstring();
}
}  // namespace

// Parses the report into a separate document and walks that, so the position in this document
// stays where it was. Sentences come out in event order, joined by single spaces.
std::wstring CXmlDocument::DescribeReport() const {
    std::wstring result;
    if (m_reportText.empty())
        return result;
    CXmlDocument events(m_reportText);
    bool parseEventDescribed = false;
    while (events.FindNextElement(L"")) {
        const std::wstring name = events.GetNodeName();
        if (IsParseEvent(name)) {
            // Later markup faults are passed over, while other events are still described:
            // lone_end_tag, bom, root_has_sibling gives the end tag sentence and then "BOM +".
            if (parseEventDescribed)
                continue;
            parseEventDescribed = true;
        }
        const std::wstring sentence = Sentence(name, events);
        if (sentence.empty())
            continue;
        if (!result.empty())
            result += L' ';
        result += sentence;
    }
    return result;
}
