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

inline bool XmlIsBigEndian(uint32_t flags) { return (flags & 0x80) != 0; }
void XmlSwapBytes(wchar_t* units, int count);
