// The skin-image cache gives every caller images of its own that draw as the
// file loaded directly would, and reads a file again once it changed.
#include "SkinImageCache.h"
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The icon drawn on a plain background of the given colour.
Pixels DrawnIcon(HICON icon, int size, COLORREF background)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, size, size);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, size, size};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    DeleteDC(dc);
    Pixels drawn = ReadBitmap(target);
    DeleteObject(target);
    return drawn;
}

// A 16 x 16 single-image .ico: `image` holds the palette and the image rows,
// then the mask rows follow, both bottom-up.
void WriteIcon(const std::wstring& path, int bitCount, int paletteSize, const std::string& image, const std::string& mask)
{
    std::string ico;
    auto put = [&](unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i) ico += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const unsigned bytes = unsigned(image.size() + mask.size());
    put(0, 2); put(1, 2); put(1, 2);                                               // icon directory, one image
    put(16, 1); put(16, 1); put(paletteSize, 1); put(0, 1); put(1, 2); put(bitCount, 2); // entry
    put(40 + bytes, 4); put(22, 4);
    put(40, 4); put(16, 4); put(32, 4); put(1, 2); put(bitCount, 2);              // header: height counts both images
    put(0, 4); put(bytes - paletteSize * 4, 4); put(0, 4); put(0, 4); put(paletteSize, 4); put(0, 4);
    ico += image + mask;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, ico.data(), static_cast<DWORD>(ico.size()), &written, nullptr);
    CloseHandle(file);
}

// Rows of 16 one-bit pixels, bottom-up, each padded to four bytes.
std::string OneBitRows(bool (*set)(int x, int y))
{
    std::string rows;
    for (int y = 15; y >= 0; --y) {
        unsigned bits = 0;
        for (int x = 0; x < 16; ++x)
            if (set(x, y)) bits |= 0x8000u >> x;
        rows += {char(bits >> 8), char(bits & 0xFF), 0, 0};
    }
    return rows;
}

// A 16 x 16 icon of 24 bits without alpha: its mask makes the top-left
// quarter transparent.
void WriteMaskedIcon(const std::wstring& path)
{
    std::string image;
    for (int row = 15; row >= 0; --row)
        for (int x = 0; x < 16; ++x) image += x < 8 ? std::string{char(0xC8), 0, 0} : std::string{0, char(0xC8), 0}; // blue-green-red order
    WriteIcon(path, 24, 0, image, OneBitRows([](int x, int y) { return x < 8 && y < 8; }));
}

// A 16 x 16 monochrome icon whose quarters are black, white, transparent and
// inverted: the left half white, the top half masked.
void WriteMonochromeIcon(const std::wstring& path)
{
    const std::string palette = {0, 0, 0, 0, char(0xFF), char(0xFF), char(0xFF), 0};
    WriteIcon(path, 1, 2, palette + OneBitRows([](int x, int) { return x < 8; }),
              OneBitRows([](int, int y) { return y < 8; }));
}

// An icon at that size from the cache, drawn as the file loaded directly.
void ExpectIconDrawsAsLoaded(const std::wstring& path, int size)
{
    HICON direct = (HICON)LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE);
    HICON cached = SkinImage_LoadIcon(path.c_str(), size, size);
    ASSERT_NE(nullptr, direct);
    ASSERT_NE(nullptr, cached);
    // Both backgrounds: the mask and the alpha must both survive.
    for (COLORREF background : {RGB(255, 0, 255), RGB(255, 255, 255)})
        EXPECT_EQ(DrawnIcon(direct, size, background).data, DrawnIcon(cached, size, background).data)
            << size << " on " << std::hex << background;
    DestroyIcon(direct);
    DestroyIcon(cached);
}

