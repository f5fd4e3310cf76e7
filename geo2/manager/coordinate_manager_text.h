#pragma once
// Name comparisons shared by the coordinate manager's sources. Datum names
// compare without regard to case through the global locale's ctype<char>, the
// way names were always compared, rather than by an ASCII-only rule.
#include "core/string_utils.h"

#include <algorithm>
#include <locale>
#include <string>
#include <vector>

namespace Vyk::geo2::coordinate_manager_text {

// Both texts lowered byte by byte by the global locale, then compared.
// Never fails.
inline bool same_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    const std::locale global;
    const auto& ctype = std::use_facet<std::ctype<char>>(global);
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ctype.tolower(a[i]) != ctype.tolower(b[i]))
            return false;
    }
    return true;
}

// The words of a name without the empty ones: an empty word would be found in
// every name. Throws only std::bad_alloc.
inline std::vector<std::string> name_words(const std::string& name)
{
    std::vector<std::string> words = SplitWords(name);
    std::erase_if(words, [](const std::string& w) { return w.empty(); });
    return words;
}

// Every non-empty word occurs in the text, case ignored; false when no word
// is left. Throws only std::bad_alloc.
inline bool contains_all_words(const std::string& text, const std::vector<std::string>& words)
{
    const bool has_empty = std::any_of(words.begin(), words.end(), [](const std::string& w) { return w.empty(); });
    if (!has_empty)
        return !words.empty() && ContainsStrings(text, words, true, true);
    std::vector<std::string> kept;
    for (const std::string& w : words) {
        if (!w.empty())
            kept.push_back(w);
    }
    return !kept.empty() && ContainsStrings(text, kept, true, true);
}

} // namespace Vyk::geo2::coordinate_manager_text
