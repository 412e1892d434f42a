// Opening, reading, writing and closing a text file through the C run-time,
// each step recorded as an event in the stream's report.
#include "XmlFileStream.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "XmlRecordIndex.h"
#include "XmlTextConverter.h"

namespace {
// Close and Abandon clear these together. The byte-order-mark flags are left alone, so after
// closing they still tell which mark the file had.
const uint32_t kModeFlags = XML_DOC_READ_FILE | XML_DOC_WRITE_FILE | XML_DOC_APPEND_FILE;

// The 64-bit offset lets files past 2 GB be positioned, which the plain long of fseek could not do
// on Windows.
bool Seek(FILE* file, int64_t offset, int origin) { return _fseeki64(file, offset, origin) == 0; }

// The byte-order-mark row a file's first bytes start with, or null.
const XmlBomRow* MatchMark(const char* bytes, int64_t length) {
    // A row of length 0 ends the table. The length test comes first, so a file shorter than a mark
    // is never compared beyond its bytes. The first matching row wins, so the order of the table
    // matters.
    for (const XmlBomRow* row = XmlBomTable; row->length != 0; ++row)
        if (length >= row->length && memcmp(bytes, row->bytes, size_t(row->length)) == 0)
            return row;
    return nullptr;
}

// Unmarked files whose first character is "<" (or "<?") in 32- or 16-bit units.
struct UnitRow {
    // Holds null bytes, so it is compared by length with memcmp and never as a string.
    const char* bytes;
    int length;
    int unitSize;
    bool bigEndian;
    const wchar_t* encoding;
};
// All four rows are four bytes long and differ, so at most one can match and their order is free.
const UnitRow kUnitRows[] = {
    {"\x3C\0\0\0", 4, 4, false, L"utf-32le"},
    {"\0\0\0\x3C", 4, 4, true, L"utf-32be"},
    {"\x3C\0\x3F\0", 4, 2, false, L"utf-16le"},
    {"\0\x3C\0\x3F", 4, 2, true, L"utf-16be"},
};

const UnitRow* MatchUnits(const char* bytes, int64_t length) {
    for (const UnitRow& row : kUnitRows)
        if (length >= row.length && memcmp(bytes, row.bytes, size_t(row.length)) == 0)
            return &row;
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
    // No mark and a mark of another length than two both give 1, so a file with a UTF-8 mark and
    // one without any count as alike when appending.
    if (row == nullptr || row->length != 2) return 1;
    return row->docFlag == XML_DOC_UTF16BE_FILE ? 3 : 2;
}
}  // namespace

// The suffix is added to the whole path, so the new file lies in the target's own directory. For
// process 1234, "a.xml" gives "a.xml.~1234.tmp". Two processes writing one target get different
// names, while one process gets the same name each time.
std::wstring XmlTemporaryPathBeside(const wchar_t* path) {
    wchar_t suffix[32];
    XmlFormat(suffix, L".~%lu.tmp", GetCurrentProcessId());
    return std::wstring(path) + suffix;
}

// Works in place and undoes itself when called twice: 0x3C00 becomes 0x003C, and a second call
// gives 0x3C00 again.
void XmlSwapBytes(wchar_t* units, int count) {
    for (int i = 0; i < count; ++i)
        units[i] = wchar_t(((units[i] >> 8) & 0xFF) | ((units[i] & 0xFF) << 8));
}

// The result is false in every case, so that a failing step can record its event and return in one
// statement. If the system has no text for the number, the event carries an empty message and
// still the number.
bool XmlFileStream::ReportError(unsigned long errorNumber) {
    // One unit more than the 100 passed to FormatMessageW, so the text stays terminated.
    wchar_t message[101] = {};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, errorNumber, 0,
                       message, 100, nullptr) == 0)
        message[0] = 0;
    // System messages end in a line break, so the text is cut at the first CR or LF.
    for (wchar_t* p = message; *p; ++p)
        if (*p == L'\r' || *p == L'\n') {
            *p = 0;
            break;
        }
    AddReportEvent(reportText, L"file_error", message, XML_EVENT_MSG | XML_EVENT_N, int(errorNumber), -1);
    return false;
}

