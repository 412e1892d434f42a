#pragma once
// One open text file of a document: the byte-order mark, the encoding, block
// reads and writes converted to and from UTF-16, and the events of each step.
// Also carries the document's read-file and write-file modes.
#include <cstdio>
#include <vector>

#include "XmlDocument.h"
#include "XmlOpenTagIndex.h"
#include "XmlParser.h"

// An element of read-file mode whose start tag was read and whose end was
// not: its record (-1 for one only passed over), its name as the parser
// reads it, its tag-stack entry, whether its children are counted there and
// whether the finds read its content (its data can then not be read).
struct XmlReadLevel {
    int32_t record;
    std::wstring name;
    int32_t tagEntry;
    bool counted;
    bool contentRead;
};

// A record handed out in read-file mode: its tag-stack entry, its open
// level (-1 once read to its end) and the last release pass that kept it.
struct XmlReadRecord {
    int32_t tagEntry = 0;
    int32_t level = -1;
    uint32_t heldPass = 0;
};

struct XmlFileStream {
    FILE* file = nullptr;
    uint32_t streamFlags = 0;
    int32_t blockBytes = 0;
    int32_t blockBasis = 16384;
    int64_t fileLength = 0;
    int64_t fileOffset = 0;
    int32_t unitSize = 0;  // 1, 2 (UTF-16) or 4 (UTF-32) bytes
    bool bigEndianUnits = false;
    int32_t blockUnits = 0;
    std::wstring reportText;
    std::wstring encoding;
    std::wstring* docText = nullptr;
    XmlTagStack tagStack;
    int32_t consumed = 0;
    int32_t consumedBefore = 0;
    int32_t gatherStart = -1;
    std::wstring gathered;
    // A file mode's read or write failed: the parse ended early, or every
    // later edit is refused.
    bool failed = false;
    bool failureReported = false;  // read-file mode: the failing refill's events went to the document
    // The file's last character is cut short: what comes before it is read,
    // and the document's report says so once.
    bool cutAtEnd = false;
    bool cutReported = false;
    // An unmarked, undeclared byte file was found UTF-8 or not: decided once
    // for the whole file, as a whole read decides it.
    bool encodingDecided = false;
    // Where the null units that the last block read lost stood among its units.
    std::vector<int32_t> nullUnits;
    // Write-file mode replaces this target when the mode is left whole
    // (empty when appending: the file is written in place).
    std::wstring replacedTarget;
    std::wstring tempPath;

    // Read-file mode: the document whose records the refills rebase, the
    // elements read into but not to their end (outermost first, the holder
    // record 0 at the bottom), the records handed out (by record number) and
    // those of them read to their end and not yet released, and where
    // reading goes on in the text.
    CXmlDocument* document = nullptr;
    std::vector<XmlReadLevel> openLevels;
    std::vector<XmlReadRecord> readRecords;
    std::vector<int32_t> finishedRecords;
    uint32_t releasePass = 0;
    // The names of the open levels, for end tags that do not close the
    // innermost one.
    XmlOpenTagIndex levelIndex;
    int32_t heldUnits = 0;  // start tags kept at the front of the text by the last refill
    int32_t scanIndex = 0;
    int32_t droppedUnits = 0;  // by the last refill, from offsets after `consumed`
    int32_t dataRecord = 0;    // the element whose data was read to its end
    std::wstring dataText;

    // Largest file read whole: its UTF-16 text and the block buffer must
    // both fit the process. Read-file mode has no such limit.
    static const int64_t kMaxFileBytes = 0x20000000;

    XmlFileStream() = default;
    XmlFileStream(const XmlFileStream&) = delete;
    XmlFileStream& operator=(const XmlFileStream&) = delete;
    ~XmlFileStream() {
        if (file) fclose(file);
    }

    bool Open(XmlTextArg path);
    bool ReadText(std::wstring& out);
    bool WriteText(const wchar_t* text, int count);
    bool Flush();
    bool Close();
    void ExchangeEncoding(std::wstring* callerEncoding);
    bool ReadNextBlock();
    // Read-file mode's open levels (XmlReadFileMode.cpp): a new innermost
    // level, the innermost one read to its end, and the innermost level an
    // end tag closes (0 when none).
    void PushReadLevel(const XmlReadLevel& level);
    void PopReadLevel();
    int MatchReadLevel(const XmlTokenCursor& cursor, int spanLength);
    // The open level of a record handed out, -1 when it was read to its end.
    int ReadLevelOf(int record) const {
        return record > 0 && size_t(record) < readRecords.size() ? readRecords[size_t(record)].level : -1;
    }
    void SetGatherStart(int offset) { gatherStart = offset; }
    int TakeGathered(std::wstring& out);
    bool WriteDocumentText(std::wstring& text, int count, bool flush);
    bool IsFirstBlock() const;
    bool ReportFileError();
    // "truncation_error" with the file's encoding ("ANSI" while none is known).
    void ReportTruncation(std::wstring& report) const;
    // The error of a step that is not a system call of its own.
    bool ReportError(unsigned long errorNumber);

    // Leaves the mode without committing: a write-file mode's temporary file
    // goes (an appended file is cut back to its old length); never throws.
    void Abandon() noexcept;

private:
    bool ReadBlock(void* buffer);
    // Keeps an incomplete last character back for the next block; false when
    // the block has no safe cut (or nothing but a held-back tail).
    bool TrimIncompleteTail(const void* block);
    // At the end of the file in read-file mode: a last character cut short.
    bool EndsInsideCharacter(const void* block) const;
    // Whether the block and everything after it in the file is UTF-8.
    bool RestIsUtf8(const char* block, int length);
    // Moves the start tags still held to the front of the text and drops the
    // rest of the consumed text, gathering what a gather start asks for;
    // returns the units kept at the front.
    int DropConsumedText();
    bool WriteBlock(void* buffer, const void* source);
    bool CheckAppendMark(XmlTextArg path);
};

// The three byte-order-mark flags of the document flags.
const uint32_t XML_DOC_MARK_FLAGS = XML_DOC_UTF16LE_FILE | XML_DOC_UTF8_BOM | XML_DOC_UTF16BE_FILE;
// Where a new file is written before it replaces the one at path.
std::wstring XmlTemporaryPathBeside(const wchar_t* path);

inline bool XmlIsBigEndian(uint32_t flags) { return (flags & 0x80) != 0; }
void XmlSwapBytes(wchar_t* units, int count);
