// American polyconic: the Brazil example and a frozen grid, the equator, the
// right angle that has no image, the reflection beyond it both ways, and the
// reverse at and near the equator's image.
#include "geo2/operations/geo_error.h"
#include "geo2/operations/latitude_functions.h"
#include "geo2/operations/projection_functions.h"
#include "geo2/transforms/projections/american_polyconic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace Vyk::geo2::polyconic_tests {

constexpr double kPolyDegree = std::numbers::pi / 180.0;

const datum_ellipsoid kPolySad69("GRS 1967 Modified", 6378160.0, 298.25);

// SAD69 / Brazil Polyconic.
american_polyconic Brazil()
{
    return {kPolySad69, {-54.0 * kPolyDegree, 0.0}, {5000000.0, 10000000.0}, 1.0};
}

TEST(AmericanPolyconic, BrazilExampleBothWays)
{
    american_polyconic brazil = Brazil();
    const point3 grid = brazil.apply({-45.0 * kPolyDegree, -20.0 * kPolyDegree, 5.0});
    EXPECT_NEAR(grid.x, 5941374.180, 1e-3);
    EXPECT_NEAR(grid.y, 7762332.642, 1e-3);
    EXPECT_EQ(grid.z, 5.0);
    const point3 back = brazil.inverse()->apply(grid);
    EXPECT_NEAR(back.x / kPolyDegree, -45.0, 1e-11);
    EXPECT_NEAR(back.y / kPolyDegree, -20.0, 1e-11);
    EXPECT_EQ(back.z, 5.0);
}

// Every 10 degrees of longitude within 30 of the central meridian (54 W)
// and of latitude from 30 S to 10 N, rows south to north.
constexpr double kPolyFrozenGrid[5][7][2] = {
    {{2138353.4138, 6303132.1804},
     {3080049.6555, 6511901.2110},
     {4036357.8785, 6637801.5770},
     {5000000.0000, 6679875.1007},
     {5963642.1215, 6637801.5770},
     {6919950.3445, 6511901.2110},
     {7861646.5862, 6303132.1804}},
    {{1877329.4581, 7507270.4588},
     {2912019.1008, 7662838.3869},
     {3954146.7347, 7756401.3692},
     {5000000.0000, 7787626.1071},
     {6045853.2653, 7756401.3692},
     {7087980.8992, 7662838.3869},
     {8122670.5419, 7507270.4588}},
    {{1715337.1888, 8744714.3899},
     {2808547.3305, 8827703.9466},
     {3903770.2417, 8877528.1894},
     {5000000.0000, 8894141.3565},
     {6096229.7583, 8877528.1894},
     {7191452.6695, 8827703.9466},
     {8284662.8112, 8744714.3899}},
    {{1660403.2334, 10000000.0000},
     {2773602.1556, 10000000.0000},
     {3886801.0778, 10000000.0000},
     {5000000.0000, 10000000.0000},
     {6113198.9222, 10000000.0000},
     {7226397.8444, 10000000.0000},
     {8339596.7666, 10000000.0000}},
    {{1715337.1888, 11255285.6101},
     {2808547.3305, 11172296.0534},
     {3903770.2417, 11122471.8106},
     {5000000.0000, 11105858.6435},
     {6096229.7583, 11122471.8106},
     {7191452.6695, 11172296.0534},
     {8284662.8112, 11255285.6101}},
};

TEST(AmericanPolyconic, FrozenGrid)
{
    american_polyconic brazil = Brazil();
    reverse_american_polyconic reverse(brazil);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 7; ++column) {
            const double lat = -30.0 + 10.0 * row;
            const double lon = -84.0 + 10.0 * column;
            const point3 grid = brazil.apply({lon * kPolyDegree, lat * kPolyDegree, 0.0});
            EXPECT_NEAR(grid.x, kPolyFrozenGrid[row][column][0], 1e-3) << lat << " " << lon;
            EXPECT_NEAR(grid.y, kPolyFrozenGrid[row][column][1], 1e-3) << lat << " " << lon;
            const point3 back = reverse.apply(grid);
            EXPECT_NEAR(back.x / kPolyDegree, lon, 1e-10) << lat << " " << lon;
            EXPECT_NEAR(back.y / kPolyDegree, lat, 1e-10) << lat << " " << lon;
        }
    }
}

