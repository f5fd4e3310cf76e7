// Identifiers made of dataset names, the naming styles of generated names and
// small text helpers.
#include "geo2/epsg/epsg_manager.h"

#include <sqlite3.h>

#include <charconv>

namespace Vyk::geo2::epsg_db {

namespace {

// ASCII only: after the replacement step no other letters remain, and the
// process locale must not change what a name becomes.
char ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes of UTF-8 letters outside ASCII fail every range, so make_identifier turns a two-byte
// letter into two "_", later collapsed into one.
bool is_identifier_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+';
}

// Expects the parts to be separated by single "_", as make_identifier leaves them. A style without
// a case of its own changes nothing.
void apply_case(std::string& text, std::int32_t style)
{
    switch (style) {
    case 1:
        for (char& c : text)
            c = ascii_upper(c);
        break;
    case 2:
        for (char& c : text)
            c = ascii_lower(c);
        break;
    case 4: {
        // Title style: parts of up to 3 characters are raised whole ("NAD",
        // "OF"), longer parts only in their first character.
        for (char& c : text)
            c = ascii_lower(c);
        std::size_t begin = 0;
        // The bound includes the size, so text ending in "_" yields one empty last part, which
        // changes nothing and ends the loop.
        while (begin <= text.size()) {
            std::size_t end = text.find('_', begin);
            if (end == std::string::npos)
                end = text.size();
            // "nad_1983_zone" becomes "NAD_1983_Zone": three characters are raised whole, four
            // only at the start, where a digit stays as it is.
            if (end - begin > 3) {
                text[begin] = ascii_upper(text[begin]);
            } else {
                for (std::size_t i = begin; i < end; ++i)
                    text[i] = ascii_upper(text[i]);
            }
            begin = end + 1;
        }
        break;
    }
    default: break;
    }
}

} // namespace

bool make_identifier(const std::string& prefix, std::string& name, std::int32_t style)
{
    // Leaves before the prefix is added, so an empty name never turns into a bare prefix.
    if (name.empty())
        return false;
    for (char& c : name) {
        if (!is_identifier_char(c))
            c = '_';
    }
    // Has to follow the replacement, which creates the runs: "WGS 84 / UTM zone 33N" first becomes
    // "WGS_84___UTM_zone_33N" and then "WGS_84_UTM_zone_33N".
    collapse_repeats(name, '_');
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    apply_case(name, style);
    // The prefix goes in last, so neither the trimming nor the case style touches it.
    name.insert(0, prefix);
    return true;
}

bool to_identifier(std::string& name, std::int32_t style)
{
    return make_identifier({}, name, style);
}

std::string identifier_of(const std::string& name, std::int32_t style)
{
    std::string result = name;
    make_identifier({}, result, style);
    return result;
}

// An empty name gives an empty result without the prefix, since make_identifier then leaves the
// copy alone.
std::string prefixed_identifier_of(const std::string& prefix, const std::string& name, std::int32_t style)
{
    std::string result = name;
    make_identifier(prefix, result, style);
    return result;
}

std::string column_identifier(sqlite3_stmt* statement, int column, std::int32_t make, std::int32_t style,
                              const std::string& prefix)
{
    std::string text = column_text(statement, column);
    // Any other value of make returns the stored text unchanged, without prefix or case style. A
    // NULL column stays empty either way.
    if (make == 1)
        make_identifier(prefix, text, style);
    return text;
}

bool has_substring(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool is_crs_node(const const_wkt_object_interface& node)
{
    for (const char* keyword : {"COMPD_CS", "FITTED_CS", "GEOCCS", "GEOGCS", "PROJCS"}) {
        if (node.has_keyword(keyword))
            return true;
    }
    return false;
}

// Works in place: out never runs ahead of in, so no character is overwritten before it has been
// read.
void collapse_repeats(std::string& text, char c)
{
    std::string::size_type out = 0;
    for (std::string::size_type in = 0; in < text.size(); ++in) {
        // Compares with the last character kept, not the last one read, so "a___b" shrinks to
        // "a_b" in one pass.
        if (out > 0 && text[in] == c && text[out - 1] == c)
            continue;
        text[out++] = text[in];
    }
    text.resize(out);
}

// Answers true also for codes that belong to no known method, as it only checks for absence from
// the list.
bool is_non_grid_method(code_t method_code)
{
    return !has_method(grid_shift_methods, method_code);
}

void epsg_manager::set_naming_style(std::int32_t style)
{
    // Recorded before the switch, so an unknown style is remembered while prefixes and case remain
    // those of the style set before.
    naming_style_ = style;
    switch (style) {
    case 0:
        geographic_prefix_.clear();
        projected_prefix_.clear();
        vertical_prefix_.clear();
        compound_prefix_.clear();
        datum_prefix_.clear();
        name_case_ = 0;
        break;
    case 1:
        geographic_prefix_ = "GG_";
        projected_prefix_ = "GP_";
        vertical_prefix_ = "GV_";
        compound_prefix_ = "GC_";
        datum_prefix_ = "GD_";
        name_case_ = 0;
        break;
    case 2:
        geographic_prefix_ = "GCS_";
        projected_prefix_.clear();
        vertical_prefix_.clear();
        compound_prefix_.clear();
        datum_prefix_ = "D_";
        // The title style of apply_case.
        name_case_ = 4;
        break;
    default: break;
    }
}

std::string epsg_manager::number_text(double value)
{
    // std::to_chars in general form with precision 6 is printf's "%g" in the C
    // locale; snprintf would follow the process locale (a decimal comma).
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    // to_chars writes no terminating zero, so the end pointer gives the length. Six significant
    // digits fit easily, and 1234567 comes out as "1.23457e+06".
    return std::string(buffer, result.ptr);
}

} // namespace Vyk::geo2::epsg_db
