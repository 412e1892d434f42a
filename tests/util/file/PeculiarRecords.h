#pragma once
// Records of the peculiar-file store as the tests make and compare them, and
// the calls that take them as a plain vector.
#include "file/FileHelper.h"
#include "file/FileNames.h"
#include "file/PeculiarFileInfo.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

// The store lives beside the host executable: its tests run in the copy of
// file_tests that the file_ini_tests ctest entry starts from C:, never beside
// the build.
inline bool StoreTestsMayRun()
{
    const std::wstring dir = Path_GetModuleDir(nullptr);
    return dir.size() >= 2 && (dir[0] == L'C' || dir[0] == L'c') && dir[1] == L':';
}

inline PECULIAR_FILE_INFO Blank(int32_t type, int32_t kind)
{
    PECULIAR_FILE_INFO record;
    std::memset(&record, 0, sizeof record);
    record.objectType = type;
    record.kind = kind;
    return record;
}

inline PECULIAR_FILE_INFO Folder(int32_t type, int32_t folderId, int32_t parent, int32_t root, int32_t kind,
                                 const std::wstring& name)
{
    PECULIAR_FILE_INFO record = Blank(type, kind);
    record.folderId = folderId;
    record.id = parent;
    record.secondId = root;
    wcsncpy(record.folderName, name.c_str(), 1022);
    return record;
}

inline PECULIAR_FILE_INFO Document(int32_t type, int32_t id, int32_t last, int32_t kind, const std::wstring& name,
                                   const std::wstring& keywords)
{
    PECULIAR_FILE_INFO record = Blank(type, kind);
    record.id = id;
    record.secondId = last;
    wcsncpy(record.documentName, name.c_str(), 126);
    wcsncpy(record.keywords, keywords.c_str(), 510);
    return record;
}

inline bool SameRecord(const PECULIAR_FILE_INFO& a, const PECULIAR_FILE_INFO& b)
{
    return a.objectType == b.objectType && a.folderId == b.folderId && a.id == b.id && a.secondId == b.secondId &&
           a.kind == b.kind && std::wstring(a.folderName) == b.folderName &&
           std::wstring(a.documentName) == b.documentName && std::wstring(a.keywords) == b.keywords;
}

inline Status64 Save(const std::vector<PECULIAR_FILE_INFO>& records)
{
    FileRecordList list;
    for (const PECULIAR_FILE_INFO& record : records) list.Append(&record);
    return PeculiarFileInfo_Save(list);
}

// Loads with a first record of the kind and filter given; the records loaded.
inline std::vector<PECULIAR_FILE_INFO> Load(int32_t kind, int32_t kindFilter, Status64* status = nullptr)
{
    FileRecordList list;
    PECULIAR_FILE_INFO first = Blank(0, kind);
    first.kindFilter = kindFilter;
    list.Append(&first);
    const Status64 loaded = PeculiarFileInfo_Load(list);
    if (status) *status = loaded;
    std::vector<PECULIAR_FILE_INFO> records;
    for (int i = 1; i < list.count; ++i)
        records.push_back(*reinterpret_cast<const PECULIAR_FILE_INFO*>(list.At(i)));
    return records;
}
