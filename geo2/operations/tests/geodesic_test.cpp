#include "geo2/operations/geodesic.h"
#include "geo2/operations/tests/geodsolve_cases.h"
#include "geo2/operations/tests/geodsolve_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

    // Due north from 64 m short of the pole, 10 km go on down the far meridian
    // (PROJ 9.1's geod: 89.911042616767, -157.081688194767).
    const point3 pole = geodesic_direct_on_ellipsoid(kWgs84, {0.4, M_PI / 2 - 1e-5, 0.0}, 10000.0, 0.0);
    EXPECT_NEAR(pole.y / kDegree, 89.911042616767, 1e-9);
    EXPECT_NEAR(pole.x / kDegree, -157.081688194767, 1e-7);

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

using geodsolve_table::geodsolve_case;
using geodsolve_table::geodsolve_kind;
using geodsolve_table::kGeodSolveCases;

// Where the iteration on the auxiliary sphere does not settle (nearly
// antipodal points, long equatorial lines, opposite meridians) the answer
// still agrees with GeodSolve to 1 mm and 1e-9 degrees.
TEST(Geodesic, LongLinesAgreeWithGeodSolve)
{
    const char* const names[] = {"antipodal", "equatorial", "meridional"};
    for (const geodsolve_case& c : kGeodSolveCases) {
        SCOPED_TRACE(testing::Message() << names[static_cast<int>(c.kind)] << " (" << c.lat1 << ", " << c.lon1
                                        << ") to (" << c.lat2 << ", " << c.lon2 << ")");
        const distance_and_azimuth line =
            geodesic_inverse_on_ellipsoid(kWgs84, Degrees(c.lon1, c.lat1), Degrees(c.lon2, c.lat2));
        EXPECT_NEAR(line.distance, c.distance, 1e-3);
        EXPECT_GE(line.azimuth, 0.0);
        EXPECT_LT(line.azimuth, 2 * M_PI);
        if (std::fabs(c.lat1) == 90.0)
            continue; // every azimuth leaves a pole
        EXPECT_NEAR(std::remainder(line.azimuth / kDegree - c.azimuth, 360.0), 0.0, 1e-9);
    }
}

// Lines with an end at or within metres of a pole, and one across it. Oracle:
// PROJ 9.1's `geod -I +ellps=WGS84 -f %.12f -F %.6f` and `geod +ellps=WGS84`
// (GeographicLib's algorithm). Columns: lat1, lon1, lat2, lon2 (degrees), s12 (m), azi1 (degrees).
struct polar_case
{
    double lat1, lon1, lat2, lon2;
    double distance;
    double azimuth;
};

const polar_case kPolarCases[] = {
    {89.99886, 0, 10, 20, 8895991.243976, 159.999929415241},
    {90, 0, 10, 20, 8896110.896078, 160.0},
    {-90, 0, -30, 45, 6681852.331372, 45.0},
    {89.9999999, 30, -60, -150, 16656038.559973, 0.0},
    {89.99, 10, 89.99, -170, 2233.879591, 0.0},
    {-89.9995, -120, 45, 60, 14986965.954280, 180.0},
};

using geodsolve_tool::offset_metres;

TEST(Geodesic, LinesAtThePolesAgreeWithGeod)
{
    for (const polar_case& c : kPolarCases) {
        SCOPED_TRACE(testing::Message() << "(" << c.lat1 << ", " << c.lon1 << ") to (" << c.lat2 << ", " << c.lon2
                                        << ")");
        const distance_and_azimuth line =
            geodesic_inverse_on_ellipsoid(kWgs84, Degrees(c.lon1, c.lat1), Degrees(c.lon2, c.lat2));
        EXPECT_NEAR(line.distance, c.distance, 1e-3);
        if (std::fabs(c.lat1) == 90.0)
            continue; // every azimuth leaves a pole
        EXPECT_NEAR(std::remainder(line.azimuth / kDegree - c.azimuth, 360.0), 0.0, 1e-7);
        // And the direct problem along the oracle's azimuth ends at the second point.
        const point3 end =
            geodesic_direct_on_ellipsoid(kWgs84, Degrees(c.lon1, c.lat1), c.distance, c.azimuth * kDegree);
        EXPECT_LT(offset_metres(end.y / kDegree, end.x / kDegree, c.lat2, c.lon2), 1e-3);
    }

    // Direct lines from near a pole. Columns: lat1, lon1, azi1, s12, lat2, lon2.
    const double directs[][6] = {
        {89.9999, 0, 45, 5000000, 45.153232677931, 134.999928723796},
        {89.99886, 0, 135, 100000, 89.103889394067, 44.948463381496},
        {-89.9995, 10, 10, 200, -89.997715338931, 17.822061171012},
    };
    for (const auto& d : directs) {
        SCOPED_TRACE(testing::Message() << "from (" << d[0] << ", " << d[1] << ") along " << d[2]);
        const point3 end = geodesic_direct_on_ellipsoid(kWgs84, Degrees(d[1], d[0]), d[3], d[2] * kDegree);
        EXPECT_LT(offset_metres(end.y / kDegree, end.x / kDegree, d[4], d[5]), 1e-3);
    }
}

