#pragma once
// CString: narrow text in the ANSI code page, as in the multibyte build of the
// older code. Lengths and indexes are int, searches return -1 when nothing is
// found, and out-of-range arguments are clamped the way the older code expects.
// Pass a CString to printf-style functions as s.GetString() (or (LPCTSTR)s).
#include "platform/win/win_types.h"

#include <compare>
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

class CString
{
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const char* psz);                       // nullptr gives an empty string
    CString(const unsigned char* psz);
    CString(const char* pch, int nLength);          // exactly nLength bytes
    CString(char ch, int nRepeat = 1);
    CString(std::string_view text);
    CString(const std::string& text);
    CString(std::string&& text) noexcept;
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* psz);
    CString& operator=(const unsigned char* psz);
    CString& operator=(char ch);
    CString& operator=(std::string_view text);
    CString& operator=(const std::string& text);

    void SetString(const char* psz);
    void SetString(const char* pch, int nLength);

    // Size and access
    int GetLength() const noexcept { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const noexcept { return m_str.empty(); }
    void Empty() noexcept { m_str.clear(); }
    // An index outside the string throws CInvalidArgException*.
    char GetAt(int iChar) const;
    void SetAt(int iChar, char ch);
    // A template, so that any integer index beats the built-in subscript of
    // the const char* conversion.
    template <class Index>
        requires std::is_integral_v<Index>
    char operator[](Index iChar) const
    {
        return GetAt(static_cast<int>(iChar));
    }
    const char* GetString() const noexcept { return m_str.c_str(); }
    operator const char*() const noexcept { return m_str.c_str(); }
    std::string_view View() const noexcept { return m_str; }
    const std::string& Str() const noexcept { return m_str; }

    // Formatting (printf semantics)
    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* pszFormat, va_list args);
    void AppendFormatV(const char* pszFormat, va_list args);

    // Extraction
    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(const char* pszCharSet) const;
    CString SpanExcluding(const char* pszCharSet) const;
    // Skips leading delimiters, returns the next token and moves iStart past it;
    // when no token is left returns an empty string and sets iStart to -1.
    CString Tokenize(const char* pszTokens, int& iStart) const;

    // Searching
    int Find(char ch, int iStart = 0) const;
    int Find(const char* pszSub, int iStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* pszCharSet) const;

    // Editing; each returns what the older code expects (count or new length)
    int Replace(char chOld, char chNew);
    int Replace(const char* pszOld, const char* pszNew);
    int Remove(char ch);
    int Insert(int iIndex, char ch);
    int Insert(int iIndex, const char* psz);
    int Delete(int iIndex, int nCount = 1);
    CString& MakeUpper();                           // ASCII letters only
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();                                // ASCII white space
    CString& Trim(char chTarget);
    CString& Trim(const char* pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(const char* pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(const char* pszTargets);

    // Comparison: byte order; NoCase folds ASCII letters to lower case
    int Compare(const char* psz) const;
    int CompareNoCase(const char* psz) const;
    int Collate(const char* psz) const { return Compare(psz); }
    int CollateNoCase(const char* psz) const { return CompareNoCase(psz); }

    // Direct buffer access. GetBuffer(n) gives room for at least n bytes plus a
    // terminator; ReleaseBuffer(-1) takes the length up to the first NUL.
    char* GetBuffer();
    char* GetBuffer(int nMinBufLength);
    char* GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength);
    void Preallocate(int nLength);
    void FreeExtra();

    // Concatenation
    CString& operator+=(const CString& text);
    CString& operator+=(const char* psz);
    CString& operator+=(char ch);
    CString& operator+=(std::string_view text);

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    friend bool operator==(const CString& a, const CString& b) noexcept { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) noexcept { return a.View() == Safe(b); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) noexcept
    {
        return a.View() <=> b.View();
    }
    friend std::strong_ordering operator<=>(const CString& a, const char* b) noexcept
    {
        return a.View() <=> Safe(b);
    }

private:
    static std::string_view Safe(const char* psz) noexcept { return psz ? std::string_view(psz) : std::string_view(); }

    std::string m_str;
};

using CStringA = CString;

std::ostream& operator<<(std::ostream& os, const CString& text);

template <>
struct std::hash<CString>
{
    std::size_t operator()(const CString& text) const noexcept
    {
        return std::hash<std::string_view>()(text.View());
    }
};

namespace win
{
// The file-system / environment form of a CString path (see codepage.h).
std::string ToSystemPath(const CString& ansiPath);
} // namespace win
