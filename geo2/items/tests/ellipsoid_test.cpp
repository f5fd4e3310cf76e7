/*
 * Tests the geometry of an ellipsoid given by its semi-major axis and inverse flattening.
 * Construction derives the other axis and the eccentricities, and the radii of curvature are
 * computed from those for a latitude in radians. Results are compared with closed formulas, with
 * the simple values at the equator and the pole, and with a sphere, where nearly everything
 * reduces to one radius. An inverse flattening of 0 stands for a sphere throughout, and axes of -1
 * stand for no ellipsoid.
 */
#include "geo2/items/ellipsoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ellipsoid_test {

using namespace Vyk::geo2;

TEST(GeoEllipsoid, Wgs84DerivedValues)
{
    const ellipsoid wgs(6378137.0, 298.257223563);
    // b, e^2 and e from the defining formulas in double precision (python3).
    EXPECT_EQ(wgs.a(), 6378137.0);
    // b is a * (1 - 1/298.257223563), about 21385 m less than a.
    EXPECT_DOUBLE_EQ(wgs.b(), 6356752.314245179);
    EXPECT_DOUBLE_EQ(wgs.e2(), 0.006694379990141316);
    EXPECT_DOUBLE_EQ(wgs.e(), 0.08181919084262149);
    EXPECT_DOUBLE_EQ(wgs.f(), 1.0 / 298.257223563);
    EXPECT_DOUBLE_EQ(wgs.e_prime2(), wgs.e2() / (1.0 - wgs.e2()));
    EXPECT_DOUBLE_EQ(wgs.inverse_flattening(), 298.257223563);
    // Quarter meridian: a numeric integral of M over 0..pi/2 gives 10001965.72931;
    // the series to e^8 stops 9e-5 m short of it.
    EXPECT_NEAR(wgs.quarter_meridian(), 10001965.7292, 1e-4);
    EXPECT_NEAR(wgs.authalic_radius(), 6371007.1809, 1e-4);
    // The means are easy to confuse: (2a + b)/3 is about 6371008.8 m, (a + b)/2 about 6367444.7 m
    // and the radius of equal volume about 6371000.8 m.
    EXPECT_NEAR(wgs.mean_radius(), (2 * wgs.a() + wgs.b()) / 3, 1e-6);
    EXPECT_NEAR(wgs.mean_axis_radius(), (wgs.a() + wgs.b()) / 2, 1e-6);
    EXPECT_NEAR(wgs.volumetric_radius(), std::cbrt(wgs.a() * wgs.a() * wgs.b()), 1e-6);
}

TEST(GeoEllipsoid, NonPositiveOrNaNInverseFlatteningGivesASphere)
{
    // NaN fails every ordered comparison, so a test for <= 0 would let it through and fill the
    // derived values with NaN. The condition has to ask whether the value is above 0.
    for (const double inverse_flattening : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const ellipsoid sphere(6371000.0, inverse_flattening);
        EXPECT_EQ(sphere.a(), 6371000.0);
        EXPECT_EQ(sphere.b(), 6371000.0);
        EXPECT_EQ(sphere.f(), 0.0);
        EXPECT_EQ(sphere.e(), 0.0);
        EXPECT_EQ(sphere.e_prime(), 0.0);
        EXPECT_EQ(sphere.e2(), 0.0);
        EXPECT_EQ(sphere.e_prime2(), 0.0);
        EXPECT_EQ(sphere.inverse_flattening(), 0.0);
    }
}

TEST(GeoEllipsoid, FromAxesAndFromEccentricity)
{
    // The inverse flattening is a/(a - b) = 6378206.4/21622.6, about 294.9787.
    const ellipsoid clarke = ellipsoid::from_axes(6378206.4, 6356583.8);
    EXPECT_DOUBLE_EQ(1.0 / clarke.f(), 294.9786982139006);
    EXPECT_DOUBLE_EQ(clarke.b(), 6356583.8);

    const ellipsoid equal = ellipsoid::from_axes(6371000.0, 6371000.0);
    EXPECT_EQ(equal.b(), 6371000.0);
    EXPECT_EQ(equal.f(), 0.0);
    // A semi-minor axis longer than a would give a negative flattening. The result is a sphere of
    // radius a, and the 6400000 is dropped.
    const ellipsoid prolate = ellipsoid::from_axes(6371000.0, 6400000.0);
    EXPECT_EQ(prolate.b(), 6371000.0);
    EXPECT_EQ(prolate.e2(), 0.0);

    const ellipsoid wgs(6378137.0, 298.257223563);
    const ellipsoid again = ellipsoid::from_eccentricity(6378137.0, wgs.e2());
    // Going through e^2, a square root and the inverse flattening loses a few digits, hence a
    // tolerance in metres instead of EXPECT_DOUBLE_EQ.
    EXPECT_NEAR(again.b(), wgs.b(), 1e-6);
    EXPECT_EQ(ellipsoid::from_eccentricity(6371000.0, 0.0).f(), 0.0);
    // e^2 > 1 has no b/a: the NaN inverse flattening makes a sphere.
    EXPECT_EQ(ellipsoid::from_eccentricity(6371000.0, 2.0).b(), 6371000.0);

    // The flattening of this marker is 0 as for a sphere, so only the negative axes tell it from a
    // real shape.
    const ellipsoid none = ellipsoid::undefined();
    EXPECT_EQ(none.a(), -1.0);
    EXPECT_EQ(none.b(), -1.0);
    EXPECT_EQ(none.f(), 0.0);
    EXPECT_EQ(none.e2(), 0.0);
}

