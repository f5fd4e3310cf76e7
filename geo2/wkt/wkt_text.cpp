/*
 * Answers yes-or-no questions about WKT by searching the raw text without parsing it, so a word
 * inside a quoted name counts like a keyword. The rest boils a CRS down to a short key: the writer
 * fills a tree from a manager, the tree loses its names and is printed compactly, and that text is
 * hashed. Renaming such a node therefore leaves the key unchanged.
 */
#include "geo2/wkt/wkt_text.h"

#include "geo2/wkt/wkt_writer.h"

#include "core/md5.h"
#include "core/string_utils.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace Vyk::geo2::wkt {

namespace {

bool contains_any(const std::string& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (Contains(text, word, true))
            return true;
    }
    return false;
}

bool is_ascii_alnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool is_time_dependent(const std::string& text)
{
    return contains_any(text, {"time_dependent_coordinate_frame", "time_dependent_position_vector"});
}

bool is_planar_crs(const std::string& text)
{
    // PROJCS is also found inside a COMPD_CS, so a projected CRS with a height part counts as
    // planar too.
    return contains_any(text, {"FITTED_CS", "PROJCS", "LOCAL_CS"});
}

bool is_height_model(const std::string& text)
{
    return contains_any(text, {"Geoid_Height_Model", "Height_Correction_Model"});
}

bool is_grid_shift(const std::string& text)
{
    return contains_any(text, {"ntv2", "nadcon", "grid_shift", "Horizontal_Offset_Model"});
}

bool has_towgs84(const std::string& text)
{
    return contains_any(text, {"TOWGS84"});
}

std::string quoted_words_identifier(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    bool in_quotes = false;
    bool in_word = false;
    bool separator = false;
    for (const char c : text) {
        if (c == '"' || c == '\'')
            in_quotes = !in_quotes;
        if (in_quotes && is_ascii_alnum(c)) {
            // The underscore waits for the next kept character, so none ends up at either end:
            // "WGS 84 / UTM" gives WGS_84_UTM, the slash and its two spaces making one gap.
            if (separator) {
                result += '_';
                separator = false;
            }
            result += c;
            in_word = true;
        } else if (in_word) {
            in_word = false;
            separator = true;
        }
    }
    return result;
}

std::string md5_hex(const std::string& text)
{
    const Md5Digest digest = md5_digest(text);
    std::string hex;
    hex.reserve(32);
    // Two digits and the terminating null; sixteen digest bytes make the 32 characters reserved.
    char pair[3];
    for (const std::uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(byte));
        hex += pair;
    }
    return hex;
}

std::string fingerprint(wkt_object tree)
{
    tree.clear_names();
    return md5_hex(tree.to_string(false));
}

std::string crs_fingerprint(coordinate_manager& manager)
{
    wkt_writer writer(0);
    writer.set_precision(0);
    wkt_object tree;
    if (!writer.build(manager, tree, false))
        return {};
    return fingerprint(std::move(tree));
}

} // namespace Vyk::geo2::wkt
