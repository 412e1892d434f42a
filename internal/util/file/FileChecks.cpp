#include "file/FileInternal.h"

#include "file/FileHooks.h"
#include "log/LogHelper.h"
#include "string/WstringHelper.h"

#include <wincrypt.h>

#include <mscat.h>
#include <wintrust.h>

#include <cstddef>

namespace {

// WINTRUST_ACTION_GENERIC_VERIFY_V2.
const GUID kVerifyActionV2 = {0x00AAC56B, 0xCD44, 0x11D0, {0x8C, 0xC2, 0x00, 0xC0, 0x4F, 0xC2, 0x95, 0xEE}};
// The record sizes the trust service is given: their first, widely known forms.
const DWORD kTrustDataSize = offsetof(WINTRUST_DATA, dwUIContext) + sizeof(DWORD);
// Measuring up to the last member used keeps the size the same even if newer headers append
// members to the structure.
const DWORD kCatalogInfoSize = offsetof(WINTRUST_CATALOG_INFO, pcCatalogContext) + sizeof(PCCTL_CONTEXT);
const DWORD kCatalogHashRoom = 100;
const DWORD kSaferFlag = 0x100; // WTD_SAFER_FLAG

const WORD kDosSignature = 0x5A4D;  // "MZ"
const DWORD kPeSignature = 0x4550;  // "PE\0\0"
const DWORD kDosHeaderSize = 64;
const DWORD kPeHeaderOffsetAt = 60;
// 4 + 20 + 224 bytes. A 64-bit image has a longer optional header, but its checksum lies at the
// same place, so this much is enough for both kinds.
const DWORD kImageHeadersSize = 248; // signature, file header, 32-bit optional header
// 4 + 20 + 64: the field is 64 bytes into the optional header.
const DWORD kCheckSumAt = 88;        // in those 248 bytes

// A macro and not a function, so that __LINE__ is the line of the step being logged.
#define ISDELETE_LOG(...) Log_Message(LOG_LEVEL_INFO, "FileHelper", "IsDelete", __LINE__, __VA_ARGS__)

// ReadFile also succeeds when the file ends early, so the count has to be compared as well.
bool ReadExactly(HANDLE file, void* buffer, DWORD length)
{
    DWORD got = 0;
    return ReadFile(file, buffer, length, &got, nullptr) && got == length;
}

DWORD LittleEndian32(const unsigned char* bytes)
{
    // The top byte is cast before its shift, because a value of 0x80 or more would reach the sign
    // bit of an int. The bytes 50 45 00 00 give 0x4550.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

// The image checksum the system computes for the file, from ImageHlp.dll of
// the system folder only (a copy beside the host could answer anything).
bool ComputedCheckSum(const wchar_t* path, DWORD* computed)
{
    HMODULE imageHelp = LoadLibraryW((Path_GetSystemDir() + L"ImageHlp.dll").c_str());
    if (!imageHelp) return false;
    typedef DWORD(WINAPI * MapAndSum)(PCWSTR, PDWORD, PDWORD);
    const MapAndSum mapAndSum = reinterpret_cast<MapAndSum>(GetProcAddress(imageHelp, "MapFileAndCheckSumW"));
    DWORD stored = 0;
    // 0 is the function's success code. Its own reading of the stored field is dropped, since
    // StoredCheckSum supplies that value.
    const bool summed = mapAndSum && mapAndSum(path, &stored, computed) == 0;
    FreeLibrary(imageHelp);
    return summed;
}

// The checksum field of the file's image headers, read as the file holds it.
bool StoredCheckSum(HANDLE file, DWORD* stored)
{
    unsigned char dosHeader[kDosHeaderSize];
    if (!ReadExactly(file, dosHeader, kDosHeaderSize)) return false;
    if ((dosHeader[0] | (dosHeader[1] << 8)) != kDosSignature) return false;
    const DWORD offset = LittleEndian32(dosHeader + kPeHeaderOffsetAt);
    // With a high part given, the offset is taken as a 64-bit number, so 0x80000000 and above
    // still mean a place forward in the file and not a negative move.
    LONG high = 0;
    if (SetFilePointer(file, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    unsigned char headers[kImageHeadersSize];
    if (!ReadExactly(file, headers, kImageHeadersSize)) return false;
    if (LittleEndian32(headers) != kPeSignature) return false;
    *stored = LittleEndian32(headers + kCheckSumAt);
    return true;
}

} // namespace

bool IsDelete(std::wstring name, const std::vector<std::wstring>& exclusions)
{
    // An empty list forbids everything, while the null list that File_DeleteFolderTree accepts
    // allows everything: the two must not be swapped.
    if (exclusions.empty()) return false;
    // Only the name is lowered, so patterns have to be written in lower case: "*.log" protects
    // "A.LOG", but "*.LOG" protects nothing.
    name = Wstring_AsciiLower(name);
    bool result = true;
    for (const std::wstring& pattern : exclusions) {
        ISDELETE_LOG(L"dqv iFile->c_str() = %s,wstFile = %s", pattern.c_str(), name.c_str());
        if (Wstring_PatternMatch(pattern.c_str(), name.c_str())) {
            ISDELETE_LOG(L"dqv have");
            result = false;
            break;
        }
    }
    ISDELETE_LOG(L"dqv bRet = %d", result ? 1 : 0);
    return result;
}

int File_DeleteFolderTree(const wchar_t* folder, const std::vector<std::wstring>* exclusions)
{
    // An empty text would name the root of the current drive.
    if (!folder || !*folder) return 0;
    std::wstring base = folder;
    if (base.back() != L'\\') base += L'\\';
    // The entries go by their "\\?\" paths: to a plain path a listed name
    // that ends in a dot or a blank means another file, or none.
    base = File_ExtendedPath(base);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((base + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = base + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link or junction leads out of the tree: remove at most the link
            // itself, never what it points to.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                File_DeleteFolderTree(path.c_str(), exclusions);
            RemoveDirectoryW(path.c_str());
        } else if (!exclusions || IsDelete(name, *exclusions)) {
            File_DeleteOrDefer(path.c_str());
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return 1;
}

BOOL File_VerifySignature(const wchar_t* path)
{
    if (!path) return FALSE;
    HCATADMIN admin = nullptr;
    if (!CryptCATAdminAcquireContext(&admin, nullptr, 0)) return FALSE;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        CryptCATAdminReleaseContext(admin, 0);
        return FALSE;
    }
    BYTE hash[kCatalogHashRoom] = {};
    // Goes in as the room available and comes back as the hash's length.
    DWORD hashSize = kCatalogHashRoom;
    // Without a hash no catalog can list the file: the embedded signature decides.
    if (!CryptCATAdminCalcHashFromFileHandle(file, &hashSize, hash, 0) || hashSize > kCatalogHashRoom) hashSize = 0;
    CloseHandle(file);
    std::wstring memberTag;
    // The catalog names its members by the hash in upper-case hex with two digits a byte: 0x0A
    // becomes "0A", and a 20-byte hash gives 40 characters.
    for (DWORD i = 0; i < hashSize; ++i) memberTag += Wstring_Format(L"%02X", hash[i]);
    HCATINFO catalog = hashSize ? CryptCATAdminEnumCatalogFromHash(admin, hash, hashSize, 0, nullptr) : nullptr;

    WINTRUST_DATA trust = {};
    trust.cbStruct = kTrustDataSize;
    trust.dwUIChoice = WTD_UI_NONE;
    // These structures and memberTag are declared outside the branches because trust keeps only
    // pointers to them, which must hold until the verdict is in.
    WINTRUST_CATALOG_INFO catalogInfo = {};
    WINTRUST_FILE_INFO fileInfo = {};
    CATALOG_INFO catalogFile = {};
    catalogFile.cbStruct = sizeof catalogFile;
    if (catalog) {
        CryptCATCatalogInfoFromContext(catalog, &catalogFile, 0);
        catalogInfo.cbStruct = kCatalogInfoSize;
        catalogInfo.pcwszCatalogFilePath = catalogFile.wszCatalogFile;
        catalogInfo.pcwszMemberTag = memberTag.c_str();
        catalogInfo.pcwszMemberFilePath = path;
        trust.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
        trust.dwUnionChoice = WTD_CHOICE_CATALOG;
        trust.pCatalog = &catalogInfo;
    } else {
        fileInfo.cbStruct = sizeof fileInfo;
        fileInfo.pcwszFilePath = path;
        trust.fdwRevocationChecks = WTD_REVOKE_NONE;
        trust.dwUnionChoice = WTD_CHOICE_FILE;
        trust.pFile = &fileInfo;
        trust.dwProvFlags = kSaferFlag;
    }
    // A copy, since the hook takes a pointer to a GUID that is not const.
    GUID action = kVerifyActionV2;
    const LONG verdict = File_Hooks().verifyTrust(nullptr, &action, &trust);
    // The catalog context belongs to the admin context and so is released first.
    if (catalog) CryptCATAdminReleaseCatalogContext(admin, catalog, 0);
    CryptCATAdminReleaseContext(admin, 0);
    // Only 0 is trust; a positive answer is a failure code too.
    return verdict == 0 ? TRUE : FALSE;
}

BOOL File_VerifyPeChecksum(const wchar_t* path)
{
    if (!path) return FALSE;
    const std::wstring extension = Wstring_AsciiLower(Path_GetExtension(path));
    if (extension != L"exe" && extension != L"dll" && extension != L"sys" && extension != L"ocx") return TRUE;
    // No checksum function means no checksum: that is no proof.
    DWORD computed = 0;
    if (!ComputedCheckSum(path, &computed)) return FALSE;
    // Read only: a check has no business asking for write access.
    ScopedFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD stored = 0;
    // The stored field counts only after the headers were read in full. An image whose field was
    // left at 0 fails unless its computed sum is 0 too.
    return file.IsOpen() && StoredCheckSum(file.Get(), &stored) && stored == computed ? TRUE : FALSE;
}

void File_FlushVolume(std::wstring path)
{
    if (path.empty()) return;
    // "C:\data" gives "\\.\C:". Opening a volume for writing normally needs administrator rights;
    // without them the function returns having flushed nothing.
    const std::wstring device = Wstring_Format(L"\\\\.\\%c:", path[0]);
    HANDLE volume = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (volume == INVALID_HANDLE_VALUE) return;
    FlushFileBuffers(volume);
    CloseHandle(volume);
}
