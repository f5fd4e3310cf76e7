#include "geo2/operations/geocentric.h"

#include <algorithm>
#include <cmath>

namespace Vyk::geo2 {

namespace geocentric_detail {
constexpr double angle_tolerance = 1.5696105811844188e-11;
constexpr double height_tolerance = 1.0e-4;
constexpr double axis_limit = 0.001;
constexpr int max_iterations = 20;
constexpr double half_pi = 1.5707963267948966;
} // namespace geocentric_detail

point3 geographic_to_geocentric::apply(const point3& in)
{
    const double sin_lat = std::sin(in.y);
    const double cos_lat = std::cos(in.y);
    const double n = shape_.a() / std::sqrt(1.0 - shape_.e2() * sin_lat * sin_lat);
    const double r = (n + in.z) * cos_lat;
    return {r * std::cos(in.x), r * std::sin(in.x), ((1.0 - e2_) * n + in.z) * sin_lat};
}

std::unique_ptr<transform> geographic_to_geocentric::clone() const
{
    return std::make_unique<geographic_to_geocentric>(*this);
}

std::unique_ptr<transform> geographic_to_geocentric::inverse() const
{
    return std::make_unique<geocentric_to_geographic>(shape_);
}

std::unique_ptr<transform> geocentric_to_geographic::clone() const
{
    return std::make_unique<geocentric_to_geographic>(*this);
}

std::unique_ptr<transform> geocentric_to_geographic::inverse() const
{
    return std::make_unique<geographic_to_geocentric>(shape_);
}

point3 geocentric_to_geographic::to_geographic_iterative(const point3& in) const
{
    using namespace geocentric_detail;
    const double p = std::sqrt(in.x * in.x + in.y * in.y);
    if (std::fabs(in.z) < axis_limit)
        return {std::atan2(in.y, in.x), 0.0, p - shape_.a()};
    if (std::fabs(p) < axis_limit)
        return {0.0, std::copysign(half_pi, in.z), std::fabs(in.z) - shape_.b()};
    // The latitude is carried as its tangent t. With r = sqrt(1 + (1 - e^2)
    // t^2) and s = sqrt(1 + t^2), N = a s / r and N + h = p s, so
    // h = s (p - a / r) and the next tangent, z (N + h) / (p ((1 - e^2) N + h)),
    // is z r / (p r - e^2 a): one square root and one division between two
    // passes. The step between two latitudes, atan((t' - t) / (1 + t t')),
    // is below the tolerance when its tangent is (they part only in the
    // 33rd decimal here).
    const double e2 = shape_.e2();
    const double one_minus_e2 = 1.0 - e2;
    const double a = shape_.a();
    const double e2_a = e2 * a;
    double t = in.z / p / one_minus_e2;
    double next_t = t;
    double previous_height = 0.0;
    double h = 0.0;
    for (int i = 0; i < max_iterations; ++i) {
        const double t2 = t * t;
        const double r = std::sqrt(1.0 + one_minus_e2 * t2);
        next_t = in.z * r / (p * r - e2_a);
        h = std::sqrt(1.0 + t2) * (p - a / r);
        if (std::fabs(next_t - t) < angle_tolerance * std::fabs(1.0 + t * next_t) &&
            std::fabs(h - previous_height) < height_tolerance)
            break;
        t = next_t;
        previous_height = h;
    }
    return {std::atan2(in.y, in.x), std::atan(next_t), h};
}

point3 geocentric_to_geographic::to_geographic_fixed_point(const point3& in) const
{
    using namespace geocentric_detail;
    const double e2 = shape_.e2();
    const double p = std::sqrt(in.x * in.x + in.y * in.y);
    double lat = std::atan((in.z / p) * (1.0 + e2));
    double next_lat = lat;
    double n = shape_.prime_vertical_radius(lat);
    for (int i = 0; i < max_iterations; ++i) {
        n = shape_.prime_vertical_radius(lat);
        next_lat = std::atan(n * e2 * std::sin(lat) / p + in.z / p);
        if (std::fabs(next_lat - lat) < angle_tolerance)
            break;
        lat = next_lat;
    }
    const double sin_lat = std::sin(lat);
    const double h = p * std::cos(next_lat) + in.z * sin_lat - (1.0 - e2 * sin_lat * sin_lat) * n;
    return {std::atan2(in.y, in.x), next_lat, h};
}

point3 geocentric_to_geographic::to_geographic_bowring(const point3& in) const
{
    const double a = shape_.a();
    const double b = shape_.b();
    const double p = std::sqrt(in.x * in.x + in.y * in.y);
    // The parametric latitude as a direction, so that on the axis it is the
    // pole of Z's own sign rather than a division by zero.
    const double r = std::hypot(in.z * a, b * p);
    const double su = r > 0.0 ? in.z * a / r : 0.0;
    const double cu = r > 0.0 ? b * p / r : 1.0;
    const double lat = std::atan2(in.z + shape_.e_prime2() * b * su * su * su, p - shape_.e2() * a * cu * cu * cu);
    // p / cos lat - N loses the height near the axis; this form holds at every latitude.
    const double sin_lat = std::sin(lat);
    const double h = p * std::cos(lat) + in.z * sin_lat - a * std::sqrt(1.0 - shape_.e2() * sin_lat * sin_lat);
    return {std::atan2(in.y, in.x), lat, h};
}

point3 geocentric_to_geographic::to_geographic_closed_form(const point3& in) const
{
    double lat = 0.0, h = 0.0;
    geocentric_latitude_height(shape_.a(), e2_, std::hypot(in.x, in.y), in.z, lat, h);
    return {std::atan2(in.y, in.x), lat, h};
}

void geocentric_latitude_height(double a, double e2, double r, double z, double& latitude, double& height)
{
    // The arrangement of GeographicLib's Geocentric::IntReverse (oblate case).
    const double e4 = e2 * e2, e2m = 1.0 - e2;
    if (e2 <= 0.0) {
        const double d = std::hypot(r, z);
        latitude = std::atan2(z, r);
        height = d - a;
        return;
    }
    const double p = (r / a) * (r / a);
    const double q = e2m * (z / a) * (z / a);
    const double rr = (p + q - e4) / 6.0;
    if (e4 * q == 0.0 && rr <= 0.0) {
        // In the equatorial plane inside the evolute: the limits of the general case.
        const double zz = std::sqrt((e4 - p) / e2m), xx = std::sqrt(p);
        const double hh = std::hypot(zz, xx);
        latitude = std::atan2(z < 0.0 ? -zz : zz, xx);
        height = -a * e2m * hh / e2;
        return;
    }
    const double s = e4 * p * q / 4.0; // r^3 times Vermeille's s
    const double r2 = rr * rr, r3 = rr * r2;
    const double disc = s * (2.0 * r3 + s);
    double u = rr;
    if (disc >= 0.0) {
        double t3 = s + r3;
        t3 += t3 < 0.0 ? -std::sqrt(disc) : std::sqrt(disc);
        const double t = std::cbrt(t3);
        u += t + (t != 0.0 ? r2 / t : 0.0);
    } else {
        u += 2.0 * rr * std::cos(std::atan2(std::sqrt(-disc), -(s + r3)) / 3.0);
    }
    const double v = std::sqrt(u * u + e4 * q);
    const double uv = u < 0.0 ? e4 * q / (v - u) : u + v;
    const double w = std::max(0.0, e2 * (uv - q) / (2.0 * v));
    const double k = uv / (std::sqrt(uv + w * w) + w);
    const double d = k * r / (k + e2);
    latitude = std::atan2(z, d);
    height = (1.0 - e2m / k) * std::hypot(d, z);
}

} // namespace Vyk::geo2
