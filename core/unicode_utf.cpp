// The UTF and single-byte converters; the ANSI code-page forms are in unicode.cpp.
#include "core/unicode.h"

#include "platform/win/codepage.h"

namespace {

using Vyk::unicode_plane_error;
using Vyk::utf_encoding_error;

// Continuation bytes have the bit form 10xxxxxx, that is 0x80 to 0xBF.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Reads the continuation byte at i, or throws when the text ends or another byte stands there.
unsigned NextContinuation(const std::string& text, std::size_t i)
{
    // The size test comes first because callers pass lead position plus offset, which may lie past
    // the end of a truncated text.
    if (i >= text.size() || !IsContinuation(static_cast<unsigned char>(text[i])))
        throw utf_encoding_error();
    return static_cast<unsigned char>(text[i]) & 0x3F;
}

// Needs a value from 0x10000 to 0x10FFFF; a smaller one would wrap in the subtraction. U+1F600
// leaves v = 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
void AppendSurrogatePair(std::u16string& out, char32_t value)
{
    const char32_t v = value - 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
}

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Combines the surrogate pair starting at i; throws for a lone or broken surrogate.
char32_t ReadUtf16(const std::u16string& text, std::size_t& i)
{
    // The index moves past each unit as it is read, so callers loop without an increment of their
    // own.
    const char32_t u = text[i++];
    if (IsLowSurrogate(u))
        throw utf_encoding_error();
    if (!IsHighSurrogate(u))
        return u;
    if (i >= text.size() || !IsLowSurrogate(text[i]))
        throw utf_encoding_error();
    const char32_t v = text[i++];
    // Reverses AppendSurrogatePair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
}

} // namespace

// Branches on the lead byte in rising order, so each test needs only an upper bound. Each
// continuation byte is read before the value is built, which makes a cut-off sequence throw
// instead of yielding a partial character.
std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            if (b0 != 0)
                out.push_back(static_cast<char16_t>(b0));
            ++i;
            continue;
        }
        // 0x80 to 0xBF are continuation bytes without a lead; 0xC0 and 0xC1 could only start
        // overlong forms of ASCII characters.
        if (b0 <= 0xC1)
            throw utf_encoding_error();
        const unsigned b1 = NextContinuation(text, i + 1);
        if (b0 <= 0xDF) {
            // Five bits from the lead and six from the next byte: C3 A9 gives 0xC0 | 0x29 = 0xE9.
            const char16_t c = static_cast<char16_t>(((b0 & 0x1F) << 6) | b1);
            if (c != 0)
                out.push_back(c);
            i += 2;
            continue;
        }
        const unsigned b2 = NextContinuation(text, i + 2);
        if (b0 <= 0xEF) {
            // Four bits from the lead, then six and six: E2 82 AC gives 0x2000 | 0x80 | 0x2C =
            // 0x20AC.
            const unsigned value = ((b0 & 0x0F) << 12) | (b1 << 6) | b2;
            // Surrogates are halves of UTF-16 pairs and not characters; letting one through would
            // put a lone half into the output.
            if (value >= 0xD800 && value <= 0xDFFF)
                throw utf_encoding_error();
            if (value != 0)
                out.push_back(static_cast<char16_t>(value));
            i += 3;
            continue;
        }
        const unsigned b3 = NextContinuation(text, i + 3);
        if (b0 <= 0xF7) {
            const char32_t value = ((b0 & 0x07) << 18) | (b1 << 12) | (b2 << 6) | b3;
            // F4 90 80 80 is the first sequence refused here: 0x100000 | 0x10000 = 0x110000.
            if (value > 0x10FFFF)
                throw unicode_plane_error();
            // Overlong four-byte forms below U+10000 keep their value as one unit.
            if (value >= 0x10000)
                AppendSurrogatePair(out, value);
            else if (value != 0)
                out.push_back(static_cast<char16_t>(value));
            i += 4;
            continue;
        }
        // Leads from 0xF8 belong to the old five- and six-byte forms. Their remaining bytes are
        // still checked first, so a broken sequence is reported as malformed and only a complete
        // one as outside the Unicode plane.
        NextContinuation(text, i + 4);
        if (b0 <= 0xFB)
            throw unicode_plane_error();
        NextContinuation(text, i + 5);
        if (b0 <= 0xFD)
            throw unicode_plane_error();
        // Only the leads 0xFE and 0xFF get here, and they start no sequence of any length.
        throw utf_encoding_error();
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size() + 3);
    for (std::size_t i = 0; i < text.size();)
        win::AppendUtf8(out, ReadUtf16(text, i));
    return out;
}

