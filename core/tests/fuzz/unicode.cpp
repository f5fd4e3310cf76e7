// The Unicode converters over any bytes. The first byte picks the ANSI code
// page (1252 or 65001); the UTF decoders may throw only their documented
// errors, the code-page forms never.
#include "core/unicode.h"
#include "platform/mfc/cstring.h"
#include "platform/win/codepage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

namespace unicode_fuzz {
// Runs one conversion and swallows just the two documented errors; any other exception escapes and
// ends the run as a finding.
template <class F>
void Strict(F&& convert)
{
    try {
        convert();
    } catch (const Vyk::utf_encoding_error&) {
    } catch (const Vyk::unicode_plane_error&) {
    }
}

// The bytes as UTF-16 and UTF-32 units (little-endian), for the wide forms.
std::u16string Units16(const std::string& bytes)
{
    std::u16string units;
    // Bytes 41 00 become U+0041, and an odd last byte is dropped. Going through unsigned char
    // prevents sign extension, which could turn E9 into FFE9. Unpaired surrogates can occur and
    // are wanted as input.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8));
    return units;
}

std::u32string Units32(const std::string& bytes)
{
    std::u32string units;
    // Up to three bytes left over are dropped. Values beyond 10FFFF get through, so the converters
    // meet invalid code points.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        char32_t unit = 0;
        for (std::size_t k = 0; k < 4; ++k)
            unit |= static_cast<char32_t>(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
        units.push_back(unit);
    }
    return units;
}
} // namespace unicode_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace unicode_fuzz;
    if (size == 0)
        return 0;
    // The low bit of the first byte chooses, and the final 1 overwrites the value left by the
    // previous input, so this must come before the conversions.
    setenv("VYK_ANSI_CODEPAGE", (data[0] & 1) != 0 ? "65001" : "1252", 1);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::u16string wide = Units16(text);
    const std::u32string utf32 = Units32(text);

    // If the inner decoder throws, the outer call is skipped; the outer one sees only decoded
    // text.
    Strict([&] { Utf16ToUtf8(Utf8ToUtf16(text)); });
    Strict([&] { Utf32ToUtf8(Utf8ToUtf32(text)); });
    Strict([&] { Utf8ToUtf16(Utf16ToUtf8(wide)); });
    Strict([&] { Utf32ToUtf16(Utf16ToUtf32(wide)); });
    // Here the raw units go in directly, including values no decoder would produce.
    Strict([&] { Utf32ToUtf16(utf32); });
    Strict([&] { Utf32ToUtf8(utf32); });
    Strict([&] { Utf8ToLatin1(text); });
    Strict([&] { Utf8ToCp1252(text); });
    // From here on the calls stand outside Strict, so an exception from them ends the run.
    IsValidUtf8(text);
    Latin1ToUtf8(text);
    Cp1252ToUtf8(text);
    Cp1252ToWide(text);

    // The ANSI code-page forms convert everything.
    NarrowToWide(text);
    WideToNarrow(wide);
    AnsiToUtf8(text);
    AnsiToUtf8(CString(text));
    Utf8ToAnsi(text);
    Utf8ToAnsiString(text);
    MultiByteToWideString(CString(text), 0);
    MultiByteToWideString(CString(text), 65001);
    WideToMultiByteString(wide, 1252);
    WideToMultiByteString(wide, 65001);
    win::AnsiToUtf8(text);
    win::Utf8ToAnsi(text);
    win::ToSystemPath(std::string_view(text));
    // WidenString is the exception among these forms: it may refuse text with a system_error.
    try {
        WidenString(text);
    } catch (const std::system_error&) {
    }
    return 0;
}
