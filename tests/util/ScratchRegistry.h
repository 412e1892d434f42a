#pragma once
// A fresh key under HKEY_CURRENT_USER that stands in for HKEY_LOCAL_MACHINE
// while a test runs, so the tests may write the machine's product keys
// without touching them. The key and everything under it go afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ScratchMachineKey {
public:
    ScratchMachineKey()
    {
        static int counter = 0;
        m_path = L"Software\\LvScratch_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr,
                                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &m_root, nullptr));
        EXPECT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_root));
    }
    ScratchMachineKey(const ScratchMachineKey&) = delete;
    ScratchMachineKey& operator=(const ScratchMachineKey&) = delete;
    ~ScratchMachineKey()
    {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        if (m_root) {
            RegCloseKey(m_root);
            RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        }
    }

    static bool KeyExists(HKEY root, const std::wstring& subkey)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    // Writes a value with the system call alone, so fixtures do not depend on
    // the functions under test.
    static void Put(const std::wstring& subkey, const wchar_t* name, DWORD type, const void* data, DWORD bytes)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr,
                                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes));
        RegCloseKey(key);
    }
    static void PutDword(const std::wstring& subkey, const wchar_t* name, DWORD value)
    {
        Put(subkey, name, REG_DWORD, &value, sizeof(value));
    }
    static void PutString(const std::wstring& subkey, const wchar_t* name, const std::wstring& text,
                          DWORD type = REG_SZ)
    {
        Put(subkey, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    // `units` holds the strings with their nulls, as stored.
    static void PutMulti(const std::wstring& subkey, const wchar_t* name, const std::wstring& units)
    {
        Put(subkey, name, REG_MULTI_SZ, units.data(), static_cast<DWORD>(units.size() * sizeof(wchar_t)));
    }

    // The raw value as stored: type and data (empty type 0 when missing).
    struct Raw {
        DWORD type = 0;
        std::vector<BYTE> bytes;
        std::wstring Units() const
        {
            return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        }
    };
    static Raw Get(const std::wstring& subkey, const wchar_t* name)
    {
        Raw raw;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return raw;
        DWORD size = 0;
        if (RegQueryValueExW(key, name, nullptr, &raw.type, nullptr, &size) == ERROR_SUCCESS) {
            raw.bytes.resize(size);
            RegQueryValueExW(key, name, nullptr, &raw.type, raw.bytes.data(), &size);
            raw.bytes.resize(size);
        } else {
            raw.type = 0;
        }
        RegCloseKey(key);
        return raw;
    }
    static DWORD ValueCount(const std::wstring& subkey)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        DWORD values = 0;
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(key);
        return values;
    }

private:
    std::wstring m_path;
    HKEY m_root = nullptr;
};

// The machine key redirected for each test of the fixture.
class ScratchRegistry : public ::testing::Test, public ScratchMachineKey {
};
