/*
 * Converts numbers to and from text, compares, searches and edits strings, joins paths, and
 * formats text in the manner of printf. Byte strings do most of the work: wide number functions
 * narrow their input to ASCII or widen an ASCII result, while suffix, replacement and path
 * functions share templates for both widths. Wide formatting parses each conversion itself, then
 * hands numbers to the byte printf and handles text on its own. Case is folded for A-Z only,
 * except in title case, which follows the given locale.
 */
#include "core/string_utils.h"

#include "core/unicode.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <sstream>

namespace {

// Wide text with only ASCII meaning kept: other units become DEL, which no
// number parser or character class accepts; the Unicode line ends become "\n".
std::string AsciiOf(const std::u16string& text)
{
    // Each UTF-16 unit gives exactly one byte, so positions in the result match those in the wide
    // text.
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text) {
        if (u == 0x2028 || u == 0x2029)
            out.push_back('\n');
        else
            out.push_back(u < 0x80 ? static_cast<char>(u) : '\x7F');
    }
    return out;
}

// Widens byte by byte without decoding, so the input must be pure ASCII; a signed char above 0x7F
// would turn into a unit such as 0xFFE9.
std::u16string WidenAscii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

template <class T>
std::string StreamNumber(T value, int precision, std::ios_base::fmtflags notation)
{
    std::ostringstream stream;
    // The classic locale guarantees "." as decimal point and no digit grouping, whatever global
    // locale the program has set.
    stream.imbue(std::locale::classic());
    stream.precision(precision);
    // Precision counts decimals in fixed and scientific notation but significant digits in general
    // notation, which empty flags select. With precision 2, 1234.5 gives "1234.50", "1.23e+03" and
    // "1.2e+03" respectively.
    stream.setf(notation, std::ios_base::floatfield);
    stream << value;
    return stream.str();
}

std::ios_base::fmtflags Notation(int notation)
{
    // The number must be the standard library's own flag value. Anything else, including both
    // flags combined, selects general notation.
    const auto flags = static_cast<std::ios_base::fmtflags>(notation);
    if (flags == std::ios_base::scientific || flags == std::ios_base::fixed)
        return flags;
    return std::ios_base::fmtflags{};
}

// The runtime library's single-byte functions see bytes above 0x7F as negative values.
unsigned char Upper(char ch)
{
    const auto b = static_cast<unsigned char>(ch);
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}

bool CharEquals(char a, char b, bool ignoreCase) { return ignoreCase ? Upper(a) == Upper(b) : a == b; }

std::string::size_type Find(const std::string& text, const std::string& part, bool ignoreCase)
{
    const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                [ignoreCase](char a, char b) { return CharEquals(a, b, ignoreCase); });
    // An empty part is found at position 0. In an empty text that position is also the end, so the
    // end alone does not mean "not found".
    return it == text.end() && !part.empty() ? std::string::npos : static_cast<std::size_t>(it - text.begin());
}

