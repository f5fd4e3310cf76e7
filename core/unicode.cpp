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

// Decodes one well-formed UTF-8 sequence at i (advancing i), or returns
// nullopt and leaves i where it was.
std::optional<char32_t> DecodeStrict(std::string_view text, std::size_t& i)
{
    std::size_t next = i;
    const auto value = win::NextUtf8CodePoint(text, next);
    if (value)
        i = next;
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

// The one place that decides what malformed UTF-8 becomes on its way to the
// ANSI page: an empty text, as the system's strict conversion gives (settings
// files are read through here, and a hand-edited Latin-1 byte must not end
// the program).
std::string Utf8ToAnsiString(const std::string& text)
{
    std::u16string wide;
    try {
        wide = Utf8ToUtf16(text);
    } catch (const Vyk::utf_encoding_error&) {
        return {};
    } catch (const Vyk::unicode_plane_error&) {
        return {};
    }
    return WideToNarrow(wide);
}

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
