// Grid convergence, point and line scale, vertical separation and geodesics
// of a coordinate manager at a position: the position is brought to
// geographic radians of the current datum, then the map projection (with the
// engineering grid's rotation and scale) or the geodesic routines answer.
#include "core/vlog.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/operations/geodesic.h"
#include "geo2/transforms/projections/map_projection.h"

#include <cmath>
#include <exception>
#include <limits>
#include <string>

namespace Vyk::geo2 {

namespace grid_quantity_detail {

// NaN marks a quantity that has not been computed. It compares unequal to everything, itself
// included, so both caches must be tested with std::isnan and not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A cached value serves points within this many position tolerances.
constexpr double kCacheReach = 1000000.0;

// Only x and y are NaN while z is 0, so a caller that wants to know whether an end point exists
// must test x or y.
const point3 kUndefinedPoint{kNaN, kNaN, 0.0};
const distance_and_azimuth kUndefinedInverse{kNaN, kNaN};

map_projection* held_map_projection(const projection& item)
{
    // The cast gives null both when no projection is held and when the held one is of another
    // type. Callers treat the two alike and answer with neutral values, 0 for angles and 1 for
    // scales.
    return dynamic_cast<map_projection*>(item.held_map_projection());
}

void log_failure(const char* what, const std::exception& error)
{
    VLog::Write(0, VLog::Warning, std::string("Coordinate manager: ") + what + " not computed: " + error.what());
}

} // namespace grid_quantity_detail

double coordinate_manager::grid_convergence(const point3& geographic)
{
    map_projection* projection = grid_quantity_detail::held_map_projection(crs_projection);
    if (projection == nullptr)
        return 0.0;
    const double angle = projection->grid_convergence(geographic);
    if (const auto* grid = crs_engineering_datum.local_grid())
        return add_grid_rotation(*grid, angle);
    return angle;
}

// The pair holds k first and h second; the local grid's x factor multiplies k and its y factor
// multiplies h. With k = h = 0.9996 and factors (1.0002, 1.0) the result is about (0.9998,
// 0.9996).
std::pair<double, double> coordinate_manager::geographic_point_scale(const point3& geographic)
{
    map_projection* projection = grid_quantity_detail::held_map_projection(crs_projection);
    if (projection == nullptr)
        return {1.0, 1.0};
    const scale_factors scale = projection->point_scale(geographic);
    std::pair<double, double> result{scale.k, scale.h};
    if (const auto* grid = crs_engineering_datum.local_grid()) {
        const point3 factors = grid->scale_factors();
        result.first *= factors.x;
        result.second *= factors.y;
    }
    return result;
}

double coordinate_manager::geographic_line_scale(const point3& first, const point3& second)
{
    map_projection* projection = grid_quantity_detail::held_map_projection(crs_projection);
    if (projection == nullptr)
        return 1.0;
    double scale = projection->line_scale(first, second);
    if (const auto* grid = crs_engineering_datum.local_grid()) {
        const point3 factors = grid->scale_factors();
        // A line has one scale but the grid may have two, so their root mean square is applied
        // whatever the line's direction. Factors 1.0 and 1.0002 give about 1.0001; two equal
        // positive factors give that factor itself.
        scale *= std::sqrt((factors.x * factors.x + factors.y * factors.y) / 2.0);
    }
    return scale;
}

double coordinate_manager::geographic_arc_to_chord(const point3& first, const point3& second)
{
    map_projection* projection = grid_quantity_detail::held_map_projection(crs_projection);
    if (projection == nullptr)
        return 0.0;
    const double angle = projection->arc_to_chord(first, second);
    if (const auto* grid = crs_engineering_datum.local_grid())
        return add_grid_rotation(*grid, angle);
    return angle;
}

double coordinate_manager::grid_convergence_at(const point3& point, std::uint16_t kind_flags)
{
    // A stored convergence is reused if it is not NaN, the point lies within reach of the stored
    // input, and datum and kind match. set_input puts the caches back to NaN when it takes a new
    // input, so a stored value belongs to input_position.
    if (!std::isnan(cached_convergence) && input_position.has_value() &&
        input_position.same_point_scaled(point, grid_quantity_detail::kCacheReach) &&
        input_position.matches_id(current_datum, kind_flags))
        return cached_convergence;
    if (current_datum < 0)
        return 0.0;
    try {
        // This call must come before the caches are filled: for a new point it passes through
        // set_input, which resets both of them to NaN.
        set_input_and_output(point, current_datum, kind_flags, coordinate_kind::geographic_3d);
        if (output_position.has_value()) {
            const point3 geographic = output_position.point();
            cached_convergence = grid_convergence(geographic);
            // The scale is stored along with the convergence so that a following point_scale_at
            // for the same input can answer from the cache.
            const auto scale = geographic_point_scale(geographic);
            cached_scale = scale;
        }
    } catch (const std::exception& error) {
        grid_quantity_detail::log_failure("grid convergence", error);
        output_position.value_flags = 0;
    }
    if (!output_position.has_value() || std::isnan(cached_convergence)) {
        // The caches keep NaN while the caller gets 0, so a later call computes again instead of
        // taking 0 for a real convergence.
        cached_convergence = grid_quantity_detail::kNaN;
        cached_scale = {grid_quantity_detail::kNaN, grid_quantity_detail::kNaN};
        return 0.0;
    }
    return cached_convergence;
}

std::pair<double, double> coordinate_manager::point_scale_at(const point3& point, std::uint16_t kind_flags)
{
    const auto known = [](const std::pair<double, double>& pair) {
        // One computed component is enough: {0.9996, NaN} counts as known and is returned as it
        // stands, while {NaN, NaN} leads to a new computation and, if that fails too, to {1.0,
        // 1.0}.
        return !std::isnan(pair.first) || !std::isnan(pair.second);
    };
    if (known(cached_scale) && input_position.has_value() &&
        input_position.same_point_scaled(point, grid_quantity_detail::kCacheReach) &&
        input_position.matches_id(current_datum, kind_flags))
        return cached_scale;
    if (current_datum < 0)
        return {1.0, 1.0};
    try {
        set_input_and_output(point, current_datum, kind_flags, coordinate_kind::geographic_3d);
        if (output_position.has_value()) {
            const point3 geographic = output_position.point();
            cached_convergence = grid_convergence(geographic);
            cached_scale = geographic_point_scale(geographic);
            if (known(cached_scale))
                return cached_scale;
        }
    } catch (const std::exception& error) {
        grid_quantity_detail::log_failure("point scale", error);
    }
    return {1.0, 1.0};
}

double coordinate_manager::cached_convergence_value() const
{
    // Computes nothing: it reports the last stored convergence, whatever point that belongs to,
    // and 0 while the cache holds NaN.
    return std::isnan(cached_convergence) ? 0.0 : cached_convergence;
}

std::pair<double, double> coordinate_manager::cached_scale_value() const
{
    if (std::isnan(cached_scale.first) && std::isnan(cached_scale.second))
        return {1.0, 1.0};
    return cached_scale;
}

double coordinate_manager::vertical_separation(const point3& point, const std::string& crs_name,
                                               std::uint16_t kind_flags, bool reverse)
{
    const std::int32_t id = crs_id_by_name(crs_name);
    // An unknown name gives 0, which the caller cannot tell from a true separation of zero.
    if (id < 0)
        return 0.0;
    return vertical_separation_item(position_item(crs_name, id, kind_flags, point), reverse);
}

// The height before minus the height after the vertical datum operation's
// step, in the caller's unit; a reverse request for a gravity-related height
// turns the sign so that both directions give the same separation.
double coordinate_manager::vertical_separation_item(const position_item& position, bool reverse)
{
    const std::int32_t id = position.crs_id;
    if (id < 0)
        return 0.0;
    operation* op = find_operation_for_crs(operation_kind_code::vertical_datum, id);
    if (op == nullptr)
        return 0.0;
    try {
        // The step runs on a copy in internal units; the caller's position stays as it was because
        // its z is still needed as the height before the step.
        position_item internal = position;
        point3 point = internal.point();
        const std::uint16_t flags = to_internal_units(resolve_kind_for_crs(id, position.kind), point);
        internal.set_kind(flags);
        internal.x = point.x;
        internal.y = point.y;
        internal.z = point.z;
        const position_item& stepped = op->step(internal);
        point3 result = stepped.point();
        // The result goes back to units by the caller's original kind, so that both heights in the
        // difference are in the same unit.
        from_internal_units(position.kind, result);
        // With a separation of 40, an ellipsoidal 140 steps to 100 and gives 140 - 100 = 40. A
        // gravity-related 100 steps to 140 and, in reverse, also gives 140 - 100 = 40. Without the
        // gravity bit, reverse changes nothing.
        if (reverse && (position.kind & coordinate_kind::gravity_height))
            return result.z - position.z;
        return position.z - result.z;
    } catch (const std::exception& error) {
        grid_quantity_detail::log_failure("vertical separation", error);
        return 0.0;
    }
}

point3 coordinate_manager::geodesic_direct_from_point(const point3& point, std::uint16_t kind_flags,
                                                      double distance, double azimuth)
{
    const geodetic_datum* datum = current_geodetic_datum();
    if (datum == nullptr || current_datum < 0)
        return grid_quantity_detail::kUndefinedPoint;
    try {
        // Only the point is converted; distance and azimuth go to the geodesic routine as given. A
        // new point replaces the manager's input and output and so drops the cached convergence
        // and scale.
        set_input_and_output(point, current_datum, kind_flags, coordinate_kind::geographic_3d);
        if (!output_position.has_value())
            return grid_quantity_detail::kUndefinedPoint;
        return geodesic_direct_on_ellipsoid(datum->reference_ellipsoid, output_position.point(), distance, azimuth);
    } catch (const std::exception& error) {
        grid_quantity_detail::log_failure("geodesic end point", error);
        return grid_quantity_detail::kUndefinedPoint;
    }
}

// Expects geographic radians and leaves the manager's positions alone. Nothing is caught here, so
// an exception from the geodesic routine reaches the caller, unlike in geodesic_direct_from_point.
point3 coordinate_manager::geodesic_direct(const point3& geographic, double distance, double azimuth) const
{
    const geodetic_datum* datum = current_geodetic_datum();
    if (datum == nullptr)
        return grid_quantity_detail::kUndefinedPoint;
    return geodesic_direct_on_ellipsoid(datum->reference_ellipsoid, geographic, distance, azimuth);
}

distance_and_azimuth coordinate_manager::geodesic_inverse(const point3& first, const point3& second,
                                                          std::uint16_t kind_flags)
{
    const geodetic_datum* datum = current_geodetic_datum();
    if (datum == nullptr || current_datum < 0)
        return grid_quantity_detail::kUndefinedInverse;
    try {
        set_input_and_output(first, current_datum, kind_flags, coordinate_kind::geographic_3d);
        if (!output_position.has_value())
            return grid_quantity_detail::kUndefinedInverse;
        // The start is copied out because converting the second point overwrites output_position;
        // without the copy both ends would be the second point.
        const point3 start = output_position.point();
        set_input_and_output(second, current_datum, kind_flags, coordinate_kind::geographic_3d);
        if (!output_position.has_value())
            return grid_quantity_detail::kUndefinedInverse;
        return geodesic_inverse_on_ellipsoid(datum->reference_ellipsoid, start, output_position.point());
    } catch (const std::exception& error) {
        grid_quantity_detail::log_failure("geodesic", error);
        return grid_quantity_detail::kUndefinedInverse;
    }
}

distance_and_azimuth coordinate_manager::geodesic_inverse_geographic(const point3& first,
                                                                     const point3& second) const
{
    const geodetic_datum* datum = current_geodetic_datum();
    if (datum == nullptr)
        return grid_quantity_detail::kUndefinedInverse;
    return geodesic_inverse_on_ellipsoid(datum->reference_ellipsoid, first, second);
}

distance_and_azimuth coordinate_manager::geodesic_inverse_on_datum(const point3& first, const point3& second,
                                                                   std::int32_t datum_index) const
{
    // The ellipsoid comes from the datum at the given index, so both points must be geographic on
    // that datum; the current datum plays no part.
    const geodetic_datum* datum = geodetic_datum_at(datum_index);
    if (datum == nullptr)
        return grid_quantity_detail::kUndefinedInverse;
    return geodesic_inverse_on_ellipsoid(datum->reference_ellipsoid, first, second);
}

} // namespace Vyk::geo2
