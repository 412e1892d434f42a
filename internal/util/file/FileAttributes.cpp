/*
 * Probes, empties, replaces, deletes, renames and measures single files by path, keeping no state
 * between calls. The attribute functions read the current bits first and write the whole set back,
 * so bits they are not concerned with survive. The replace is built from the read-only getter and
 * setter around one move. Where a change is undone after a failure, the system error number is
 * saved first and set again, so the caller still sees why the real step failed.
 */
#include "file/FileInternal.h"

#include "string/WstringHelper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const DWORD kProtectingBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// No bits left means a plain file to the system.
BOOL WriteAttributes(const wchar_t* path, DWORD attributes)
{
    // A file whose only bit was read-only (0x1) has 0 left once that is cleared, and 0x80 is
    // written instead.
    return SetFileAttributesW(path, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// The narrow form in the C run-time's current locale, in a zero-filled buffer
// of 2 x length + 1 bytes; false when it cannot be converted or does not fit.
bool ToNarrow(const wchar_t* path, std::vector<char>& narrow)
{
    // Ten units get 21 bytes. A longer result makes the conversion return STRUNCATE because of
    // _TRUNCATE, so a cut-off path counts as a failure and is not used.
    narrow.assign(2 * wcslen(path) + 1, '\0');
    size_t converted = 0;
    return wcstombs_s(&converted, narrow.data(), narrow.size(), path, _TRUNCATE) == 0;
}

// The run-time hands narrow paths to the system, which reads them in the code
// page of the file functions: the narrow form must name the same path there.
bool NamesSamePath(const wchar_t* path, const char* narrow)
{
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    // The length -1 counts the terminator too, so back ends in a null and can be compared as text.
    // Bytes that are invalid in the code page give 0 here.
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, narrow, -1, nullptr, 0);
    if (n <= 0) return false;
    std::vector<wchar_t> back(static_cast<size_t>(n));
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, narrow, -1, back.data(), n);
    return wcscmp(back.data(), path) == 0;
}

} // namespace

Status64 File_Exists(const wchar_t* path)
{
    if (!path) return FILE_STATUS_FAILED;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path, &found);
    // The search does not accept a path ending in a backslash, so a folder has to be named without
    // one.
    if (find == INVALID_HANDLE_VALUE) return FILE_STATUS_FAILED;
    FindClose(find);
    return 0;
}

Status64 File_CreateEmpty(const wchar_t* path)
{
    if (!path) return FILE_STATUS_FAILED;
    try {
        File_PurgeCache(path);
        // Mode "wb" cuts an existing file to zero length.
        FILE* stream = _wfopen(path, L"wb");
        if (!stream) return FILE_STATUS_FAILED;
        return fclose(stream) == 0 ? 0 : FILE_STATUS_FAILED;
    } catch (...) {
        return FILE_STATUS_FAILED;
    }
}

Status64 File_GetReadOnly(const wchar_t* path, int* readOnly)
{
    if (!path || !readOnly) return FILE_STATUS_FAILED;
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FILE_STATUS_FAILED;
    *readOnly = (attributes & FILE_ATTRIBUTE_READONLY) ? 1 : 0;
    return 0;
}

Status64 File_SetReadOnly(const wchar_t* path, int readOnly)
{
    if (!path) return FILE_STATUS_FAILED;
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FILE_STATUS_FAILED;
    // Nothing is written when the bit already stands as asked.
    const bool isSet = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !isSet) return WriteAttributes(path, attributes | FILE_ATTRIBUTE_READONLY) ? 0 : FILE_STATUS_FAILED;
    if (!readOnly && isSet) return WriteAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY) ? 0 : FILE_STATUS_FAILED;
    return 0;
}

