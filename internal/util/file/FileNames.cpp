/*
 * Finds free file names, writes data to new files named by the clock, lists files, converts file
 * times and stores fixed-size records. The two naming functions differ in one point: the unique
 * name is only looked up, so another process may take it before it is used, while the temp writer
 * creates the file as it tries each name. Record lists keep their data in one buffer that grows by
 * a record at a time, so pointers into it last only until the next append.
 */
#include "file/FileNames.h"

#include "file/FileHooks.h"
#include "file/FileInternal.h"
#include "string/WstringHelper.h"

#include <io.h>

#include <cstdlib>
#include <cstring>

namespace {

// Candidates for a temp data file's name before giving up.
const unsigned kTempNameTries = 1000;
const long long kUnixEpochTicks = 116444736000000000LL; // 1601-01-01 to 1970-01-01 in 100 ns
const long long kTicksPerSecond = 10000000LL;

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    // When the buffer is too small GetTempPathW returns the size it needs, so a length of MAX_PATH
    // or more counts as a failure, just as 0 does.
    return length > 0 && length < MAX_PATH ? std::wstring(temp) : std::wstring(L"c:\\");
}

// Makes the file exclusively, so a file of the same name made meanwhile is
// never replaced. 1 written, 0 name taken, -1 failed (nothing left behind).
int WriteNewFile(const std::wstring& path, const ByteBuffer& data)
{
    ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        const DWORD error = GetLastError();
        // Only a taken name gives 0, which sends File_WriteTempDat on to the next number; any
        // other error ends its search.
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? 0 : -1;
    }
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(data.size);
    const BOOL wrote = WriteFile(file.Get(), data.data, size, &written, nullptr);
    // Closed before the delete, because this handle does not share deletion and DeleteFileW would
    // fail while it is open. A failed close counts as a failed write.
    const BOOL closed = file.Close();
    if (wrote && closed && written == size) return 1;
    DeleteFileW(path.c_str());
    return -1;
}

// Whether the name has the extension as File_FindFiles means it: "*" any or
// none, "" none (no dot at all). The system's search also gives names it
// should not: *.txt matches a.txtx through its short name, and some systems
// match every name to "*.".
bool HasExtension(const wchar_t* name, const wchar_t* extension)
{
    if (wcscmp(extension, L"*") == 0) return true;
    if (!*extension) return !wcschr(name, L'.');
    // Both sides are put in lower case, so the extension TXT also takes a.txt.
    const std::wstring wanted = Wstring_ToLower(std::wstring(L"*.") + extension);
    return Wstring_WildcardMatch(Wstring_ToLower(name).c_str(), wanted.c_str());
}

} // namespace

Status64 Path_GetUniqueName(const wchar_t* path, std::wstring& out)
{
    if (!path || !*path) return ERR_NULL_ARGUMENT;
    wchar_t drive[3], folder[256], name[256], extension[256];
    // Fails when a part does not fit its array; the drive has room for a letter, a colon and the
    // terminator.
    if (_wsplitpath_s(path, drive, 3, folder, 256, name, 256, extension, 256) != 0) return ERR_PATH_SPLIT_FAILED;
    std::wstring candidate = path;
    // A result of 0 means the name is taken. With a.txt and a(1).txt present, n reaches 2 and
    // a(2).txt is returned.
    for (unsigned n = 1; File_Exists(candidate.c_str()) == 0; ++n) {
        candidate = Wstring_Format(L"%s%s%s%s%u%s%s", drive, folder, name, L"(", n, L")", extension);
        if (candidate.size() >= MAX_PATH) return ERR_PATH_TOO_LONG;
    }
    out = candidate;
    return 0;
}