bool IsAsciiLetter(unsigned b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool IsAsciiDigit(unsigned b) { return b >= '0' && b <= '9'; }
// The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return,
// independent of the locale.
bool IsSpaceClass(unsigned b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

template <class S>
bool EndsWithNoCase(const S& text, const S& suffix)
{
    // A longer suffix would put the start of the comparison before the text. An empty suffix
    // matches every text.
    if (suffix.size() > text.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](auto a, auto b) {
                          auto up = [](auto c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
                          return up(a) == up(b);
                      });
}

template <class S>
void ReplaceAllT(S& text, const S& what, const S& with)
{
    // An empty search text matches at every position, so the loop below would not end.
    if (what.empty())
        return;
    // The search resumes behind the inserted text, so replacements are not searched again: "a" to
    // "aa" ends, and "aaa" with "aa" to "a" gives "aa".
    for (auto pos = text.find(what); pos != S::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

template <class S>
bool ReplaceSuffixT(S& text, const S& suffix, const S& replacement)
{
    // An empty suffix counts as matched, but the replacement is not appended.
    if (suffix.empty())
        return true;
    if (!EndsWithNoCase(text, suffix))
        return false;
    // The suffix is found regardless of ASCII case and the replacement goes in as given:
    // "Report.TXT" with ".txt" to ".pdf" becomes "Report.pdf".
    text = text.substr(0, text.size() - suffix.size()) + replacement;
    return true;
}

template <class S>
S NormalizePathSlashesT(S path, bool trailingSlash)
{
    while (!path.empty() && IsSpaceClass(static_cast<unsigned>(path.back())))
        path.pop_back();
    // An empty path stays empty even with trailingSlash, so it does not turn into the root "/";
    // the test also makes back() valid below.
    if (path.empty())
        return path;
    std::replace(path.begin(), path.end(), typename S::value_type('\\'), typename S::value_type('/'));
    const bool endsWithSlash = path.back() == '/';
    if (trailingSlash && !endsWithSlash)
        path.push_back('/');
    if (!trailingSlash && endsWithSlash)
        path.pop_back();
    return path;
}

template <class S>
S JoinPathT(const S& folder, const S& name)
{
    if (folder.empty())
        return name;
    // A folder that already ends with the name, ignoring ASCII case, is returned unchanged, so
    // joining twice adds nothing. An empty name leaves here too, without gaining a separator.
    if (EndsWithNoCase(folder, name))
        return folder;
    if (folder.back() == '/' || folder.back() == '\\')
        return folder + name;
    // The separator follows the folder's style: one backslash anywhere in it selects a backslash,
    // otherwise "/" is used.
    const typename S::value_type separator = folder.find('\\') != S::npos ? '\\' : '/';
    return folder + separator + name;
}

// strtol and friends on the text; nullopt when nothing was consumed or the value is out of range.
template <class T, class F>
bool ParseNumber(const std::string& text, F convert, T& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // The conversion functions set errno on a range error but do not clear it on success, so an
    // old ERANGE would reject a good number.
    errno = 0;
    value = convert(begin, &end);
    // Text after the number is accepted, so "12abc" gives 12. The value is written even on
    // failure; callers must use it only when this returns true.
    return end != begin && errno != ERANGE;
}

} // namespace

std::string ToString(double value, int precision) { return StreamNumber(value, precision, std::ios_base::fixed); }
std::u16string ToWString(double value, int precision) { return WidenAscii(ToString(value, precision)); }
// Widening to double is exact, so the float's own rounding shows at high precision: 0.1f with 10
// decimals gives "0.1000000015".
std::string ToString(float value, int precision) { return ToString(static_cast<double>(value), precision); }
std::u16string ToWString(float value, int precision) { return ToWString(static_cast<double>(value), precision); }

std::string ToString(double value, int precision, int notation)
{
    return StreamNumber(value, precision, Notation(notation));
}

std::u16string ToWString(double value, int precision, int notation)
{
    return WidenAscii(ToString(value, precision, notation));
}

std::string ToString(float value, int precision, int notation)
{
    return ToString(static_cast<double>(value), precision, notation);
}

std::u16string ToWString(float value, int precision, int notation)
{
    return ToWString(static_cast<double>(value), precision, notation);
}

std::string IntToString(std::int32_t value) { return std::to_string(value); }
std::u16string IntToWString(std::int32_t value) { return WidenAscii(IntToString(value)); }
std::string IntToString(std::int64_t value) { return std::to_string(value); }
std::u16string IntToWString(std::int64_t value) { return WidenAscii(IntToString(value)); }

std::int32_t StringToInt(const std::string& text, std::int32_t fallback)
{
    long long value = 0;
    if (!ParseNumber(text, [](const char* s, char** e) { return std::strtoll(s, e, 10); }, value))
        return fallback;
    // Parsing in 64 bits makes the overflow visible: "3000000000" parses well but exceeds
    // 2147483647, so the fallback is returned instead of a cut value.
    if (value < INT32_MIN || value > INT32_MAX)
        return fallback;
    return static_cast<std::int32_t>(value);
}

std::int32_t StringToInt(const std::u16string& text, std::int32_t fallback)
{
    // A non-ASCII digit has become DEL and ends the number; at the start of the text it leads to
    // the fallback.
    return StringToInt(AsciiOf(text), fallback);
}

std::int64_t StringToInt64(const std::string& text, std::int64_t fallback)
{
    long long value = 0;
    // There is no wider type to check against here, so overflow shows only through ERANGE:
    // "9223372036854775808" gives the fallback.
    if (!ParseNumber(text, [](const char* s, char** e) { return std::strtoll(s, e, 10); }, value))
        return fallback;
    return value;
}

std::int64_t StringToInt64(const std::u16string& text, std::int64_t fallback)
{
    return StringToInt64(AsciiOf(text), fallback);
}

double StringToDouble(const std::string& text, double fallback)
{
    double value = 0;
    // strtod also takes exponents, so "1e3" gives 1000, and it expects the decimal point of the
    // current C locale.
    if (!ParseNumber(text, [](const char* s, char** e) { return std::strtod(s, e); }, value))
        return fallback;
    return value;
}

double StringToDouble(const std::u16string& text, double fallback) { return StringToDouble(AsciiOf(text), fallback); }

std::int32_t ExtractNumber(const std::string& text, std::int32_t fallback)
{
    // The whole-text match of ".*?([0-9]+)[^0-9]*": the last run of digits,
    // provided no line end stands before it (the wildcard does not cross one).
    const auto last = text.find_last_of("0123456789");
    if (last == std::string::npos)
        return fallback;
    // Searching backwards from the last digit finds the character before its run. In "ab12cd345ef"
    // the last digit is at 8 and the character before the run at 5, so positions 6 to 8 give 345.
    // A minus sign is not part of the run.
    const auto before = text.find_last_not_of("0123456789", last);
    const auto first = before == std::string::npos ? 0 : before + 1;
    // Without a line end the search gives npos, the largest value, so the test is false. Line ends
    // behind the number do no harm.
    if (text.find_first_of("\r\n") < first)
        return fallback;
    return StringToInt(text.substr(first, last - first + 1), fallback);
}

std::int32_t ExtractNumber(const std::u16string& text, std::int32_t fallback)
{
    return ExtractNumber(AsciiOf(text), fallback);
}

std::string Left(const std::string& text, std::size_t count)
{
    return count < text.size() ? text.substr(0, count) : text;
}

std::string Right(const std::string& text, std::size_t count)
{
    return count < text.size() ? text.substr(text.size() - count) : text;
}

std::string Mid(const std::string& text, std::size_t position, std::size_t count)
{
    // The test comes first because substr throws for a position beyond the end; a count that
    // reaches too far is cut by substr itself.
    return position < text.size() ? text.substr(position, count) : std::string();
}

std::string Mid(const std::string& text, std::size_t position)
{
    return position < text.size() ? text.substr(position) : std::string();
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

std::string FormatStringV(const char* format, va_list args)
{
    // Formatting runs twice, first to measure and then to write, and each run uses up its argument
    // list. Both therefore work on a copy, which also leaves the caller's list unread.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length is a formatting error; it gives an empty text just as an empty result
    // does.
    if (length <= 0)
        return {};
    // The extra byte takes the terminator that vsnprintf writes; the resize below removes it
    // again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    va_list again;
    va_copy(again, args);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

bool StringEquals(const std::string& a, const std::string& b, bool ignoreCase)
{
    // This form of std::equal does not check the end of b, so equal sizes are required before it
    // runs.
    if (a.size() != b.size())
        return false;
    return std::equal(a.begin(), a.end(), b.begin(), [ignoreCase](char x, char y) { return CharEquals(x, y, ignoreCase); });
}

bool StringEqualsStripped(const std::string& a, const std::string& b, bool ignoreCase, bool ignoreSpace,
                          bool ignorePunctuation)
{
    // Takes the global locale as it is at the first call; later changes are not seen. It must
    // outlive the facet reference, which belongs to it.
    static const std::locale locale;
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    auto strip = [&](std::string s) {
        if (ignoreSpace)
            std::erase_if(s, [&](char c) { return ctype.is(std::ctype_base::space, c); });
        if (ignorePunctuation)
            std::erase_if(s, [&](char c) { return ctype.is(std::ctype_base::punct, c); });
        return s;
    };
    // Both sides are stripped as copies before comparing: with all three options "A-1 b" and "a1B"
    // are equal.
    return StringEquals(strip(a), strip(b), ignoreCase);
}

bool EqualsOrPair(const std::string& a, const std::string& b, const std::string& x, const std::string& y,
                  bool ignoreCase)
{
    // Empty texts do not match anything here, not even each other.
    if (a.empty() || b.empty())
        return false;
    // True when a and b are equal, or when they are x and y in either order: "colour" and "color"
    // match the pair "color", "colour".
    return StringEquals(a, b, ignoreCase) || (StringEquals(a, x, ignoreCase) && StringEquals(b, y, ignoreCase)) ||
           (StringEquals(a, y, ignoreCase) && StringEquals(b, x, ignoreCase));
}

bool Contains(const std::string& text, const std::string& part, bool ignoreCase)
{
    return Find(text, part, ignoreCase) != std::string::npos;
}

bool ContainsStrings(const std::string& text, const std::vector<std::string>& parts, bool all, bool ignoreCase)
{
    auto contained = [&](const std::string& part) { return Contains(text, part, ignoreCase); };
    // With an empty list "all" gives true and "any" gives false.
    return all ? std::all_of(parts.begin(), parts.end(), contained) : std::any_of(parts.begin(), parts.end(), contained);
}

bool StartsWith(const std::string& text, const std::string& prefix, bool ignoreCase)
{
    // Keeps the comparison from reading past the end of a shorter text. An empty prefix matches
    // every text.
    if (prefix.size() > text.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [ignoreCase](char a, char b) { return CharEquals(a, b, ignoreCase); });
}

bool StartsWithAny(const std::string& text, const std::vector<std::string>& prefixes, bool ignoreCase)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& p) { return StartsWith(text, p, ignoreCase); });
}

bool EndsWith(const std::string& text, const std::string& suffix, bool ignoreCase)
{
    // Without this test the start position would lie before the text.
    if (suffix.size() > text.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [ignoreCase](char a, char b) { return CharEquals(a, b, ignoreCase); });
}

bool EndsWithAny(const std::string& text, const std::vector<std::string>& suffixes, bool ignoreCase)
{
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const std::string& s) { return EndsWith(text, s, ignoreCase); });
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) { ReplaceAllT(text, what, with); }

