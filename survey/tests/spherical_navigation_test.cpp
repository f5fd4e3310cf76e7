/*
 * Checks navigation on the sphere and ellipsoid against hand-derived values, inverse calculations
 * and numerical integration. Positions are in degrees and sphere distances in nautical miles, so
 * one minute of arc counts as one mile; the kinematic step instead takes its heading in radians
 * and its speeds in metres per second. Results come back through reference arguments, and several
 * tests reuse the same variables from call to call to see whether a function wrote to them.
 */
#include "survey/spherical_navigation.h"

#include "survey/fresnel_integrals.h"
#include "survey/navigation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GreatCircle, DestinationTable)
{
    struct Case { double lat, lon, course, dist, lat2, lon2, final; };
    // Sixty miles are one degree, so the first rows can be checked by hand. The third crosses the
    // date line, where 179.5 + 1 must come back as -179.5 and not 180.5.
    const Case cases[] = {
        {0, 0, 90, 60, 0, 1, 90},
        {0, 0, 0, 60, 1, 0, 0},
        {0, 179.5, 90, 60, 0, -179.5, 90},
        {89.5, 10, 0, 30, 90, 10, 180}, // reaches the pole: course - 180
    };
    for (const auto& c : cases) {
        double lat2, lon2, final;
        GreatCircleDestination(c.lat, c.lon, c.course, c.dist, lat2, lon2, final);
        EXPECT_NEAR(lat2, c.lat2, 1e-9) << c.course;
        EXPECT_NEAR(lon2, c.lon2, 1e-9) << c.course;
        EXPECT_NEAR(final, c.final, 1e-9) << c.course;
    }
}

TEST(GreatCircle, InverseTable)
{
    // Distances from the haversine formula on the unit sphere, x 10800/pi nm.
    struct Case { double lat1, lon1, lat2, lon2, dist, course; };
    // Covers the date line, where the short way is 60 miles and not 359 degrees round, then
    // coincident points, which give course 0, and a westward course, which must be 270 and not
    // -90.
    const Case cases[] = {
        {0, 179.5, 0, -179.5, 60, 90},
        {0, 0, 0, 0, 0, 0},
        {0, 0, 1, 0, 60, 0},
        {0, 0, 0, -1, 60, 270},
        {51.5, -0.1, 40.7, -74.0, 3007.0463321541, 288.3360635547},
    };
    for (const auto& c : cases) {
        double d, course;
        GreatCircleInverse(c.lat1, c.lon1, c.lat2, c.lon2, d, course);
        EXPECT_NEAR(d, c.dist, 1e-6) << c.lat2 << "," << c.lon2;
        EXPECT_NEAR(course, c.course, 1e-6) << c.lat2 << "," << c.lon2;
    }
    double d, course, final;
    GreatCircleInverseBoth(0, 0, 0, 1, d, course, final);
    EXPECT_NEAR(final, 90, 1e-9);
}

TEST(GreatCircle, CrossTrackMidpointAndIntersection)
{
    double x, a;
    // The track runs north along the meridian and the point lies one minute to the east, so a
    // positive cross-track distance means right of the track.
    GreatCircleCrossTrack(0, 0, 1, 0, 0, 1.0 / 60.0, x, a);
    EXPECT_NEAR(x, 1.0, 1e-6);
    EXPECT_NEAR(a, 0.0, 1e-6);
    // On the track itself: the rounding case of the acos argument stays finite.
    GreatCircleCrossTrack(0, 0, 1, 0, 0.5, 0, x, a);
    EXPECT_FALSE(std::isnan(a));
    EXPECT_NEAR(a, 30.0, 1e-6);
    EXPECT_NEAR(x, 0.0, 1e-9);

    double lat, lon;
    // Averaging the longitudes would give 0, on the far side of the globe.
    GreatCircleMidpoint(0, 170, 0, -170, lat, lon);
    EXPECT_NEAR(lon, 180, 1e-9);
    GreatCircleIntersection(0, 0, 45, 0, 2, 315, lat, lon);
    EXPECT_NEAR(lon, 1.0, 1e-9);
    // The crossing lies at the latitude whose tangent is sin(1 degree), about 0.99985, slightly
    // below the flat-earth answer of 1.
    EXPECT_GT(lat, 0.99);
    // Diverging courses: the crossing lies behind, nothing is written.
    GreatCircleIntersection(0, 0, 45, 0, 2, 135, lat, lon);
    // The previous crossing left about 0.99985 and 1 in these variables, so the exact zeros show
    // that both outputs are 0 when the courses do not meet ahead.
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);
}

