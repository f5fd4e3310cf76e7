/*
 * Wraps angles, does UTM zone arithmetic and Mercator-type latitude formulas, and measures the
 * convergence and scale of a projection by projecting nearby points and comparing the grid with
 * the geodesic on the ellipsoid. The forward steps go through project, which calls apply on the
 * caller's transform. line_scale_factor and point_scale_factor call each other: coincident ends go
 * to the point version, which steps to either side and comes back with distinct ends, so the
 * recursion stops after one round.
 */
#include "geo2/operations/projection_functions.h"

#include "geo2/operations/affine.h"
#include "geo2/operations/geodesic.h"

#include <cmath>

namespace Vyk::geo2 {

namespace projection_detail {
constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
constexpr double tolerant_pi = 3.141592663589793;
constexpr double tolerant_half_pi = 1.5707963367948965;
// 2e-5 rad short of the pole, a little more than scale_step, so below this limit the meridian line
// of point_scale_factor does not cross the pole.
constexpr double polar_limit = 1.5707763267948966;
constexpr double convergence_step = 9.417663487106513e-7;
// About 100 m on a sphere of radius 6371007 m, so the lines point_scale_factor measures are about
// 200 m long.
constexpr double scale_step = 1.5696105811844187e-5;

point3 project(transform& projection, double x, double y)
{
    return projection.apply({x, y, 0.0});
}
} // namespace projection_detail

double normalize_longitude_deg(double x)
{
    // Both ends are kept: 180 and -180 stay as they are, while 190 becomes -170.
    if (x > 180.0)
        return x - 360.0;
    if (x < -180.0)
        return x + 360.0;
    return x;
}

double normalize_angle(double x)
{
    using namespace projection_detail;
    if (x > pi)
        return x - two_pi;
    if (x < -pi)
        return x + two_pi;
    return x;
}

double normalize_angle_tolerant(double x)
{
    using namespace projection_detail;
    if (x > tolerant_pi)
        return x - two_pi;
    if (x < -tolerant_pi)
        return x + two_pi;
    return x;
}

double reduce_two_pi(double a)
{
    using namespace projection_detail;
    // floor rounds down for negative values too, so -pi/2 gives a factor of -1 and comes out as 3
    // pi/2.
    return a - std::floor(a / two_pi) * two_pi;
}

double reduce_pi(double a)
{
    using namespace projection_detail;
    return (a + pi) - std::floor((a + pi) / two_pi) * two_pi - pi;
}

void fold_latitude(double& lat, double& lon)
{
    if (lat > 90.0) {
        // Latitude 100 at longitude 10 becomes 80 at 190, which the wrap below turns into -170.
        // There is one fold only: 280 would become -100.
        lat = 180.0 - lat;
        lon += 180.0;
    } else if (lat < -90.0) {
        lat = -180.0 - lat;
        lon += 180.0;
    }
    lon = normalize_longitude_deg(lon);
}

void fold_latitude_rad(double& lat, double& lon)
{
    using namespace projection_detail;
    // The margin keeps a latitude that rounding has pushed just past the pole from having its
    // longitude turned by pi.
    if (lat > tolerant_half_pi) {
        lat = pi - lat;
        lon += pi;
    } else if (lat < -tolerant_half_pi) {
        lat = -pi - lat;
        lon += pi;
    }
    lon = normalize_angle_tolerant(lon);
}

std::int32_t utm_zone_from_longitude(double lon, bool central_only)
{
    // The negated test also turns NaN away before the integer conversion.
    if (!(lon >= -180.0 && lon <= 360.0))
        return 0;
    if (central_only) {
        const double rounded = std::round(lon);
        if (std::fabs(lon - rounded) > 0.001)
            return 0;
        // Central meridians are 3 plus a multiple of 6: 9 leaves 0 and passes, 10 leaves 1 and is
        // refused. fmod keeps the sign of its first argument, hence the fabs.
        if (std::fabs(std::fmod(rounded - 3.0, 6.0)) > 0.001)
            return 0;
    }
    // The modulo lets longitudes from 180 on start again at zone 1: 180 gives 60 % 60 + 1 = 1 like
    // -180, and 360 gives 90 % 60 + 1 = 31 like 0.
    return static_cast<std::int32_t>((lon + 180.0) / 6.0) % 60 + 1;
}

std::int32_t utm_zone_checked(double lon, double lat, bool central_only)
{
    if (lat < -80.0 || lat > 84.0)
        return 0;
    return utm_zone_from_longitude(lon, central_only);
}

double utm_central_meridian(std::int32_t zone)
{
    if (zone < 1 || zone > 60)
        return 0.0;
    return (zone - 1) * 6.0 - 177.0;
}

double central_meridian_from_longitude(double lon)
{
    // No zone has 0 as its central meridian, so a caller can tell this result from a real one.
    if (!(lon >= -180.0 && lon <= 360.0))
        return 0.0;
    double meridian = utm_central_meridian(utm_zone_from_longitude(lon));
    // Longitude 183 lies in zone 1, whose meridian -177 becomes 183 and so stays near lon. 360
    // itself is left out and gets 3, the meridian of zone 31.
    if (lon >= 180.0 && lon < 360.0)
        meridian += 360.0;
    return meridian;
}

double conformal_t(double phi, double e)
{
    using namespace projection_detail;
    if (phi >= pi / 2.0)
        return 0.0;
    if (phi < -pi / 2.0)
        phi = -pi / 2.0;
    const double es = e * std::sin(phi);
    return std::tan(pi / 4.0 - phi / 2.0) * std::pow((1.0 + es) / (1.0 - es), e / 2.0);
}

double latitude_from_t_step(double phi, double e, double t)
{
    using namespace projection_detail;
    if (t <= 0.0)
        return pi / 2.0;
    if (std::fabs(phi) >= pi / 2.0)
        return phi;
    const double es = e * std::sin(phi);
    // Solves conformal_t for phi with the old phi on the right-hand side, so a caller repeats the
    // step with the result fed back until it settles. With e = 0 the power is 1 and one step is
    // exact.
    return pi / 2.0 - 2.0 * std::atan(t * std::pow((1.0 - es) / (1.0 + es), e / 2.0));
}

double parallel_radius_factor(double phi, double e)
{
    if (std::fabs(phi) >= projection_detail::pi / 2.0)
        return 0.0;
    const double es = e * std::sin(phi);
    return std::cos(phi) / std::sqrt(1.0 - es * es);
}

double standard_parallel_from_scale(double k0, double e)
{
    if (k0 >= 1.0)
        return 0.0;
    const double k2 = k0 * k0;
    const double e2 = e * e;
    // The inverse of parallel_radius_factor, solved for cos phi. With e = 0 and k0 = 0.5 it gives
    // acos(0.5), 60 degrees. The root has no sign, so the Mercator variant adds the hemisphere.
    return std::acos(std::sqrt((k2 - k2 * e2) / (1.0 - k2 * e2)));
}

double mercator_standard_parallel_from_scale(double k0, double e, double sign)
{
    const double phi = standard_parallel_from_scale(k0, e);
    return sign < 0.0 ? -phi : phi;
}

double mean_power_radius(double a, double b)
{
    return std::pow((std::pow(a, 1.5) + std::pow(b, 1.5)) / 2.0, 2.0 / 3.0);
}

double grid_convergence_numeric(transform& projection, const point3& p)
{
    using namespace projection_detail;
    const point3 g1 = project(projection, p.x, p.y);
    const point3 g2 = project(projection, p.x, p.y + convergence_step);
    const double de = g2.x - g1.x;
    double dn = g2.y - g1.y;
    // A meridian that hardly moves east counts as straight: the result is exactly 0, or pi where
    // the grid runs southwards.
    if (std::fabs(de) < 1.0e-4)
        return std::atan2(0.0, dn);
    if (std::fabs(dn) < 1.0e-4)
        dn = 0.0;
    return -std::atan2(de, dn);
}

double grid_convergence_numeric(transform& projection, const point3& p, double /*unused*/)
{
    return grid_convergence_numeric(projection, p);
}

double arc_to_chord_correction(transform& projection, const point3& p1, const point3& p2, const ellipsoid& shape)
{
    using namespace projection_detail;
    if (p1.x == p2.x && p1.y == p2.y)
        return grid_convergence_numeric(projection, p1);
    const double azimuth = geodesic_inverse_on_ellipsoid(shape, p1, p2).azimuth;
    const point3 g1 = project(projection, p1.x, p1.y);
    const point3 g2 = project(projection, p2.x, p2.y);
    const double t = reduce_two_pi(std::atan2(g2.x - g1.x, g2.y - g1.y));
    // For a line due north the azimuth is 0 and the result is -t, the same sign as
    // grid_convergence_numeric, so the coincident case above fits in.
    return reduce_pi(azimuth - t);
}

double line_scale_factor(transform& projection, const point3& p1, const point3& p2, const ellipsoid& shape)
{
    using namespace projection_detail;
    if (p1.x == p2.x && p1.y == p2.y)
        return point_scale_factor(projection, p1, shape, false).k;
    const double s = geodesic_inverse_on_ellipsoid(shape, p1, p2).distance;
    const point3 g1 = project(projection, p1.x, p1.y);
    const point3 g2 = project(projection, p2.x, p2.y);
    const double dx = g2.x - g1.x, dy = g2.y - g1.y, dz = g2.z - g1.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) / s;
}

