// Stand-in for the archiver, started as "Rar.exe a -k "<archive>" "<source>" ".
// It appends "<current folder>\t<command line>\r\n" (UTF-8) to the file named
// by LVRAR_RECORD, then does what LVRAR_MODE asks:
//   (unset) or "archive"  writes the archive: "LVRAR\r\n" and the source's bytes; exit 0
//   "none"                writes nothing; exit 0
//   "truncated"           writes the first half of the archive; exit 1
//   "sleep"               waits LVRAR_SLEEP_MS milliseconds, then as "archive"
// A source it cannot read leaves no archive and exits 2.
#include <windows.h>

#include <string>

namespace {

std::wstring Env(const wchar_t* name)
{
    wchar_t value[1024];
    const DWORD size = GetEnvironmentVariableW(name, value, 1024);
    return size > 0 && size < 1024 ? std::wstring(value, size) : std::wstring();
}

std::string Utf8(const std::wstring& text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string bytes(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], n, nullptr,
                                   nullptr);
    return bytes;
}

void Record()
{
    const std::wstring record = Env(L"LVRAR_RECORD");
    if (record.empty()) return;
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    const std::string line = Utf8(std::wstring(folder) + L"\t" + GetCommandLineW() + L"\r\n");
    HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

bool ReadAll(const wchar_t* path, std::string& bytes)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) bytes.append(chunk, got);
    CloseHandle(file);
    return true;
}

bool WriteAll(const wchar_t* path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Record();
    if (argc < 5 || std::wstring(argv[1]) != L"a" || std::wstring(argv[2]) != L"-k") return 3;
    const std::wstring mode = Env(L"LVRAR_MODE");
    if (mode == L"none") return 0;
    if (mode == L"sleep") Sleep(static_cast<DWORD>(_wtoi(Env(L"LVRAR_SLEEP_MS").c_str())));
    std::string archive = "LVRAR\r\n";
    if (!ReadAll(argv[4], archive)) return 2;
    if (mode == L"truncated") {
        WriteAll(argv[3], archive.substr(0, archive.size() / 2));
        return 1;
    }
    return WriteAll(argv[3], archive) ? 0 : 2;
}
