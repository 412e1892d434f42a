// The document's file modes. Read-file mode parses a file block by block as
// the scanner reaches the end of the text. Write-file mode keeps only a
// window of the document: finished text before an edit goes out to the file,
// and at most one element keeps a record.
#include <windows.h>

#include <memory>

#include "XmlFileStream.h"

namespace {
// Pushes an element's name on the stream's tag stack; an unended element
// opens a level, and the names after it are inside it.
void PushTagName(XmlTagStack& stack, const std::wstring& name, bool unended, uint32_t docFlags) {
    if (name.empty())
        return;
    XmlPushTagName(stack, name, docFlags);
    if (unended)
        stack.OpenLevel();
}

}  // namespace

bool CXmlDocument::OpenReadFile(XmlTextArg path) {
    if (InFileMode())
        return false;
    std::unique_ptr<XmlFileStream> stream(new XmlFileStream);
    stream->streamFlags = (m_docFlags & ~uint32_t(XML_DOC_WRITE_FILE | XML_DOC_APPEND_FILE)) | XML_DOC_READ_FILE;
    const bool open = stream->Open(path);
    std::wstring report = stream->reportText;
    std::wstring first;
    bool read = false;
    if (open) {
        stream->blockBytes = stream->blockBasis;
        stream->docText = &first;  // a streamed read: its end is checked
        read = stream->ReadText(first);
        report += stream->reportText;
    }
    if (!read) {
        m_reportText = report;  // the document stays as it was
        return false;
    }
    // Nothing is parsed ahead: the finds and data reads read on as they go.
    m_docText.swap(first);
    m_reportText.swap(report);
    m_docFlags = (m_docFlags & ~XML_DOC_MARK_FLAGS) | (stream->streamFlags & XML_DOC_MARK_FLAGS) | XML_DOC_READ_FILE;
    stream->docText = &m_docText;
    stream->document = this;
    stream->cutReported = stream->cutAtEnd;  // its event is in the report already
    m_fileStream = stream.release();
    StartReadFileRecords();
    return true;
}

bool CXmlDocument::OpenWriteFile(XmlTextArg path) {
    if (InFileMode() || path.IsEmpty())
        return false;
    std::unique_ptr<XmlFileStream> stream(new XmlFileStream);
    stream->streamFlags = (m_docFlags & ~uint32_t(XML_DOC_READ_FILE)) | XML_DOC_WRITE_FILE;
    const bool appending = (m_docFlags & XML_DOC_APPEND_FILE) != 0;
    // As a save: a new file is written beside the target and replaces it
    // when the mode is left whole.
    std::wstring written = path.text;
    if (!appending) {
        written = XmlTemporaryPathBeside(path.text);
        stream->replacedTarget = path.text;
    }
    const bool open = stream->Open(written);
    m_reportText = stream->reportText;
    if (!open) {
        if (!appending)
            DeleteFileW(written.c_str());
        return false;
    }
    m_docText.clear();
    m_docFlags &= ~uint32_t(XML_DOC_READ_FILE);
    ParseText();
    m_reportText = stream->reportText;
    m_docFlags |= XML_DOC_WRITE_FILE;
    stream->docText = &m_docText;
    stream->tempPath = written;
    m_fileStream = stream.release();
    return true;
}