// Has to run straight after the failing call, since any system call in between may replace the
// thread's last error.
bool XmlFileStream::ReportFileError() { return ReportError(GetLastError()); }

void XmlFileStream::ReportTruncation(std::wstring& report) const {
    AddReportEvent(report, L"truncation_error", encoding.empty() ? L"ANSI" : encoding.c_str(), XML_EVENT_ENCODING,
                   -1, -1);
}

// Compares the unit layout of the existing file with that of the mark flags asked for. A file
// starting FF FE has layout 2. Without mark flags the stream has layout 1, so appending to that
// file is refused with ERROR_INVALID_DATA.
bool XmlFileStream::CheckAppendMark(XmlTextArg path) {
    // Units of another size appended to a file would make it unreadable.
    FILE* existing = _wfopen(path.text, L"rb");
    // Any failure to open passes here, not only a missing file. The append open that follows in
    // Open then succeeds or reports its own error.
    if (existing == nullptr)
        return true;  // nothing there yet: "ab" creates it
    char head[3] = {};
    const size_t got = fread(head, 1, sizeof head, existing);
    fclose(existing);
    // An empty file has no layout to clash with. Open will write the mark into it, since its
    // length is 0.
    if (got == 0)
        return true;
    if (UnitLayout(MatchMark(head, int64_t(got))) != UnitLayout(MarkOfFlags(streamFlags)))
        return ReportError(ERROR_INVALID_DATA);
    return true;
}

// Expects streamFlags to be set and fixes what later calls rely on: unitSize, encoding, fileLength
// and fileOffset. When a step after _wfopen fails, the handle stays in file, to be closed by
// Close, Abandon or the destructor.
bool XmlFileStream::Open(XmlTextArg path) {
    reportText.clear();
    if (path.IsEmpty())
        return ReportError(ERROR_INVALID_NAME);
    // The read flag wins when the append flag is set too.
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
        // Takes the length by seeking to the end, then goes back to the start. Binary mode keeps
        // offsets equal to bytes on disk.
        if (!Seek(file, 0, SEEK_END) || (fileLength = _ftelli64(file)) < 0 || !Seek(file, 0, SEEK_SET))
            return ReportFileError();
        char head[1024];
        // Reading the head as one item makes a short read an error. An empty file skips the read,
        // because fread of zero bytes returns 0 and would look like a failure.
        const int headLength = int(std::min<int64_t>(fileLength, sizeof head));
        if (headLength > 0 && fread(head, size_t(headLength), 1, file) != 1)
            return ReportFileError();
        // When reading, the file decides: mark flags set by the caller are dropped and replaced by
        // those of the mark found.
        streamFlags &= ~uint32_t(XML_DOC_UTF16LE_FILE | XML_DOC_UTF8_BOM | XML_DOC_UTF16BE_FILE);
        if (const XmlBomRow* row = MatchMark(head, headLength)) {
            streamFlags |= row->docFlag;
            unitSize = row->length == 2 ? 2 : 1;
            bigEndianUnits = row->docFlag == XML_DOC_UTF16BE_FILE;
            encoding = row->encoding;
            markLength = row->length;
        } else if (const UnitRow* units = MatchUnits(head, headLength)) {
            // No mark, but "<" or "<?" in wide units: read in those units.
            unitSize = units->unitSize;
            bigEndianUnits = units->bigEndian;
            encoding = units->encoding;
        }
        // The head was only looked at. Reading starts again after the mark, at 3 for a UTF-8 mark
        // and at 0 without one.
        if (!Seek(file, markLength, SEEK_SET))
            return ReportFileError();
        // A mark or wide units have already settled the encoding, so only an unmarked byte file is
        // searched for a declaration.
        if (unitSize == 1 && markLength == 0 && headLength > 0) {
            std::wstring headText(size_t(headLength), L'\0');
            XmlTextConverter converter(L"UTF-8", head, headLength);
            // UTF-8 never gives more UTF-16 units than it has bytes, so headLength units are
            // enough room.
            converter.targetCount = headLength;
            headText.resize(size_t(converter.Convert(&headText[0], L"UTF-16")));
            encoding = CXmlDocument::GetDeclaredEncoding(headText);
            // A byte file cannot be read as 16- or 32-bit units: a
            // declaration saying so is taken as no declaration.
            if (XmlTextConverter::UnitBytes(encoding) != 1)
                encoding.clear();
            // Markup without a usable declaration is UTF-8, the XML default. Other text keeps an
            // empty encoding, which makes ReadText detect it.
            if (encoding.empty() && head[0] == '<')
                encoding = L"UTF-8";
        }
    } else {
        if (appending) {
            // The old length is where writing goes on, and also the length Abandon cuts the file
            // back to.
            if (!Seek(file, 0, SEEK_END) || (fileLength = _ftelli64(file)) < 0)
                return ReportFileError();
        }
        // Without a mark flag the encoding stays empty here, and WriteDocumentText chooses one
        // from the first text.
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
    // Appending to a 500-byte file starts at 500, and a new file with a UTF-8 mark starts at 3.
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
    nullUnits.clear();
    auto drop = [&](auto* units) {
        for (int i = 0; i < blockUnits; ++i) {
            if (units[i] != 0)
                units[kept++] = units[i];
            else
                nullUnits.push_back(i);
        }
    };
    if (unitSize == 4)
        drop(static_cast<uint32_t*>(buffer));
    else if (unitSize == 2)
        drop(static_cast<wchar_t*>(buffer));
    else
        drop(static_cast<char*>(buffer));
    if (kept != blockUnits) {
        AddReportEvent(reportText, L"nulls_removed", XmlTextArg(), XML_EVENT_COUNT, blockUnits - kept, -1);
        blockUnits = kept;
    }
    if (unitSize == 2 && bigEndianUnits) {
        XmlSwapBytes(static_cast<wchar_t*>(buffer), blockUnits);
        AddReportEvent(reportText, L"endian_swap", XmlTextArg(), 0, -1, -1);
    }
    return true;
}

