/*
 * Implements a byte string with an int-based, CString-style interface over the std::string m_str.
 * Null char pointers pass through Safe and count as empty text, and std::string positions pass
 * through ToInt so that "not found" becomes -1. Slicing functions clamp their arguments, while
 * GetAt and SetAt throw on a bad index. Arguments may point into the string being changed, so
 * several methods build the new text separately before touching m_str. Code that writes through
 * GetBuffer must call ReleaseBuffer afterwards to set the final length.
 */
#include "platform/mfc/cstring.h"

#include "platform/mfc/cexception.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace
{
std::string_view Safe(const char* psz) { return psz ? std::string_view(psz) : std::string_view(); }

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// Folds only A to Z and ignores the locale; other bytes pass unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Reduces a comparison result to -1, 0 or 1, since std::string_view promises only its sign.
int Sign(int value) { return (value > 0) - (value < 0); }

int ToInt(std::size_t pos) { return pos == std::string::npos ? -1 : static_cast<int>(pos); }

// printf into out, appending.
void AppendV(std::string& out, const char* pszFormat, va_list args)
{
    va_list copy;
    // The measuring pass uses up its va_list, so it works on a copy and leaves args for the
    // writing pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    // Zero means there is nothing to add and a negative value means a format error; both leave out
    // as it was.
    if (needed <= 0)
        return;
    const std::size_t oldSize = out.size();
    out.resize(oldSize + static_cast<std::size_t>(needed));
    // The extra 1 is for the terminator, which lands on the one std::string already keeps past its
    // end. For "%d" with 42, needed is 2 and the size passed is 3.
    std::vsnprintf(out.data() + oldSize, static_cast<std::size_t>(needed) + 1, pszFormat, args);
}
} // namespace

CString::CString(const char* psz) : m_str(Safe(psz)) {}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<const char*>(psz)) {}

CString::CString(const char* pch, int nLength)
{
    SetString(pch, nLength);
}

// A negative nRepeat gives an empty string; cast directly, it would become a huge size.
CString::CString(char ch, int nRepeat) : m_str(static_cast<std::size_t>(std::max(nRepeat, 0)), ch) {}

CString::CString(std::string_view text) : m_str(text) {}

CString::CString(const std::string& text) : m_str(text) {}

CString::CString(std::string&& text) noexcept : m_str(std::move(text)) {}

CString& CString::operator=(const char* psz)
{
    SetString(psz);
    return *this;
}

CString& CString::operator=(const unsigned char* psz)
{
    SetString(reinterpret_cast<const char*>(psz));
    return *this;
}

