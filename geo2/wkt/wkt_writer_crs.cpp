// The writer's geographic and projected CRS nodes: GEOGCS, DATUM, SPHEROID,
// PRIMEM, UNIT, PROJCS, PROJECTION and the projection PARAMETERs.
#include "geo2/wkt/wkt_writer.h"

#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_meridian.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/position_item.h"
#include "geo2/transforms/projections/hotine_oblique_mercator.h"
#include "geo2/transforms/projections/lambert_azimuthal_equal_area.h"
#include "geo2/transforms/projections/lambert_conic_conformal.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/projections/mercator.h"
#include "geo2/transforms/projections/projection.h"
#include "geo2/wkt/wkt_number.h"

#include <cmath>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

namespace wkt_writer_crs_detail {

// The distance from 1 to the next larger double, used below as the tolerance for equal to 1 and
// equal to 0.
constexpr double epsilon = 2.220446049250313e-16;
// Key under which build_projcs reads and stores the projected CRS name in the manager.
constexpr std::int32_t projected_code = 4;

// 1/f with 10 decimals, 0 for a sphere.
void add_inverse_flattening(const datum_ellipsoid& ellipsoid, wkt_object& node)
{
    // A sphere has no finite 1/f, and WKT writes 0 in its place. A flattening of 1/298.257223563
    // gives 298.257223563.
    const double inverse_flattening = ellipsoid.f() == 0.0 ? 0.0 : ellipsoid.inverse_flattening();
    node.add_unquoted_value(wkt::format_number(inverse_flattening, fixed_precision(10)));
}

// True for the very class T and not for classes derived from it, which a dynamic_cast would let
// through. The parameter names below depend on this distinction.
template <class T>
bool is_exactly(const map_projection& map)
{
    return typeid(map) == typeid(T);
}

} // namespace wkt_writer_crs_detail

// Fails only for a datum without a name, and the node is then empty. The short form has just the
// name and the authority; the full form adds DATUM, PRIMEM and UNIT between them.
bool wkt_writer::build_geogcs(const geodetic_datum& datum, const transformation* wgs84_shift, wkt_object& node,
                              bool full)
{
    node.clear();
    if (datum.name().empty())
        return false;
    node.keyword = "GEOGCS";
    node.add_value(datum.name());
    if (full) {
        node.reserve_children(4);
        wkt_object& datum_node = node.append_child();
        node.settle_last_child(build_datum(datum, wgs84_shift, datum_node));
        wkt_object& meridian = node.append_child();
        node.settle_last_child(build_prime_meridian(datum.meridian, meridian));
        // The geographic unit found for the datum is preferred, and the datum's own unit is the
        // fallback when there is none.
        if (const unit_of_measure* unit = geographic_unit_of(datum))
            add_unit(*unit, node);
        else
            add_unit(datum.unit(), node);
    }
    // The cast selects the authority of the geodetic_item base, which is cited for the GEOGCS. The
    // datum's identity has an authority of its own, written inside DATUM.
    add_authority(static_cast<const geodetic_item&>(datum).authority(), node);
    return true;
}

std::string wkt_writer::write_geogcs(const geodetic_datum& datum, const transformation* wgs84_shift, bool full)
{
    wkt_object node;
    const bool built = build_geogcs(datum, wgs84_shift, node, full);
    return text_of(node, built);
}

// Returns true even when the shift could not be built: that result goes to settle_last_child
// alone. The child order is SPHEROID, the shift, then AUTHORITY.
bool wkt_writer::build_datum(const geodetic_datum& datum, const transformation* wgs84_shift, wkt_object& node)
{
    node.clear();
    node.keyword = "DATUM";
    node.add_value(datum.datum_identity.name());
    node.reserve_children(3);
    wkt_object& ellipsoid = node.append_child();
    node.settle_last_child(build_ellipsoid(datum.reference_ellipsoid, ellipsoid));
    if (wgs84_shift != nullptr) {
        wkt_object& shift = node.append_child();
        // TOWGS84 is allowed here, so a plain matrix becomes the seven-value form. Other kinds of
        // shift keep the node form build_datum_shift gives them.
        node.settle_last_child(build_datum_shift(wgs84_shift, true, shift));
    }
    add_authority(datum.datum_identity.authority(), node);
    return true;
}

