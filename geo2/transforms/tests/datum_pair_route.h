#pragma once
// Two geodetic datums and the operation of a transformation between them
// under the owner double, without a coordinate manager: the set-up of the
// Molodensky and polynomial tests, the allocation test and the benchmark.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_meridian.h"
#include "geo2/operations/geodetic_datum_operation.h"
#include "geo2/operations/tests/operation_test_doubles.h"
#include "geo2/transforms/transformation.h"

#include <memory>
#include <string>

namespace Vyk::geo2::route_support {

inline constexpr double kDegree = 0.017453292519943295;

// Degrees, minutes and seconds as degrees.
inline double dms(double degrees, double minutes, double seconds)
{
    return degrees + minutes / 60.0 + seconds / 3600.0;
}

class datum_pair_route
{
public:
    // op is the transformation's operation (endpoint kind 274 or 4113).
    datum_pair_route(const datum_ellipsoid& source_shape, const std::string& source_name, std::int32_t source_id,
                     const datum_ellipsoid& target_shape, const std::string& target_name, std::int32_t target_id,
                     std::unique_ptr<operation> op)
        : from(source_shape, datum_meridian::greenwich()), to(target_shape, datum_meridian::greenwich()),
          edge(std::move(op))
    {
        from.set_crs_name(source_name);
        from.set_crs_id(source_id);
        to.set_crs_name(target_name);
        to.set_crs_id(target_id);
        edge->set_endpoint_names(source_name, target_name, false);
        edge->set_endpoint_ids(source_id, target_id, false);
        owner.adopt(from);
        owner.adopt(to);
        owner.adopt(*edge);
        source_position.assign(source_name, coordinate_kind::geographic_3d, source_id);
        target_position.assign(target_name, coordinate_kind::geographic_3d, target_id);
        geocentric_edge = edge->source.kind == coordinate_kind::geocentric_metres;
    }

    // Longitude and latitude in degrees, height in metres.
    point3 forward_degrees(const point3& in)
    {
        source_position.set_point({in.x * kDegree, in.y * kDegree, in.z});
        const position_item& out =
            geocentric_edge ? to.inverse(edge->forward(from.forward(source_position))) : edge->forward(source_position);
        last_flags = out.value_flags;
        return {out.x / kDegree, out.y / kDegree, out.z};
    }

    point3 inverse_degrees(const point3& in)
    {
        target_position.set_point({in.x * kDegree, in.y * kDegree, in.z});
        const position_item& out =
            geocentric_edge ? from.inverse(edge->inverse(to.forward(target_position))) : edge->inverse(target_position);
        last_flags = out.value_flags;
        return {out.x / kDegree, out.y / kDegree, out.z};
    }

    test_doubles::owner_double owner;
    geodetic_datum_operation from;
    geodetic_datum_operation to;
    std::unique_ptr<operation> edge;
    position_item source_position;
    position_item target_position;
    bool geocentric_edge = false;
    std::uint16_t last_flags = 0;
};

} // namespace Vyk::geo2::route_support
