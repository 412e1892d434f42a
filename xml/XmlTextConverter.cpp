// Charset conversion. The system's conversions refuse the UTF-16 and UTF-32
// code pages, so those go through the own coders.
#include "XmlTextConverter.h"

#include <windows.h>

#include <vector>

namespace {
int LookUp(const std::wstring& name) {
    const int codePage = CXmlDocument::CharsetToCodePage(name);
    return codePage == -1 ? 0 : codePage;
}

bool IsUtf32(int codePage) { return codePage == XML_CODEPAGE_UTF32 || codePage == 12000 || codePage == 12001; }

uint32_t Swap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }
wchar_t Swap16(wchar_t v) { return wchar_t(((v >> 8) & 0xFF) | ((v & 0xFF) << 8)); }

int SystemToUtf16(int codePage, const char* source, int length, wchar_t* target, int room) {
    if (length <= 0)
        return 0;
    return MultiByteToWideChar(UINT(codePage), 0, source, length, target, room);
}

// UTF-16 to any target code page.
int FromUtf16(const wchar_t* source, int length, int codePage, void* target, int room, bool& loss) {
    if (length <= 0)
        return 0;
    if (IsUtf32(codePage)) {
        uint32_t* out = static_cast<uint32_t*>(target);
        const bool bigEndian = codePage == 12001;
        int count = 0;
        for (const wchar_t *p = source, *end = source + length; p < end; ++count) {
            const int c = CXmlDocument::DecodeUtf16(p, end);
            const uint32_t unit = c == -1 ? uint32_t(L'?') : uint32_t(c);
            if (out) out[count] = bigEndian ? Swap32(unit) : unit;
        }
        return count;
    }
    if (codePage == 1200 || codePage == 1201) {
        if (wchar_t* out = static_cast<wchar_t*>(target))
            for (int i = 0; i < length; ++i) out[i] = codePage == 1201 ? Swap16(source[i]) : source[i];
        return length;
    }
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(UINT(codePage), 0, source, length, static_cast<char*>(target), room,
                                      nullptr, XmlCodePageForbidsDefaultChar(codePage) ? nullptr : &usedDefault);
    loss = usedDefault != FALSE;
    return n;
}

bool IsMultiByte(int codePage) {
    static const int kPages[] = {874,   932,   936,   949,   950,   1361,  10001, 10002, 10003, 10008, 10021,
                                 20000, 20001, 20002, 20003, 20004, 20833, 20932, 20936, 20949, 50220, 50221,
                                 50222, 50225, 50227, 50930, 50931, 50933, 50935, 50937, 50939, 51932, 51936,
                                 51949, 52936, 54936};
    for (int page : kPages)
        if (page == codePage) return true;
    return false;
}
}  // namespace

int XmlTextConverter::UnitBytes(XmlTextArg charset) {
    const int codePage = CXmlDocument::CharsetToCodePage(charset);
    if (codePage == 1200 || codePage == 1201)
        return 2;
    return IsUtf32(codePage) ? 4 : 1;
}

