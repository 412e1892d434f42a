#include "file/PeculiarFileInfo.h"

#include "file/FileInternal.h"
#include "log/LogHelper.h"
#include "string/WstringHelper.h"
#include "sync/PathMutexName.h"
#include "sync/SharedMutex.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

const wchar_t kStoreMutexPrefix[] = L"Global\\LvPeculiarFileStore_";
const DWORD kValueRoom = 1024;
const DWORD kSectionNamesRoom = 8080;
const DWORD kSectionNamesRoomLimit = 1u << 22; // no real file comes near it
// How long the store's conversion waits while another program holds the file.
const DWORD kConversionWaitMs = 500;
// How long a save, load or removal waits for the store's turn.
const DWORD kStoreTurnWaitMs = 5000;
const unsigned char kUtf16Mark[] = {0xFF, 0xFE};

// The member pointer lets one loop read or write the numbers of either record kind.
struct NumberKey {
    const wchar_t* key;
    int32_t PECULIAR_FILE_INFO::*field;
};
// An offset is used because the text fields are arrays of different lengths, which no single
// member pointer type can cover.
struct TextKey {
    const wchar_t* key;
    size_t offset; // of the field in the record
    size_t room;   // units, the terminator included
};
// A record kind's keys, numbers first, in the order they are written.
struct RecordKeys {
    const NumberKey* numbers;
    size_t numberCount;
    const TextKey* texts;
    size_t textCount;
};

// These spellings are the stored format, "FilderId" included: under a changed key, the value in an
// existing file would load as 0. The shared fields id and secondId hold the parent and root folder
// here, the document and its last version below.
const NumberKey kFolderNumbers[] = {{L"ObjectType", &PECULIAR_FILE_INFO::objectType},
                                    {L"FilderId", &PECULIAR_FILE_INFO::folderId},
                                    {L"ParentFolderId", &PECULIAR_FILE_INFO::id},
                                    {L"RootFolderId", &PECULIAR_FILE_INFO::secondId},
                                    {L"FolderType", &PECULIAR_FILE_INFO::kind}};
// The room must equal the field's array length in the record, since reading and cutting both trust
// it. The name must stay the first entry, because SectionOf takes entry 0 for the by-name
// sections.
const TextKey kFolderTexts[] = {{L"FolderName", offsetof(PECULIAR_FILE_INFO, folderName), 1023}};
const NumberKey kDocumentNumbers[] = {{L"ObjectType", &PECULIAR_FILE_INFO::objectType},
                                      {L"DocumentId", &PECULIAR_FILE_INFO::id},
                                      {L"LastDocumentVersionId", &PECULIAR_FILE_INFO::secondId},
                                      {L"DocumentType", &PECULIAR_FILE_INFO::kind}};
const TextKey kDocumentTexts[] = {{L"DocumentName", offsetof(PECULIAR_FILE_INFO, documentName), 127},
                                  {L"keywords", offsetof(PECULIAR_FILE_INFO, keywords), 511}};
// The counts are written by hand and must follow the tables when a key is added or removed.
const RecordKeys kFolderKeys = {kFolderNumbers, 5, kFolderTexts, 1};
const RecordKeys kDocumentKeys = {kDocumentNumbers, 4, kDocumentTexts, 2};

// A full path is needed: the profile calls look for a bare file name in the Windows folder.
std::wstring StorePath() { return Path_GetModuleDir(nullptr) + L"ClientPeculiarFileInfo.ini"; }

// One save, load or removal at a time, across the threads and processes of
// every user: a profile write reads the whole file and writes it back, so
// two writers at once lose each other's sections, and a reader meets
// records half written.
class StoreTurn {
public:
    explicit StoreTurn(const std::wstring& file)
        : m_mutex(Sync_CreateSharedMutex(Sync_PathMutexName(kStoreMutexPrefix, file)))
    {
        if (!m_mutex) {
            m_status = File_StatusWith(ERR_STORE_BUSY, GetLastError());
            return;
        }
        // An owner that ended mid-call leaves the mutex abandoned: the turn
        // is ours all the same.
        const DWORD waited = WaitForSingleObject(m_mutex, kStoreTurnWaitMs);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return;
        m_status = File_StatusWith(ERR_STORE_BUSY, waited == WAIT_TIMEOUT ? WAIT_TIMEOUT : GetLastError());
    }
    ~StoreTurn()
    {
        if (m_mutex && m_status == 0) ReleaseMutex(m_mutex);
        if (m_mutex) CloseHandle(m_mutex);
    }
    StoreTurn(const StoreTurn&) = delete;
    StoreTurn& operator=(const StoreTurn&) = delete;
    // 0 while the turn is this caller's.
    Status64 Status() const { return m_status; }

private:
    HANDLE m_mutex;
    Status64 m_status = 0;
};

