// The DLL carries the dialog templates of its three windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

#pragma pack(push, 1)
// Fixed leading part of an extended dialog template, in its stored order. Menu, class and title of
// varying length follow it in the resource, so it is only read in place through a pointer.
struct DialogHeaderEx {
    WORD version, signature;
    DWORD helpId, exStyle, style;
    WORD items;
    short x, y, cx, cy;
};
#pragma pack(pop)

TEST(DialogTemplates, StylesSizesAndControlCounts)
{
    // Mapped as data, the DLL gives its resources without running its DllMain.
    HMODULE dll = LoadLibraryExW(L"LumivexNotify.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, dll);
    const struct { int id; DWORD exStyle; short cx, cy; WORD items; } cases[] = {
        {1059, 0x40080, 301, 156, 5},
        {1060, 0x88, 301, 93, 4},
        {1061, 0x88, 293, 176, 2},
    };
    for (auto c : cases) {
        HRSRC res = FindResourceW(dll, MAKEINTRESOURCEW(c.id), MAKEINTRESOURCEW(5));
        ASSERT_NE(nullptr, res) << c.id;
        const auto* h = static_cast<const DialogHeaderEx*>(LockResource(LoadResource(dll, res)));
        ASSERT_NE(nullptr, h);
        // This mark tells an extended template from the older layout, which begins with the style;
        // the fields below mean nothing without it.
        EXPECT_EQ(0xFFFF, h->signature) << c.id;
        EXPECT_EQ(0x90000848u, h->style) << c.id;
        EXPECT_EQ(c.exStyle, h->exStyle) << c.id;
        EXPECT_EQ(c.cx, h->cx) << c.id;
        EXPECT_EQ(c.cy, h->cy) << c.id;
        EXPECT_EQ(c.items, h->items) << c.id;
    }
    // The headers point into the mapped module, so it is freed only after the last check.
    FreeLibrary(dll);
}

} // namespace
