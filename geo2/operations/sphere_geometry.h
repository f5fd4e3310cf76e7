#pragma once
// Closed-form routines on a sphere: isometric latitude, great-circle and
// rhumb-line inverse and direct problems, and angle-length conversions on the
// mean Earth sphere (radius 6371007 m). Angles in radians; a point is
// (longitude, latitude) in x and y, z ignored and returned 0. Nothing here
// reports an error or allocates; out-of-domain input gives NaN or infinity
// as the formulas do (e.g. the isometric latitude of a pole).
#include "geo2/items/datum_sphere.h"
#include "geo2/operations/point3.h"

namespace Vyk::geo2 {

inline constexpr double mean_earth_radius = 6371007.0;

// An arc (radians on the unit sphere) and the forward azimuth at the start.
struct arc_and_azimuth
{
    double arc;
    double azimuth;
};

// A distance (metres) and the forward azimuth at the start, in [0, 2 pi).
struct distance_and_azimuth
{
    double distance;
    double azimuth;
};

// ln tan(phi/2 + pi/4) and back.
double isometric_latitude_sphere(double phi);
double latitude_from_isometric_sphere(double psi);
// ln(tan(phi2/2 + pi/4) / tan(phi1/2 + pi/4)).
double isometric_latitude_difference(double phi1, double phi2);
// On the mean Earth sphere.
double arc_length(double angle);
double arc_angle(double length);
double parallel_arc_length(double dlambda, double phi);
// 0 within 2e-5 rad of a pole.
double parallel_arc_angle(double length, double phi);

// Into [-pi, pi) and into [0, 2 pi), for values outside only.
double normalize_longitude_difference(double v);
double normalize_azimuth(double v);

// On the unit sphere. Points on one meridian (no longitude difference at
// all) give |dphi| with azimuth 0 northwards or for equal points, pi
// southwards; any other pair, however close, its own direction. From
// exactly a pole the azimuth counts from the start meridian, as if just
// beside the pole on it (pi - dlambda from the north pole, dlambda from the
// south pole).
arc_and_azimuth great_circle_inverse(const point3& start, const point3& end);
// The end point, longitude in [-pi, pi). Due north (south) the line goes on
// over the pole; from a pole the azimuth counts as in the inverse.
point3 great_circle_direct(const point3& start, double arc, double azimuth);

// The radius-scaled problems of a sphere.
distance_and_azimuth sphere_inverse(const sphere& ball, const point3& start, const point3& end);
point3 sphere_direct(const sphere& ball, const point3& start, double distance, double azimuth);

// Rhumb lines; through or at a pole they fall back to the great circle.
point3 rhumb_direct(const point3& start, double azimuth, double distance, const sphere& ball);
distance_and_azimuth rhumb_inverse(const sphere& ball, const point3& start, const point3& end);

} // namespace Vyk::geo2
