/*
 * Checks the geodesy functions: zone and angle helpers, geodesics on the ellipsoid, auxiliary
 * latitudes, the conformal sphere and small numeric routines. The geodesic tests compare with
 * GeodSolve, either through numbers written here, a shared table or a run of the tool itself, and
 * also send the inverse result through the direct solution to see that it lands on the second
 * point. Angles are passed in radians and multiplied or divided by kDeg at the border to degrees.
 * The azimuth returned for the second point looks back to the first, so it differs from
 * GeodSolve's azi2 by 180 degrees.
 */
#include "geo2/operations/tests/geodsolve_cases.h"
#include "geo2/operations/tests/geodsolve_tool.h"
#include "geodesy_legacy/geodesy_math.h"
#include "geodesy_legacy/tests/legacy_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using legacy_test::kDeg;
using legacy_test::Wgs84;
constexpr double kMathTestPi = std::numbers::pi;

TEST(GeodesyMath, UtmZoneFromCentralMeridian)
{
    // The zone grid: 3 degrees east of each 6-degree boundary, within 0.001.
    const std::pair<double, int> rows[] = {
        {-177.0, 1},
        {3.0, 31},
        {3.0005, 31},
        {177.0, 60},
        {183.0, 61},
        {4.0, -999},
        {2.9995, -999},
        {361.0, -999},
        {-181.0, -999},
        {std::numeric_limits<double>::quiet_NaN(), -999},
        {std::numeric_limits<double>::infinity(), -999},
    };
    for (const auto& [meridian, zone] : rows)
        EXPECT_EQ(UtmZoneFromCentralMeridian(meridian), zone) << meridian;
    // Zone 31 gives 31 * 6 - 183 = 3 degrees. Zones outside 1 to 60 yield -999 here, although the
    // opposite direction does return 61 for a meridian of 183.
    EXPECT_EQ(CentralMeridianFromUtmZone(31), 3.0);
    EXPECT_EQ(CentralMeridianFromUtmZone(0), -999.0);
    EXPECT_EQ(CentralMeridianFromUtmZone(61), -999.0);
}

TEST(GeodesyMath, PackedDmsToDegrees)
{
    // -17.4 and 0.29: 100x lies just short of a whole number in binary.
    const std::pair<double, double> rows[] = {
        {12.3045, 12.5125},
        {-12.3045, -12.5125},
        {-17.4, -17.0 - 40.0 / 60.0},
        {0.29, 29.0 / 60.0},
        {2.2014025, 2.0 + 20.0 / 60.0 + 14.025 / 3600.0},
        {0.0, 0.0},
    };
    // The digits after the point are minutes and then seconds: 12.3045 is 12 degrees 30' 45", or
    // 12.5125. Plain truncation of 0.29 would read 28 minutes and 100 seconds, 40 seconds too
    // much, which the tolerance of 1e-7 degrees would reveal.
    for (const auto& [packed, degrees] : rows)
        EXPECT_NEAR(PackedDmsToDegrees(packed), degrees, 1e-7) << packed;
}

TEST(GeodesyMath, NormalizeAngles)
{
    double angle = -0.5;
    NormalizeAngle2Pi(angle);
    EXPECT_DOUBLE_EQ(angle, kGeoTwoPi - 0.5);
    // The range is half open: a full turn becomes 0, and in the other normalisation -pi becomes
    // +pi.
    angle = kGeoTwoPi;
    NormalizeAngle2Pi(angle);
    EXPECT_EQ(angle, 0.0);
    angle = -kMathTestPi;
    NormalizeAnglePi(angle);
    EXPECT_DOUBLE_EQ(angle, kMathTestPi);
    angle = 4.0;
    NormalizeAnglePi(angle);
    EXPECT_DOUBLE_EQ(angle, 4.0 - kGeoTwoPi);
}

TEST(GeodesyMath, SphericalInverseOnOneMeridian)
{
    double arc = 0, az1 = 0, az2 = 0;
    SphericalInverse(0.1, 0.2, 0.4, 0.2, arc, az1, az2);
    // 0.4 - 0.1 in doubles, since on one meridian the arc is just the latitude difference. The
    // first azimuth is due north and the second looks back due south.
    EXPECT_DOUBLE_EQ(arc, 0.30000000000000004);
    EXPECT_EQ(az1, 0.0);
    EXPECT_EQ(az2, kMathTestPi);
}

