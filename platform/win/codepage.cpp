/*
 * Converts narrow text between Windows-1252 and UTF-8 one code point at a time. Going to UTF-8,
 * each byte is mapped to a code point and encoded by AppendUtf8; going back, NextUtf8CodePoint
 * decodes and UnicodeToCp1252 looks for a byte. The overloads without a page argument ask
 * AnsiCodePage on each call, and with UTF-8 in effect the text is copied as it is, without
 * validation.
 */
#include "platform/win/codepage.h"

#include <array>
#include <cstdlib>
#include <optional>

namespace win
{
namespace
{
// 0x80..0x9F; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC takes this branch: its top 4 bits give E2, the middle 6 give 82 and the low 6
        // give AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<char32_t> NextUtf8CodePoint(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        // C0 and C1 are left out of the two-byte leads because they could only start overlong
        // forms.
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return std::nullopt;
    }
    // Must come before the loop, which reads up to length - 1 bytes past the lead.
    if (pos + length > text.size()) {
        ++pos;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            // Skips the lead alone, so the byte that broke the sequence is tried as a lead next:
            // C3 41 gives one failure and then 'A'.
            ++pos;
            return std::nullopt;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // The lead ranges can't exclude everything: E0 80 80 decodes to 0, below its minimum of 0x800,
    // and F4 90 80 80 to 0x110000.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += length;
    return cp;
}

unsigned AnsiCodePage()
{
    const char* value = std::getenv("VYK_ANSI_CODEPAGE");
    if (value == nullptr)
        return CP_WINDOWS_1252;
    const std::string_view text(value);
    if (text == "65001")
        return CP_UTF8;
    return CP_WINDOWS_1252;
}

char16_t Cp1252ToUnicode(unsigned char byte) noexcept
{
    if (byte >= 0x80 && byte < 0xA0)
        return kCp1252High[byte - 0x80];
    return byte;
}

int UnicodeToCp1252(char32_t codePoint) noexcept
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    // The undefined bytes stand in the table as themselves, so U+0081 is found at index 1 and
    // gives 0x81.
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == codePoint)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

std::string AnsiToUtf8(std::string_view ansi) { return AnsiToUtf8(ansi, AnsiCodePage()); }

std::string AnsiToUtf8(std::string_view ansi, unsigned codePage)
{
    if (codePage == CP_UTF8)
        return std::string(ansi);
    std::string out;
    out.reserve(ansi.size());
    // The cast matters where char is signed: byte 0x80 would otherwise reach the mapping as a
    // negative number.
    for (const char c : ansi)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) { return Utf8ToAnsi(utf8, AnsiCodePage()); }

std::string Utf8ToAnsi(std::string_view utf8, unsigned codePage)
{
    if (codePage == CP_UTF8)
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    // No increment here: NextUtf8CodePoint moves pos by at least one byte even on failure, so the
    // loop ends.
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto cp = NextUtf8CodePoint(utf8, pos);
        const int byte = cp ? UnicodeToCp1252(*cp) : -1;
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

std::string ToSystemPath(std::string_view ansiPath)
{
    std::string path = AnsiToUtf8(ansiPath);
    // Replacing single bytes after the conversion is sound because every byte of a multi-byte
    // UTF-8 character is 0x80 or above, never a backslash.
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}
} // namespace win
