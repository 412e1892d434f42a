// The own UTF-8 and UTF-16 coders, UTF-8 detection and the whole-text
// coders. Bad sequences never stop them: each gives -1 (or "?").
#include "XmlDocument.h"

// Converts between UTF-8 bytes and UTF-16 units one character at a time, and checks whether bytes
// decode as UTF-8. The decoders move the caller's pointer past what they used, so a loop makes
// progress even on bad input, and they read the first unit unchecked, so the pointer must be
// before the end. The encoders add to a running count, and with a null target they only count. The
// whole-text functions join the two and turn each -1 into "?".
int CXmlDocument::DecodeUtf8(const unsigned char*& p, const unsigned char* end) {
    const unsigned lead = *p++;
    if (lead < 0x80)
        return int(lead);
    int more;
    uint32_t value;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        value = lead & 0x07;
    } else {
        return -1;
    }
    for (; more > 0; --more) {
        // The offending byte is not consumed but read next as a lead byte: C3 41 gives -1 and then
        // "A".
        if (p >= end || (*p & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits: E2 82 AC goes 2, 130, 8364, which is U+20AC.
        value = (value << 6) | (*p++ & 0x3F);
    }
    return int(value);
}

// A null end means that the text is bounded by its null alone.
int CXmlDocument::DecodeUtf16(const wchar_t*& p, const wchar_t* end) {
    const uint32_t first = uint16_t(*p);
    if (first < 0xD800 || first > 0xDFFF) {
        ++p;
        return int(first);
    }
    // A surrogate pairs only as high then low; a lone one (at the end, before
    // a null or before any other unit) is consumed alone, so the unit after
    // it is still read.
    const bool atEnd = (end != nullptr && p + 1 >= end) || p[1] == 0;
    const uint32_t second = atEnd ? 0 : uint16_t(p[1]);
    if (atEnd || first > 0xDBFF || second < 0xDC00 || second > 0xDFFF) {
        ++p;
        return -1;
    }
    p += 2;
    // The mask drops the high surrogate's marker bits: D83D DE00 gives 0xF400 | 0x200 = 0xF600,
    // plus 0x10000 is U+1F600.
    return int((((first << 10) & 0xFFFFF) | (second & 0x3FF)) + 0x10000);
}

// Writes up to four bytes at target + count without a capacity check, so the caller must have made
// room. U+00E9 becomes C3 A9.
void CXmlDocument::EncodeUtf8(uint32_t c, unsigned char* target, int& count) {
    unsigned char bytes[4];
    int n;
    if (c <= 0x7F) {
        bytes[0] = (unsigned char)c;
        n = 1;
    } else if (c <= 0x7FF) {
        bytes[0] = (unsigned char)(0xC0 | ((c >> 6) & 0x1F));
        bytes[1] = (unsigned char)(0x80 | (c & 0x3F));
        n = 2;
    } else if (c <= 0xFFFF) {
        bytes[0] = (unsigned char)(0xE0 | ((c >> 12) & 0x0F));
        bytes[1] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = (unsigned char)(0x80 | (c & 0x3F));
        n = 3;
    } else {
        bytes[0] = (unsigned char)(0xF0 | ((c >> 18) & 0x07));
        bytes[1] = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = (unsigned char)(0x80 | (c & 0x3F));
        n = 4;
    }
    if (target)
        for (int i = 0; i < n; ++i) target[count + i] = bytes[i];
    count += n;
}

// Checks up to the length or the first null byte. nonAscii counts sequences, not bytes, and
// includes the one that fails.
bool CXmlDocument::DetectUtf8(const char* bytes, int length, int* nonAscii, bool* truncated) {
    if (nonAscii)
        *nonAscii = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + (length > 0 ? length : 0);
    while (p < end && *p != 0) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (nonAscii)
            ++*nonAscii;
        if (DecodeUtf8(p, end) == -1) {
            // True when the failing sequence used up the input, as with E2 82 at the very end;
            // false when bytes remain after it.
            if (truncated)
                *truncated = p >= end;
            return false;
        }
    }
    if (truncated)
        *truncated = false;
    return true;
}

int CXmlDocument::Utf16ToUtf8(char* target, const wchar_t* text, int capacity) {
    unsigned char* out = reinterpret_cast<unsigned char*>(target);
    int written = 0;
    if (text != nullptr) {
        for (const wchar_t* p = text; *p != 0;) {
            const int c = DecodeUtf16(p, nullptr);
            const uint32_t code = c == -1 ? uint32_t(L'?') : uint32_t(c);
            // No character needs more than four bytes, so the exact size is measured only near the
            // end. This keeps characters whole: with capacity 4, "a€€" stops after 1 + 3 bytes.
            if (out && capacity - written < 4) {
                int need = 0;
                EncodeUtf8(code, nullptr, need);
                if (written + need > capacity)
                    break;
            }
            EncodeUtf8(code, out, written);
        }
    }
    // When the output fills the capacity exactly there is no terminator, so callers must go by the
    // returned count.
    if (out && written < capacity)
        out[written] = 0;
    return written;
}

int CXmlDocument::Utf8ToUtf16(wchar_t* target, const char* bytes, int length) {
    const unsigned char* start = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* p = start;
    const unsigned char* end = start + (bytes && length > 0 ? length : 0);
    int units = 0;
    while (p < end) {
        const int c = DecodeUtf8(p, end);
        // The null byte is already consumed here, so it is included in the byte count returned
        // below.
        if (c == 0) {
            if (target)
                target[units] = 0;
            break;
        }
        EncodeUtf16(c == -1 ? uint32_t(L'?') : uint32_t(c), target, units);
    }
    // The result changes meaning with the target: bytes consumed when writing, units needed when
    // only measuring.
    return target ? int(p - start) : units;
}
