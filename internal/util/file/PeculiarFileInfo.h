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
// FALSE when the system refused the write.
BOOL Ini_SetString(const wchar_t* file, const wchar_t* section, const wchar_t* key, const wchar_t* value);

// The four record functions take the store's turn first: one at a time
// across the threads and processes of every user. A turn not had within 5
// seconds gives ERR_STORE_BUSY (WAIT_TIMEOUT, or the system error when the
// turn's mutex could not be opened, in the high half) and touches nothing.

// Writes each folder and document record to its section, in a store kept as
// UTF-16 (a new or ANSI store is turned into UTF-16 first, its sections kept),
// so that every record saved loads back as it was. A record the file would
// give back otherwise (a text with a line break, a blank at either end or
// wrapped in quotes, a section name holding "]") is refused and logged, the
// others written: 0, ERR_RECORD_REFUSED, or ERR_FILE_WRITE_FAILED with the
// system error when a write was lost (ERR_FILE_OPEN_FAILED, _SIZE_FAILED,
// _READ_FAILED or _WRITE_FAILED when the store could not be made UTF-16:
// nothing is written then).
Status64 PeculiarFileInfo_Save(const FileRecordList& list);
// Appends a record per folder and document section of the file whose kind is
// that of the list's first record (every one when that record's kindFilter is
// 0). An empty list is left alone. 0, or ERR_STORE_BUSY with nothing appended.
Status64 PeculiarFileInfo_Load(FileRecordList& list);
// Removes the sections of the list's folder and document records; a record
// whose texts hold a line break or whose section name would hold "]" is
// refused alike: 0, or ERR_RECORD_REFUSED.
Status64 PeculiarFileInfo_DeleteSections(const FileRecordList& list);
// Left alone when the turn is not had.
void PeculiarFileInfo_DeleteFile();

// The named mutex whose owner has the store's turn.
std::wstring PeculiarFileInfo_TurnMutexName();
