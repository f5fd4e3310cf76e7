#pragma once
// The Helmert route of the tests and the benchmark, without a coordinate
// manager: WGS 72 geographic, its datum operation, the matrix operation of a
// transformation, the WGS 84 datum operation, all under the owner double.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_meridian.h"
#include "geo2/operations/geodetic_datum_operation.h"
#include "geo2/operations/tests/operation_test_doubles.h"
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_matrix.h"

#include <memory>

namespace Vyk::geo2::route_support {

inline constexpr std::int32_t kWgs72Id = 72;
inline constexpr std::int32_t kWgs84Id = 84;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// EPSG guidance note 7-2: WGS 72 to WGS 84, position vector.
inline transformation_matrix wgs72_to_wgs84(double scale_ppm = 0.219)
{
    return transformation_matrix(0.0, 0.0, 4.5, 0.0, 0.0, 0.554, scale_ppm, unit_of_measure::meter(),
                                 unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
}

class helmert_route
{
public:
    // Makes the transformation's operation; the owner holds the three operations.
    explicit helmert_route(transformation& item)
        : wgs72(datum_ellipsoid("WGS 72", 6378135.0, 298.26), datum_meridian::greenwich()),
          wgs84(datum_ellipsoid::wgs_84(), datum_meridian::greenwich()), matrix(item.make_operation())
    {
        wgs72.set_crs_name("WGS 72");
        wgs72.set_crs_id(kWgs72Id);
        wgs84.set_crs_name("WGS 84");
        wgs84.set_crs_id(kWgs84Id);
        matrix->set_endpoint_names("WGS 72", "WGS 84", false);
        matrix->set_endpoint_ids(kWgs72Id, kWgs84Id, false);
        owner.adopt(wgs72);
        owner.adopt(wgs84);
        owner.adopt(*matrix);
        source_position.assign("WGS 72", coordinate_kind::geographic_3d, kWgs72Id);
        target_position.assign("WGS 84", coordinate_kind::geographic_3d, kWgs84Id);
    }

    // Longitude and latitude in degrees, height in metres.
    point3 forward_degrees(const point3& in)
    {
        source_position.set_point({in.x * kRadiansPerDegree, in.y * kRadiansPerDegree, in.z});
        const position_item& out = wgs84.inverse(matrix->forward(wgs72.forward(source_position)));
        return {out.x / kRadiansPerDegree, out.y / kRadiansPerDegree, out.z};
    }

    point3 inverse_degrees(const point3& in)
    {
        target_position.set_point({in.x * kRadiansPerDegree, in.y * kRadiansPerDegree, in.z});
        const position_item& out = wgs72.inverse(matrix->inverse(wgs84.forward(target_position)));
        return {out.x / kRadiansPerDegree, out.y / kRadiansPerDegree, out.z};
    }

    test_doubles::owner_double owner;
    geodetic_datum_operation wgs72;
    geodetic_datum_operation wgs84;
    std::unique_ptr<operation> matrix;
    position_item source_position;
    position_item target_position;
};

} // namespace Vyk::geo2::route_support
