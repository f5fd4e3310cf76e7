/*
 * Checks the paths a Context computes from SET and PLINE records: length and stations along an
 * arc, closure and area, and offsets turned back into records. A test makes its points, lists
 * their numbers in a set, computes a polysegment handle from that record and measures or offsets
 * through the handle. A negative number in a set marks the centre of the arc between its
 * neighbours.
 */
#include "cad/engine/drawing_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

namespace de = Vyk::drawing_engine;

class PolysegmentTest : public ::testing::Test
{
protected:
    // Returns the point's number, not its record, because a set refers to points by number. EXPECT
    // is used since ASSERT cannot return from a function that yields a value.
    std::int32_t Point(double x, double y)
    {
        std::int32_t number = 0, record = 0;
        EXPECT_EQ(c.NewPtRec(x, y, 0.0, 0, 0, 0, number, record), de::kOk);
        return number;
    }
    std::int32_t Set(std::vector<std::int32_t> elements)
    {
        std::int32_t set = 0;
        EXPECT_EQ(c.NewSetRec(0, 0, static_cast<std::int32_t>(elements.size()), elements.data(), set), de::kOk);
        return set;
    }
    std::int32_t Poly(std::int32_t record)
    {
        double station = 0, length = 0;
        std::int32_t handle = 0;
        EXPECT_EQ(c.ComputePolysegRec(record, 0, 0.0, station, length, handle), de::kOk);
        return handle;
    }
    de::Context c;
};

TEST_F(PolysegmentTest, SetWithAnArcMeasuresAlongTheArc)
{
    // A half circle of radius 50 (centre right of travel), then 100 m straight.
    const std::int32_t set = Set({Point(0, 0), -Point(50, 0), Point(100, 0), Point(100, -100)});
    double station = 0, length = 0;
    std::int32_t handle = 0;
    ASSERT_EQ(c.ComputePolysegRec(set, 0, 0.0, station, length, handle), de::kOk);
    EXPECT_NEAR(length, 50 * std::numbers::pi + 100, 1e-9);
    double end = 0;
    // The start station moves to 1000, so the end lies at 1000 plus the length, about 1257.08.
    ASSERT_EQ(c.StationPolyseg(1000.0, handle, end), de::kOk);
    EXPECT_NEAR(end, 1000 + 50 * std::numbers::pi + 100, 1e-9);

    // At the top of the arc the travel is east; right of it is south.
    std::int32_t piece = 0;
    double x = 0, y = 0, z = 0, fraction = 0, a = 0, b = 0;
    // 25 pi is half of the arc's 50 pi, and the station counts from the new start of 1000.
    ASSERT_EQ(c.LocateStationOnPolyseg(handle, 1000 + 25 * std::numbers::pi, piece, x, y, z, fraction, a, b), de::kOk);
    EXPECT_EQ(piece, 1);
    EXPECT_NEAR(x, 50, 1e-9);
    EXPECT_NEAR(y, 50, 1e-9);
    EXPECT_NEAR(a, 0, 1e-9);
    EXPECT_NEAR(b, -1, 1e-9);
    EXPECT_EQ(c.DeletePolyseg(handle), de::kOk);
    // The first delete ends the handle's life, so the second has to be refused.
    EXPECT_NE(c.DeletePolyseg(handle), de::kOk);
}

TEST_F(PolysegmentTest, ClosedSquareAndItsArea)
{
    const std::int32_t first = Point(0, 0);
    // Repeating the first point's number at the end closes the square.
    const std::int32_t square = Set({first, Point(100, 0), Point(100, 100), Point(0, 100), first});
    const std::int32_t handle = Poly(square);
    std::int32_t closed = 0;
    ASSERT_EQ(c.IsPolysegClosed(handle, closed), de::kOk);
    EXPECT_EQ(closed, 1);
    double area = 0;
    ASSERT_EQ(c.AreaOfPolyseg(handle, area), de::kOk);
    EXPECT_NEAR(area, 10000, 1e-9);

    const std::int32_t open = Poly(Set({Point(0, 0), Point(100, 0)}));
    ASSERT_EQ(c.IsPolysegClosed(open, closed), de::kOk);
    EXPECT_EQ(closed, 0);
}