// Expected values: GeographicLib GeodSolve 2.x on WGS 84 (-p 12).
TEST(GeodesyMath, GeodesicInverseAgainstGeodSolve)
{
    const CEllipsoid wgs84 = Wgs84();
    double s = 0, az1 = 0, az2 = 0;
    GeodesicInverse(wgs84, 40.6 * kDeg, -73.8 * kDeg, 51.6 * kDeg, -0.5 * kDeg, kGeodesicTolerance, s, az1, az2);
    EXPECT_NEAR(s, 5551759.4003186785, 1e-6);
    EXPECT_NEAR(az1 / kDeg, 51.198882845579831, 1e-9);
    // GeodSolve's azi2 (107.821776735514263) turned towards the first point.
    EXPECT_NEAR(az2 / kDeg, 287.821776735514263, 1e-9);
}

TEST(GeodesyMath, GeodesicDirectAgainstGeodSolve)
{
    const CEllipsoid wgs84 = Wgs84();
    double lat2 = 0, lon2 = 0, back = 0;
    GeodesicDirect(wgs84, 52.0 * kDeg, 5.0 * kDeg, 30.0 * kDeg, 100000.0, kGeodesicTolerance, lat2, lon2, back);
    EXPECT_NEAR(lat2 / kDeg, 52.775979472031814, 1e-9);
    EXPECT_NEAR(lon2 / kDeg, 5.740904450724820, 1e-9);
    // GeodSolve gives the direction of travel at the end point; adding 180 turns it towards the
    // start.
    EXPECT_NEAR(back / kDeg, 30.586932683390128 + 180.0, 1e-9);

    // And back along the reverse azimuth to the start.
    double lat1 = 0, lon1 = 0, forward = 0;
    // Running the same distance along the returned azimuth must close the line, which checks the
    // point and its back azimuth together.
    GeodesicDirect(wgs84, lat2, lon2, back, 100000.0, kGeodesicTolerance, lat1, lon1, forward);
    EXPECT_NEAR(lat1 / kDeg, 52.0, 1e-9);
    EXPECT_NEAR(lon1 / kDeg, 5.0, 1e-9);
}

// Huge longitudes and distances return at once inside [-pi, pi]; an input
// that is not finite is refused, the results untouched.
TEST(GeodesyMath, GeodesicDirectTakesAnyFiniteInputAndRefusesTheRest)
{
    const CEllipsoid wgs84 = Wgs84();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        // The start and line handed to the direct solution; done is the expected return value.
        double lat1, lon1, az1, s;
        bool done;
    };
    const Case cases[] = {
        {0.5, 1e19, 0.3, 1000.0, true},
        {0.5, -1e300, 0.3, 1000.0, true},
        {0.5, 0.1, 0.3, 1e19, true},
        {0.5, 0.1, 1e300, 1000.0, true},
        {0.0, 1e19, kMathTestPi / 2, 1e300, true},
        {nan, 0.1, 0.3, 1000.0, false},
        {0.5, inf, 0.3, 1000.0, false},
        {0.5, 0.1, nan, 1000.0, false},
        {0.5, 0.1, 0.3, -inf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lat1 << " " << c.lon1 << " " << c.az1 << " " << c.s);
        // 7 is a marker no refused call may overwrite.
        double lat2 = 7, lon2 = 7, back = 7;
        EXPECT_EQ(GeodesicDirect(wgs84, c.lat1, c.lon1, c.az1, c.s, kGeodesicTolerance, lat2, lon2, back), c.done);
        if (c.done) {
            // Only the range is checked, because at 1e19 neighbouring doubles lie 2048 apart, far
            // more than a turn, and the exact longitude carries no meaning.
            EXPECT_LE(std::fabs(lon2), kMathTestPi);
        } else {
            EXPECT_EQ(lat2, 7);
            EXPECT_EQ(lon2, 7);
            EXPECT_EQ(back, 7);
        }
    }
    // A whole turn more of the start longitude is the same line.
    double lat2 = 0, lon2 = 0, back = 0, lat3 = 0, lon3 = 0, back3 = 0;
    GeodesicDirect(wgs84, 0.9, 0.2, 1.0, 5.0e5, kGeodesicTolerance, lat2, lon2, back);
    // Two turns are added here; the sum rounds slightly, so the results are compared within 1e-12
    // and not for equality.
    GeodesicDirect(wgs84, 0.9, 0.2 + 4 * kMathTestPi, 1.0, 5.0e5, kGeodesicTolerance, lat3, lon3, back3);
    EXPECT_NEAR(lat3, lat2, 1e-12);
    EXPECT_NEAR(lon3, lon2, 1e-12);
    EXPECT_NEAR(back3, back, 1e-12);
}