bool XmlFileStream::TrimIncompleteTail(const void* block) {
    if (blockUnits == 0)
        return true;  // nothing but nulls: nothing to cut
    int carry = 0;
    if (unitSize == 2) {
        // A high surrogate waits for its partner.
        const wchar_t last = blockUnits > 0 ? static_cast<const wchar_t*>(block)[blockUnits - 1] : 0;
        carry = last >= 0xD800 && last <= 0xDBFF ? 2 : 0;
    } else if (unitSize == 1) {
        XmlTextConverter converter(encoding, block, blockUnits);
        if (!converter.FindIncompleteTail(carry))
            return false;
    }
    if (carry >= blockUnits * unitSize)
        return false;
    if (carry > 0) {
        // The carry counts units as they are after the nulls went: the file
        // is read again from where its first one stood, nulls after it too.
        const int keptUnits = blockUnits - carry / unitSize;
        int from = keptUnits, nullsAfter = int(nullUnits.size());
        for (int32_t at : nullUnits) {
            if (at > from)
                break;
            ++from;
            --nullsAfter;
        }
        const int heldBytes = (blockBytes / unitSize - from) * unitSize;
        fileOffset -= heldBytes;
        Seek(file, fileOffset, SEEK_SET);
        blockBytes -= heldBytes;
        blockUnits = keptUnits;
        AddReportEvent(reportText, L"read", XmlTextArg(), XML_EVENT_LENGTH | XML_EVENT_UPDATE, blockUnits, -1);
        if (nullsAfter > 0)  // counted again with the next block
            AddReportEvent(reportText, L"nulls_removed", XmlTextArg(), XML_EVENT_COUNT | XML_EVENT_UPDATE,
                           int(nullUnits.size()) - nullsAfter, -1);
    }
    return true;
}

