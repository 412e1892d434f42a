/*
 * Gives the XML file tests scratch folders, whole-file reads and writes, and plain-text renderings
 * of what a CXmlDocument holds. Reports are parsed as XML themselves, so the event helpers build a
 * document from the report text and run finds on it. The two tree walks turn a document into one
 * string that a test can compare at once. Both move the caller's document and do not reset it
 * first, so they start from wherever it stands.
 */
#include "XmlFileTestSupport.h"

#include <windows.h>

std::wstring XmlTestFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its path in a backslash, so the name is appended directly.
    const std::wstring dir = std::wstring(temp) + name + L"\\";
    // The result is ignored because the folder may exist from an earlier run; the loop below then
    // empties it.
    CreateDirectoryW(dir.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((dir + L"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // The entries "." and ".." carry the directory attribute, so this test skips them too.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((dir + found.cFileName).c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    return dir;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    // CREATE_ALWAYS cuts an existing file to nothing, so empty bytes leave an empty file without a
    // write.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (!bytes.empty())
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

std::string ReadBytes(const std::wstring& path) {
    // Without write sharing this open would fail while another handle has the file open for
    // writing.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes(GetFileSize(h, nullptr), '\0');
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(h, &bytes[0], DWORD(bytes.size()), &read, nullptr);
    CloseHandle(h);
    return bytes;
}

std::vector<std::wstring> EventNames(const std::wstring& report) {
    std::vector<std::wstring> names;
    CXmlDocument events(report);
    // EnterElement is not called, so the finds stay on the report's top level, where the events
    // are.
    while (events.FindNextElement(L""))
        names.push_back(events.GetNodeName());
    return names;
}

std::wstring EventAttribute(const std::wstring& report, const wchar_t* event, const wchar_t* attribute) {
    CXmlDocument events(report);
    if (!events.FindNextElement(event))
        return L"<none>";
    std::wstring value;
    // With null outputs the call only tells whether attribute i exists, which ends the loop after
    // the last one.
    for (int i = 0; events.GetAttributeAt(i, nullptr, nullptr); ++i) {
        std::wstring name;
        events.GetAttributeAt(i, &name, &value);
        if (name == attribute)
            return value;
    }
    return L"<none>";
}

namespace {
// Line breaks in names and values show as a sign of their own.
std::wstring OneLine(std::wstring text) {
    for (wchar_t& c : text)
        if (c == L'\n') c = 0x240A;
    return text;
}
}  // namespace

std::wstring ReadNodesInOrder(CXmlDocument& doc, bool depths) {
    std::wstring out;
    for (int depth = 0;;) {
        const int kind = doc.FindNextNode(0);
        if (kind == 0) {
            // Nothing is left on this level, so go up and carry on after the parent. At depth 0
            // the walk is back where it began and ends.
            if (depth == 0 || !doc.LeaveElement())
                return out;
            --depth;
            continue;
        }
        if (depths)
            out += std::to_wstring(depth) + L" ";
        out += std::to_wstring(kind) + L" " + OneLine(doc.GetNodeName());
        if (kind == XML_TYPE_ELEMENT) {
            std::wstring name, value;
            for (int i = 0; doc.GetAttributeAt(i, &name, &value); ++i)
                out += L" " + OneLine(name) + L"=" + OneLine(value);
            // Depth counts successful enters only, so each is matched by one LeaveElement.
            if (doc.EnterElement())
                ++depth;
        } else {
            out += L" [" + OneLine(doc.GetElementData(doc.m_elementIndex)) + L"]";
        }
        out += L"\n";
    }
}

std::wstring ReadInDocumentOrder(CXmlDocument& doc) {
    std::wstring out;
    for (int depth = 0;;) {
        if (doc.FindNextElement(L"")) {
            out += std::to_wstring(depth) + L" " + doc.GetNodeName();
            std::wstring name, value;
            for (int i = 0; doc.GetAttributeAt(i, &name, &value); ++i)
                out += L" " + OneLine(name) + L"=" + OneLine(value);
            out += L" [" + OneLine(doc.GetElementData(doc.m_elementIndex)) + L"]\n";
            if (doc.EnterElement())
                ++depth;
            // The next find runs among the children if the enter succeeded, otherwise among the
            // following siblings.
            continue;
        }
        if (depth == 0 || !doc.LeaveElement())
            return out;
        --depth;
    }
}

std::vector<std::wstring> CharsetTableNames() {
    // Each entry: two digits of the name's length, five more units, the name.
    std::vector<std::wstring> names;
    int buckets = 0;
    const wchar_t* const* table = XmlCharsetBuckets(&buckets);
    for (int b = 0; b < buckets; ++b) {
        for (const wchar_t* e = table[b]; *e;) {
            // An entry that starts with 12 has a 12-unit name at offset 7, and the next entry
            // starts 19 units on. A zero unit in place of an entry ends the bucket.
            const int length = (e[0] - L'0') * 10 + (e[1] - L'0');
            names.emplace_back(e + 7, size_t(length));
            e += 7 + length;
        }
    }
    return names;
}