TEST(GeodesyMath, GeodesicsOnTheEquatorAndThroughThePole)
{
    const CEllipsoid wgs84 = Wgs84();
    double s = 0, az1 = 0, az2 = 0;
    GeodesicInverse(wgs84, 0.0, 0.0, 0.0, 1.0, kGeodesicTolerance, s, az1, az2);
    // One radian along the equator is as long as the semi-major axis. The azimuths are east (pi/2)
    // and, looking back, west (3 pi/2), so they are reported in 0 to 2 pi and not as a negative
    // angle.
    EXPECT_NEAR(s, 6378137.0, 1e-6);
    EXPECT_DOUBLE_EQ(az1, kMathTestPi / 2);
    EXPECT_DOUBLE_EQ(az2, 3 * kMathTestPi / 2);

    // Due north 20,000 km goes over the pole and down the far meridian
    // (GeodSolve: 0.03555491176559, -162.81126614607530, azi2 180).
    double lat2 = 0, lon2 = 0, back = 0;
    // The pole is about 10,002 km from the equator and the far equator about 20,004 km, so the
    // line ends some 3.9 km short of it, at 0.0356 degrees north. The longitude 0.3 rad (17.19
    // degrees) becomes 17.19 - 180 = -162.81.
    GeodesicDirect(wgs84, 0.0, 0.3, 0.0, 2.0e7, kGeodesicTolerance, lat2, lon2, back);
    EXPECT_LT(geodsolve_tool::offset_metres(lat2 / kDeg, lon2 / kDeg, 0.03555491176559, -162.81126614607530), 1e-3);
    // The back azimuth may come out as 0 or as a full turn; the remainder accepts both.
    EXPECT_NEAR(std::remainder(back, 2 * kMathTestPi), 0.0, 1e-12);
}

// Due north or south a line does not stop at the pole: it goes over it onto
// the opposite meridian, and the azimuth back turns round with it. Oracle:
// GeodSolve, run here.
TEST(GeodesyMath, DueNorthAndSouthGoOverThePole)
{
    const CEllipsoid wgs84 = Wgs84();
    // lat1, lon1, azimuth (0 or 180), distance.
    const double starts[][4] = {
        {60, 0, 0, 5e6},     {89.99, 0, 0, 1000}, {-30, 45, 180, 9e6},  {-89.9999, -100, 180, 50},
        {89.9, 170, 0, 2e7}, {0, 17, 0, 1.5e7},   {-60, -20, 180, 1e6}, {45, 90, 180, 1e7},
    };
    // One input line is made per start in the same order, so results can be matched by index. Not
    // every start crosses a pole: 1000 m from 89.99 degrees stops short of it, as the pole is
    // about 1117 m away, while 50 m from -89.9999 passes it after about 11 m.
    std::vector<std::string> lines;
    for (const auto& s : starts)
        lines.push_back(geodsolve_tool::numbers({s[0], s[1], s[2], s[3]}));
    const auto reference = geodsolve_tool::run({"-p", "12"}, lines);
    // The test must stop here when the tool did not run, since the result is dereferenced in the
    // loop.
    ASSERT_TRUE(reference) << "GeodSolve (geographiclib-tools) did not run";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& s = starts[i];
        const std::vector<double>& r = (*reference)[i]; // lat2 lon2 azi2
        SCOPED_TRACE(testing::Message() << "from (" << s[0] << ", " << s[1] << ") along " << s[2]);
        double lat2 = 0, lon2 = 0, back = 0;
        ASSERT_TRUE(
            GeodesicDirect(wgs84, s[0] * kDeg, s[1] * kDeg, s[2] * kDeg, s[3], kGeodesicTolerance, lat2, lon2, back));
        EXPECT_LT(geodsolve_tool::offset_metres(lat2 / kDeg, lon2 / kDeg, r[0], r[1]), 1e-3);
        // The back azimuth minus azi2 should be 180 degrees; the remainder removes whole turns, so
        // 359.999 and -0.001 count as equal.
        EXPECT_NEAR(std::remainder(back / kDeg - r[2] - 180.0, 360.0), 0.0, 1e-8);
    }
}