void ReplaceAll(std::u16string& text, const std::u16string& what, const std::u16string& with)
{
    ReplaceAllT(text, what, with);
}

bool ReplaceSuffix(std::string& text, const std::string& suffix, const std::string& replacement)
{
    return ReplaceSuffixT(text, suffix, replacement);
}

bool ReplaceSuffix(std::u16string& text, const std::u16string& suffix, const std::u16string& replacement)
{
    return ReplaceSuffixT(text, suffix, replacement);
}

std::string NormalizePathSlashes(const std::string& path, bool trailingSlash)
{
    return NormalizePathSlashesT(path, trailingSlash);
}

std::u16string NormalizePathSlashes(const std::u16string& path, bool trailingSlash)
{
    return NormalizePathSlashesT(path, trailingSlash);
}

std::string JoinPath(const std::string& folder, const std::string& name) { return JoinPathT(folder, name); }

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) { return JoinPathT(folder, name); }

std::string ToLower(const std::string& text)
{
    std::string out(text);
    // Bytes of multi-byte UTF-8 characters lie outside A-Z and stay as they are.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::u16string ToLower(const std::u16string& text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

std::string ToTitleCase(const std::string& text, const std::locale& locale)
{
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    std::string out(text);
    bool startOfWord = true;
    for (char& c : out) {
        c = startOfWord ? ctype.toupper(c) : ctype.tolower(c);
        // Only white space starts a new word, so "o'neil-smith JONES" becomes "O'neil-smith Jones"
        // in the classic locale.
        startOfWord = ctype.is(std::ctype_base::space, c);
    }
    return out;
}

bool IsPrintableAscii(const std::string& text)
{
    // An empty text passes. Bytes above 0x7F fail either way: as signed char they are below 0x20,
    // as unsigned char above 0x7E.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool IsPrintableAscii(const std::u16string& text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x20 && c <= 0x7E; });
}

std::string SeparateLettersAndDigits(const std::string& text)
{
    enum class Kind { Other, Letter, Digit };
    std::string out;
    // At most one space goes before each character, so twice the size is enough.
    out.reserve(text.size() * 2);
    Kind previous = Kind::Other;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const Kind kind = IsAsciiLetter(b) ? Kind::Letter : IsAsciiDigit(b) ? Kind::Digit : Kind::Other;
        // A space goes only where a letter and a digit touch: "A4b 12" becomes "A 4 b 12". Any
        // other character, including a UTF-8 byte, separates them already.
        if ((previous == Kind::Letter && kind == Kind::Digit) || (previous == Kind::Digit && kind == Kind::Letter))
            out.push_back(' ');
        out.push_back(c);
        previous = kind;
    }
    return out;
}

