#include "file/FileInternal.h"

#include "log/LogHelper.h"
#include "string/WstringHelper.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Unbuffered writes need whole sectors: 40960 is 80 sectors of 512 bytes or 10 of 4096.
const DWORD kCopyBlock = 40960; // ten 4096-byte blocks
const int kAsideAttempts = 10;

#define SAFE_COPY_LOG(function, ...) Log_Message(LOG_LEVEL_INFO, "FileHelper", function, __LINE__, __VA_ARGS__)

Status64 WithStage(unsigned int stage) { return File_StatusWith(ERR_FILE_COPY_FAILED, stage); }

// Moves a non-empty file at path to the first of "%s.1.bak" .. "%s.10.bak"
// that takes it, never onto the file `keep`. aside: the last name tried.
// 1 when the name is clear.
int MoveAside(const std::wstring& path, const wchar_t* keep, std::wstring& aside)
{
    aside.clear();
    try {
        // The size test is also the way out: after a successful move the name is missing, its size
        // is -1 and the loop ends. A missing or empty file never enters the loop, so an empty one
        // stays where it is.
        for (int n = 1; n <= kAsideAttempts && File_GetSize(path.c_str()) > 0; ++n) {
            const std::wstring name = Wstring_Format(L"%s.%d.bak", path.c_str(), n);
            // The source may itself be one of the backups. When "a.txt.1.bak" is copied to
            // "a.txt", number 1 is skipped and the old target goes to "a.txt.2.bak".
            if (keep && File_IsSameFile(name.c_str(), keep)) continue;
            aside = name;
            // A failed delete is logged but does not stop the attempt; for a name that was free
            // this is the normal case.
            if (!DeleteFileW(name.c_str()))
                SAFE_COPY_LOG("Safe_Copy_File_RenameAndDelFile", L" Delete (%s) Error: %d", name.c_str(),
                              static_cast<int>(GetLastError()));
            if (!MoveFileExW(path.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING))
                SAFE_COPY_LOG("Safe_Copy_File_RenameAndDelFile", L" MoveFileEx (%s) Error: %d", name.c_str(),
                              static_cast<int>(GetLastError()));
        }
        return File_GetSize(path.c_str()) > 0 ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

// The file moved aside goes also when it is read-only (a move keeps the
// attributes, and the system refuses to delete a read-only file).
void DeleteAside(const std::wstring& aside, const char* function)
{
    if (aside.empty() || File_ForceDelete(aside.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
    SAFE_COPY_LOG(function, L" Delete (%s) Error: %d", aside.c_str(), static_cast<int>(GetLastError()));
}

int ClearName(const std::wstring& path, const wchar_t* keep)
{
    std::wstring aside;
    const int clear = MoveAside(path, keep, aside);
    DeleteAside(aside, "Safe_Copy_File_RenameAndDelFile");
    return clear;
}

std::wstring FullPath(const wchar_t* path)
{
    wchar_t full[MAX_PATH] = {};
    const DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
    // When the buffer is too small the call returns the size it needs, which is at least MAX_PATH;
    // the path is then used as given.
    return n > 0 && n < MAX_PATH ? std::wstring(full) : std::wstring(path);
}

// Clearing the temporary name would delete a source that bears it.
bool IsTemporaryName(const wchar_t* source, const std::wstring& temporary)
{
    return lstrcmpiW(FullPath(source).c_str(), FullPath(temporary.c_str()).c_str()) == 0 ||
           File_IsSameFile(source, temporary.c_str());
}

// The verified copy takes the target's name; the old target moves aside
// first and goes only once the copy stands in its place.
Status64 PutInPlace(const wchar_t* source, const wchar_t* target, const std::wstring& temporary)
{
    std::wstring aside;
    if (!MoveAside(target, source, aside)) {
        SAFE_COPY_LOG("Safe_Copy_File", L"RenameAndDelFile error (%s)", target);
        return WithStage(COPY_STAGE_CLEAR_TARGET);
    }
    if (!MoveFileW(temporary.c_str(), target)) {
        SAFE_COPY_LOG("Safe_Copy_File", L"MoveFile error (%s) ==> (%s) Error:%d", temporary.c_str(), target,
                      static_cast<int>(GetLastError()));
        if (!MoveFileExW(temporary.c_str(), target, MOVEFILE_REPLACE_EXISTING)) {
            SAFE_COPY_LOG("Safe_Copy_File", L"MoveFileEX error (%s) ==> (%s) Error:%d", temporary.c_str(), target,
                          static_cast<int>(GetLastError()));
            if (!aside.empty() && File_Exists(target) != 0) MoveFileW(aside.c_str(), target);
            return WithStage(COPY_STAGE_RENAME);
        }
    }
    DeleteAside(aside, "Safe_Copy_File");
    return 0;
}

Status64 SafeCopySteps(const wchar_t* source, const wchar_t* target)
{
    if (!source || !target) return ERR_NULL_ARGUMENT;
    // In the target's own folder, so that the final step is a rename and not another copy.
    const std::wstring temporary = std::wstring(target) + L".cptmp";
    // A missing file or a folder has size -1 and is refused here along with an empty file.
    if (File_GetSize(source) <= 0) {
        SAFE_COPY_LOG("Safe_Copy_File", L"Souce file size is zero (%s)", source);
        return ERR_FILE_SOURCE_EMPTY;
    }
    // Has to come before ClearName, which deletes whatever bears the temporary name.
    if (IsTemporaryName(source, temporary)) {
        SAFE_COPY_LOG("Safe_Copy_File", L"Source is the temporary copy (%s)", source);
        return WithStage(COPY_STAGE_CLEAR_TEMP);
    }
    if (!ClearName(temporary, source)) {
        SAFE_COPY_LOG("Safe_Copy_File", L"Safe_Copy_File_RenameAndDelFile error");
        return WithStage(COPY_STAGE_CLEAR_TEMP);
    }
    // If this or the comparison fails, the temporary file stays behind; the next copy to the same
    // target clears it.
    Status64 status = Easy_Copy_File(source, temporary.c_str());
    if (status != 0) {
        SAFE_COPY_LOG("Safe_Copy_File", L"Easy_Copy_File (%s) ==> (%s) Return: 0x%I64X", source, temporary.c_str(),
                      status);
        return status;
    }
    long long position = 0;
    status = Easy_Compare_File(source, temporary.c_str(), &position);
    if (status != 0) {
        SAFE_COPY_LOG("Safe_Copy_File", L"Easy_Compare_File (%s) ==> (%s) Return: 0x%I64X NotSamePos:%I64d", source,
                      temporary.c_str(), status, position);
        return status;
    }
    return PutInPlace(source, target, temporary);
}

// The copy's block loop; the target is unbuffered, so every write is a whole
// block from aligned memory, and the cut to the size comes afterwards.
Status64 CopyBlocks(HANDLE source, HANDLE target, unsigned long long size, unsigned char* buffer)
{
    Status64 status = 0;
    for (unsigned long long copied = 0; copied < size;) {
        // The last block is written whole, so its unused part is zeroed and no bytes of the
        // previous block reach the disk.
        memset(buffer, 0, kCopyBlock);
        // A source of 100000 bytes is read as 40960, 40960 and 18080.
        const DWORD want = static_cast<DWORD>(std::min<unsigned long long>(size - copied, kCopyBlock));
        DWORD got = 0;
        if (!ReadFile(source, buffer, want, &got, nullptr)) {
            status = File_StatusWith(ERR_FILE_READ_FAILED, GetLastError());
            break;
        }
        // The source ended before its size.
        if (got < want) {
            status = ERR_FILE_READ_FAILED;
            break;
        }
        DWORD written = 0;
        if (!WriteFile(target, buffer, kCopyBlock, &written, nullptr)) {
            status = File_StatusWith(ERR_FILE_WRITE_FAILED, GetLastError());
            break;
        }
        // Counts the padding too: 100000 bytes end at 122880. The loop's test stops there, before
        // size - copied could wrap below zero.
        copied += written;
    }
    FlushFileBuffers(target);
    return status;
}

} // namespace

Status64 Safe_Copy_File(const wchar_t* source, const wchar_t* target)
{
    const Status64 result = SafeCopySteps(source, target);
    SAFE_COPY_LOG("Safe_Copy_File", L"Copy (%s) => (%s) return 0x%I64X", source ? source : L"", target ? target : L"",
                  result);
    return result;
}

int Safe_Copy_File_RenameAndDelFile(std::wstring path) { return ClearName(path, nullptr); }

Status64 Easy_Copy_File(const wchar_t* source, const wchar_t* target)
{
    if (!source || !target) return ERR_NULL_ARGUMENT;
    ScopedFileHandle from(File_OpenShared(source, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!from.IsOpen()) return File_StatusWith(ERR_FILE_OPEN_FAILED, GetLastError());
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(from.Get(), &size)) return File_StatusWith(ERR_FILE_SIZE_FAILED, GetLastError());
    // An existing target is opened and overwritten in place, not emptied first, which is why the
    // cut to the source's size is needed.
    ScopedFileHandle to(File_OpenShared(target, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_NO_BUFFERING));
    if (!to.IsOpen()) return File_StatusWith(ERR_FILE_OPEN_FAILED, GetLastError());

    const unsigned int sector = File_SectorSize(to.Get(), target);
    // A sector size that does not divide the block would make the unbuffered writes fail, so
    // nothing is written at all.
    if (kCopyBlock % sector != 0) return File_StatusWith(ERR_FILE_WRITE_FAILED, ERROR_INVALID_PARAMETER);
    // Stays the result when the allocation gives null.
    Status64 status = ERR_OUT_OF_MEMORY;
    if (unsigned char* buffer = File_AllocAligned(kCopyBlock, std::max(sector, kPageAlignment))) {
        status = CopyBlocks(from.Get(), to.Get(), static_cast<unsigned long long>(size.QuadPart), buffer);
        File_FreeAligned(buffer);
        // Cut on every success, without a pointer move: an old target longer
        // than the source keeps no tail.
        if (status == 0 && !File_SetEndAt(to.Get(), static_cast<unsigned long long>(size.QuadPart)))
            status = FILE_STATUS_FAILED;
    }
    // Comes after the last write and the cut, which would otherwise stamp the target with the
    // current time.
    FILETIME lastWrite = {};
    if (GetFileTime(from.Get(), nullptr, nullptr, &lastWrite)) SetFileTime(to.Get(), nullptr, nullptr, &lastWrite);
    return status;
}

Status64 Easy_Compare_File(const wchar_t* first, const wchar_t* second, long long* position)
{
    // Checked ahead of the paths so that position can be zeroed for every later return.
    if (!position) return ERR_NULL_ARGUMENT;
    *position = 0;
    if (!first || !second) return ERR_NULL_ARGUMENT;
    ScopedFileHandle a(File_OpenShared(first, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!a.IsOpen()) return File_StatusWith(ERR_FILE_OPEN_FAILED, GetLastError());
    ScopedFileHandle b(File_OpenShared(second, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!b.IsOpen()) return File_StatusWith(ERR_FILE_OPEN_FAILED, GetLastError());
    LARGE_INTEGER sizeA = {}, sizeB = {};
    if (!GetFileSizeEx(a.Get(), &sizeA) || !GetFileSizeEx(b.Get(), &sizeB))
        return File_StatusWith(ERR_FILE_SIZE_FAILED, GetLastError());
    if (sizeA.QuadPart != sizeB.QuadPart) return ERR_FILE_SIZE_DIFFERS;

    std::unique_ptr<unsigned char[]> blockA(new (std::nothrow) unsigned char[kCopyBlock]);
    std::unique_ptr<unsigned char[]> blockB(new (std::nothrow) unsigned char[kCopyBlock]);
    if (!blockA || !blockB) return ERR_ALLOC_FAILED;
    for (;;) {
        DWORD gotA = 0, gotB = 0;
        if (!ReadFile(a.Get(), blockA.get(), kCopyBlock, &gotA, nullptr) ||
            !ReadFile(b.Get(), blockB.get(), kCopyBlock, &gotB, nullptr))
            return File_StatusWith(ERR_FILE_READ_FAILED, GetLastError());
        if (gotA != gotB) return ERR_FILE_SIZE_DIFFERS;
        // A difference at index 5 of the second block gives position 40960 + 5 + 1 = 40966.
        const auto differ = std::mismatch(blockA.get(), blockA.get() + gotA, blockB.get());
        if (differ.first != blockA.get() + gotA) {
            *position += (differ.first - blockA.get()) + 1;
            return ERR_FILE_CONTENT_DIFFERS;
        }
        // A short block means both files have ended. When the size is an exact multiple of the
        // block, one more round reads 0 bytes and ends here. For equal files position holds just
        // the full blocks passed, 81920 for 100000 bytes, so it has a meaning only when contents
        // differ.
        if (gotA < kCopyBlock) return 0;
        *position += kCopyBlock;
    }
}
