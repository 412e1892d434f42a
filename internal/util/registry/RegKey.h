#pragma once
// An open key that closes itself, for the path functions of the registry helpers.
#include "RegHelper.h"

class RegKey {
public:
    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() { Close(); }

    // Read: KEY_READ, never creates. Write: KEY_ALL_ACCESS, creates a missing key.
    bool OpenForRead(HKEY root, const wchar_t* subkey) { return Reg_OpenKey(root, subkey, &m_key, 1, 0, 0) != 0; }
    bool OpenForWrite(HKEY root, const wchar_t* subkey) { return Reg_OpenKey(root, subkey, &m_key, 0, 1, 0) != 0; }
    // KEY_ALL_ACCESS on an existing key only.
    bool OpenExisting(HKEY root, const wchar_t* subkey)
    {
        m_key = Reg_OpenKeyForWrite(root, subkey);
        return m_key != nullptr;
    }
    HKEY Get() const { return m_key; }
    void Close()
    {
        if (m_key) RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};
