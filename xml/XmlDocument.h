#pragma once
// One XML document held as a single UTF-16 string plus an index of element
// records. Parsing fills the index without copying text; navigation moves a
// current position through it; edits replace ranges and shift the records.
#include <cstdint>
#include <memory>
#include <string>

// Document flags (m_docFlags).
enum : int {
    XML_DOC_UTF16LE_FILE = 0x01,
    XML_DOC_UTF8_BOM = 0x04,
    XML_DOC_IGNORE_CASE = 0x08,
    XML_DOC_READ_FILE = 0x10,
    XML_DOC_WRITE_FILE = 0x20,
    XML_DOC_APPEND_FILE = 0x40,
    XML_DOC_UTF16BE_FILE = 0x80,
    XML_DOC_TRIM_WHITESPACE = 0x100,
    XML_DOC_COLLAPSE_WHITESPACE = 0x200,
};

// Node types: what the scanner finds and what node iteration reports.
enum : int {
    XML_TYPE_END_TAG = 0,
    XML_TYPE_ELEMENT = 1,
    XML_TYPE_TEXT = 2,
    XML_TYPE_WHITESPACE = 4,
    XML_TYPE_CDATA = 8,
    XML_TYPE_PI = 16,
    XML_TYPE_COMMENT = 32,
    XML_TYPE_DOCTYPE = 64,
    XML_TYPE_LONE_END_TAG = 128,
    XML_TYPE_BAD_NODE = 0x8000,
    XML_TYPE_ERROR = -1,
    XML_TYPE_END = -2,
};

// Record flags (XmlElementRecord::flags, above the 16 depth bits).
enum : uint32_t {
    XML_REC_DEPTH_MASK = 0xFFFF,
    XML_REC_RELEASED = 0x20000,
    XML_REC_FIRST_CHILD = 0x80000,
    XML_REC_NO_END_TAG = 0x100000,
    XML_REC_ILL_FORMED = 0x200000,
    XML_REC_ILL_FORMED_BELOW = 0x800000,
};

// Node flags: how adding and setting operations write a node.
enum : int {
    XML_NODE_CDATA_VALUE = 0x01,
    XML_NODE_NO_LINE_BREAK = 0x02,
    XML_NODE_SPACE_SLASH = 0x04,
    XML_NODE_KEEP_REFERENCES = 0x08,
    XML_NODE_NO_END_TAG = 0x10,
    XML_NODE_ATTRIBUTE_ESCAPING = 0x100,
    XML_NODE_CONTENT = 0x1000,
    XML_NODE_BEFORE = 0x2000,
    XML_NODE_CHILD = 0x4000,
};

// Result report event flags (AddReportEvent).
enum : int {
    XML_EVENT_COUNT = 0x01,
    XML_EVENT_TYPE = 0x02,
    XML_EVENT_N = 0x04,
    XML_EVENT_ENCODING = 0x08,
    XML_EVENT_LENGTH = 0x10,
    XML_EVENT_UPDATE = 0x20,
    XML_EVENT_MSG = 0x40,
};

// Limits of the record's bit fields.
enum : int {
    XML_MAX_START_TAG_LENGTH = 0x3FFFFF,  // 22 bits
    XML_MAX_END_TAG_LENGTH = 0x3FF,       // 10 bits
    XML_MAX_DEPTH = 0xFFFF,               // 16 bits
};

// A report longer than this takes no more events.
enum : int { XML_REPORT_CAP = 999 };

// UTF-32 in the machine's byte order: no Windows code page, only the
// conversion code's own name for it.
enum : int { XML_CODEPAGE_UTF32 = 65005 };

// Byte-order marks, in the order they are tried; ended by an empty row.
struct XmlBomRow {
    const char* bytes;
    int length;
    const wchar_t* encoding;
    uint32_t docFlag;
};
extern const XmlBomRow XmlBomTable[];
// Code pages whose conversion from UTF-16 takes no used-default-char pointer.
bool XmlCodePageForbidsDefaultChar(int codePage);
// The charset table's buckets (for checking its figures).
const wchar_t* const* XmlCharsetBuckets(int* count);

// Every text argument: one pointer to a null-terminated UTF-16 text, or null
// for "no text". Read during the call only, never stored.
struct XmlTextArg {
    const wchar_t* text;
    XmlTextArg(const wchar_t* p = nullptr) : text(p) {}
    XmlTextArg(const std::wstring& s) : text(s.c_str()) {}
    bool IsNull() const { return text == nullptr; }
    bool IsEmpty() const { return text == nullptr || text[0] == 0; }
};

