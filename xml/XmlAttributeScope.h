#pragma once
// Where the attributes of an element's start tag, or of the current
// processing instruction, may be read or written. A quote the parser does not
// take as one (no "=" before it) would let an attribute scan run past the
// tag's end into a later tag; reads and edits stay inside these bounds.
#include "XmlDocument.h"
#include "XmlParser.h"
#include "XmlRecordIndex.h"

struct XmlAttributeScope {
    bool onElement = false;  // a start tag, not a processing instruction
    bool emptyTag = false;   // the parser read the tag as ended by "/>"
    int tagStart = 0;
    int tagEnd = 0;          // after the tag's last unit
    int tagClose = 0;        // where the tag's ">", "/>" or "?>" begins
};

// False when record index is no element under the current node kind and the
// current node is no processing instruction of it: there is nothing to read.
// Otherwise fills scope and puts the cursor on the first unit after "<" or
// "<?", its attribute scan ending at the tag's end. Inline: every attribute
// read starts here.
inline bool XmlPlaceOnAttributes(const CXmlDocument& doc, int index, XmlTokenCursor& cursor, XmlAttributeScope& scope) {
    if (XmlIsLiveElement(doc, index) && doc.m_nodeKind == XML_TYPE_ELEMENT) {
        const XmlElementRecord& e = doc.Record(index);
        const std::wstring& text = doc.GetDocumentText();
        scope.onElement = true;
        scope.tagStart = e.start;
        scope.tagEnd = e.start + e.StartTagLength();
        scope.tagClose = scope.tagEnd - 1;
        scope.emptyTag = e.IsStartTagOnly() && !(e.flags & XML_REC_NO_END_TAG) && text[size_t(scope.tagClose) - 1] == L'/';
        if (scope.emptyTag)
            --scope.tagClose;
        cursor.nextIndex = e.start + 1;
    } else if (index == doc.m_elementIndex && doc.m_nodeLength != 0 && doc.m_nodeKind == XML_TYPE_PI) {
        scope.onElement = false;
        scope.emptyTag = false;
        scope.tagStart = doc.m_nodeStart;
        scope.tagEnd = doc.m_nodeStart + doc.m_nodeLength;
        scope.tagClose = scope.tagEnd - 2;
        cursor.nextIndex = scope.tagStart + 2;
    } else {
        return false;
    }
    cursor.attrScanEnd = scope.tagEnd;
    return true;
}
