#include "SkinImageCache.h"

#include "FwSync.h"

#include <cstring>
#include <map>
#include <string>
#include <tuple>

namespace {

// File times can be coarse: a file written this shortly before it was read
// may change again under the same time, so it is read again next time.
const ULONGLONG kSettledWriteAge = 2 * 10000000ull; // 2 s in 100 ns units

struct Key {
    SkinDecoder decode;
    int param;
    std::wstring path;
    bool operator<(const Key& o) const
    {
        return std::tie(decode, param, path) < std::tie(o.decode, o.param, o.path);
    }
};

struct Entry {
    ULONGLONG size = 0;
    FILETIME written = {};
    bool settled = false;
    std::shared_ptr<const SkinImages> images;
};

// Held only for the map's look-up and update, never while a file is read.
SRWLOCK g_lock = SRWLOCK_INIT;
// Holds memory only, no drawing object: freed at an unload by the run-time,
// left to the system at the process's end (the module's entry point skips
// static destructors then).
std::map<Key, Entry> g_entries;

ULONGLONG Units(const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

bool SettledBeforeNow(const FILETIME& written)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return Units(now) > Units(written) && Units(now) - Units(written) > kSettledWriteAge;
}

void Forget(const Key& key)
{
    FwExclusive guard(g_lock);
    g_entries.erase(key);
}

BITMAPINFO TopDown32(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

bool DecodeBitmap(LPCWSTR path, int, SkinImages& out)
{
    HBITMAP loaded = (HBITMAP)LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
    if (!loaded) return false;
    out.resize(1);
    const bool read = SkinPixels::Read(loaded, out[0]);
    DeleteObject(loaded);
    return read;
}

// The icon's colour image, then its mask; a monochrome icon has no colour
// image, only its mask stacked over its image at twice the height.
bool DecodeIcon(LPCWSTR path, int size, SkinImages& out)
{
    HICON icon = (HICON)LoadImageW(nullptr, path, IMAGE_ICON, LOWORD(size), HIWORD(size), LR_LOADFROMFILE);
    if (!icon) return false;
    ICONINFO info = {};
    bool read = false;
    if (GetIconInfo(icon, &info)) {
        if (info.hbmColor) {
            out.resize(2);
            read = info.hbmMask && SkinPixels::Read(info.hbmColor, out[0]) && SkinPixels::Read(info.hbmMask, out[1]);
        } else {
            out.resize(1);
            read = info.hbmMask && SkinPixels::Read(info.hbmMask, out[0]);
        }
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    DestroyIcon(icon);
    return read;
}

} // namespace

HBITMAP SkinPixels::MakeBitmap() const
{
    if (width <= 0 || height <= 0) return nullptr;
    BITMAPINFO info = TopDown32(width, height);
    void* target = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &target, nullptr, 0);
    if (bitmap) std::memcpy(target, bits.data(), bits.size() * sizeof(DWORD));
    return bitmap;
}

HBITMAP SkinPixels::MakeMonochrome() const
{
    if (width <= 0 || height <= 0) return nullptr;
    const int stride = ((width + 15) / 16) * 2; // rows of a monochrome bitmap are word-aligned
    std::vector<BYTE> packed(size_t(stride) * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bits[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF)
                packed[size_t(y) * size_t(stride) + size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
    return CreateBitmap(width, height, 1, 1, packed.data());
}

bool SkinPixels::Read(HBITMAP bitmap, SkinPixels& out)
{
    BITMAP bm = {};
    if (!GetObjectW(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
    out.width = bm.bmWidth;
    out.height = bm.bmHeight;
    out.bits.assign(size_t(out.width) * size_t(out.height), 0);
    BITMAPINFO info = TopDown32(out.width, out.height);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    const int rows = GetDIBits(dc, bitmap, 0, UINT(out.height), out.bits.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    return rows == out.height;
}

std::shared_ptr<const SkinImages> SkinImageCache_Get(LPCWSTR path, SkinDecoder decode, int param)
{
    if (!path || !decode) return nullptr;
    const Key key{decode, param, path};
    // The stamp before the read: a change while we read is seen next time.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Forget(key);
        return nullptr;
    }
    const ULONGLONG size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    {
        FwShared guard(g_lock);
        const auto found = g_entries.find(key);
        if (found != g_entries.end() && found->second.settled && found->second.size == size &&
            CompareFileTime(&found->second.written, &data.ftLastWriteTime) == 0)
            return found->second.images;
    }

    auto images = std::make_shared<SkinImages>();
    if (!decode(path, param, *images)) {
        Forget(key);
        return nullptr;
    }
    Entry entry;
    entry.size = size;
    entry.written = data.ftLastWriteTime;
    entry.settled = SettledBeforeNow(data.ftLastWriteTime);
    entry.images = images;
    FwExclusive guard(g_lock);
    g_entries[key] = std::move(entry);
    return images;
}

HBITMAP SkinImage_LoadBitmap(LPCWSTR path)
{
    const auto images = SkinImageCache_Get(path, DecodeBitmap, 0);
    return images ? (*images)[0].MakeBitmap() : nullptr;
}

HICON SkinImage_LoadIcon(LPCWSTR path, int cx, int cy)
{
    const auto images = SkinImageCache_Get(path, DecodeIcon, int(MAKELONG(cx, cy)));
    if (!images) return nullptr;
    ICONINFO info = {};
    info.fIcon = TRUE;
    const bool colour = images->size() == 2;
    info.hbmColor = colour ? (*images)[0].MakeBitmap() : nullptr;
    info.hbmMask = images->back().MakeMonochrome();
    HICON icon = (info.hbmColor || !colour) && info.hbmMask ? CreateIconIndirect(&info) : nullptr;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return icon;
}
