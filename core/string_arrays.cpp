/*
 * Splits texts into string arrays, picks unused names, copies between array types, sorts texts
 * with their item data and gathers font names. The functions share no state: results go into the
 * caller's array or target, or are returned. Splitting, sorting and the copy into a CStringArray
 * empty the destination before refilling it, whereas the font callbacks append, so names pile up
 * over a whole enumeration.
 */
#include "core/string_arrays.h"

#include "core/unicode.h"

#include <algorithm>
#include <cstring>
#include <set>

int SplitString(const char* text, CStringArray& out, char separator, bool skipEmpty)
{
    out.RemoveAll();
    if (!text || !*text)
        return 0;
    const char* start = text;
    for (;;) {
        // A zero separator must not reach strchr, which would find the terminator and let the loop
        // run past the text; the whole text becomes one field instead. With ',' the text "a,,b,"
        // gives "a", "", "b" and "", or just "a" and "b" with skipEmpty.
        const char* end = separator ? std::strchr(start, separator) : nullptr;
        const CString field(start, static_cast<int>(end ? end - start : static_cast<std::ptrdiff_t>(std::strlen(start))));
        if (!skipEmpty || !field.IsEmpty())
            out.Add(field);
        if (!end)
            break;
        start = end + 1;
    }
    return static_cast<int>(out.GetSize());
}

int SplitStringAny(const char* text, CStringArray& out, const char* separators, bool keepEmpty, bool trim)
{
    out.RemoveAll();
    CString rest(text);
    if (trim)
        rest.Trim();
    if (rest.IsEmpty())
        return 0;
    if (!separators || !*separators) {
        out.Add(rest);
        return 1;
    }
    // The added separator closes the last field, so the loop needs no special case for it. With
    // ";," the text "a;b" becomes "a;b;", and the match at the final position, 3, ends the loop
    // after "b".
    rest += separators[0];
    for (;;) {
        const int at = rest.FindOneOf(separators);
        const CString field = rest.Left(at);
        if (keepEmpty || !field.IsEmpty())
            out.Add(field);
        if (at == rest.GetLength() - 1)
            break;
        rest = rest.Mid(at + 1);
        if (trim)
            rest.TrimLeft();
    }
    return static_cast<int>(out.GetSize());
}

int CompareStringsNoCase(const CString* a, const CString* b) { return a->CompareNoCase(*b); }

CString MakeUniqueName(const CStringArray& names, bool caseSensitive, const CString& base)
{
    // The name is taken by value, so upper-casing changes only the key and never the caller's text
    // or the result.
    auto key = [caseSensitive](CString name) { return caseSensitive ? name : name.MakeUpper(); };
    std::set<CString> taken;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        taken.insert(key(names[i]));
    CString candidate = base;
    // Each try starts again from base, so numbers do not pile up: with "Item" and "Item1" taken,
    // base "Item" gives "Item2".
    for (int n = 1; taken.count(key(candidate)); ++n)
        candidate.Format("%s%d", base.GetString(), n);
    return candidate;
}

std::vector<std::string> StringArrayToVector(const CStringArray& array)
{
    std::vector<std::string> vector;
    vector.reserve(static_cast<std::size_t>(array.GetSize()));
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        vector.push_back(array[i].Str());
    return vector;
}

void VectorToStringArray(const std::vector<std::string>& vector, CStringArray& array)
{
    array.RemoveAll();
    for (const std::string& s : vector)
        array.Add(CString(s));
}

namespace {
// Byte order of UTF-8 texts, A-Z folded to a-z when asked.
bool SortedTextLess(const std::string& a, const std::string& b, bool ignoreCase)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned values put bytes above 0x7F after ASCII whether or not char is signed.
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (ignoreCase) {
            if (x >= 'A' && x <= 'Z')
                x = static_cast<unsigned char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z')
                y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}
} // namespace

void SortStringsWithData(CStringArray& texts, CDWordArray& data, bool keepFirst, bool ignoreCase)
{
    const int count = static_cast<int>(texts.GetSize());
    if (count != static_cast<int>(data.GetSize()) || count <= 1)
        return;
    // Text and value move as one pair, which keeps each value with its text. Converting here
    // spares the comparison a conversion per call.
    std::vector<std::pair<std::string, DWORD>> pairs;
    pairs.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        pairs.emplace_back(AnsiToUtf8(texts[i]), data[i]);
    // The count is at least 2 here, so skipping one entry stays within the list.
    const auto first = pairs.begin() + (keepFirst ? 1 : 0);
    std::stable_sort(first, pairs.end(), [ignoreCase](const auto& a, const auto& b) {
        return SortedTextLess(a.first, b.first, ignoreCase);
    });
    texts.RemoveAll();
    data.RemoveAll();
    for (const auto& [text, value] : pairs) {
        texts.Add(Utf8ToAnsi(text));
        data.Add(value);
    }
}

bool CollectFontFaceName(const CString& faceName, DWORD fontType, FontCollectionTarget& target)
{
    // With a mask of 4, type 6 is refused because bit 2 lies outside it; type 0 passes with any
    // mask.
    if ((fontType & ~target.fontTypes) == 0)
        target.names.Add(faceName);
    return true;
}

bool CollectFontFullName(const CString& fullName, DWORD fontType, FontCollectionTarget& target)
{
    return CollectFontFaceName(fullName, fontType, target);
}