scale_factors point_scale_factor(transform& projection, const point3& p, const ellipsoid& shape, bool conformal)
{
    using namespace projection_detail;
    const double d = scale_step;
    const double h = line_scale_factor(projection, {p.x, p.y - d, 0.0}, {p.x, p.y + d, 0.0}, shape);
    // A conformal projection has the same scale in every direction, so h serves for both.
    if (conformal || std::fabs(p.y) >= polar_limit)
        return {h, h};
    // Widening by 1 / cos keeps the ground length: at 60 degrees the step in longitude doubles.
    // Just below the polar limit dx is still only about 0.78 rad.
    const double dx = d / std::cos(p.y);
    const double k = line_scale_factor(projection, {p.x - dx, p.y, 0.0}, {p.x + dx, p.y, 0.0}, shape);
    return {k, h};
}

scale_factors point_scale_factor_by_inverse(transform& forward_projection, transform& reverse_projection,
                                            const point3& p, const ellipsoid& shape, bool conformal)
{
    const point3 g = projection_detail::project(forward_projection, p.x, p.y);
    const point3 south = reverse_projection.apply({g.x, g.y - 100.0, 0.0});
    const point3 north = reverse_projection.apply({g.x, g.y + 100.0, 0.0});
    // The steps are taken on the grid and measured on the ellipsoid: 200 grid units over a
    // geodesic of 200.08 give 0.9996.
    const double h = 200.0 / geodesic_inverse_on_ellipsoid(shape, south, north).distance;
    if (conformal || std::fabs(south.y) >= projection_detail::polar_limit)
        return {h, h};
    const point3 west = reverse_projection.apply({g.x - 100.0, g.y, 0.0});
    const point3 east = reverse_projection.apply({g.x + 100.0, g.y, 0.0});
    return {200.0 / geodesic_inverse_on_ellipsoid(shape, west, east).distance, h};
}

