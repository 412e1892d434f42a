// Escaping of values written into the text and decoding of the character
// references in values read back out of it.
#include "XmlDocument.h"

#include <cwchar>
#include <cstdlib>

namespace {

const wchar_t* const kPredefinedReferences[6] = {
    L"", L"&lt;", L"&amp;", L"&gt;", L"&quot;", L"&apos;"};

// Reference index of each escaped unit, one table per class; a unit past a
// table's end is in no class.
const unsigned char kTextClass[63] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x10
    0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x20: &
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3,     // 0x30: < >
};
const unsigned char kAttributeClass[63] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x10
    0, 0, 4, 0, 0, 0, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x20: " & '
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3,     // 0x30: < >
};

// Units that may start (1) and continue (2) a reference name below 0x80;
// every unit of 0x80 or above does both.
const unsigned char kReferenceClass[128] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x10
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0,  // 0x20: # - .
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 0, 0, 0, 0, 0,  // 0x30: 0-9 :
    0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // 0x40: A-O
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 3,  // 0x50: P-Z _
    0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // 0x60: a-o
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0,  // 0x70: p-z
};

bool IsReferenceStart(wchar_t c) { return c >= 0x80 || (kReferenceClass[c] & 1) != 0; }
bool IsReferenceName(wchar_t c) { return c >= 0x80 || (kReferenceClass[c] & 2) != 0; }
bool IsXmlWhitespace(wchar_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }
wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c; }

// Length of a reference "&name;" starting at text[0] == '&', or 0 when the
// units after the "&" break the pattern before a ";" comes.
size_t ReferenceLength(const wchar_t* text) {
    if (text[1] == 0 || !IsReferenceStart(text[1])) return 0;
    size_t i = 2;
    while (text[i] != L';') {
        if (text[i] == 0 || !IsReferenceName(text[i])) return 0;
        ++i;
    }
    return i + 1;
}

// Code point of a named reference (name lower-cased, length n), 0 when unknown.
// For names that exist in two spellings the capitalised entry stands first;
// a reference written without capitals takes the second one.
uint32_t LookUpEntity(const wchar_t* name, int n, bool hadCapital) {
    unsigned sum = 0;
    for (int i = 0; i < n; ++i) sum += name[i];
    const wchar_t* entry = CXmlDocument::XmlEntityTable[sum % 130];
    while (*entry) {
        int len = entry[0] - L'0';
        uint32_t code = (entry[1] - L'0') * 1000 + (entry[2] - L'0') * 100 + (entry[3] - L'0') * 10 +
                        (entry[4] - L'0');
        const wchar_t* entryName = entry + 5;
        const wchar_t* next = entryName + len;
        if (len == n && wmemcmp(entryName, name, n) == 0) {
            if (!hadCapital && next[0] - L'0' == len && wmemcmp(next + 5, name, n) == 0)
                return (next[1] - L'0') * 1000 + (next[2] - L'0') * 100 + (next[3] - L'0') * 10 +
                       (next[4] - L'0');
            return code;
        }
        entry = next;
    }
    return 0;
}

// Decodes the reference at text[i] == '&' (text of length n). Returns its
// code point and sets `end` just after its ";", or returns 0.
uint32_t DecodeReference(const wchar_t* text, int i, int n, int& end) {
    enum { kMaxName = 9 };
    wchar_t name[kMaxName + 1];
    int got = 0;
    bool hadCapital = false;
    int j = i + 1;
    while (got < kMaxName && j < n && text[j] != L';' && text[j] < 0x80) {
        if (text[j] >= L'A' && text[j] <= L'Z') hadCapital = true;
        name[got++] = LowerAscii(text[j++]);
    }
    if (j >= n || text[j] != L';') return 0;
    name[got] = 0;
    uint32_t code;
    if (got > 0 && name[0] == L'#') {
        long value = (got > 1 && name[1] == L'x') ? wcstol(name + 2, nullptr, 16)
                                                   : wcstol(name + 1, nullptr, 10);
        // A number that names no character (a surrogate, or outside
        // U+0001-U+10FFFF) stays text, as a failed number does.
        const bool character = value >= 1 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        code = character ? uint32_t(value) : 0;
    } else {
        code = LookUpEntity(name, got, hadCapital);
    }
    if (code != 0) end = j + 1;
    return code;
}

}  // namespace

