#pragma once
// The ANSI code page of narrow (CString) text and its conversions to UTF-8.
// Windows-1252 unless the environment variable VYK_ANSI_CODEPAGE names another
// supported page: 1252, or 65001 for UTF-8 (narrow text is then already UTF-8).
#include <optional>
#include <string>
#include <string_view>

namespace win
{
inline constexpr unsigned CP_WINDOWS_1252 = 1252;
inline constexpr unsigned CP_UTF8 = 65001;

// The code page in effect, read from VYK_ANSI_CODEPAGE on every call; an
// unset, unparsable or unsupported value gives Windows-1252.
unsigned AnsiCodePage();

// Windows-1252 byte to code point. The five bytes the page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the same C1 code points, so every
// byte survives a round trip.
char16_t Cp1252ToUnicode(unsigned char byte) noexcept;
// Code point to Windows-1252 byte; -1 when the page has no such character.
int UnicodeToCp1252(char32_t codePoint) noexcept;

// The one UTF-8 encoder of the tree: appends the code point's bytes. The
// caller keeps the value at or below U+10FFFF (nothing is checked here).
void AppendUtf8(std::string& out, char32_t codePoint);
// Decodes the well-formed UTF-8 sequence at text[pos] (pos < size) and
// advances pos past it; a malformed sequence (overlong, surrogate, beyond
// U+10FFFF, cut short) advances pos by one byte and gives nullopt.
std::optional<char32_t> NextUtf8CodePoint(std::string_view text, std::size_t& pos);

std::string AnsiToUtf8(std::string_view ansi);
std::string AnsiToUtf8(std::string_view ansi, unsigned codePage);
// Characters the code page lacks, and malformed UTF-8 bytes, become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
std::string Utf8ToAnsi(std::string_view utf8, unsigned codePage);

// A path held as ANSI text, made ready for the file system or the
// environment: UTF-8, with '\' turned into '/'.
std::string ToSystemPath(std::string_view ansiPath);
} // namespace win
