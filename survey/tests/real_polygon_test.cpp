/*
 * Checks CRealPolygon through its archive form, its measures, its hull and its point-editing
 * calls. Make builds a polygon from x,y pairs and Save turns one into bytes; the tests then
 * compare points, sizes and areas with values worked out by hand. The archive tests also edit
 * saved bytes, so they pin down the byte layout and the rule that a failed read leaves the target
 * as it was.
 */
#include "survey/real_polygon.h"

#include "core/byte_vector_archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

CRealPolygon Make(std::initializer_list<std::pair<double, double>> points)
{
    CRealPolygon p;
    for (auto [x, y] : points)
        p.AddPoint(x, y);
    return p;
}

std::vector<std::uint8_t> Save(const CRealPolygon& p)
{
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive archive(bytes);
    p.serialize_to(archive, 0);
    return bytes;
}

TEST(RealPolygon, ArchiveRoundTripAndCountEscape)
{
    CRealPolygon small = Make({{1, 2}, {3, 4}});
    small.Points()[1].z = 5;
    std::vector<std::uint8_t> bytes = Save(small);
    // Four bytes of version, a two-byte count and 24 bytes (three doubles) a point: 4 + 2 + 48 =
    // 54.
    ASSERT_EQ(bytes.size(), 4u + 2u + 2u * 24u);
    CRealPolygon read;
    Vyk::ByteVectorArchive in(bytes);
    read.serialize_from(in);
    EXPECT_EQ(read.Points(), small.Points());

    const CRealPolygon big(70000);
    bytes = Save(big);
    // 70000 does not fit in 16 bits, so the short count holds 0xFFFF and a 32-bit count follows:
    // six bytes in place of two.
    ASSERT_EQ(bytes.size(), 4u + 6u + 70000u * 24u);
    EXPECT_EQ(bytes[4], 0xFF);
    EXPECT_EQ(bytes[5], 0xFF);
    EXPECT_EQ(bytes[6] | (bytes[7] << 8) | (bytes[8] << 16), 70000);
    Vyk::ByteVectorArchive bigIn(bytes);
    // read still holds the two points from above; 70000 and not 70002 shows that reading replaces
    // them.
    read.serialize_from(bigIn);
    EXPECT_EQ(read.GetSize(), 70000u);
}

TEST(RealPolygon, BadVersionAndShortArchiveKeepThePolygon)
{
    const CRealPolygon original = Make({{7, 7}, {8, 8}, {9, 9}});
    std::vector<std::uint8_t> bytes = Save(Make({{1, 1}, {2, 2}}));
    bytes[0] = 2;
    CRealPolygon target = original;
    Vyk::ByteVectorArchive bad(bytes);
    try {
        target.serialize_from(bad);
        FAIL() << "no exception";
    } catch (const Vyk::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(std::string(e.what()).find("Real Polygon"), std::string::npos);
    }
    EXPECT_EQ(target.Points(), original.Points());

    // A count far beyond the bytes that follow.
    std::vector<std::uint8_t> hostile = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    // The escape is followed by a count of 0x7FFFFFFF, but 30 bytes hold just one point and a
    // quarter of the next.
    hostile.resize(hostile.size() + 30, 0);
    Vyk::ByteVectorArchive hostileIn(hostile);
    try {
        target.serialize_from(hostileIn);
        FAIL() << "no exception";
    } catch (const Vyk::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
    }
    EXPECT_EQ(target.Points(), original.Points());
}

