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
    // No best-fit look-alikes: a character the page lacks becomes its
    // default character and counts as a loss.
    const bool forbidden = XmlCodePageForbidsDefaultChar(codePage);
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(UINT(codePage), forbidden ? 0 : WC_NO_BEST_FIT_CHARS, source, length,
                                      static_cast<char*>(target), room, nullptr, forbidden ? nullptr : &usedDefault);
    loss = usedDefault != FALSE;
    // Pages that take no default-char pointer show a loss only by converting
    // back (UTF-8 and GB18030 hold every character).
    if (forbidden && n > 0 && target != nullptr && codePage != 65001 && codePage != 54936) {
        std::vector<wchar_t> back(size_t(length) + 8);
        const int b = MultiByteToWideChar(UINT(codePage), 0, static_cast<const char*>(target), n, back.data(),
                                          int(back.size()));
        loss = b != length || wmemcmp(back.data(), source, size_t(length)) != 0;
    }
    return n;
}

// 32-bit units to UTF-16 or UTF-8 through the own coders.
int FromUtf32(const uint32_t* units, int length, bool bigEndian, int codePage, void* target) {
    int count = 0;
    for (int i = 0; i < length; ++i) {
        const uint32_t c = bigEndian ? Swap32(units[i]) : units[i];
        if (codePage == 65001)
            CXmlDocument::EncodeUtf8(c, static_cast<unsigned char*>(target), count);
        else if (codePage == 1200)
            CXmlDocument::EncodeUtf16(c, static_cast<wchar_t*>(target), count);
    }
    return count;
}

// UTF-7: a block must not end inside a base64 run, which only its opening
// "+" starts; after the last byte that is no base64 letter the text is
// direct, so the first "+" after it opens a run that the block cuts.
int Utf7Carry(const char* bytes, int length) {
    auto isBase64 = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    };
    int i = length;
    while (i > 0 && isBase64(bytes[i - 1])) --i;
    for (; i < length; ++i)
        if (bytes[i] == '+') return length - i;
    return 0;
}

// UTF-8: a block is cut after a whole character or after two ASCII bytes,
// where the system's decoder starts afresh whatever came before, and only
// where no lead byte before the cut would reach past it: at the end of its
// input the decoder takes the bytes after a lead along as far as its
// sequence would reach, ASCII, a whole character or not.
bool NoLeadReachesPast(const unsigned char* bytes, int cut) {
    for (int i = cut > 3 ? cut - 3 : 0; i < cut; ++i) {
        const unsigned char b = bytes[i];
        const int reach = b >= 0xF8 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (i + reach > cut)
            return false;
    }
    return true;
}

// Bytes past the few last ones, or no UTF-8 at all: the nearest place where
// no lead reaches past is a sound cut. When that lies further back than a
// lead can reach, the system's decoder decides whether a later cut is sound
// too: where the bytes from that place to the cut and those after it,
// converted apart, give what they give converted together. Such a cut stays
// a lead's reach from the block's end, where the decoder would take the
// bytes after a lead along. With no sound place at all (the block's start,
// where the last cut left the decoder fresh), the block is held back whole
// and read on with more.
int ProbedUtf8Carry(const unsigned char* bytes, int length) {
    enum { kCuts = 16, kReach = 4 };
    int start = length;
    while (start > 0 && !NoLeadReachesPast(bytes, start))
        --start;
    const int n = length - start;
    if (n <= kReach)
        return n;
    const char* text = reinterpret_cast<const char*>(bytes) + start;
    std::vector<wchar_t> whole(size_t(n) + 1), parts(size_t(n) + 1);
    const int w = SystemToUtf16(65001, text, n, whole.data(), n);
    for (int cut = n - kReach; cut > 0 && cut >= n - kCuts; --cut) {
        const int a = SystemToUtf16(65001, text, cut, parts.data(), n);
        const int b = SystemToUtf16(65001, text + cut, n - cut, parts.data() + a, n - a);
        if (a > 0 && b > 0 && a + b == w && wmemcmp(parts.data(), whole.data(), size_t(w)) == 0)
            return n - cut;
    }
    return n;
}

int Utf8Carry(const unsigned char* bytes, int length) {
    for (int cut = length; cut > 0 && cut >= length - 8; --cut) {
        const unsigned char last = bytes[cut - 1];
        if (last < 0x80) {
            if ((cut == 1 || bytes[cut - 2] < 0x80) && NoLeadReachesPast(bytes, cut)) return length - cut;
            continue;
        }
        int lead = cut - 1;
        while (lead > 0 && lead > cut - 4 && (bytes[lead] & 0xC0) == 0x80) --lead;
        const unsigned char* p = bytes + lead;
        const int c = CXmlDocument::DecodeUtf8(p, bytes + cut);
        if (bytes[lead] >= 0xC2 && c >= 0x80 && c <= 0x10FFFF && p == bytes + cut && NoLeadReachesPast(bytes, cut))
            return length - cut;
    }
    return ProbedUtf8Carry(bytes, length);
}
}  // namespace

int XmlTextConverter::IncompleteUtf8Tail(const char* block, int length) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(block);
    for (int back = 1; back <= 3 && back <= length; ++back) {
        const unsigned char* at = bytes + length - back;
        if (*at < 0x80) return 0;
        if (*at < 0xC0) continue;  // a continuation byte: look further back
        const unsigned char* p = at;
        return CXmlDocument::DecodeUtf8(p, bytes + length) == -1 && p == bytes + length ? back : 0;
    }
    return 0;
}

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
    if (IsUtf32(s)) {
        count = FromUtf32(static_cast<const uint32_t*>(source), sourceLength, s == 12001, t, target);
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
        carry = Utf8Carry(reinterpret_cast<const unsigned char*>(bytes), sourceLength);
        return true;
    }
    if (s == 65000) {
        carry = Utf7Carry(bytes, sourceLength);
        return true;
    }
    // Every page whose characters may take more than one byte is probed;
    // single-byte pages (and pages the system lacks) cut anywhere.
    CPINFO info;
    if (!GetCPInfo(UINT(s), &info) || info.MaxCharSize <= 1)
        return true;
    // A double-byte page pairs a lead byte with the byte after it, whatever
    // that is; a block, whose start is a character boundary, is walked by its
    // lead bytes. So is a block too short for the probe, which needs three
    // passing suffixes (a lone lead byte at the end passes it as a whole).
    if (sourceLength < 3 || (info.MaxCharSize == 2 && info.LeadByte[0] != 0)) {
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
