/*
 * Tests the conversion between longitude, latitude and height and geocentric X, Y, Z, in both
 * directions on WGS 84. Published values anchor the forward result, which is then fed back through
 * the reverse conversion. The reverse has four algorithms, compared with each other on random
 * points and probed one by one on the polar axis and the antimeridian. The last test covers the
 * identity the two operations report and how inverse and clone link them. Angles are in radians,
 * with x as longitude and y as latitude.
 */
#include "geo2/operations/geocentric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace Vyk::geo2::geocentric_tests {

constexpr double kDegree = 0.017453292519943295;
const ellipsoid kWgs84(6378137.0, 298.257223563);

// EPSG guidance note, method 9602 on WGS 84; PROJ 9.1 `cct +proj=cart
// +ellps=WGS84` gives 3771793.967642 140253.341900 5124304.349351.
TEST(GeocentricConversion, GuidanceNoteExampleBothWays)
{
    geographic_to_geocentric to_xyz(kWgs84);
    // Degrees, minutes and seconds are folded into degrees before scaling: 2 + 7/60 + 46.38/3600
    // is about 2.12955 degrees of longitude, and the latitude comes to about 53.80939 degrees.
    const point3 geographic{(2.0 + 7.0 / 60 + 46.38 / 3600) * kDegree, (53.0 + 48.0 / 60 + 33.82 / 3600) * kDegree,
                            73.0};
    const point3 xyz = to_xyz.apply(geographic);
    EXPECT_NEAR(xyz.x, 3771793.968, 0.001);
    EXPECT_NEAR(xyz.y, 140253.342, 0.001);
    EXPECT_NEAR(xyz.z, 5124304.349, 0.001);

    geocentric_to_geographic to_geo(kWgs84);
    const point3 back = to_geo.apply(xyz);
    EXPECT_NEAR(back.x, geographic.x, 1e-11);
    EXPECT_NEAR(back.y, geographic.y, 1e-11);
    EXPECT_NEAR(back.z, 73.0, 0.001);
}

