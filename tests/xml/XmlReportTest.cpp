/*
 * Checks the event report, a wide string of small empty XML elements, from writing to reading.
 * AddReportEvent appends an event or updates an existing one, and the tests call it directly on
 * plain strings to pin down attribute names, escaping and the size cap. Parsing a text fills the
 * same kind of report in m_reportText, which DescribeReport turns into a readable sentence. The
 * sentence tests therefore feed it either by parsing faulty text or by assigning a report by hand.
 */
#include "XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlReport, EventAttributesFollowTheFlags) {
    struct Case {
        const wchar_t* name; const wchar_t* text; int flags; int number; int number2;
        const wchar_t* want;
    };
    // With flags 0 the text becomes tagname and the number becomes offset, and a null text or a
    // number of -1 is left out. Flags pick other attribute names: with XML_EVENT_N the 5 is
    // written as n instead of offset.
    const Case cases[] = {
        {L"bom", nullptr, 0, -1, -1, L"<bom/>"},
        {L"lone_end_tag", L"b", 0, 3, -1, L"<lone_end_tag tagname=\"b\" offset=\"3\"/>"},
        {L"x", L"t", XML_EVENT_TYPE, 3, 9, L"<x type=\"t\" offset=\"3\" offset2=\"9\"/>"},
        {L"read", L"UTF-8", XML_EVENT_ENCODING | XML_EVENT_LENGTH, 120, -1,
         L"<read encoding=\"UTF-8\" length=\"120\"/>"},
        {L"file_error", L"Access is denied.", XML_EVENT_MSG | XML_EVENT_N, 5, -1,
         L"<file_error msg=\"Access is denied.\" n=\"5\"/>"},
        // With a number flag the number is written even when it is -1.
        {L"nulls_removed", nullptr, XML_EVENT_COUNT, -1, -1, L"<nulls_removed count=\"-1\"/>"},
        {L"x", L"a\"&<", 0, -1, -1, L"<x tagname=\"a&quot;&amp;&lt;\"/>"},
    };
    for (const Case& c : cases) {
        // Starting from an existing event shows that new ones are appended and earlier content is
        // kept.
        std::wstring report = L"<first/>";
        AddReportEvent(report, c.name, c.text, c.flags, c.number, c.number2);
        EXPECT_EQ(L"<first/>" + std::wstring(c.want), report);
    }
}

TEST(XmlReport, UpdateSetsAttributesOnTheFirstEventOfThatName) {
    std::wstring report = L"<bom/><read encoding=\"UTF-8\" length=\"12\"/><read length=\"1\"/>";
    // The null text leaves encoding alone, so only length changes, from 12 to 120. The second read
    // event keeps its 1.
    AddReportEvent(report, L"read", nullptr, XML_EVENT_LENGTH | XML_EVENT_UPDATE, 120, -1);
    EXPECT_EQ(L"<bom/><read encoding=\"UTF-8\" length=\"120\"/><read length=\"1\"/>", report);
    // Without a number flag, -1 leaves length at 120, while the 4 adds an offset2 attribute the
    // event did not have before.
    AddReportEvent(report, L"read", L"UTF-16", XML_EVENT_ENCODING | XML_EVENT_UPDATE, -1, 4);
    EXPECT_EQ(L"<bom/><read encoding=\"UTF-16\" length=\"120\" offset2=\"4\"/><read length=\"1\"/>", report);
    const std::wstring before = report;
    AddReportEvent(report, L"write", L"UTF-8", XML_EVENT_ENCODING | XML_EVENT_UPDATE, -1, -1);
    EXPECT_EQ(before, report);  // no such event: nothing set
}

