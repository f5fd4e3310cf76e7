/*
 * Checks the navigation functions against values that can be worked out by hand, from flags and
 * rounding to angles, arcs, intersections and interpolation. Throughout, x runs east and y north,
 * bearings are degrees clockwise from north, and a positive radius curves to the right. Many
 * functions return their results through reference arguments, so the tests also look at what those
 * hold when a call fails.
 */
#include "survey/navigation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(NavigationFlags, TestSetToggle)
{
    struct Case { int flags, mask; bool expected; };
    // All bits of the mask must be set: 4 lacks bit 1 of mask 5. An empty mask matches only empty
    // flags.
    const Case cases[] = {{0, 0, true}, {5, 0, false}, {0, 4, false}, {7, 5, true}, {4, 5, false}};
    for (const auto& c : cases)
        EXPECT_EQ(TestFlags(c.flags, c.mask), c.expected) << c.flags << "," << c.mask;

    int flags = 1;
    SetFlags(flags, 6, true);
    EXPECT_EQ(flags, 7);
    SetFlags(flags, 2, false);
    EXPECT_EQ(flags, 5);
    unsigned char byte = 0x80;
    SetFlags(byte, 0x01, true);
    EXPECT_EQ(byte, 0x81);
    // The return value tells whether the bits are set afterwards: 5 toggled by 5 leaves 0, then 3
    // is switched on.
    EXPECT_FALSE(ToggleFlags(flags, 5));
    EXPECT_EQ(flags, 0);
    EXPECT_TRUE(ToggleFlags(flags, 3));
    EXPECT_EQ(flags, 3);
    EXPECT_EQ(CountBits8(0x1FF), 8);
    EXPECT_EQ(CountBits16(0xF0F01), 5); // only the low 16 bits count
}

TEST(NavigationRounding, HalfAwayFromZeroAndNoNegativeZero)
{
    EXPECT_EQ(RoundToInt(2.5), 3);
    EXPECT_EQ(RoundToInt(-2.5), -3);
    const double r = RoundToDecimals(-0.0004, 3);
    EXPECT_EQ(r, 0.0);
    // Negative zero compares equal to 0.0, so only the sign bit shows that it was removed; it
    // would otherwise print as -0.000.
    EXPECT_FALSE(std::signbit(r));
    EXPECT_DOUBLE_EQ(RoundToDecimals(-1.23456, 2), -1.23);
    EXPECT_DOUBLE_EQ(RoundToStep(7.4, 0.5), 7.5);
    // A step of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(RoundToStep(7.4, 0.0), 0.0);
}

