// The library's names of projection methods and of their parameters, and the
// look-ups of the parameter names the dataset stores.
#include "geo2/epsg/epsg_manager.h"

#include <algorithm>
#include <locale>
#include <string_view>

namespace Vyk::geo2::epsg_db {

namespace {

// Translates method and parameter codes into the library's own names through two constant tables
// of code and text, searched by bisection. projection_name tries its table first and falls back to
// the names held from the dataset, and projection_display_name builds on its result. Parameters
// have two separate routes: projection_parameter_keyword uses the table alone, while
// library_parameter_name goes from code to stored identifier to keyword. Unknown codes give empty
// strings in the table and cache look-ups, and the tables' order is checked at compile time.
struct code_text
{
    code_t code;
    std::string_view text;
};

// Method code to PROJECTION name, sorted by code.
constexpr code_text projection_names[] = {
    {1024, "Popular_Visualisation_Pseudo_Mercator"},
    {1026, "Popular_Visualisation_Pseudo_Mercator"},
    {1027, "Lambert_Azimuthal_Equal_Area"},
    {1028, "Equidistant_Cylindrical"},
    {1029, "Equidistant_Cylindrical_Spherical"},
    {1044, "Mercator_Variant_C"},
    {1051, "Lambert_Conformal_Conic_2SP_Michigan"},
    {1108, "Mercator_Variant_C"},
    {1111, "Transverse_Mercator"},
    {9801, "Lambert_Conformal_Conic_1SP"},
    {9802, "Lambert_Conformal_Conic_2SP"},
    {9803, "Lambert_Conformal_Conic_2SP_Belgium"},
    {9804, "Mercator_1SP"},
    {9805, "Mercator_2SP"},
    {9806, "Cassini_Soldner"},
    {9807, "Transverse_Mercator"},
    {9808, "Transverse_Mercator_South_Orientated"},
    {9809, "Oblique_Stereographic"},
    {9810, "Polar_Stereographic"},
    {9811, "New_Zealand_Map_Grid"},
    {9812, "Hotine_Oblique_Mercator"},
    {9814, "Oblique_Mercator"},
    {9815, "Hotine_Oblique_Mercator_Azimuth_Center"},
    {9818, "Polyconic"},
    {9820, "Lambert_Azimuthal_Equal_Area"},
    {9821, "Lambert_Azimuthal_Equal_Area"},
    {9822, "Albers_Conic_Equal_Area"},
    {9823, "Equidistant_Cylindrical_Spherical"},
    {9825, "Plate_Carree"},
    {9826, "Lambert_Conformal_Conic_1SP_West"},
    {9829, "Polar_Stereographic"},
    {9830, "Polar_Stereographic"},
    {9841, "Popular_Visualisation_Pseudo_Mercator"},
    {9842, "Equidistant_Cylindrical"},
};

// Parameter code to PARAMETER keyword, sorted by code.
constexpr code_text parameter_keyword_table[] = {
    {1038, "scale_factor"},
    {8801, "latitude_of_origin"},
    {8802, "central_meridian"},
    {8805, "scale_factor"},
    {8806, "false_easting"},
    {8807, "false_northing"},
    {8811, "latitude_of_center"},
    {8812, "longitude_of_center"},
    {8813, "azimuth"},
    {8814, "rectified_grid_angle"},
    {8815, "scale_factor"},
    {8816, "false_easting"},
    {8817, "false_northing"},
    {8818, "pseudo_standard_parallel_1"},
    {8819, "scale_factor"},
    {8821, "latitude_of_origin"},
    {8822, "central_meridian"},
    {8823, "standard_parallel_1"},
    {8824, "standard_parallel_2"},
    {8826, "false_easting"},
    {8827, "false_northing"},
    {8828, "latitude_of_origin"},
    {8829, "longitude_of_origin"},
    {8830, "initial_longitude"},
    {8831, "zone_width"},
    {8832, "latitude_of_standard_parallel"},
    {8833, "central_meridian"},
};

// Demands strictly rising codes, so a duplicate fails as well as a misplaced entry.
template <std::size_t N>
constexpr bool sorted_by_code(const code_text (&table)[N])
{
    for (std::size_t i = 1; i < N; ++i)
        if (table[i - 1].code >= table[i].code)
            return false;
    return true;
}
// The bisection in find_code_text can miss entries of an unsorted table, so a wrong insertion must
// stop the build.
static_assert(sorted_by_code(projection_names));
static_assert(sorted_by_code(parameter_keyword_table));
// Every method with a PROJECTION name is a supported projection method.
static_assert(std::size(projection_names) == supported_projection_methods.size());

// lower_bound gives the first entry not below the code, which may be a neighbour: for 9813 it
// lands on 9814. Hence the equality test, and null when the code is absent.
template <std::size_t N>
const code_text* find_code_text(const code_text (&table)[N], code_t code)
{
    const auto found = std::lower_bound(std::begin(table), std::end(table), code,
                                        [](const code_text& entry, code_t value) { return entry.code < value; });
    return found != std::end(table) && found->code == code ? found : nullptr;
}

// Uses find, which leaves the map unchanged for an unknown code, where operator[] would insert an
// entry.
std::string cached_entry(const code_name_map& map, code_t code)
{
    const auto found = map.find(code);
    return found == map.end() ? std::string() : found->second;
}

} // namespace

const std::array<std::int64_t, 34>& get_supported_projection_methods()
{
    return supported_projection_methods;
}

const std::array<std::int64_t, 24>& get_excluded_projection_methods()
{
    return excluded_projection_methods;
}

std::string epsg_manager::projection_name(code_t method_code) const
{
    // The bounds are the first and last codes of the table. An entry added beyond either end stays
    // out of reach until they are widened.
    if (method_code >= 1024 && method_code <= 9842) {
        if (const code_text* entry = find_code_text(projection_names, method_code))
            return std::string(entry->text);
    }
    // Serves methods without a table entry, such as 9813, by turning the dataset's name into an
    // identifier.
    const auto cached = method_names_.find(method_code);
    return cached == method_names_.end() ? std::string() : identifier_of(cached->second, 4);
}

std::string epsg_manager::projection_display_name(code_t method_code) const
{
    std::string name = projection_name(method_code);
    std::replace(name.begin(), name.end(), '_', ' ');
    // Codes 9810, 9829 and 9830 share one projection name, so the suffix is what tells them apart
    // for a reader: 9829 shows as "Polar Stereographic Variant B". For 9814 the whole name is
    // replaced.
    switch (method_code) {
    case 9810: name += " Variant A"; break;
    case 9829: name += " Variant B"; break;
    case 9830: name += " Variant C"; break;
    case 9814: name = "Swiss Oblique Cylindrical"; break;
    default: break;
    }
    return name;
}

std::string epsg_manager::projection_parameter_keyword(code_t parameter_code)
{
    // The same shortcut as for methods, with the first and last codes of the keyword table as
    // bounds. An empty result makes operation_parameters drop the parameter.
    if (parameter_code < 1038 || parameter_code > 8833)
        return {};
    const code_text* entry = find_code_text(parameter_keyword_table, parameter_code);
    return entry ? std::string(entry->text) : std::string();
}

std::string epsg_manager::parameter_name(code_t parameter_code) const
{
    return cached_entry(parameter_names_, parameter_code);
}

std::string epsg_manager::parameter_identifier(code_t parameter_code) const
{
    return cached_entry(parameter_identifiers_, parameter_code);
}

// An identifier without a keyword comes back in lower case, so the caller gets a usable name
// either way.
std::string epsg_manager::translate_parameter_name(const std::string& identifier) const
{
    const auto found = parameter_keywords_.find(identifier);
    if (found != parameter_keywords_.end())
        return found->second;
    std::string lowered = identifier;
    const std::locale& classic = std::locale::classic();
    for (char& c : lowered)
        c = std::tolower(c, classic);
    return lowered;
}

std::string epsg_manager::library_parameter_name(code_t parameter_code) const
{
    // For a code with a stored identifier but no keyword, the result is that identifier in lower
    // case.
    return translate_parameter_name(parameter_identifier(parameter_code));
}

} // namespace Vyk::geo2::epsg_db