TEST(GreatCircle, VertexLatitudeAndLongitude)
{
    double vLat, vLon;
    GreatCircleVertex(30, 0, 90, vLat, vLon); // due east: the point is the vertex
    EXPECT_NEAR(vLat, 30, 1e-9);
    EXPECT_NEAR(vLon, 0, 1e-9);
    double lat;
    // A great circle crosses the equator 90 degrees of longitude from its vertex.
    GreatCircleLatitudeAt(vLat, vLon, 90, lat);
    EXPECT_NEAR(lat, 0, 1e-9);
    double lon = -999;
    // A latitude is reached on both sides of the vertex. The first argument picks the nearer
    // solution: -80 leads to -90, and 80 to 90.
    GreatCircleLongitudeAt(-80, vLat, vLon, 0, lon);
    EXPECT_NEAR(lon, -90, 1e-9);
    GreatCircleLongitudeAt(80, vLat, vLon, 0, lon);
    EXPECT_NEAR(lon, 90, 1e-9);
    // Exactly the vertex latitude: the rounding case answers the vertex.
    GreatCircleLongitudeAt(0, vLat, vLon, 30, lon);
    EXPECT_NEAR(lon, 0, 1e-6);
    // The marker shows that lon is left untouched when there is no answer: 35 lies above the
    // vertex latitude of 30, and a vertex on the equator gives no single longitude for latitude 0.
    lon = -999;
    GreatCircleLongitudeAt(0, vLat, vLon, 35, lon);
    EXPECT_EQ(lon, -999);
    GreatCircleLongitudeAt(0, 0.0, vLon, 0, lon);
    EXPECT_EQ(lon, -999);
}

TEST(Rhumb, InverseDestinationAndPoleFallback)
{
    double d, course;
    EXPECT_TRUE(RhumbInverse(60, 0, 60, 1, d, course));
    // At latitude 60 a degree of longitude shrinks by cos(60) = 0.5, from 60 miles to 30.
    EXPECT_NEAR(d, 30, 1e-9);
    EXPECT_EQ(course, 90);
    EXPECT_TRUE(RhumbInverse(0, 0, -1, 0, d, course));
    EXPECT_NEAR(d, 60, 1e-9);
    EXPECT_EQ(course, 180);

    double lat2, lon2;
    EXPECT_TRUE(RhumbDestination(10, 20, 45, 100, lat2, lon2));
    double back, backCourse;
    RhumbInverse(10, 20, lat2, lon2, back, backCourse);
    EXPECT_NEAR(back, 100, 1e-9);
    EXPECT_NEAR(backCourse, 45, 1e-9);
    // The start is 5e-9 degrees from the pole and heads north, where a rhumb line has no usable
    // result, so the return value must be checked before the outputs are used.
    EXPECT_FALSE(RhumbDestination(89.999999995, 0, 0, 1, lat2, lon2));
    EXPECT_NEAR(MeridionalPart(LatitudeFromMeridionalPart(12.3)), 12.3, 1e-12);
}

