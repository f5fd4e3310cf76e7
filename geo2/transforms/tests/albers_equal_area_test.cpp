// Albers equal-area cone: the published Conus example and a frozen grid
// around it, the degenerate cones, the apex, a southern cone, the scale
// factor through the axis factors and the spherical limit.
#include "geo2/operations/geo_error.h"
#include "geo2/operations/latitude_functions.h"
#include "geo2/operations/projection_functions.h"
#include "geo2/transforms/projections/albers_equal_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace Vyk::geo2::albers_tests {

// The projections take and return angles in radians, while the cases and the error messages are in
// degrees, so each test multiplies on the way in and divides on the way out.
constexpr double kAeaDegree = std::numbers::pi / 180.0;

const datum_ellipsoid kAeaGrs1980("GRS 1980", 6378137.0, 298.257222101);

// NAD83 / Conus Albers.
albers_equal_area Conus(const projection_pair& false_origin = {0.0, 0.0}, double scale = 1.0)
{
    // Pairs hold longitude before latitude, and easting before northing. Tests that pass no
    // arguments get zero offsets and unit scale, so their grid values are plain distances from the
    // projection's origin.
    return {kAeaGrs1980,      {-96.0 * kAeaDegree, 23.0 * kAeaDegree}, false_origin, scale, 29.5 * kAeaDegree,
            45.5 * kAeaDegree};
}

TEST(AlbersEqualArea, ConusExampleBothWays)
{
    albers_equal_area conus = Conus();
    const point3 grid = conus.apply({-75.0 * kAeaDegree, 40.0 * kAeaDegree, 12.0});
    EXPECT_NEAR(grid.x, 1762648.053, 1e-3);
    EXPECT_NEAR(grid.y, 2082524.865, 1e-3);
    EXPECT_EQ(grid.z, 12.0);
    // The object behind inverse() is a temporary that lasts to the end of this statement, long
    // enough for apply to return its point. Tests that convert many points build a named reverse
    // instead.
    const point3 back = conus.inverse()->apply(grid);
    // 1e-11 degrees is about a micrometre on the ground, far tighter than the millimetre to which
    // the forward values are compared.
    EXPECT_NEAR(back.x / kAeaDegree, -75.0, 1e-11);
    EXPECT_NEAR(back.y / kAeaDegree, 40.0, 1e-11);
    EXPECT_EQ(back.z, 12.0);
}

