/*
 * Checks that a point 100 units from a start at (1000, 2000) lands on the right side for the four
 * main bearings, given in degrees.
 */
#include "server_results/point_at_bearing.h"

#include <gtest/gtest.h>

TEST(PointAtBearing, BearingsTurnClockwiseFromNorth)
{
    struct Case
    {
        double bearing;
        double x;
        double y;
    };
    const Case cases[] = {
        {0.0, 1000.0, 2100.0},
        {90.0, 1100.0, 2000.0},
        {180.0, 1000.0, 1900.0},
        {270.0, 900.0, 2000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bearing);
        double x = 0.0;
        double y = 0.0;
        Vyk::point_at_bearing(1000.0, 2000.0, 100.0, c.bearing, x, y);
        // Sine and cosine of such angles are not exact.
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
    }
}
