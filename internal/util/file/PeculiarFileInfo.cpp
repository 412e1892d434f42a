/*
 * Stores folder and document records as sections of one ini file and reads them back. Two key
 * tables drive both directions, so saving and loading agree on which field belongs to which key.
 * Saving and deleting get the section name from the same function, which is how a record finds its
 * earlier section again. Loading works the other way: it lists the file's sections, tells folder
 * from document by the section name, and appends the matching records to the caller's list. The
 * file is opened by name on each call, and nothing is held in memory between calls.
 */
#include "file/PeculiarFileInfo.h"

#include "file/FileHelper.h"
#include "log/LogHelper.h"
#include "string/WstringHelper.h"

#include <cstddef>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

// Characters with the terminator, so a value read back has at most 1023.
const DWORD kValueRoom = 1024;
const DWORD kSectionNamesRoom = 8080;
const DWORD kSectionNamesRoomLimit = 1u << 22; // no real file comes near it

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

// OtherType is skipped silently, while Refused also turns the caller's status into
// ERR_RECORD_REFUSED.
enum class Section { Made, OtherType, Refused };

// The record's section name. Refused: a text with a line break would make
// lines of its own, and a "]" in a section name is read differently by
// different readers of the file (the first or the last "]" ending the name),
// so it could not be found again everywhere; the reason is logged.
Section SectionOf(const PECULIAR_FILE_INFO& record, int index, const char* function, std::wstring* section)
{
    const RecordKeys* keys = KeysOfType(record.objectType);
    if (!keys) return Section::OtherType;
    // Every text is checked, also when the section is named by numbers, because each text becomes
    // a value line of its own.
    for (size_t i = 0; i < keys->textCount; ++i)
        if (HoldsAny(FieldText(record, keys->texts[i]), L"\r\n")) {
            Log_Message(LOG_LEVEL_ERROR, "FileHelper", function, __LINE__,
                        L"Record %d refused: its %s holds a line break", index, keys->texts[i].key);
            return Section::Refused;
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
    // Only PFI_OBJECT_DOCUMENT_BY_NAME arrives here, since KeysOfType has already turned away the
    // unknown types.
    default:
        *section = Wstring_Format(L"DocumentType_%s_%d", FieldText(record, kDocumentTexts[0]).c_str(), record.kind);
        break;
    }
    if (!HoldsAny(*section, L"]")) return Section::Made;
    Log_Message(LOG_LEVEL_ERROR, "FileHelper", function, __LINE__,
                L"Record %d refused: its section name %s holds \"]\"", index, section->c_str());
    return Section::Refused;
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

void Ini_SetString(const wchar_t* file, const wchar_t* section, const wchar_t* key, const wchar_t* value)
{
    if (!file) return;
    // With a null value the system removes the key, with a null key the whole section.
    WritePrivateProfileStringW(section, key, value, file);
}

Status64 PeculiarFileInfo_Save(const FileRecordList& list)
{
    const std::wstring file = StorePath();
    Status64 status = 0;
    for (int i = 0; i < list.count; ++i) {
        const PECULIAR_FILE_INFO* record = RecordAt(list, i);
        std::wstring section;
        // A null record is passed over like one of another type, without touching the status.
        const Section made = record ? SectionOf(*record, i, "PeculiarFileInfo_Save", &section) : Section::OtherType;
        if (made == Section::Refused) status = ERR_RECORD_REFUSED;
        if (made != Section::Made) continue;
        // Never null here: SectionOf answers Made only for a type that has keys.
        const RecordKeys& keys = *KeysOfType(record->objectType);
        for (size_t k = 0; k < keys.numberCount; ++k)
            Ini_SetString(file.c_str(), section.c_str(), keys.numbers[k].key,
                          Wstring_Format(L"%d", record->*keys.numbers[k].field).c_str());
        for (size_t k = 0; k < keys.textCount; ++k)
            Ini_SetString(file.c_str(), section.c_str(), keys.texts[k].key, FieldText(*record, keys.texts[k]).c_str());
    }
    return status;
}

void PeculiarFileInfo_Load(FileRecordList& list)
{
    const PECULIAR_FILE_INFO* first = RecordAt(list, 0);
    if (!first) return;
    // Kept by value: appending may move the store under the first record.
    const int32_t wantedKind = first->kind;
    // Read now for the same reason as the kind: the first record may have moved by the time a
    // section is compared.
    const bool anyKind = first->kindFilter == 0;
    const std::wstring file = StorePath();
    for (const std::wstring& section : SectionNames(file)) {
        // The section name alone decides which keys are read; the stored ObjectType is just loaded
        // as a field. Sections with neither word are left out.
        const RecordKeys* keys = section.find(L"FolderType") != std::wstring::npos     ? &kFolderKeys
                                 : section.find(L"DocumentType") != std::wstring::npos ? &kDocumentKeys
                                                                                       : nullptr;
        if (!keys) continue;
        // Zero-filled, so fields without a key for this record kind, such as a document's
        // folderName and the reserved bytes, stay 0.
        std::vector<unsigned char> slot(sizeof(PECULIAR_FILE_INFO), 0);
        PECULIAR_FILE_INFO& record = *reinterpret_cast<PECULIAR_FILE_INFO*>(slot.data());
        // A missing key reads as an empty text, which _wtoi turns into 0.
        for (size_t k = 0; k < keys->numberCount; ++k)
            record.*keys->numbers[k].field =
                _wtoi(Ini_GetString(file.c_str(), section.c_str(), keys->numbers[k].key, L"").c_str());
        for (size_t k = 0; k < keys->textCount; ++k)
            SetField(record, keys->texts[k], Ini_GetString(file.c_str(), section.c_str(), keys->texts[k].key, L""));
        // Only the number is compared, so a wanted kind of 2 brings in folders and documents of
        // kind 2 alike.
        if (anyKind || record.kind == wantedKind) list.Append(&record);
    }
}

Status64 PeculiarFileInfo_DeleteSections(const FileRecordList& list)
{
    const std::wstring file = StorePath();
    Status64 status = 0;
    for (int i = 0; i < list.count; ++i) {
        const PECULIAR_FILE_INFO* record = RecordAt(list, i);
        std::wstring section;
        const Section made =
            record ? SectionOf(*record, i, "PeculiarFileInfo_DeleteSections", &section) : Section::OtherType;
        if (made == Section::Refused) status = ERR_RECORD_REFUSED;
        // The null key removes the section with all its keys. The type must be the one used for
        // saving, as a by-name record has a different section name from a plain one.
        if (made == Section::Made) WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, file.c_str());
    }
    return status;
}

// A later save creates the file again, since the profile call makes a missing one.
void PeculiarFileInfo_DeleteFile() { DeleteFileW(StorePath().c_str()); }
