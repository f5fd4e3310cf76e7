#include "geo2/operations/geodesic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vyk::geo2::geodesic_tests {

constexpr double kDegree = 0.017453292519943295;
const ellipsoid kWgs84(6378137.0, 298.257223563);

point3 Degrees(double lon, double lat)
{
    return {lon * kDegree, lat * kDegree, 0.0};
}

// Oracle values from GeographicLib 2.1 (`GeodSolve -i -p 9 -f`, `GeodSolve -p 12 -f`).
TEST(Geodesic, AgreesWithGeodSolve)
{
    const point3 jfk = Degrees(-73.8, 40.6), lhr = Degrees(-0.5, 51.6);
    const distance_and_azimuth line = geodesic_inverse_on_ellipsoid(kWgs84, jfk, lhr);
    EXPECT_NEAR(line.distance, 5551759.400319, 1e-6);
    EXPECT_NEAR(line.azimuth / kDegree, 51.198882845580, 1e-9);
    const point3 end = geodesic_direct_on_ellipsoid(kWgs84, jfk, 5551759.400319, 51.198882845580 * kDegree);
    EXPECT_NEAR(end.x / kDegree, -0.5, 1e-9);
    EXPECT_NEAR(end.y / kDegree, 51.6, 1e-9);

    const distance_and_azimuth equator = geodesic_inverse_on_ellipsoid(kWgs84, Degrees(0, 0), Degrees(1, 0));
    EXPECT_NEAR(equator.distance, 111319.490793, 1e-6);
    EXPECT_NEAR(equator.azimuth, M_PI / 2, 1e-12);

    const point3 short_line = geodesic_direct_on_ellipsoid(kWgs84, Degrees(5, 52), 100000.0, 30 * kDegree);
    EXPECT_NEAR(short_line.y / kDegree, 52.77597947203, 1e-9);
    EXPECT_NEAR(short_line.x / kDegree, 5.74090445072, 1e-9);
}

TEST(Geodesic, EdgeCases)
{
    const distance_and_azimuth same = geodesic_inverse_on_ellipsoid(kWgs84, Degrees(3, 40), Degrees(3, 40));
    EXPECT_EQ(same.distance, 0.0);
    EXPECT_EQ(same.azimuth, 0.0);
    EXPECT_EQ(geodesic_inverse_on_ellipsoid(kWgs84, Degrees(3, 40), Degrees(3, 41)).azimuth, 0.0);
    EXPECT_EQ(geodesic_inverse_on_ellipsoid(kWgs84, Degrees(3, 41), Degrees(3, 40)).azimuth, M_PI);

    const point3 along = geodesic_direct_on_ellipsoid(kWgs84, {0.2, 0.0, 0.0}, 500000.0, M_PI / 2);
    EXPECT_NEAR(along.y, 0.0, 1e-15);
    EXPECT_NEAR(along.x, 0.2 + 500000.0 / kWgs84.a(), 1e-12);

    const point3 pole = geodesic_direct_on_ellipsoid(kWgs84, {0.4, M_PI / 2 - 1e-5, 0.0}, 10000.0, 0.0);
    EXPECT_EQ(pole.y, M_PI / 2);
    EXPECT_EQ(pole.x, 0.4);

    const point3 wrapped = geodesic_direct_on_ellipsoid(kWgs84, {M_PI - 1e-6, 0.3, 0.0}, 1000.0, M_PI / 2);
    EXPECT_LT(wrapped.x, -M_PI + 1e-3);
    EXPECT_GE(wrapped.x, -M_PI);
}

TEST(Geodesic, SphereFallsBackToGreatCircles)
{
    const ellipsoid ball(6371000.0, 0.0);
    const point3 a = Degrees(10, 20), b = Degrees(-40, 50);
    const distance_and_azimuth geodesic = geodesic_inverse_on_ellipsoid(ball, a, b);
    const distance_and_azimuth spherical = sphere_inverse(sphere(6371000.0), a, b);
    EXPECT_EQ(geodesic.distance, spherical.distance);
    EXPECT_EQ(geodesic.azimuth, spherical.azimuth);
    const point3 end = geodesic_direct_on_ellipsoid(ball, a, 1e6, 0.5);
    const point3 expected = sphere_direct(sphere(6371000.0), a, 1e6, 0.5);
    EXPECT_EQ(end.x, expected.x);
    EXPECT_EQ(end.y, expected.y);
}

// Nearly antipodal points are outside what the series iteration resolves;
// the answer is inexact but finite and nothing is thrown.
TEST(Geodesic, NearlyAntipodalLineStaysFinite)
{
    distance_and_azimuth line{};
    EXPECT_NO_THROW(line = geodesic_inverse_on_ellipsoid(kWgs84, Degrees(174.81, -41.32), Degrees(-5.50, 40.96)));
    EXPECT_TRUE(std::isfinite(line.distance));
    EXPECT_TRUE(std::isfinite(line.azimuth));
}

} // namespace Vyk::geo2::geodesic_tests