Status64 File_ReplaceKeepReadOnly(const wchar_t* source, const wchar_t* target)
{
    if (!source || !target) return FILE_STATUS_FAILED;
    int sourceReadOnly = 0;
    // A missing source ends the call here, before the target is touched.
    if (File_GetReadOnly(source, &sourceReadOnly) != 0) return FILE_STATUS_FAILED;
    // Replacing a file by itself would leave nothing to move: it already is the result.
    if (File_IsSameFile(source, target)) return File_SetReadOnly(target, sourceReadOnly);

    int targetReadOnly = 0;
    // For a missing target the getter fails and leaves targetReadOnly at 0, so the clearing below
    // is skipped.
    const bool targetExists = File_GetReadOnly(target, &targetReadOnly) == 0;
    // The move cannot replace a read-only file, so the bit has to go first; the failure branch
    // puts it back.
    if (targetReadOnly && File_SetReadOnly(target, 0) != 0) return FILE_STATUS_FAILED;
    // One move replaces the target, so no moment leaves neither file.
    if (!MoveFileExW(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        const DWORD error = GetLastError();
        if (targetExists && targetReadOnly) File_SetReadOnly(target, 1);
        SetLastError(error);
        return FILE_STATUS_FAILED;
    }
    File_SetReadOnly(target, sourceReadOnly);
    return 0;
}

BOOL File_ForceDelete(const wchar_t* path)
{
    if (!path) return FALSE;
    const DWORD attributes = GetFileAttributesW(path);
    // True only when the bits were really changed, so the restore below does not write attributes
    // that were never touched or could not be read.
    const bool cleared = attributes != INVALID_FILE_ATTRIBUTES && (attributes & kProtectingBits) &&
                         WriteAttributes(path, attributes & ~kProtectingBits);
    const BOOL deleted = DeleteFileW(path);
    if (!deleted && cleared) {
        const DWORD error = GetLastError();
        WriteAttributes(path, attributes);
        SetLastError(error);
    }
    return deleted;
}

int File_RenameNarrow(const wchar_t* oldPath, const wchar_t* newPath)
{
    if (!oldPath || !newPath) return -1;
    std::vector<char> narrowOld, narrowNew;
    // Both names are converted and checked before the rename, so a refused path leaves the disk
    // unchanged. A character the code page lacks may turn into '?' or a look-alike, which the
    // comparison then exposes.
    if (!ToNarrow(oldPath, narrowOld) || !ToNarrow(newPath, narrowNew)) return -1;
    if (!NamesSamePath(oldPath, narrowOld.data()) || !NamesSamePath(newPath, narrowNew.data())) return -1;
    // This run-time's rename does not replace an existing file: a taken new name gives -1.
    return rename(narrowOld.data(), narrowNew.data()) == 0 ? 0 : -1;
}

Status64 File_GetSizeBySeek(const wchar_t* path, long long* size)
{
    if (!path || !size) return ERR_NULL_ARGUMENT;
    *size = 0;
    // Seeking needs no right to read the data, so asking for attributes alone also measures files
    // whose content is closed to the caller.
    ScopedFileHandle file(File_OpenShared(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!file.IsOpen()) return File_StatusWith(ERR_FILE_OPEN_FAILED, GetLastError());
    LARGE_INTEGER end = {};
    // Moving by 0 from the end reports the new position, which is the size: 5000 for a file of
    // 5000 bytes.
    if (!SetFilePointerEx(file.Get(), LARGE_INTEGER(), &end, FILE_END))
        return File_StatusWith(ERR_FILE_SEEK_FAILED, GetLastError());
    *size = end.QuadPart;
    return 0;
}

std::wstring File_FormatLastError()
{
    // Read before anything else, as later calls may overwrite it.
    const DWORD error = GetLastError();
    // With ALLOCATE_BUFFER the function stores a pointer here, hence the cast of its address. It
    // stays null when no text is found, and the result then ends after the colon.
    wchar_t* message = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&message),
                   0, nullptr);
    std::wstring text = Wstring_Format(L"failed with error %d: %s", static_cast<int>(error), message ? message : L"");
    if (message) LocalFree(message);
    if (text.size() > MAX_PATH - 1) text.resize(MAX_PATH - 1);
    return text;
}
