/*
 * Answers questions about files, reads and writes them at an offset, and walks folders with a
 * callback. File_GetSize takes the directory entry's size and opens the file through
 * File_GetSizeBySeek only when the entry cannot be found. File_GetPeBitness fetches the head of
 * the image through File_ReadAt and decodes it. File_EnumFiles builds the search text, and
 * WalkLevel runs it, calling itself for subfolders. In the offset functions count goes in as the
 * bytes wanted and comes back as the bytes moved.
 */
#include "file/FileInternal.h"

#include "log/LogHelper.h"
#include "string/WstringHelper.h"

#include <share.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>

namespace {

const size_t kPeHeadBytes = 1024;
const size_t kPeOffsetField = 60;
const size_t kCharacteristicsAt = 22; // after the 4-byte signature and 18 bytes of the file header
const unsigned kMachine32Bit = 0x0100;

unsigned ReadLittle(const unsigned char* at, size_t bytes)
{
    unsigned value = 0;
    // Runs from the last byte to the first, so F0 00 00 00 gives 240.
    for (size_t i = bytes; i-- > 0;) value = (value << 8) | at[i];
    return value;
}

bool IsDotEntry(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

// The text of the last path component of a pattern.
std::wstring LastComponent(const wchar_t* pattern) { return PathFindFileNameW(pattern); }

void WalkLevel(const std::wstring& search, const std::wstring& lastComponent, int recurse,
               File_EnumCallback callback, uintptr_t user)
{
    // Ends in the backslash, so names are appended to it directly.
    const std::wstring folder = Path_GetParentDir(search.c_str());
    WIN32_FIND_DATAW found;
    // Subfolders come from the same search as the files, so only those whose names match are
    // entered: "*" reaches them all, "*.txt" just folders named that way.
    HANDLE find = FindFirstFileW(search.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring entry = folder + found.cFileName;
        const DWORD attributes = GetFileAttributesW(entry.c_str());
        // An entry that vanished since it was listed is passed over.
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link or junction may lead back up the tree: never entered.
            if (recurse && !IsDotEntry(found.cFileName) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                WalkLevel(entry + L"\\" + lastComponent, lastComponent, recurse, callback, user);
            continue;
        }
        // A 0 ends the listing of this folder only; the level above goes on with its next entry.
        if (callback(user, folder.c_str(), found.cFileName) == 0) break;
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

} // namespace

std::wstring File_GetModifyTimeText(const wchar_t* path)
{
    if (!path) return std::wstring();
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path, &found);
    if (find == INVALID_HANDLE_VALUE) return std::wstring();
    FindClose(find);
    FILETIME local = {};
    SYSTEMTIME time = {};
    // The conversion uses the daylight-saving rule in force now, so a file written in winter shows
    // an hour's shift when read in summer.
    if (!FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &time))
        return std::wstring();
    return Wstring_Format(L"%04d-%02d-%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour,
                          time.wMinute, time.wSecond);
}

long long File_GetSize(const wchar_t* path)
{
    if (!path) return -1;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path, &found);
    if (find != INVALID_HANDLE_VALUE) {
        FindClose(find);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
        // The high half is widened before the shift: high 1 and low 5 give 4294967301.
        return static_cast<long long>((static_cast<unsigned long long>(found.nFileSizeHigh) << 32) |
                                      found.nFileSizeLow);
    }
    // Saved for the log, as the next call may change it. The search can fail for a file that
    // exists, for instance when its folder may not be listed.
    const DWORD error = GetLastError();
    const BOOL exists = PathFileExistsW(path);
    Log_Message(LOG_LEVEL_INFO, "FileHelper", "File_GetSize", __LINE__, L"GetLastError()=%u cFileName = %s bExists = %d",
                static_cast<unsigned>(error), path, exists);
    if (!exists) return -1;
    long long size = 0;
    if (File_GetSizeBySeek(path, &size) != 0) return -1;
    Log_Message(LOG_LEVEL_INFO, "FileHelper", "File_GetSize", __LINE__, L"FileSize=%llu ", size);
    return size;
}