TEST(Rhumb, CrossTrack)
{
    double across, along;
    EXPECT_TRUE(RhumbCrossTrack(0, 0, 1, 0, 0, 1.0 / 60.0, across, along));
    EXPECT_NEAR(across, 1.0, 1e-9);
    EXPECT_NEAR(along, 0.0, 1e-9);
    // Oblique line north-east: a point left of it and ahead.
    EXPECT_TRUE(RhumbCrossTrack(0, 0, 1, 1, 1, 0, across, along));
    EXPECT_LT(across, 0.0);
    EXPECT_GT(along, 0.0);
    EXPECT_NEAR(std::hypot(across, along), 60.0, 0.1);
    EXPECT_FALSE(RhumbCrossTrack(90, 0, 1, 0, 0, 0, across, along));
}

TEST(Vessels, TurnStepAndApproach)
{
    double lat, lon, heading, cLat, cLon;
    // A turn rate of 0.005 degrees per minute is handled as a straight run: after an hour at 10
    // knots the heading is still exactly 0, not 0.3. The turn centre is then placed 1000 miles
    // abeam.
    TurnStep(3600, 0, 0, 0, 0, 10, 0.005, lat, lon, heading, cLat, cLon);
    EXPECT_NEAR(lat, 10.0 / 60.0, 1e-9);
    EXPECT_EQ(heading, 0.0);
    EXPECT_NEAR(cLon, 1000.0 / 60.0, 1e-9);

    // Quarter turn to starboard: ends one radius east and north of the start.
    const double rate = 1.0; // degrees per minute
    TurnStep(90 * 60, 0, 0, 0, 0, 6, rate, lat, lon, heading, cLat, cLon);
    // At 1 degree per minute a full circle takes 6 hours, which is 36 miles at 6 knots, so the
    // radius is 36 / (2 pi), about 5.73 miles.
    const double radius = 6.0 * 360.0 / (rate / 60.0 * 2 * kPi * 3600.0);
    EXPECT_NEAR(heading, 90, 1e-9);
    EXPECT_NEAR(lat * 60, radius, 1e-3);
    EXPECT_NEAR(lon * 60, radius, 1e-3);
    TurnStep(90 * 60, 0, 0, 0, 0, 6, -rate, lat, lon, heading, cLat, cLon);
    EXPECT_NEAR(lon * 60, -radius, 1e-3);

    double d, t, aLat, aLon;
    // Heading east along the equator, the vessel passes closest at longitude 1, half a degree or
    // 30 miles from the point. That is 60 miles of sailing at 10 knots, and the time is returned
    // in seconds.
    ApproachToPoint(0, 0, 10, 90, 0.5, 1, d, t, aLat, aLon);
    EXPECT_NEAR(d, 30, 1e-3);
    EXPECT_NEAR(t, 6 * 3600, 1);
    EXPECT_NEAR(aLon, 1, 1e-6);
}

TEST(Fresnel, ValuesBranchesAndOddness)
{
    struct Case { double x, c, s; };
    // Values belong to the form with cos(pi t^2 / 2) in the integral. A version without the pi/2
    // factor would give about 0.905 for x = 1.
    const Case cases[] = {{1.0, 0.7798934, 0.4382591}, {3.0, 0.6057208, 0.4963130},
                          {1.6, 0.3654617, 0.6388877}, {0.0, 0.0, 0.0}};
    for (const auto& k : cases) {
        double c, s;
        FresnelIntegrals(k.x, c, s);
        EXPECT_NEAR(c, k.c, 5e-8) << k.x;
        EXPECT_NEAR(s, k.s, 5e-8) << k.x;
        FresnelIntegrals(-k.x, c, s);
        EXPECT_NEAR(c, -k.c, 5e-8) << k.x;
    }
    double cBelow, sBelow, cAt, sAt;
    // The nearest double below 1.6 and 1.6 itself fall on either side of the change of method, so
    // the two must agree there or results would jump.
    FresnelIntegrals(std::nextafter(1.6, 0.0), cBelow, sBelow);
    FresnelIntegrals(1.6, cAt, sAt);
    EXPECT_LT(std::fabs(cBelow - cAt), 1e-7);
    EXPECT_LT(std::fabs(sBelow - sAt), 1e-7);
}

