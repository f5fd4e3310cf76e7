#pragma once
// A TOWGS84 applied by hand, apart from the library: geographic degrees and
// ellipsoidal height on the WGS 84 ellipsoid to geocentric, the seven
// parameters (position vector, arc-seconds, parts per million), and back.
#include <array>
#include <cmath>
#include <numbers>

namespace exact_helmert {

struct position
{
    double longitude = 0.0; // degrees
    double latitude = 0.0;  // degrees
    double height = 0.0;    // metres
};

constexpr double wgs84_a = 6378137.0;
constexpr double wgs84_f = 1.0 / 298.257223563;
constexpr double wgs84_e2 = wgs84_f * (2.0 - wgs84_f);
constexpr double degree = std::numbers::pi / 180.0;

inline std::array<double, 3> geocentric(const position& p)
{
    const double phi = p.latitude * degree;
    const double lambda = p.longitude * degree;
    const double n = wgs84_a / std::sqrt(1.0 - wgs84_e2 * std::sin(phi) * std::sin(phi));
    return {(n + p.height) * std::cos(phi) * std::cos(lambda), (n + p.height) * std::cos(phi) * std::sin(lambda),
            (n * (1.0 - wgs84_e2) + p.height) * std::sin(phi)};
}

inline position geographic(const std::array<double, 3>& x)
{
    const double r = std::hypot(x[0], x[1]);
    double phi = std::atan2(x[2], r * (1.0 - wgs84_e2));
    double height = 0.0;
    for (int i = 0; i < 20; ++i) {
        const double n = wgs84_a / std::sqrt(1.0 - wgs84_e2 * std::sin(phi) * std::sin(phi));
        height = r / std::cos(phi) - n;
        phi = std::atan2(x[2], r * (1.0 - wgs84_e2 * n / (n + height)));
    }
    return {std::atan2(x[1], x[0]) / degree, phi / degree, height};
}

// dx, dy, dz (m), rx, ry, rz (arc-seconds, position vector), ds (ppm).
inline position to_wgs84(const position& p, const std::array<double, 7>& towgs84)
{
    const std::array<double, 3> x = geocentric(p);
    constexpr double arc_second = degree / 3600.0;
    const double rx = towgs84[3] * arc_second;
    const double ry = towgs84[4] * arc_second;
    const double rz = towgs84[5] * arc_second;
    const double m = 1.0 + towgs84[6] * 1e-6;
    return geographic({towgs84[0] + m * (x[0] - rz * x[1] + ry * x[2]),
                       towgs84[1] + m * (rz * x[0] + x[1] - rx * x[2]),
                       towgs84[2] + m * (-ry * x[0] + rx * x[1] + x[2])});
}

// The largest of the east, north and height differences, in metres.
inline double metres_apart(const position& a, const position& b)
{
    const double east = (a.longitude - b.longitude) * degree * wgs84_a * std::cos(a.latitude * degree);
    const double north = (a.latitude - b.latitude) * degree * wgs84_a;
    return std::fmax(std::fmax(std::fabs(east), std::fabs(north)), std::fabs(a.height - b.height));
}

} // namespace exact_helmert