std::vector<std::string> SplitWords(const std::string& text)
{
    const std::string separated = SeparateLettersAndDigits(text);
    // Starting with one word means the result is never empty: an empty text gives one empty word.
    // Adjacent separators give empty words too, so "Mk2--a" gives "Mk", "2", "" and "a".
    std::vector<std::string> words(1);
    for (char c : separated) {
        if (c == ' ' || c == '_' || c == '-')
            words.emplace_back();
        else
            words.back().push_back(c);
    }
    return words;
}

std::string ToUtf8(const std::u16string& text) { return Utf16ToUtf8(text); }

std::u16string FromUtf8(const std::string& text) { return Utf8ToUtf16(text); }

namespace {

// One conversion of a wide format: flags, width, precision, length and letter.
struct WideSpec {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string length;
    char conversion = 0;
};

void Pad(std::u16string& out, const std::u16string& field, const WideSpec& conv)
{
    // The width is a minimum counted in UTF-16 units; a longer field is appended uncut.
    const std::size_t width = conv.width > 0 ? static_cast<std::size_t>(conv.width) : 0;
    const std::size_t fill = field.size() < width ? width - field.size() : 0;
    const bool left = conv.flags.find('-') != std::string::npos;
    if (!left)
        out.append(fill, u' ');
    out += field;
    if (left)
        out.append(fill, u' ');
}

// Formats one numeric conversion through the byte printf; numeric text is ASCII.
template <class T>
void AppendNumber(std::u16string& out, const WideSpec& conv, const std::string& length, T value)
{
    // Rebuilds the conversion with any "*" already replaced by its number: "%*d" with width -6
    // arrives as flag "-" and width 6 and gives "%-6d". T must match length and letter, since the
    // value passes through variable arguments unchecked. The byte printf does the padding, so Pad
    // is not needed.
    std::string format = "%" + conv.flags;
    if (conv.width >= 0)
        format += std::to_string(conv.width);
    if (conv.precision >= 0)
        format += "." + std::to_string(conv.precision);
    format += length;
    format += conv.conversion;
    out += WidenAscii(FormatString(format.c_str(), value));
}

int ReadCount(const char16_t*& p, va_list& args)
{
    // A "*" takes its number from the shared argument list, so width, precision and value must be
    // read in that order. Without digits the result is 0, which makes "%.f" a precision of 0.
    if (*p == u'*') {
        ++p;
        return va_arg(args, int);
    }
    int n = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        n = n * 10 + (*p - u'0');
    return n;
}

// strchr would also find the terminator, so 0 is excluded. The limit of 0x80 prevents narrowing
// from turning U+0164 into 'd'.
bool IsIn(char16_t c, const char* set) { return c != 0 && c < 0x80 && std::strchr(set, static_cast<char>(c)); }

// Parses the conv after "%"; p is left on the conversion letter.
WideSpec ParseWideSpec(const char16_t*& p, va_list& args)
{
    WideSpec conv;
    // Flags are read before the width, so in "%05d" the 0 is a flag and the width is 5.
    for (; IsIn(*p, "-+ #0"); ++p)
        conv.flags.push_back(static_cast<char>(*p));
    if (*p == u'*' || (*p >= u'0' && *p <= u'9')) {
        conv.width = ReadCount(p, args);
        // As in printf, a negative width from "*" means left alignment with the absolute width.
        if (conv.width < 0) {
            conv.flags.push_back('-');
            conv.width = -conv.width;
        }
    }
    if (*p == u'.') {
        ++p;
        conv.precision = std::max(ReadCount(p, args), 0);
    }
    // Digits are accepted for lengths such as "I64"; width and precision have been read by now.
    for (; IsIn(*p, "hlLqjztI0123456789"); ++p)
        conv.length.push_back(static_cast<char>(*p));
    conv.conversion = IsIn(*p, "diouxXeEfFgGaAcCsSpn%") ? static_cast<char>(*p) : 0;
    return conv;
}

void AppendInteger(std::u16string& out, const WideSpec& conv, va_list& args)
{
    const std::string& l = conv.length;
    const bool isSigned = conv.conversion == 'd' || conv.conversion == 'i';
    // The argument must be read with the type the caller passed, or the ones after it go wrong.
    // "I64" and "q" are handed on as "ll", which the byte printf understands.
    if (l == "ll" || l == "I64" || l == "q")
        isSigned ? AppendNumber(out, conv, "ll", va_arg(args, long long))
                 : AppendNumber(out, conv, "ll", va_arg(args, unsigned long long));
    else if (l == "l")
        isSigned ? AppendNumber(out, conv, "l", va_arg(args, long)) : AppendNumber(out, conv, "l", va_arg(args, unsigned long));
    else if (l == "z" || l == "I")
        AppendNumber(out, conv, "z", va_arg(args, std::size_t));
    else if (l == "j")
        AppendNumber(out, conv, "j", va_arg(args, std::intmax_t));
    else if (l == "t")
        AppendNumber(out, conv, "t", va_arg(args, std::ptrdiff_t));
    else
        isSigned ? AppendNumber(out, conv, "", va_arg(args, int)) : AppendNumber(out, conv, "", va_arg(args, unsigned));
}

// Wide functions read %s and %c as wide; %hs, %S, %hc and %C as narrow (ANSI) text.
void AppendText(std::u16string& out, const WideSpec& conv, va_list& args)
{
    const bool narrow = conv.length == "h" || conv.conversion == 'S' || conv.conversion == 'C';
    std::u16string field;
    if (conv.conversion == 'c' || conv.conversion == 'C') {
        // Characters are promoted to int when passed as variable arguments, so both kinds are read
        // as int.
        const int ch = va_arg(args, int);
        field = narrow ? NarrowToWide(std::string(1, static_cast<char>(ch))) : std::u16string(1, static_cast<char16_t>(ch));
    } else if (narrow) {
        const char* s = va_arg(args, const char*);
        // A null pointer prints as "(null)" and is then cut and padded like other text. A real
        // text must be terminated even when a precision is given, because it is read to its end
        // first.
        field = s ? NarrowToWide(s) : u"(null)";
    } else {
        const char16_t* s = va_arg(args, const char16_t*);
        field = s ? std::u16string(s) : u"(null)";
    }
    // Precision limits text but not single characters, and counts UTF-16 units after conversion.
    // The cut precedes the padding: "%5.3s" with "abcdef" gives two spaces and "abc".
    if (conv.precision >= 0 && conv.conversion != 'c' && conv.conversion != 'C' &&
        field.size() > static_cast<std::size_t>(conv.precision))
        field.resize(static_cast<std::size_t>(conv.precision));
    Pad(out, field, conv);
}

} // namespace

