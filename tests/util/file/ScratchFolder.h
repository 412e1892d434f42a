#pragma once
// A fresh folder under the temporary folder for one test, removed with all it
// holds afterwards (read-only, hidden and system files included), and helpers
// that make and read fixture files with the system calls alone, so fixtures do
// not depend on the functions under test.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

class ScratchFolder {
public:
    ScratchFolder()
    {
        static int counter = 0;
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_dir = std::wstring(temp) + L"lvfile_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(++counter);
        RemoveTree(m_dir);
        EXPECT_TRUE(CreateDirectoryW(m_dir.c_str(), nullptr)) << "cannot make the scratch folder";
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { RemoveTree(m_dir); }

    // The folder, without a trailing backslash.
    const std::wstring& Dir() const { return m_dir; }
    std::wstring At(const std::wstring& name) const { return m_dir + L"\\" + name; }
    // The "\\?\" form, in which a name ending in a dot or a blank stays as it is.
    std::wstring ExactAt(const std::wstring& name) const { return Exact(At(name)); }
    static std::wstring Exact(const std::wstring& path)
    {
        const bool plainAbsolute = path.size() > 2 && path[1] == L':' && path[2] == L'\\';
        return plainAbsolute ? L"\\\\?\\" + path : path;
    }

    // Writes the bytes to a new or emptied file; the path of the file.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const
    {
        return WriteTo(At(name), bytes);
    }
    // Writes through the exact form: a name that a plain path cannot make.
    std::wstring WriteExact(const std::wstring& name, const std::string& bytes) const
    {
        return WriteTo(ExactAt(name), bytes);
    }
    static std::wstring WriteTo(const std::wstring& path, const std::string& bytes)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, file) << "cannot write the fixture file";
        if (file == INVALID_HANDLE_VALUE) return path;
        DWORD written = 0;
        EXPECT_TRUE(bytes.empty() ||
                    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(file);
        return path;
    }
    std::wstring MakeFolder(const std::wstring& name) const
    {
        const std::wstring path = At(name);
        EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        return path;
    }

    // The whole content of a file; empty when it cannot be read.
    static std::string Read(const std::wstring& path)
    {
        std::string bytes;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return bytes;
        char chunk[65536];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
        CloseHandle(file);
        return bytes;
    }
    static bool Exists(const std::wstring& path)
    {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    static long long SizeOf(const std::wstring& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
        return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                                      data.nFileSizeLow);
    }

    // Removes a file or a folder with everything below it, whatever the names end with.
    static void RemoveTree(const std::wstring& plainOrExact)
    {
        const std::wstring path = Exact(plainOrExact);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            DeleteFileW(path.c_str());
            return;
        }
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        RemoveDirectoryW(path.c_str());
    }

private:
    std::wstring m_dir;
};

// Bytes 0, 1, 2 ... 250, 0, 1 ... from the seed on: a shift shows as a wrong byte.
inline std::string PatternBytes(size_t length, int seed = 0)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i + seed) % 251);
    return bytes;
}

// Equal byte strings; otherwise the sizes and the first differing offset,
// not the whole of two long texts.
inline ::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual)
{
    if (expected == actual) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    return ::testing::AssertionFailure() << "expected " << expected.size() << " bytes, got " << actual.size()
                                         << ", first difference at " << at;
}

// A file held open without any sharing, as another program that locks it.
class LockedFile {
public:
    explicit LockedFile(const std::wstring& path)
        : m_file(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        EXPECT_NE(INVALID_HANDLE_VALUE, m_file) << "cannot lock the fixture file";
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile()
    {
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    }

private:
    HANDLE m_file;
};
