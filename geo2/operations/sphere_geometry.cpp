#include "geo2/operations/sphere_geometry.h"

#include <algorithm>
#include <cmath>

namespace Vyk::geo2 {

namespace sphere_geometry_detail {
constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
constexpr double pole_limit = 1.5707763267948966;
constexpr double tolerance = 1.5696105811844188e-11;
} // namespace sphere_geometry_detail

double isometric_latitude_sphere(double phi)
{
    return std::log(std::tan(phi / 2.0 + sphere_geometry_detail::pi / 4.0));
}

double latitude_from_isometric_sphere(double psi)
{
    return 2.0 * std::atan(std::exp(psi)) - sphere_geometry_detail::pi / 2.0;
}

double isometric_latitude_difference(double phi1, double phi2)
{
    constexpr double quarter = sphere_geometry_detail::pi / 4.0;
    return std::log(std::tan(phi2 / 2.0 + quarter) / std::tan(phi1 / 2.0 + quarter));
}

double arc_length(double angle)
{
    return angle * mean_earth_radius;
}

double arc_angle(double length)
{
    return length / mean_earth_radius;
}

double parallel_arc_length(double dlambda, double phi)
{
    return std::cos(phi) * dlambda * mean_earth_radius;
}

double parallel_arc_angle(double length, double phi)
{
    if (std::fabs(phi) >= sphere_geometry_detail::pole_limit)
        return 0.0;
    return length / mean_earth_radius / std::cos(phi);
}

double normalize_longitude_difference(double v)
{
    using namespace sphere_geometry_detail;
    if (v < -pi || v >= pi)
        v -= two_pi * std::floor((v + pi) / two_pi);
    return v;
}

double normalize_azimuth(double v)
{
    using namespace sphere_geometry_detail;
    if (v < 0.0 || v >= two_pi)
        v -= two_pi * std::floor(v / two_pi);
    return v;
}

arc_and_azimuth great_circle_inverse(const point3& start, const point3& end)
{
    using namespace sphere_geometry_detail;
    const double dlambda = normalize_longitude_difference(end.x - start.x);
    const double dphi = normalize_longitude_difference(end.y - start.y);
    if (dlambda == 0.0)
        return {std::fabs(dphi), dphi >= 0.0 ? 0.0 : pi};
    const double sin1 = std::sin(start.y), cos1 = std::cos(start.y);
    const double sin2 = std::sin(end.y), cos2 = std::cos(end.y);
    const double sin_half_dlambda = std::sin(dlambda / 2.0);
    const double cos_half_dlambda = std::cos(dlambda / 2.0);
    // cos1 sin2 - sin1 cos2 cos dlambda, written so that points a hair apart
    // keep their direction: sin(phi2 - phi1) from the products (exact for
    // one latitude, and at a pole), plus the part of the longitude.
    const double north = (cos1 * sin2 - sin1 * cos2) + 2.0 * sin1 * cos2 * sin_half_dlambda * sin_half_dlambda;
    const double azimuth = normalize_azimuth(std::atan2(cos2 * std::sin(dlambda), north));
    // sin^2 and cos^2 of half the arc, the second from the antipode of the
    // end: asin of the first alone loses half the digits near pi.
    const double sin_half_dphi = std::sin(dphi / 2.0);
    const double sin_half_sum = std::sin((start.y + end.y) / 2.0);
    const double h = sin_half_dphi * sin_half_dphi + cos1 * cos2 * sin_half_dlambda * sin_half_dlambda;
    const double complement = sin_half_sum * sin_half_sum + cos1 * cos2 * cos_half_dlambda * cos_half_dlambda;
    return {2.0 * std::atan2(std::sqrt(h), std::sqrt(complement)), azimuth};
}

point3 great_circle_direct(const point3& start, double arc, double azimuth)
{
    using namespace sphere_geometry_detail;
    // No stop at a pole: due north or south the triangle carries the line
    // over it onto the opposite meridian. At exactly a pole cos phi is a
    // rounding-sized positive number, so the azimuth counts from the start
    // meridian, as if just beside the pole on it.
    const double phi = std::clamp(start.y, -pi / 2.0, pi / 2.0);
    const double sa = std::sin(azimuth), ca = std::cos(azimuth);
    const double ss = std::sin(arc), cs = std::cos(arc);
    const double sp = std::sin(phi), cp = std::cos(phi);
    const double east = sa * ss;
    const double north = cp * cs - sp * ss * ca;
    const double sin_phi2 = cp * ss * ca + cs * sp;
    // cos phi2 from the same triangle: asin(sin phi2) loses digits near a pole.
    const double lambda2 = normalize_longitude_difference(start.x + std::atan2(east, north));
    return {lambda2, std::atan2(sin_phi2, std::hypot(east, north)), 0.0};
}

distance_and_azimuth sphere_inverse(const sphere& ball, const point3& start, const point3& end)
{
    const arc_and_azimuth r = great_circle_inverse(start, end);
    return {ball.radius() * r.arc, normalize_azimuth(r.azimuth)};
}

point3 sphere_direct(const sphere& ball, const point3& start, double distance, double azimuth)
{
    return great_circle_direct(start, distance / ball.radius(), azimuth);
}

point3 rhumb_direct(const point3& start, double azimuth, double distance, const sphere& ball)
{
    using namespace sphere_geometry_detail;
    const double delta = distance / ball.radius();
    const double phi = start.y;
    const double phi2 = phi + delta * std::cos(azimuth);
    if (std::fabs(phi) >= pole_limit || std::fabs(phi2) >= pole_limit)
        return great_circle_direct(start, delta, azimuth);
    double lambda2;
    if (std::fabs(phi2 - phi) < tolerance)
        lambda2 = start.x + delta * std::sin(azimuth) / std::cos(phi2);
    else
        lambda2 = start.x + isometric_latitude_difference(phi, phi2) * std::tan(azimuth);
    return {normalize_longitude_difference(lambda2), phi2, 0.0};
}

distance_and_azimuth rhumb_inverse(const sphere& ball, const point3& start, const point3& end)
{
    using namespace sphere_geometry_detail;
    if (std::fabs(start.y) >= pole_limit || std::fabs(end.y) >= pole_limit) {
        const arc_and_azimuth r = great_circle_inverse(start, end);
        return {ball.radius() * r.arc, normalize_azimuth(r.azimuth)};
    }
    const double dlambda = normalize_longitude_difference(end.x - start.x);
    const double dphi = normalize_longitude_difference(end.y - start.y);
    double angle;
    double azimuth;
    if (std::fabs(dlambda) < tolerance) {
        angle = std::fabs(dphi);
        azimuth = dphi >= 0.0 ? 0.0 : pi;
    } else if (std::fabs(dphi) < tolerance) {
        angle = std::fabs(std::cos(start.y) * dlambda);
        azimuth = dlambda >= 0.0 ? pi / 2.0 : 4.71238898038469;
    } else {
        azimuth = std::atan2(dlambda, isometric_latitude_difference(start.y, end.y));
        angle = dphi / std::cos(azimuth);
        if (std::fabs(azimuth) < tolerance)
            azimuth = 0.0;
    }
    return {ball.radius() * angle, normalize_azimuth(azimuth)};
}

} // namespace Vyk::geo2
