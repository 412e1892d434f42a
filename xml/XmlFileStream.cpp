// Opening, reading, writing and closing a text file through the C run-time,
// each step recorded as an event in the stream's report.
#include "XmlFileStream.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "XmlTextConverter.h"

namespace {
const uint32_t kModeFlags = XML_DOC_READ_FILE | XML_DOC_WRITE_FILE | XML_DOC_APPEND_FILE;

bool Seek(FILE* file, int64_t offset, int origin) { return _fseeki64(file, offset, origin) == 0; }

// The byte-order-mark row a file's first bytes start with, or null.
const XmlBomRow* MatchMark(const char* bytes, int64_t length) {
    for (const XmlBomRow* row = XmlBomTable; row->length != 0; ++row)
        if (length >= row->length && memcmp(bytes, row->bytes, size_t(row->length)) == 0)
            return row;
    return nullptr;
}

// The first row whose flag is set.
const XmlBomRow* MarkOfFlags(uint32_t flags) {
    for (const XmlBomRow* row = XmlBomTable; row->length != 0; ++row)
        if (flags & row->docFlag)
            return row;
    return nullptr;
}

// How the units of a file with this mark are laid out: 1 byte, 2 little- or
// 2 big-endian.
int UnitLayout(const XmlBomRow* row) {
    if (row == nullptr || row->length != 2) return 1;
    return row->docFlag == XML_DOC_UTF16BE_FILE ? 3 : 2;
}
}  // namespace

std::wstring XmlTemporaryPathBeside(const wchar_t* path) {
    wchar_t suffix[32];
    XmlFormat(suffix, L".~%lu.tmp", GetCurrentProcessId());
    return std::wstring(path) + suffix;
}

void XmlSwapBytes(wchar_t* units, int count) {
    for (int i = 0; i < count; ++i)
        units[i] = wchar_t(((units[i] >> 8) & 0xFF) | ((units[i] & 0xFF) << 8));
}

bool XmlFileStream::ReportError(unsigned long errorNumber) {
    wchar_t message[101] = {};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, errorNumber, 0,
                       message, 100, nullptr) == 0)
        message[0] = 0;
    for (wchar_t* p = message; *p; ++p)
        if (*p == L'\r' || *p == L'\n') {
            *p = 0;
            break;
        }
    AddReportEvent(reportText, L"file_error", message, XML_EVENT_MSG | XML_EVENT_N, int(errorNumber), -1);
    return false;
}

bool XmlFileStream::ReportFileError() { return ReportError(GetLastError()); }

bool XmlFileStream::CheckAppendMark(XmlTextArg path) {
    // Units of another size appended to a file would make it unreadable.
    FILE* existing = _wfopen(path.text, L"rb");
    if (existing == nullptr)
        return true;  // nothing there yet: "ab" creates it
    char head[3] = {};
    const size_t got = fread(head, 1, sizeof head, existing);
    fclose(existing);
    if (got == 0)
        return true;
    if (UnitLayout(MatchMark(head, int64_t(got))) != UnitLayout(MarkOfFlags(streamFlags)))
        return ReportError(ERROR_INVALID_DATA);
    return true;
}