TEST(RealPolygon, AreaOrientationAndLength)
{
    CRealPolygon square = Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_DOUBLE_EQ(square.GetArea(), 1.0);
    EXPECT_FALSE(square.IsClockwise());
    // The edge from the last point back to the first is not counted, hence 3 and not 4.
    EXPECT_DOUBLE_EQ(square.GetLength(), 3.0);
    CRealPolygon reversed;
    reversed.Append(square, true);
    EXPECT_DOUBLE_EQ(reversed.GetArea(), -1.0);
    EXPECT_TRUE(reversed.IsClockwise());
    EXPECT_EQ(Make({{0, 0}, {1, 1}}).GetArea(), 0.0);

    double minZ, maxZ;
    EXPECT_EQ(CRealPolygon().GetHeightRange(minZ, maxZ), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(minZ, DBL_MAX);
    double x0, y0, x1, y1;
    EXPECT_FALSE(CRealPolygon().GetExtent(x0, y0, x1, y1));
    EXPECT_TRUE(square.GetExtent(x0, y0, x1, y1));
    EXPECT_EQ(x1, 1.0);
}

TEST(RealPolygon, ConvexHull)
{
    const CRealPolygon square = Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}});
    CRealPolygon hull;
    square.ConvexHull(hull);
    // The hull runs anticlockwise and the pivot (0, 0) comes last.
    EXPECT_EQ(hull.Points(), Make({{1, 0}, {1, 1}, {0, 1}, {0, 0}}).Points());

    const CRealPolygon line = Make({{0, 0}, {1, 1}, {2, 2}});
    line.ConvexHull(hull);
    EXPECT_EQ(hull.Points(), line.Points());

    // A point along an edge away from the pivot stays; interior points and
    // the nearer of two points in one direction from the pivot go.
    const CRealPolygon cloud =
        Make({{0, 0}, {2, 0}, {1, 0}, {2, 2}, {0, 2}, {1, 1}, {0.5, 1.5}, {1, 2}});
    cloud.ConvexHull(hull);
    EXPECT_EQ(hull.Points(), Make({{2, 0}, {2, 2}, {1, 2}, {0, 2}, {0, 0}}).Points());
}

TEST(RealPolygon, ContainmentAndSegments)
{
    const CRealPolygon square = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_TRUE(square.ContainsAnyPoint(Make({{20, 20}, {5, 5}})));
    EXPECT_FALSE(square.ContainsAnyPoint(Make({{20, 20}, {-1, 5}})));
    // Points on the boundary do not count as inside, so the square's own corners give false.
    EXPECT_FALSE(square.ContainsAnyPoint(square));
    EXPECT_TRUE(square.IntersectsSegment(5, -5, 5, 5));
    // The segment lies wholly inside and crosses no edge; being contained is not an intersection.
    EXPECT_FALSE(square.IntersectsSegment(5, 1, 5, 5));
    EXPECT_TRUE(CRealPolygon::SegmentsIntersect(0, 0, 2, 0, 2, 0, 2, 2)); // end points count
    EXPECT_FALSE(CRealPolygon::SegmentsIntersect(0, 0, 2, 0, 0, 1, 2, 1));
    EXPECT_DOUBLE_EQ(CRealPolygon::PseudoAngle({0, 0, 0}, {0, -1, 0}), 270.0);
    EXPECT_DOUBLE_EQ(CRealPolygon::PseudoAngle({0, 0, 0}, {-1, 0, 0}), 180.0);
}

TEST(RealPolygon, ThinningAveragingAndOffset)
{
    CRealPolygon p = Make({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}});
    EXPECT_EQ(p.RemoveCollinearPoints(), 2);
    EXPECT_EQ(p.Points(), Make({{0, 0}, {2, 0}, {2, 2}}).Points());

    CRealPolygon five = Make({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 8}});
    // Pairs are averaged, (0, 0) with (2, 0) and (4, 0) with (6, 0); the fifth point has no
    // partner and stays as it is.
    five.AverageGroups(2);
    EXPECT_EQ(five.Points(), Make({{1, 0}, {5, 0}, {8, 8}}).Points());

    for (bool clockwise : {false, true}) {
        CRealPolygon square = Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        if (clockwise) {
            CRealPolygon r;
            r.Append(square, true);
            square = r;
        }
        // A positive offset grows the polygon outwards for both orientations: the unit square
        // becomes 3 by 3. The clockwise one has a negative area, hence fabs below.
        square.Offset(1.0);
        EXPECT_NEAR(std::fabs(square.GetArea()), 9.0, 1e-9) << clockwise;
    }
}

} // namespace