// One element: where it lies in the text and how it links to the others.
struct XmlElementRecord {
    int32_t start;        // offset of "<"
    int32_t length;       // "<" through the end tag's last character
    uint32_t tagLengths;  // start-tag length bits 0-21, end-tag length bits 22-31
    uint32_t flags;       // depth bits 0-15, XML_REC_ flags above
    int32_t parent;
    int32_t firstChild;
    int32_t nextSibling;  // in a released record: the next released record
    int32_t prevSibling;  // in the first child: the last sibling

    int StartTagLength() const { return int(tagLengths & 0x3FFFFF); }
    void SetStartTagLength(int n) { tagLengths = (tagLengths & ~0x3FFFFFu) | (uint32_t(n) & 0x3FFFFF); }
    void AddStartTagLength(int d) { SetStartTagLength(StartTagLength() + d); }
    int EndTagLength() const { return int(tagLengths >> 22); }
    void SetEndTagLength(int n) { tagLengths = (tagLengths & 0x3FFFFF) | ((uint32_t(n) & 0x3FF) << 22); }
    int Depth() const { return int(flags & XML_REC_DEPTH_MASK); }
    void SetDepth(int n) { flags = (uint32_t(n) & XML_REC_DEPTH_MASK) | (flags & ~uint32_t(XML_REC_DEPTH_MASK)); }
    int ContentStart() const { return start + StartTagLength(); }
    int ContentLength() const { return length - StartTagLength() - EndTagLength(); }
    int End() const { return start + length; }
    bool IsStartTagOnly() const { return StartTagLength() == length; }
    bool HasOneCharEndTag() const { return EndTagLength() == 1; }
    void Clear() { *this = XmlElementRecord(); }
};

// Segmented record array: record i lives in segment i >> 16, slot i & 0xFFFF.
// Full segments never move, so growth copies at most the last one.
struct XmlElementStore {
    enum { kSegmentRecords = 65536 };

    XmlElementRecord** segments = nullptr;
    int32_t capacity = 0;
    int32_t segmentSlots = 0;

    XmlElementStore() = default;
    XmlElementStore(const XmlElementStore&) = delete;
    XmlElementStore& operator=(const XmlElementStore&) = delete;
    ~XmlElementStore() { Release(); }

    XmlElementRecord& At(int index) { return segments[index >> 16][index & 0xFFFF]; }
    const XmlElementRecord& At(int index) const { return segments[index >> 16][index & 0xFFFF]; }
    int SegmentCount() const { return ((capacity - 1) >> 16) + 1; }
    void Grow(int newCapacity);
    void CopyFrom(const XmlElementStore& other, int count);
    void Release();
    // Frees the full segments kept for reuse (the module's unload does too).
    static void ReleasePool();
};

// Named saved positions: a null-terminated array of maps, each with its own
// bucket count; a bucket is an array of entries, the last slot marked.
struct XmlBookmarkEntry {
    std::wstring bookmarkName;
    int32_t targetIndex = 0;
    uint32_t entryFlags = 0;
};
enum : uint32_t {
    XML_BOOKMARK_ELEMENT = 0x01,
    XML_BOOKMARK_CHILD = 0x02,
    XML_BOOKMARK_IN_USE = 0x04,
    XML_BOOKMARK_LAST_SLOT = 0x08,
};
struct XmlBookmarkMap {
    int bucketCount = 0;
    XmlBookmarkEntry** buckets = nullptr;  // bucketCount pointers; null = empty bucket
};
struct XmlBookmarks {
    XmlBookmarkMap** maps = nullptr;  // null-terminated

    XmlBookmarks() = default;
    XmlBookmarks(const XmlBookmarks&) = delete;
    XmlBookmarks& operator=(const XmlBookmarks&) = delete;
    ~XmlBookmarks() { DeleteAll(); }

    // Frees every entry array, bucket array, map and the map array.
    void DeleteAll();
    // Re-creates each map of other with its bucket count, each bucket
    // compacted to the entries in use.
    void CopyFrom(const XmlBookmarks& other);
    // Map m, creating maps up to m with bucketCount buckets when missing.
    XmlBookmarkMap* GetMap(int m, int bucketCount, bool* created = nullptr);
};