int File_EnumFiles(const wchar_t* folder, const wchar_t* pattern, int recurse, File_EnumCallback callback,
                   uintptr_t user)
{
    if (!callback || !pattern) return -1;
    std::wstring search;
    if (folder) {
        if (!PathIsDirectoryW(folder)) return -1;
        search = folder;
        if (search.empty() || search.back() != L'\\') search += L'\\';
        // With a folder given, only the pattern's last component counts: "C:\x\*.log" searches for
        // "*.log" in the folder.
        search += LastComponent(pattern);
    } else {
        search = pattern;
    }
    WalkLevel(search, LastComponent(pattern), recurse, callback, user);
    // Also the result when nothing matched.
    return 0;
}

Status64 File_ReadAt(const wchar_t* path, unsigned long long offset, void* buffer, unsigned long long* count,
                     int purge)
{
    if (!path || !buffer || !count) return ERR_NULL_ARGUMENT;
    if (purge) File_PurgeCache(path);
    ScopedFileHandle file(File_OpenShared(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!file.IsOpen()) return File_StatusWith(ERR_FILE_OPEN_FAILED, GetLastError());
    LONG high = static_cast<LONG>(offset >> 32);
    // 0xFFFFFFFF can be a valid low half of the new position, so only the error number tells a
    // failure; an old one left standing would look like one.
    SetLastError(0);
    if (SetFilePointer(file.Get(), static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER &&
        GetLastError() != 0)
        return File_StatusWith(ERR_FILE_SEEK_FAILED, GetLastError());
    DWORD read = 0;
    // Only the low 32 bits of count are requested, so one call reads less than 4 GiB. At the end
    // of the file the call succeeds with a smaller count.
    if (!ReadFile(file.Get(), buffer, static_cast<DWORD>(*count), &read, nullptr))
        return File_StatusWith(ERR_FILE_READ_FAILED, GetLastError());
    *count = read;
    return 0;
}

Status64 File_WriteAt(const wchar_t* path, const wchar_t* mode, unsigned long long offset, const void* buffer,
                      unsigned long long* count)
{
    if (!path || !mode || !buffer || !count) return ERR_NULL_ARGUMENT;
    FILE* stream = _wfsopen(path, mode, _SH_DENYNO);
    if (!stream) return File_StatusWith(ERR_FILE_OPEN_FAILED, GetLastError());
    // Written nowhere but at the offset: a failed seek writes nothing.
    SetLastError(0);
    // Counts from where the open left the position, which is the start in modes such as "r+b". In
    // an append mode the write goes to the end whatever the offset.
    if (_fseeki64(stream, static_cast<long long>(offset), SEEK_CUR) != 0) {
        const DWORD error = GetLastError();
        fclose(stream);
        return File_StatusWith(ERR_FILE_SEEK_FAILED, error);
    }
    // A short write shows in count, so the caller has to compare it with what was asked.
    const size_t written = fwrite(buffer, 1, static_cast<size_t>(*count & 0xFFFFFFFFu), stream);
    *count = written;
    // The stream's last bytes reach the file only at its close.
    SetLastError(0);
    if (fclose(stream) != 0) return File_StatusWith(ERR_FILE_WRITE_FAILED, GetLastError());
    return 0;
}

Status64 File_GetPeBitness(const wchar_t* path, int* bitness)
{
    if (!path || !bitness) return ERR_NULL_ARGUMENT;
    *bitness = 0;
    unsigned char head[kPeHeadBytes] = {};
    unsigned long long count = sizeof head;
    // A file shorter than 1024 bytes is no error: the rest of head stays zero.
    const Status64 status = File_ReadAt(path, 0, head, &count, 1);
    if (status != 0) return status;
    // Success with bitness 0 means the file is not recognised as an image.
    if (head[0] != 0x4D || head[1] != 0x5A) return 0;
    // A header offset whose characteristics word lies outside the bytes read
    // tells nothing about the image.
    const size_t header = ReadLittle(head + kPeOffsetField, 4);
    // The limit is 1024 - 22 - 2 = 1000; a header there has its word in bytes 1022 and 1023, the
    // last ones read.
    if (header > kPeHeadBytes - kCharacteristicsAt - 2) return 0;
    // 0x0102 has the 32-bit flag and gives 1; 0x0022 lacks it and gives 2.
    const unsigned characteristics = ReadLittle(head + header + kCharacteristicsAt, 2);
    *bitness = (characteristics & kMachine32Bit) ? 1 : 2;
    return 0;
}