CString& CString::operator=(char ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator=(std::string_view text)
{
    m_str.assign(text);
    return *this;
}

CString& CString::operator=(const std::string& text)
{
    m_str = text;
    return *this;
}

void CString::SetString(const char* psz)
{
    // psz may point into this string
    m_str = std::string(Safe(psz));
}

void CString::SetString(const char* pch, int nLength)
{
    if (pch == nullptr || nLength <= 0) {
        m_str.clear();
        return;
    }
    // Built as a temporary first, because pch may point into m_str.
    m_str = std::string(pch, static_cast<std::size_t>(nLength));
}

char CString::GetAt(int iChar) const
{
    // The index equal to the length is refused too, so the terminator cannot be read or
    // overwritten through GetAt and SetAt.
    if (iChar < 0 || iChar >= GetLength())
        AfxThrowInvalidArgException();
    return m_str[static_cast<std::size_t>(iChar)];
}

void CString::SetAt(int iChar, char ch)
{
    if (iChar < 0 || iChar >= GetLength())
        AfxThrowInvalidArgException();
    m_str[static_cast<std::size_t>(iChar)] = ch;
}

void CString::Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(const char* pszFormat, va_list args)
{
    // The arguments may point into this string, so format into a new one.
    std::string text;
    AppendV(text, pszFormat, args);
    m_str = std::move(text);
}

void CString::AppendFormatV(const char* pszFormat, va_list args)
{
    // Formatted apart from m_str, since an argument may be this string's own text and growing
    // m_str could move it.
    std::string text;
    AppendV(text, pszFormat, args);
    m_str += text;
}

// A negative iFirst counts as 0 in the length as well. On "abcde", Mid(2) asks for 3 characters;
// Mid(9) asks for -4, which ends as an empty string.
CString CString::Mid(int iFirst) const { return Mid(iFirst, GetLength() - std::max(iFirst, 0)); }

CString CString::Mid(int iFirst, int nCount) const
{
    iFirst = std::max(iFirst, 0);
    nCount = std::max(nCount, 0);
    if (iFirst >= GetLength())
        return CString();
    // Taking the remaining length as the limit avoids adding iFirst and nCount, which could
    // overflow for a large nCount.
    nCount = std::min(nCount, GetLength() - iFirst);
    return CString(m_str.substr(static_cast<std::size_t>(iFirst), static_cast<std::size_t>(nCount)));
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const
{
    // Clamped before the subtraction, so a count beyond the length gives the whole string: on
    // "abc", Right(5) becomes Mid(0, 3).
    nCount = std::clamp(nCount, 0, GetLength());
    return Mid(GetLength() - nCount, nCount);
}

// Returns the leading run of characters found in the set. With an empty or null set the first
// character already fails, so the result is empty.
CString CString::SpanIncluding(const char* pszCharSet) const
{
    const int end = ToInt(m_str.find_first_not_of(Safe(pszCharSet)));
    return Left(end < 0 ? GetLength() : end);
}

// Returns the text before the first character of the set; with an empty or null set nothing stops
// it and the whole string comes back.
CString CString::SpanExcluding(const char* pszCharSet) const
{
    const int end = ToInt(m_str.find_first_of(Safe(pszCharSet)));
    return Left(end < 0 ? GetLength() : end);
}

// Start with iStart at 0 and call until it becomes -1; an empty result goes with that end.
// Delimiters in a row are skipped together, so no empty tokens appear between them. For "a,,b"
// with ",": "a" sets iStart to 2, "b" sets it to 5, and the next call sets -1.
CString CString::Tokenize(const char* pszTokens, int& iStart) const
{
    const std::string_view tokens = Safe(pszTokens);
    if (iStart < 0 || iStart >= GetLength()) {
        iStart = -1;
        return CString();
    }
    if (tokens.empty()) {
        // No delimiters: the rest is one token.
        CString rest = Mid(iStart);
        iStart = GetLength();
        return rest;
    }
    const std::size_t first = m_str.find_first_not_of(tokens, static_cast<std::size_t>(iStart));
    if (first == std::string::npos) {
        iStart = -1;
        return CString();
    }
    std::size_t end = m_str.find_first_of(tokens, first);
    if (end == std::string::npos)
        end = m_str.size();
    // Steps past the delimiter. After the last token this is the length plus 1, which the range
    // check of the next call takes as the end.
    iStart = static_cast<int>(end) + 1;
    return CString(m_str.substr(first, end - first));
}

int CString::Find(char ch, int iStart) const
{
    if (iStart < 0 || iStart >= GetLength())
        return -1;
    return ToInt(m_str.find(ch, static_cast<std::size_t>(iStart)));
}

int CString::Find(const char* pszSub, int iStart) const
{
    // Unlike the character search, a start equal to the length is allowed, because empty text is
    // found there. A null pszSub is found at iStart.
    if (iStart < 0 || iStart > GetLength())
        return -1;
    return ToInt(m_str.find(Safe(pszSub), static_cast<std::size_t>(iStart)));
}

int CString::ReverseFind(char ch) const { return ToInt(m_str.rfind(ch)); }

int CString::FindOneOf(const char* pszCharSet) const
{
    const std::string_view set = Safe(pszCharSet);
    return set.empty() ? -1 : ToInt(m_str.find_first_of(set));
}

int CString::Replace(char chOld, char chNew)
{
    if (chOld == chNew)
        return 0;
    int count = 0;
    for (char& c : m_str) {
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    }
    return count;
}

// Replaces matches from left to right without rescanning inserted text, so a replacement
// containing pszOld cannot loop. In "aaa", replacing "aa" with "b" gives "ba" and returns 1. Empty
// or null pszOld changes nothing.
int CString::Replace(const char* pszOld, const char* pszNew)
{
    const std::string_view oldText = Safe(pszOld);
    if (oldText.empty())
        return 0;
    const std::string newText(Safe(pszNew));   // may point into this string
    // The result grows separately so that m_str stays unchanged during the search; oldText may be
    // a view into it.
    std::string result;
    int count = 0;
    std::size_t from = 0;
    for (std::size_t at = m_str.find(oldText); at != std::string::npos; at = m_str.find(oldText, from)) {
        result.append(m_str, from, at - from);
        result += newText;
        from = at + oldText.size();
        ++count;
    }
    if (count == 0)
        return 0;
    result.append(m_str, from);
    m_str = std::move(result);
    return count;
}

int CString::Remove(char ch)
{
    const auto removed = std::erase(m_str, ch);
    return static_cast<int>(removed);
}

int CString::Insert(int iIndex, char ch) { return Insert(iIndex, std::string(1, ch).c_str()); }

int CString::Insert(int iIndex, const char* psz)
{
    iIndex = std::clamp(iIndex, 0, GetLength());
    // The copy guards against psz pointing into the text that the insertion shifts.
    m_str.insert(static_cast<std::size_t>(iIndex), std::string(Safe(psz)));
    return GetLength();
}

// A negative index counts as 0 without shortening nCount, so Delete(-2, 3) removes the first three
// characters. A count past the end removes the rest.
int CString::Delete(int iIndex, int nCount)
{
    iIndex = std::max(iIndex, 0);
    if (nCount > 0 && iIndex < GetLength())
        m_str.erase(static_cast<std::size_t>(iIndex), static_cast<std::size_t>(nCount));
    return GetLength();
}

CString& CString::MakeUpper()
{
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), AsciiUpper);
    return *this;
}