// Numerical displacement of the kinematic motion, for comparison.
void Integrate(double dt, double psi0, double u, double v, double w, double au, double av,
               double alpha, double& north, double& east)
{
    const int n = 20000;
    const double h = dt / n;
    north = east = 0;
    for (int i = 0; i < n; ++i) {
        // Midpoint rule: the velocity is taken in the middle of each 1 ms slice for dt = 20. The
        // heading uses its exact formula, so the remaining error comes from the summing alone.
        const double t = (i + 0.5) * h;
        const double psi = psi0 + w * t + alpha * t * t / 2;
        const double uu = u + au * t;
        const double vv = v + av * t;
        north += (uu * std::cos(psi) - vv * std::sin(psi)) * h;
        east += (uu * std::sin(psi) + vv * std::cos(psi)) * h;
    }
}

TEST(Vessels, KinematicStepRegimesMatchIntegration)
{
    struct Case { double psi0, u, v, w, au, av, alpha; };
    // One row for each branch of the step, plus a turn to port. In the last row the heading
    // changes by just 5e-5 * 20 + 1e-7 * 200 = 0.00102 radians, where dividing by the turn rate
    // would lose accuracy.
    const Case cases[] = {
        {0.3, 5, 0.5, 0.0, 0.0, 0.0, 0.0},       // straight
        {0.3, 5, 0.5, 0.02, 0.1, -0.05, 0.0},    // steady turn
        {0.3, 5, 0.5, 0.02, 0.1, -0.05, 0.001},  // turn acceleration
        {1.0, 4, -0.3, -0.01, 0.0, 0.02, -0.002},
        {0.0, 3, 0.0, 5e-5, 0.0, 0.0, 1e-7},     // first-order regime
    };
    const double dt = 20.0;
    for (const auto& c : cases) {
        double north, east;
        Integrate(dt, c.psi0, c.u, c.v, c.w, c.au, c.av, c.alpha, north, east);
        double lat = 0, lon = 0, heading = c.psi0, u = c.u, v = c.v, w = c.w;
        KinematicStep(dt, lat, lon, heading, u, v, w, c.au, c.av, c.alpha);
        // Converts degrees to metres at 1852 per minute. Longitude needs no cosine factor because
        // the step starts on the equator.
        EXPECT_NEAR(lat * 60 * 1852, north, 1e-3) << c.alpha << "/" << c.w;
        EXPECT_NEAR(lon * 60 * 1852, east, 1e-3) << c.alpha << "/" << c.w;
        EXPECT_NEAR(heading, c.psi0 + c.w * dt + c.alpha * dt * dt / 2, 1e-12);
        EXPECT_NEAR(u, c.u + c.au * dt, 1e-12);
    }
}

TEST(Ellipsoid, RadiiAndDeltas)
{
    double M, N;
    // On the equator N equals the semi-major axis, while M is smaller by the factor 1 - e^2.
    RadiiOfCurvature(0, M, N, 6378137.0, 298.257223563);
    EXPECT_NEAR(N, 6378137.0, 1e-6);
    EXPECT_NEAR(M, 6335439.327, 1e-3);
    // An inverse flattening of 0 stands for a sphere, so it must not be used as a divisor.
    RadiiOfCurvature(30, M, N, 1000.0, 0.0);
    EXPECT_EQ(M, 1000.0);
    double e, n;
    GeodeticDeltaToMetres(60, 1.0 / 3600, 1.0 / 3600, e, n, 6371000.0, 0.0);
    // One second of arc north is about 30.9 m, and at latitude 60 the same angle east is half of
    // that.
    EXPECT_NEAR(n, 6371000.0 * kPi / 180 / 3600, 1e-9);
    EXPECT_NEAR(e, n / 2, 1e-9);
    double lat, lon;
    GeocentricToLatLon(1, 1, std::sqrt(2.0), lat, lon, 0.0, true);
    EXPECT_NEAR(lat, 45, 1e-12);
    EXPECT_NEAR(lon, 45, 1e-12);
}

} // namespace
