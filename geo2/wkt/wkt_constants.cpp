/*
 * Answers whether a projection name, a catalogue line or a method code belongs to the fixed sets
 * in the header.
 */
#include "geo2/wkt/wkt_constants.h"

namespace Vyk::geo2::wkt {

bool is_catalogue_projection_name(std::string_view name)
{
    for (std::string_view whole : projection_names)
        if (name == whole)
            return true;
    // A bare "Transverse Mercator" matches neither list; it needs one of the listed endings.
    for (std::string_view part : projection_name_parts)
        if (name.find(part) != std::string_view::npos)
            return true;
    return false;
}

bool is_catalogue_definition_line(std::string_view line)
{
    const std::size_t bracket = line.find('[');
    if (bracket == std::string_view::npos)
        return false;
    std::string_view head = line.substr(0, bracket);
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const std::size_t first = head.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return false;
    // A non-blank is known to exist here, so the backward search cannot fail. For "  PROJCS ["
    // first is 2 and the last non-blank is 7, giving length 6.
    head = head.substr(first, head.find_last_not_of(blanks) - first + 1);
    for (std::string_view keyword : wkt1_keywords)
        if (head == keyword)
            return true;
    return false;
}

bool search_accepts_method(int search_kind, std::int64_t method_code)
{
    switch (search_kind) {
    case 0: return contains_code(parametric_methods, method_code);
    case 1: return contains_code(parametric_and_grid_methods, method_code);
    case 2: return contains_code(helmert_methods, method_code);
    default: return false;
    }
}

} // namespace Vyk::geo2::wkt
