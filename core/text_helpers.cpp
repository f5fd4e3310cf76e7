/*
 * Cuts, counts, compares and pads short texts without keeping state between calls. Positions come
 * from Find, whose negative result for a missing character decides the early returns, and the
 * pieces are then taken with Mid, Left and Right. The split at one separator hands its work to the
 * split over a set. CompareNoCase folds case byte by byte through UpperAscii, whereas FindNoCase
 * lowers copies of both texts.
 */
#include "core/text_helpers.h"

#include <algorithm>

namespace {

char UpperAscii(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

} // namespace

CString ExtractBetween(const CString& text, char open, char close)
{
    const int a = text.Find(open);
    const int b = text.Find(close);
    // A missing close makes the length negative, and the same character for open and close makes
    // it -1, so both end here like adjacent delimiters.
    if (a < 0 || b - a - 1 <= 0)
        return {};
    return text.Mid(a + 1, b - a - 1);
}

CString GetDelimitedField(const CString& text, int n, char separator)
{
    if (n < 0)
        return {};
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const int next = text.Find(separator, start);
        if (next < 0)
            return {};
        // For "a,b,c" and field 1, start moves to 2 and the next separator is at 3, which gives
        // "b".
        start = next + 1;
    }
    const int end = text.Find(separator, start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

int CountChar(const CString& text, char ch) { return CountChar(text.Str(), ch); }

int CountChar(const std::string& text, char ch) { return static_cast<int>(std::count(text.begin(), text.end(), ch)); }

std::vector<std::string> SplitStdString(const std::string& text, char separator)
{
    return SplitStdStringAny(text, std::string(1, separator));
}

std::vector<std::string> SplitStdStringAny(const std::string& text, const std::string& separators)
{
    std::vector<std::string> fields;
    if (text.empty())
        return fields;
    std::size_t start = 0;
    // Without separators the loop is skipped and the whole text is one field. A trailing separator
    // leaves an empty last field: "a," gives "a" and "".
    for (std::size_t end; !separators.empty() && (end = text.find_first_of(separators, start)) != std::string::npos;
         start = end + 1)
        fields.push_back(text.substr(start, end - start));
    fields.push_back(text.substr(start));
    return fields;
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes above 0x7F are negative to the runtime's classification and sort first.
        const auto x = static_cast<signed char>(UpperAscii(a[i]));
        const auto y = static_cast<signed char>(UpperAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int FindNoCase(const CString& text, const CString& sought)
{
    CString t(text), s(sought);
    return t.MakeLower().Find(s.MakeLower().GetString());
}

CString FitText(const CString& text, int width, bool cut, bool rightAlign)
{
    if (!cut && text.GetLength() >= width)
        return text;
    if (width <= 0)
        return {};
    const CString pad(' ', width);
    if (rightAlign) {
        const CString padded = pad + text;
        return padded.Right(width);
    }
    const CString padded = text + pad;
    return padded.Left(width);
}

CString ShortenText(const char* text, int maxLength)
{
    // One character beyond the limit is kept so that a word ending exactly there survives: "one
    // two three" with 7 starts as "one two " and loses just the space.
    CString t = CString(text).Left(maxLength + 1);
    while (t.GetLength() > maxLength) {
        const int space = t.ReverseFind(' ');
        if (space <= 0)
            break;
        t = t.Left(space);
    }
    if (t.GetLength() > maxLength)
        t = t.Left(maxLength);
    return t;
}
