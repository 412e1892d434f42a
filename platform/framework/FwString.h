/*
 * Holds text in a std::wstring and offers it through int positions and plain wide pointers. GetAt
 * outside the text gives a null character and SetAt there does nothing, so it cannot lengthen the
 * text. Pointers from the conversion operator, GetString or GetBuffer belong to the object and
 * must not be used after its text changes or it dies. Code that writes through GetBuffer calls
 * ReleaseBuffer afterwards to set the real length.
 */
#pragma once
// CString: a wide, value-semantics text over std::wstring. A null pointer
// makes an empty text, so callers may hand over optional texts directly.
#include <windows.h>
#include <string>

class CString {
public:
    CString() {}
    CString(const wchar_t* text) : m_text(text ? text : L"") {}
    // Copies exactly length characters without looking for a terminator, so text must have that
    // many; a negative length gives an empty text.
    CString(const wchar_t* text, int length) : m_text(text ? std::wstring(text, length > 0 ? length : 0) : std::wstring()) {}
    CString(const std::wstring& text) : m_text(text) {}
    CString(wchar_t ch, int repeat = 1) : m_text(repeat > 0 ? repeat : 0, ch) {}

    int GetLength() const { return (int)m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    wchar_t GetAt(int i) const { return (i >= 0 && i < GetLength()) ? m_text[i] : L'\0'; }
    wchar_t operator[](int i) const { return GetAt(i); }
    void SetAt(int i, wchar_t ch) { if (i >= 0 && i < GetLength()) m_text[i] = ch; }

    operator const wchar_t*() const { return m_text.c_str(); }
    const wchar_t* GetString() const { return m_text.c_str(); }
    const std::wstring& Str() const { return m_text; }

    CString& operator=(const wchar_t* text) { m_text = text ? text : L""; return *this; }
    CString& operator+=(const CString& more) { m_text += more.m_text; return *this; }
    CString& operator+=(const wchar_t* more) { if (more) m_text += more; return *this; }
    CString& operator+=(wchar_t ch) { m_text += ch; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend CString operator+(const CString& a, const wchar_t* b) { CString r(a); r += b; return r; }
    friend CString operator+(const wchar_t* a, const CString& b) { CString r(a); r += b; return r; }

    bool operator==(const CString& o) const { return m_text == o.m_text; }
    // Null equals an empty text here, as it does in Compare.
    bool operator==(const wchar_t* o) const { return m_text == (o ? o : L""); }
    bool operator!=(const CString& o) const { return !(*this == o); }
    bool operator!=(const wchar_t* o) const { return !(*this == o); }
    bool operator<(const CString& o) const { return m_text < o.m_text; }
    // Stops at the first null character, while == takes the whole length: "a", null, "b" compares
    // as 0 with "a" but is not equal to it.
    int Compare(const wchar_t* o) const { return wcscmp(m_text.c_str(), o ? o : L""); }
    int CompareNoCase(const wchar_t* o) const { return _wcsicmp(m_text.c_str(), o ? o : L""); }

    // Windows conventions: %s is wide, %I64d exists.
    void Format(const wchar_t* format, ...);
    // Adds nothing when the arguments cannot be formatted; Format leaves an empty text then.
    void AppendFormat(const wchar_t* format, ...);

    int Find(const wchar_t* what, int start = 0) const;
    int Find(wchar_t ch, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    CString Left(int count) const;
    CString Right(int count) const;
    // A negative count means up to the end, and a count past the end is cut.
    CString Mid(int first, int count = -1) const;
    CString& MakeLower();
    CString& MakeUpper();
    CString& Trim();
    int Replace(const wchar_t* from, const wchar_t* to);

    // Room for at least minLength characters; ReleaseBuffer cuts at the first
    // terminator (or at newLength when given).
    wchar_t* GetBuffer(int minLength = 0);
    void ReleaseBuffer(int newLength = -1);

private:
    std::wstring m_text;
};