// Every 5 degrees over 20..50 N, 130..65 W, rows south to north.
constexpr double kAeaFrozenGrid[7][14][2] = {
    {{-3590475.3848, 325107.1005},
     {-3080451.9878, 149577.2164},
     {-2561903.4107, 1111.8032},
     {-2036264.7417, -119878.2598},
     {-1504990.6907, -213058.1313},
     {-969551.5637, -278169.9352},
     {-431429.1936, -315033.4740},
     {107887.1609, -323546.7275},
     {646904.9367, -303686.1351},
     {1184132.3969, -255506.6612},
     {1718082.7595, -179141.6431},
     {2247278.3118, -74802.4215},
     {2770254.5000, 57222.2437},
     {3285563.9827, 216566.9730}},
    {{-3400592.4983, 833007.2387},
     {-2917541.7732, 666760.2816},
     {-2426416.7237, 526146.4864},
     {-1928576.5429, 411555.0030},
     {-1425399.0083, 323302.9645},
     {-918276.6684, 261634.6091},
     {-408612.9891, 226720.6047},
     {102181.5305, 218657.5760},
     {612693.2617, 237467.8377},
     {1121509.3586, 283099.3321},
     {1627221.6676, 355425.7736},
     {2128430.6253, 454246.9981},
     {2623749.1311, 579289.5170},
     {3111806.3863, 730207.2738}},
    {{-3207550.7788, 1349356.6464},
     {-2751921.4347, 1192547.0443},
     {-2288676.1221, 1059915.4842},
     {-1819096.8766, 951829.0251},
     {-1344483.2632, 868586.7974},
     {-866148.7797, 810419.1748},
     {-385417.2213, 777487.1366},
     {96380.9830, 769881.8226},
     {577912.4520, 787624.2805},
     {1057844.5428, 830665.4080},
     {1534849.0388, 898886.0884},
     {2007605.8255, 992097.5202},
     {2474806.5441, 1110041.7399},
     {2935158.2122, 1252392.3358}},
    {{-3012347.9547, 1871486.5925},
     {-2584446.9744, 1724219.9966},
     {-2149393.5126, 1599660.0328},
     {-1708391.5840, 1498151.4220},
     {-1262661.6654, 1419975.0900},
     {-813437.3187, 1365347.3908},
     {-361961.7765, 1334419.5070},
     {90515.4983, 1327277.0317},
     {542742.2706, 1343939.7319},
     {993466.9985, 1384361.4933},
     {1441442.2971, 1448430.4485},
     {1885428.3905, 1535969.2858},
     {2324196.5430, 1646735.7408},
     {2756532.4595, 1780423.2663}},
    {{-2816181.8743, 2396193.0636},
     {-2416146.0873, 2258516.5654},
     {-2009423.5932, 2142068.0284},
     {-1597140.0002, 2047169.7250},
     {-1180436.3071, 1974084.2873},
     {-760465.7454, 1923013.9798},
     {-338390.5876, 1894100.1400},
     {84621.0695, 1887422.7875},
     {507398.5369, 1903000.4017},
     {928771.7741, 1940789.8714},
     {1347574.6265, 2000686.6140},
     {1762648.0535, 2082524.8647},
     {2172843.3352, 2186078.1353},
     {2577025.2525, 2311059.8411}},
    {{-2620517.8323, 2919556.6789},
     {-2248275.9246, 2791445.7348},
     {-1869811.8920, 2683087.8653},
     {-1486173.1372, 2594782.9521},
     {-1098421.3843, 2526775.3796},
     {-707629.7397, 2479253.3595},
     {-314879.7232, 2452348.4095},
     {78741.7260, 2446134.9892},
     {472145.2567, 2460630.2944},
     {864242.1210, 2495794.2092},
     {1253947.1869, 2551529.4171},
     {1640181.9422, 2627681.6703},
     {2021877.4784, 2724040.2168},
     {2397977.4495, 2840338.3834}},
    {{-2427181.9324, 3436692.9626},
     {-2082403.1937, 3318033.7552},
     {-1731861.3845, 3217670.2852},
     {-1376526.6325, 3135880.3094},
     {-1017382.3300, 3072890.1823},
     {-655422.4123, 3028874.2298},
     {-291648.6068, 3003954.2664},
     {72932.3389, 2998199.2583},
     {437311.4437, 3011625.1325},
     {800480.2850, 3044194.7329},
     {1161433.7894, 3095817.9227},
     {1519173.0149, 3166351.8343},
     {1872707.9147, 3255601.2644},
     {2221060.0775, 3363319.2144}},
};

TEST(AlbersEqualArea, FrozenGrid)
{
    // Row and column give the point directly: row 4, column 11 is 20 + 20 = 40 N and -130 + 55 =
    // -75, so that entry repeats the published example above.
    albers_equal_area conus = Conus();
    // One reverse serves all 98 points, so a result that depended on the point converted before it
    // would show up here.
    reverse_albers_equal_area reverse(conus);
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 14; ++column) {
            const double lat = 20.0 + 5.0 * row;
            const double lon = -130.0 + 5.0 * column;
            const point3 grid = conus.apply({lon * kAeaDegree, lat * kAeaDegree, 0.0});
            // The table is rounded to 0.1 mm, so the 1 mm tolerance leaves room for that rounding
            // but not for a change in the formulas.
            EXPECT_NEAR(grid.x, kAeaFrozenGrid[row][column][0], 1e-3) << lat << " " << lon;
            EXPECT_NEAR(grid.y, kAeaFrozenGrid[row][column][1], 1e-3) << lat << " " << lon;
            const point3 back = reverse.apply(grid);
            EXPECT_NEAR(back.x / kAeaDegree, lon, 1e-10) << lat << " " << lon;
            EXPECT_NEAR(back.y / kAeaDegree, lat, 1e-10) << lat << " " << lon;
        }
    }
}

TEST(AlbersEqualArea, ReverseLatitudeAgreesWithTheAuthalicInverse)
{
    // The reverse solves for the latitude from a series start; it must land
    // where the library's authalic inverse does, over the whole cone.
    albers_equal_area conus = Conus();
    reverse_albers_equal_area reverse(conus);
    const double e = kAeaGrs1980.e();
    // The step of 0.37 avoids round latitudes, and the range stays off the poles, where rounding
    // could push the asin argument below past 1. Drift in the summed lat does no harm, since both
    // inverses start from the same grid point.
    for (double lat = -89.5; lat <= 89.5; lat += 0.37) {
        // Six degrees off the central meridian, both x and y contribute to the radius taken below.
        const point3 grid = conus.apply({-90.0 * kAeaDegree, lat * kAeaDegree, 0.0});
        // Scale is 1 and the false origin is zero, so this is the distance from the cone's apex
        // measured along the central meridian.
        const double y = conus.origin_radius() - grid.y;
        // Dividing the radius by radius_factor leaves f, where f * f = C - n q. The next line
        // solves that for q and divides by its value at the pole, which gives the sine of the
        // authalic latitude.
        const double f = std::sqrt(grid.x * grid.x + y * y) / conus.radius_factor();
        const double beta = std::asin(((conus.cone_c() - f * f) / conus.cone_constant()) / conus.q_pole());
        // Near the poles q hardly changes with the latitude: both land within
        // the rounding of q, some 1e-14 rad apart.
        EXPECT_NEAR(reverse.apply(grid).y, latitude_from_authalic(beta, e), std::fabs(lat) < 85.0 ? 2e-15 : 1e-13)
            << lat;
    }
}