bool XmlFileStream::Open(XmlTextArg path) {
    reportText.clear();
    if (path.IsEmpty())
        return ReportError(ERROR_INVALID_NAME);
    const bool reading = (streamFlags & XML_DOC_READ_FILE) != 0;
    const bool appending = !reading && (streamFlags & XML_DOC_APPEND_FILE) != 0;
    if (appending && !CheckAppendMark(path))
        return false;
    // The mode follows the operation: a read never creates or appends.
    file = _wfopen(path.text, reading ? L"rb" : appending ? L"ab" : L"wb");
    if (file == nullptr)
        return ReportFileError();
    unitSize = 1;
    int markLength = 0;
    if (reading) {
        if (!Seek(file, 0, SEEK_END) || (fileLength = _ftelli64(file)) < 0 || !Seek(file, 0, SEEK_SET))
            return ReportFileError();
        if (fileLength > kMaxFileBytes)
            return ReportError(ERROR_FILE_TOO_LARGE);
        char head[1024];
        const int headLength = int(std::min<int64_t>(fileLength, sizeof head));
        if (headLength > 0 && fread(head, size_t(headLength), 1, file) != 1)
            return ReportFileError();
        streamFlags &= ~uint32_t(XML_DOC_UTF16LE_FILE | XML_DOC_UTF8_BOM | XML_DOC_UTF16BE_FILE);
        if (const XmlBomRow* row = MatchMark(head, headLength)) {
            streamFlags |= row->docFlag;
            unitSize = row->length == 2 ? 2 : 1;
            encoding = row->encoding;
            markLength = row->length;
        }
        if (!Seek(file, markLength, SEEK_SET))
            return ReportFileError();
        if (markLength == 0 && headLength > 0) {
            std::wstring headText(size_t(headLength), L'\0');
            XmlTextConverter converter(L"UTF-8", head, headLength);
            converter.targetCount = headLength;
            headText.resize(size_t(converter.Convert(&headText[0], L"UTF-16")));
            encoding = CXmlDocument::GetDeclaredEncoding(headText);
            // A byte file cannot be read as 16- or 32-bit units: a
            // declaration saying so is taken as no declaration.
            if (XmlTextConverter::UnitBytes(encoding) != 1)
                encoding.clear();
            if (encoding.empty() && head[0] == '<')
                encoding = L"UTF-8";
        }
    } else {
        if (appending) {
            if (!Seek(file, 0, SEEK_END) || (fileLength = _ftelli64(file)) < 0)
                return ReportFileError();
        }
        if (const XmlBomRow* row = MarkOfFlags(streamFlags)) {
            unitSize = row->length == 2 ? 2 : 1;
            encoding = row->encoding;
            markLength = row->length;
            if (appending && fileLength != 0)
                markLength = 0;
            else if (fwrite(row->bytes, size_t(row->length), 1, file) != 1)
                return ReportFileError();
        }
    }
    fileOffset = appending ? fileLength : markLength;
    if (markLength != 0)
        AddReportEvent(reportText, L"bom", XmlTextArg(), 0, -1, -1);
    return true;
}

bool XmlFileStream::ReadBlock(void* buffer) {
    if (fread(buffer, size_t(blockBytes), 1, file) != 1) {
        blockUnits = 0;
        return ReportFileError();
    }
    blockUnits = blockBytes / unitSize;
    fileOffset += blockBytes;
    AddReportEvent(reportText, L"read", encoding, XML_EVENT_ENCODING | XML_EVENT_LENGTH, blockUnits, -1);
    int kept = 0;
    if (unitSize == 2) {
        wchar_t* units = static_cast<wchar_t*>(buffer);
        for (int i = 0; i < blockUnits; ++i)
            if (units[i] != 0) units[kept++] = units[i];
    } else {
        char* bytes = static_cast<char*>(buffer);
        for (int i = 0; i < blockUnits; ++i)
            if (bytes[i] != 0) bytes[kept++] = bytes[i];
    }
    if (kept != blockUnits) {
        AddReportEvent(reportText, L"nulls_removed", XmlTextArg(), XML_EVENT_COUNT, blockUnits - kept, -1);
        blockUnits = kept;
    }
    if (unitSize > 1 && XmlIsBigEndian(streamFlags)) {
        XmlSwapBytes(static_cast<wchar_t*>(buffer), blockUnits);
        AddReportEvent(reportText, L"endian_swap", XmlTextArg(), 0, -1, -1);
    }
    return true;
}

void XmlFileStream::TrimIncompleteTail(const void* block) {
    XmlTextConverter converter(encoding, block, blockUnits);
    int carry = 0;
    if (!converter.FindIncompleteTail(carry)) {
        AddReportEvent(reportText, L"truncation_error", encoding.empty() ? L"ANSI" : encoding.c_str(),
                       XML_EVENT_ENCODING, -1, -1);
        return;
    }
    if (carry <= 0)
        return;
    fileOffset -= carry;
    Seek(file, fileOffset, SEEK_SET);
    blockBytes -= carry;
    blockUnits -= carry / unitSize;
    AddReportEvent(reportText, L"read", XmlTextArg(), XML_EVENT_LENGTH | XML_EVENT_UPDATE, blockUnits, -1);
}