TEST(GeocentricConversion, AxesAndOrigin)
{
    geocentric_to_geographic to_geo(kWgs84);
    struct Case
    {
        point3 in;
        point3 expected;
    };
    // Each row hits a degenerate place where the general formulas lose longitude or latitude. The
    // origin counts as lying on the equator, so its height is minus the semi-major axis, not minus
    // the semi-minor one. In the third row Z is 0.9 mm, which would be a latitude near 1.3e-10
    // rad, yet exactly 0 is expected.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, -kWgs84.a()}},                     // the |Z| test comes first
        {{0, 0, 10}, {0, M_PI / 2, 10 - kWgs84.b()}},         // on the axis
        {{7000000, 0, 0.0009}, {0, 0, 7000000 - kWgs84.a()}}, // put on the equator
        {{kWgs84.a(), 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const point3 out = to_geo.apply(c.in);
        EXPECT_DOUBLE_EQ(out.x, c.expected.x);
        EXPECT_DOUBLE_EQ(out.y, c.expected.y);
        EXPECT_NEAR(out.z, c.expected.z, 1e-9);
    }
    const point3 xyz = geographic_to_geocentric(kWgs84).apply({0, 0, 0});
    EXPECT_DOUBLE_EQ(xyz.x, kWgs84.a());
    EXPECT_DOUBLE_EQ(xyz.y, 0.0);
    EXPECT_DOUBLE_EQ(xyz.z, 0.0);
}

TEST(GeocentricConversion, FourAlgorithmsAgreeOnRandomPoints)
{
    geographic_to_geocentric to_xyz(kWgs84);
    geocentric_to_geographic to_geo(kWgs84);
    // The fixed seed repeats the same points from run to run with a given standard library, so the
    // index printed on failure identifies a point.
    std::mt19937_64 random(31);
    // Latitude stops 2 degrees short of the poles, because longitude is poorly determined near the
    // axis; the polar cases have their own test.
    std::uniform_real_distribution<double> lon(-M_PI, M_PI), lat(-88 * kDegree, 88 * kDegree), h(-100, 10000);
    for (int i = 0; i < 1000; ++i) {
        const point3 p{lon(random), lat(random), h(random)};
        const point3 xyz = to_xyz.apply(p);
        // The iterative result is first checked against the input point, so it can then stand as
        // the reference for the other three.
        const point3 reference = to_geo.to_geographic_iterative(xyz);
        ASSERT_NEAR(reference.y, p.y, 1e-11);
        ASSERT_NEAR(reference.z, p.z, 1e-4);
        for (const point3& other : {to_geo.to_geographic_fixed_point(xyz), to_geo.to_geographic_bowring(xyz),
                                    to_geo.to_geographic_closed_form(xyz)}) {
            ASSERT_NEAR(other.x, reference.x, 1e-11) << i;
            ASSERT_NEAR(other.y, reference.y, 1e-11) << i;
            ASSERT_NEAR(other.z, reference.z, 1e-4) << i;
        }
    }
}

// On and near the polar axis the one-step conversion gives the pole of Z's
// own sign and the height above it. Reference: PROJ 9 `cct -I +proj=cart
// +ellps=WGS84` (longitude, latitude in degrees, height in metres).
TEST(GeocentricConversion, BowringOnAndNearThePolarAxis)
{
    geocentric_to_geographic to_geo(kWgs84);
    struct Case
    {
        point3 in;
        double lon, lat, h;
    };
    // On the axis the height is |Z| minus the semi-minor axis: 6400000 - 6356752.314245 =
    // 43247.685755. With Z = 1, deep inside the ellipsoid, the same rule gives -6356751.314245.
    // The rows slightly off the axis show that longitude still follows the signs of X and Y.
    const Case cases[] = {
        {{0, 0, 6400000}, 0, 90, 43247.685754820704},
        {{0, 0, -6400000}, 0, -90, 43247.685754820704},
        {{0, 0, 1}, 0, 90, -6356751.314245179296},
        {{0.001, 0, 6356852.314245}, 0, 89.999999991047, 99.999999820255},
        {{0, -0.001, -6356000}, -90, -89.999999991046, -752.314245179296},
        {{1, 1, 6360000}, 45, 89.999987344920, 3247.685754818842},
        {{-10, 0, -6357000}, 180, -89.999910473125, 247.685762633570},
    };
    for (const Case& c : cases) {
        const point3 out = to_geo.to_geographic_bowring(c.in);
        EXPECT_NEAR(out.x / kDegree, c.lon, 1e-9) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_NEAR(out.y / kDegree, c.lat, 1e-9) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_NEAR(out.z, c.h, 1e-6) << c.in.x << " " << c.in.y << " " << c.in.z;
    }
}

TEST(GeocentricConversion, ClosedFormOnTheNegativeXAxis)
{
    geocentric_to_geographic to_geo(kWgs84);
    const point3 xyz = geographic_to_geocentric(kWgs84).apply({M_PI, 0.5, 100.0});
    const point3 iterative = to_geo.to_geographic_iterative(xyz);
    // Y is replaced by an exact zero because the sine of M_PI is not quite zero in double, which
    // can leave a tiny Y. The point then lies exactly on the negative X side, where the longitude
    // must come out as +pi.
    const point3 closed = to_geo.to_geographic_closed_form({xyz.x, 0.0, xyz.z});
    EXPECT_DOUBLE_EQ(closed.x, M_PI);
    EXPECT_NEAR(closed.y, iterative.y, 1e-11);
    EXPECT_NEAR(closed.z, 100.0, 1e-4);
}

TEST(GeocentricConversion, IdentityAndInverses)
{
    geographic_to_geocentric forward(kWgs84);
    EXPECT_EQ(forward.epsg_code(), 9602);
    EXPECT_EQ(forward.tag(), 1735683939u);
    EXPECT_EQ(forward.method_name(), "Geographic to Geocentric");
    EXPECT_EQ(forward.source_kind(), 274);
    EXPECT_EQ(forward.target_kind(), 4113);

    // Inverting swaps the source and target kinds and negates the EPSG code; inverting again
    // restores 9602. Cloning keeps the direction.
    const auto reverse = forward.inverse();
    EXPECT_EQ(reverse->type(), typeid(geocentric_to_geographic));
    EXPECT_EQ(reverse->epsg_code(), -9602);
    EXPECT_EQ(reverse->tag(), 1668575079u);
    EXPECT_EQ(reverse->method_name(), "Geocentric to Geographic");
    EXPECT_EQ(reverse->source_kind(), 4113);
    EXPECT_EQ(reverse->target_kind(), 274);
    // The cast to a reference throws if the type is wrong, and the axis check shows that the
    // ellipsoid went along into the inverse.
    EXPECT_EQ(dynamic_cast<geocentric_to_geographic&>(*reverse).shape().a(), kWgs84.a());

    const auto again = reverse->inverse();
    EXPECT_EQ(again->type(), typeid(geographic_to_geocentric));
    EXPECT_EQ(again->epsg_code(), 9602);
    EXPECT_EQ(reverse->clone()->type(), typeid(geocentric_to_geographic));
    EXPECT_EQ(forward.clone()->type(), typeid(geographic_to_geocentric));
}

} // namespace Vyk::geo2::geocentric_tests
