#pragma once
// Free names, data files named by the time, file lists, file times and the
// list of fixed-size records. Not part of FileHelper.h, which host programs
// include beside the public header's own ByteBuffer.
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "Status64.h"
#include "buffer/ByteBuffer.h"

// The path itself when nothing has its name, else the first free of
// name(1).ext, name(2).ext ... Nothing is created. ERR_NULL_ARGUMENT for an
// empty path, ERR_PATH_SPLIT_FAILED, or ERR_PATH_TOO_LONG when a candidate
// reaches 260 units; out is written only on success.
Status64 Path_GetUniqueName(const wchar_t* path, std::wstring& out);

// Writes the bytes to a new file "<folder><prefix>_month_day_hour_minute_second_ms.dat"
// (the temporary folder when folder is null or empty); a name taken already
// gets "(1)", "(2)" ... before ".dat". The path, or empty when nothing was written.
std::wstring File_WriteTempDat(const ByteBuffer& data, const wchar_t* prefix, const wchar_t* folder);

// Appends "<folder>\<name>" of the files (not folders) named *.<extension>,
// every file for the extension "*" and those without one for ""; only the
// first such entry unless all is set.
void File_FindFiles(const wchar_t* folder, const wchar_t* extension, std::vector<std::wstring>& paths, int all);

// Seconds since 1970-01-01 00:00 of the time as local wall-clock time; also into seconds.
long long FileTime_ToUnixSeconds(const FILETIME& time, long long* seconds);
// 0, ERR_FILE_OPEN_FAILED with the system error, or -1 when the times cannot be read.
Status64 File_GetLastWriteSeconds(const wchar_t* path, long long* seconds);

const int kFileRecordSize = 10240;

// Records of kFileRecordSize bytes, copied in whole, one after another in the store.
struct FileRecordList {
    int32_t count = 0;
    ByteBuffer store;

    FileRecordList() = default;
    ~FileRecordList() { store.Free(); }
    FileRecordList(const FileRecordList&) = delete;
    FileRecordList& operator=(const FileRecordList&) = delete;

    // Throws the byte buffer's texts when the store cannot hold one more record.
    FileRecordList& Append(const void* record);
    // The record in place, valid until the next Append; null outside 0..count-1.
    unsigned char* At(int index);
    const unsigned char* At(int index) const;
};
