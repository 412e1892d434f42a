#pragma once
// Shared fixture of the log tests: fake clock, drive probe and debugger
// output, a log file on the root of C: (the drive search needs a root), and
// the settings back at their first values around every test.
#include "log/LogHelper.h"
#include "log/LogState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logtest {

extern DWORD g_tick;
extern std::wstring g_fixedDrives; // letters the fake probe calls fixed
extern SYSTEMTIME g_time;
extern std::vector<std::wstring> g_debugOutput;

std::string ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
bool Exists(const std::wstring& path);
// The prefix "yyyy-mm-dd hh:mm:ss,MODULE(pid-tid)<tick>" of a line of this thread.
std::string LinePrefix(const char* module, unsigned long long tick);
std::vector<std::string> SplitLines(const std::string& bytes); // on CR LF, BOM dropped
// Runs this test program again as another process, for the one disabled test
// named (Suite.DISABLED_Name); its process handle, or null.
HANDLE StartAsAnotherProcess(const wchar_t* test);

class LogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Points the log at a file of this name on the root of C: (not created).
    std::wstring UseLogFile(const wchar_t* name);
    // What the initialisation does for the file: search the fixed drives.
    void FindLog();
    void Remember(const std::wstring& path) { m_created.push_back(path); }

    std::wstring m_logPath;

private:
    std::vector<std::wstring> m_created;
};

} // namespace logtest