// Our inverse, then our direct along its azimuth and distance, lands on the
// second point, and the distance is GeodSolve's: random pairs, exact poles,
// near-poles, near-antipodes and points near opposite poles.
TEST(GeodesyMath, InverseThenDirectLandsOnTheSecondPoint)
{
    const CEllipsoid wgs84 = Wgs84();
    // The callback takes degrees, works in radians and returns degrees again. Only the distance,
    // the first azimuth and the landing point go back for comparison.
    geodsolve_tool::expect_round_trips_land([&wgs84](const geodsolve_tool::pair_case& p) {
        double s = 0, az1 = 0, az2 = 0;
        GeodesicInverse(wgs84, p.lat1 * kDeg, p.lon1 * kDeg, p.lat2 * kDeg, p.lon2 * kDeg, kGeodesicTolerance, s, az1,
                        az2);
        double lat2 = 0, lon2 = 0, back = 0;
        GeodesicDirect(wgs84, p.lat1 * kDeg, p.lon1 * kDeg, az1, s, kGeodesicTolerance, lat2, lon2, back);
        return geodsolve_tool::round_trip{s, az1 / kDeg, lat2 / kDeg, lon2 / kDeg};
    });
}

// Points 1 nm to 1 mm apart (along a parallel, in any direction, beside a
// pole, across the antimeridian, from a pole), on WGS 84 and on a sphere: a
// longitude difference however small is one, so the distance and the end
// are within 1 um of GeodSolve's and the azimuth is GeodSolve's.
TEST(GeodesyMath, ClosePairsAgreeWithGeodSolve)
{
    const CEllipsoid shapes[] = {Wgs84(), CEllipsoid("sphere", 6378137.0, 0.0, 0.0, 1.0, 1.0)};
    // Runs in step with shapes: no arguments leaves the tool on its default WGS 84, while the
    // second entry gives the same radius with a flattening of 0.
    const std::vector<std::string> arguments[] = {{}, {"6378137", "0"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "WGS 84" : "sphere");
        const CEllipsoid& shape = shapes[i];
        geodsolve_tool::expect_lines_agree(
            geodsolve_tool::close_pairs(), {arguments[i], 1e-6, true}, [&shape](const geodsolve_tool::pair_case& p) {
                double s = 0, az1 = 0, az2 = 0;
                GeodesicInverse(shape, p.lat1 * kDeg, p.lon1 * kDeg, p.lat2 * kDeg, p.lon2 * kDeg, kGeodesicTolerance,
                                s, az1, az2);
                double lat2 = 0, lon2 = 0, back = 0;
                GeodesicDirect(shape, p.lat1 * kDeg, p.lon1 * kDeg, az1, s, kGeodesicTolerance, lat2, lon2, back);
                return geodsolve_tool::round_trip{s, az1 / kDeg, lat2 / kDeg, lon2 / kDeg};
            });
    }
}