const wchar_t* TextField(const PECULIAR_FILE_INFO& record, const TextKey& key)
{
    return reinterpret_cast<const wchar_t*>(reinterpret_cast<const unsigned char*>(&record) + key.offset);
}

// A field's text within its room, whether or not the caller ended it.
std::wstring FieldText(const PECULIAR_FILE_INFO& record, const TextKey& key)
{
    const wchar_t* text = TextField(record, key);
    return std::wstring(text, wcsnlen(text, key.room - 1));
}

void SetField(PECULIAR_FILE_INFO& record, const TextKey& key, const std::wstring& text)
{
    wchar_t* field = const_cast<wchar_t*>(TextField(record, key));
    // Longer text is cut to leave a place for the terminator: with a room of 127, a document name
    // of 200 characters keeps its first 126.
    const size_t length = text.size() < key.room - 1 ? text.size() : key.room - 1;
    wmemcpy(field, text.c_str(), length);
    field[length] = L'\0';
}

// The by-name types share the keys of their plain types and differ only in how the section is
// named. Null marks a type that is not stored here.
const RecordKeys* KeysOfType(int32_t objectType)
{
    if (objectType == PFI_OBJECT_FOLDER || objectType == PFI_OBJECT_FOLDER_BY_NAME) return &kFolderKeys;
    if (objectType == PFI_OBJECT_DOCUMENT || objectType == PFI_OBJECT_DOCUMENT_BY_NAME) return &kDocumentKeys;
    return nullptr;
}

bool HoldsAny(const std::wstring& text, const wchar_t* characters)
{
    return text.find_first_of(characters) != std::wstring::npos;
}

// What a profile reader trims from the ends of a value: blanks and tabs, and
// in Wine's reader also the other ASCII white space and ^Z.
bool IsTrimmed(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0x1A; }

// Why a value would be read back differently, or null: a line break makes
// lines of its own; readers trim blanks at its ends and take off a pair of
// quotes around it.
const wchar_t* ValueFault(const std::wstring& text)
{
    if (HoldsAny(text, L"\r\n")) return L"holds a line break";
    if (!text.empty() && (IsTrimmed(text.front()) || IsTrimmed(text.back()))) return L"begins or ends with a blank";
    if (text.size() >= 2 && (text.front() == L'"' || text.front() == L'\'') && text.back() == text.front())
        return L"is wrapped in quotes";
    return nullptr;
}

// OtherType is skipped silently, while Refused also turns the caller's status into
// ERR_RECORD_REFUSED.
enum class Section { Made, OtherType, Refused };

// The record's section name. Refused: a text the file would give back
// differently (saving only; a section that an earlier save left is still
// removed), a text with a line break, and a "]" in a section name, which
// different readers of the file end the name at differently (the first or
// the last "]"), so it could not be found again everywhere; the reason is
// logged.
Section SectionOf(const PECULIAR_FILE_INFO& record, int index, const char* function, bool saving,
                  std::wstring* section)
{
    const RecordKeys* keys = KeysOfType(record.objectType);
    if (!keys) return Section::OtherType;
    for (size_t i = 0; i < keys->textCount; ++i) {
        const std::wstring text = FieldText(record, keys->texts[i]);
        const wchar_t* fault = saving ? ValueFault(text) : HoldsAny(text, L"\r\n") ? L"holds a line break" : nullptr;
        if (fault) {
            Log_Message(LOG_LEVEL_ERROR, "FileHelper", function, __LINE__, L"Record %d refused: its %s %s", index,
                        keys->texts[i].key, fault);
            return Section::Refused;
        }
    }
    switch (record.objectType) {
    case PFI_OBJECT_FOLDER:
        *section = Wstring_Format(L"FolderType_%d_%d", record.folderId, record.kind);
        break;
    case PFI_OBJECT_FOLDER_BY_NAME:
        *section = Wstring_Format(L"FolderType_%s_%d", FieldText(record, kFolderTexts[0]).c_str(), record.kind);
        break;
    case PFI_OBJECT_DOCUMENT:
        *section = Wstring_Format(L"DocumentType_%d_%d", record.id, record.kind);
        break;
    default:
        *section = Wstring_Format(L"DocumentType_%s_%d", FieldText(record, kDocumentTexts[0]).c_str(), record.kind);
        break;
    }
    if (!HoldsAny(*section, L"]")) return Section::Made;
    Log_Message(LOG_LEVEL_ERROR, "FileHelper", function, __LINE__,
                L"Record %d refused: its section name %s holds \"]\"", index, section->c_str());
    return Section::Refused;
}

