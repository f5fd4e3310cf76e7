/*
 * Checks the planner's chosen word, its status codes and the geometry of the segments it returns.
 * Each case sets the turn radius first and then asks for a path between two poses given as x, y
 * and heading, with -1 to compare all types or a number to force one. Heading 0 points along
 * positive y, and lengths have the unit of the radius.
 */
#include "survey/dubins_planner.h"

#include "survey/navigation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Dubins, StraightAheadIsOneSegmentOfTypeZero)
{
    DubinsPlanner planner;
    planner.SetTurnRadius(50.0);
    const DubinsParameters p = planner.ShortestDubinsParameters(0, 0, 0, 0, 100, 0, -1);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.type, 0); // types 0 to 3 tie at 2; the lowest wins
    EXPECT_NEAR(p.parameters[0], 0.0, 1e-12);
    // The parameters are measured in turn radii: 100 / 50 = 2.
    EXPECT_NEAR(p.parameters[1], 2.0, 1e-12);
    EXPECT_NEAR(p.parameters[2], 0.0, 1e-12);

    const DubinsPath path = planner.ShortestDubinsPath(0, 0, 0, 0, 100, 0, -1);
    ASSERT_EQ(path.segments.size(), 1u);
    const DubinsSegment& s = path.segments[0];
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.radius, 0.0);
    EXPECT_NEAR(s.startX, 0, 1e-9);
    EXPECT_NEAR(s.endX, 0, 1e-9);
    EXPECT_NEAR(s.endY, 100, 1e-9);
    EXPECT_NEAR(path.length, 100, 1e-9);
}

TEST(Dubins, FailureStatuses)
{
    struct Case { double rho; int scenario; double x1, y1; int status; };
    const Case cases[] = {
        {0.0, -1, 0, 100, 1},   // radius not positive
        {-5.0, -1, 0, 100, 1},
        {50.0, 7, 0, 100, 2},   // no such type
        {50.0, -2, 0, 100, 2},
        {50.0, 4, 0, 5000, 2},  // RLR with the end far away
        {50.0, 5, 0, 5000, 2},
    };
    for (const auto& c : cases) {
        DubinsPlanner planner;
        planner.SetTurnRadius(c.rho);
        const DubinsPath path = planner.ShortestDubinsPath(0, 0, 0, c.x1, c.y1, 0, c.scenario);
        EXPECT_EQ(path.status, c.status) << c.rho << "/" << c.scenario;
        EXPECT_TRUE(path.segments.empty());
        // A failed path carries type 1, which is also a valid type number, so callers must look at
        // the status first.
        EXPECT_EQ(path.type, 1);
        EXPECT_EQ(path.length, 0.0);
    }
}

TEST(Dubins, UTurnSegmentsJoinAndCarrySignedRadius)
{
    DubinsPlanner planner;
    planner.SetTurnRadius(50.0);
    // Turn back onto a parallel line 300 m to the east.
    const DubinsPath path = planner.ShortestDubinsPath(0, 0, 0, 300, 0, kPi, -1);
    ASSERT_EQ(path.status, 0);
    EXPECT_EQ(path.type, DUBINS_RSR);
    ASSERT_EQ(path.segments.size(), 3u);
    double total = 0;
    for (size_t i = 0; i < path.segments.size(); ++i) {
        const DubinsSegment& s = path.segments[i];
        total += s.length;
        // The kind is the sign of the turn: 1 right, -1 left, 0 straight, which makes a straight
        // segment's radius 0.
        EXPECT_EQ(s.radius, s.kind * 50.0);
        if (i > 0) {
            EXPECT_NEAR(s.startX, path.segments[i - 1].endX, 1e-9);
            EXPECT_NEAR(s.startY, path.segments[i - 1].endY, 1e-9);
        }
    }
    EXPECT_NEAR(path.segments.back().endX, 300, 1e-9);
    EXPECT_NEAR(path.segments.back().endY, 0, 1e-9);
    EXPECT_NEAR(total, path.length, 1e-9);
    // Two quarter turns add up to half a circle, 50 * pi, and the straight between them is 300 - 2
    // * 50 = 200.
    EXPECT_NEAR(path.length, 50 * kPi + 200, 1e-9);
}

TEST(Dubins, ForcedLeftTurnsOnATightTurnAround)
{
    DubinsPlanner planner;
    planner.SetTurnRadius(50.0);
    // 60 m west and back: a left-right-left word exists.
    const DubinsPath path = planner.ShortestDubinsPath(0, 0, 0, -60, 0, kPi, DUBINS_LRL);
    ASSERT_EQ(path.status, 0);
    ASSERT_EQ(path.segments.size(), 3u);
    EXPECT_EQ(path.segments[0].radius, -50.0);
    EXPECT_EQ(path.segments[1].radius, 50.0);
    EXPECT_NEAR(path.segments.back().endX, -60, 1e-9);
    EXPECT_NEAR(path.segments.back().endY, 0, 1e-9);
}

} // namespace
