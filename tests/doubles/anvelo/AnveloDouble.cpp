// Stand-in for the product's core library: the seventeen stdcall exports,
// each recording its call and then doing what the environment asks:
//   ANVELO_RESULT_<name>  the result (C integer syntax), 0 when unset;
//   ANVELO_FAULT_<name>   "seh" raises the exception code of a foreign C++
//                         throw, "av" writes to an unmapped address, "cxx"
//                         throws a C++ exception of this build.
// Mem_GetContent serves these records (any other type or index: status 1):
//   type 11, any index    ANVELO_TEXT; with ANVELO_TEXT_CYCLE "a;b;c" set,
//                         the n-th read gives its n-th entry, round and round;
//   type 20, index i      record i of ANVELO_SECURE_DESKTOPS, "guid=number;..."
//   type 2, any index     flag byte ANVELO_ITEM_FLAGS; 0x10 is added from the
//                         read after ANVELO_ITEM_READY_AFTER reads of type 2;
//   type 6, index 25      0, and 1 from the read after ANVELO_STATE_ONE_AFTER
//                         reads of type 6.
// A text (or record GUID) of 128 characters or more fills all 128 units of its
// field, with no terminator. It writes the record's address also when the result says it failed, and a
// null address when ANVELO_NULL_RECORD is set.
// AnveloDouble_Calls gives the calls received, one "name(arg,...)" a line.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

typedef unsigned long long Status64;

namespace {

CRITICAL_SECTION g_lock;
std::string g_calls;
LONG g_itemReads = 0;
LONG g_stateReads = 0;
LONG g_textReads = 0;

struct LockGuard {
    LockGuard() { EnterCriticalSection(&g_lock); }
    ~LockGuard() { LeaveCriticalSection(&g_lock); }
};

std::string Env(const std::string& name)
{
    char value[2048];
    DWORD size = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
    return size > 0 && size < sizeof value ? std::string(value, size) : std::string();
}

unsigned long long EnvNumber(const std::string& name, unsigned long long fallback)
{
    std::string value = Env(name);
    return value.empty() ? fallback : strtoull(value.c_str(), nullptr, 0);
}

void Record(const char* name, std::initializer_list<uint32_t> args)
{
    std::string line = name;
    line += '(';
    const char* separator = "";
    for (uint32_t arg : args) {
        line += separator + std::to_string(arg);
        separator = ",";
    }
    line += ")\n";
    LockGuard lock;
    g_calls += line;
}

// Records the call, then fails as asked or returns the result asked for.
Status64 Answer(const char* name, std::initializer_list<uint32_t> args)
{
    Record(name, args);
    std::string fault = Env(std::string("ANVELO_FAULT_") + name);
    if (fault == "seh") {
        // What a throw of the library's own compiler looks like from outside.
        ULONG_PTR info[3] = {0x19930520, 0, 0};
        RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 3, info);
    } else if (fault == "av") {
        static volatile uintptr_t unmapped = 0x10;
        *reinterpret_cast<volatile int*>(unmapped) = 1;
    } else if (fault == "cxx") {
        throw std::runtime_error(name);
    }
    return EnvNumber(std::string("ANVELO_RESULT_") + name, 0);
}

// Records are kept for the life of the process: the caller may read them
// after the call.
struct Content {
    wchar_t text[128];
    unsigned char secure[10][1068];
    unsigned char item[16];
    int32_t state;
};
Content g_content;

// Into a field of 128 units, terminated only when it is shorter.
void CopyText(const std::string& text, wchar_t* field)
{
    memset(field, 0, 128 * sizeof(wchar_t));
    for (size_t c = 0; c < text.size() && c < 128; ++c)
        field[c] = static_cast<unsigned char>(text[c]);
}

