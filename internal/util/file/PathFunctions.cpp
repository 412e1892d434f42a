#include "file/FileHelper.h"

#include "log/LogHelper.h"
#include "string/WstringHelper.h"

#include <shlwapi.h>

#include <cwchar>
#include <vector>

namespace {

// Paths here hold at most this many characters.
const size_t kPathRoom = MAX_PATH - 1;
const int kEncProbeLimit = 10000;
// The longest path the system takes (in the "\\?\" form), with its terminator.
const size_t kLongPathUnits = 32768;
const wchar_t kLongPrefix[] = L"\\\\?\\";

// Position of the last backslash, or -1.
int LastBackslash(const std::wstring& text)
{
    const size_t at = text.rfind(L'\\');
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

// A system folder with exactly one trailing backslash.
std::wstring WithOneBackslash(const wchar_t* folder)
{
    std::wstring text(folder);
    // GetTempPathW ends its answer with a backslash, the other two calls do so only for a root
    // folder; both forms come out alike.
    if (!text.empty() && text.back() == L'\\') text.pop_back();
    return text + L'\\';
}

bool NameIsTaken(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path.c_str(), &found);
    // The search finds folders too, so a folder of that name counts as taken; a search that fails
    // counts as free.
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

std::wstring NumberedEncName(const std::wstring& base, unsigned long long n, const std::wstring& extension)
{
    // The number is hexadecimal without padding: n = 10 gives "b_Enc(A).txt".
    std::wstring name = base + Wstring_Format(L"_Enc(%I64X)", n);
    if (!extension.empty()) name += L"." + extension;
    return name;
}

// A module's file name, read again into the longest buffer a path can need
// when the first read was cut (a cut name would name an ancestor folder);
// empty when it fails or cannot be had whole.
std::wstring ModuleFileName(HMODULE module)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::wstring();
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        if (buffer.size() >= kLongPathUnits) return std::wstring();
        buffer.assign(kLongPathUnits, L'\0');
    }
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool IsDriveRoot(const wchar_t* path) { return IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\'; }

// "server\share" with both names present, as it follows a leading "\\".
bool IsShare(const wchar_t* path)
{
    const size_t server = std::wcscspn(path, L"\\");
    if (server == 0 || path[server] != L'\\') return false;
    // "\\.\" and "\\?\" name the system's own namespaces, not a server.
    if (server == 1 && (path[0] == L'.' || path[0] == L'?')) return false;
    return std::wcscspn(path + server + 1, L"\\") > 0;
}

} // namespace

bool Path_IsAbsolute(const wchar_t* path)
{
    if (!path) return false;
    if (std::wcsncmp(path, kLongPrefix, 4) == 0) {
        const wchar_t* rest = path + 4;
        if (_wcsnicmp(rest, L"UNC\\", 4) == 0) return IsShare(rest + 4);
        return IsDriveRoot(rest);
    }
    if (path[0] == L'\\' && path[1] == L'\\') return IsShare(path + 2);
    return IsDriveRoot(path);
}

std::wstring Path_ExtendedForm(const std::wstring& path)
{
    if (std::wcsncmp(path.c_str(), kLongPrefix, 4) == 0) return path;
    if (IsDriveRoot(path.c_str())) return kLongPrefix + path;
    if (path.compare(0, 2, L"\\\\") == 0 && IsShare(path.c_str() + 2)) return L"\\\\?\\UNC\\" + path.substr(2);
    return path;
}

std::wstring Path_WithLongPrefix(const std::wstring& path)
{
    return path.size() < MAX_PATH ? path : Path_ExtendedForm(path);
}

std::wstring Path_GetModuleDir(HMODULE module)
{
    std::wstring text = ModuleFileName(module);
    const int slash = LastBackslash(text);
    if (slash >= 0) text.resize(static_cast<size_t>(slash));
    return text + L'\\';
}

std::wstring Path_GetExePath() { return ModuleFileName(nullptr); }

std::wstring Path_GetTempDir()
{
    wchar_t buffer[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, buffer);
    return WithOneBackslash(buffer);
}

std::wstring Path_GetSystemDir()
{
    wchar_t buffer[MAX_PATH] = {};
    GetSystemDirectoryW(buffer, MAX_PATH);
    return WithOneBackslash(buffer);
}

std::wstring Path_GetWindowsDir()
{
    wchar_t buffer[MAX_PATH] = {};
    GetWindowsDirectoryW(buffer, MAX_PATH);
    return WithOneBackslash(buffer);
}

std::wstring Path_GetExtension(const wchar_t* path)
{
    if (!path) return std::wstring();
    const wchar_t* dot = PathFindExtensionW(path);
    // PathFindExtensionW points at the terminator when there is no extension, hence the test for
    // the dot; "a.tar.gz" gives "gz".
    if (!dot || *dot != L'.') return std::wstring();
    return dot + 1;
}

std::wstring Path_GetParentDir(const wchar_t* path)
{
    if (!path) return std::wstring();
    const std::wstring text(path);
    const int slash = LastBackslash(text);
    // "C:\p\a.txt" gives "C:\p\"; without a backslash past the first position the text comes back
    // whole.
    if (slash > 0) return text.substr(0, static_cast<size_t>(slash) + 1);
    return text;
}

std::wstring Path_GetFileName(const wchar_t* path)
{
    if (!path) return std::wstring();
    std::wstring name(path);
    const int slash = LastBackslash(name);
    if (slash > 0) name.erase(0, static_cast<size_t>(slash) + 1);
    // Quotes are handled for command-line texts: "C:\p\a.exe" in quotes followed by " /s" is cut
    // to a.exe" /s at the backslash, then to a.exe at the quote.
    if (!name.empty() && name[0] == L'"') name.erase(0, 1);
    const size_t quote = name.find(L'"');
    if (quote != std::wstring::npos && quote > 0) name.resize(quote);
    return name;
}

int Path_HasFileName(const wchar_t* path)
{
    if (!path) return 0;
    const std::wstring text(path);
    const int slash = LastBackslash(text);
    // A bare "a.txt" answers 0, just as "C:\p\" does.
    if (slash <= 0) return 0;
    return static_cast<size_t>(slash) + 1 == text.size() ? 0 : 1;
}

std::wstring Path_GetEncFileName(const wchar_t* path)
{
    if (!path || !*path) return std::wstring();
    const std::wstring extension = Path_GetExtension(path);
    const std::wstring suffix = extension.empty() ? L"_Enc" : L"_Enc.";
    std::wstring base(path);
    if (!extension.empty()) {
        const size_t dot = base.rfind(L'.');
        if (dot == 0 || dot == std::wstring::npos) {
            Log_Message(LOG_LEVEL_INFO, "FileHelper", "Path_GetEncFileName", __LINE__,
                        L"Get temp FileName Fails");
            return std::wstring();
        }
        base.resize(dot);
    }
    if (base.size() + suffix.size() + extension.size() > kPathRoom) return std::wstring();

    // Only the file-name part counts: a folder named "..._Enc" must not make
    // the copy land outside the file's folder.
    unsigned long long n = 1;
    std::wstring candidate;
    const size_t enc = base.rfind(L"_Enc");
    const int slash = LastBackslash(base);
    // The position is compared as signed because slash is -1 for a bare name. What follows the
    // last "_Enc" goes too: "b_Enc(3).txt" restarts at "b_Enc(1).txt", while "b.txt" first tries
    // "b_Enc.txt".
    if (enc != std::wstring::npos && enc > 0 && static_cast<int>(enc) > slash) {
        base.resize(enc);
        candidate = NumberedEncName(base, n++, extension);
    } else {
        candidate = base + suffix + extension;
    }
    for (int taken = 0; NameIsTaken(candidate);) {
        if (++taken > kEncProbeLimit) return std::wstring();
        candidate = NumberedEncName(base, n++, extension);
    }
    // Checked again because a number lengthens the name after the first check: "_Enc(1)" is three
    // characters longer than "_Enc".
    return candidate.size() <= kPathRoom ? candidate : std::wstring();
}
