/*
 * Checks the latitude conversions, meridian arcs and conformal sphere, mostly by sending a value
 * there and back and partly against closed formulas and reference figures. A round trip shows only
 * that two functions undo each other, so fixed values beside it pin down the forward direction.
 * Angles are in radians and lengths in metres throughout.
 */
#include "geo2/operations/latitude_functions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vyk::geo2::latitude_function_tests {

constexpr double kDegree = 0.017453292519943295;
// As an arc on the WGS 84 equator this is 0.1 mm: 1.5696e-11 * 6378137 m = 1.001e-4 m.
constexpr double kLatitudeTolerance = 1.5696105811844188e-11;
const ellipsoid kWgs84(6378137.0, 298.257223563);

TEST(LatitudeFunctions, TinyArgumentsPassUnchanged)
{
    const double e = kWgs84.e();
    double (*const functions[])(double, double) = {
        isometric_latitude,      conformal_latitude,      authalic_latitude,     geocentric_latitude,
        latitude_from_isometric, latitude_from_conformal, latitude_from_authalic};
    for (auto f : functions) {
        EXPECT_EQ(f(0.0, e), 0.0);
        // Exact equality holds only if small arguments are returned as they are: the geocentric
        // formula would scale 5e-9 by 1 - e^2, to about 4.97e-9.
        EXPECT_EQ(f(5e-9, e), 5e-9);
    }
}

TEST(LatitudeFunctions, PairsInvertEachOther)
{
    const double e = kWgs84.e();
    EXPECT_NEAR(latitude_from_isometric(isometric_latitude(0.7, e), e), 0.7, kLatitudeTolerance);
    EXPECT_NEAR(latitude_from_conformal(conformal_latitude(0.7, e), e), 0.7, kLatitudeTolerance);
    EXPECT_NEAR(latitude_from_authalic(authalic_latitude(0.7, e), e), 0.7, kLatitudeTolerance);
    EXPECT_NEAR(latitude_from_authalic(authalic_latitude(-1.2, e), e), -1.2, kLatitudeTolerance);
    // asinh(tan phi) - e atanh(e sin phi), evaluated in Python.
    EXPECT_NEAR(isometric_latitude(0.7, e), 0.7610338200300484, 1e-15);
    // The conformal latitude is the spherical latitude of the same isometric latitude.
    EXPECT_NEAR(conformal_latitude(0.7, e), 2 * std::atan(std::exp(0.7610338200300484)) - M_PI / 2, 1e-15);
    // Neighbouring doubles near 0.7 lie 1.1e-16 apart, so this bound accepts only the identical
    // value.
    EXPECT_NEAR(geocentric_latitude(0.7, e), std::atan((1 - kWgs84.e2()) * std::tan(0.7)), 1e-16);
}

// On a sphere the authalic functions take their limits; a tiny eccentricity
// stays close to them instead of losing its digits in a quotient of logarithms.
TEST(LatitudeFunctions, AuthalicOnASphere)
{
    for (double phi : {0.3, -0.9, 1.4}) {
        EXPECT_DOUBLE_EQ(authalic_q(phi, 0.0), 2 * std::sin(phi));
        EXPECT_DOUBLE_EQ(authalic_q_sin(std::sin(phi), 0.0), 2 * std::sin(phi));
        EXPECT_DOUBLE_EQ(authalic_latitude(phi, 0.0), phi);
        EXPECT_DOUBLE_EQ(latitude_from_authalic(phi, 0.0), phi);
        // The true difference from the sphere is of order e^2 = 1e-18, so 1e-12 leaves room for
        // rounding alone.
        EXPECT_NEAR(authalic_q(phi, 1e-9), 2 * std::sin(phi), 1e-12);
        EXPECT_NEAR(authalic_latitude(phi, 1e-9), phi, 1e-12);
        EXPECT_NEAR(latitude_from_authalic(phi, 1e-9), phi, 1e-12);
    }
    EXPECT_EQ(authalic_q_pole(0.0), 2.0);
    EXPECT_NEAR(authalic_q_pole(1e-9), 2.0, 1e-12);
}