bool XmlFileStream::ReadText(std::wstring& out) {
    reportText.clear();
    if (blockBytes == 0) {
        AddReportEvent(reportText, L"read", encoding, XML_EVENT_ENCODING | XML_EVENT_LENGTH, 0, -1);
        return true;
    }
    bool more = true;
    const int64_t left = fileLength - fileOffset;
    if (blockBytes >= left) {
        blockBytes = int32_t(std::max<int64_t>(left, 0));
        more = false;
    }
    if (streamFlags & (XML_DOC_UTF16LE_FILE | XML_DOC_UTF16BE_FILE)) {
        const int n = blockBytes / 2;
        std::vector<wchar_t> buffer(size_t(n) + n / 100 + 1);
        out.clear();
        out.reserve(size_t(n) + n / 100);
        if (blockBytes != 0 && !ReadBlock(buffer.data()))
            return false;
        if (more)
            TrimIncompleteTail(buffer.data());
        out.assign(buffer.data(), size_t(blockUnits));
        return true;
    }
    std::vector<char> buffer(size_t(blockBytes) + 1);
    if (blockBytes != 0 && !ReadBlock(buffer.data()))
        return false;
    if (encoding.empty()) {
        bool truncated = false;
        if (CXmlDocument::DetectUtf8(buffer.data(), blockUnits, nullptr, &truncated) || (more && truncated)) {
            encoding = L"UTF-8";
            AddReportEvent(reportText, L"read", encoding, XML_EVENT_ENCODING | XML_EVENT_UPDATE, -1, -1);
        }
        AddReportEvent(reportText, L"utf8_detection", XmlTextArg(), 0, -1, -1);
    }
    if (more)
        TrimIncompleteTail(buffer.data());
    XmlTextConverter converter(encoding, buffer.data(), blockUnits);
    const int d = converter.Convert(nullptr, L"UTF-16");
    if (d == 0 && blockUnits != 0)
        return ReportFileError();  // the conversion's own error
    out.clear();
    out.reserve(size_t(d) + d / 100);
    out.resize(size_t(d));
    converter.targetCount = d;
    if (d != 0 && converter.Convert(&out[0], L"UTF-16") != d) {
        out.clear();
        return ReportFileError();
    }
    AddReportEvent(reportText, L"converted_to", L"UTF-16", XML_EVENT_ENCODING | XML_EVENT_LENGTH, d, -1);
    return true;
}

bool XmlFileStream::WriteBlock(void* buffer, const void* source) {
    blockBytes = blockUnits * unitSize;
    std::vector<wchar_t> swapped;
    const void* data = buffer ? buffer : source;
    if (unitSize > 1 && XmlIsBigEndian(streamFlags)) {
        wchar_t* units = static_cast<wchar_t*>(buffer);
        if (units == nullptr) {
            // The caller's text is never changed.
            const wchar_t* from = static_cast<const wchar_t*>(source);
            swapped.assign(from, from + blockUnits);
            units = swapped.data();
        }
        XmlSwapBytes(units, blockUnits);
        data = units;
        AddReportEvent(reportText, L"endian_swap", XmlTextArg(), 0, -1, -1);
    }
    if (blockBytes != 0 && fwrite(data, size_t(blockBytes), 1, file) != 1)
        return ReportFileError();
    fileOffset += blockBytes;
    AddReportEvent(reportText, L"write", encoding, XML_EVENT_ENCODING | XML_EVENT_LENGTH, blockUnits, -1);
    return true;
}

bool XmlFileStream::WriteText(const wchar_t* text, int count) {
    reportText.clear();
    if (count == -1)
        count = text ? int(wcslen(text)) : 0;
    if (count <= 0) {
        AddReportEvent(reportText, L"write", encoding, XML_EVENT_ENCODING | XML_EVENT_LENGTH, 0, -1);
        return true;
    }
    if (unitSize == 2) {
        blockUnits = count;
        return WriteBlock(nullptr, text);
    }
    XmlTextConverter converter(L"UTF-16", text, count);
    const int units = converter.Convert(nullptr, encoding);
    if (units == 0)
        return ReportFileError();  // the conversion's own error
    // Sized in bytes for the target's unit (UTF-16 and UTF-32 units are wider).
    const int bytes = units * XmlTextConverter::UnitBytes(encoding);
    std::vector<char> buffer(static_cast<size_t>(bytes));
    converter.targetCount = units;
    if (converter.Convert(buffer.data(), encoding) != units)
        return ReportFileError();
    AddReportEvent(reportText, L"converted_from", L"UTF-16", XML_EVENT_ENCODING | XML_EVENT_LENGTH, count, -1);
    if (converter.lossFlag)
        AddReportEvent(reportText, L"conversion_loss", XmlTextArg(), 0, -1, -1);
    blockUnits = bytes;
    return WriteBlock(buffer.data(), nullptr);
}