// On the equator the line over a pole (a quarter meridian twice) is shorter
// than half the equator; both poles are as near, and the line leaves north.
TEST(Geodesic, EquatorialAntipodesMeetOverAPole)
{
    const distance_and_azimuth line = geodesic_inverse_on_ellipsoid(kWgs84, Degrees(0, 0), Degrees(180, 0));
    EXPECT_NEAR(line.distance, 20003931.458625, 1e-3);
    EXPECT_EQ(line.azimuth, 0.0);
}

// From exactly a pole the azimuth counts from the start meridian, as if just
// beside the pole on it: the line runs down meridian lon1 + 180 - azimuth from
// the north pole, lon1 + azimuth from the south pole. Oracle: GeodSolve.
TEST(Geodesic, DirectFromAtAndNextToAPoleAgreesWithGeodSolve)
{
    const std::vector<geodsolve_tool::direct_case> starts = {
        {90, 0, 30, 5e6},      {90, -100, 200, 1.5e7},      {-90, 40, 120, 7e6},
        {90, 10, 0, 2e7},      {-90, -170, -45, 3e6},       {90, 0, 90, 1e3},
        {89.9999, 0, 45, 5e6}, {89.99999999, 20, 100, 1e6}, {-89.9999999, 70, 10, 12e6},
        {60, 0, 0, 5e6},       {-45, 30, 180, 9e6},         {0, 17, 0, 2e7},
    };
    const auto reference = geodsolve_tool::solve_direct(starts);
    ASSERT_TRUE(reference) << "GeodSolve (geographiclib-tools) did not run";
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const geodsolve_tool::direct_case& s = starts[i];
        const std::vector<double>& r = (*reference)[i]; // lat2 lon2
        SCOPED_TRACE(testing::Message() << "from (" << s.lat << ", " << s.lon << ") along " << s.azimuth);
        const point3 end = geodesic_direct_on_ellipsoid(kWgs84, Degrees(s.lon, s.lat), s.distance, s.azimuth * kDegree);
        EXPECT_LT(offset_metres(end.y / kDegree, end.x / kDegree, r[0], r[1]), 1e-3);
    }
}

// Our inverse, then our direct along its azimuth and distance, lands on the
// second point, and the distance is GeodSolve's: random pairs, exact poles,
// near-poles, near-antipodes and points near opposite poles.
TEST(Geodesic, InverseThenDirectLandsOnTheSecondPoint)
{
    geodsolve_tool::expect_round_trips_land([](const geodsolve_tool::pair_case& p) {
        const distance_and_azimuth line =
            geodesic_inverse_on_ellipsoid(kWgs84, Degrees(p.lon1, p.lat1), Degrees(p.lon2, p.lat2));
        const point3 end = geodesic_direct_on_ellipsoid(kWgs84, Degrees(p.lon1, p.lat1), line.distance, line.azimuth);
        return geodsolve_tool::round_trip{line.distance, line.azimuth / kDegree, end.y / kDegree, end.x / kDegree};
    });
}

// Points 1 nm to 1 mm apart, along a parallel, in any direction, beside a
// pole, across the antimeridian and from a pole: a longitude difference
// however small is one, so the distance and the end are within 1 um of
// GeodSolve's and the azimuth is GeodSolve's.
TEST(Geodesic, ClosePairsAgreeWithGeodSolve)
{
    geodsolve_tool::expect_lines_agree(
        geodsolve_tool::close_pairs(), {{}, 1e-6, true}, [](const geodsolve_tool::pair_case& p) {
            const distance_and_azimuth line =
                geodesic_inverse_on_ellipsoid(kWgs84, Degrees(p.lon1, p.lat1), Degrees(p.lon2, p.lat2));
            const point3 end =
                geodesic_direct_on_ellipsoid(kWgs84, Degrees(p.lon1, p.lat1), line.distance, line.azimuth);
            return geodsolve_tool::round_trip{line.distance, line.azimuth / kDegree, end.y / kDegree, end.x / kDegree};
        });
}

} // namespace Vyk::geo2::geodesic_tests
