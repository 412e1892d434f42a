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

// A 16 x 16 icon of 24 bits without alpha: its mask makes the top-left
// quarter transparent.
void WriteMaskedIcon(const std::wstring& path)
{
    std::string ico;
    auto put = [&](unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i) ico += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const unsigned colourBytes = 16 * 16 * 3, maskBytes = 16 * 4;
    put(0, 2); put(1, 2); put(1, 2);                                  // icon directory, one image
    put(16, 1); put(16, 1); put(0, 1); put(0, 1); put(1, 2); put(24, 2); // entry
    put(40 + colourBytes + maskBytes, 4); put(22, 4);
    put(40, 4); put(16, 4); put(32, 4); put(1, 2); put(24, 2);       // header: height counts both images
    put(0, 4); put(colourBytes + maskBytes, 4); put(0, 4); put(0, 4); put(0, 4); put(0, 4);
    for (int row = 15; row >= 0; --row)                               // bottom-up
        for (int x = 0; x < 16; ++x) put(x < 8 ? 0x0000C8 : 0x00C800, 3); // blue-green-red order
    for (int row = 15; row >= 0; --row) put(row < 8 ? 0xFF : 0x00, 1), put(0, 3);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, ico.data(), static_cast<DWORD>(ico.size()), &written, nullptr);
    CloseHandle(file);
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
        for (int size : {48, 32}) {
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
    }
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
