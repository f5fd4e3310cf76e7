// Cassini-Soldner: the Trinidad example in Clarke's links, the series'
// truncation near and its loss far from the central meridian, the right
// angle that has no image, the reflection beyond it and the numeric scales.
#include "geo2/operations/geo_error.h"
#include "geo2/operations/latitude_functions.h"
#include "geo2/operations/projection_functions.h"
#include "geo2/transforms/projections/cassini_soldner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace Vyk::geo2::cassini_tests {

constexpr double kCasDegree = std::numbers::pi / 180.0;

double CasDms(double d, double m, double s)
{
    const double sign = d < 0.0 ? -1.0 : 1.0;
    return sign * (std::fabs(d) + m / 60.0 + s / 3600.0) * kCasDegree;
}

// Clarke 1858 in Clarke's links, as the Trinidad grid holds it.
const datum_ellipsoid kCasClarke1858("Clarke 1858", 31706587.88, 294.2606764);

cassini_soldner Trinidad()
{
    return {kCasClarke1858, {CasDms(-61, 20, 0), CasDms(10, 26, 30)}, {430000.0, 325000.0}, 1.0};
}

TEST(CassiniSoldner, TrinidadExampleInLinks)
{
    cassini_soldner trinidad = Trinidad();
    const point3 grid = trinidad.apply({-62.0 * kCasDegree, 10.0 * kCasDegree, 4.0});
    EXPECT_NEAR(grid.x, 66644.94, 0.01);
    EXPECT_NEAR(grid.y, 82536.22, 0.01);
    EXPECT_EQ(grid.z, 4.0);
    const point3 back = trinidad.inverse()->apply(grid);
    EXPECT_NEAR(back.x / kCasDegree, -62.0, 1e-8);
    EXPECT_NEAR(back.y / kCasDegree, 10.0, 1e-8);
    EXPECT_EQ(back.z, 4.0);
}

TEST(CassiniSoldner, OriginHasNoNorthingOffset)
{
    for (const double lat0 : {0.0, 10.4416666, -33.0, 60.0}) {
        cassini_soldner p(datum_ellipsoid::wgs_84(), {0.5, lat0 * kCasDegree}, {1000.0, 2000.0}, 1.0);
        if (lat0 == 0.0)
            EXPECT_EQ(p.origin_arc(), 0.0);
        else
            EXPECT_NEAR(p.origin_arc(), meridian_arc(datum_ellipsoid::wgs_84(), lat0 * kCasDegree, 6), 1e-6);
        const point3 grid = p.apply({0.5, lat0 * kCasDegree, 0.0});
        EXPECT_EQ(grid.x, 1000.0) << lat0;
        EXPECT_EQ(grid.y, 2000.0) << lat0;
    }
}

TEST(CassiniSoldner, SeriesTruncationNearAndLossFarFromTheCentralMeridian)
{
    cassini_soldner p(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    reverse_cassini_soldner reverse(p);
    const point3 q{10.0 * kCasDegree, 30.0 * kCasDegree, 0.0};
    const point3 back = reverse.apply(p.apply(q));
    const double dlon = std::fabs(back.x - q.x) / kCasDegree;
    const double dlat = std::fabs(back.y - q.y) / kCasDegree;
    // The reverse solves the forward series: the point comes back exactly.
    EXPECT_LT(dlon, 1e-11);
    EXPECT_LT(dlat, 1e-11);
    // Far from the central meridian the series no longer invert: the point
    // does not come back (kept as the method's behaviour).
    const point3 far{80.0 * kCasDegree, 30.0 * kCasDegree, 0.0};
    const point3 far_back = reverse.apply(p.apply(far));
    EXPECT_GT(std::fabs(far_back.x - far.x) / kCasDegree, 10.0);
}

// Beside PROJ 9.1 within 3 degrees of the central meridian, on an ellipsoid (the
// series, whose meridian arc ends at e^6) and on a sphere (closed): PROJ's grid coordinates from
//   cs2cs -f %.6f +proj=longlat +ellps=WGS84 +to +proj=cass +ellps=WGS84 +lat_0=10.4416666
//         +lon_0=-61.333333 +x_0=430000 +y_0=325000
//   cs2cs -f %.6f +proj=longlat +R=6371000 +to +proj=cass +R=6371000 +lat_0=30 +lon_0=10
// The forward gives them within a millimetre, the reverse takes them back to
// the point within a millimetre and returns the forward's own point within
// 0.1 mm.
TEST(CassiniSoldner, ReverseTakesProjsGridCoordinatesBack)
{
    struct oracle_case
    {
        bool sphere;
        double lon, lat, easting, northing;
    };
    const oracle_case cases[] = {
        {false, -58.333333, 10.5, 758397.825384, 333020.827093},
        {false, -64.333333, 45, 193513.561514, 4159617.984930},
        {false, -58.833333, -35, 658196.588307, -4707157.361242},
        {false, -58.333333, 60, 597342.627784, 5828161.385815},
        {false, -62.333333, 0.5, 318684.719968, -774411.614574},
        {true, 13, 35, 273215.548978, 560080.746737},
        {true, 7, 60, -166735.221326, 3339629.829937},
        {true, 12, -20, 208973.137562, -5560994.346089},
    };
    cassini_soldner ellipsoidal(datum_ellipsoid::wgs_84(), {-61.333333 * kCasDegree, 10.4416666 * kCasDegree},
                                {430000.0, 325000.0}, 1.0);
    cassini_soldner spherical(datum_ellipsoid("Sphere", 6371000.0, 0.0), {10.0 * kCasDegree, 30.0 * kCasDegree},
                              {0.0, 0.0}, 1.0);
    for (const oracle_case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.sphere ? "sphere " : "WGS 84 ") << c.lon << ", " << c.lat);
        cassini_soldner& forward = c.sphere ? spherical : ellipsoidal;
        reverse_cassini_soldner reverse(forward);
        const point3 grid = forward.apply({c.lon * kCasDegree, c.lat * kCasDegree, 0.0});
        EXPECT_NEAR(grid.x, c.easting, 1e-3);
        EXPECT_NEAR(grid.y, c.northing, 1e-3);
        const double radius = c.sphere ? 6371000.0 : 6378137.0;
        const point3 back = reverse.apply({c.easting, c.northing, 0.0});
        EXPECT_LT(std::fabs(back.x / kCasDegree - c.lon) * kCasDegree * radius * std::cos(c.lat * kCasDegree), 1e-3);
        EXPECT_LT(std::fabs(back.y / kCasDegree - c.lat) * kCasDegree * radius, 1e-3);
        const point3 again = forward.apply(reverse.apply(grid));
        EXPECT_LT(std::hypot(again.x - grid.x, again.y - grid.y), 1e-4);
    }
}

