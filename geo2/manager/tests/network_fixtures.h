#pragma once
// Managers shared by the network, grid quantity and coordinate transform
// tests: datums that differ only by the translations joining them, and the
// WGS 72 to WGS 84 UTM 31N system checked against PROJ.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_meridian.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/transforms/transformation_matrix.h"

#include <string>

namespace Vyk::geo2::network_fixtures {

inline constexpr double kDegree = 0.017453292519943295;

inline geodetic_datum datum_named(const std::string& name)
{
    return geodetic_datum(name, datum_ellipsoid::wgs_84(), datum_meridian::greenwich());
}

// A geocentric translation along x: on datums of one ellipsoid its size
// marks which definitions a route ran through.
inline transformation_matrix shift_x(double metres)
{
    return transformation_matrix(metres, 0.0, 0.0, unit_of_measure::meter());
}

inline geodetic_datum wgs72_datum()
{
    return geodetic_datum("WGS 72", datum_ellipsoid("WGS 72", 6378135.0, 298.26), datum_meridian::greenwich());
}

// WGS 72 to WGS 84, position vector: tZ +4.5 m, rZ +0.554", dS +0.219 ppm.
inline transformation_matrix wgs72_to_wgs84()
{
    return transformation_matrix(0.0, 0.0, 4.5, 0.0, 0.0, 0.554, 0.219, unit_of_measure::meter(),
                                 unit_of_measure::arcsecond(), unit_of_measure::part_per_million(),
                                 position_vector_convention, 0);
}

// "WGS 84" current with UTM zone 31N, a "WGS 72" datum and the definition
// from WGS 72 to WGS 84; built.
inline coordinate_manager utm31_manager()
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    manager.set_utm_projection(31, true);
    manager.add_geodetic_datum(wgs72_datum());
    const transformation_matrix helmert = wgs72_to_wgs84();
    manager.add_transformation("WGS 72", "WGS 84", &helmert);
    manager.build_operations();
    return manager;
}

} // namespace Vyk::geo2::network_fixtures
