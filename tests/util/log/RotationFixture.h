#pragma once
// Fixture of the rotation tests: the log fixture plus a product under C:
// (x86 folder with the archiver double, temp and config folders), a limit of
// one megabyte, and the double's record of its calls.
#include "LogFixture.h"

#include <string>
#include <vector>

namespace logtest {

const size_t kMb = 1048576;

void RemoveTree(const std::wstring& folder); // folder ends in a backslash
std::string Narrow(const std::wstring& text);
// A log of exactly `size` bytes: the byte-order mark, then lines of this tag.
std::string OldText(size_t size, char tag);
// A product under C: (or another drive) made afresh, C:\<prefix>_<process id>\
// with its x86, temp and config folders (each path with its closing backslash).
void MakeProductFolders(const wchar_t* prefix, std::wstring& root, std::wstring& x86, std::wstring& temp,
                        wchar_t drive = L'C');
// Drive V: maps a folder of another file system than C: where this machine
// has one (see the tests' CMakeLists): a move between them is a copy. When
// not, says why.
bool OtherVolumeMapped(std::string& why);
// The archiver double into the product's x86 folder.
void CopyArchiver(const std::wstring& x86);

struct ArchiverCall {
    std::string folder;
    std::string command;
};

class LogRotation : public LogTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The log on C:\ with `bytes`, found by the drive search.
    void PrepareLog(const std::string& bytes);
    void Line(const wchar_t* text);
    static bool WaitForArchivers();
    std::vector<ArchiverCall> ArchiverCalls() const;
    std::wstring Backup(unsigned number) const;
    UINT StoredIndex() const;
    // What the double writes as the archive of `text`.
    static std::string Archived(const std::string& text) { return "LVRAR\r\n" + text; }
    bool Reported(const std::wstring& prefix) const; // a debugger line begins so
    std::string Debug() const;

    std::wstring m_root, m_x86, m_temp, m_record, m_settingsFile, m_base;
};

} // namespace logtest