TEST(AmericanPolyconic, EquatorAndCentralMeridian)
{
    const double phi0 = 12.0 * kPolyDegree;
    american_polyconic p(kPolySad69, {-54.0 * kPolyDegree, phi0}, {5000000.0, 10000000.0}, 0.9996);
    const double m0 = meridian_arc(kPolySad69, phi0, 6);
    EXPECT_NEAR(p.origin_arc(), m0, 1e-6);
    const double dlon = 7.0 * kPolyDegree;
    const point3 on_equator = p.apply({-54.0 * kPolyDegree + dlon, 0.0, 0.0});
    EXPECT_NEAR(on_equator.x, 5000000.0 + 0.9996 * kPolySad69.a() * dlon, 1e-6);
    EXPECT_NEAR(on_equator.y, 10000000.0 - 0.9996 * m0, 1e-6);
    // The origin itself maps to the false origin.
    const point3 at_origin = p.apply({-54.0 * kPolyDegree, phi0, 0.0});
    EXPECT_EQ(at_origin.x, 5000000.0);
    EXPECT_EQ(at_origin.y, 10000000.0);
    // With phi0 = 0 the equator is the false northing.
    EXPECT_EQ(Brazil().apply({-50.0 * kPolyDegree, 0.0, 0.0}).y, 10000000.0);
}

TEST(AmericanPolyconic, ReverseOfTheEquatorsImage)
{
    const double phi0 = -8.0 * kPolyDegree;
    american_polyconic p(kPolySad69, {-54.0 * kPolyDegree, phi0}, {5000000.0, 10000000.0}, 1.0);
    reverse_american_polyconic reverse(p);
    const point3 at_centre = reverse.apply({5000000.0, 10000000.0 - p.origin_arc(), 0.0});
    EXPECT_NEAR(at_centre.x, -54.0 * kPolyDegree, 1e-15);
    EXPECT_EQ(at_centre.y, 0.0);
    const point3 east = reverse.apply({5000000.0 + 250000.0, 10000000.0 - p.origin_arc(), 0.0});
    EXPECT_NEAR(east.x, -54.0 * kPolyDegree + 250000.0 / kPolySad69.a(), 1e-15);
    EXPECT_EQ(east.y, 0.0);
}

TEST(AmericanPolyconic, ReverseLongitudeNearTheEquator)
{
    // Just off the equator C and sin(phi) are both small: the longitude must
    // come from the converged latitude, or it is off by decimetres.
    american_polyconic brazil = Brazil();
    reverse_american_polyconic reverse(brazil);
    struct Case
    {
        double lat;
        double lat_tolerance;
    };
    // Within metres of the equator the Newton step itself loses digits
    // (its terms in 1 / sin 2phi cancel): millimetres there.
    const Case cases[] = {{0.0035, 1e-10}, {-0.002, 1e-10}, {0.01, 1e-10}, {0.00001, 2e-8}};
    for (const Case& c : cases) {
        for (const double lon : {-84.0, -70.0, -25.0}) {
            const point3 q{lon * kPolyDegree, c.lat * kPolyDegree, 0.0};
            const point3 back = reverse.apply(brazil.apply(q));
            EXPECT_NEAR(back.x / kPolyDegree, lon, 1e-10) << c.lat << " " << lon;
            EXPECT_NEAR(back.y / kPolyDegree, c.lat, c.lat_tolerance) << c.lat << " " << lon;
        }
    }
}

TEST(AmericanPolyconic, ReverseJustOutsideTheEquatorBandOnALargeEllipsoid)
{
    // On WGS 84 a northing 1.0005e-4 m from the equator's image is outside
    // the 1e-4 m band while y'/a is below the latitude tolerance: the loop
    // stops before its first step and the point counts as on the equator.
    american_polyconic p(datum_ellipsoid::wgs_84(), {0.3, 0.0}, {0.0, 0.0}, 1.0);
    reverse_american_polyconic reverse(p);
    const point3 back = reverse.apply({400.0, 1.0005e-4, 0.0});
    EXPECT_EQ(back.y, 0.0);
    EXPECT_NEAR(back.x, 0.3 + 400.0 / datum_ellipsoid::wgs_84().a(), 1e-15);
    EXPECT_TRUE(std::isfinite(back.x));
}

TEST(AmericanPolyconic, RightAngleFromTheCentralMeridianThrows)
{
    american_polyconic brazil = Brazil();
    const double lambda0 = -54.0 * kPolyDegree;
    for (const double dlon : {std::numbers::pi / 2 + 1e-9, std::numbers::pi / 2 - 1e-9, -std::numbers::pi / 2}) {
        const point3 p{lambda0 + dlon, 0.4, 0.0};
        try {
            brazil.apply(p);
            ADD_FAILURE() << dlon;
        } catch (const undefined_result& error) {
            EXPECT_EQ(error.value.x, p.x);
            EXPECT_EQ(error.value.y, p.y);
        }
    }
    EXPECT_NO_THROW(brazil.apply({lambda0 + std::numbers::pi / 2 + 2e-8, 0.4, 0.0}));
}

