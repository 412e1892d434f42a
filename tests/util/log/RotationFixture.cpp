/*
 * Builds and clears away the product folder tree that the rotation tests work in, and reads back
 * what a rotation left there. SetUp makes the folders, copies in the archiver double and points
 * the log settings at them; a test then fills the log with PrepareLog and writes through Line.
 * Archiving runs on threads of its own, so WaitForArchivers must come before a look at their
 * results and before the tree is removed. The double is steered by LVRAR_ environment variables
 * and leaves its calls in the record file that ArchiverCalls parses.
 */
#include "RotationFixture.h"

#include "file/FileHelper.h"
#include "string/WstringHelper.h"

namespace logtest {

// Names are appended directly to the folder, hence the required closing backslash. A folder that
// does not exist ends the removal at once; one that is still held is retried for about two
// seconds.
void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // In a do-while loop, continue goes to the FindNextFileW condition, so the walk moves
            // on. Without this skip the recursion would enter the folder itself and its parent.
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + L"\\");
            else
                DeleteFileW((folder + name).c_str());
        } while (FindNextFileW(search, &found));
        // Closed before the folder is removed, since an open search keeps a handle on it.
        FindClose(search);
    }
    // An archiver that just ended may still hold the folder as its current one.
    for (int i = 0; i < 200 && !RemoveDirectoryW(folder.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
                    GetLastError() != ERROR_PATH_NOT_FOUND;
         ++i)
        Sleep(10);
}

std::string Narrow(const std::wstring& text) { return String_Format("%S", text.c_str()); }

// The size must be at least 3, the length of the mark, because the last fill subtracts what is
// already there. For 1048576 bytes: 3 for the mark, 87381 lines of 12 bytes, and one tag character
// left over without a line end.
std::string OldText(size_t size, char tag)
{
    std::string text = "\xEF\xBB\xBF";
    while (text.size() + 12 <= size) text += std::string(10, tag) + "\r\n";
    text += std::string(size - text.size(), tag);
    return text;
}

void MakeProductFolders(const wchar_t* prefix, std::wstring& root, std::wstring& x86, std::wstring& temp,
                        wchar_t drive)
{
    root = Wstring_Format(L"%c:\\%s_%lu\\", drive, prefix, GetCurrentProcessId());
    RemoveTree(root);
    x86 = root + L"x86\\";
    temp = root + L"temp\\";
    // The root comes first because CreateDirectoryW makes one level at a time. A failed ASSERT
    // leaves just this function, so callers must ask HasFatalFailure before going on.
    for (const std::wstring& folder : {root, x86, temp, root + L"config\\"})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << Narrow(folder);
}

bool OtherVolumeMapped(std::string& why)
{
    const std::wstring probe = Wstring_Format(L"C:\\lvvolume_%lu_probe.txt", GetCurrentProcessId());
    const std::wstring there = Wstring_Format(L"V:\\lvvolume_%lu_probe.txt", GetCurrentProcessId());
    WriteBytes(probe, "probe");
    // Without MOVEFILE_COPY_ALLOWED a move to another volume is refused with
    // ERROR_NOT_SAME_DEVICE, so here that failure is the wanted answer.
    const BOOL moved = MoveFileExW(probe.c_str(), there.c_str(), 0);
    // Taken before the deletes, which may overwrite it.
    const DWORD error = GetLastError();
    DeleteFileW(probe.c_str());
    DeleteFileW(there.c_str());
    if (moved) why = "V: is on the same file system as C:";
    else if (error != ERROR_NOT_SAME_DEVICE) why = "no drive V: (error " + std::to_string(error) + ")";
    return !moved && error == ERROR_NOT_SAME_DEVICE;
}

void CopyArchiver(const std::wstring& x86)
{
    const std::wstring archiver = Path_GetModuleDir(nullptr) + L"doubles\\rar\\Rar.exe";
    ASSERT_TRUE(CopyFileW(archiver.c_str(), (x86 + L"Rar.exe").c_str(), FALSE)) << Narrow(archiver);
}

void LogRotation::SetUp()
{
    LogTest::SetUp();
    MakeProductFolders(L"lvrot", m_root, m_x86, m_temp);
    if (HasFatalFailure()) return;
    CopyArchiver(m_x86);
    if (HasFatalFailure()) return;
    m_record = m_root + L"rar.record";
    SetEnvironmentVariableW(L"LVRAR_RECORD", m_record.c_str());
    // Cleared so that a mode or delay set by an earlier test does not reach this one's archivers.
    SetEnvironmentVariableW(L"LVRAR_MODE", nullptr);
    SetEnvironmentVariableW(L"LVRAR_SLEEP_MS", nullptr);
    m_settingsFile = m_root + L"config\\log.ini";
    {
        LogLockGuard guard;
        LogSettings& s = Log_Settings();
        s.x86Folder = m_x86;
        s.tempFolder = m_temp;
        s.settingsFilePath = m_settingsFile;
        s.maxFileSizeMb = 1;
    }
    UseLogFile(L"rot");
    m_base = Wstring_Format(L"lvlog_%lu_rot", GetCurrentProcessId());
}

void LogRotation::TearDown()
{
    // Archivers still running would use the folders removed below.
    EXPECT_TRUE(WaitForArchivers());
    LogTest::TearDown();
    RemoveTree(m_root);
    SetEnvironmentVariableW(L"LVRAR_RECORD", nullptr);
    SetEnvironmentVariableW(L"LVRAR_MODE", nullptr);
}

void LogRotation::PrepareLog(const std::string& bytes)
{
    WriteBytes(m_logPath, bytes);
    FindLog();
}

void LogRotation::Line(const wchar_t* text) { Log_Message(LOG_LEVEL_INFO, "r.cpp", "Rotate", 5, L"%s", text); }

bool LogRotation::WaitForArchivers()
{
    // Waits up to about 30 seconds.
    for (int i = 0; i < 3000 && Log_ArchiveThreadsRunning() != 0; ++i) Sleep(10);
    return Log_ArchiveThreadsRunning() == 0;
}

std::vector<ArchiverCall> LogRotation::ArchiverCalls() const
{
    std::vector<ArchiverCall> calls;
    for (const std::string& line : SplitLines(ReadBytes(m_record))) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) calls.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return calls;
}

std::wstring LogRotation::Backup(unsigned number) const
{
    // The number is padded to five digits: Backup(7) ends in _00007.
    return Wstring_Format(L"%s_%05u", m_base.c_str(), number);
}

UINT LogRotation::StoredIndex() const
{
    return GetPrivateProfileIntW(L"BACKUP_FILE_INDEX", m_base.c_str(), 0, m_settingsFile.c_str());
}

bool LogRotation::Reported(const std::wstring& prefix) const
{
    for (const std::wstring& text : g_debugOutput)
        if (text.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

std::string LogRotation::Debug() const
{
    std::string all;
    for (const std::wstring& text : g_debugOutput) all += Narrow(text) + "\n";
    return all;
}

} // namespace logtest
