#pragma once
// The system's list of files to remove or rename at the next restart, read
// as a test sees it, and put back as it was when the test ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RestartList {
public:
    RestartList() : m_had(Read(&m_saved)) {}
    RestartList(const RestartList&) = delete;
    RestartList& operator=(const RestartList&) = delete;
    ~RestartList()
    {
        HKEY key = Open(KEY_SET_VALUE);
        if (!key) return;
        if (m_had)
            RegSetValueExW(key, kValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(m_saved.data()),
                           static_cast<DWORD>(m_saved.size() * sizeof(wchar_t)));
        else
            RegDeleteValueW(key, kValue);
        RegCloseKey(key);
        std::vector<wchar_t> now;
        EXPECT_EQ(m_had, Read(&now));
        EXPECT_EQ(m_saved, now) << "the restart list is not as it was";
    }

    // True when the list names the path (in its \??\ form) to be removed.
    static bool Schedules(const std::wstring& path)
    {
        std::vector<wchar_t> data;
        if (!Read(&data)) return false;
        // Pairs of strings: the file, then its new name (empty for a removal).
        data.push_back(L'\0');
        for (size_t at = 0; at < data.size() && data[at];) {
            const std::wstring file(&data[at]);
            at += file.size() + 1;
            if (at >= data.size()) break;
            const std::wstring target(&data[at]);
            at += target.size() + 1;
            if (file == L"\\??\\" + path && target.empty()) return true;
        }
        return false;
    }

private:
    static constexpr const wchar_t* kKey = L"System\\CurrentControlSet\\Control\\Session Manager";
    static constexpr const wchar_t* kValue = L"PendingFileRenameOperations";

    static HKEY Open(REGSAM access)
    {
        HKEY key = nullptr;
        return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, access, &key) == ERROR_SUCCESS ? key : nullptr;
    }
    static bool Read(std::vector<wchar_t>* data)
    {
        data->clear();
        HKEY key = Open(KEY_QUERY_VALUE);
        if (!key) return false;
        DWORD type = 0, bytes = 0;
        bool found = RegQueryValueExW(key, kValue, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS;
        if (found) {
            data->assign(bytes / sizeof(wchar_t) + 1, L'\0');
            found = RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(data->data()), &bytes) ==
                    ERROR_SUCCESS;
            data->resize(bytes / sizeof(wchar_t));
        }
        RegCloseKey(key);
        return found;
    }

    std::vector<wchar_t> m_saved;
    bool m_had;
};