TEST(AmericanPolyconic, BeyondARightAngleReflectsAndComesBack)
{
    american_polyconic p(datum_ellipsoid::wgs_84(), {20.0 * kPolyDegree, 0.0}, {0.0, 0.0}, 1.0);
    reverse_american_polyconic reverse(p);
    struct Case
    {
        double dlon;
        double lat;
    };
    const Case cases[] = {{100.0, 30.0}, {-100.0, 30.0}, {120.0, -45.0}, {-150.0, -10.0}, {95.0, 60.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dlon);
        const point3 far = p.apply({(20.0 + c.dlon) * kPolyDegree, c.lat * kPolyDegree, 0.0});
        // The image is that of the point reflected through the central meridian.
        const double mirrored_dlon = c.dlon > 0.0 ? 180.0 - c.dlon : -180.0 - c.dlon;
        const double mirrored_lat = c.lat > 0.0 ? 180.0 - c.lat : -180.0 - c.lat;
        const point3 near = p.apply({(20.0 + mirrored_dlon) * kPolyDegree, mirrored_lat * kPolyDegree, 0.0});
        EXPECT_NEAR(far.x, near.x, 1e-6);
        EXPECT_NEAR(far.y, near.y, 1e-6);
        const point3 back = reverse.apply(far);
        EXPECT_NEAR(normalize_angle(back.x - (20.0 + c.dlon) * kPolyDegree) / kPolyDegree, 0.0, 1e-8);
        EXPECT_NEAR(back.y / kPolyDegree, c.lat, 1e-8);
    }
}

TEST(AmericanPolyconic, RoundTripsWithinNinetyDegrees)
{
    american_polyconic p(datum_ellipsoid::wgs_84(), {-100.0 * kPolyDegree, 35.0 * kPolyDegree}, {1000000.0, 2000000.0},
                         0.9999);
    reverse_american_polyconic reverse(p);
    for (double lat = -80.0; lat <= 80.0; lat += 8.0) {
        for (double dlon = -80.0; dlon <= 80.0; dlon += 8.0) {
            const point3 q{(-100.0 + dlon) * kPolyDegree, lat * kPolyDegree, 0.0};
            const point3 back = reverse.apply(p.apply(q));
            EXPECT_NEAR(normalize_angle(back.x - q.x), 0.0, 1e-11) << lat << " " << dlon;
            EXPECT_NEAR(back.y, q.y, 1e-11) << lat << " " << dlon;
        }
    }
}

TEST(AmericanPolyconic, NotifiedLatitudeOfOriginRecomputesTheArc)
{
    american_polyconic brazil = Brazil();
    EXPECT_EQ(brazil.origin_arc(), 0.0);
    brazil.set_origin({-54.0 * kPolyDegree, 10.0 * kPolyDegree}, false);
    EXPECT_EQ(brazil.origin_arc(), 0.0);
    brazil.set_origin({-54.0 * kPolyDegree, 10.0 * kPolyDegree}, true);
    EXPECT_NEAR(brazil.origin_arc(), meridian_arc(kPolySad69, 10.0 * kPolyDegree, 6), 1e-6);
    EXPECT_TRUE(brazil.is_relevant(projection_parameter_id_t::item_ellipsoid));
    EXPECT_FALSE(brazil.is_relevant(projection_parameter_id_t::longitude_of_origin));
}

// Just off the equator the bend of the parallel, r (1 - cos l), is a
// difference of nearly equal numbers multiplied by a huge radius. Expected:
// the closed formula evaluated in 40 digits (mpmath), Brazil Polyconic.
TEST(AmericanPolyconic, JustOffTheEquatorMatchesTheClosedFormula)
{
    struct near_equator_case
    {
        double lon, lat; // degrees
        double x, y;
    };
    constexpr near_equator_case kCases[] = {
        {-78, 1e-06, 2328322.586744, 10000000.120341},   {-78, -1e-06, 2328322.586744, 9999999.879659},
        {-114, 1e-05, -1679193.533140, 10000001.716126}, {-24, 0.0001, 8339596.766565, 10000012.583415},
        {31, -0.001, 14462190.836126, 9999766.925547},   {-143, 2e-06, -4907470.407491, 10000000.489750},
        {-44, 1e-07, 6113198.922190, 10000000.011227},   {-9, 3e-05, 10009395.149854, 10000004.347255},
    };
    american_polyconic brazil = Brazil();
    for (const near_equator_case& c : kCases) {
        const point3 grid = brazil.apply({c.lon * kPolyDegree, c.lat * kPolyDegree, 0.0});
        EXPECT_NEAR(grid.x, c.x, 2e-5) << c.lon << " " << c.lat;
        EXPECT_NEAR(grid.y, c.y, 2e-5) << c.lon << " " << c.lat;
    }
}

} // namespace Vyk::geo2::polyconic_tests
