#include "geo2/operations/sphere_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vyk::geo2::sphere_geometry_tests {

constexpr double kDegree = 0.017453292519943295;

TEST(GreatCircle, InverseEdgeCases)
{
    const arc_and_azimuth north = great_circle_inverse({0.3, 0.1, 0}, {0.3, 0.4, 0});
    EXPECT_DOUBLE_EQ(north.arc, 0.30000000000000004);
    EXPECT_EQ(north.azimuth, 0.0);
    const arc_and_azimuth south = great_circle_inverse({0.3, 0.4, 0}, {0.3, 0.1, 0});
    EXPECT_NEAR(south.arc, 0.3, 1e-15);
    EXPECT_EQ(south.azimuth, M_PI);
    const arc_and_azimuth across = great_circle_inverse({179 * kDegree, 0, 0}, {-179 * kDegree, 0, 0});
    EXPECT_NEAR(across.arc, 0.03490658503988659, 1e-15);
    EXPECT_NEAR(across.azimuth, M_PI / 2, 1e-15);
}

TEST(GreatCircle, DirectStopsAtThePole)
{
    const point3 north = great_circle_direct({0.5, 1.5, 0}, 0.2, 0.0);
    EXPECT_EQ(north.x, 0.5);
    EXPECT_EQ(north.y, M_PI / 2);
    const point3 south = great_circle_direct({0.5, -1.5, 0}, 0.2, M_PI);
    EXPECT_EQ(south.y, -M_PI / 2);
}

TEST(Rhumb, EastAlongTheEquatorAndBack)
{
    const sphere ball(6371007.0);
    const distance_and_azimuth east = rhumb_inverse(ball, {0.1, 0, 0}, {0.3, 0, 0});
    EXPECT_NEAR(east.distance, 6371007.0 * 0.2, 1e-6);
    EXPECT_DOUBLE_EQ(east.azimuth, M_PI / 2);
    const distance_and_azimuth west = rhumb_inverse(ball, {0.3, 0.2, 0}, {0.1, 0.2, 0});
    EXPECT_DOUBLE_EQ(west.azimuth, 4.71238898038469);

    // A slanted rhumb line there and back.
    const point3 start{0.2, 0.5, 0};
    const point3 end = rhumb_direct(start, 0.7, 500000.0, ball);
    const distance_and_azimuth back = rhumb_inverse(ball, start, end);
    EXPECT_NEAR(back.distance, 500000.0, 1e-6);
    EXPECT_NEAR(back.azimuth, 0.7, 1e-12);
}

TEST(SphereAngles, ArcsAndParallels)
{
    EXPECT_EQ(parallel_arc_angle(1000.0, M_PI / 2), 0.0);
    EXPECT_EQ(parallel_arc_angle(1000.0, -1.5707763267948966), 0.0);
    EXPECT_DOUBLE_EQ(parallel_arc_angle(parallel_arc_length(0.2, 0.5), 0.5), 0.2);
    EXPECT_DOUBLE_EQ(arc_angle(arc_length(0.25)), 0.25);
    EXPECT_NEAR(latitude_from_isometric_sphere(isometric_latitude_sphere(0.7)), 0.7, 1e-15);
    EXPECT_NEAR(isometric_latitude_difference(0.2, 0.6),
                isometric_latitude_sphere(0.6) - isometric_latitude_sphere(0.2), 1e-15);
}

// GeographicLib 2.1 on a sphere: `GeodSolve -i -e 6371007 0 -p 9 -f` for
// 10 20 50 -40 gives azimuth -38.54925478778587 and 7037117.994009680 m;
// `GeodSolve -e 6371007 0` for 10 20 37 2000000 ends at 24.080965199932930
// 31.744651769372997.
TEST(SphereProblems, AgreeWithAnOutsideOracle)
{
    const sphere ball(6371007.0);
    const distance_and_azimuth inverse =
        sphere_inverse(ball, {20 * kDegree, 10 * kDegree, 0}, {-40 * kDegree, 50 * kDegree, 0});
    EXPECT_NEAR(inverse.distance, 7037117.994009680, 1e-6);
    EXPECT_NEAR(inverse.azimuth / kDegree, 360.0 - 38.54925478778587, 1e-9);
    const point3 end = sphere_direct(ball, {20 * kDegree, 10 * kDegree, 0}, 2000000.0, 37 * kDegree);
    EXPECT_NEAR(end.y / kDegree, 24.080965199932930, 1e-9);
    EXPECT_NEAR(end.x / kDegree, 31.744651769372997, 1e-9);
}

} // namespace Vyk::geo2::sphere_geometry_tests