bool CXmlDocument::CloseFile() {
    if (m_fileStream == nullptr)
        return false;
    std::unique_ptr<XmlFileStream> stream(m_fileStream);
    m_fileStream = nullptr;
    const bool writing = (m_docFlags & XML_DOC_WRITE_FILE) != 0;
    m_docFlags &= ~uint32_t(XML_DOC_READ_FILE | XML_DOC_WRITE_FILE);
    m_reportText.clear();
    bool ok = !stream->failed;
    if (writing) {
        // The rest of the window, then the end tags of the elements still open.
        std::wstring endTags;
        for (XmlTagStack& tags = stream->tagStack; tags.levels > 0; tags.CloseLevel())
            endTags += L"</" + tags.NameAt(tags.levelParent) + L">";
        m_docText += endTags;
        ok = ok && stream->WriteDocumentText(m_docText, -1, true);
        m_reportText += stream->reportText;
    }
    stream->reportText.clear();
    ok = stream->Close() && ok;
    if (writing && ok && !stream->replacedTarget.empty() &&
        !MoveFileExW(stream->tempPath.c_str(), stream->replacedTarget.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ok = stream->ReportFileError();
    m_reportText += stream->reportText;
    if (writing && !ok && !stream->replacedTarget.empty())
        DeleteFileW(stream->tempPath.c_str());
    m_docFlags = (m_docFlags & ~XML_DOC_MARK_FLAGS) | (stream->streamFlags & XML_DOC_MARK_FLAGS);
    // What was written is gone from the document; what was read was a
    // window on the file. The document is empty again.
    m_docText.clear();
    const std::wstring report = m_reportText;
    ParseText();
    m_reportText = report;
    return ok;
}

bool CXmlDocument::InWriteFileMode() const { return (m_docFlags & XML_DOC_WRITE_FILE) != 0 && m_fileStream; }

bool CXmlDocument::WriteFileRefuses() const {
    return (m_docFlags & XML_DOC_WRITE_FILE) != 0 && (m_fileStream == nullptr || m_fileStream->failed);
}

bool CXmlDocument::FlushBeforeEdit(int& editStart, int lengthAfter) {
    if (!InWriteFileMode())
        return true;
    m_reportText.clear();
    const int b = editStart;
    if (b <= 0 || lengthAfter <= m_fileStream->blockBasis || size_t(lengthAfter) <= m_docText.capacity())
        return true;
    const bool ok = m_fileStream->WriteDocumentText(m_docText, b, false);
    m_reportText = m_fileStream->reportText;
    if (!ok)
        return false;
    editStart = 0;
    XmlElementRecord& root = Record(0);
    root.length = int(m_docText.size());
    // The one element with a record keeps it while its text is still here.
    if (root.firstChild != 0) {
        XmlElementRecord& e = Record(root.firstChild);
        e.start -= b;
        if (e.start < 0) {
            if (m_elementIndex == root.firstChild || m_parentIndex == root.firstChild)
                MoveTo(0, 0, 0);
            ReleaseRecord(root.firstChild);
            root.firstChild = 0;
        }
    }
    if (m_nodeStart >= b) {
        m_nodeStart -= b;
    } else if (m_nodeLength != 0) {
        // The current node went out to the file with the text before it.
        SetCurrentNode(m_elementIndex, m_elementIndex != 0 ? XML_TYPE_ELEMENT : 0, 0, 0);
    } else {
        m_nodeStart = 0;
    }
    return true;
}

void CXmlDocument::LinkStreamRecord(int newRecord) {
    const int previous = m_parentIndex != 0 ? m_parentIndex : m_elementIndex;
    if (previous != 0 && previous != newRecord && !(Record(previous).flags & XML_REC_RELEASED))
        ReleaseRecord(previous);
    XmlElementRecord& n = Record(newRecord);
    n.parent = 0;
    n.nextSibling = 0;
    n.prevSibling = newRecord;
    n.flags = (n.flags & ~uint32_t(XML_REC_FIRST_CHILD)) | XML_REC_FIRST_CHILD;
    XmlElementRecord& root = Record(0);
    root.firstChild = newRecord;
    root.length = int(m_docText.size());
    PushTagName(m_fileStream->tagStack, XmlParsedTagName(m_docText, Record(newRecord).start), (n.flags & XML_REC_NO_END_TAG) != 0,
                m_docFlags);
    MoveTo(0, newRecord, 0);
}

void CXmlDocument::RestartStreamRecords(int first, int nodeStart) {
    for (int c = first; c != 0; c = Record(c).nextSibling)
        PushTagName(m_fileStream->tagStack, XmlParsedTagName(m_docText, Record(c).start), (Record(c).flags & XML_REC_NO_END_TAG) != 0,
                    m_docFlags);
    m_nextFreeIndex = 1;
    m_releasedHead = 0;
    Record(0).Clear();
    Record(0).length = int(m_docText.size());
    MoveTo(0, 0, 0);
    m_nodeStart = nodeStart;
}