std::string wkt_writer::write_datum(const geodetic_datum& datum, const transformation* wgs84_shift)
{
    wkt_object node;
    const bool built = build_datum(datum, wgs84_shift, node);
    return text_of(node, built);
}

// Option 1 writes the semi-major axis in the ellipsoid's own unit and appends that unit. Otherwise
// the axis is written as held, with 4 decimals and no UNIT.
bool wkt_writer::build_ellipsoid(const datum_ellipsoid& ellipsoid, wkt_object& node) const
{
    node.clear();
    node.keyword = "SPHEROID";
    node.add_value(ellipsoid.name());
    if (option_ == 1) {
        const unit_of_measure unit = ellipsoid.unit();
        // Dividing by the factor converts to the unit: 6378137 with a factor of 0.3048 becomes
        // 20925646.325459. The UNIT added below must be this same unit for the number to be read
        // correctly.
        node.add_unquoted_value(wkt::format_number(ellipsoid.a() / unit.factor(), fixed_precision(6)));
        wkt_writer_crs_detail::add_inverse_flattening(ellipsoid, node);
        add_unit(unit, node);
    } else {
        node.add_unquoted_value(wkt::format_number(ellipsoid.a(), fixed_precision(4)));
        wkt_writer_crs_detail::add_inverse_flattening(ellipsoid, node);
    }
    add_authority(ellipsoid.authority(), node);
    return true;
}

// The longitude is held in radians. Option 1 writes it in the meridian's own unit together with a
// UNIT; otherwise it is in degrees and no unit is named.
bool wkt_writer::build_prime_meridian(const datum_meridian& meridian, wkt_object& node) const
{
    node.clear();
    node.keyword = "PRIMEM";
    node.add_value(meridian.name());
    if (option_ == 1) {
        const unit_of_measure unit = meridian.unit();
        // A longitude of 0.5 radians in a unit of pi/200 is written as 31.83098862; the degree
        // branch would give about 28.64788976.
        node.add_unquoted_value(wkt::format_number(meridian.longitude() / unit.factor(), fixed_precision(8)));
        add_unit(unit, node);
    } else {
        node.add_unquoted_value(
            wkt::format_number(meridian.longitude() * degrees_per_radian, balanced_precision(precision_)));
    }
    add_authority(meridian.authority(), node);
    return true;
}

// A unit without a name and with factor 1 says nothing and is refused, which leaves the node
// empty. A nameless unit with another factor is still written, because its factor matters.
bool wkt_writer::build_unit(const unit_of_measure& unit, wkt_object& node) const
{
    node.clear();
    if (unit.name().empty() && unit.factor() == 1.0)
        return false;
    node.keyword = "UNIT";
    // The WKT spelling is "meter", so this one name is translated; other names are written as they
    // are.
    if (unit.name() == "metre")
        node.add_value("meter");
    else if (unit.name().empty())
        node.add_value("***UNKNOWN NAME***");
    else
        node.add_value(unit.name());
    // Small factors need the 16 decimals: a degree is 0.0174532925199433 radians.
    node.add_unquoted_value(wkt::format_number(unit.factor(), fixed_precision(16)));
    add_authority(unit.authority(), node);
    return true;
}

std::string wkt_writer::write_ellipsoid(const datum_ellipsoid& ellipsoid) const
{
    wkt_object node;
    const bool built = build_ellipsoid(ellipsoid, node);
    return text_of(node, built);
}

std::string wkt_writer::write_prime_meridian(const datum_meridian& meridian) const
{
    wkt_object node;
    const bool built = build_prime_meridian(meridian, node);
    return text_of(node, built);
}

std::string wkt_writer::write_unit(const unit_of_measure& unit) const
{
    wkt_object node;
    const bool built = build_unit(unit, node);
    return text_of(node, built);
}