double grid_bearing(const point3& p1, const point3& p2)
{
    return reduce_two_pi(std::atan2(p2.x - p1.x, p2.y - p1.y));
}

double vector_bearing(const point3& v)
{
    return reduce_two_pi(std::atan2(v.x, v.y));
}

double chord_circle_bearing(const point3& v, double r)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The circle's centre and the chord form an isosceles triangle, so the acos is the angle
    // between the chord and the radius at its start, and the sum is the bearing of the centre. A
    // chord of length r adds 60 degrees, a diameter adds 0, and a longer one gives NaN.
    return reduce_two_pi(std::atan2(v.x, v.y) + std::acos(length / (2.0 * r)));
}

std::pair<double, double> sin_cos(double a)
{
    return {std::sin(a), std::cos(a)};
}

point3 swap_xy(const point3& p)
{
    return {p.y, p.x, p.z};
}

matrix4 swap_axes_symmetric(const matrix4& a)
{
    // Axis i of the result is axis swap(i) of the input; (i, j) and (j, i)
    // both come from the upper triangle.
    const int axis[4] = {1, 0, 2, 3};
    matrix4 r = matrix4::zero();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            int si = axis[i], sj = axis[j];
            // r(2, 0) maps to (2, 1) and reads a(1, 2), so the lower triangle of the input need
            // not be filled.
            if (si > sj)
                std::swap(si, sj);
            r(i, j) = a(si, sj);
        }
    }
    return r;
}

point3 rotate_variances(double a2, double a1, const point3& v)
{
    const double c2 = std::cos(a2) * std::cos(a2), s2 = std::sin(a2) * std::sin(a2);
    const double c1 = std::cos(a1) * std::cos(a1), s1 = std::sin(a1) * std::sin(a1);
    const double m = s2 * v.y + c2 * v.x;
    // Only squares enter, so the inputs are taken as uncorrelated, and the sum of the three
    // variances is kept. With both angles 0 the result is (y, z, x) of v.
    return {c2 * v.y + s2 * v.x, m * s1 + c1 * v.z, m * c1 + s1 * v.z};
}

} // namespace Vyk::geo2