TEST(SkinImageCache, ImagesDrawAsTheFileLoadedDirectly)
{
    const std::wstring masked = TempFolder(L"skincache-icon") + L"masked.ico";
    WriteMaskedIcon(masked);
    for (const wchar_t* name : {L"msgbox\\msg-tl.bmp", L"msgbox\\msg-cm.bmp", L"msgbox\\btn.bmp", L"mainbtn\\close.bmp"}) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        const std::wstring path = SkinFile(name);
        HBITMAP direct = (HBITMAP)LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
        ASSERT_NE(nullptr, direct);
        // Twice: the second comes from the cache, and is a bitmap of its own.
        HBITMAP first = SkinImage_LoadBitmap(path.c_str());
        HBITMAP second = SkinImage_LoadBitmap(path.c_str());
        ASSERT_NE(nullptr, first);
        ASSERT_NE(nullptr, second);
        EXPECT_NE(first, second);
        const Pixels want = ReadBitmap(direct);
        EXPECT_EQ(want.data, ReadBitmap(first).data);
        EXPECT_EQ(want.data, ReadBitmap(second).data);
        for (HBITMAP b : {direct, first, second}) DeleteObject(b);
    }
    for (const std::wstring& path : {SkinFile(L"msgbox\\info.ico"), SkinFile(L"msgbox\\error.ico"), masked}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        for (int size : {48, 32}) ExpectIconDrawsAsLoaded(path, size);
    }
}

// A monochrome icon has a mask and no colour image.
TEST(SkinImageCache, MonochromeIconDrawsAsTheFileLoadedDirectly)
{
    const std::wstring path = TempFolder(L"skincache-icon") + L"mono.ico";
    WriteMonochromeIcon(path);
    HICON direct = (HICON)LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
    ASSERT_NE(nullptr, direct);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(direct, &info));
    EXPECT_EQ(nullptr, info.hbmColor) << "not loaded as a monochrome icon";
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    const Pixels drawn = DrawnIcon(direct, 16, RGB(255, 0, 255));
    DestroyIcon(direct);
    // The four quarters: black, white, the background, the background inverted.
    EXPECT_EQ(RGB(0, 0, 0), drawn.at(12, 12));
    EXPECT_EQ(RGB(255, 255, 255), drawn.at(3, 12));
    EXPECT_EQ(RGB(255, 0, 255), drawn.at(12, 3));
    EXPECT_EQ(RGB(0, 255, 0), drawn.at(3, 3));
    for (int size : {16, 48, 32}) ExpectIconDrawsAsLoaded(path, size);
}

TEST(SkinImageCache, ChangedFileIsReadAgainAndAMissingOneIsNotKept)
{
    const std::wstring folder = TempFolder(L"skincache");
    const std::wstring path = folder + L"part.bmp";
    WriteBmp(path, 8, 8, [](int, int) { return RGB(200, 10, 10); });
    HBITMAP red = SkinImage_LoadBitmap(path.c_str());
    ASSERT_NE(nullptr, red);
    EXPECT_EQ(RGB(200, 10, 10), ReadBitmap(red).at(3, 3));
    DeleteObject(red);

    // Another size: seen by the next load, whatever the file's time.
    WriteBmp(path, 4, 8, [](int, int) { return RGB(10, 10, 200); });
    HBITMAP blue = SkinImage_LoadBitmap(path.c_str());
    ASSERT_NE(nullptr, blue);
    const Pixels b = ReadBitmap(blue);
    EXPECT_EQ(4, b.w);
    EXPECT_EQ(RGB(10, 10, 200), b.at(1, 1));
    DeleteObject(blue);

    // Gone: missing, not the image it had.
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    EXPECT_EQ(nullptr, SkinImage_LoadBitmap(path.c_str()));
    EXPECT_EQ(nullptr, SkinImage_LoadIcon(path.c_str(), 48, 48));
    EXPECT_EQ(nullptr, SkinImage_LoadBitmap(nullptr));
    // Not a picture at all.
    WriteBmp(path, 4, 4, [](int, int) { return RGB(0, 0, 0); });
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, "not a bitmap", 12, &written, nullptr);
    CloseHandle(file);
    EXPECT_EQ(nullptr, SkinImage_LoadBitmap(path.c_str()));
}

} // namespace