// Fails when the projection holds no map projection. The short form ends after the name and,
// unlike the short GEOGCS, carries no authority.
bool wkt_writer::build_projcs(coordinate_manager& manager, const projection& crs_projection,
                              const geodetic_datum& datum, const transformation* wgs84_shift, wkt_object& node,
                              bool full)
{
    namespace detail = wkt_writer_crs_detail;
    node.clear();
    const auto* map = dynamic_cast<const map_projection*>(crs_projection.held_map_projection());
    if (map == nullptr)
        return false;
    // As for the compound names, a name held by the manager wins and a composed one is stored
    // there: datum "D" and map projection "P" give "D / P".
    std::string name = manager.crs_name(detail::projected_code, false);
    if (name.empty()) {
        name = datum.name() + " / " + map->name();
        manager.set_crs_name(detail::projected_code, name);
    }
    node.keyword = "PROJCS";
    // The name may be moved from now, since the manager was given it before this point.
    node.add_value(std::move(name));
    if (!full)
        return true;
    node.reserve_children(16);
    // The GEOGCS and the grid shift are appended as built, also when false.
    wkt_object& geographic = node.append_child();
    build_geogcs(datum, wgs84_shift, geographic, true);
    node.settle_last_child(true);
    // This appends the PROJECTION and PARAMETER nodes straight to the PROJCS node, so they stand
    // between the GEOGCS and the grid shift or UNIT.
    build_projection(*map, node, true);
    if (const shift_grid* grid = crs_projection.correction_grid()) {
        wkt_object& shift = node.append_child();
        build_grid_shift(*grid, shift);
        node.settle_last_child(true);
    }
    // This is the manager's linear unit. The linear parameters above are expressed in the map
    // projection's own unit, which may be a different one.
    add_unit(wkt::manager_linear_unit(manager), node);
    add_authority(crs_projection.authority(), node);
    return true;
}

std::string wkt_writer::write_projcs(coordinate_manager& manager, const projection& crs_projection,
                                     const geodetic_datum& datum, const transformation* wgs84_shift, bool full)
{
    wkt_object node;
    const bool built = build_projcs(manager, crs_projection, datum, wgs84_shift, node, full);
    return text_of(node, built);
}

// Appends to `node` without clearing it, so what the caller has put there stays.
// build_grid_transformation passes false for `with_projection` because its steps already carry a
// name as their first value.
bool wkt_writer::build_projection(const map_projection& map, wkt_object& node, bool with_projection) const
{
    if (with_projection) {
        // Option 1 keeps the projection's own name and authority apart from those of its method,
        // which follow in PROJECTION.
        if (option_ == 1) {
            wkt_object& part = node.append_child();
            part.keyword = "PROJECTION_NAME";
            part.add_value(map.name());
            add_authority(map.authority(), part);
        }
        wkt_object& part = node.append_child();
        part.keyword = "PROJECTION";
        part.add_value(map.method_name());
        add_authority(map.method_authority(), part);
    }
    parameter_list parameters;
    projection_parameters(map, parameters);
    // The results are ignored on purpose of the loop's design: a parameter that has no keyword or
    // does not apply appends nothing, and the others still follow.
    for (const auto& parameter : parameters)
        build_projection_parameter(map, parameter, node);
    return true;
}

std::string wkt_writer::write_projection(const map_projection& map, bool with_projection) const
{
    // This root node gets no keyword; it merely holds the parts that build_projection appends.
    wkt_object node;
    const bool built = build_projection(map, node, with_projection);
    return text_of(node, built);
}

// Lists the parameters that are set and have a unit kind other than 0, in ascending order of id.
// The list is cleared first; false means it ended up empty.
bool wkt_writer::projection_parameters(const map_projection& map, parameter_list& list) const
{
    list.clear();
    for (std::int32_t i = 0; i < map.parameter_count(); ++i) {
        const auto id = static_cast<projection_parameter_id_t>(i);
        if (!map.is_parameter_set(id) || map.parameter_unit_kind(id) == 0)
            continue;
        list.emplace_back(i, map.parameter_value(id));
    }
    return !list.empty();
}