TEST(NavigationAngles, NormalisationTable)
{
    struct Case { double in, deg, deg180; };
    // The ranges are 0 up to but not including 360, and above -180 up to 180. So -180 becomes 180,
    // and -3601, ten turns and one degree back, becomes 359 or -1.
    const Case cases[] = {
        {360.0, 0.0, 0.0},     {7200.5, 0.5, 0.5},   {-180.0, 180.0, 180.0},
        {180.0, 180.0, 180.0}, {-3601.0, 359.0, -1.0}, {725.0, 5.0, 5.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(NormalizeDegrees(c.in), c.deg, 1e-9) << c.in;
        EXPECT_NEAR(NormalizeDegrees180(c.in), c.deg180, 1e-9) << c.in;
    }
    EXPECT_DOUBLE_EQ(AngleDifference(10, 350), 20);
    EXPECT_DOUBLE_EQ(AngleDifference(350, 10), -20);
    EXPECT_DOUBLE_EQ(AngleDifference(720, 0), 360); // one step only
    // The mean is taken across north; plain averaging of 350 and 10 would give 180.
    EXPECT_DOUBLE_EQ(MeanBearing(350, 10), 0);
    EXPECT_DOUBLE_EQ(MeanBearing180(170, -170), 180);
}

TEST(NavigationBearings, VectorBearings)
{
    EXPECT_EQ(VectorBearingDeg(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(VectorBearingDeg(1, 0), 90.0);
    EXPECT_DOUBLE_EQ(VectorBearingDeg(0, -1), 180.0);
    // A hair west of north would come out just under 360, but is snapped to exactly 0.
    EXPECT_EQ(VectorBearingDeg(-1e-12, 1.0), 0.0);
}

TEST(NavigationBearings, ArcTangentsAndLengths)
{
    const double side = 100.0 * std::sqrt(2.0);
    // Chord due east of length 100*sqrt(2) on radius 100 spans a quarter circle.
    EXPECT_NEAR(BearingDeg(0, 0, side, 0, 100.0, true), 45.0, 1e-9);
    EXPECT_NEAR(BearingDeg(0, 0, side, 0, 100.0, false), 135.0, 1e-9);
    EXPECT_NEAR(BearingDeg(0, 0, side, 0, -100.0, true), 135.0, 1e-9);
    // Chord longer than the diameter: a half circle.
    EXPECT_NEAR(BearingDeg(0, 0, 500, 0, 100.0, true), 0.0, 1e-9);
    EXPECT_NEAR(BearingDeg(0, 0, 500, 0, 100.0, false), 180.0, 1e-9);

    // A chord longer than the diameter fits no arc, and here the chord length itself is returned,
    // unlike the half circle that BearingDeg assumes.
    EXPECT_DOUBLE_EQ(ArcLength2D(0, 0, 300, 0, 100.0), 300.0);
    EXPECT_DOUBLE_EQ(ArcLength2D(0, 0, 50, 0, -50.0), ArcLength2D(0, 0, 50, 0, 50.0));
    EXPECT_GT(ArcLength2D(0, 0, 50, 0, -50.0), 50.0);
    EXPECT_NEAR(ArcLength2D(0, 0, 200, 0, 100.0), 100.0 * kPi, 1e-9);
    // The sagitta of chord 10 on radius 100 is 100 - sqrt(100² - 5²) = 0.125.
    EXPECT_NEAR(ArcSagittaOfVector(10, 0, 100), 0.12507822, 1e-7);
}

TEST(NavigationSides, SideAndIntersections)
{
    EXPECT_EQ(PointSideOfLine(0, 0, 0, 1, 1, 0), 1);
    EXPECT_EQ(PointSideOfLine(0, 0, 0, 1, -1, 0), -1);
    EXPECT_EQ(PointSideOfLine(0, 0, 0, 1, 0, 5), 0);
    // The same point gives 1 in PointSideOfLine, so the two functions cannot be exchanged without
    // minding the sign.
    EXPECT_EQ(PointSideOfLineTol(0, 0, 0, 1, 1, 0, 0.0), -1);

    double x = 9, y = 9;
    // Bearings 10 and 190 are parallel. The call fails and resets the outputs, so x no longer
    // holds its 9.
    EXPECT_FALSE(IntersectBearingLines(0, 0, 10, 5, 5, 190, x, y));
    EXPECT_EQ(x, 0.0);
    EXPECT_TRUE(IntersectBearingLines(3, 0, 0, 0, 7, 90, x, y));
    EXPECT_DOUBLE_EQ(x, 3.0);
    EXPECT_NEAR(y, 7.0, 1e-9);
    EXPECT_TRUE(IntersectBearingLines(0, 0, 45, 10, 0, 315, x, y));
    EXPECT_NEAR(x, 5.0, 1e-9);
    EXPECT_NEAR(y, 5.0, 1e-9);

    EXPECT_TRUE(IntersectLines(0, 0, 2, 2, 0, 2, 2, 0, x, y));
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_FALSE(IntersectLines(0, 0, 1, 0, 0, 1, 1, 1, x, y));
}

TEST(NavigationDeadReckoning, StepsAndTurns)
{
    double x = 1, y = 2;
    // At speed 0 the step returns false and leaves the position as it was.
    EXPECT_FALSE(DeadReckonStep(x, y, 0.0, 90, 10));
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
    // Speed 2 for 10 seconds on course 90 adds 20 to x.
    EXPECT_TRUE(DeadReckonStep(x, y, 2.0, 90, 10));
    EXPECT_NEAR(x, 21.0, 1e-12);
    EXPECT_NEAR(y, 2.0, 1e-12);

    // A quarter turn to starboard at 1 m/s with radius 180/pi.
    x = y = 0;
    EXPECT_TRUE(DeadReckonTurn(x, y, 1.0, 0.0, 1.0, 90.0));
    const double r = 180.0 / kPi;
    EXPECT_NEAR(x, r, 1e-9);
    EXPECT_NEAR(y, r, 1e-9);
}

TEST(NavigationSinc, SeriesBranches)
{
    EXPECT_EQ(Sinc(0.0), 1.0);
    // For tiny arguments the series 1 - x²/6 replaces the quotient, so the result can be compared
    // exactly.
    EXPECT_EQ(Sinc(1e-9), 1.0 - 1e-18 / 6.0);
    // With true the argument is multiplied by pi first.
    EXPECT_DOUBLE_EQ(Sinc(1.0, true), std::sin(kPi) / kPi);
    EXPECT_NEAR(Sinc(1e-5), std::sin(1e-5) / 1e-5, 1e-15);
}

TEST(NavigationArcs, StationOffsetAndPointAtKp)
{
    double along, toEnd, offset, length, bearing;
    // Radius 0 stands for a straight line.
    StationOffsetOnArc(0, 0, 0, 100, 0.0, 10, 40, along, toEnd, offset, length, bearing);
    EXPECT_NEAR(along, 40, 1e-9);
    EXPECT_NEAR(offset, 10, 1e-9);
    EXPECT_NEAR(toEnd, 60, 1e-9);

    // Half circle from (0,0) to (200,0) clockwise round (100,0), query at the top.
    StationOffsetOnArc(0, 0, 200, 0, 100.0, 100, 90, along, toEnd, offset, length, bearing);
    EXPECT_NEAR(length, 100 * kPi, 1e-9);
    EXPECT_NEAR(along, 50 * kPi, 1e-9);
    EXPECT_NEAR(offset, 10, 1e-9);
    EXPECT_NEAR(bearing, 90, 1e-9);

    double px, py;
    const double tangent = PointAtKpOnArc(50 * kPi, 0, 0, 0, 200, 0, 100 * kPi, 100.0, px, py);
    EXPECT_NEAR(px, 100, 1e-6);
    EXPECT_NEAR(py, 100, 1e-6);
    // The tangent is returned in radians, still measured from north: half pi is due east at the
    // top of the arc.
    EXPECT_NEAR(tangent, kHalfPi, 1e-9);
    PointAtKpOnArc(25, 0, 0, 0, 0, 100, 100, 0.0, px, py);
    EXPECT_DOUBLE_EQ(py, 25.0);
}

TEST(NavigationCircles, CentresAndBisector)
{
    double cx, cy;
    // The chord equals the diameter, so the centre is its midpoint.
    CircleCentreFromChord(0, 0, 200, 0, 100.0, cx, cy, false);
    EXPECT_NEAR(cx, 100, 1e-9);
    EXPECT_NEAR(cy, 0, 1e-9);
    CircleCentreFromChord(0, 0, 0, 100, 100.0, cx, cy, true);
    // The centre lies sqrt(100² - 50²) = 86.6 from the middle of the chord.
    EXPECT_NEAR(cx, 86.60254037844386, 1e-9);
    EXPECT_NEAR(cy, 50, 1e-9);
    EXPECT_NEAR(CircleThroughThreePoints(1, 0, 0, 1, -1, 0, cx, cy), 1.0, 1e-12);
    EXPECT_NEAR(cx, 0, 1e-12);
    // Three points on one line define no circle, which is reported as radius -1.
    EXPECT_EQ(CircleThroughThreePoints(0, 0, 1, 1, 2, 2, cx, cy), -1.0);
    // North then east: the bisector of the corner points to the south-east.
    EXPECT_NEAR(BisectorBearing(0, 0, 0, 10, 0, 10, 10, 10), 135.0, 1e-9);
    // The second leg starts at (0,11), not where the first ends, so there is no corner to bisect.
    EXPECT_EQ(BisectorBearing(0, 0, 0, 10, 0, 11, 10, 10), -1.0);
}

TEST(NavigationInterpolation, RulesAndClamping)
{
    struct Case { double x0, x1, y0, y1, x, plain, clamped; };
    // When both x values are equal the result is the mean of the y values, 5 here. Outside the
    // range the plain form extrapolates, 200 at x = 20, while the clamped one stops at the end
    // value 100.
    const Case cases[] = {
        {0, 10, 0, 100, 5, 50, 50},   {0, 10, 0, 100, 20, 200, 100},
        {0, 10, 5, 5, 3, 5, 5},       {2, 2, 0, 10, 7, 5, 5},
        {0, 10, 100, 0, -10, 200, 100},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Interpolate(c.x0, c.x1, c.y0, c.y1, c.x), c.plain) << c.x;
        EXPECT_DOUBLE_EQ(InterpolateOrExtrapolate(c.x0, c.x1, c.y0, c.y1, c.x, false), c.clamped)
            << c.x;
    }
    double y = 0;
    EXPECT_FALSE(InterpolateInRange(0, 10, 0, 100, 11, y));
    // An x within a tiny distance of the end yields exactly the end value.
    EXPECT_TRUE(InterpolateChecked(0, 10, 0, 100, 10 - 1e-11, y));
    EXPECT_EQ(y, 100.0);
    EXPECT_NEAR(InterpolateBearing(0, 10, 350, 10, 5), 0.0, 1e-9);
    EXPECT_NEAR(InterpolateBearing180(0, 10, 170, 190, 5), 180.0, 1e-9);
    // -1 marks a missing angle, and the other one is returned unchanged.
    EXPECT_EQ(InterpolateAngleWithGaps(0, 1, -1, 30, 0.5, 0), 30.0);
    // The result is not normalised: halfway from 350 to 10 is 360, not 0.
    EXPECT_NEAR(InterpolateAngleWithGaps(0, 1, 350, 10, 0.5, 0), 360.0, 1e-9);
}

TEST(NavigationAngles, WindowsHemispheresAndBetween)
{
    EXPECT_EQ(WrapIntoWindow(370, 0, 360, -1), 10);
    EXPECT_EQ(WrapIntoWindow(-10, 0, 360, -1), 350);
    // Only one turn is tried: 800 - 360 = 440 is still outside, so the fallback is returned.
    EXPECT_EQ(WrapIntoWindow(800, 0, 360, -1), -1);
    // The lower bound of this window is excluded and the upper one included, so both ends map to
    // 180.
    EXPECT_EQ(WrapIntoWindow(-180, -180, 180, 99), 180);
    EXPECT_EQ(WrapIntoWindow(180, -180, 180, 99), 180);

    int deg = 0, min = 0;
    double sec = 0;
    char hemisphere = 0;
    // The letter carries the sign and the parts stay positive: 0.5125 degrees is 30.75 minutes,
    // and 0.75 minutes is 45 seconds.
    EXPECT_EQ(DegreesToDmsHemisphere(-12.5125, true, deg, min, sec, hemisphere), 'S');
    EXPECT_EQ(deg, 12);
    EXPECT_EQ(min, 30);
    EXPECT_NEAR(sec, 45, 1e-9);
    EXPECT_NEAR(DmsHemisphereToDegrees(12, 30, 45, 'w'), -12.5125, 1e-12);

    // The range runs clockwise from the first limit to the second, here across north.
    EXPECT_TRUE(IsBearingBetween(0, 350, 10));
    EXPECT_FALSE(IsBearingBetween(180, 350, 10));
    // A full circle has 400 gon.
    EXPECT_DOUBLE_EQ(NormalizeGon(-50), 350);
    EXPECT_DOUBLE_EQ(NormalizeGon200(350), -50);
    EXPECT_NEAR(NormalizeRadiansPi(3 * kPi / 2), -kPi / 2, 1e-12);
}

TEST(NavigationGeometry, ProjectionsApproachAndCircles)
{
    EXPECT_DOUBLE_EQ(ProjectionParameter(0, 0, 10, 0, 5, 3), 0.5);
    EXPECT_NEAR(SignedOffsetFromLine(0, 0, 0, 10, 3, 5), 3, 1e-12);
    EXPECT_NEAR(SignedOffsetFromLine(0, 0, 0, 10, -3, 5), -3, 1e-12);

    double t, d, ax, ay, bx, by;
    // Head-on, 100 m apart, closing at 2 m/s.
    ClosestApproach(0, 0, 1, 0, 10, 100, 1, 180, t, d, ax, ay, bx, by);
    EXPECT_NEAR(t, 50, 1e-9);
    EXPECT_NEAR(d, 10, 1e-9);
    // Equal velocities never change the distance, so the time is 0 and the present distance of 30
    // is returned.
    ClosestApproach(0, 0, 1, 90, 0, 30, 1, 90, t, d, ax, ay, bx, by);
    EXPECT_EQ(t, 0.0);
    EXPECT_DOUBLE_EQ(d, 30);

    double px, py, qx, qy;
    // The crossing further along the line's direction comes first.
    EXPECT_EQ(LineCircleIntersections(-10, 0, 10, 0, 0, 0, 5, &px, &py, &qx, &qy), 2);
    EXPECT_DOUBLE_EQ(px, 5);
    EXPECT_DOUBLE_EQ(qx, -5);
    // The line at y = 5 touches the circle once. Null is accepted for the second point.
    EXPECT_EQ(LineCircleIntersections(-10, 5, 10, 5, 0, 0, 5, &px, &py, nullptr, nullptr), 1);
    EXPECT_EQ(LineCircleIntersections(-10, 9, 10, 9, 0, 0, 5, &px, &py, &qx, &qy), 0);
    EXPECT_EQ(px, 0.0);

    // The arc is 157.1 long, which holds 15 whole steps of 10, so each step is 90 / 15 = 6
    // degrees.
    EXPECT_NEAR(ArcAngleStep(0, 90, 100, 4, 10), 90.0 / 15, 1e-12);
    // The step never goes below 0.1 here, even though the whole sweep is only 0.05.
    EXPECT_EQ(ArcAngleStep(0, 0.05, 1e-3, 1, 10), 0.1);
}

} // namespace
