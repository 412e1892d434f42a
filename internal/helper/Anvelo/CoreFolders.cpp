#include "CoreFolders.h"

#include "CoreHelper.h"
#include "file/FileHelper.h"

std::wstring Core_GetOwnModuleDir()
{
    return Path_GetModuleDir(Core_GetOwnModuleHandle());
}

std::wstring Core_GetHostExeDir()
{
    return Path_GetModuleDir(nullptr);
}

// For now the product folder the registry names when it names none: the
// parent of the host executable's folder.
std::wstring Core_GetProductX86Dir()
{
    std::wstring folder = Core_GetHostExeDir(); // ends in a backslash
    size_t parentEnd = folder.size() > 1 ? folder.rfind(L'\\', folder.size() - 2) : std::wstring::npos;
    if (parentEnd != std::wstring::npos)
        folder.erase(parentEnd + 1);
    return folder + L"x86\\";
}
