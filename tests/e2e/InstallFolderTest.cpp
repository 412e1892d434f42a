// A host started from a folder that holds a core library, an archiver and log
// settings of its own, while the product's uninstaller value is empty or
// relative: the DLL takes none of them. Each case runs in a process of its
// own (the log settings and the core library's binding last as long as the
// process).
#include "HostFiles.h"
#include "HostHarness.h"
#include "ScratchRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kLogPath[] = L"C:\\LOG_LUMIVEX_NOTIFY.txt";
const wchar_t kService[] = L"SYSTEM\\CurrentControlSet\\Services\\Tallomere";
const wchar_t kPopupDoc[] = L"<notify type=\"1\" param=\"64\" title=\"t\" id=\"p\"/>";

long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string Ascii(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Files and folders a case made, removed as it ends (files first, then the
// folders, deepest first), also when it ends early.
struct Made {
    std::vector<std::wstring> folders, files;
    ~Made()
    {
        SetCurrentDirectoryW(HostFolder().c_str());
        for (const std::wstring& file : files) DeleteFileW(file.c_str());
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) RemoveDirectoryW(folder->c_str());
    }
};

// The host stands in `work`, which holds x86\ (the core library's double and
// the archiver's) and config\log.ini with a 1 MB limit, and so does work\P\,
// the folder that the relative value names. The log is 1 MB long: a limit
// taken from either log.ini would rotate it into that x86 folder.
void CallFromAFolderWithItsOwnProduct(const std::wstring& uninstaller)
{
    ScratchMachineKey machine;
    ScratchMachineKey::PutDword(kService, L"UninstallType", 2);
    ScratchMachineKey::PutString(kService, L"UninstallExe", uninstaller);

    const std::wstring work =
        L"C:\\lvcwd_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount()) + L"\\";
    const std::wstring planted = HostFolder() + L"planted\\";
    Made made;
    made.folders = {work};
    made.files = {work + L"rar.txt", kLogPath};
    std::vector<std::wstring> backups;
    for (const std::wstring& product : {work, work + L"P\\"}) {
        if (product != work) made.folders.push_back(product);
        made.folders.push_back(product + L"x86\\");
        made.folders.push_back(product + L"config\\");
        backups.push_back(product + L"x86\\LOG_LUMIVEX_NOTIFY_00000.txt");
        for (const wchar_t* name : {L"Anvelo.dll", L"Rar.exe"}) made.files.push_back(product + L"x86\\" + name);
        made.files.push_back(product + L"config\\log.ini");
        made.files.push_back(backups.back());
    }
    for (const std::wstring& folder : made.folders) ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << Ascii(folder);
    for (const std::wstring& file : made.files) {
        const std::wstring name = file.substr(file.rfind(L'\\') + 1);
        if (name == L"log.ini")
            ASSERT_TRUE(WriteText(file, "[CONFIG]\r\nCURRENT_LOG_MAXSIZE=1\r\n"));
        else if (name == L"Anvelo.dll" || name == L"Rar.exe")
            ASSERT_TRUE(CopyFileW((planted + name).c_str(), file.c_str(), FALSE)) << Ascii(file);
    }
    SetEnvironmentVariableW(L"LVRAR_RECORD", (work + L"rar.txt").c_str());
    const long long kLimitOfLogIni = 1048576;
    ASSERT_TRUE(WriteText(kLogPath, "\xEF\xBB\xBF" + std::string(kLimitOfLogIni - 3, 'u')));
    ASSERT_TRUE(SetCurrentDirectoryW(work.c_str()));

    LUMIVEX_NOTIFY_FN notify = LoadNotifyExport();
    ASSERT_NE(nullptr, notify);
    EXPECT_EQ(0ull, notify(UI_PARAM_STYLE_NOTIFY, kPopupDoc, nullptr));

    EXPECT_EQ(nullptr, GetModuleHandleW(L"Anvelo.dll")) << "a core library was loaded from the current folder";
    // The loader tried the DLL's folder and the host's (the same here), and no third.
    const std::string log = ReadFileBytes(kLogPath);
    const std::string attempt = "Load " + Ascii(HostFolder()) + "Anvelo.dll Error with 126!\n";
    EXPECT_NE(std::string::npos, log.find("Dll_Init_Check_Function]," + attempt + attempt + "\r\n"))
        << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    // The default limit of 20 MB holds: the log was not rotated and took the call's lines.
    EXPECT_GT(FileSize(kLogPath), kLimitOfLogIni);
    for (const std::wstring& backup : backups) EXPECT_FALSE(Exists(backup)) << Ascii(backup);
    Sleep(500); // an archiver that a rotation started would have recorded its start by now
    EXPECT_FALSE(Exists(work + L"rar.txt")) << "an archiver was started";
    SetEnvironmentVariableW(L"LVRAR_RECORD", nullptr);
}

TEST(InstallFolder, EmptyUninstallerValueTakesNothingFromTheCurrentFolder)
{
    CallFromAFolderWithItsOwnProduct(L"");
}

TEST(InstallFolder, RelativeUninstallerValueTakesNothingFromTheCurrentFolder)
{
    CallFromAFolderWithItsOwnProduct(L"P\\uninstall.exe");
}

} // namespace