// Looks at the last block only, where no later bytes can complete a character. UTF-32 can fail
// just by a byte count that is no multiple of 4.
bool XmlFileStream::EndsInsideCharacter(const void* block) const {
    if (unitSize > 1) {
        if (blockBytes % unitSize != 0)
            return true;
        const wchar_t last = unitSize == 2 && blockUnits > 0 ? static_cast<const wchar_t*>(block)[blockUnits - 1] : 0;
        return last >= 0xD800 && last <= 0xDBFF;
    }
    if (blockUnits == 0)
        return false;
    // A name without a positive code page is taken as the system's ANSI page.
    const int codePage = CXmlDocument::CharsetToCodePage(encoding);
    const UINT page = codePage <= 0 ? GetACP() : UINT(codePage);
    if (page == CP_UTF8)
        return XmlTextConverter::IncompleteUtf8Tail(static_cast<const char*>(block), blockUnits) > 0;
    // A double-byte page whose last byte is a lead byte walked to from the
    // block's start (a character boundary).
    CPINFO info;
    // Pages that are not double-byte cannot end in the middle of a character here.
    if (!GetCPInfo(page, &info) || info.MaxCharSize != 2 || info.LeadByte[0] == 0)
        return false;
    const char* bytes = static_cast<const char*>(block);
    int i = 0;
    // The last byte alone does not tell, because a trail byte may have the value of a lead byte.
    // In Shift-JIS, 41 81 moves i to 1 and then to 3, past the length of 2, so the text is cut
    // short.
    while (i < blockUnits)
        i += IsDBCSLeadByteEx(page, BYTE(bytes[i])) ? 2 : 1;
    return i > blockUnits;
}

// Reads on from the current position to the end of the file or the first bad sequence, then
// returns to where it was, so the caller's block and offset stay valid. Pure ASCII counts as
// UTF-8.
bool XmlFileStream::RestIsUtf8(const char* block, int length) {
    // Decides as one walk over the whole file would: a sequence cut by a
    // chunk's end goes on in the next chunk, nulls are dropped as on reading.
    std::vector<char> chunk(block, block + length);
    const int64_t resume = fileOffset;
    bool utf8 = true;
    for (int64_t at = fileOffset;;) {
        const unsigned char* begin = reinterpret_cast<const unsigned char*>(chunk.data());
        const unsigned char* end = begin + chunk.size();
        const unsigned char* p = begin;
        // Once no bytes are left in the file, a sequence that is still open is an error and is not
        // carried on.
        const bool last = at >= fileLength;
        while (p < end) {
            if (*p < 0x80) {
                ++p;
                continue;
            }
            const unsigned char* q = p;
            if (CXmlDocument::DecodeUtf8(q, end) == -1) {
                // Stopping at the end means the sequence ran out of bytes; stopping earlier means
                // a bad byte. With E2 82 at the end of one chunk and AC at the start of the next,
                // the two bytes are carried over and decode as one character.
                if (q != end || last) utf8 = false;
                break;
            }
            p = q;
        }
        if (!utf8 || last)
            break;
        // An unfinished sequence goes on in the next chunk.
        std::vector<char> next(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end));
        const size_t carried = next.size();
        // Some bytes always remain at this point, since the loop leaves when at reaches
        // fileLength, so the read never asks for zero bytes.
        const size_t want = size_t(std::min<int64_t>(fileLength - at, 65536));
        next.resize(carried + want);
        if (fread(next.data() + carried, want, 1, file) != 1) {
            utf8 = false;
            break;
        }
        at += int64_t(want);
        // Only the new bytes are searched. The carried ones come from a chunk already free of
        // nulls.
        next.erase(std::remove(next.begin() + std::ptrdiff_t(carried), next.end(), '\0'), next.end());
        chunk.swap(next);
    }
    // The next read or seek-back counts from fileOffset, so the file position must agree with it
    // again.
    Seek(file, resume, SEEK_SET);
    return utf8;
}