TEST(GeodesyMath, GeodesicsAtThePolesAgreeWithGeod)
{
    const CEllipsoid wgs84 = Wgs84();
    // lat1, lon1, lat2, lon2 (degrees), s12 (m), azi1 (degrees).
    const double inverses[][6] = {
        {89.99886, 0, 10, 20, 8895991.243976, 159.999929415241},
        {90, 0, 10, 20, 8896110.896078, 160.0},
        {-90, 0, -30, 45, 6681852.331372, 45.0},
        {-89.9995, -120, 45, 60, 14986965.954280, 180.0},
    };
    for (const auto& c : inverses) {
        SCOPED_TRACE(testing::Message() << "(" << c[0] << ", " << c[1] << ") to (" << c[2] << ", " << c[3] << ")");
        double s = 0, az1 = 0, az2 = 0;
        GeodesicInverse(wgs84, c[0] * kDeg, c[1] * kDeg, c[2] * kDeg, c[3] * kDeg, kGeodesicTolerance, s, az1, az2);
        EXPECT_NEAR(s, c[4], 1e-3);
        // At a pole the azimuth depends on the convention for the meridian of the start, so it is
        // compared only for starts off the pole.
        if (std::fabs(c[0]) != 90.0) {
            EXPECT_NEAR(std::remainder(az1 / kDeg - c[5], 360.0), 0.0, 1e-7);
        }
    }
    // lat1, lon1, azi1, s12, lat2, lon2.
    const double directs[][6] = {
        {89.9999, 0, 45, 5000000, 45.153232677931, 134.999928723796},
        {89.99886, 0, 135, 100000, 89.103889394067, 44.948463381496},
        {-89.9995, 10, 10, 200, -89.997715338931, 17.822061171012},
        {89.99886, 0, 159.999929415241, 8895991.243976, 10, 20},
    };
    // The last row is the first inverse case run forwards: its azimuth and distance must lead back
    // to latitude 10, longitude 20.
    for (const auto& d : directs) {
        SCOPED_TRACE(testing::Message() << "from (" << d[0] << ", " << d[1] << ") along " << d[2]);
        double lat2 = 0, lon2 = 0, back = 0;
        GeodesicDirect(wgs84, d[0] * kDeg, d[1] * kDeg, d[2] * kDeg, d[3], kGeodesicTolerance, lat2, lon2, back);
        // A longitude difference shrinks with the cosine of the latitude. At -89.9977 a whole
        // degree is only about 4.4 m, so comparing raw degrees would be far too strict near a
        // pole.
        const double east = std::remainder(lon2 / kDeg - d[5], 360.0) * std::cos(d[4] * kDeg);
        // Both parts are in degrees of arc here; 111320 m per degree turns them into metres for
        // the 1 mm limit.
        EXPECT_LT(std::hypot(east, lat2 / kDeg - d[4]) * 111320.0, 1e-3);
    }
}

using geodsolve_table::geodsolve_case;
using geodsolve_table::geodsolve_kind;
using geodsolve_table::kGeodSolveCases;

// Nearly antipodal pairs, long equatorial lines and opposite meridians, where
// the longitude iteration need not settle: the shortest line all the same,
// within 1 mm and 1e-9 degrees of GeodSolve (the table geo2's geodesic test
// uses).
TEST(GeodesyMath, LongLinesAgreeWithGeodSolve)
{
    const CEllipsoid wgs84 = Wgs84();
    const char* const names[] = {"antipodal", "equatorial", "meridional"};
    for (const geodsolve_case& c : kGeodSolveCases) {
        // The kind is used as an index into names, so that array must keep the order of the enum.
        SCOPED_TRACE(testing::Message() << names[static_cast<int>(c.kind)] << " (" << c.lat1 << ", " << c.lon1
                                        << ") to (" << c.lat2 << ", " << c.lon2 << ")");
        double s = 0, az1 = 0, az2 = 0;
        GeodesicInverse(wgs84, c.lat1 * kDeg, c.lon1 * kDeg, c.lat2 * kDeg, c.lon2 * kDeg, kGeodesicTolerance, s, az1,
                        az2);
        EXPECT_NEAR(s, c.distance, 1e-3);
        if (std::fabs(c.lat1) == 90.0)
            continue; // every azimuth leaves a pole
        EXPECT_NEAR(std::remainder(az1 / kDeg - c.azimuth, 360.0), 0.0, 1e-9);
    }
    // GeodSolve: 19959679.267 m; the iteration alone stopped short of it.
    double s = 0, az1 = 0, az2 = 0;
    // The latitudes miss being opposite by 0.36 degrees and the longitudes differ by 180.31, or
    // 179.69 the short way round, which makes the pair nearly antipodal.
    GeodesicInverse(wgs84, -41.32 * kDeg, 174.81 * kDeg, 40.96 * kDeg, -5.50 * kDeg, kGeodesicTolerance, s, az1, az2);
    EXPECT_NEAR(s, 19959679.267, 1e-3);
}

