#include "geo2/operations/sphere_geometry.h"
#include "geo2/operations/tests/geodsolve_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

// GeodSolve on a sphere of WGS 84's radius, run here.
const sphere kBall(6378137.0);
const std::vector<std::string> kBallArguments{"6378137", "0"};

// The direct problem goes over a pole as GeodSolve's does: from exactly a
// pole (the azimuth counting from the start meridian, as if just beside the
// pole on it), due north and south across a pole, and beyond half and whole
// circumferences; the end within 1 um.
TEST(SphereProblems, DirectAgreesWithGeodSolve)
{
    const std::vector<geodsolve_tool::direct_case> starts = {
        // From exactly a pole.
        {90, 0, 30, 5e6},
        {90, 0, 180, 5e6},
        {90, -100, 200, 1.5e7},
        {-90, 40, 120, 7e6},
        {90, 10, 0, 2e7},
        {-90, -170, -45, 3e6},
        {90, 0, 90, 1e3},
        {-90, 0, 0, 1e3},
        // Due north and south across a pole.
        {60, 0, 0, 5e6},
        {89.99, 0, 0, 1e3},
        {0, 0, 0, 1.5e7},
        {-30, 45, 180, 9e6},
        {-89.9999, -100, 180, 50},
        {89.9, 170, 0, 2e7},
        {45, 90, 180, 1e7},
        {-60, -20, 180, 1e6},
        {89.99999999, 20, 0, 1e6},
        // Beyond half and whole circumferences, and beside a pole.
        {0, 17, 0, 2.5e7},
        {10, 20, 37, 3e7},
        {-35, 150, 250, 2.2e7},
        {5, -60, 90, 4.5e7},
        {89.999, 0, 45, 3e7},
        {-89.9999999, 70, 10, 1.2e7},
        {20, 10, 37, 2e6},
    };
    const auto reference = geodsolve_tool::solve_direct(starts, kBallArguments);
    ASSERT_TRUE(reference) << "GeodSolve (geographiclib-tools) did not run";
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const geodsolve_tool::direct_case& s = starts[i];
        const std::vector<double>& r = (*reference)[i]; // lat2 lon2 azi2
        SCOPED_TRACE(testing::Message() << "from (" << s.lat << ", " << s.lon << ") along " << s.azimuth << " for "
                                        << s.distance << " m, GeodSolve (" << r[0] << ", " << r[1] << ")");
        const point3 end = sphere_direct(kBall, {s.lon * kDegree, s.lat * kDegree, 0}, s.distance, s.azimuth * kDegree);
        EXPECT_LT(geodsolve_tool::offset_metres(end.y / kDegree, end.x / kDegree, r[0], r[1]), 1e-6);
    }
}

// The inverse's distance and azimuth are GeodSolve's, and the direct along
// them lands within 1 um of the second point: random pairs, exact poles,
// near-poles, near-antipodes, points near opposite poles, and points 1 nm
// to 1 mm apart.
TEST(SphereProblems, InverseThenDirectAgreesWithGeodSolve)
{
    const auto inverse_then_direct = [](const geodsolve_tool::pair_case& p) {
        const point3 first{p.lon1 * kDegree, p.lat1 * kDegree, 0}, second{p.lon2 * kDegree, p.lat2 * kDegree, 0};
        const distance_and_azimuth line = sphere_inverse(kBall, first, second);
        const point3 end = sphere_direct(kBall, first, line.distance, line.azimuth);
        return geodsolve_tool::round_trip{line.distance, line.azimuth / kDegree, end.y / kDegree, end.x / kDegree};
    };
    {
        SCOPED_TRACE("round-trip pairs");
        geodsolve_tool::expect_lines_agree(geodsolve_tool::round_trip_pairs(), {kBallArguments, 1e-6, true},
                                           inverse_then_direct);
    }
    {
        SCOPED_TRACE("close pairs");
        geodsolve_tool::expect_lines_agree(geodsolve_tool::close_pairs(), {kBallArguments, 1e-6, true},
                                           inverse_then_direct);
    }
}

} // namespace Vyk::geo2::sphere_geometry_tests