std::wstring CXmlDocument::EscapeText(XmlTextArg text, int nodeFlags) {
    std::wstring out;
    if (text.IsNull()) return out;
    const wchar_t* p = text.text;
    size_t len = wcslen(p);
    out.reserve(len + len / 10 + 7);
    const bool attribute = (nodeFlags & XML_NODE_ATTRIBUTE_ESCAPING) != 0;
    const bool keep = (nodeFlags & XML_NODE_KEEP_REFERENCES) != 0;
    const unsigned char* table = attribute ? kAttributeClass : kTextClass;
    for (size_t i = 0; i < len; ++i) {
        wchar_t c = p[i];
        int ref = c < 63 ? table[c] : 0;
        if (ref == 0) {
            out += c;
            continue;
        }
        if (keep && c == L'&') {
            size_t refLen = ReferenceLength(p + i);
            if (refLen != 0) {
                out.append(p + i, refLen);
                i += refLen - 1;
                continue;
            }
        }
        out += kPredefinedReferences[ref];
    }
    return out;
}

namespace {
// Decodes text[0, n) into out and returns the units written. Neither a
// reference nor a whitespace rule ever lengthens the text, so out needs n units.
int UnescapeInto(const wchar_t* text, int n, int docFlags, wchar_t* out) {
    const bool collapse = (docFlags & XML_DOC_COLLAPSE_WHITESPACE) != 0;
    const bool whitespaceRules = collapse || (docFlags & XML_DOC_TRIM_WHITESPACE) != 0;
    int size = 0;
    // -1: only whitespace so far; 0: inside content; above 0: where the
    // current whitespace run began in the output.
    int mark = -1;
    for (int i = 0; i < n; ++i) {
        if (!whitespaceRules) {
            // Copy the run up to the next "&" at once.
            const wchar_t* amp = wmemchr(text + i, L'&', size_t(n - i));
            const int runEnd = amp ? int(amp - text) : n;
            wmemcpy(out + size, text + i, size_t(runEnd - i));
            size += runEnd - i;
            i = runEnd;
            if (i == n)
                break;
        }
        wchar_t c = text[i];
        if (c == L'&') {
            if (whitespaceRules) mark = 0;
            int end = i;
            uint32_t code = DecodeReference(text, i, n, end);
            if (code == 0) {
                out[size++] = c;
                continue;
            }
            CXmlDocument::EncodeUtf16(code, out, size);
            i = end - 1;
        } else if (whitespaceRules && IsXmlWhitespace(c)) {
            if (mark == -1) continue;
            if (collapse) {
                if (mark == 0) {
                    mark = size;
                    out[size++] = L' ';
                }
            } else {
                if (mark == 0) mark = size;
                out[size++] = c;
            }
        } else {
            if (whitespaceRules) mark = 0;
            out[size++] = c;
        }
    }
    if (whitespaceRules && mark > 0) size = mark;
    return size;
}
}  // namespace

std::wstring CXmlDocument::UnescapeText(const wchar_t* text, int length, int docFlags) {
    if (text == nullptr) return std::wstring();
    const int n = length < 0 ? int(wcslen(text)) : length;
    if (n <= 0) return std::wstring();
    // Short values decode on the stack, so the result is allocated once at
    // its own size (or not at all when it is short enough to live inline).
    enum { kLocalUnits = 256 };
    if (n <= kLocalUnits) {
        wchar_t local[kLocalUnits];
        return std::wstring(local, size_t(UnescapeInto(text, n, docFlags, local)));
    }
    std::wstring out(size_t(n), L'\0');
    out.resize(size_t(UnescapeInto(text, n, docFlags, &out[0])));
    return out;
}

void CXmlDocument::EncodeUtf16(uint32_t codePoint, wchar_t* target, int& count) {
    if (codePoint <= 0xFFFF) {
        if (target) target[count] = wchar_t(codePoint);
        count += 1;
        return;
    }
    if (target) {
        target[count] = wchar_t(0xD800 | (((codePoint - 0x10000) >> 10) & 0x3FF));
        target[count + 1] = wchar_t(0xDC00 | (codePoint & 0x3FF));
    }
    count += 2;
}

