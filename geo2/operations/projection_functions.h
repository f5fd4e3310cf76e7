#pragma once
// Free functions shared by the map projections and the coordinate manager:
// single-step angle wrapping, latitude folding over the poles, UTM zone
// arithmetic, the Mercator-family latitude functions, and grid convergence
// and scale factors computed numerically from a projection's own forward
// transform. Angles are radians unless a name says degrees; geographic
// points are (longitude, latitude) in x and y. Nothing here allocates; the
// numeric functions pass on what the projection's apply throws.
#include "geo2/items/ellipsoid.h"
#include "geo2/operations/point3.h"
#include "geo2/operations/transform.h"

#include <cstdint>
#include <utility>

namespace Vyk::geo2 {

// One wrap each; values more than a turn away stay out of range.
double normalize_longitude_deg(double x);
double normalize_angle(double x);
// Bound pi + 1e-8, so a value just beyond pi is kept.
double normalize_angle_tolerant(double x);
// Floor-division reductions into [0, 2 pi) and [-pi, pi).
double reduce_two_pi(double a);
double reduce_pi(double a);

// Over the pole: the latitude mirrored, the longitude turned half a turn,
// then wrapped once. Degrees, and radians with the bounds pi/2 + 1e-8 and
// the tolerant longitude wrap.
void fold_latitude(double& lat, double& lon);
void fold_latitude_rad(double& lat, double& lon);

// Zones 1 to 60; 0 for a longitude below -180, above 360 or NaN, and with
// central_only for one that is not a zone's central meridian (within 0.001).
std::int32_t utm_zone_from_longitude(double lon, bool central_only = false);
// 0 outside latitudes -80 to 84 too.
std::int32_t utm_zone_checked(double lon, double lat, bool central_only = false);
// (zone - 1) 6 - 177 for zones 1 to 60, else 0.
double utm_central_meridian(std::int32_t zone);
// The central meridian of lon's zone, plus 360 for 180 <= lon < 360; 0 for
// a longitude out of range or NaN.
double central_meridian_from_longitude(double lon);

// tan(pi/4 - phi/2) ((1 + e sin phi)/(1 - e sin phi))^(e/2); 0 at and
// beyond the north pole, phi below -pi/2 taken as -pi/2.
double conformal_t(double phi, double e);
// One step of the latitude from t; pi/2 for t <= 0, phi for |phi| >= pi/2.
double latitude_from_t_step(double phi, double e, double t);
// cos phi / sqrt(1 - e^2 sin^2 phi); 0 at the poles.
double parallel_radius_factor(double phi, double e);
// The latitude whose parallel scale is k0; 0 for k0 >= 1.
double standard_parallel_from_scale(double k0, double e);
double mercator_standard_parallel_from_scale(double k0, double e, double sign);
double mean_power_radius(double a, double b);

// Point scale factors along the parallel (k) and the meridian (h).
struct scale_factors
{
    double k;
    double h;
};

// The projection's forward direction takes geographic radians to grid
// coordinates; apply is called on it, hence the non-const reference.
double grid_convergence_numeric(transform& projection, const point3& p);
double grid_convergence_numeric(transform& projection, const point3& p, double unused);
double arc_to_chord_correction(transform& projection, const point3& p1, const point3& p2, const ellipsoid& shape);
double line_scale_factor(transform& projection, const point3& p1, const point3& p2, const ellipsoid& shape);
scale_factors point_scale_factor(transform& projection, const point3& p, const ellipsoid& shape, bool conformal);
scale_factors point_scale_factor_by_inverse(transform& forward_projection, transform& reverse_projection,
                                            const point3& p, const ellipsoid& shape, bool conformal);

// Bearings in [0, 2 pi).
double grid_bearing(const point3& p1, const point3& p2);
double vector_bearing(const point3& v);
double chord_circle_bearing(const point3& v, double r);
std::pair<double, double> sin_cos(double a);
point3 swap_xy(const point3& p);
struct matrix4;
// The first two axes exchanged, each element read from the upper triangle.
matrix4 swap_axes_symmetric(const matrix4& a);
// Variances v rotated by the angles (a2, a1).
point3 rotate_variances(double a2, double a1, const point3& v);

} // namespace Vyk::geo2