TEST(XmlReport, CapStopsEventsOnceReached) {
    std::wstring report;
    int added = 0;
    // An event is still accepted at 999 units or fewer, and the loop relies on that to end. Events
    // with one-digit offsets take 38 units and those with two digits 39, so 25 events make 965 and
    // the 26th brings the report to 1004.
    while (report.size() <= 999) {
        AddReportEvent(report, L"lone_end_tag", L"b", 0, added, -1);
        ++added;
    }
    const std::wstring full = report;
    // The event that crossed the limit is complete.
    EXPECT_EQ(L"/>", full.substr(full.size() - 2));
    // Even an event as short as this one is dropped once the limit has been passed.
    AddReportEvent(report, L"bom", nullptr, 0, -1, -1);
    EXPECT_EQ(full, report);

    // Parsing with many faults keeps the report near the cap, syntax errors included.
    for (const wchar_t* fault : {L"</x>", L"< x>", L"<a>"}) {
        std::wstring text = L"<r>";
        for (int i = 0; i < 2000; ++i) text += fault;
        text += L"</r>";
        CXmlDocument doc(text);
        EXPECT_GT(doc.m_reportText.size(), 900u) << std::wstring(fault).c_str();
        // The upper bound leaves room for the event that crosses the limit, since it is written
        // whole.
        EXPECT_LT(doc.m_reportText.size(), 1100u) << std::wstring(fault).c_str();
    }
}

// Offsets count from 0. In the second row, 3 is the '<' of the b tag and 7 is the slash of the
// closing a tag. The row with both a lone end tag and an unclosed a reports just the first fault.
// A bad declaration inside a DOCTYPE is reported at the start of the DOCTYPE, 0, not at its own
// offset 13.
TEST(XmlReport, DescribesOnlyTheFirstParseEvent) {
    struct Case { const wchar_t* text; const wchar_t* sentence; };
    const Case cases[] = {
        {L"<a/>", L""},
        {L"<a><b></a>", L"start tag 'b' at offset 3 expecting end tag at offset 7"},
        {L"<a/><b/>", L"root element has sibling"},
        {L"hello", L"no root element"},
        {L"<r></x><a></r>", L"lone end tag 'x' at offset 3"},
        {L"<x></a\"&b></x>", L"lone end tag 'a\"&b' at offset 3"},
        {L"< a/><r/>", L"tag syntax error at offset 0 expecting tag name / ! or ?"},
        {L"<r><!x></r>", L"tag syntax error at offset 3 expecting 'DOCTYPE' [ or -"},
        {L"<!DOCTYPE r [<!x]><r/>", L"tag syntax error at offset 0 expecting markup declaration"},
        {L"<r><!-x></r>", L"tag syntax error at offset 3 expecting - to begin comment"},
        {L"<r><![x></r>", L"tag syntax error at offset 3 expecting 'CDATA'"},
        {L"<r/><!--", L"unterminated tag at offset 4"},
    };
    for (const Case& c : cases) {
        CXmlDocument doc(c.text);
        EXPECT_EQ(std::wstring(c.sentence), doc.DescribeReport()) << std::wstring(c.text).c_str();
    }
}

// Phrases are joined by spaces in report order, and an unknown event adds nothing. In the last row
// the second parse event is dropped, but the read event between the two is still described.
TEST(XmlReport, DescribesEveryFileEvent) {
    struct Case { const wchar_t* report; const wchar_t* sentence; };
    const Case cases[] = {
        {L"<bom/><read encoding=\"UTF-8\" length=\"120\"/>", L"BOM + UTF-8 length 120"},
        {L"<converted_from encoding=\"UTF-16\" length=\"8\"/>", L"UTF-16 length 8 to"},
        {L"<converted_to encoding=\"UTF-8\" length=\"5\"/>", L"to UTF-8 length 5"},
        {L"<write length=\"7\"/>", L"length 7"},
        {L"<nulls_removed count=\"3\"/><endian_swap/>", L"removed 3 nulls endian swap"},
        {L"<file_error msg=\"Access &amp; denied\" n=\"5\"/>", L"Access & denied"},
        {L"<conversion_loss/><utf8_detection/>", L"(chars lost in conversion!) (used UTF-8 detection)"},
        {L"<truncation_error encoding=\"UTF-8\"/>", L"encoding UTF-8 adjustment error"},
        {L"<something_else/>", L""},
        {L"<no_root_element/><read length=\"0\"/><root_has_sibling/>", L"no root element length 0"},
    };
    for (const Case& c : cases) {
        CXmlDocument doc;
        // Assigning the report directly covers file events without reading or writing a file.
        doc.m_reportText = c.report;
        EXPECT_EQ(std::wstring(c.sentence), doc.DescribeReport()) << std::wstring(c.report).c_str();
    }
}

}  // namespace
