// Whole-file reading and writing of UTF-16 text, and loading and saving a
// document. A save writes a file beside the target and replaces the target
// only when that file is whole, so a failed save never loses the old file.
#include <windows.h>

#include "XmlFileStream.h"
#include "XmlTextConverter.h"

namespace {
// The caller learns the marks found or written; its other flags stay.
void HandBackMarks(uint32_t* callerFlags, const XmlFileStream& stream) {
    if (callerFlags)
        *callerFlags = (*callerFlags & ~XML_DOC_MARK_FLAGS) | (stream.streamFlags & XML_DOC_MARK_FLAGS);
}

// Text declared (or asked for) as UTF-16 is written as a marked UTF-16 file,
// so that it reads back as it was written.
uint32_t MarkForCharset(const std::wstring& charset) {
    const int codePage = CXmlDocument::CharsetToCodePage(charset);
    return codePage == 1200 ? XML_DOC_UTF16LE_FILE : codePage == 1201 ? XML_DOC_UTF16BE_FILE : 0;
}
}  // namespace

bool CXmlDocument::ReadTextFile(XmlTextArg path, std::wstring& text, std::wstring* report, uint32_t* flags,
                                std::wstring* encoding) {
    XmlFileStream stream;
    // The mode follows the operation: a read never writes or appends.
    stream.streamFlags = ((flags ? *flags : 0) & ~uint32_t(XML_DOC_WRITE_FILE | XML_DOC_APPEND_FILE)) |
                         XML_DOC_READ_FILE;
    const bool open = stream.Open(path);
    if (report)
        *report = stream.reportText;
    text.clear();
    if (!open)
        return false;
    // A whole file must fit the process as text and as bytes at once.
    if (stream.fileLength - stream.fileOffset > XmlFileStream::kMaxFileBytes) {
        stream.ReportError(ERROR_FILE_TOO_LARGE);
        if (report)
            *report += stream.reportText;
        return false;
    }
    stream.ExchangeEncoding(encoding);
    stream.blockBytes = int32_t(stream.fileLength - stream.fileOffset);
    const bool read = stream.ReadText(text);
    if (report)
        *report += stream.reportText;
    stream.reportText.clear();
    const bool closed = stream.Close();
    if (report)
        *report += stream.reportText;
    HandBackMarks(flags, stream);
    if (!read || !closed)
        text.clear();
    return read && closed;
}

bool CXmlDocument::WriteTextFile(XmlTextArg path, XmlTextArg text, std::wstring* report, uint32_t* flags,
                                 std::wstring* encoding) {
    const uint32_t callerFlags = flags ? *flags : 0;
    const bool appending = (callerFlags & XML_DOC_APPEND_FILE) != 0;
    XmlFileStream stream;
    stream.streamFlags = (callerFlags & ~uint32_t(XML_DOC_READ_FILE)) | XML_DOC_WRITE_FILE;
    const std::wstring declared = text.IsEmpty() ? std::wstring() : GetDeclaredEncoding(text);
    if (!(callerFlags & XML_DOC_MARK_FLAGS) && !appending)
        stream.streamFlags |= MarkForCharset(encoding && !encoding->empty() ? *encoding : declared);
    if (path.IsEmpty()) {
        stream.ReportError(ERROR_INVALID_NAME);
        if (report)
            *report = stream.reportText;
        return false;
    }
    // A new file is written beside the target and replaces it when whole.
    const std::wstring written = appending ? std::wstring(path.text) : XmlTemporaryPathBeside(path.text);
    const bool open = stream.Open(written);
    if (report)
        *report = stream.reportText;
    stream.reportText.clear();
    bool ok = open;
    if (open) {
        if (stream.encoding.empty() && !text.IsEmpty())
            stream.encoding = declared.empty() ? L"UTF-8" : declared;
        stream.ExchangeEncoding(encoding);
        ok = stream.WriteText(text.IsNull() ? L"" : text.text, -1);
        if (report)
            *report += stream.reportText;
        stream.reportText.clear();
        // A write is done only when flushed and closed.
        if (ok)
            ok = stream.Flush();
    }
    if (stream.file != nullptr && !stream.Close())
        ok = false;
    if (ok && !appending && !MoveFileExW(written.c_str(), path.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ok = stream.ReportFileError();
    if (report)
        *report += stream.reportText;
    if (!ok && !appending)
        DeleteFileW(written.c_str());
    HandBackMarks(flags, stream);
    return ok;
}

bool CXmlDocument::LoadFile(XmlTextArg path) {
    if (InFileMode())
        return false;
    // Read aside: a failed load leaves the text, the records and the flags.
    std::wstring text, report;
    uint32_t flags = m_docFlags;
    if (!ReadTextFile(path, text, &report, &flags, nullptr)) {
        m_reportText = report;
        return false;
    }
    m_docText.swap(text);
    m_reportText.swap(report);
    m_docFlags = flags;
    return ParseText();
}

bool CXmlDocument::SaveFile(XmlTextArg path) {
    if (InFileMode())
        return false;
    return WriteTextFile(path, m_docText, &m_reportText, &m_docFlags, nullptr);
}