TEST(AlbersEqualArea, PolesComeBack)
{
    albers_equal_area conus = Conus();
    reverse_albers_equal_area reverse(conus);
    // Close to a pole q changes only with the cosine of the latitude, about 1.7e-6 at 89.9999, so
    // rounding in q is magnified more than 500000 times in the latitude. The tolerance is
    // therefore 1e-6 degrees, some 0.1 m.
    for (const double lat : {89.9999, -89.9999, 89.99}) {
        const point3 back = reverse.apply(conus.apply({-80.0 * kAeaDegree, lat * kAeaDegree, 0.0}));
        EXPECT_NEAR(back.y / kAeaDegree, lat, 1e-6) << lat;
    }
    // At a pole the asin argument rounds to either side of 1: NaN (off the
    // map, without an error) or a latitude within centimetres of the pole.
    for (const double lat : {90.0, -90.0}) {
        const point3 back = reverse.apply(conus.apply({-80.0 * kAeaDegree, lat * kAeaDegree, 0.0}));
        // Both outcomes must be accepted in one condition, because EXPECT_NEAR fails on NaN.
        EXPECT_TRUE(std::isnan(back.y) || std::fabs(back.y / kAeaDegree - lat) < 1e-5) << lat;
    }
}

TEST(AlbersEqualArea, FalseOriginPositionMapsExactlyToTheFalseOrigin)
{
    albers_equal_area conus = Conus({1500000.0, -250000.0});
    const point3 grid = conus.apply({-96.0 * kAeaDegree, 23.0 * kAeaDegree, 0.0});
    // Exact equality needs two things: the longitude difference must be exactly zero, which holds
    // because the same products are used in Conus(), and the forward must compute the radius at 23
    // N to the same bits as the stored origin radius. Even a last-bit difference in a radius of
    // millions of metres would show in the northing.
    EXPECT_EQ(grid.x, 1500000.0);
    EXPECT_EQ(grid.y, -250000.0);
}

