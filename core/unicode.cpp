// The ANSI code-page forms. The process's code page is Windows-1252 or UTF-8
// (VYK_ANSI_CODEPAGE); both convert every input, so only an unknown code page fails.
#include "core/unicode.h"

#include "platform/mfc/cstring.h"
#include "platform/win/codepage.h"

#include <cerrno>
#include <optional>
#include <system_error>

namespace {

constexpr unsigned kAnsi = 0;       // CP_ACP
constexpr unsigned kOem = 1;        // CP_OEMCP: the same single page here
constexpr unsigned kThreadAnsi = 3; // CP_THREAD_ACP
constexpr char16_t kReplacement = 0xFFFD;

// The page a code-page argument stands for; nullopt for one we do not have.
std::optional<unsigned> ResolvePage(unsigned codePage)
{
    if (codePage == kAnsi || codePage == kOem || codePage == kThreadAnsi)
        return win::AnsiCodePage();
    if (codePage == win::CP_WINDOWS_1252 || codePage == win::CP_UTF8)
        return codePage;
    return std::nullopt;
}

unsigned SequenceLength(unsigned char b0)
{
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return 2;
    if (b0 >= 0xE0 && b0 <= 0xEF)
        return 3;
    if (b0 >= 0xF0 && b0 <= 0xF4)
        return 4;
    return 0;
}

// Decodes one well-formed UTF-8 sequence at i (advancing i), or returns nullopt.
std::optional<char32_t> DecodeStrict(std::string_view text, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    const unsigned length = SequenceLength(b0);
    if (length == 0 || i + length > text.size())
        return std::nullopt;
    char32_t value = b0 & (0x7F >> length);
    for (unsigned k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    i += length;
    return value;
}

// Code-page bytes to UTF-16, zero bytes included. Malformed UTF-8 bytes become
// U+FFFD, as the system's conversion without flags does.
std::u16string DecodePage(std::string_view text, unsigned page)
{
    std::u16string out;
    out.reserve(text.size());
    if (page != win::CP_UTF8) {
        for (char ch : text)
            out.push_back(win::Cp1252ToUnicode(static_cast<unsigned char>(ch)));
        return out;
    }
    for (std::size_t i = 0; i < text.size();) {
        const auto value = DecodeStrict(text, i);
        if (!value) {
            out.push_back(kReplacement);
            ++i;
        } else if (*value >= 0x10000) {
            out += Utf32ToUtf16(std::u32string(1, *value));
        } else {
            out.push_back(static_cast<char16_t>(*value));
        }
    }
    return out;
}

// UTF-16 to code-page bytes. Without a default character the system writes "?"
// for what the page lacks; a broken surrogate becomes U+FFFD in UTF-8.
std::string EncodePage(std::u16string_view text, unsigned page)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t value = text[i];
        const bool high = value >= 0xD800 && value <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            value = page == win::CP_UTF8 ? kReplacement : U'?';
        }
        if (page == win::CP_UTF8) {
            out += Utf32ToUtf8(std::u32string(1, value));
            continue;
        }
        const int byte = win::UnicodeToCp1252(value);
        out.push_back(byte >= 0 ? static_cast<char>(byte) : '?');
    }
    return out;
}

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

std::u16string_view UpToZero(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

} // namespace

std::u16string NarrowToWide(const std::string& text) { return DecodePage(text, win::AnsiCodePage()); }

std::string WideToNarrow(const std::u16string& text) { return EncodePage(text, win::AnsiCodePage()); }

std::string AnsiToUtf8(const CString& text) { return Utf16ToUtf8(NarrowToWide(text.Str())); }

std::string AnsiToUtf8(const std::string& text) { return Utf16ToUtf8(NarrowToWide(text)); }

CString Utf8ToAnsi(const std::string& text) { return CString(Utf8ToAnsiString(text)); }

std::string Utf8ToAnsiString(const std::string& text) { return WideToNarrow(Utf8ToUtf16(text)); }

std::u16string MultiByteToWideString(const CString& text, unsigned codePage)
{
    const auto page = ResolvePage(codePage);
    if (!page)
        throw Vyk::hresult_error(E_INVALIDARG, "code page conversion failed");
    return DecodePage(UpToZero(text.View()), *page);
}

CString WideToMultiByteString(const std::u16string& text, unsigned codePage)
{
    const auto page = ResolvePage(codePage);
    if (!page)
        throw Vyk::hresult_error(E_INVALIDARG, "code page conversion failed");
    return CString(EncodePage(UpToZero(std::u16string_view(text)), *page));
}

CString ToCString(const std::string& text) { return CString(text.c_str()); }

std::string ToStdString(const CString& text) { return text.Str(); }

std::u16string WidenString(const std::string& text)
{
    const unsigned page = win::AnsiCodePage();
    if (page != win::CP_UTF8)
        return DecodePage(text, page);
    // The path layer rejects bytes that are no UTF-8, as the system's strict conversion does.
    for (std::size_t i = 0; i < text.size();) {
        if (!DecodeStrict(text, i))
            throw std::system_error(EILSEQ, std::generic_category(), "cannot convert path");
    }
    return DecodePage(text, page);
}