CString& CString::MakeLower()
{
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), AsciiLower);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

// Trimming the right side first leaves fewer characters to move when the left side is cut.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(const char* pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

// Passing data() as a C string works because kWhiteSpace views a whole literal, which ends in a
// terminator. It must not become a view of part of a longer text.
CString& CString::TrimLeft() { return TrimLeft(kWhiteSpace.data()); }

CString& CString::TrimLeft(char chTarget)
{
    const char targets[2] = {chTarget, '\0'};
    return TrimLeft(targets);
}

CString& CString::TrimLeft(const char* pszTargets)
{
    const std::string_view targets = Safe(pszTargets);
    if (targets.empty())
        return *this;
    // When all characters are in the set the search gives npos, and min turns that into the full
    // length, so everything is erased.
    m_str.erase(0, std::min(m_str.find_first_not_of(targets), m_str.size()));
    return *this;
}

CString& CString::TrimRight() { return TrimRight(kWhiteSpace.data()); }

CString& CString::TrimRight(char chTarget)
{
    const char targets[2] = {chTarget, '\0'};
    return TrimRight(targets);
}

CString& CString::TrimRight(const char* pszTargets)
{
    const std::string_view targets = Safe(pszTargets);
    if (targets.empty())
        return *this;
    const std::size_t last = m_str.find_last_not_of(targets);
    // For "ab  " the last kept index is 1 and erasing starts at 2. With nothing to keep, it starts
    // at 0.
    m_str.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

int CString::Compare(const char* psz) const { return Sign(View().compare(Safe(psz))); }

// Compares byte by byte after ASCII folding; when one text is the start of the other, the shorter
// sorts first.
int CString::CompareNoCase(const char* psz) const
{
    const std::string_view other = Safe(psz);
    const std::size_t common = std::min(m_str.size(), other.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        const auto a = static_cast<unsigned char>(AsciiLower(m_str[i]));
        const auto b = static_cast<unsigned char>(AsciiLower(other[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (m_str.size() == other.size())
        return 0;
    return m_str.size() < other.size() ? -1 : 1;
}

char* CString::GetBuffer() { return m_str.data(); }

// Gives room for at least nMinBufLength characters plus the terminator. This raises the length
// itself, filling with zeros, until ReleaseBuffer cuts it back. The pointer holds only until the
// string is next changed.
char* CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength())
        m_str.resize(static_cast<std::size_t>(nMinBufLength));
    return m_str.data();
}

char* CString::GetBufferSetLength(int nNewLength)
{
    m_str.resize(static_cast<std::size_t>(std::max(nNewLength, 0)));
    return m_str.data();
}

// A negative length means "up to the first terminator": after GetBuffer(100) and writing "abc",
// the zero fill ends the scan at 3. The scan is bounded by the current size.
void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = static_cast<int>(strnlen(m_str.c_str(), m_str.size()));
    // Can only shorten; a length beyond the buffer handed out is cut to it.
    m_str.resize(static_cast<std::size_t>(std::min(nNewLength, GetLength())));
}

void CString::ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }

// Reserves capacity only; the length and text stay the same.
void CString::Preallocate(int nLength) { m_str.reserve(static_cast<std::size_t>(std::max(nLength, 0))); }

void CString::FreeExtra() { m_str.shrink_to_fit(); }

CString& CString::operator+=(const CString& text)
{
    m_str += text.m_str;
    return *this;
}

CString& CString::operator+=(const char* psz)
{
    m_str += std::string(Safe(psz));   // psz may point into this string
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_str += ch;
    return *this;
}

CString& CString::operator+=(std::string_view text)
{
    // Copied first, because the view may refer to m_str, whose storage can move as it grows.
    m_str += std::string(text);
    return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
CString operator+(const CString& a, const char* b) { return CString(a.m_str + std::string(Safe(b))); }
CString operator+(const char* a, const CString& b) { return CString(std::string(Safe(a)) + b.m_str); }
CString operator+(const CString& a, char b) { return CString(a.m_str + b); }
CString operator+(char a, const CString& b) { return CString(a + b.m_str); }

std::ostream& operator<<(std::ostream& os, const CString& text) { return os << text.View(); }

namespace win
{
std::string ToSystemPath(const CString& ansiPath) { return ToSystemPath(ansiPath.View()); }
} // namespace win