struct XmlTokenCursor;
struct XmlNodeSpan;

// One attribute written plainly as name="value" (or with apostrophes).
struct XmlPlainPair {
    int32_t name;
    int32_t nameLength;
    int32_t value;
    int32_t valueLength;
};

// The plainly written attributes of the last tag read: each attribute read
// of the same tag goes on from where the one before stopped instead of
// scanning the tag again. Keyed by the tag's place and the text's version,
// which every change of the text advances.
struct XmlAttributeCache {
    enum { kMaxPairs = 16 };
    uint32_t version = 0;
    int32_t tagStart = -1;
    int32_t element = 0;  // the record whose start tag it is, 0 for an instruction
    int32_t next = 0;     // where the scan goes on
    int32_t state = 0;  // 1 more to read, 0 all read, -1 the rest is not plain
    int32_t count = 0;
    XmlPlainPair pairs[kMaxPairs];

    // As XmlTokenCursor::FindPlainAttribute on the cursor placed on that tag.
    int Find(uint32_t textVersion, int tag, int record, XmlTokenCursor& cursor, XmlTextArg name);
    // The pair of that name among those read: its number, -2 when all were
    // read and none has it, -1 when the rest is unknown.
    int Known(const wchar_t* text, XmlTextArg name, int length) const;
};
struct XmlPathQuery;
struct XmlFileStream;

// Adds one event element to a report text (see XmlReport.cpp).
void AddReportEvent(std::wstring& report, XmlTextArg name, XmlTextArg text, int eventFlags,
                    int number, int number2);

// Formats wide text with the C run-time's own formatter; the integer
// operations pass a small buffer and "%d" only.
int XmlFormat(wchar_t* buffer, const wchar_t* format, ...);

class CXmlDocument {
public:
    CXmlDocument();
    explicit CXmlDocument(int flags);
    CXmlDocument(XmlTextArg text);
    CXmlDocument(const wchar_t* text) : CXmlDocument(XmlTextArg(text)) {}
    CXmlDocument(const std::wstring& text) : CXmlDocument(XmlTextArg(text)) {}
    CXmlDocument(const CXmlDocument& other);
    // Moving swaps the two documents (the constructor leaves the source an
    // empty document); a document in a file mode keeps its stream and is
    // copied as the copy would.
    CXmlDocument(CXmlDocument&& other);
    ~CXmlDocument();
    CXmlDocument& operator=(const CXmlDocument& other);
    CXmlDocument& operator=(CXmlDocument&& other);

    // Document core.
    bool SetDocumentText(XmlTextArg text);
    // A string is copied whole, its length known: no scan for its end.
    bool SetDocumentText(const std::wstring& text);
    bool SetDocumentText(const wchar_t* text) { return SetDocumentText(XmlTextArg(text)); }
    const std::wstring& GetDocumentText() const { return m_docText; }
    bool CheckWellFormed() const;
    void InitMembers();
    void MoveTo(int parent, int element, int child) {
        m_parentIndex = parent;
        m_elementIndex = element;
        m_childIndex = child;
        m_nodeKind = element != 0 ? XML_TYPE_ELEMENT : 0;
        m_nodeStart = 0;
        m_nodeLength = 0;
    }
    void RewindPosition() { MoveTo(0, 0, 0); }
    // Makes a node among the current parent's children current: an element
    // (kind XML_TYPE_ELEMENT) or another node at start/length after `element`.
    void SetCurrentNode(int element, int kind, int start, int length) {
        m_elementIndex = element;
        m_childIndex = 0;
        m_nodeKind = kind;
        m_nodeStart = start;
        m_nodeLength = length;
    }
    int ParentOf(int index) const { return m_store->At(index).parent; }
    int TakeRecord() {
        if (m_store->capacity <= m_nextFreeIndex)
            ReserveRecords(0);
        return m_nextFreeIndex++;
    }
    bool ReserveRecords(int count);
    bool ParseText();
    int BuildTree(int holder, XmlTokenCursor& cursor);
    XmlElementRecord& Record(int index) { return m_store->At(index); }
    const XmlElementRecord& Record(int index) const { return m_store->At(index); }

    // Result report.
    std::wstring DescribeReport() const;

