/*
 * Carries out the formatting, searching, slicing and editing of the text. Positions are int
 * outside and size_t inside, so incoming values are checked before they are cast, and a failed
 * search gives -1. Slices come back as new objects, while the editing methods change the text in
 * place.
 */
#include "FwString.h"

#include <cstdarg>
#include <cstdio>
#include <cwctype>

// Through the C run-time's own wide functions, which follow the Windows
// conventions whatever the compiler's printf family does. Empty when the
// run-time cannot format the arguments.
static std::wstring FormatV(const wchar_t* format, va_list args)
{
    if (!format) return std::wstring();
    va_list probe;
    // Measuring uses up its argument list, so each pass works on its own copy.
    va_copy(probe, args);
    const int n = _vscwprintf(format, probe);
    va_end(probe);
    if (n < 0) return std::wstring();
    // The extra character holds the terminator; the resize below cuts it off again.
    std::wstring text((size_t)n + 1, L'\0');
    va_list pass;
    va_copy(pass, args);
    _vsnwprintf(&text[0], text.size(), format, pass);
    va_end(pass);
    text.resize((size_t)n);
    return text;
}

void CString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // The new text is complete before the old one goes, so arguments may point into this object's
    // own text.
    m_text = FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    m_text += FormatV(format, args);
    va_end(args);
}

int CString::Find(const wchar_t* what, int start) const
{
    // A start equal to the length is allowed: an empty search text is found there.
    if (!what || start < 0 || start > GetLength()) return -1;
    const size_t at = m_text.find(what, (size_t)start);
    return at == std::wstring::npos ? -1 : (int)at;
}

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0 || start > GetLength()) return -1;
    const size_t at = m_text.find(ch, (size_t)start);
    return at == std::wstring::npos ? -1 : (int)at;
}

int CString::ReverseFind(wchar_t ch) const
{
    const size_t at = m_text.rfind(ch);
    return at == std::wstring::npos ? -1 : (int)at;
}

CString CString::Left(int count) const
{
    if (count <= 0) return CString();
    return CString(m_text.substr(0, (size_t)count));
}

CString CString::Right(int count) const
{
    if (count <= 0) return CString();
    if (count >= GetLength()) return *this;
    return CString(m_text.substr((size_t)(GetLength() - count)));
}

CString CString::Mid(int first, int count) const
{
    // A negative start moves to 0 without shortening count: Mid(-2, 3) on "abcde" gives "abc".
    if (first < 0) first = 0;
    if (first >= GetLength()) return CString();
    if (count < 0) return CString(m_text.substr((size_t)first));
    return CString(m_text.substr((size_t)first, (size_t)count));
}

CString& CString::MakeLower()
{
    for (auto& ch : m_text) ch = (wchar_t)towlower(ch);
    return *this;
}

CString& CString::MakeUpper()
{
    for (auto& ch : m_text) ch = (wchar_t)towupper(ch);
    return *this;
}

CString& CString::Trim()
{
    const wchar_t* blanks = L" \t\r\n";
    const size_t first = m_text.find_first_not_of(blanks);
    if (first == std::wstring::npos) { m_text.clear(); return *this; }
    const size_t last = m_text.find_last_not_of(blanks);
    m_text = m_text.substr(first, last - first + 1);
    return *this;
}

int CString::Replace(const wchar_t* from, const wchar_t* to)
{
    if (!from || !*from) return 0;
    const std::wstring f(from), t(to ? to : L"");
    int count = 0;
    // The search goes on behind the inserted text, so replacing "a" by "aa" comes to an end: "aa"
    // becomes "aaaa" with a count of 2.
    for (size_t at = m_text.find(f); at != std::wstring::npos; at = m_text.find(f, at + t.size())) {
        m_text.replace(at, f.size(), t);
        ++count;
    }
    return count;
}

wchar_t* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength()) m_text.resize((size_t)minLength);
    return &m_text[0];
}

void CString::ReleaseBuffer(int newLength)
{
    // A length out of range counts as not given; the scan for a terminator stops at the buffer's
    // size.
    if (newLength < 0 || newLength > GetLength()) newLength = (int)wcsnlen(m_text.c_str(), m_text.size());
    m_text.resize((size_t)newLength);
}