TEST(GeoEllipsoid, Comparison)
{
    const ellipsoid wgs(6378137.0, 298.257223563);
    const ellipsoid grs(6378137.0, 298.257222101);
    // Their semi-minor axes are 0.000104823 m apart.
    EXPECT_NEAR(wgs.b() - grs.b(), 0.000104823, 1e-9);
    // The gap of 0.000104823 m is just beyond what equality allows, so loosening the built-in
    // tolerance even slightly would merge WGS 84 and GRS 1980.
    EXPECT_FALSE(wgs == grs);
    EXPECT_TRUE(wgs != grs);
    EXPECT_TRUE(wgs.axes_within(grs, 0.001));

    const ellipsoid base = ellipsoid::from_axes(6378000.0, 6357000.0);
    // Either axis alone can break equality; the next two checks move one axis at a time by 2e-4 m.
    EXPECT_TRUE(base == ellipsoid::from_axes(6378000.0 + 5e-5, 6357000.0 + 5e-5));
    EXPECT_FALSE(base == ellipsoid::from_axes(6378000.0 + 2e-4, 6357000.0));
    EXPECT_FALSE(base == ellipsoid::from_axes(6378000.0, 6357000.0 + 2e-4));
    EXPECT_FALSE(base.axes_within(ellipsoid::from_axes(6378000.0 + 0.5, 6357000.0), 0.5)); // strict
}

TEST(GeoEllipsoid, StaticConversions)
{
    // The helpers use 0 for a sphere in both directions: here it gives b = a instead of dividing
    // by 0, and equal axes give back 0 instead of infinity.
    EXPECT_EQ(ellipsoid::semi_minor_axis(6378137.0, 0.0), 6378137.0);
    EXPECT_DOUBLE_EQ(ellipsoid::semi_minor_axis(6378137.0, 298.257223563), 6356752.314245179);
    EXPECT_EQ(ellipsoid::inverse_flattening(6371000.0, 6371000.0), 0.0);
    EXPECT_EQ(ellipsoid::flattening(6371000.0, 6371000.0), 0.0);
    // a/(a - b) and 1/(1 - b/a) differ in the last digits.
    EXPECT_NEAR(ellipsoid::inverse_flattening(6378206.4, 6356583.8), 294.9786982139006, 1e-9);
    // The flag selects the squared value: true returns e^2 = 0.00669438, false its root 0.0818192.
    // Mixing them up still gives a plausible number.
    EXPECT_DOUBLE_EQ(ellipsoid::eccentricity(298.257223563, true), 0.006694379990141316);
    EXPECT_DOUBLE_EQ(ellipsoid::eccentricity(298.257223563, false), 0.08181919084262149);
    const double e2 = 0.006694379990141316;
    EXPECT_DOUBLE_EQ(ellipsoid::second_eccentricity(298.257223563, true), e2 / (1 - e2));
    EXPECT_DOUBLE_EQ(ellipsoid::second_eccentricity(298.257223563, false), std::sqrt(e2 / (1 - e2)));
    EXPECT_EQ(ellipsoid::eccentricity(0.0, true), 0.0);
    EXPECT_EQ(ellipsoid::eccentricity(0.0, false), 0.0);
    EXPECT_EQ(ellipsoid::second_eccentricity(0.0, false), 0.0);
}

