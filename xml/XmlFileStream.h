#pragma once
// One open text file of a document: the byte-order mark, the encoding, block
// reads and writes converted to and from UTF-16, and the events of each step.
// Also carries the document's read-file and write-file modes.
#include <cstdio>

#include "XmlDocument.h"
#include "XmlParser.h"

struct XmlFileStream {
    FILE* file = nullptr;
    uint32_t streamFlags = 0;
    int32_t blockBytes = 0;
    int32_t blockBasis = 16384;
    int64_t fileLength = 0;
    int64_t fileOffset = 0;
    int32_t unitSize = 0;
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
    // Write-file mode replaces this target when the mode is left whole
    // (empty when appending: the file is written in place).
    std::wstring replacedTarget;
    std::wstring tempPath;

    // Largest file read or appended to: its UTF-16 text and the block
    // buffer must both fit the process.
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
    void SetGatherStart(int offset) { gatherStart = offset; }
    int TakeGathered(std::wstring& out);
    bool WriteDocumentText(std::wstring& text, int count, bool flush);
    bool IsFirstBlock() const;
    bool ReportFileError();
    // The error of a step that is not a system call of its own.
    bool ReportError(unsigned long errorNumber);

private:
    bool ReadBlock(void* buffer);
    void TrimIncompleteTail(const void* block);
    bool WriteBlock(void* buffer, const void* source);
    bool CheckAppendMark(XmlTextArg path);
};

// The three byte-order-mark flags of the document flags.
const uint32_t XML_DOC_MARK_FLAGS = XML_DOC_UTF16LE_FILE | XML_DOC_UTF8_BOM | XML_DOC_UTF16BE_FILE;
// Where a new file is written before it replaces the one at path.
std::wstring XmlTemporaryPathBeside(const wchar_t* path);

inline bool XmlIsBigEndian(uint32_t flags) { return (flags & 0x80) != 0; }
void XmlSwapBytes(wchar_t* units, int count);