// The named references: the HTML 4.01 Latin-1, symbol and special sets plus
// "apos". Bucket = sum of the lower-cased name's units % 130; each entry is
// one digit of name length, four digits of code point, the lower-cased name.
const wchar_t* const CXmlDocument::XmlEntityTable[130] = {
    L"60216oslash60248oslash60217ugrave60249ugrave", // 0
    L"60221yacute60253yacute50937omega50969omega58968lceil", // 1
    L"50206icirc50238icirc50916delta50948delta68472weierp", // 2
    L"40185sup1", // 3
    L"40178sup268970lfloor", // 4
    L"60164curren40179sup350922kappa50954kappa58212mdash", // 5
    L"59830diams58211ndash", // 6
    L"68855otimes58969rceil", // 7
    L"50212ocirc50244ocirc58482trade50338oelig50339oelig", // 8
    L"50197aring50229aring50931sigma50963sigma", // 9
    L"50180acute68971rfloor50732tilde", // 10
    L"68249lsaquo", // 11
    L"58734infin68201thinsp", // 12
    L"50161iexcl", // 13
    L"50219ucirc50251ucirc50920theta50952theta", // 14
    L"58254oline", // 15
    L"58260frasl68727lowast", // 16
    L"60191iquest59827clubs68250rsaquo", // 17
    L"50181micro58629crarr", // 18
    L"58222bdquo", // 19
    L"", // 20
    L"60177plusmn58243prime58242prime", // 21
    L"40914beta40946beta", // 22
    L"", // 23
    L"", // 24
    L"", // 25
    L"50171laquo50215times", // 26
    L"40710circ", // 27
    L"49001lang", // 28
    L"40175macr58220ldquo", // 29
    L"50163pound40182para48476real", // 30
    L"", // 31
    L"50187raquo58713notin", // 32
    L"50223szlig50978upsih48773cong", // 33
    L"58776asymp58801equiv49002rang58218sbquo", // 34
    L"50222thorn50254thorn40402fnof48659darr48595darr58221rdquo", // 35
    L"40162cent58722minus", // 36
    L"40170ordf58707exist", // 37
    L"", // 38
    L"40921iota40953iota48660harr48596harr58709empty", // 39
    L"", // 40
    L"40167sect40196auml40228auml48226bull48838sube", // 41
    L"", // 42
    L"48656larr48592larr58853oplus", // 43
    L"30176deg40186ordm58216lsquo", // 44
    L"40160nbsp40203euml40235euml48712isin40039apos", // 45
    L"40918zeta40950zeta", // 46
    L"48719prod38743and48195emsp", // 47
    L"30935chi30967chi38745cap48194ensp", // 48
    L"40207iuml40239iuml48658rarr48594rarr48706part48869perp", // 49
    L"38736ang48836nsub58217rsquo", // 50
    L"", // 51
    L"48657uarr48593uarr48901sdot", // 52
    L"40169copy48364euro", // 53
    L"30919eta30951eta", // 54
    L"40214ouml40246ouml48839supe", // 55
    L"", // 56
    L"", // 57
    L"30174reg30038amp", // 58
    L"48733prop", // 59
    L"", // 60
    L"30208eth30240eth40220uuml40252uuml30934phi30966phi", // 61
    L"", // 62
    L"", // 63
    L"", // 64
    L"40376yuml40255yuml", // 65
    L"", // 66
    L"40034quot48204zwnj", // 67
    L"38746cup68756there4", // 68
    L"30929rho30961rho38764sim", // 69
    L"30932tau30964tau38834sub", // 70
    L"38747int38206lrm38207rlm", // 71
    L"30165yen30936psi30968psi", // 72
    L"", // 73
    L"30168uml28805ge", // 74
    L"30982piv", // 75
    L"", // 76
    L"30172not", // 77
    L"", // 78
    L"28804le", // 79
    L"30173shy", // 80
    L"38721sum28800ne39674loz", // 81
    L"", // 82
    L"", // 83
    L"38835sup", // 84
    L"28715ni", // 85
    L"", // 86
    L"20928pi20960pi38205zwj", // 87
    L"", // 88
    L"60923lambda60955lambda20062gt", // 89
    L"", // 90
    L"", // 91
    L"60199ccedil60231ccedil", // 92
    L"", // 93
    L"20060lt", // 94
    L"20926xi20958xi28744or", // 95
    L"20924mu20956mu", // 96
    L"20925nu20957nu", // 97
    L"68225dagger68224dagger", // 98
    L"80977thetasym", // 99
    L"", // 100
    L"", // 101
    L"", // 102
    L"78501alefsym", // 103
    L"", // 104
    L"", // 105
    L"", // 106
    L"60193aacute60225aacute60195atilde60227atilde", // 107
    L"", // 108
    L"60247divide70927omicron70959omicron", // 109
    L"60192agrave60224agrave", // 110
    L"60201eacute60233eacute60962sigmaf", // 111
    L"70917epsilon70949epsilon", // 112
    L"", // 113
    L"60200egrave60232egrave", // 114
    L"60205iacute60237iacute", // 115
    L"", // 116
    L"", // 117
    L"60204igrave60236igrave68230hellip", // 118
    L"60166brvbar", // 119
    L"60209ntilde60241ntilde68704forall58711nabla69824spades", // 120
    L"60183middot60189frac1260211oacute60243oacute60213otilde60245otilde", // 121
    L"", // 122
    L"50184cedil60188frac14", // 123
    L"50194acirc50226acirc50198aelig50230aelig60210ograve60242ograve", // 124
    L"60190frac3450915gamma50947gamma58465image58730radic", // 125
    L"60352scaron60353scaron", // 126
    L"60218uacute60250uacute69829hearts", // 127
    L"50202ecirc50234ecirc50913alpha50945alpha70933upsilon70965upsilon", // 128
    L"68240permil", // 129
};