bool XmlFileStream::Flush() {
    if (file == nullptr || fflush(file) != 0)
        return ReportFileError();
    return true;
}

bool XmlFileStream::Close() {
    if (file == nullptr)
        return false;
    const int result = fclose(file);
    file = nullptr;
    streamFlags &= ~kModeFlags;
    if (result != 0)
        return ReportFileError();
    return true;
}

void XmlFileStream::ExchangeEncoding(std::wstring* callerEncoding) {
    if (callerEncoding == nullptr || *callerEncoding == encoding)
        return;
    // A byte file cannot be read as 16- or 32-bit units, whatever the caller says.
    const bool readable = !(streamFlags & XML_DOC_READ_FILE) || XmlTextConverter::UnitBytes(*callerEncoding) == 1;
    if (unitSize == 1 && !callerEncoding->empty() && readable)
        encoding = *callerEncoding;
    else
        *callerEncoding = encoding;
}

bool XmlFileStream::IsFirstBlock() const {
    if (streamFlags & XML_DOC_WRITE_FILE)
        return fileOffset < 5;
    return fileOffset < int64_t(blockBytes) + 5;
}

bool XmlFileStream::ReadNextBlock() {
    if (file == nullptr || docText == nullptr || fileOffset >= fileLength)
        return false;
    std::wstring& text = *docText;
    const int length = int(text.size());
    const int unconsumed = length - consumed;
    consumedBefore = consumed;
    if (gatherStart != -1 && consumed > gatherStart) {
        gathered.append(text, size_t(gatherStart), size_t(consumed - gatherStart));
        gatherStart = 0;
    }
    // Doubling stops before the basis would overflow.
    if (unconsumed > length / 2 && blockBasis <= INT32_MAX / 4)
        blockBasis *= 2;
    text.erase(0, size_t(consumed));
    // At least one unit of four bytes, so that every refill makes progress.
    const int64_t bytes = (int64_t(blockBasis) - unconsumed) / 4 * 4 + 4;
    blockBytes = int32_t(std::max<int64_t>(bytes, 4));
    std::wstring block;
    const bool read = ReadText(block);
    consumed = 0;
    if (!read)
        failed = true;
    if (!read || block.empty())
        return false;  // nothing was read: the text ends here
    text += block;
    return true;
}

int XmlFileStream::TakeGathered(std::wstring& out) {
    out.swap(gathered);
    gathered.clear();
    const int old = gatherStart;
    gatherStart = -1;
    return old;
}

bool XmlFileStream::WriteDocumentText(std::wstring& text, int count, bool flush) {
    reportText.clear();
    if (failed)
        return false;
    if (count == -1)
        count = int(text.size());
    bool ok = true;
    if (count > 0) {
        // The first block decides an encoding no mark gave; an unmarked file
        // appended to has none either.
        if (encoding.empty() && !text.empty()) {
            encoding = CXmlDocument::GetDeclaredEncoding(text);
            if (encoding.empty())
                encoding = L"UTF-8";
        }
        ok = WriteText(text.c_str(), count);
        if (ok)
            text.erase(0, size_t(count));
    }
    if (ok && flush)
        ok = Flush();
    if (!ok)
        failed = true;
    return ok;
}

bool XmlRefillText(XmlFileStream* stream, const wchar_t*& text) {
    if (!stream->ReadNextBlock())
        return false;
    text = stream->docText->c_str();
    return true;
}

int XmlDroppedUnits(const XmlFileStream* stream) { return stream->consumedBefore; }