bool XmlFileStream::ReadText(std::wstring& out) {
    reportText.clear();
    if (blockBytes == 0) {
        AddReportEvent(reportText, L"read", encoding, XML_EVENT_ENCODING | XML_EVENT_LENGTH, 0, -1);
        return true;
    }
    const bool streaming = docText != nullptr;
    bool detect = unitSize == 1 && encoding.empty() && !encodingDecided;
    bool detected = false;
    std::vector<char> buffer;
    for (;;) {
        bool more = true;
        const int64_t left = fileLength - fileOffset;
        if (blockBytes >= left) {
            blockBytes = int32_t(std::max<int64_t>(left, 0));
            more = false;
        } else if (blockBytes > unitSize) {
            blockBytes -= blockBytes % unitSize;
        }
        const int64_t blockStart = fileOffset;
        buffer.assign(size_t(blockBytes) + 4, '\0');
        if (blockBytes != 0 && !ReadBlock(buffer.data()))
            return false;
        if (detected)
            AddReportEvent(reportText, L"utf8_detection", XmlTextArg(), 0, -1, -1);
        if (detect) {
            // A larger block after held-back bytes decides no more.
            detect = false;
            detected = true;
            encodingDecided = true;
            // One rule for both read modes: the whole file decides.
            const bool utf8 = more ? RestIsUtf8(buffer.data(), blockUnits)
                                   : CXmlDocument::DetectUtf8(buffer.data(), blockUnits, nullptr, nullptr);
            if (utf8) {
                encoding = L"UTF-8";
                AddReportEvent(reportText, L"read", encoding, XML_EVENT_ENCODING | XML_EVENT_UPDATE, -1, -1);
            }
            AddReportEvent(reportText, L"utf8_detection", XmlTextArg(), 0, -1, -1);
        }
        if (more && !TrimIncompleteTail(buffer.data())) {
            // Every byte held back, or no safe cut: read on with a larger
            // block, up to the end of the file, rather than end the text here.
            fileOffset = blockStart;
            if (!Seek(file, fileOffset, SEEK_SET))
                return ReportFileError();
            const int32_t grown =
                int32_t(std::min<int64_t>(int64_t(blockBytes) * 2, std::min<int64_t>(left, INT32_MAX / 2)));
            if (grown == blockBytes) {
                ReportTruncation(reportText);
                failed = true;
                return false;
            }
            blockBytes = grown;
            reportText.clear();
            continue;
        }
        if (!more && streaming && EndsInsideCharacter(buffer.data())) {
            // Read as a whole read reads it: everything before the cut
            // character, and the cut reported.
            ReportTruncation(reportText);
            cutAtEnd = true;
        }
        break;
    }
    if (unitSize == 2) {
        const wchar_t* units = reinterpret_cast<const wchar_t*>(buffer.data());
        out.clear();
        out.reserve(size_t(blockUnits) + size_t(blockUnits) / 100);
        out.assign(units, size_t(blockUnits));
        return true;
    }
    XmlTextConverter converter(encoding, buffer.data(), blockUnits);
    const int d = converter.Convert(nullptr, L"UTF-16");
    if (d == 0 && blockUnits != 0)
        return ReportFileError();  // the conversion's own error
    out.clear();
    out.reserve(size_t(d) + size_t(d) / 100);
    out.resize(size_t(d));
    converter.targetCount = d;
    if (d != 0 && converter.Convert(&out[0], L"UTF-16") != d) {
        out.clear();
        return ReportFileError();
    }
    // Some pages map bytes to a null character, which would end the text
    // early for a whole read and not for a streamed one: drop it as a null byte.
    const size_t nulls = size_t(std::count(out.begin(), out.end(), L'\0'));
    if (nulls != 0) {
        out.erase(std::remove(out.begin(), out.end(), L'\0'), out.end());
        AddReportEvent(reportText, L"nulls_removed", XmlTextArg(), XML_EVENT_COUNT, int(nulls), -1);
    }
    AddReportEvent(reportText, L"converted_to", L"UTF-16", XML_EVENT_ENCODING | XML_EVENT_LENGTH, d, -1);
    return true;
}

