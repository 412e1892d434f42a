// Host executable of one scenario: loads the suite DLL from the "own" folder
// beside its own folder, so the bridge's module folder and the host's differ,
// and runs the suite's test cases with this command line.
#include <windows.h>

#include <cstdio>
#include <string>

typedef int (*SuiteRunFn)(int argc, char** argv);

int main(int argc, char** argv)
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    path.erase(path.rfind(L'\\'));                 // ...\stage\bin
    path.erase(path.rfind(L'\\') + 1);             // ...\stage\.
    path += L"own\\anvelo_suite.dll";
    HMODULE suite = LoadLibraryW(path.c_str());
    SuiteRunFn run = suite ? reinterpret_cast<SuiteRunFn>(GetProcAddress(suite, "AnveloSuite_Run")) : nullptr;
    if (!run) {
        fprintf(stderr, "cannot load %ls (error %lu)\n", path.c_str(), GetLastError());
        return 2;
    }
    return run(argc, argv);
}