std::u16string FormatWString(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string text = FormatWStringV(format, args);
    va_end(args);
    return text;
}

std::u16string FormatWStringV(const char16_t* format, va_list args)
{
    va_list copy;
    // The helpers take va_list by reference to advance one common position. Where va_list is an
    // array type a parameter has decayed to a pointer and would not bind, so a local copy is
    // needed; it also leaves the caller's list unread.
    va_copy(copy, args);
    std::u16string out;
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        // Remembers the "%" so that an unsupported conversion can be copied out whole; the helper
        // then moves p to the letter.
        const char16_t* start = p++;
        const WideSpec conv = ParseWideSpec(p, copy);
        switch (conv.conversion) {
        case '%':
            out.push_back(u'%');
            break;
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
            AppendInteger(out, conv, copy);
            break;
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            // A float argument arrives as double, so only "L" needs another type.
            conv.length == "L" ? AppendNumber(out, conv, "L", va_arg(copy, long double))
                               : AppendNumber(out, conv, "", va_arg(copy, double));
            break;
        case 'p':
            AppendNumber(out, conv, "", va_arg(copy, void*));
            break;
        case 'c': case 'C': case 's': case 'S':
            AppendText(out, conv, copy);
            break;
        case 'n':
            // The pointer is still taken from the list, so that the following conversions get
            // their own arguments.
            va_arg(copy, void*); // never written through
            break;
        default: // an unknown or unfinished conversion is kept as text
            // The format ended inside a conversion, as in "100%". The loop's ++p would step over
            // the terminator, so the rest is copied and the function returns here.
            if (!*p) {
                out.append(start, p);
                va_end(copy);
                return out;
            }
            // Includes the unsupported letter, since the loop moves past it next: "%y" stays "%y".
            out.append(start, p + 1);
            break;
        }
    }
    va_end(copy);
    return out;
}
