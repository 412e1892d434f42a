#pragma once
// Folder and document records kept in "ClientPeculiarFileInfo.ini" beside the
// host executable, one section per record, and the two profile-string calls
// they go through. Not part of FileHelper.h (see FileNames.h).
#include <cstdint>
#include <string>

#include "file/FileNames.h"

const int32_t PFI_OBJECT_FOLDER = 5;
const int32_t PFI_OBJECT_FOLDER_BY_NAME = 288;
const int32_t PFI_OBJECT_DOCUMENT = 279;
const int32_t PFI_OBJECT_DOCUMENT_BY_NAME = 290;

// One record slot of a FileRecordList. Texts end with a terminator within their field.
struct PECULIAR_FILE_INFO {
    int32_t objectType;
    int32_t folderId;   // folders only
    int32_t id;         // a folder's parent folder id, a document's id
    int32_t secondId;   // a folder's root folder id, a document's last version id
    int32_t kind;       // folder type or document type
    int32_t kindFilter; // read only in the first record given to PeculiarFileInfo_Load; never stored
    wchar_t folderName[1023];
    wchar_t documentName[127];
    wchar_t keywords[511];
    unsigned char reserved[6894]; // the owners' further fields
};
static_assert(sizeof(PECULIAR_FILE_INFO) == kFileRecordSize, "a record fills one slot exactly");

// The value cut to 1023 characters; the default when the key is missing.
std::wstring Ini_GetString(const wchar_t* file, const wchar_t* section, const wchar_t* key, const wchar_t* fallback);
void Ini_SetString(const wchar_t* file, const wchar_t* section, const wchar_t* key, const wchar_t* value);

// Writes each folder and document record to its section. A record whose texts
// hold a line break, or whose section name would hold "]", is refused and
// logged (the others are written): 0, or ERR_RECORD_REFUSED.
Status64 PeculiarFileInfo_Save(const FileRecordList& list);
// Appends a record per folder and document section of the file whose kind is
// that of the list's first record (every one when that record's kindFilter is
// 0). An empty list is left alone.
void PeculiarFileInfo_Load(FileRecordList& list);
// Removes the sections of the list's folder and document records; records
// that saving refuses are refused alike: 0, or ERR_RECORD_REFUSED.
Status64 PeculiarFileInfo_DeleteSections(const FileRecordList& list);
void PeculiarFileInfo_DeleteFile();