// The n-th entry (from 0) of a ';'-separated list, round and round.
std::string NthEntry(const std::string& list, LONG n)
{
    std::vector<std::string> entries;
    size_t start = 0;
    for (;;) {
        size_t end = list.find(';', start);
        entries.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return entries[static_cast<size_t>(n) % entries.size()];
}

const void* ServeSecureDesktop(uint32_t index)
{
    std::string list = Env("ANVELO_SECURE_DESKTOPS");
    size_t start = 0;
    for (uint32_t i = 0; start < list.size() && i < 10; ++i) {
        size_t end = list.find(';', start);
        std::string entry = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? list.size() : end + 1;
        if (i != index)
            continue;
        size_t equals = entry.find('=');
        unsigned char* record = g_content.secure[i];
        memset(record, 0, sizeof g_content.secure[i]);
        CopyText(entry.substr(0, equals), reinterpret_cast<wchar_t*>(record));
        record[262] = equals == std::string::npos ? 0 : static_cast<unsigned char>(atoi(entry.c_str() + equals + 1));
        return record;
    }
    return nullptr;
}

const void* Serve(uint32_t type, uint32_t index)
{
    LockGuard lock;
    switch (type) {
    case 11: {
        std::string cycle = Env("ANVELO_TEXT_CYCLE");
        CopyText(cycle.empty() ? Env("ANVELO_TEXT") : NthEntry(cycle, g_textReads++), g_content.text);
        return g_content.text;
    }
    case 20:
        return ServeSecureDesktop(index);
    case 2: {
        LONG reads = ++g_itemReads;
        unsigned char flags = static_cast<unsigned char>(EnvNumber("ANVELO_ITEM_FLAGS", 0));
        if (reads > static_cast<LONG>(EnvNumber("ANVELO_ITEM_READY_AFTER", 0x7fffffff)))
            flags |= 0x10;
        g_content.item[0] = flags;
        return g_content.item;
    }
    case 6:
        if (index != 25)
            return nullptr;
        g_content.state = ++g_stateReads > static_cast<LONG>(EnvNumber("ANVELO_STATE_ONE_AFTER", 0x7fffffff)) ? 1 : 0;
        return &g_content.state;
    }
    return nullptr;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        InitializeCriticalSection(&g_lock);
    return TRUE;
}

const char* AnveloDouble_Calls()
{
    static std::string copy;
    LockGuard lock;
    copy = g_calls;
    return copy.c_str();
}

Status64 WINAPI DLL_Init(uint32_t a1) { return Answer("DLL_Init", {a1}); }
Status64 WINAPI DLL_ResetSessionId() { return Answer("DLL_ResetSessionId", {}); }
Status64 WINAPI LocalRealtimeOpt(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5)
{
    return Answer("LocalRealtimeOpt", {a1, a2, a3, a4, a5});
}
Status64 WINAPI LocalRealtimeOptEx(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6)
{
    return Answer("LocalRealtimeOptEx", {a1, a2, a3, a4, a5, a6});
}
Status64 WINAPI LocalRealtimeOptTimeOut(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6)
{
    return Answer("LocalRealtimeOptTimeOut", {a1, a2, a3, a4, a5, a6});
}
Status64 WINAPI ServerRealtimeOpt(uint32_t a1) { return Answer("ServerRealtimeOpt", {a1}); }
Status64 WINAPI OPT_ServerDir(uint32_t a1, uint32_t a2, uint32_t a3) { return Answer("OPT_ServerDir", {a1, a2, a3}); }
Status64 WINAPI Mem_GetContent(uint32_t type, uint32_t index, const void** content)
{
    Status64 result = Answer("Mem_GetContent", {type, index});
    const void* record = Serve(type, index);
    if (!record)
        return result ? result : 1;
    *content = Env("ANVELO_NULL_RECORD").empty() ? record : nullptr;
    return result;
}
Status64 WINAPI Mem_Get_ResOptAccess(uint32_t a1, uint32_t a2) { return Answer("Mem_Get_ResOptAccess", {a1, a2}); }
Status64 WINAPI Mem_Release_ResOptAccess(uint32_t a1) { return Answer("Mem_Release_ResOptAccess", {a1}); }
Status64 WINAPI LaunchProcessBySystemToken(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5)
{
    return Answer("LaunchProcessBySystemToken", {a1, a2, a3, a4, a5});
}
Status64 WINAPI ConfigFile_Remote_ReadIni(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5)
{
    return Answer("ConfigFile_Remote_ReadIni", {a1, a2, a3, a4, a5});
}
Status64 WINAPI ConfigFile_Remote_WriteIni(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4)
{
    return Answer("ConfigFile_Remote_WriteIni", {a1, a2, a3, a4});
}
uint32_t WINAPI GetLocalUserSessionId()
{
    return static_cast<uint32_t>(Answer("GetLocalUserSessionId", {}));
}
Status64 WINAPI Get_FileSection_SHA1(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4)
{
    return Answer("Get_FileSection_SHA1", {a1, a2, a3, a4});
}
Status64 WINAPI File_Downlaod(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4)
{
    return Answer("File_Downlaod", {a1, a2, a3, a4});
}
Status64 WINAPI OPT_ServerDir_Ex(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5)
{
    return Answer("OPT_ServerDir_Ex", {a1, a2, a3, a4, a5});
}

} // extern "C"
