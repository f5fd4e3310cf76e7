#pragma once
// Datum-shift grid models described by small WKT definition files, and the
// list the library searches them in.
#include "geo2/grids/grid_model_parameters.h"
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/wkt/epsg_lookup.h"
#include "geo2/wkt/model_list.h"

#include <array>
#include <locale>
#include <cstdint>
#include <string>

namespace Vyk::geo2 {

class const_wkt_object_interface;

// The library's own model identifier, part 0 lowest.
struct qid_type
{
    std::array<std::uint32_t, 4> parts{};
    bool operator==(const qid_type&) const = default;
    bool is_zero() const { return parts[0] == 0 && parts[1] == 0 && parts[2] == 0 && parts[3] == 0; }
};

namespace wkt {
// The identifier of an AUTHORITY["VYK", text]: up to 8 characters a decimal
// int sign-extended into parts 0 and 1 (is_number true), longer a 128-bit
// hexadecimal number. False for a short text without a number or beyond the
// int range. Throws hex_error for a bad hexadecimal digit.
bool read_model_id(const std::string& text, qid_type& id, bool& is_number);
// A SPHEROID node read as the WKT reader reads it (its UNIT, a semi-minor
// axis for a third value above 1000); the unset ellipsoid under its name when
// the reader refuses it.
datum_ellipsoid read_spheroid(const const_wkt_object_node& spheroid);
// EPSG code of the node's AUTHORITY["EPSG", code] child, else 0.
std::int32_t epsg_code_of(const const_wkt_object_interface& node);
} // namespace wkt

class shift_model_info
{
public:
    shift_model_info();
    explicit shift_model_info(const std::string& text);

    // Throws hex_error for a bad hexadecimal identifier.
    bool parse(const std::string& text);
    bool uses_grid_file(const std::string& file_name) const;
    static std::string grid_file_key(const std::string& file_name);
    static std::string grid_file_from_parameter(const std::string& parameter, const std::string& value);
    std::string transform_wkt() const;
    grid_model_parameters to_grid_model_parameters() const;
    void reset() { *this = shift_model_info(); }

    qid_type id;
    bool id_is_number = false;
    std::string name;
    std::string grid_file;
    std::int32_t method_code = 0;
    std::int32_t operation_code = 0;
    std::int32_t projcs_code = 0;
    std::int32_t source_code = 0;
    std::int32_t alternate_projcs_code = 0;
    std::int32_t target_code = 0;
    datum_ellipsoid source_ellipsoid;
    datum_ellipsoid target_ellipsoid;
    unit_of_measure file_unit;
    unit_of_measure model_unit;
    bool has_accuracy = false;
    double accuracy = 0.0;
    std::uint32_t rank = 0;
    std::string area_name;
    std::string file_format;
    std::string shift_kind;
    std::string method_name;
    std::string projcs_name;
    std::string source_name;
    std::string target_name;
    std::string definition_path;
    std::string definition;
};

class shift_model_list : public model_list<shift_model_info>
{
public:
    pointer from_id(const qid_type& id) const;
    pointer from_name(const std::string& name) const;
    pointer from_operation(std::uint32_t code) const;
    pointer from_shift_file(const std::string& file_name) const;
    // Codes in either order; longitude or latitude -999: no position test.
    pointer from_geogcs_codes(const epsg_db::epsg_lookup* epsg, std::uint32_t first, std::uint32_t second,
                              double longitude, double latitude) const;
    pointer from_projcs_code(const epsg_db::epsg_lookup* epsg, std::uint32_t code, double longitude,
                             double latitude) const;
    std::string name_from_id(const qid_type& id) const;
};

namespace model_detail {

inline std::string upper(const std::string& text)
{
    std::string result = text;
    const std::locale locale;
    for (char& c : result)
        c = std::toupper(c, locale);
    return result;
}

inline std::string folder_of(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A unit is handed on only with a name and a factor above this.
inline bool usable_unit(const unit_of_measure& unit)
{
    return !unit.name().empty() && unit.factor() > 1.5696105811844188e-11;
}

// A non-empty area name gives the parameters the "World" box under that name,
// as the position lookups name a model's area; an empty one changes nothing.
inline void name_world_area(grid_model_parameters& item, const std::string& area_name)
{
    if (area_name.empty())
        return;
    radian_area_of_use area = default_area_of_use();
    area.set_name(area_name);
    item.set_area(std::move(area));
    item.validate_area();
}

// Of the candidates inside the region (or all, without a position), the one with the greatest key.
template <typename T, typename Key>
std::shared_ptr<const T> best_in_region(const std::vector<std::shared_ptr<const T>>& candidates,
                                        const epsg_db::epsg_lookup* epsg, double longitude, double latitude, Key key)
{
    std::shared_ptr<const T> best;
    const bool no_position = longitude == -999.0 || latitude == -999.0;
    for (const auto& model : candidates) {
        if (!no_position) {
            degree_area_of_use area;
            if (epsg == nullptr || !epsg->contains(model->area_name, area, longitude, latitude))
                continue;
        }
        if (!best || key(*model) > key(*best))
            best = model;
    }
    return best;
}
} // namespace model_detail

} // namespace Vyk::geo2
