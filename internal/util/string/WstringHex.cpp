/*
 * Turns bytes into upper-case hex text and hex text back into bytes or a number. Hex_FromBuffer
 * goes through Hex_FromBytes, which replaces the old contents of the output text. Malformed input
 * is not reported: it ends up as zeros.
 */
#include "WstringHelper.h"
#include "WstringText.h"

#include "buffer/ByteBuffer.h"

#include <cstdio>
#include <cwchar>

int Hex_FromBytes(const unsigned char* data, unsigned length, std::wstring& text)
{
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    text.clear();
    if (!data) return 0;
    text.reserve(static_cast<size_t>(length) * 2);
    for (unsigned i = 0; i < length; ++i) {
        // The high half of the byte comes first: 0xA7 gives index 10, 'A', then index 7, '7'.
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return static_cast<int>(text.size());
}

int Hex_FromBuffer(const ByteBuffer& buffer, std::wstring& text)
{
    // A freed buffer keeps its size but has no block.
    const unsigned length = buffer.data && buffer.size > 0 ? static_cast<unsigned>(buffer.size) : 0;
    return Hex_FromBytes(buffer.data, length, text);
}

int Hex_ToBuffer(ByteBuffer& buffer, const std::wstring& text)
{
    try {
        buffer.Clear();
        // Takes two characters at a time: "1A2" yields "1A" and "2", appended as 0x1A and 0x02.
        for (size_t at = 0; at < text.size(); at += 2) {
            const std::wstring pair = text.substr(at, 2);
            // Reset for each pair, because swscanf leaves it untouched when the pair is no hex
            // number.
            unsigned value = 0;
            swscanf(pair.c_str(), L"%02X", &value);
            buffer.AppendByte(static_cast<unsigned char>(value));
        }
    } catch (...) {
        // The buffer refused to grow: it keeps the bytes appended so far.
    }
    return buffer.size;
}

long Wstring_HexToLong(const wchar_t* text) { return wcstol(TextOrEmpty(text), nullptr, 16); }