std::u16string Utf8ToWide(const std::string& text) { return Utf8ToUtf16(text); }

std::string WideToUtf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// Runs the full conversion and discards the result, so it accepts exactly what Utf8ToUtf16
// accepts, zero bytes included. Other exceptions, such as a failed allocation, pass through.
bool IsValidUtf8(const std::string& text)
{
    try {
        Utf8ToUtf16(text);
        return true;
    } catch (const Vyk::utf_encoding_error&) {
        return false;
    } catch (const Vyk::unicode_plane_error&) {
        return false;
    }
}

std::u32string Utf8ToUtf32(const std::string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned b0 = static_cast<unsigned char>(text[i]);
        if ((b0 >= 0x80 && b0 <= 0xC1) || b0 >= 0xFE)
            throw utf_encoding_error();
        // Sequence length and the value bits of the lead byte.
        std::size_t length = 1;
        // The branches go from the longest form down, so each needs only a lower bound; ASCII
        // falls through with length 1 and its own value. Each continuation byte then shifts in six
        // more bits, at most 1 + 5 * 6 = 31 bits in all.
        char32_t value = b0;
        if (b0 >= 0xFC) {
            length = 6;
            value = b0 & 0x01;
        } else if (b0 >= 0xF8) {
            length = 5;
            value = b0 & 0x03;
        } else if (b0 >= 0xF0) {
            length = 4;
            value = b0 & 0x07;
        } else if (b0 >= 0xE0) {
            length = 3;
            value = b0 & 0x0F;
        } else if (b0 >= 0xC2) {
            length = 2;
            value = b0 & 0x1F;
        }
        for (std::size_t k = 1; k < length; ++k)
            value = (value << 6) | NextContinuation(text, i + k);
        if (value != 0)
            out.push_back(value);
        i += length;
    }
    return out;
}

std::string Utf32ToUtf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size() + 3);
    for (char32_t p : text) {
        if (p > 0x10FFFF)
            throw unicode_plane_error();
        win::AppendUtf8(out, p);
    }
    return out;
}

std::u32string Utf16ToUtf32(const std::u16string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out.push_back(ReadUtf16(text, i));
    return out;
}

std::u16string Utf32ToUtf16(const std::u32string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char32_t p : text) {
        // A surrogate value written as a single unit would read back as half of a pair, so it is
        // refused.
        if (p > 0x10FFFF || (p >= 0xD800 && p <= 0xDFFF))
            throw unicode_plane_error();
        if (p < 0x10000)
            out.push_back(static_cast<char16_t>(p));
        else
            AppendSurrogatePair(out, p);
    }
    return out;
}

std::string Latin1ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 3);
    // Latin-1 bytes equal their code points. The cast to unsigned char keeps bytes from 0x80 up
    // from turning negative and widening into huge values.
    for (char ch : text)
        win::AppendUtf8(out, static_cast<unsigned char>(ch));
    return out;
}

// All or nothing: one character above U+00FF makes the whole conversion throw, whereas
// Utf8ToCp1252 leaves such characters out when its page has no byte for them.
std::string Utf8ToLatin1(const std::string& text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    std::string out;
    out.reserve(wide.size());
    for (char16_t u : wide) {
        if (u > 0xFF)
            throw utf_encoding_error();
        out.push_back(static_cast<char>(u));
    }
    return out;
}

std::u16string Cp1252ToWide(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char ch : text)
        out.push_back(win::Cp1252ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

std::string Cp1252ToUtf8(const std::string& text) { return Utf16ToUtf8(Cp1252ToWide(text)); }

// Malformed UTF-8 still throws, from Utf8ToUtf16; only characters without a byte in the page are
// tolerated.
std::string Utf8ToCp1252(const std::string& text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    std::string out;
    out.reserve(wide.size());
    for (char16_t u : wide) {
        // Characters the code page lacks are dropped.
        if (const int byte = win::UnicodeToCp1252(u); byte >= 0)
            out.push_back(static_cast<char>(byte));
    }
    return out;
}