    // Navigation and read access.
    bool FindNextElement(XmlTextArg name);
    bool FindNextChildElement(XmlTextArg name);
    bool EnterElement();
    bool LeaveElement();
    int FindNextNode(int typeMask);
    std::wstring GetNodeName() const;
    std::wstring GetElementName(int index) const;
    std::wstring GetAttribute(XmlTextArg name) const;
    std::wstring GetElementAttribute(int index, XmlTextArg name) const;
    bool GetAttributeAt(int n, std::wstring* name, std::wstring* value) const;
    std::wstring GetAttributeName(int n) const;
    std::wstring GetElementData(int index);
    std::wstring GetInnerMarkup(int index) const;
    std::wstring GetSubDocument(int index) const;
    bool RemoveElement();
    bool RemoveChildElement();
    bool RemoveNode();
    int FindSiblingElement(int parent, int after, XmlPathQuery& query) const;
    // The last node that begins before position, scanning from `from`, a node
    // boundary before it: its kind as node iteration gives it, start and
    // length as a parse reads them (kind 0 when none begins there).
    void ReadNodeBefore(int from, int position, XmlNodeSpan& node) const;
    // Removers behind the three removal calls. Both refuse (-1, false), the
    // text unchanged, a removal after which the text before it would read
    // otherwise than the records say.
    int RemoveElementAt(int index);
    bool RemoveNodeAt(int parent, int& element, int& kind, int& start, int& length);
    int UnlinkRecord(int index);
    int ReleaseRecord(int index);
    int ReleaseSubtree(int index);
    void PruneBookmarks();

    // Paths and saved positions.
    std::wstring BuildElementPath(int index) const;
    bool SetBookmark(XmlTextArg name, int map);
    bool GotoBookmark(XmlTextArg name, int map);
    bool PrepareBookmarkMap(int bucketCount, int map);

    // Editing.
    bool AddElement(XmlTextArg name, XmlTextArg value, int nodeFlags);
    bool AddChildElement(XmlTextArg name, XmlTextArg value, int nodeFlags);
    bool AddIntElementNode(XmlTextArg name, int value, int nodeFlags);
    bool AddElementNode(XmlTextArg name, XmlTextArg value, int nodeFlags);
    bool SetAttribute(XmlTextArg name, XmlTextArg value, int nodeFlags = 0);
    bool SetIntAttribute(XmlTextArg name, int value, int nodeFlags = 0);
    bool SetElementAttribute(int index, XmlTextArg name, XmlTextArg value, int nodeFlags);
    bool SetElementIntAttribute(int index, XmlTextArg name, int value, int nodeFlags);
    bool SetElementData(int index, XmlTextArg text, int nodeFlags);
    bool SetElementIntData(int index, int value);
    bool AddNode(int kind, XmlTextArg text, int nodeFlags);
    static std::wstring IntToText(int value);
    void ReplaceText(int start, int count, XmlTextArg newText);
    void ShiftFollowing(int index, int delta, bool skipChildren);
    void ShiftAfterEdit(int parent, int element, int delta);
    // Returns the units replaced, or -1 (nothing changed) when the markup would
    // land inside a construct left open at the end of the text.
    int InsertNode(int parent, int& element, XmlNodeSpan& span);
    void LinkRecord(int parent, int prevSibling, int newRecord);
    // Inner markup and sub-documents.
    bool SetInnerMarkup(XmlTextArg markup);
    bool AddSubDocument(XmlTextArg markup, int nodeFlags);
    // Parses markup into a fresh holder record of the given depth; returns
    // the first new top-level element.
    int ParseIntoHolder(const wchar_t* markup, int depth, int& holder);
    // The holder's faults as a parse of the whole text would mark them.
    void CarryFaultsUp(int holder, int receiver);
    bool BuildNodeText(int kind, XmlTextArg text, std::wstring& markup) const;
    // Where InsertNode puts markup for these arguments.
    int InsertPosition(int parent, int element, const XmlNodeSpan& span) const;
    // What an edit may write (XmlEditGuard.cpp). A name of an element, or of
    // an attribute, that the parser reads whole and as a name.
    static bool IsUsableName(XmlTextArg name, bool elementName);
    // The node's markup scans, on its own, as exactly one node of that kind.
    static bool NodeReadsAsKind(int kind, const std::wstring& markup, uint32_t docFlags);
    // An end tag at position in parent's content would close a tag open there.
    bool ClosesAnOpenTag(int parent, int position, const wchar_t* token, int length) const;
    // Markup put at position leaves every tag of the text paired as before:
    // its lone end tags close nothing open there, and no later end tag closes
    // a start tag it leaves open. replacesContent: the parent's content after
    // position goes.
    bool PairingKept(int parent, int position, const wchar_t* markup, bool replacesContent) const;
    static std::wstring WrapCData(XmlTextArg text);