TEST(GeoEllipsoid, RadiiOfASphere)
{
    const double a = 6371000.0;
    const ellipsoid sphere(a, 0.0);
    // The pole is included because the cosine of M_PI / 2 is not exactly 0 in double precision,
    // and the radii must hold there too.
    for (const double phi : {0.0, 0.5, -1.2, M_PI / 2}) {
        EXPECT_DOUBLE_EQ(sphere.meridian_radius(phi), a) << phi;
        EXPECT_DOUBLE_EQ(sphere.prime_vertical_radius(phi), a) << phi;
        EXPECT_DOUBLE_EQ(sphere.gaussian_radius(phi), a) << phi;
        EXPECT_DOUBLE_EQ(sphere.azimuth_radius(phi, 0.7), a) << phi;
        EXPECT_DOUBLE_EQ(sphere.geocentric_radius(phi), a) << phi;
        EXPECT_DOUBLE_EQ(sphere.n_over_m(phi), 1.0) << phi;
        EXPECT_DOUBLE_EQ(sphere.height_reduction_factor(phi, 250.0), a / (a + 250.0)) << phi;
    }
    // The circle of latitude at 60 degrees has half the radius, as the cosine is 1/2.
    EXPECT_DOUBLE_EQ(sphere.parallel_radius(M_PI / 3), a / 2);
    EXPECT_DOUBLE_EQ(sphere.authalic_radius(), a);
    EXPECT_DOUBLE_EQ(sphere.quarter_meridian(), a * M_PI / 2);
    EXPECT_DOUBLE_EQ(sphere.mean_radius(), a);
    EXPECT_DOUBLE_EQ(sphere.mean_axis_radius(), a);
    EXPECT_DOUBLE_EQ(sphere.volumetric_radius(), a);
    EXPECT_NEAR(sphere.rectifying_radius(), a, 1e-6); // the exponent 0.666... is not 2/3
}

TEST(GeoEllipsoid, RadiiOfWgs84)
{
    const ellipsoid wgs(6378137.0, 298.257223563);
    const double a = wgs.a(), b = wgs.b(), e2 = wgs.e2();
    // At the equator M = b^2/a and N = a; at the pole both are a^2/b.
    EXPECT_NEAR(wgs.meridian_radius(0.0), b * b / a, 1e-6);
    EXPECT_NEAR(wgs.prime_vertical_radius(0.0), a, 1e-6);
    EXPECT_NEAR(wgs.meridian_radius(M_PI / 2), a * a / b, 1e-6);
    EXPECT_NEAR(wgs.prime_vertical_radius(M_PI / 2), a * a / b, 1e-6);
    EXPECT_NEAR(wgs.geocentric_radius(0.0), a, 1e-6);
    EXPECT_NEAR(wgs.geocentric_radius(M_PI / 2), b, 1e-6);

    const double phi = 0.9; // about 51.6 degrees
    const double s = std::sin(phi), c = std::cos(phi);
    const double m = wgs.meridian_radius(phi), n = wgs.prime_vertical_radius(phi);
    // The variants ending in _from_sin take the sine that a caller already has, not the latitude,
    // and must agree with the versions that take the angle.
    EXPECT_DOUBLE_EQ(wgs.meridian_radius_from_sin(s), m);
    EXPECT_DOUBLE_EQ(wgs.prime_vertical_radius_from_sin(s), n);
    EXPECT_NEAR(wgs.parallel_radius(phi), n * c, 1e-6);
    EXPECT_NEAR(wgs.parallel_radius_from_sin(s), n * c, 1e-6);
    EXPECT_NEAR(wgs.n_over_m(phi), n / m, 1e-12);
    EXPECT_NEAR(wgs.n_over_m_from_sin(s), n / m, 1e-12);
    EXPECT_NEAR(wgs.gaussian_radius(phi), std::sqrt(m * n), 1e-6);
    EXPECT_NEAR(wgs.gaussian_radius_from_sin(s), std::sqrt(m * n), 1e-6);
    // Azimuth 0 runs along the meridian and gives M, while pi/2 runs across it and gives N; other
    // directions lie between the two.
    EXPECT_NEAR(wgs.azimuth_radius(phi, 0.0), m, 1e-6);
    EXPECT_NEAR(wgs.azimuth_radius(phi, M_PI / 2), n, 1e-6);
    // One helper takes the sine and the other the cosine of the latitude; passing the wrong one
    // still returns a value close to 1.
    EXPECT_DOUBLE_EQ(wgs.w_from_sin(s), std::sqrt(1 - e2 * s * s));
    EXPECT_DOUBLE_EQ(wgs.v_from_cos(c), std::sqrt(1 + wgs.e_prime2() * c * c));
    // Geocentric radius from the surface point's X and Z.
    const double x = n * c, z = n * (1 - e2) * s;
    EXPECT_NEAR(wgs.geocentric_radius(phi), std::hypot(x, z), 1e-6);
    const double r = wgs.gaussian_radius(phi);
    // The factor brings a length measured at a height down to the ellipsoid, using the Gaussian
    // radius at that latitude; at 100 m it is about 0.999984.
    EXPECT_DOUBLE_EQ(wgs.height_reduction_factor(phi, 100.0), r / (r + 100.0));
    // The tolerance leaves room for an exponent that is only close to 2/3, as with the sphere
    // above.
    EXPECT_NEAR(wgs.rectifying_radius(), std::pow((std::pow(a, 1.5) + std::pow(b, 1.5)) / 2, 2.0 / 3.0), 1e-6);
}

} // namespace ellipsoid_test
