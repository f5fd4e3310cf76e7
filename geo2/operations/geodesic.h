#pragma once
// The direct and inverse geodesic problems on an ellipsoid of revolution,
// solved on the auxiliary sphere of reduced latitudes with binomial series
// for the distance and the longitude correction. Positions are (longitude,
// latitude) in radians in x and y (z ignored and returned 0); distances in
// metres; azimuths clockwise from north in radians. A flattening of 0 gives
// the great-circle results with radius a.
//
// Neither problem reports a failure or allocates. Where the inverse's
// iteration does not settle in 20 passes (nearly antipodal points, long
// lines near the equator) it solves for the azimuth by Newton's method on
// the direct problem instead; the direct problem returns its last pass.
#include "geo2/items/ellipsoid.h"
#include "geo2/operations/point3.h"
#include "geo2/operations/sphere_geometry.h"

namespace Vyk::geo2 {

// The end point, longitude in [-pi, pi). A line due north or south goes on
// over the pole. From a pole the azimuth counts from the start longitude's
// meridian, as if just beside the pole on it.
point3 geodesic_direct_on_ellipsoid(const ellipsoid& shape, const point3& start, double distance, double azimuth);
// The distance (never negative) and the forward azimuth at the first point,
// in [0, 2 pi). Only points on one meridian (no longitude difference at all)
// follow it; points a nanometre apart keep their own direction.
distance_and_azimuth geodesic_inverse_on_ellipsoid(const ellipsoid& shape, const point3& first, const point3& second);

// The distance from sigma1 to sigma2 on the auxiliary sphere divided by b.
// Adds at most 20 terms, stopping after the first not above the tolerance.
double geodesic_distance_series(double e_prime2, double cos_alpha0, double sigma1, double sigma2, double tolerance);
// The longitude series (difference of the ellipsoidal and spherical
// longitude before the factor sin alpha0 b / a).
double geodesic_longitude_series(double e_prime2, double a_over_b, double cos_alpha0, double sigma1, double sigma2,
                                 double tolerance);

} // namespace Vyk::geo2
