/*
 * Hands the loader its candidate folders: this module's, the host executable's (null module
 * handle) and the product's.
 */
#include "CoreFolders.h"

#include "CoreHelper.h"
#include "file/FileHelper.h"
#include "file/ProductPaths.h"

std::wstring Core_GetOwnModuleDir()
{
    return Path_GetModuleDir(Core_GetOwnModuleHandle());
}

std::wstring Core_GetHostExeDir()
{
    return Path_GetModuleDir(nullptr);
}

std::wstring Core_GetProductX86Dir()
{
    return Path_GetInstallX86Dir();
}