TEST(AlbersEqualArea, DegenerateConesConstructButRefuseEveryPoint)
{
    struct Case
    {
        const char* what;
        double phi1;
        double phi2;
    };
    // Equal parallels make the cone constant 0 / 0, and nearly equal ones make it a quotient of
    // rounding errors. Mirrored parallels give n = 0, as sin 30 + sin(-30) = 0, and the radius a /
    // n has no value. The 0.5e-8 is in radians, so it is turned into degrees here and back again
    // in the constructor call.
    const Case cases[] = {
        {"equal parallels", 30.0, 30.0},
        {"parallels within 1e-8 rad", 30.0, 30.0 + 0.5e-8 / kAeaDegree},
        {"parallels mirrored about the equator", 30.0, -30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        albers_equal_area cone(kAeaGrs1980, {0.0, 0.0}, {0.0, 0.0}, 1.0, c.phi1 * kAeaDegree, c.phi2 * kAeaDegree);
        // The constructor must not throw. It leaves zeros in place of infinities or NaN, and the
        // refusal comes only when a point is converted.
        EXPECT_EQ(cone.radius_factor(), 0.0);
        EXPECT_EQ(cone.origin_radius(), 0.0);
        const point3 p{0.1, 0.5, 0.0};
        // A try block is used instead of EXPECT_THROW because the exception's contents are checked
        // too: it must carry the caller's untouched input point, not a partial result.
        try {
            cone.apply(p);
            ADD_FAILURE() << "forward accepted a point";
        } catch (const undefined_result& error) {
            EXPECT_STREQ(error.what(), "geo2::error: result not defined");
            EXPECT_EQ(error.value.x, p.x);
            EXPECT_EQ(error.value.y, p.y);
        }
        EXPECT_THROW(cone.inverse()->apply({1000.0, 2000.0, 0.0}), undefined_result);
    }
}

TEST(AlbersEqualArea, ReversePointsNearTheApexReturnTheOrigin)
{
    // On a sphere n = (sin phi1 + sin phi2) / 2 = 0.5: the apex band is
    // 1e-4 a / n, about 1275.6 m.
    const datum_ellipsoid ball("sphere", 6378137.0, 0.0);
    const projection_pair origin{10.0 * kAeaDegree, 40.0 * kAeaDegree};
    // Parallels with sines 0.2 and 0.8 make n = 0.5, which gives the apex band a round-number
    // derivation.
    albers_equal_area cone(ball, origin, {0.0, 0.0}, 1.0, std::asin(0.2), std::asin(0.8));
    // The distances below are chosen for n = 0.5, so the test stops here if the constant is
    // anything else.
    ASSERT_NEAR(cone.cone_constant(), 0.5, 1e-15);
    reverse_albers_equal_area reverse(cone);
    // With no false origin and unit scale, the apex lies on the central meridian, one origin
    // radius north of the origin.
    const double apex_northing = cone.origin_radius();
    // The distance from the apex is 900 * sqrt(2), about 1272.8 m, just inside the band, so both
    // offsets have to enter the radius. The height must still pass through on this shortcut.
    const point3 inside = reverse.apply({900.0, apex_northing - 900.0, 3.0});
    EXPECT_EQ(inside.x, origin.first);
    EXPECT_EQ(inside.y, origin.second);
    EXPECT_EQ(inside.z, 3.0);
    const point3 just_inside = reverse.apply({0.0, apex_northing - 1275.5, 0.0});
    EXPECT_EQ(just_inside.y, origin.second);
    // Just outside the band the point is no longer the origin: here, inside
    // the arc of the pole, it lies off the map and comes back as NaN.
    const point3 outside = reverse.apply({0.0, apex_northing - 1275.7, 0.0});
    EXPECT_TRUE(std::isnan(outside.y));
}

TEST(AlbersEqualArea, SouthernCone)
{
    // South America Albers Equal Area Conic.
    const projection_pair origin{-60.0 * kAeaDegree, -32.0 * kAeaDegree};
    // Both parallels lie south of the equator, so n is negative, and the radii, which are divided
    // by n, take its sign as well.
    albers_equal_area cone(kAeaGrs1980, origin, {0.0, 0.0}, 1.0, -5.0 * kAeaDegree, -42.0 * kAeaDegree);
    EXPECT_LT(cone.cone_constant(), 0.0);
    EXPECT_LT(cone.radius_factor(), 0.0);
    EXPECT_LT(cone.origin_radius(), 0.0);
    reverse_albers_equal_area reverse(cone);
    // The points include the origin itself and one north of the equator, on the far side from both
    // parallels.
    for (const point3 q :
         {point3{-70.0, -10.0, 0.0}, point3{-45.0, -50.0, 0.0}, point3{-60.0, -32.0, 0.0}, point3{-80.0, 5.0, 0.0}}) {
        const point3 grid = cone.apply({q.x * kAeaDegree, q.y * kAeaDegree, 0.0});
        // West of the central meridian is west on the grid, south is south.
        if (q.x < -60.0) {
            EXPECT_LT(grid.x, 0.0);
        }
        // With negative radii, x and the distance to the apex both have their signs turned. A
        // reverse that took the arctangent without allowing for that would get a cone angle half a
        // turn off.
        const point3 back = reverse.apply(grid);
        EXPECT_NEAR(back.x / kAeaDegree, q.x, 1e-10);
        EXPECT_NEAR(back.y / kAeaDegree, q.y, 1e-10);
    }
    EXPECT_LT(cone.apply({-60.0 * kAeaDegree, -40.0 * kAeaDegree, 0.0}).y, 0.0);
}

TEST(AlbersEqualArea, ScaleFactorScalesBothOffsets)
{
    const projection_pair false_origin{1000000.0, 500000.0};
    albers_equal_area unit = Conus(false_origin);
    albers_equal_area scaled = Conus(false_origin, 0.9996);
    // A scale of exactly 1 counts as not set, even though Conus() passes it explicitly.
    EXPECT_FALSE(unit.is_set(projection_parameter_id_t::scale_factor));
    EXPECT_TRUE(scaled.is_set(projection_parameter_id_t::scale_factor));
    const point3 q{-80.0 * kAeaDegree, 35.0 * kAeaDegree, 7.0};
    const point3 a = unit.apply(q);
    const point3 b = scaled.apply(q);
    // The false origin is added after scaling, so it has to be removed before comparing: an offset
    // of 1000 km becomes 999.6 km, while the false easting itself stays unchanged.
    EXPECT_NEAR(b.x - false_origin.first, 0.9996 * (a.x - false_origin.first), 1e-6);
    EXPECT_NEAR(b.y - false_origin.second, 0.9996 * (a.y - false_origin.second), 1e-6);
    EXPECT_EQ(b.z, 7.0);
    const point3 back = scaled.inverse()->apply(b);
    EXPECT_NEAR(back.x, q.x, 1e-12);
    EXPECT_NEAR(back.y, q.y, 1e-12);
}

TEST(AlbersEqualArea, OnASphereTheAuthalicFunctionsTakeTheirLimits)
{
    const datum_ellipsoid ball("sphere", 6371007.0, 0.0);
    const double phi1 = 29.5 * kAeaDegree;
    const double phi2 = 45.5 * kAeaDegree;
    albers_equal_area cone(ball, {-96.0 * kAeaDegree, 23.0 * kAeaDegree}, {0.0, 0.0}, 1.0, phi1, phi2);
    // With e = 0 the general formula for q divides by e, so the limit q = 2 sin(phi) has to be
    // used instead. At the pole that is exactly 2.
    EXPECT_EQ(cone.q_pole(), 2.0);
    // With q = 2 sin(phi) the cone constant reduces to the mean of the two sines, here about
    // 0.6028.
    EXPECT_NEAR(cone.cone_constant(), (std::sin(phi1) + std::sin(phi2)) / 2.0, 1e-15);
    reverse_albers_equal_area reverse(cone);
    for (double lat = -80.0; lat <= 80.0; lat += 20.0) {
        // Longitudes 102, 136 and 170 lie more than 180 degrees from the central meridian: 102 is
        // 198 degrees east of it and is projected as 162 west. The reverse must bring -96 - 162 =
        // -258 back to 102 for the comparison to hold.
        for (double lon = -170.0; lon <= 170.0; lon += 34.0) {
            const point3 grid = cone.apply({lon * kAeaDegree, lat * kAeaDegree, 0.0});
            ASSERT_TRUE(std::isfinite(grid.x) && std::isfinite(grid.y)) << lat << " " << lon;
            const point3 back = reverse.apply(grid);
            EXPECT_NEAR(back.x / kAeaDegree, lon, 1e-9) << lat << " " << lon;
            EXPECT_NEAR(back.y / kAeaDegree, lat, 1e-9) << lat << " " << lon;
        }
    }
}

TEST(AlbersEqualArea, NotifiedParallelRecomputesTheCone)
{
    albers_equal_area cone = Conus();
    const double before = cone.cone_constant();
    // With false the parallel changes but the stored constants do not, so they stay out of step
    // until a later call passes true.
    cone.set_standard_parallel_2(50.0 * kAeaDegree, false);
    EXPECT_EQ(cone.cone_constant(), before);
    // Recomputing from the original parallels must reproduce the constant to the last bit, so no
    // trace of the 50 degree value may remain.
    cone.set_standard_parallel_2(45.5 * kAeaDegree, true);
    EXPECT_EQ(cone.cone_constant(), before);
    // Both parallels are now 45.5, so a cone that worked until here becomes degenerate through a
    // setter and must refuse points just like one constructed that way.
    cone.set_standard_parallel_1(45.5 * kAeaDegree, true);
    EXPECT_EQ(cone.cone_constant(), 0.0);
    EXPECT_THROW(cone.apply({0.0, 0.0, 0.0}), undefined_result);
    // The longitude of the false origin is read at each call.
    EXPECT_FALSE(cone.is_relevant(projection_parameter_id_t::longitude_of_origin));
    // The latitude of origin feeds the stored origin radius, so a change to it calls for a
    // recomputation.
    EXPECT_TRUE(cone.is_relevant(projection_parameter_id_t::latitude_of_origin));
}

TEST(AlbersEqualArea, ForwardWrapsTheLongitudeOnce)
{
    albers_equal_area conus = Conus();
    // The offset of 190 degrees must wrap to -170, the offset used for b. Unwrapped, the cone
    // angles would be about 115 and -102 degrees, and the eastings would have opposite signs.
    const point3 a = conus.apply({(-96.0 + 190.0) * kAeaDegree, 40.0 * kAeaDegree, 0.0});
    const point3 b = conus.apply({(-96.0 - 170.0) * kAeaDegree, 40.0 * kAeaDegree, 0.0});
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
}

} // namespace Vyk::geo2::albers_tests
