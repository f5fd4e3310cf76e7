#pragma once
// Conversions between UTF-8, UTF-16 ("wide"), UTF-32, Latin-1, Windows-1252
// and the process's ANSI code page.
#include "core/hresult_error.h"

#include <stdexcept>
#include <string>

class CString;

namespace Vyk {

// A malformed sequence.
class utf_encoding_error : public std::runtime_error {
public:
    utf_encoding_error() : std::runtime_error("invalid UTF encoding") {}
};

// A well-formed sequence whose value lies beyond U+10FFFF, or a surrogate in UTF-32.
class unicode_plane_error : public std::runtime_error {
public:
    unicode_plane_error() : std::runtime_error("character value is outside the Unicode plane") {}
};

} // namespace Vyk

// UTF converters. A zero character decoded from UTF-8 is never appended.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::u16string& text);
bool IsValidUtf8(const std::string& text);
std::u32string Utf8ToUtf32(const std::string& text);
std::string Utf32ToUtf8(const std::u32string& text);
std::u32string Utf16ToUtf32(const std::u16string& text);
std::u16string Utf32ToUtf16(const std::u32string& text);

// Single-byte character sets.
std::string Latin1ToUtf8(const std::string& text);
std::string Utf8ToLatin1(const std::string& text);
std::u16string Cp1252ToWide(const std::string& text);
std::string Cp1252ToUtf8(const std::string& text);
std::string Utf8ToCp1252(const std::string& text);

// The process's ANSI code page. Failed conversions give an empty text: UTF-8
// that is malformed or lies beyond U+10FFFF reads as "" from Utf8ToAnsi and
// Utf8ToAnsiString (never an exception).
std::u16string NarrowToWide(const std::string& text);
std::string WideToNarrow(const std::u16string& text);
std::string AnsiToUtf8(const CString& text);
std::string AnsiToUtf8(const std::string& text);
CString Utf8ToAnsi(const std::string& text);
std::string Utf8ToAnsiString(const std::string& text); // the std::string form of Utf8ToAnsi

// Code page 0 selects the thread's ANSI code page. Conversion stops at the
// first zero character; an unknown code page throws Vyk::hresult_error (E_INVALIDARG).
std::u16string MultiByteToWideString(const CString& text, unsigned codePage = 0);
CString WideToMultiByteString(const std::u16string& text, unsigned codePage = 0);

// Plain copies: ToCString stops at the first zero byte, ToStdString keeps all.
CString ToCString(const std::string& text);
std::string ToStdString(const CString& text);

// A byte name widened the way the file-system layer widens narrow paths.
std::u16string WidenString(const std::string& text);
