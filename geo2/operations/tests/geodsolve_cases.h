#pragma once

// Long geodesics solved by GeographicLib's GeodSolve, for every geodesic
// implementation in the tree to agree with.
namespace geodsolve_table {

enum class geodsolve_kind { antipodal, equatorial, meridional };

struct geodsolve_case
{
    geodsolve_kind kind;
    double lat1, lon1, lat2, lon2;
    double distance;
    double azimuth; // degrees, (-180, 180]
};

inline constexpr geodsolve_case kGeodSolveCases[] = {
#include "geo2/operations/tests/geodesic_geodsolve_cases.inc"
};

} // namespace geodsolve_table