// The caller sets blockUnits and passes either buffer, which may be swapped in place, or source,
// which may not.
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
    // An empty block skips fwrite, which returns 0 for zero bytes and would look like an error.
    if (blockBytes != 0 && fwrite(data, size_t(blockBytes), 1, file) != 1)
        return ReportFileError();
    fileOffset += blockBytes;
    AddReportEvent(reportText, L"write", encoding, XML_EVENT_ENCODING | XML_EVENT_LENGTH, blockUnits, -1);
    return true;
}

// A count of -1 means up to the terminating null. A null text or a count of zero writes nothing,
// yet still records a write of length 0 and succeeds.
bool XmlFileStream::WriteText(const wchar_t* text, int count) {
    reportText.clear();
    if (count == -1)
        count = text ? int(wcslen(text)) : 0;
    if (count <= 0) {
        AddReportEvent(reportText, L"write", encoding, XML_EVENT_ENCODING | XML_EVENT_LENGTH, 0, -1);
        return true;
    }
    // UTF-16 goes out straight from the caller's text; WriteBlock copies it first if it must swap
    // bytes.
    if (unitSize == 2) {
        blockUnits = count;
        return WriteBlock(nullptr, text);
    }
    // UTF-7 would encode "<" and the file would no longer read as markup.
    if (CXmlDocument::CharsetToCodePage(encoding) == 65000) {
        AddReportEvent(reportText, L"encoding_refused", encoding, XML_EVENT_ENCODING, -1, -1);
        return false;
    }
    XmlTextConverter converter(L"UTF-16", text, count);
    // Called once to count and once to fill, as in ReadText.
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
    // Open leaves unitSize at 1 or 2 when writing, so on this path a unit is a byte whatever the
    // encoding is.
    blockUnits = bytes;
    return WriteBlock(buffer.data(), nullptr);
}

bool XmlFileStream::Flush() {
    if (file == nullptr || fflush(file) != 0)
        return ReportFileError();
    return true;
}

// The fclose result matters because buffered text may be written only then. The handle is cleared
// even on failure, as it may not be used after fclose. A second call returns false without an
// event.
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

// Makes both sides agree. For an unmarked byte file, the caller's "windows-1252" replaces the
// stream's encoding. For a UTF-16 file the stream's encoding is handed back to the caller instead.
// To affect the text, it has to come after Open and before the text is read or written.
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
    // The limit leaves room for a mark. A new file with a UTF-8 mark stands at 3 and is at its
    // first block, while one appended to at 500 is not.
    if (streamFlags & XML_DOC_WRITE_FILE)
        return fileOffset < 5;
    // After a first block of 16384 bytes behind a UTF-8 mark the offset is 16387, below 16389.
    return fileOffset < int64_t(blockBytes) + 5;
}

int XmlFileStream::DropConsumedText() {
    std::wstring& text = *docText;
    // The start tags of the records still held (the open levels' and those
    // read to their end but not yet released), in text order.
    std::vector<int> pins;
    if (document != nullptr) {
        for (const XmlReadLevel& level : openLevels)
            if (level.record > 0) pins.push_back(level.record);
        for (const int32_t r : finishedRecords)
            if (XmlIsLiveElement(*document, r)) pins.push_back(r);
    }
    auto startOf = [&](int r) -> XmlElementRecord& { return document->Record(r); };
    std::sort(pins.begin(), pins.end(), [&](int a, int b) { return startOf(a).start < startOf(b).start; });
    // A start tag reaching past the consumed text keeps its whole tag.
    for (int r : pins)
        if (startOf(r).start < consumed && startOf(r).start + startOf(r).StartTagLength() > consumed)
            consumed = startOf(r).start;
    int kept = 0;
    for (int r : pins)
        if (startOf(r).start < consumed) kept += startOf(r).StartTagLength();
    if (gatherStart != -1 && consumed > gatherStart) {
        gathered.append(text, size_t(gatherStart), size_t(consumed - gatherStart));
        gatherStart = kept;
    } else if (gatherStart != -1) {
        gatherStart -= consumed - kept;  // nothing to gather yet: it moves with the text
    }
    const int dropped = consumed - kept;
    std::wstring front;
    front.reserve(size_t(kept));
    for (int r : pins) {
        XmlElementRecord& e = startOf(r);
        if (e.start < consumed) {
            const int moved = int(front.size());
            front.append(text, size_t(e.start), size_t(e.StartTagLength()));
            e.start = moved;
        } else {
            e.start -= dropped;
        }
    }
    text.replace(0, size_t(consumed), front);
    if (document != nullptr && document->m_nodeLength != 0 && document->m_nodeStart >= consumed)
        document->m_nodeStart -= dropped;
    if (scanIndex >= consumed)
        scanIndex -= dropped;
    return kept;
}