std::wstring File_WriteTempDat(const ByteBuffer& data, const wchar_t* prefix, const wchar_t* folder)
{
    if (data.size <= 0 || !data.data) return L"";
    std::wstring stem = TempFolder();
    if (folder && *folder) {
        stem = folder;
        if (stem.back() != L'\\') stem += L'\\';
    }
    if (prefix) stem += prefix;
    SYSTEMTIME now = {};
    File_Hooks().localTime(&now);
    // The numbers are not padded: 3 February, 04:05:06.007 gives _2_3_4_5_6_7.
    stem += Wstring_Format(L"_%d_%d_%d_%d_%d_%d", now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                           now.wMilliseconds);
    for (unsigned n = 0; n < kTempNameTries; ++n) {
        const std::wstring path = n == 0 ? stem + L".dat" : Wstring_Format(L"%s(%u).dat", stem.c_str(), n);
        // Checked for each name, since a number lengthens it by up to five units, as in (999).
        if (path.size() >= MAX_PATH) return L"";
        const int written = WriteNewFile(path, data);
        // Only 0, a taken name, goes round again; success and other failures end the loop.
        if (written != 0) return written > 0 ? path : L"";
    }
    return L"";
}

void File_FindFiles(const wchar_t* folder, const wchar_t* extension, std::vector<std::wstring>& paths, int all)
{
    if (!folder || !extension) return;
    const std::wstring pattern = std::wstring(folder) + L"\\*." + extension;
    _wfinddata_t entry;
    const intptr_t search = _wfindfirst(pattern.c_str(), &entry);
    if (search == -1) return;
    do {
        // In a do-while loop, continue goes on to the condition, so the next entry is still
        // fetched.
        if (!HasExtension(entry.name, extension)) continue;
        if (!(entry.attrib & _A_SUBDIR)) paths.push_back(std::wstring(folder) + L"\\" + entry.name);
        if (!all) break;
    } while (_wfindnext(search, &entry) == 0);
    _findclose(search);
}

long long FileTime_ToUnixSeconds(const FILETIME& time, long long* seconds)
{
    FILETIME local = {};
    // Applies the system's present offset from UTC, daylight saving included, even to a time from
    // another season.
    FileTimeToLocalFileTime(&time, &local);
    const long long ticks =
        static_cast<long long>((static_cast<unsigned long long>(local.dwHighDateTime) << 32) | local.dwLowDateTime);
    // The division drops the fraction: 116444736015000000 ticks leave 15000000 after the
    // subtraction, which gives 1.
    const long long result = (ticks - kUnixEpochTicks) / kTicksPerSecond;
    if (seconds) *seconds = result;
    return result;
}

Status64 File_GetLastWriteSeconds(const wchar_t* path, long long* seconds)
{
    if (!path) return ERR_NULL_ARGUMENT;
    // Shares reading only, so the open fails while another handle has the file open for writing.
    ScopedFileHandle file(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return File_StatusWith(ERR_FILE_OPEN_FAILED, GetLastError());
    FILETIME created, accessed, written;
    if (!GetFileTime(file.Get(), &created, &accessed, &written)) return FILE_STATUS_FAILED;
    // A null seconds is accepted here; the call then only tells whether the times can be read.
    FileTime_ToUnixSeconds(written, seconds);
    return 0;
}

FileRecordList& FileRecordList::Append(const void* record)
{
    if (!record) throw kByteBufferInvalidArg;
    // Computed in 64 bits because the store's size is an int: 209715 records take 2147481600 bytes
    // and fit, one more throws.
    const long long needed = (static_cast<long long>(count) + 1) * kFileRecordSize;
    if (count < 0 || needed > 0x7FFFFFFF) throw kByteBufferInvalidMemory;
    if (store.size < needed || !store.data) store.SetSize(static_cast<int>(needed), -1);
    std::memcpy(store.data + static_cast<size_t>(count) * kFileRecordSize, record, kFileRecordSize);
    // Raised only after the copy, so a throw above leaves the count as it was.
    ++count;
    return *this;
}

unsigned char* FileRecordList::At(int index)
{
    if (index < 0 || index >= count || !store.data) return nullptr;
    // Both count and store are public and can be changed apart, so the store must really hold the
    // whole record too.
    if ((static_cast<long long>(index) + 1) * kFileRecordSize > store.size) return nullptr;
    return store.data + static_cast<size_t>(index) * kFileRecordSize;
}

const unsigned char* FileRecordList::At(int index) const { return const_cast<FileRecordList*>(this)->At(index); }
