// Charset table and lookup, the own coders, UTF-8 detection, the converter,
// incomplete tails and the declared encoding.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "XmlDocument.h"
#include "XmlTextConverter.h"

namespace {
using Bytes = std::string;

// Walks the packed table as the lookup must and recomputes each entry's bucket, so an entry filed
// under the wrong sum shows up here and not as a charset that silently fails to resolve.
TEST(XmlCharsetTable, HoldsTheFiguresOfTheNameSet) {
    int buckets = 0;
    const wchar_t* const* table = XmlCharsetBuckets(&buckets);
    // The divisor 155 is written out again in the bucket check below, so a table of another size
    // stops the test at once.
    ASSERT_EQ(155, buckets);
    int names = 0, used = 0, largest = 0, longest = 0;
    std::set<int> pages;
    for (int b = 0; b < buckets; ++b) {
        int inBucket = 0;
        // A bucket is one string of entries with no separators: two digits of name length, five
        // digits of code page, then the name. An entry "0565001utf-8" would give length 5, page
        // 65001 and a step of 7 + 5 = 12 characters to the next one. An empty string is an empty
        // bucket.
        for (const wchar_t* e = table[b]; *e;) {
            const int length = (e[0] - L'0') * 10 + (e[1] - L'0');
            const int page = std::stoi(std::wstring(e + 2, 5));
            const std::wstring name(e + 7, size_t(length));
            ASSERT_EQ(size_t(length), name.size());
            ASSERT_FALSE(name[0] >= L'0' && name[0] <= L'9') << "a name begins with a digit";
            // The bucket is the sum of the character codes modulo 155: "utf-8" sums to 117 + 116 +
            // 102 + 45 + 56 = 436, which leaves 126. The sum depends on case, hence the demand
            // that stored names hold no capitals.
            unsigned sum = 0;
            for (wchar_t c : name) {
                ASSERT_FALSE(c >= L'A' && c <= L'Z');
                sum += c;
            }
            EXPECT_EQ(b, int(sum % 155)) << "entry in the wrong bucket";
            // Every entry is found by the lookup (the second "cp1256" entry
            // answers the same as the first).
            EXPECT_EQ(page, CXmlDocument::CharsetToCodePage(name.c_str()));
            pages.insert(page);
            longest = std::max(longest, length);
            ++names;
            ++inBucket;
            e += 7 + length;
        }
        used += inBucket != 0;
        largest = std::max(largest, inBucket);
    }
    // These totals pin the whole table, so adding or removing a name means updating them. With 138
    // of the 155 buckets used, 17 are empty; 365 names share 110 pages, so many are aliases.
    EXPECT_EQ(365, names);
    EXPECT_EQ(110, int(pages.size()));
    EXPECT_EQ(138, used);
    EXPECT_EQ(6, largest);
    EXPECT_EQ(45, longest);
}

TEST(XmlCharsetTable, LooksUpNames) {
    // An absent or empty name gives 0, an unknown one -1, and callers can tell the two apart. Case
    // is ignored except that "UTF-32BE" in capitals answers differently from its lower-case form.
    // Spaces are not trimmed in general: "utf-8 " is unknown although "cp1256 " is found.
    const struct { const wchar_t* name; int page; } cases[] = {
        {L"UTF-8", 65001}, {L"utf8", 65001}, {L"Shift_JIS", 932}, {L"ISO-8859-1", 28591},
        {L"UTF-32BE", XML_CODEPAGE_UTF32}, {L"utf-32be", 12001}, {L"", 0}, {nullptr, 0},
        {L"x-unknown", -1}, {L"EBCDIC-CP-BE", 775}, {L"cp1256 ", 1256}, {L"x-iscii-pa", 57011},
        {L"_iso-2022-jp$sio", 50222}, {L"Windows-1252", 1252}, {L"utf-8 ", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.page, CXmlDocument::CharsetToCodePage(c.name)) << (c.name ? c.name : L"(null)");
    // Far longer than the longest entry of 45 characters: the answer is plainly "unknown". The
    // next check takes a name of exactly 45, the upper edge that must still be found.
    EXPECT_EQ(-1, CXmlDocument::CharsetToCodePage(std::wstring(100, L'a')));
    const std::wstring longest = L"extended_unix_code_packed_format_for_japanese";
    EXPECT_EQ(20932, CXmlDocument::CharsetToCodePage(longest));
}

TEST(XmlUnicode, DecodesUtf8) {
    // A bad sequence gives -1 and moves on by one byte, so in E4 41 the "A" is still decoded
    // afterwards. When the text ends inside a sequence, as in E4 B8, the remaining two bytes are
    // taken together. The null byte needs an explicit length, since a string built from the bare
    // literal would be empty.
    const struct { Bytes bytes; int value; int consumed; } cases[] = {
        {"\xE4\xB8\xAD", 0x4E2D, 3}, {"A", 0x41, 1}, {Bytes("\0", 1), 0, 1}, {"\xC3\xA9", 0xE9, 2},
        {"\xF0\x9F\x98\x80", 0x1F600, 4}, {"\x80", -1, 1}, {"\xBF", -1, 1}, {"\xF8", -1, 1},
        {"\xE4\x41", -1, 1}, {"\xE4\xB8", -1, 2},
    };
    for (const auto& c : cases) {
        const unsigned char* begin = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const unsigned char* p = begin;
        EXPECT_EQ(c.value, CXmlDocument::DecodeUtf8(p, begin + c.bytes.size())) << c.bytes;
        EXPECT_EQ(c.consumed, int(p - begin)) << c.bytes;
    }
}

TEST(XmlUnicode, DecodesUtf16AndLoneSurrogatesTakeOneUnit) {
    // A pair combines as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 and takes two units. A lone
    // surrogate takes just one, so the unit after it is read in its own right.
    const struct { std::wstring units; bool bounded; int value; int consumed; } cases[] = {
        {L"A", true, 0x41, 1},
        {{wchar_t(0xD83D), wchar_t(0xDE00)}, true, 0x1F600, 2},
        {{wchar_t(0xD83D)}, true, -1, 1},                   // at the end
        {{wchar_t(0xD83D)}, false, -1, 1},                  // before the terminator
        {{wchar_t(0xD83D), L'A'}, true, -1, 1},             // not followed by a low surrogate
        {{wchar_t(0xDE00), wchar_t(0xD83D)}, true, -1, 1},  // a low surrogate first
    };
    for (const auto& c : cases) {
        const wchar_t* p = c.units.c_str();
        // A null end means the text runs to its terminator. A high surrogate in last place then
        // meets the terminator as its partner, which is no low surrogate, and decoding must not
        // step over it.
        EXPECT_EQ(c.value, CXmlDocument::DecodeUtf16(p, c.bounded ? c.units.c_str() + c.units.size() : nullptr));
        EXPECT_EQ(c.consumed, int(p - c.units.c_str()));
    }
}

TEST(XmlUnicode, EncodesUtf8) {
    const struct { uint32_t code; Bytes bytes; } cases[] = {
        {0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x4E2D, "\xE4\xB8\xAD"}, {0x1F600, "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        unsigned char out[4] = {};
        int count = 0, measured = 0;
        CXmlDocument::EncodeUtf8(c.code, out, count);
        // Without a buffer the call only measures; the count must equal that of the writing call,
        // or a buffer sized by it would not fit.
        CXmlDocument::EncodeUtf8(c.code, nullptr, measured);
        EXPECT_EQ(c.bytes, Bytes(reinterpret_cast<char*>(out), size_t(count)));
        EXPECT_EQ(count, measured);
    }
}

TEST(XmlUnicode, DetectsUtf8) {
    // Truncated is reported only when the text ends inside a sequence that is good so far; C3 41
    // is simply wrong. Counting stops at the first bad sequence, which is itself counted: E9 "t"
    // E9 gives 1, not 2.
    const struct { Bytes bytes; bool utf8; int nonAscii; bool truncated; } cases[] = {
        {"abc", true, 0, false}, {"\xC3\xA9", true, 1, false}, {"\xC3\x41", false, 1, false},
        {"a\xE4\xB8", false, 1, true}, {"\xE9t\xE9", false, 1, false},
    };
    for (const auto& c : cases) {
        int count = -1;
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails the check.
        bool truncated = !c.truncated;
        EXPECT_EQ(c.utf8, CXmlDocument::DetectUtf8(c.bytes.data(), int(c.bytes.size()), &count, &truncated))
            << c.bytes;
        EXPECT_EQ(c.nonAscii, count) << c.bytes;
        EXPECT_EQ(c.truncated, truncated) << c.bytes;
    }
    EXPECT_TRUE(CXmlDocument::DetectUtf8("ab\xC3", 2, nullptr, nullptr));  // stops at the length
}

TEST(XmlUnicode, WholeTextCoders) {
    char out[8];
    // The filler makes the terminator checks meaningful: a null found in the buffer was written by
    // the call.
    memset(out, 'x', sizeof out);
    // Three bytes of room hold "a" and the terminator, but not the three-byte character as well.
    // It is dropped whole, never cut, and the result 1 leaves out the terminator.
    EXPECT_EQ(1, CXmlDocument::Utf16ToUtf8(out, L"a\x4E2D", 3));
    EXPECT_EQ(Bytes("a\0", 2), Bytes(out, 2));
    EXPECT_EQ(4, CXmlDocument::Utf16ToUtf8(nullptr, L"a\x4E2D", 0));
    const wchar_t lone[] = {wchar_t(0xD83D), L'b', 0};
    EXPECT_EQ(2, CXmlDocument::Utf16ToUtf8(out, lone, 8));
    EXPECT_EQ(Bytes("?b\0", 3), Bytes(out, 3));

    const Bytes utf8 = "a\xE4\xB8\xAD\x80z";
    // The return value changes meaning with the buffer. Without one it is the number of UTF-16
    // units, here 4 (the stray 80 becomes "?"); with one it is the number of source bytes used,
    // here 6.
    EXPECT_EQ(4, CXmlDocument::Utf8ToUtf16(nullptr, utf8.data(), int(utf8.size())));
    wchar_t wide[8] = {};
    EXPECT_EQ(int(utf8.size()), CXmlDocument::Utf8ToUtf16(wide, utf8.data(), int(utf8.size())));
    EXPECT_EQ(std::wstring(L"a\x4E2D?z"), std::wstring(wide, 4));
    const Bytes withNull("ab\0cd", 5);
    // Conversion stops at a null byte and counts it as used: "a", "b" and the null make 3, and
    // "cd" is not reached.
    EXPECT_EQ(3, CXmlDocument::Utf8ToUtf16(wide, withNull.data(), 5));
    EXPECT_EQ(std::wstring(L"ab"), std::wstring(wide));
}

// Converts a UTF-16 text to a charset, measuring first.
Bytes FromUtf16(const std::wstring& text, const wchar_t* charset, bool* loss = nullptr) {
    XmlTextConverter measure(L"UTF-16", text.data(), int(text.size()));
    const int units = measure.Convert(nullptr, charset);
    XmlTextConverter convert(L"UTF-16", text.data(), int(text.size()));
    // The room is counted in units of the target charset, not in bytes.
    convert.targetCount = units;
    // Units become bytes here: "ab" as UTF-16 is 2 units but 4 bytes, and UTF-32 takes 4 bytes a
    // unit.
    Bytes out(size_t(units) * size_t(XmlTextConverter::UnitBytes(charset)), '\0');
    EXPECT_EQ(units, convert.Convert(&out[0], charset));
    if (loss) *loss = convert.lossFlag;
    return out;
}

std::wstring ToUtf16(const Bytes& bytes, const wchar_t* charset, int unitBytes = 1) {
    // The converter takes its source length in units of the source charset, so a charset with
    // wider units needs unitBytes passed along with it.
    const int length = int(bytes.size()) / unitBytes;
    XmlTextConverter measure(charset, bytes.data(), length);
    const int units = measure.Convert(nullptr, L"UTF-16");
    std::wstring out(size_t(units), L'\0');
    XmlTextConverter convert(charset, bytes.data(), length);
    convert.targetCount = units;
    EXPECT_EQ(units, convert.Convert(&out[0], L"UTF-16"));
    return out;
}

TEST(XmlTextConverter, ConvertsAndReportsLoss) {
    bool loss = false;
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \x escape. The character is missing from windows-1252, so it becomes "?" and raises the loss
    // flag.
    EXPECT_EQ(Bytes("a?b"), FromUtf16(L"a\x4E2D" L"b", L"windows-1252", &loss));
    EXPECT_TRUE(loss);
    EXPECT_EQ(Bytes("a\xE4\xB8\xAD" "b"), FromUtf16(L"a\x4E2D" L"b", L"utf-8", &loss));
    EXPECT_FALSE(loss);
    EXPECT_EQ(Bytes("caf\xE9"), FromUtf16(L"caf\xE9", L"ISO-8859-1", &loss));
    EXPECT_FALSE(loss);
    EXPECT_EQ(std::wstring(L"caf\xE9"), ToUtf16("caf\xE9", L"windows-1252"));
    EXPECT_EQ(std::wstring(L"\x4E2D"), ToUtf16("\x92\x86", L"shift_jis"));
    // Byte charset to byte charset goes through UTF-16.
    XmlTextConverter between(L"windows-1252", "caf\xE9", 4);
    char latin[8] = {};
    between.targetCount = 8;
    EXPECT_EQ(5, between.Convert(latin, L"utf-8"));
    EXPECT_EQ(Bytes("caf\xC3\xA9"), Bytes(latin, 5));
}

TEST(XmlTextConverter, Utf16AndUtf32UseTheOwnCoders) {
    // The system conversion refuses these code pages.
    EXPECT_EQ(Bytes("a\0b\0", 4), FromUtf16(L"ab", L"UTF-16"));
    EXPECT_EQ(Bytes("\0a\0b", 4), FromUtf16(L"ab", L"UTF-16BE"));
    // 0x1F600 as one four-byte unit, lowest byte first: 00 F6 01 00. The surrogate pair in the
    // source must merge into this single unit; the big-endian case below has the same bytes
    // reversed.
    const Bytes utf32le("\x00\xF6\x01\x00", 4);
    EXPECT_EQ(utf32le, FromUtf16(L"\xD83D\xDE00", L"UTF-32"));
    EXPECT_EQ(utf32le, FromUtf16(L"\xD83D\xDE00", L"utf-32"));
    EXPECT_EQ(Bytes("\x00\x01\xF6\x00", 4), FromUtf16(L"\xD83D\xDE00", L"utf-32be"));
    const std::wstring loneHigh{L'a', wchar_t(0xD83D)};
    // A lone surrogate has no code point to store, so a "?" stands in its place, four bytes wide
    // like any other unit.
    EXPECT_EQ(Bytes("a\0\0\0?\0\0\0", 8), FromUtf16(loneHigh, L"UTF-32"));
    XmlTextConverter fromUtf8(L"utf-8", "\xF0\x9F\x98\x80" "A\x80", 6);
    uint32_t wideUnits[4] = {};
    EXPECT_EQ(3, fromUtf8.Convert(wideUnits, L"UTF-32"));
    EXPECT_EQ(0x1F600u, wideUnits[0]);
    EXPECT_EQ(uint32_t(L'A'), wideUnits[1]);
    EXPECT_EQ(uint32_t(L'?'), wideUnits[2]);

    const uint32_t units[] = {0x1F600, 0x41};
    // The length 2 counts four-byte units. The first needs a surrogate pair in UTF-16, so the
    // result is 3 units.
    XmlTextConverter fromUtf32(L"UTF-32", units, 2);
    wchar_t wide[4] = {};
    fromUtf32.targetCount = 4;
    EXPECT_EQ(3, fromUtf32.Convert(wide, L"UTF-16"));
    EXPECT_EQ(std::wstring(L"\xD83D\xDE00" L"A"), std::wstring(wide, 3));
    unsigned char utf8[8] = {};
    EXPECT_EQ(5, fromUtf32.Convert(utf8, L"UTF-8"));
    // UTF-32 converts to the other Unicode forms only; with a byte charset as the target the
    // result is 0.
    EXPECT_EQ(0, fromUtf32.Convert(utf8, L"windows-1252"));
}

TEST(XmlTextConverter, IncompleteTailsOfUnicodeBlocks) {
    // The carry is the number of bytes at the end to hold back for the next block. After "ab", E4
    // announces three bytes and only two are there, so 2 are kept; once AD completes the character
    // the carry is 0.
    const struct { Bytes bytes; int carry; } utf8[] = {
        {"ab\xE4\xB8", 2}, {"ab\xE4\xB8\xAD", 0}, {"a\xF0\x9F\x98", 3}, {"\xE4\xB8\xAD", 0}, {"abc", 0},
        // A cut after a bad sequence waits for two ASCII bytes, and never
        // falls where a lead byte before it would reach past it (ASCII or a
        // whole character after it); bytes no sequence can hold are not held
        // back for long.
        {"\x80\x80", 0}, {"ab\xE4\x41", 2}, {"ab\xE4\x41\x41", 0}, {"\xF0\x9F", 2},
        {"ab\xF3\x41\x41", 3}, {"ab\xF3\x41\x41\x41", 0}, {"ab\xF0\x9F\x41\x41", 0}, {"ab\xF3\xC4\xA1", 3},
    };
    for (const auto& c : utf8) {
        XmlTextConverter converter(L"UTF-8", c.bytes.data(), int(c.bytes.size()));
        int carry = -1;
        EXPECT_TRUE(converter.FindIncompleteTail(carry));
        EXPECT_EQ(c.carry, carry) << c.bytes;
    }
    const wchar_t units[] = {L'a', wchar_t(0xD83D)};
    XmlTextConverter utf16(L"UTF-16", units, 2);
    int carry = -1;
    EXPECT_TRUE(utf16.FindIncompleteTail(carry));
    // The carry is in bytes even for UTF-16: one lone high surrogate held back counts as 2.
    EXPECT_EQ(2, carry);
    // UTF-7 keeps back an open base64 run from its "+".
    const struct { Bytes bytes; int carry; } utf7[] = {
        {"a+AGE", 4}, {"a+AGE-b", 0}, {"+AGEAYg", 7}, {"ab+-", 0}, {"x+", 1}, {"AGE", 0},
    };
    for (const auto& c : utf7) {
        XmlTextConverter converter(L"utf-7", c.bytes.data(), int(c.bytes.size()));
        EXPECT_TRUE(converter.FindIncompleteTail(carry));
        EXPECT_EQ(c.carry, carry) << c.bytes;
    }
    // In a single-byte charset every byte is a whole character, so even a final E9 is not held
    // back.
    XmlTextConverter single(L"windows-1252", "abc\xE9", 4);
    EXPECT_TRUE(single.FindIncompleteTail(carry));
    EXPECT_EQ(0, carry);
}

// A block cut anywhere and converted in two parts, the carry moved to the
// second part, gives the same text as the whole.
TEST(XmlTextConverter, MultiByteBlocksCutAtEveryOffsetConvertAsTheWhole) {
    const std::wstring text = L"<a t=\"x\">\x4E2D\x6587 text \x65E5\x672C\x8A9E \xD55C\xAD6D\xC5B4 ab\x5B57</a>";
    for (const wchar_t* charset : {L"shift_jis", L"gb2312", L"ks_c_5601-1987", L"big5"}) {
        const int page = CXmlDocument::CharsetToCodePage(charset);
        // Only the characters the code page holds.
        std::wstring usable;
        // No one code page holds all of the Chinese, Japanese and Korean characters, and a "?" in
        // their place would spoil the round trip. Each character is tried alone and dropped if the
        // system had to use its default character.
        for (wchar_t c : text) {
            BOOL lost = FALSE;
            char mb[8];
            WideCharToMultiByte(UINT(page), 0, &c, 1, mb, 8, nullptr, &lost);
            if (!lost) usable += c;
        }
        const Bytes bytes = FromUtf16(usable, charset);
        // More bytes than characters proves that double-byte characters survived the filter;
        // without them no cut could split a character and the loop would prove nothing.
        ASSERT_GT(bytes.size(), usable.size()) << "no double-byte characters for " << page;
        const std::wstring whole = ToUtf16(bytes, charset);
        ASSERT_EQ(usable, whole);
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            XmlTextConverter head(charset, bytes.data(), int(cut));
            int carry = -1;
            ASSERT_TRUE(head.FindIncompleteTail(carry)) << page << " cut " << cut;
            ASSERT_TRUE(carry >= 0 && size_t(carry) <= cut) << page << " cut " << cut;
            // The nine characters of the opening tag take bytes 0 to 8 and the first double-byte
            // character bytes 9 and 10. A cut at 10 separates its lead byte; a carry of 1 moves
            // the split back to 9. A larger carry also passes if it falls between characters, so
            // this checks that splits are valid, not that carries are minimal.
            const size_t split = cut - size_t(carry);
            EXPECT_EQ(whole, ToUtf16(bytes.substr(0, split), charset) + ToUtf16(bytes.substr(split), charset))
                << page << " cut " << cut << " carry " << carry;
        }
    }
}

TEST(XmlDeclaredEncoding, FindsTheDeclaration) {
    // An XML declaration counts only at the very start, so a space or comment before it hides it.
    // A meta charset counts only inside the head of an html root. Keywords match in any case,
    // while the name comes back as spelled, "Big5" for instance. The html need not be closed.
    const struct { const wchar_t* text; const wchar_t* encoding; } cases[] = {
        {L"<?xml version='1.0' encoding='ISO-8859-1'?><a/>", L"ISO-8859-1"},
        {L"<?XML version=\"1.0\" ENCODING=\"utf-8\"?>", L"utf-8"},
        {L"<?xml version='1.0'?><a/>", L""},
        {L" <?xml version='1.0' encoding='ISO-8859-1'?><a/>", L""},
        {L"<!-- c --><?xml version='1.0' encoding='ISO-8859-1'?><a/>", L""},
        {L"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head></html>",
         L"gb2312"},
        {L"<HTML><HEAD><META HTTP-EQUIV='content-type' CONTENT='text/html;CHARSET=Big5'>", L"Big5"},
        {L"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\"></head></html>", L""},
        {L"<html><head><title>t</title></head><meta http-equiv='Content-Type' content='charset=x'>", L""},
        {L"<doc><meta http-equiv='Content-Type' content='charset=x'/></doc>", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.encoding), CXmlDocument::GetDeclaredEncoding(c.text)) << c.text;
    EXPECT_EQ(L"", CXmlDocument::GetDeclaredEncoding(XmlTextArg()));
}
}  // namespace
