// A host whose path is longer than MAX_PATH (the build stages it so, with the
// DLL and the core library's double beside it): a pop-up call binds the core
// library from the host's own folder.
#include "LumivexNotify.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kLongPrefix[] = L"\\\\?\\";

// The whole path, in the form the system gives it, without the long prefix.
std::wstring ModulePath(HMODULE module)
{
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path = length < buffer.size() ? std::wstring(buffer.data(), length) : std::wstring();
    if (path.compare(0, 4, kLongPrefix) == 0) path.erase(0, 4);
    return path;
}

std::string Ascii(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(LongHostPath, FindsTheCoreLibraryBesideIt)
{
    const std::wstring exe = ModulePath(nullptr);
    const std::wstring folder = exe.substr(0, exe.rfind(L'\\') + 1);
    ASSERT_GE(folder.size(), static_cast<size_t>(MAX_PATH)) << Ascii(exe);

    // Windows takes a DLL path this long only in the long form.
    HMODULE dll = LoadLibraryW((kLongPrefix + folder + L"LumivexNotify.dll").c_str());
    ASSERT_NE(nullptr, dll) << GetLastError();
    auto notify = reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify"));
    ASSERT_NE(nullptr, notify);
    EXPECT_EQ(0ull, notify(UI_PARAM_STYLE_NOTIFY, L"<notify type=\"1\" param=\"64\" title=\"deep\" id=\"d\"/>", nullptr));

    HMODULE core = GetModuleHandleW(L"Anvelo.dll");
    ASSERT_NE(nullptr, core) << "the core library beside the host was not loaded";
    EXPECT_EQ(0, _wcsicmp((folder + L"Anvelo.dll").c_str(), ModulePath(core).c_str())) << Ascii(ModulePath(core));
    typedef const char* (*CallsFn)();
    auto calls = reinterpret_cast<CallsFn>(GetProcAddress(core, "AnveloDouble_Calls"));
    ASSERT_NE(nullptr, calls);
    EXPECT_EQ(0u, std::string(calls()).find("DLL_Init(0)\nMem_GetContent(11,")) << calls();
}

} // namespace
