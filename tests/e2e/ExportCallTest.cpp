// Loads the DLL as a host program does and calls its export.
#include "LumivexNotify.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Globals, so the call below addresses them absolutely while it moves esp.
extern "C" {
LUMIVEX_NOTIFY_FN g_fn;
int g_style;
const wchar_t* g_xml;
ByteBuffer* g_out;
unsigned g_espBefore, g_espAfter, g_lo, g_hi;
}

// Pushes the three arguments by hand and measures esp around the call: a
// stdcall export must pop exactly the 12 bytes it was given.
unsigned long long CallMeasured(LUMIVEX_NOTIFY_FN fn, int style, const wchar_t* xml, ByteBuffer* out, int* espDelta)
{
    g_fn = fn;
    g_style = style;
    g_xml = xml;
    g_out = out;
    asm volatile(
        "movl %%esp, %[before]\n\t"
        "pushl %[out]\n\t"
        "pushl %[xml]\n\t"
        "pushl %[style]\n\t"
        "call *%[fn]\n\t"
        "movl %%esp, %[after]\n\t"
        "movl %%eax, %[lo]\n\t"
        "movl %%edx, %[hi]\n\t"
        "movl %[before], %%esp\n\t"
        : [before] "=m"(g_espBefore), [after] "=m"(g_espAfter), [lo] "=m"(g_lo), [hi] "=m"(g_hi)
        : [out] "m"(g_out), [xml] "m"(g_xml), [style] "m"(g_style), [fn] "m"(g_fn)
        : "eax", "ecx", "edx", "memory", "cc");
    *espDelta = static_cast<int>(g_espAfter) - static_cast<int>(g_espBefore);
    return (static_cast<unsigned long long>(g_hi) << 32) | g_lo;
}

TEST(Export, FoundByPlainNameAndPopsItsArguments)
{
    HMODULE dll = LoadLibraryW(L"LumivexNotify.dll");
    ASSERT_NE(nullptr, dll) << GetLastError();
    auto fn = reinterpret_cast<LUMIVEX_NOTIFY_FN>(GetProcAddress(dll, "Lumivex_Notify"));
    ASSERT_NE(nullptr, fn);
    EXPECT_EQ(nullptr, GetProcAddress(dll, "Lumivex_Notify@12"));

    ByteBuffer out = {};
    for (int style : {5, 4, -1}) {
        for (const wchar_t* xml : {static_cast<const wchar_t*>(nullptr), L"<msgbox><title text=\"t\"/></msgbox>"}) {
            int delta = 1;
            EXPECT_EQ(0ull, CallMeasured(fn, style, xml, &out, &delta)) << style;
            EXPECT_EQ(0, delta) << "style " << style;
            EXPECT_EQ(0, out.size);
            EXPECT_EQ(nullptr, out.data);
        }
    }
    // A null xml shows nothing for any style, so the message box styles return at once too.
    for (int style : {0, 1, 2, 3}) {
        int delta = 1;
        EXPECT_EQ(0ull, CallMeasured(fn, style, nullptr, &out, &delta)) << style;
        EXPECT_EQ(0, delta) << "style " << style;
        EXPECT_EQ(0, out.size);
    }
}

} // namespace