TEST_F(PolysegmentTest, OffsetArcIsConcentricAndComesBackAsASetWithItsCentre)
{
    // Quarter circle about (100, 0) from (0, 0) to (100, 100): centre right.
    const std::int32_t set = Set({Point(0, 0), -Point(100, 0), Point(100, 100)});
    const std::int32_t handle = Poly(set);
    struct Case
    {
        double offset, radius;
    };
    // A positive offset goes right, towards the centre: 100 - 10 leaves radius 90, while -10 gives
    // 110.
    for (const Case k : {Case{10, 90}, Case{-10, 110}, Case{100, 0}}) {
        std::int32_t parallel = 0;
        ASSERT_EQ(c.OffsetPolyseg(handle, k.offset, parallel), de::kOk);
        std::int32_t record = 0;
        const std::int32_t made = c.PolysegToRec(parallel, 1, 0, 1, set, 0, de::kSet, 7, 0, 4, 0, record);
        // Released before the status is looked at, so the collapsed case, which leaves the loop
        // body early, gives its handle back too.
        c.DeletePolyseg(parallel);
        if (k.radius == 0) {
            // The arc collapses into its centre: nothing is left.
            EXPECT_NE(made, de::kOk);
            continue;
        }
        ASSERT_EQ(made, de::kOk);
        std::int32_t e1 = 0, e2 = 0, e3 = 0;
        ASSERT_EQ(c.GetSetPoint(record, 1, e1), de::kOk);
        ASSERT_EQ(c.GetSetPoint(record, 2, e2), de::kOk);
        ASSERT_EQ(c.GetSetPoint(record, 3, e3), de::kOk);
        // The arc must come back as an arc: its middle element is negative, and -e2 is the
        // centre's point number.
        ASSERT_LT(e2, 0);
        double x = 0, y = 0, z = 0, cx = 0, cy = 0;
        ASSERT_EQ(c.GetPtXyz(-e2, cx, cy, z), de::kOk);
        EXPECT_NEAR(cx, 100, 1e-9);
        EXPECT_NEAR(cy, 0, 1e-9);
        ASSERT_EQ(c.GetPtXyz(e1, x, y, z), de::kOk);
        // For offset 10 the start moves from (0, 0) to (10, 0), 90 from the centre.
        EXPECT_NEAR(std::hypot(x - 100, y), k.radius, 1e-9) << k.offset;
        ASSERT_EQ(c.GetPtXyz(e3, x, y, z), de::kOk);
        EXPECT_NEAR(std::hypot(x - 100, y), k.radius, 1e-9) << k.offset;
        std::int32_t centreRecord = 0;
        ASSERT_EQ(c.PtNum2PtRec(-e2, centreRecord), de::kOk);
        std::string name;
        ASSERT_EQ(c.GetRecName(centreRecord, 81, name), de::kOk);
        EXPECT_EQ(name, "RP");
    }
}

TEST_F(PolysegmentTest, PlineComesBackAsAPline)
{
    std::vector<double> pairs{0, 0, 10, 0, 10, 10};
    std::int32_t pline = 0;
    // The 3 counts vertices, each an x, y pair, not the six doubles.
    ASSERT_EQ(c.NewPlineRec(0, 0, 3, pairs.data(), pline), de::kOk);
    std::int32_t parallel = 0, record = 0;
    ASSERT_EQ(c.OffsetPolyseg(Poly(pline), -1, parallel), de::kOk);
    ASSERT_EQ(c.PolysegToRec(parallel, 1, 0, 1, pline, 0, de::kPline, 0, 0, 2, 0, record), de::kOk);
    // East then north turns left: the left side is the inside corner.
    double x = 0, y = 0;
    // The first leg moves up to y = 1 and the second left to x = 9, so the corner (10, 0) becomes
    // (9, 1).
    ASSERT_EQ(c.PlineGetCp(record, 2, x, y), de::kOk);
    EXPECT_NEAR(x, 9, 1e-9);
    EXPECT_NEAR(y, 1, 1e-9);
}

} // namespace
