// Document core: construction, copying, setting the text, well-formedness
// and record bookkeeping.
#include "XmlDocument.h"
#include "XmlFileStream.h"
#include "XmlParser.h"

#include <utility>

// The null text still goes through ParseText, which creates record 0, so the other methods find a
// store and a position even in an empty document.
CXmlDocument::CXmlDocument() {
    InitMembers();
    SetDocumentText(XmlTextArg());
}

CXmlDocument::CXmlDocument(int flags) : CXmlDocument() {
    // Set after the empty parse on purpose: with a file mode flag already in place,
    // SetDocumentText would return early and leave no record 0.
    m_docFlags = uint32_t(flags);
}

CXmlDocument::CXmlDocument(XmlTextArg text) {
    InitMembers();
    SetDocumentText(text);
}

CXmlDocument::CXmlDocument(const CXmlDocument& other) {
    // The assignment writes through m_store and m_bookmarks, so both objects must exist first.
    InitMembers();
    *this = other;
    // A source in a file mode copies nothing; run the empty parse so the copy
    // still has a store and a position.
    if (m_store->capacity == 0)
        SetDocumentText(XmlTextArg());
}

CXmlDocument::CXmlDocument(CXmlDocument&& other) : CXmlDocument() {
    *this = std::move(other);
}

CXmlDocument::~CXmlDocument() {
    // The document owns its stream. Only CloseFile commits: a document
    // destroyed in a file mode (an exception unwinding, say) abandons it and
    // leaves the target as it was.
    if (m_fileStream != nullptr) {
        m_fileStream->Abandon();
        delete m_fileStream;
        m_fileStream = nullptr;
    }
}

void CXmlDocument::InitMembers() {
    m_fileStream = nullptr;
    m_bookmarks.reset(new XmlBookmarks);
    m_store.reset(new XmlElementStore);
    m_docFlags = 0;
}

CXmlDocument& CXmlDocument::operator=(const CXmlDocument& other) {
    // In a file mode on either side the assignment is skipped without any signal, and the target
    // keeps its content.
    if (&other == this || InFileMode() || other.InFileMode())
        return *this;
    m_parentIndex = other.m_parentIndex;
    m_elementIndex = other.m_elementIndex;
    m_childIndex = other.m_childIndex;
    m_nextFreeIndex = other.m_nextFreeIndex;
    m_releasedHead = other.m_releasedHead;
    m_nodeKind = other.m_nodeKind;
    m_nodeStart = other.m_nodeStart;
    m_nodeLength = other.m_nodeLength;
    m_docText = other.m_docText;
    // The target advances its own version instead of taking the source's, whose number could match
    // a cache entry made for the target's previous text.
    ++m_textVersion;
    m_reportText = other.m_reportText;
    m_docFlags = other.m_docFlags;
    // Indexes from m_nextFreeIndex on have not been handed out, so the count stops there.
    m_store->CopyFrom(*other.m_store, other.m_nextFreeIndex);
    m_bookmarks->CopyFrom(*other.m_bookmarks);
    return *this;
}

CXmlDocument& CXmlDocument::operator=(CXmlDocument&& other) {
    // Each of these cases meets the same test in the copy assignment and leaves both documents
    // unchanged.
    if (&other == this || InFileMode() || other.InFileMode())
        return *this = static_cast<const CXmlDocument&>(other);
    std::swap(m_parentIndex, other.m_parentIndex);
    std::swap(m_elementIndex, other.m_elementIndex);
    std::swap(m_childIndex, other.m_childIndex);
    std::swap(m_nextFreeIndex, other.m_nextFreeIndex);
    std::swap(m_releasedHead, other.m_releasedHead);
    std::swap(m_nodeKind, other.m_nodeKind);
    std::swap(m_nodeStart, other.m_nodeStart);
    std::swap(m_nodeLength, other.m_nodeLength);
    m_docText.swap(other.m_docText);
    // The attribute cache holds offsets into the text: it goes with it.
    std::swap(m_textVersion, other.m_textVersion);
    std::swap(m_attributeCache, other.m_attributeCache);
    m_reportText.swap(other.m_reportText);
    std::swap(m_docFlags, other.m_docFlags);
    m_store.swap(other.m_store);
    m_bookmarks.swap(other.m_bookmarks);
    return *this;
}

