#pragma once
// Skin images read and decoded once per process and shared by every window
// and thread. An entry is keyed by its file's path and by how it was decoded,
// and is decoded again when the file's last-write time or size changed, so a
// replaced skin file is seen by the next window. Every window gets bitmaps of
// its own made from the shared pixels: a bitmap can be selected into one DC
// at a time, and each window deletes what it holds.
#include <windows.h>

#include <memory>
#include <vector>

// One decoded image: 32-bit pixels, rows top-down.
struct SkinPixels {
    int width = 0;
    int height = 0;
    std::vector<DWORD> bits;

    // A new bitmap of these pixels, owned by the caller; null when none can be made.
    HBITMAP MakeBitmap() const;
    // A new monochrome bitmap, white where the pixels are not black.
    HBITMAP MakeMonochrome() const;
    // The pixels of a bitmap; false when they cannot be read.
    static bool Read(HBITMAP bitmap, SkinPixels& out);
};
using SkinImages = std::vector<SkinPixels>;

// Turns a file into images; false when it does not load.
typedef bool (*SkinDecoder)(LPCWSTR path, int param, SkinImages& out);

// The images `decode` makes of the file with `param`, decoded by this call
// or by an earlier one for the same file as it is now; null when the file is
// missing or does not decode (a failure is never kept).
std::shared_ptr<const SkinImages> SkinImageCache_Get(LPCWSTR path, SkinDecoder decode, int param);

// A bitmap of its own of a .bmp file, as loaded from the file; null when the
// file does not load.
HBITMAP SkinImage_LoadBitmap(LPCWSTR path);
// An icon of its own of an .ico file at that size; null when it does not load.
HICON SkinImage_LoadIcon(LPCWSTR path, int cx, int cy);