bool StartsWithMark(const std::string& head)
{
    static const char* const kMarks[] = {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
    for (const char* mark : kMarks)
        if (head.compare(0, strlen(mark), mark) == 0) return true;
    return false;
}

// Up to `room` bytes from the file's start.
bool ReadHead(HANDLE file, DWORD room, std::string* head)
{
    head->assign(room, '\0');
    DWORD got = 0;
    if (room && !ReadFile(file, &(*head)[0], room, &got, nullptr)) return false;
    head->resize(got);
    return true;
}

// The file's whole content becomes the bytes.
bool Rewrite(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
           WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size() && File_SetEndAt(file, bytes.size());
}

// Turns a new, empty or unmarked (ANSI) store into UTF-16 with its mark, so
// that the profile functions write every name into it as it is. An ANSI
// store is decoded as the profile functions read it (the ANSI code page), so
// each of its sections keeps its meaning. The file is held against other
// writers meanwhile; a failed rewrite puts the old bytes back.
Status64 MakeStoreUnicode(const std::wstring& file)
{
    {
        ScopedFileHandle shared(File_OpenShared(file.c_str(), GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
        std::string head;
        if (shared.IsOpen() && ReadHead(shared.Get(), 3, &head) && StartsWithMark(head)) return 0;
    }
    // A cached copy of the old text must not be written back over the new one.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
    ScopedFileHandle held;
    for (const DWORD start = GetTickCount();;) {
        held.Reset(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (held.IsOpen() || GetLastError() != ERROR_SHARING_VIOLATION || GetTickCount() - start > kConversionWaitMs)
            break;
        Sleep(1);
    }
    if (!held.IsOpen()) return File_StatusWith(ERR_FILE_OPEN_FAILED, GetLastError());
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(held.Get(), &size)) return File_StatusWith(ERR_FILE_SIZE_FAILED, GetLastError());
    if (size.QuadPart > 0x3FFFFFFF) return File_StatusWith(ERR_FILE_READ_FAILED, ERROR_FILE_TOO_LARGE);
    std::string old;
    if (!ReadHead(held.Get(), static_cast<DWORD>(size.QuadPart), &old))
        return File_StatusWith(ERR_FILE_READ_FAILED, GetLastError());
    if (StartsWithMark(old)) return 0; // another process converted it meanwhile

    const int oldSize = static_cast<int>(old.size());
    const int units = old.empty() ? 0 : MultiByteToWideChar(CP_ACP, 0, old.data(), oldSize, nullptr, 0);
    std::string converted(sizeof kUtf16Mark + 2 * static_cast<size_t>(units), '\0');
    memcpy(&converted[0], kUtf16Mark, sizeof kUtf16Mark);
    if (units > 0)
        MultiByteToWideChar(CP_ACP, 0, old.data(), oldSize, reinterpret_cast<wchar_t*>(&converted[sizeof kUtf16Mark]),
                            units);
    if (Rewrite(held.Get(), converted)) return 0;
    const DWORD error = GetLastError();
    Rewrite(held.Get(), old);
    return File_StatusWith(ERR_FILE_WRITE_FAILED, error);
}

const PECULIAR_FILE_INFO* RecordAt(const FileRecordList& list, int index)
{
    return reinterpret_cast<const PECULIAR_FILE_INFO*>(list.At(index));
}

// Every section name of the file, read with as large a buffer as the list needs.
std::vector<std::wstring> SectionNames(const std::wstring& file)
{
    std::vector<wchar_t> buffer;
    DWORD got = 0;
    bool cut = false;
    // The room doubles from 8080 until the list fits. The limit is tested after a try, so the last
    // one has 8080 * 1024 = 8273920 characters, the first size not below 4194304.
    for (DWORD room = kSectionNamesRoom;; room *= 2) {
        buffer.assign(room, L'\0');
        got = GetPrivateProfileSectionNamesW(buffer.data(), room, file.c_str());
        // room - 2 is the system's answer for a list it had to cut.
        if (got < room - 2) break;
        if (room >= kSectionNamesRoomLimit) {
            cut = true;
            break;
        }
    }
    std::vector<std::wstring> names;
    // Names lie end to end, each with its terminator: "A" and "BC" fill five characters, so the
    // positions are 0, 2 and then 5, where the loop stops. An empty name also ends it.
    for (DWORD at = 0; at < got && buffer[at];) {
        names.emplace_back(&buffer[at]);
        at += static_cast<DWORD>(names.back().size()) + 1;
    }
    if (cut && !names.empty()) names.pop_back(); // its end was cut off
    return names;
}

} // namespace

std::wstring Ini_GetString(const wchar_t* file, const wchar_t* section, const wchar_t* key, const wchar_t* fallback)
{
    // Without a file name the system would read its own profile.
    if (!file) return fallback ? fallback : L"";
    std::vector<wchar_t> value(kValueRoom, L'\0');
    GetPrivateProfileStringW(section, key, fallback, value.data(), kValueRoom, file);
    return value.data();
}

BOOL Ini_SetString(const wchar_t* file, const wchar_t* section, const wchar_t* key, const wchar_t* value)
{
    if (!file) return FALSE;
    return WritePrivateProfileStringW(section, key, value, file);
}

Status64 PeculiarFileInfo_Save(const FileRecordList& list)
{
    const std::wstring file = StorePath();
    const StoreTurn turn(file);
    if (turn.Status() != 0) return turn.Status();
    Status64 status = 0;
    bool unicode = false; // the store made UTF-16 before the first write
    for (int i = 0; i < list.count; ++i) {
        const PECULIAR_FILE_INFO* record = RecordAt(list, i);
        std::wstring section;
        const Section made =
            record ? SectionOf(*record, i, "PeculiarFileInfo_Save", true, &section) : Section::OtherType;
        if (made == Section::Refused && status == 0) status = ERR_RECORD_REFUSED;
        if (made != Section::Made) continue;
        if (!unicode) {
            const Status64 converted = MakeStoreUnicode(file);
            if (converted != 0) return converted;
            unicode = true;
        }
        const RecordKeys& keys = *KeysOfType(record->objectType);
        DWORD lost = ERROR_SUCCESS; // the error of the first write refused
        const auto write = [&](const wchar_t* key, const std::wstring& value) {
            if (!Ini_SetString(file.c_str(), section.c_str(), key, value.c_str()) && lost == ERROR_SUCCESS)
                lost = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        };
        for (size_t k = 0; k < keys.numberCount; ++k)
            write(keys.numbers[k].key, Wstring_Format(L"%d", record->*keys.numbers[k].field));
        for (size_t k = 0; k < keys.textCount; ++k) write(keys.texts[k].key, FieldText(*record, keys.texts[k]));
        // A lost write weighs more than a refusal.
        if (lost != ERROR_SUCCESS && (status == 0 || status == ERR_RECORD_REFUSED))
            status = File_StatusWith(ERR_FILE_WRITE_FAILED, lost);
    }
    return status;
}

Status64 PeculiarFileInfo_Load(FileRecordList& list)
{
    const PECULIAR_FILE_INFO* first = RecordAt(list, 0);
    if (!first) return 0;
    // Kept by value: appending may move the store under the first record.
    const int32_t wantedKind = first->kind;
    const bool anyKind = first->kindFilter == 0;
    const std::wstring file = StorePath();
    const StoreTurn turn(file);
    if (turn.Status() != 0) return turn.Status();
    for (const std::wstring& section : SectionNames(file)) {
        const RecordKeys* keys = section.find(L"FolderType") != std::wstring::npos     ? &kFolderKeys
                                 : section.find(L"DocumentType") != std::wstring::npos ? &kDocumentKeys
                                                                                       : nullptr;
        if (!keys) continue;
        std::vector<unsigned char> slot(sizeof(PECULIAR_FILE_INFO), 0);
        PECULIAR_FILE_INFO& record = *reinterpret_cast<PECULIAR_FILE_INFO*>(slot.data());
        for (size_t k = 0; k < keys->numberCount; ++k)
            record.*keys->numbers[k].field =
                _wtoi(Ini_GetString(file.c_str(), section.c_str(), keys->numbers[k].key, L"").c_str());
        for (size_t k = 0; k < keys->textCount; ++k)
            SetField(record, keys->texts[k], Ini_GetString(file.c_str(), section.c_str(), keys->texts[k].key, L""));
        if (anyKind || record.kind == wantedKind) list.Append(&record);
    }
    return 0;
}

Status64 PeculiarFileInfo_DeleteSections(const FileRecordList& list)
{
    const std::wstring file = StorePath();
    const StoreTurn turn(file);
    if (turn.Status() != 0) return turn.Status();
    Status64 status = 0;
    for (int i = 0; i < list.count; ++i) {
        const PECULIAR_FILE_INFO* record = RecordAt(list, i);
        std::wstring section;
        const Section made =
            record ? SectionOf(*record, i, "PeculiarFileInfo_DeleteSections", false, &section) : Section::OtherType;
        if (made == Section::Refused) status = ERR_RECORD_REFUSED;
        if (made == Section::Made) WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, file.c_str());
    }
    return status;
}

void PeculiarFileInfo_DeleteFile()
{
    const std::wstring file = StorePath();
    // Not in the middle of another's save, which would go on in a new file.
    const StoreTurn turn(file);
    if (turn.Status() == 0) DeleteFileW(file.c_str());
}

std::wstring PeculiarFileInfo_TurnMutexName() { return Sync_PathMutexName(kStoreMutexPrefix, StorePath()); }