// The WGS 84 quarter meridian is 10001965.729313 m (GeographicLib 2.1).
TEST(MeridianArc, QuarterMeridian)
{
    EXPECT_NEAR(meridian_arc(kWgs84, M_PI / 2, 8), 10001965.729313, 1e-5);
    EXPECT_NEAR(meridian_arc_n(kWgs84, M_PI / 2, 8), 10001965.729313, 1e-5);
    // The order 6 series is allowed a hundred times the error of order 8: 1 mm instead of 0.01 mm.
    EXPECT_NEAR(meridian_arc(kWgs84, M_PI / 2, 6), 10001965.729313, 1e-3);
    EXPECT_NEAR(meridian_arc_n(kWgs84, M_PI / 2, 6), 10001965.729313, 1e-3);
    // An inverse flattening of 0 stands for a sphere, where the arc is simply radius times angle.
    const ellipsoid ball(6371000.0, 0.0);
    EXPECT_DOUBLE_EQ(meridian_arc(ball, M_PI / 2, 8), 6371000.0 * M_PI / 2);
    EXPECT_DOUBLE_EQ(meridian_arc_n(ball, M_PI / 2, 6), 6371000.0 * M_PI / 2);
    EXPECT_DOUBLE_EQ(parallel_arc(kWgs84, 0.0, 0.1), kWgs84.a() * 0.1);
}

// Each arc comes from the same series and order as its inverse, so this checks the inversion and
// not the arc's own accuracy. The closed series may miss by 1e-9 rad (6 mm) at order 6 and 1e-12
// rad at order 8, while the iteration must meet one bound at both.
TEST(MeridianArc, FootpointLatitudes)
{
    for (int degrees = 1; degrees <= 89; degrees += 4) {
        const double phi = degrees * kDegree;
        for (int order : {6, 8}) {
            const double series_tolerance = order > 6 ? 1e-12 : 1e-9;
            EXPECT_NEAR(footpoint_latitude_iterative(kWgs84, meridian_arc(kWgs84, phi, order), order), phi,
                        kLatitudeTolerance);
            EXPECT_NEAR(footpoint_latitude(kWgs84, meridian_arc(kWgs84, phi, order), order), phi, series_tolerance)
                << degrees << " " << order;
            EXPECT_NEAR(footpoint_latitude_n(kWgs84, meridian_arc_n(kWgs84, phi, order), order), phi, series_tolerance)
                << degrees << " " << order;
        }
    }
}

TEST(ConformalSphere, ThereAndBack)
{
    const conformal_sphere gauss(kWgs84, 52 * kDegree, 5 * kDegree);
    EXPECT_GT(gauss.k, 1.0);
    EXPECT_NEAR(gauss.radius, kWgs84.gaussian_radius(52 * kDegree), 1e-6);
    // Since k is above 1, this term is negative.
    EXPECT_NEAR(gauss.longitude_term, 5 * kDegree * (1 - gauss.k), 1e-17);
    for (double lat : {-1.2, 0.1, 0.9, 1.5}) {
        const point3 p{0.1, lat, 25.0};
        const point3 on_sphere = gauss.to_sphere(p);
        // Longitude is only multiplied by k here; longitude_term takes no part in to_sphere, and
        // the height in z passes through untouched.
        EXPECT_DOUBLE_EQ(on_sphere.x, gauss.k * 0.1);
        EXPECT_EQ(on_sphere.z, 25.0);
        const point3 back = gauss.to_geodetic(on_sphere);
        EXPECT_NEAR(back.x, 0.1, 1e-15);
        EXPECT_NEAR(back.y, lat, 2e-11);
    }
    // This latitude is 2e-5 rad short of the pole, about 130 m. So close to it the latitude is
    // returned unchanged, but the longitude is still scaled by k.
    const point3 polar = gauss.to_sphere({0.2, 1.5707763267948966, 0.0});
    EXPECT_EQ(polar.y, 1.5707763267948966);
    EXPECT_DOUBLE_EQ(polar.x, 0.2 * gauss.k);
}

} // namespace Vyk::geo2::latitude_function_tests
