#pragma once
// The folders in which the loader looks for the core library, each with one
// trailing backslash (Core_GetOwnModuleDir, the first, is in CoreHelper.h);
// the product's x86 folder is empty while no install folder is known.
#include <string>

std::wstring Core_GetHostExeDir();
std::wstring Core_GetProductX86Dir();