TEST(CassiniSoldner, RightAngleThrowsAndBeyondItReflects)
{
    cassini_soldner p(datum_ellipsoid::wgs_84(), {0.2, 0.0}, {0.0, 0.0}, 1.0);
    for (const double dlon : {90.0, -90.0}) {
        const point3 q{0.2 + dlon * kCasDegree, 0.3, 0.0};
        try {
            p.apply(q);
            ADD_FAILURE() << dlon;
        } catch (const undefined_result& error) {
            EXPECT_STREQ(error.what(), "geo2::error: result not defined");
            EXPECT_EQ(error.value.y, q.y);
        }
    }
    const point3 far = p.apply({0.2 + 100.0 * kCasDegree, 20.0 * kCasDegree, 0.0});
    const point3 mirrored = p.apply({0.2 + 80.0 * kCasDegree, 160.0 * kCasDegree, 0.0});
    EXPECT_EQ(far.x, mirrored.x);
    EXPECT_EQ(far.y, mirrored.y);
    const point3 far_south = p.apply({0.2 - 100.0 * kCasDegree, -20.0 * kCasDegree, 0.0});
    const point3 mirrored_south = p.apply({0.2 - 80.0 * kCasDegree, -160.0 * kCasDegree, 0.0});
    EXPECT_EQ(far_south.x, mirrored_south.x);
    EXPECT_EQ(far_south.y, mirrored_south.y);
}

TEST(CassiniSoldner, RoundTripsNearTheCentralMeridian)
{
    cassini_soldner trinidad = Trinidad();
    reverse_cassini_soldner reverse(trinidad);
    for (double lat = 9.0; lat <= 12.0; lat += 0.5) {
        for (double lon = -62.5; lon <= -60.0; lon += 0.5) {
            const point3 q{lon * kCasDegree, lat * kCasDegree, 0.0};
            const point3 back = reverse.apply(trinidad.apply(q));
            EXPECT_NEAR(back.x / kCasDegree, lon, 1e-8) << lat << " " << lon;
            EXPECT_NEAR(back.y / kCasDegree, lat, 1e-8) << lat << " " << lon;
        }
    }
}

TEST(CassiniSoldner, PointScaleAlongParallelAndMeridianDiffer)
{
    cassini_soldner p(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    const point3 q{3.0 * kCasDegree, 40.0 * kCasDegree, 0.0};
    const scale_factors k = p.point_scale(q);
    EXPECT_NE(k.k, k.h);
    // True to scale along the meridians' normal, stretched along the parallel.
    EXPECT_NEAR(k.h, 1.0, 1e-3);
    EXPECT_GT(k.k, 1.0);
    const scale_factors r = reverse_cassini_soldner(p).point_scale(q);
    EXPECT_NEAR(r.k, k.k, 1e-12);
    EXPECT_NEAR(r.h, k.h, 1e-12);
    EXPECT_NEAR(p.grid_convergence(q), grid_convergence_numeric(p, q), 1e-15);
}

TEST(CassiniSoldner, CoefficientsFollowTheEllipsoid)
{
    cassini_soldner p = Trinidad();
    const auto before = p.footpoint_coefficients();
    EXPECT_EQ(p.arc_coefficients()[4], 0.0);
    EXPECT_NEAR(p.arc_coefficients()[0] * 0.1 + p.arc_coefficients()[1] * std::sin(0.2) +
                    p.arc_coefficients()[2] * std::sin(0.4) + p.arc_coefficients()[3] * std::sin(0.6),
                meridian_arc(kCasClarke1858, 0.1, 6), 1e-6);
    p.set_ellipsoid(datum_ellipsoid::wgs_84(), true);
    EXPECT_NE(p.footpoint_coefficients()[0], before[0]);
    EXPECT_NEAR(p.origin_arc(), meridian_arc(datum_ellipsoid::wgs_84(), CasDms(10, 26, 30), 6), 1e-6);
}

} // namespace Vyk::geo2::cassini_tests
