#pragma once
// A TOWGS84 applied by hand, apart from the library: geographic degrees and
// ellipsoidal height on an ellipsoid (WGS 84 unless given) and prime meridian
// to geocentric, the seven parameters (position vector, arc-seconds, parts
// per million) applied or undone as PROJ's helmert does, and back.
#include <array>
#include <cmath>
#include <numbers>

namespace exact_helmert {

struct position
{
    double longitude = 0.0; // degrees, from the datum's prime meridian
    double latitude = 0.0;  // degrees
    double height = 0.0;    // metres
};

// Semi-major axis (metres) and inverse flattening.
struct figure
{
    double a = 0.0;
    double inverse_flattening = 0.0;
};

constexpr figure wgs84{6378137.0, 298.257223563};
constexpr double wgs84_a = wgs84.a;
constexpr double degree = std::numbers::pi / 180.0;

inline double eccentricity_squared(const figure& f)
{
    return (2.0 - 1.0 / f.inverse_flattening) / f.inverse_flattening;
}

// `prime_meridian`: the datum's prime meridian in degrees east of Greenwich.
inline std::array<double, 3> geocentric(const position& p, const figure& f = wgs84, double prime_meridian = 0.0)
{
    const double e2 = eccentricity_squared(f);
    const double phi = p.latitude * degree;
    const double lambda = (p.longitude + prime_meridian) * degree;
    const double n = f.a / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
    return {(n + p.height) * std::cos(phi) * std::cos(lambda), (n + p.height) * std::cos(phi) * std::sin(lambda),
            (n * (1.0 - e2) + p.height) * std::sin(phi)};
}

inline position geographic(const std::array<double, 3>& x, const figure& f = wgs84, double prime_meridian = 0.0)
{
    const double e2 = eccentricity_squared(f);
    const double r = std::hypot(x[0], x[1]);
    double phi = std::atan2(x[2], r * (1.0 - e2));
    double height = 0.0;
    for (int i = 0; i < 20; ++i) {
        const double n = f.a / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
        height = r / std::cos(phi) - n;
        phi = std::atan2(x[2], r * (1.0 - e2 * n / (n + height)));
    }
    double longitude = std::atan2(x[1], x[0]) / degree - prime_meridian;
    longitude -= 360.0 * std::round(longitude / 360.0);
    return {longitude, phi / degree, height};
}

// dx, dy, dz (m), rx, ry, rz (arc-seconds, position vector), ds (ppm), with
// small-angle rotations; undone as PROJ undoes them: translation off, scale
// off, the transposed rotation.
inline std::array<double, 3> helmert(const std::array<double, 7>& v, const std::array<double, 3>& x, bool undo = false)
{
    constexpr double arc_second = degree / 3600.0;
    const double rx = v[3] * arc_second;
    const double ry = v[4] * arc_second;
    const double rz = v[5] * arc_second;
    const double m = 1.0 + v[6] * 1e-6;
    const double r[3][3] = {{1.0, -rz, ry}, {rz, 1.0, -rx}, {-ry, rx, 1.0}};
    std::array<double, 3> out{};
    if (!undo) {
        for (int i = 0; i < 3; ++i)
            out[i] = v[i] + m * (r[i][0] * x[0] + r[i][1] * x[1] + r[i][2] * x[2]);
        return out;
    }
    const double y[3] = {(x[0] - v[0]) / m, (x[1] - v[1]) / m, (x[2] - v[2]) / m};
    for (int i = 0; i < 3; ++i)
        out[i] = r[0][i] * y[0] + r[1][i] * y[1] + r[2][i] * y[2];
    return out;
}

// A position on the WGS 84 ellipsoid shifted by its TOWGS84.
inline position to_wgs84(const position& p, const std::array<double, 7>& towgs84)
{
    return geographic(helmert(towgs84, geocentric(p)));
}

// The largest of the east, north and height differences, in metres.
inline double metres_apart(const position& a, const position& b)
{
    double east = a.longitude - b.longitude;
    east -= 360.0 * std::round(east / 360.0);
    east *= degree * wgs84_a * std::cos(a.latitude * degree);
    const double north = (a.latitude - b.latitude) * degree * wgs84_a;
    return std::fmax(std::fmax(std::fabs(east), std::fabs(north)), std::fabs(a.height - b.height));
}

} // namespace exact_helmert