bool XmlFileStream::ReadNextBlock() {
    if (file == nullptr || docText == nullptr || failed)
        return false;
    std::wstring& text = *docText;
    droppedUnits = 0;
    const int length = int(text.size());
    consumed = std::max(0, std::min(consumed, length));
    const int unconsumed = length - consumed;
    consumedBefore = consumed;
    // The start tags held at the front count as kept text too: with deep
    // nesting they would otherwise be moved again for every small block.
    // Doubling stops before the basis would overflow.
    if ((unconsumed > length / 2 || heldUnits > length / 2) && blockBasis <= INT32_MAX / 4)
        blockBasis *= 2;
    // At least one unit of four bytes, so that every refill makes progress.
    const int32_t bytes = int32_t(std::max<int64_t>((int64_t(blockBasis) - unconsumed) / 4 * 4 + 4, 4));
    // A block of nothing but nulls gives no text: read on. The consumed text
    // goes only when text comes, so that a refill bringing none leaves every
    // offset the scanner holds true.
    while (fileOffset < fileLength) {
        blockBytes = bytes;
        std::wstring block;
        if (!ReadText(block)) {
            failed = true;
            return false;
        }
        if (!block.empty()) {
            const int kept = DropConsumedText();
            heldUnits = kept;
            droppedUnits = consumed - kept;
            consumed = kept;
            text += block;
            return true;
        }
    }
    return false;
}

// Ends the gathering and hands over what was saved; former content of out is lost. The result is
// the offset from which the rest still stands in the text, or -1 if nothing was being gathered.
int XmlFileStream::TakeGathered(std::wstring& out) {
    out.swap(gathered);
    gathered.clear();
    const int old = gatherStart;
    gatherStart = -1;
    return old;
}

// Writes count units from the front of text and removes them, so the caller can go on filling the
// same string. A count may not exceed the text's length; -1 means all of it. A flush is done even
// when there is nothing to write.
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
        // Removed only after success, so a failed write leaves the text with the caller.
        if (ok)
            text.erase(0, size_t(count));
    }
    if (ok && flush)
        ok = Flush();
    // The file may now hold part of a block, so later writes are refused.
    if (!ok)
        failed = true;
    return ok;
}

// A refill moves the text and may reallocate it. The pointer is therefore fetched again, and
// offsets from behind consumed must be lowered by XmlDroppedUnits.
bool XmlRefillText(XmlFileStream* stream, const wchar_t*& text) {
    if (!stream->ReadNextBlock())
        return false;
    text = stream->docText->c_str();
    return true;
}

int XmlDroppedUnits(const XmlFileStream* stream) { return stream->droppedUnits; }

// Can be called after Close as well: the file steps are then skipped and a temporary file is still
// deleted.
void XmlFileStream::Abandon() noexcept {
    if (file != nullptr) {
        // An appended file goes back to its length before the mode.
        if ((streamFlags & XML_DOC_APPEND_FILE) && (streamFlags & XML_DOC_WRITE_FILE)) {
            // Buffered text must reach the file before it is cut; otherwise fclose would write it
            // after the cut and lengthen the file again.
            fflush(file);
            _chsize_s(_fileno(file), fileLength);
        }
        fclose(file);
        file = nullptr;
    }
    // Comes after fclose, since Windows does not delete a file the run-time holds open. When
    // appending, replacedTarget is empty and the file stays.
    if (!replacedTarget.empty() && !tempPath.empty())
        DeleteFileW(tempPath.c_str());
    streamFlags &= ~kModeFlags;
}