TEST(GeodesyMath, GeodesicSeriesAlongTheEquator)
{
    const CEllipsoid wgs84 = Wgs84();
    const double aOverB = wgs84.GetA() / wgs84.GetB();
    // With the fourth argument 0, selector 0 gives the plain difference 1.1 - 0.2 = 0.9. Selector
    // 1 scales it by 1 - a/b, about -0.00336, giving roughly -0.00303.
    EXPECT_DOUBLE_EQ(GeodesicSeries(0, wgs84.GetEp2(), aOverB, 0.0, 0.2, 1.1, kGeodesicTolerance), 0.9);
    EXPECT_DOUBLE_EQ(GeodesicSeries(1, wgs84.GetEp2(), aOverB, 0.0, 0.2, 1.1, kGeodesicTolerance),
                     (1.0 - aOverB) * 0.9);
    // A selector other than 0 and 1 yields 0, here even with a fourth argument that is not zero.
    EXPECT_EQ(GeodesicSeries(2, wgs84.GetEp2(), aOverB, 0.5, 0.2, 1.1, kGeodesicTolerance), 0.0);
}

TEST(GeodesyMath, IsometricLatitudeRoundTrip)
{
    // These functions take the eccentricity itself, while the ellipsoid supplies its square.
    const double e = std::sqrt(Wgs84().GetE2());
    for (double degrees = -89.9; degrees <= 89.9; degrees += 0.7) {
        const double phi = degrees * kDeg;
        EXPECT_NEAR(LatitudeFromIsometric(IsometricLatitude(phi, e), e), phi, kAngularTolerance) << degrees;
        EXPECT_NEAR(LatitudeFromConformal(ConformalLatitude(phi, e), e), phi, kAngularTolerance) << degrees;
        // The authalic round trip is held to its own limit of 1e-10 rad instead of the shared
        // angular tolerance.
        EXPECT_NEAR(LatitudeFromAuthalic(AuthalicLatitude(phi, e, 0), e, 0), phi, 1e-10) << degrees;
    }
    // Steps of 0.7 from -89.9 end at 89.3, as 256 steps make 179.2, so the upper end is tested
    // separately.
    EXPECT_NEAR(LatitudeFromIsometric(IsometricLatitude(89.9 * kDeg, e), e), 89.9 * kDeg, kAngularTolerance);
    EXPECT_NEAR(LatitudeFromIsometricSphere(IsometricLatitudeSphere(1.2)), 1.2, 1e-15);
    // The sign of the latitude makes no difference, so a caller has to keep track of the
    // hemisphere itself.
    EXPECT_DOUBLE_EQ(PolarT(0.7, e), PolarT(-0.7, e));
}

TEST(GeodesyMath, AuthalicFunctionsOnASphere)
{
    for (double phi : {0.3, -1.0, 1.5}) {
        // The usual formula for q divides by the eccentricity, so 0 needs care; its limit is 2
        // sin(phi), and the authalic latitude then equals the geographic one.
        EXPECT_DOUBLE_EQ(AuthalicQ(phi, 0.0), 2.0 * std::sin(phi));
        EXPECT_NEAR(AuthalicLatitude(phi, 0.0, 0), phi, 1e-15);
        EXPECT_NEAR(LatitudeFromAuthalic(phi, 0.0, 0), phi, 1e-15);
    }
}