// `parameter` is a pair of id and value as collected by projection_parameters. When the result is
// false, nothing has been appended to `node`.
bool wkt_writer::build_projection_parameter(const map_projection& map,
                                            const std::pair<std::int32_t, double>& parameter,
                                            wkt_object& node) const
{
    namespace detail = wkt_writer_crs_detail;
    const bool hotine = detail::is_exactly<hotine_oblique_mercator>(map);
    const bool is_mercator = detail::is_exactly<mercator>(map);
    const std::int32_t variant = map.variant();
    enum class kind { angular, linear, scale };
    const char* keyword = nullptr;
    kind unit_kind = kind::angular;
    double value = parameter.second;
    switch (parameter.first) {
    // One id has different keywords: a Hotine projection has a centre, Mercator variant 3 a false
    // origin, and the others an origin of latitude. Id 8 follows the same pattern for longitude.
    case 7:
        keyword = hotine                            ? "latitude_of_center"
                  : (is_mercator && variant == 3) ? "latitude_of_false_origin"
                                                    : "latitude_of_origin";
        break;
    case 8:
        keyword = hotine                            ? "longitude_of_center"
                  : (is_mercator && variant == 3) ? "longitude_of_false_origin"
                                                    : "central_meridian";
        break;
    case 9: keyword = "false_easting"; unit_kind = kind::linear; break;
    case 10: keyword = "false_northing"; unit_kind = kind::linear; break;
    // Ids 11 and 12 exclude each other for Mercator: variant 1 writes the scale factor and the
    // other variants the standard parallel.
    case 11:
        if (is_mercator && variant != 1)
            return false;
        // These two projections write a scale factor only when it differs from 1: 1.0 is left out
        // and 0.9996 is written.
        if ((detail::is_exactly<lambert_azimuthal_equal_area>(map) ||
             detail::is_exactly<lambert_conic_conformal_2sp>(map)) &&
            std::fabs(1.0 - value) <= detail::epsilon)
            return false;
        keyword = "scale_factor";
        unit_kind = kind::scale;
        break;
    case 12:
        if (is_mercator && variant == 1)
            return false;
        // The forms with one standard parallel do not write it under this keyword.
        if (detail::is_exactly<lambert_conic_conformal_1sp>(map) ||
            detail::is_exactly<lambert_conic_conformal_1sp_west>(map))
            return false;
        keyword = "standard_parallel_1";
        break;
    case 13: keyword = "standard_parallel_2"; break;
    case 14: keyword = "azimuth"; break;
    case 15: keyword = "rectified_grid_angle"; break;
    case 16: keyword = "zone_width"; break;
    case 17: keyword = "radius_of_auxiliary_sphere"; unit_kind = kind::linear; break;
    case 18: keyword = "vertical_offset"; unit_kind = kind::linear; break;
    case 25: keyword = "accuracy"; unit_kind = kind::linear; break;
    default: return false;
    }
    const unit_of_measure* unit = nullptr;
    switch (unit_kind) {
    case kind::angular: {
        // wkt::unit_or_default without a copy of either unit.
        const unit_of_measure& angular = map.angular_unit();
        // Static because `unit` may point to it after this block has ended; a plain local would
        // leave the pointer dangling. An angular unit without a name, or with a factor at or below
        // the limit, is replaced by this one.
        static const unit_of_measure degree = unit_of_measure::degree();
        unit = angular.factor() > 1.5696105811844188e-11 && !angular.name().empty() ? &angular : &degree;
        break;
    }
    case kind::linear: unit = &map.linear_unit(); break;
    case kind::scale: unit = &map.scale_unit(); break;
    }
    // The stored value is converted into the unit to be written: 500000 with a factor of 0.3048
    // gives about 1640419.9475. A factor that is practically 0 is not divided by.
    const double factor = unit->factor();
    if (factor != 1.0 && std::fabs(factor) > detail::epsilon)
        value /= factor;
    // The child is appended only now, after the last exit that returns false, so a skipped
    // parameter leaves no empty node behind.
    wkt_object& node_parameter = node.append_child();
    wkt::fill_parameter(node_parameter, keyword, value, unit_based_precision(*unit, precision_));
    // The reader takes a scale factor of 0 in unity for 1: without its unit
    // it reads back as the 0 it is.
    const bool zero_scale = unit_kind == kind::scale && std::fabs(value) <= 2.220446049250313e-16;
    // The zero test looks at the value after the division, which is the number that was written.
    // Without option 1 no parameter names its unit.
    if (option_ == 1 && !zero_scale)
        add_unit(*unit, node_parameter);
    return true;
}

std::string wkt_writer::write_projection_parameter(const map_projection& map,
                                                   const std::pair<std::int32_t, double>& parameter) const
{
    wkt_object node;
    const bool built = build_projection_parameter(map, parameter, node);
    return text_of(node, built);
}

} // namespace Vyk::geo2
