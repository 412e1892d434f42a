// Demo host: loads LumivexNotify.dll, calls its export with a style number
// and a parameter document read from a file, and prints the answer.
//   LvDemoHost.exe <style> <document file>
#include "LumivexNotify.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

static std::wstring ReadDocument(const wchar_t* path)
{
    std::wstring text;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    std::vector<char> bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(file);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
        return text;
    }
    size_t skip = (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF) ? 3 : 0;
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), nullptr, 0);
    text.resize(static_cast<size_t>(n));
    if (n) MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), &text[0], n);
    return text;
}

static void PrintUtf8(const std::wstring& text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    if (n) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], n, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: LvDemoHost <style> <document file>\n");
        return 2;
    }
    const int style = _wtoi(argv[1]);
    const std::wstring document = ReadDocument(argv[2]);

    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    if (!dll) {
        std::fprintf(stderr, "LumivexNotify.dll not loaded (error %lu)\n", GetLastError());
        return 1;
    }
    auto notify = reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify"));
    if (!notify) {
        std::fprintf(stderr, "export Lumivex_Notify not found\n");
        return 1;
    }

    ByteBuffer answer = {};
    const unsigned long long result = notify(style, document.c_str(), &answer);
    std::printf("style %d: result %llu, answer %d bytes\n", style, result, answer.size);
    if (answer.data && answer.size > 0) {
        PrintUtf8(std::wstring(reinterpret_cast<const wchar_t*>(answer.data), static_cast<size_t>(answer.size) / 2));
        std::printf("\n");
        HeapFree(GetProcessHeap(), 0, answer.data);
    }
    std::fflush(stdout);
    return 0;
}
