#pragma once
// Small pieces shared by the string helpers' sources.
#include <string>

// Null texts count as empty.
inline const wchar_t* TextOrEmpty(const wchar_t* text) { return text ? text : L""; }
inline const char* TextOrEmpty(const char* text) { return text ? text : ""; }
