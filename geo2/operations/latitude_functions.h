#pragma once
// Ellipsoid functions shared by the map projections: auxiliary latitudes
// (isometric, conformal, authalic, geocentric) and their inverses, Gauss's
// conformal sphere, the meridian arc and its inverse (the footpoint
// latitude), and the parallel arc. Angles in radians, lengths in metres, e
// the first eccentricity. Pure functions: nothing reports an error or
// allocates; iterations stop after 20 steps with their last value.
#include "geo2/items/ellipsoid.h"
#include "geo2/operations/point3.h"

#include <array>

namespace Vyk::geo2 {

// Each of the seven latitude functions returns its argument unchanged when
// its magnitude is at most 1e-8.
double isometric_latitude(double phi, double e);
double conformal_latitude(double phi, double e);
// asin(q(phi) / q(pi/2)); phi itself on a sphere (e = 0).
double authalic_latitude(double phi, double e);
double geocentric_latitude(double phi, double e);
double latitude_from_isometric(double psi, double e);
double latitude_from_conformal(double chi, double e);
// beta itself on a sphere.
double latitude_from_authalic(double beta, double e);
// The same to rounding at a third of the cost, given q_pole = authalic_q_pole(e).
double latitude_from_authalic_fast(double beta, double q_pole, double e);
// q(pi/2); 2 on a sphere.
double authalic_q_pole(double e);
// q(phi) = (1 - e^2)(sin phi / (1 - e^2 sin^2 phi) + atanh(e sin phi) / e);
// 2 sin phi on a sphere.
double authalic_q(double phi, double e);
double authalic_q_sin(double sin_phi, double e);

// The latitude from the conformal latitude chi is chi + sum over k of c[k-1]
// sin 2k chi: Krueger's series in the third flattening n to n^6, within
// rounding of the exact latitude for e <= 0.1 (every real ellipsoid).
std::array<double, 6> conformal_to_geodetic_series(double n);
// That sum (without chi) by Clenshaw's recurrence, from sin and cos of 2 chi.
double conformal_to_geodetic_sum(const std::array<double, 6>& c, double sin_2chi, double cos_2chi);

// Gauss's conformal sphere at a latitude and longitude of origin.
class conformal_sphere
{
public:
    conformal_sphere(const ellipsoid& shape, double origin_latitude, double origin_longitude);

    // (lon, lat, h) on the ellipsoid to the sphere: the latitude through the
    // isometric latitudes (unchanged within 2e-5 rad of a pole), the
    // longitude times k, the height unchanged.
    point3 to_sphere(const point3& position) const;
    // And back.
    point3 to_geodetic(const point3& position) const;

    double radius;
    double e;
    double k;
    double g;
    double longitude_term;
};

// Orders above 6 take the long series (to e^10 or n^5), the others the short one.
double meridian_arc(const ellipsoid& shape, double phi, int order);
double meridian_arc_n(const ellipsoid& shape, double phi, int order);
double footpoint_latitude_iterative(const ellipsoid& shape, double arc, int order);
double footpoint_latitude(const ellipsoid& shape, double arc, int order);
double footpoint_latitude_n(const ellipsoid& shape, double arc, int order);
// N(phi) cos phi dlon.
double parallel_arc(const ellipsoid& shape, double phi, double dlon);

} // namespace Vyk::geo2