    // Character sets and conversions.
    static int CharsetToCodePage(XmlTextArg name);
    // One code point, the pointer advanced past it; -1 for a bad sequence.
    static int DecodeUtf8(const unsigned char*& p, const unsigned char* end);
    static int DecodeUtf16(const wchar_t*& p, const wchar_t* end);
    static void EncodeUtf8(uint32_t codePoint, unsigned char* target, int& count);
    static bool DetectUtf8(const char* bytes, int length, int* nonAscii, bool* truncated);
    static std::wstring GetDeclaredEncoding(XmlTextArg text);
    static int Utf16ToUtf8(char* target, const wchar_t* text, int capacity);
    static int Utf8ToUtf16(wchar_t* target, const char* bytes, int length);

    // File access. Flags and encoding are in and out; null when not wanted.
    bool LoadFile(XmlTextArg path);
    bool SaveFile(XmlTextArg path);
    static bool ReadTextFile(XmlTextArg path, std::wstring& text, std::wstring* report, uint32_t* flags,
                             std::wstring* encoding);
    static bool WriteTextFile(XmlTextArg path, XmlTextArg text, std::wstring* report, uint32_t* flags,
                              std::wstring* encoding);
    // File modes: entering parses a file through its blocks, or starts
    // streaming edits into one (the document starts empty); leaving writes
    // what is left and closes it.
    bool OpenReadFile(XmlTextArg path);
    bool OpenWriteFile(XmlTextArg path);
    bool CloseFile();
    bool InWriteFileMode() const;
    // In write-file mode with a failed write: every edit is refused.
    bool WriteFileRefuses() const;
    // Write-file mode: writes the text before editStart out when the edit
    // would outgrow the window; editStart and the offsets move back.
    bool FlushBeforeEdit(int& editStart, int lengthAfter);
    // Read-file mode: reading on through the file (XmlReadFileMode.cpp).
    void StartReadFileRecords();
    int ReadFileNode(XmlNodeSpan& span, std::wstring& name, int& level);
    void MarkReadFileFault();
    void CloseReadLevels(int level, const XmlNodeSpan* endTag, int contentLength);
    int TakeReadFileRecord(int level, const XmlNodeSpan& span, const std::wstring& name);
    void ReleaseFinishedReadRecords();
    int ReadFileTagEntry(int record) const;
    // The next element (elementsOnly, a name query) or node of the mask (0:
    // any) at the current level; its type, 0 when none.
    int ReadFileFindNext(XmlTextArg name, int typeMask, bool elementsOnly);
    std::wstring ReadFileElementData(int index);
    void LinkStreamRecord(int newRecord);
    void RestartStreamRecords(int first, int nodeStart);

    // Escaping and character references.
    static std::wstring EscapeText(XmlTextArg text, int nodeFlags);
    static std::wstring UnescapeText(const wchar_t* text, int length, int docFlags);
    static void EncodeUtf16(uint32_t codePoint, wchar_t* target, int& count);
    // Named references: 130 buckets of entries "<len><4-digit code><name>".
    static const wchar_t* const XmlEntityTable[130];

    // Members, in their documented order.
    std::wstring m_docText;
    std::wstring m_reportText;
    int32_t m_parentIndex = 0;
    int32_t m_elementIndex = 0;
    int32_t m_childIndex = 0;
    int32_t m_nextFreeIndex = 0;
    int32_t m_releasedHead = 0;
    int32_t m_nodeKind = 0;
    int32_t m_nodeStart = 0;
    int32_t m_nodeLength = 0;
    uint32_t m_docFlags = 0;
    XmlFileStream* m_fileStream = nullptr;  // owned: the destructor abandons the mode
    std::unique_ptr<XmlBookmarks> m_bookmarks;
    std::unique_ptr<XmlElementStore> m_store;
    // Advanced by every change of the text; read-side caches compare it.
    uint32_t m_textVersion = 1;
    mutable XmlAttributeCache m_attributeCache;

    bool InFileMode() const { return (m_docFlags & (XML_DOC_READ_FILE | XML_DOC_WRITE_FILE)) != 0; }
};