bool CXmlDocument::SetDocumentText(XmlTextArg text) {
    // False here means refused with the text untouched; further down the same value means the text
    // is not well-formed.
    if (InFileMode())
        return false;
    if (text.IsNull()) {
        m_docText.clear();
        // A null text also gives back the record memory, which ParseText then allocates anew at
        // minimum size. An empty string keeps the capacity for reuse.
        m_store->Release();
    } else {
        m_docText = text.text;
    }
    m_reportText.clear();
    return ParseText();
}

bool CXmlDocument::SetDocumentText(const std::wstring& text) {
    if (InFileMode())
        return false;
    m_docText = text;
    m_reportText.clear();
    return ParseText();
}

bool CXmlDocument::CheckWellFormed() const {
    if (m_docFlags & XML_DOC_WRITE_FILE)
        return true;
    // Without capacity there is no record 0 to look at.
    if (m_store->capacity == 0)
        return (m_docFlags & XML_DOC_READ_FILE) != 0;
    const XmlElementRecord& root = m_store->At(0);
    // Record 0 stands for the whole document, above the top-level elements, and this flag tells of
    // a fault somewhere below it.
    if (root.flags & XML_REC_ILL_FORMED_BELOW)
        return false;
    if (m_docFlags & XML_DOC_READ_FILE)
        return true;
    // Exactly one top-level element: both "" and "<a/><b/>" give false. Index 0 can mean "none"
    // because record 0 is never a child.
    return root.firstChild != 0 && m_store->At(root.firstChild).nextSibling == 0;
}

bool CXmlDocument::ReserveRecords(int count) {
    // Zero asks for growth by half, as TakeRecord does when the store is full: 100 records in use
    // give 150. Growing can move the last segment, so a record reference held across this call may
    // have to be fetched again.
    if (count == 0)
        count = m_nextFreeIndex + m_nextFreeIndex / 2;
    if (m_store->capacity < count)
        m_store->Grow(count);
    return true;
}

bool CXmlDocument::ParseText() {
    ++m_textVersion;
    RewindPosition();
    // Bookmarks hold record indexes, and the parse numbers the records afresh.
    m_bookmarks->DeleteAll();
    const int length = int(m_docText.size());
    m_nextFreeIndex = 1;
    // A first guess of one record per 64 characters: 6400 characters reserve 108. The added 8
    // ensures that record 0 exists for an empty text too; TakeRecord grows the store if the guess
    // is too low.
    ReserveRecords(length / 64 + 8);
    // Indexes on the old released list are about to be handed out again from 1 upwards, so the
    // list must not survive.
    m_releasedHead = 0;
    m_store->At(0).Clear();
    if (length != 0) {
        // In read-file mode the stream refills the text as the scan ends it.
        XmlTokenCursor cursor(m_docText, m_docFlags, (m_docFlags & XML_DOC_READ_FILE) ? m_fileStream : nullptr);
        const int first = BuildTree(0, cursor);
        // The size is read again because in read-file mode the stream may have refilled the text
        // during the scan, making the earlier length stale.
        m_store->At(0).length = int(m_docText.size());
        if (first == 0) {
            AddReportEvent(m_reportText, L"no_root_element", XmlTextArg(), 0, -1, -1);
        } else {
            m_store->At(0).firstChild = first;
            // Only recorded here; the false result comes from CheckWellFormed, which tests the
            // same link. An empty text returns false as well, but without a report event.
            if (m_store->At(first).nextSibling != 0)
                AddReportEvent(m_reportText, L"root_has_sibling", XmlTextArg(), 0, -1, -1);
        }
    }
    RewindPosition();
    return CheckWellFormed();
}