TEST(GeodesyMath, ConformalSphereRoundTrip)
{
    const CEllipsoid wgs84 = Wgs84();
    const CConformalSphere sphere(&wgs84, 52.15616055555555 * kDeg, 5.38763888888889 * kDeg);
    double chi = 0, lambda = 0, phi = 0, dLon = 0;
    // The second value is a longitude difference in radians, not an absolute longitude, and the
    // inverse returns a difference too.
    sphere.Forward(53.0 * kDeg, 0.02, chi, lambda);
    sphere.Inverse(chi, lambda, phi, dLon);
    EXPECT_NEAR(phi, 53.0 * kDeg, 1e-11);
    EXPECT_NEAR(dLon, 0.02, 1e-15);
}

TEST(GeodesyMath, ComplexArithmetic)
{
    sComplex result;
    // (1 + 2i)(3 - i) = 3 - i + 6i + 2 = 5 + 5i.
    ComplexMul(result, {1, 2}, {3, -1});
    EXPECT_EQ(result.re, 5.0);
    EXPECT_EQ(result.im, 5.0);
    // The result is also the dividend, so the division must not overwrite one part before it has
    // finished reading both.
    ComplexDiv(result, result, {3, -1});
    EXPECT_DOUBLE_EQ(result.re, 1.0);
    EXPECT_DOUBLE_EQ(result.im, 2.0);
    EXPECT_EQ(ComplexScale(result, {1, -2}, 2).im, -4.0);
    EXPECT_EQ(ComplexSub(result, {1, -2}, {1, 1}).im, -3.0);
}

TEST(GeodesyMath, CovarianceCongruence)
{
    // A rotation by 90 degrees swaps the variances and negates the covariance.
    const double a[] = {0, -1, 1, 0};
    const double q[] = {4, 1, 9}; // (0,0) (1,0) (1,1)
    double b[3] = {};
    // Computes A Q A^T with the symmetric matrices packed as their lower triangle by rows. For Q =
    // [4 1; 1 9] the product is [9 -1; -1 4], packed as 9, -1, 4.
    TransformCovariance(2, a, q, b);
    EXPECT_EQ(b[0], 9.0);
    EXPECT_EQ(b[1], -1.0);
    EXPECT_EQ(b[2], 4.0);
    const double x[] = {1, 2, 3};
    EXPECT_EQ(DotProduct(3, x, x), 14.0);
}

TEST(GeodesyMath, InterpolateBilinear)
{
    // A cell size of zero or below gives -999 instead of a division by it.
    EXPECT_EQ(InterpolateBilinear(1, 2, 3, 4, 0.5, 0.0, 0.5, 1.0), -999.0);
    EXPECT_EQ(InterpolateBilinear(1, 2, 3, 4, 0.5, 1.0, 0.5, -1.0), -999.0);
    EXPECT_DOUBLE_EQ(InterpolateBilinear(1, 2, 3, 4, 0.5, 1.0, 0.5, 1.0), 2.5);
    // An offset of 2 in a cell of 2 and of 0 in a cell of 1 falls exactly on the second corner,
    // whose value 2 comes back; this fixes the order of the corners.
    EXPECT_DOUBLE_EQ(InterpolateBilinear(1, 2, 3, 4, 2.0, 2.0, 0.0, 1.0), 2.0);
}

TEST(GeodesyMath, EllipsoidParameters)
{
    // An inverse flattening of 0 stands for a sphere, so both axes are equal; the opposite
    // function returns 0 for equal axes.
    EXPECT_EQ(SemiMinorAxis(6378137.0, 0.0), 6378137.0);
    EXPECT_NEAR(SemiMinorAxis(6378137.0, 298.257223563), 6356752.314245179, 1e-8);
    EXPECT_EQ(InverseFlattening(5.0, 5.0), 0.0);
    EXPECT_NEAR(InverseFlattening(6378137.0, 6356752.314245179), 298.257223563, 1e-8);
    EXPECT_EQ(FirstEccentricity(0.0, true), 1.0);
    // With true the square is returned: e2 is 0.00669438, and the second one below is e2 / (1 -
    // e2) = 0.00673950.
    EXPECT_NEAR(FirstEccentricity(298.257223563, true), 0.0066943799901413165, 1e-17);
    EXPECT_NEAR(SecondEccentricity(298.257223563, true), 0.0067394967422764341, 1e-17);
}

} // namespace
