#include "ProductPaths.h"

#include "file/FileHelper.h"
#include "registry/RegHelper.h"
#include "string/WstringHelper.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

namespace {

const wchar_t kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\Tallomere";
const wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Type 2 is compared as a whole value, 0x80 is tested as a bit.
const DWORD UNINSTALL_TYPE_EXE = 2;
const DWORD UNINSTALL_TYPE_SERVER = 0x80;

const wchar_t kDefaultStrategyId[] = L"86108274-39398501-00000000-00000000";
const wchar_t kDefaultClientStrategyId[] = L"86108274-39398501-00000000-10000000";

// Which uninstaller the product installed: the service key answers first; a
// type found only under CurrentVersion is copied into the service key.
DWORD ReadUninstallType(bool& copied)
{
    DWORD type = UNINSTALL_TYPE_EXE;
    if (Reg_DWORD_Get(HKEY_LOCAL_MACHINE, kServiceKey, L"UninstallType", &type)) return type;
    if (Reg_DWORD_Get(HKEY_LOCAL_MACHINE, kCurrentVersion, L"UninstallType", &type)) {
        // Set before the write and whatever its result, so it tells of an attempt only.
        copied = true;
        Reg_DWORD_Set(HKEY_LOCAL_MACHINE, kServiceKey, L"UninstallType", type);
        return type;
    }
    return UNINSTALL_TYPE_EXE; // a failed read may have written into `type`
}

bool ReadUninstallerPath(DWORD type, std::wstring& path, bool& copied)
{
    // Type 2 tries the service key, then CurrentVersion, then the pack value. Others read a single
    // value: 0x82 is not equal to 2 but has bit 0x80, so it takes "UninstallExeSvr", while 3 takes
    // "UninstallExePack". Only "UninstallExe" is copied to the service key.
    if (type == UNINSTALL_TYPE_EXE) {
        if (Reg_String_Get(HKEY_LOCAL_MACHINE, kServiceKey, L"UninstallExe", path)) return true;
        if (Reg_String_Get(HKEY_LOCAL_MACHINE, kCurrentVersion, L"UninstallExe", path)) {
            copied = true;
            Reg_String_Set(HKEY_LOCAL_MACHINE, kServiceKey, L"UninstallExe", path.c_str());
            return true;
        }
        return Reg_String_Get(HKEY_LOCAL_MACHINE, kCurrentVersion, L"UninstallExePack", path) != 0;
    }
    if (type & UNINSTALL_TYPE_SERVER)
        return Reg_String_Get(HKEY_LOCAL_MACHINE, kCurrentVersion, L"UninstallExeSvr", path) != 0;
    return Reg_String_Get(HKEY_LOCAL_MACHINE, kCurrentVersion, L"UninstallExePack", path) != 0;
}

// A path below the install folder; empty without one.
std::wstring InstallPath(const wchar_t* relative)
{
    const std::wstring folder = Path_GetInstallDir();
    return folder.empty() ? folder : folder + relative;
}

} // namespace

std::wstring Path_GetFallbackUninstaller(const std::wstring& moduleDir)
{
    std::wstring path = moduleDir;
    const size_t last = path.rfind(L'\\');
    if (last != std::wstring::npos && last > 0) {
        const size_t before = path.rfind(L'\\', last - 1);
        if (before != std::wstring::npos) path.erase(before + 1);
    }
    return path + L"uninstall.exe";
}

std::wstring Path_FindInstallDir(bool* copied)
{
    bool wrote = false;
    std::wstring uninstaller;
    const DWORD type = ReadUninstallType(wrote);
    if (!ReadUninstallerPath(type, uninstaller, wrote))
        uninstaller = Path_GetFallbackUninstaller(Path_GetModuleDir(nullptr));
    if (copied) *copied = wrote;
    // A relative folder (an empty value, "P\uninstall.exe") would be taken
    // from wherever the host stands: it counts as no install folder.
    const std::wstring folder = Path_GetParentDir(uninstaller.c_str());
    return Path_IsAbsolute(folder.c_str()) ? folder : std::wstring();
}

std::wstring Path_GetInstallDir() { return Path_FindInstallDir(nullptr); }

std::wstring Path_GetInstallX86Dir() { return InstallPath(L"x86\\"); }

std::wstring Path_GetTemplateExePath() { return InstallPath(L"Data\\UserDB\\PALTREX_TEMPLATE.exe"); }

std::wstring Path_GetUserGroupDbPath() { return InstallPath(L"Config\\UserGroupDbForClient.db"); }

std::wstring Path_GetStrategyFilePath(const wchar_t* id)
{
    if (!id || !*id) id = kDefaultStrategyId;
    const std::wstring folder = Path_GetInstallDir();
    return folder.empty() ? folder : Wstring_Format(L"%sConfig\\Strategy_%s.dat", folder.c_str(), id);
}

std::wstring Path_GetDefaultStrategyFilePath() { return Path_GetStrategyFilePath(kDefaultClientStrategyId); }

std::wstring Path_GetSystemIniPath() { return InstallPath(L"Config\\System.ini"); }

std::wstring Path_GetServerConfigIniPath() { return InstallPath(L"ServerConfig.ini"); }

std::wstring Path_GetBaseName(const wchar_t* path)
{
    const std::wstring name = Path_GetFileName(path);
    if (name.empty()) return name;
    // Worked on in full, so a name of any length keeps its last characters.
    std::vector<wchar_t> buffer(name.begin(), name.end());
    buffer.push_back(L'\0');
    // Shortens the text in place by writing a terminator at the last dot, so the result is read
    // only up to there: "b.tar.gz" gives "b.tar".
    PathRemoveExtensionW(buffer.data());
    return std::wstring(buffer.data());
}