int XmlTextConverter::Convert(void* target, XmlTextArg targetName) {
    if (!targetName.IsNull())
        targetCharset = targetName.text;
    lossFlag = false;
    const int s = LookUp(sourceCharset), t = LookUp(targetCharset);
    const int room = target ? targetCount : 0;
    int count = 0;
    if (s == XML_CODEPAGE_UTF32) {
        const uint32_t* units = static_cast<const uint32_t*>(source);
        for (int i = 0; i < sourceLength; ++i) {
            if (t == 65001)
                CXmlDocument::EncodeUtf8(units[i], static_cast<unsigned char*>(target), count);
            else if (t == 1200)
                CXmlDocument::EncodeUtf16(units[i], static_cast<wchar_t*>(target), count);
        }
    } else if (s == 1200) {
        count = FromUtf16(static_cast<const wchar_t*>(source), sourceLength, t, target, room, lossFlag);
    } else if (t == 1200) {
        count = SystemToUtf16(s, static_cast<const char*>(source), sourceLength, static_cast<wchar_t*>(target), room);
    } else if (IsUtf32(t) && s == 65001) {
        const unsigned char* p = static_cast<const unsigned char*>(source);
        const unsigned char* end = p + sourceLength;
        uint32_t* out = static_cast<uint32_t*>(target);
        const bool bigEndian = t == 12001;
        for (; p < end; ++count) {
            const int c = CXmlDocument::DecodeUtf8(p, end);
            const uint32_t unit = c == -1 ? uint32_t(L'?') : uint32_t(c);
            if (out) out[count] = bigEndian ? Swap32(unit) : unit;
        }
    } else if (sourceLength > 0) {
        std::vector<wchar_t> wide(static_cast<size_t>(sourceLength));
        const int n = SystemToUtf16(s, static_cast<const char*>(source), sourceLength, wide.data(), sourceLength);
        count = FromUtf16(wide.data(), n, t, target, room, lossFlag);
    }
    targetCount = count;
    return count;
}

bool XmlTextConverter::FindIncompleteTail(int& carry) {
    carry = 0;
    int s = LookUp(sourceCharset);
    if (s == 0)
        s = int(GetACP());
    if (sourceLength <= 0)
        return true;
    if (s == 1200) {
        const wchar_t last = static_cast<const wchar_t*>(source)[sourceLength - 1];
        carry = (last >= 0xD800 && last <= 0xDFFF) ? 2 : 0;
        return true;
    }
    const char* bytes = static_cast<const char*>(source);
    if (s == 65001) {
        const unsigned char* begin = reinterpret_cast<const unsigned char*>(bytes);
        const unsigned char* end = begin + sourceLength;
        // From the last byte back; the first byte too, so that a block that is
        // one whole character is not kept back entirely.
        for (const unsigned char* at = end - 1; at >= begin; --at) {
            const unsigned char* p = at;
            if (CXmlDocument::DecodeUtf8(p, end) != -1) {
                carry = int(end - p);
                return true;
            }
        }
        carry = sourceLength;
        return true;
    }
    if (!IsMultiByte(s))
        return true;

    // The probe needs three passing suffixes; a shorter block is walked by
    // its lead bytes instead (its start is a character boundary).
    if (sourceLength < 3) {
        int i = 0;
        while (i < sourceLength)
            i += IsDBCSLeadByteEx(UINT(s), BYTE(bytes[i])) ? 2 : 1;
        carry = i > sourceLength ? 1 : 0;
        return true;
    }
    // Split probe: a suffix whose own conversion matches the end of the whole
    // block's, and that converts the same when cut in two, ends in whole
    // characters from the cut on; what follows the cut is kept back.
    std::vector<wchar_t> whole(size_t(sourceLength) * 2);
    const int w = SystemToUtf16(s, bytes, sourceLength, whole.data(), sourceLength * 2);
    wchar_t suffix[80], parts[80];
    int passed = 0;
    for (int k = 1; k <= 40 && k <= sourceLength; ++k) {
        const char* tail = bytes + sourceLength - k;
        const int a = SystemToUtf16(s, tail, k, suffix, 80);
        if (a == 0 || a > w || wmemcmp(suffix, whole.data() + (w - a), size_t(a)) != 0)
            continue;
        if (++passed <= 2)
            continue;
        for (int j = 1; j < k; ++j) {
            const int p1 = SystemToUtf16(s, tail, j, parts, 80);
            if (p1 < 1)
                continue;
            const int p2 = SystemToUtf16(s, tail + j, k - j, parts + p1, 80 - p1);
            if (p2 >= 1 && p1 + p2 == a && wmemcmp(parts, suffix, size_t(a)) == 0) {
                carry = k - j;
                return true;
            }
        }
    }
    return false;
}
