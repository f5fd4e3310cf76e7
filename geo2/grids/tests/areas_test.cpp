/*
 * Checks the polygon code on small squares, diamonds and notches whose sizes can be worked out by
 * hand. The first group covers signed size, point tests, direction, grouping and tolerant
 * comparison; the second covers boolean operations, offsetting and cleaning. An area is a list of
 * rings flagged as outer or hole, and results are judged by size, ring count and ring direction
 * rather than by exact vertex lists, so a result may start its rings at another vertex. The tests
 * share no state; they have in common only the square builder and the hole counter.
 */
#include "geo2/grids/areas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace areas_test {

using Vyk::geo2::area;
using Vyk::geo2::ring;
using point = Vyk::vertex<double>;

// Counter-clockwise square (y up).
ring square(double x0, double y0, double x1, double y1, bool is_hole = false)
{
    // The hole flag does not change the order of the points: a hole built here runs
    // counter-clockwise too, until orient_rings or a boolean operation turns it.
    return ring{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, is_hole};
}

int hole_count(const area& a)
{
    int holes = 0;
    for (const auto& r : a)
        holes += r.is_hole ? 1 : 0;
    return holes;
}

TEST(Areas, SignedAreaAndSizes)
{
    EXPECT_EQ(Vyk::geo2::ring_signed_area(square(0, 0, 1, 1)), 1.0);
    ring clockwise = square(0, 0, 2, 1);
    std::reverse(clockwise.points.begin(), clockwise.points.end());
    // A ring's own size carries its direction, here -(2 * 1), while area_of_rings below takes the
    // magnitude of an outer ring: 2 - 0.5 * 0.5 = 1.75.
    EXPECT_EQ(Vyk::geo2::ring_signed_area(clockwise), -2.0);
    // Holes count negative whatever their direction.
    EXPECT_EQ(Vyk::geo2::area_of_rings({clockwise, square(0, 0, 0.5, 0.5, true)}), 1.75);
    const ring two_points{{{0, 0}, {1, 1}}, false};
    EXPECT_EQ(Vyk::geo2::ring_signed_area(two_points), 0.0);
    // The first point lies on the segment and the second beside it at the same height; a ring
    // without an interior must contain neither.
    EXPECT_FALSE(Vyk::geo2::ring_strictly_contains({0.5, 0.5}, two_points));
    EXPECT_FALSE(Vyk::geo2::ring_strictly_contains({0.2, 0.5}, two_points));
}

TEST(Areas, PointInSquareWithAndWithoutBoundary)
{
    const area unit{square(0, 0, 1, 1)};
    struct Case
    {
        point p;
        bool edges_in;  // outer edges out = false
        bool edges_out; // outer edges out = true
    };
    // The two flags differ just for points on an edge or corner, which belong to the area unless
    // the third argument of point_in_area is true. NaN is outside under both settings.
    const Case cases[] = {
        {{0.5, 0.5}, true, true},
        {{1, 0.5}, true, false},
        {{1, 0}, true, false},
        {{0, 1}, true, false},
        {{0.5, 1}, true, false},
        {{1.5, 0.5}, false, false},
        {{std::nan(""), 0.5}, false, false},
    };
    for (const auto& c : cases) {
        // The square has no hole, so the flag for hole edges must make no difference to the
        // answer.
        for (bool holes_out : {false, true}) {
            EXPECT_EQ(Vyk::geo2::point_in_area(c.p, unit, false, holes_out), c.edges_in) << c.p.x << ", " << c.p.y;
            EXPECT_EQ(Vyk::geo2::point_in_area(c.p, unit, true, holes_out), c.edges_out) << c.p.x << ", " << c.p.y;
        }
    }
    EXPECT_FALSE(Vyk::geo2::point_in_area({0.5, 0.5}, area{}, false, false));
}

TEST(Areas, HolesAndAreasMadeOnlyOfHoles)
{
    const area holed{square(0, 0, 1, 1), square(0.25, 0.25, 0.75, 0.75, true)};
    EXPECT_FALSE(Vyk::geo2::point_in_area({0.5, 0.5}, holed, false, false));
    EXPECT_FALSE(Vyk::geo2::point_in_area({0.5, 0.5}, holed, true, true));
    // (0.25, 0.5) lies on the left edge of the hole. The fourth argument decides such points:
    // false leaves them out of the area, true counts them in.
    EXPECT_FALSE(Vyk::geo2::point_in_area({0.25, 0.5}, holed, false, false));
    EXPECT_TRUE(Vyk::geo2::point_in_area({0.25, 0.5}, holed, false, true));
    EXPECT_TRUE(Vyk::geo2::point_in_area({0.1, 0.5}, holed, true, true));

    const area only_hole{square(0.25, 0.25, 0.75, 0.75, true)};
    // With no outer ring the size is 0 - 0.5 * 0.5 = -0.25. A negative size makes point_in_area
    // read the area as the whole plane minus the hole, so the far point (2, 2) is inside and the
    // centre of the hole is not.
    EXPECT_EQ(Vyk::geo2::area_of_rings(only_hole), -0.25);
    EXPECT_FALSE(Vyk::geo2::area_is_not_negative(only_hole));
    EXPECT_FALSE(Vyk::geo2::point_in_area({0.5, 0.5}, only_hole, false, false));
    EXPECT_TRUE(Vyk::geo2::point_in_area({2, 2}, only_hole, false, false));
    // The parity alone is not corrected for the negative size.
    EXPECT_TRUE(Vyk::geo2::ring_parity({0.5, 0.5}, only_hole, false, false));
}

TEST(Areas, VertexAtThePointsHeightIsCountedOnce)
{
    // A diamond: the ray from (0.5, 0) leftwards passes through the vertex (-1, 0).
    const ring diamond{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, false};
    // At (-1, 0) one edge ends from above and the other from below, so the vertex must count as
    // one crossing, which is odd and means inside. From (2, 0) the ray meets both (1, 0) and (-1,
    // 0), two crossings, hence outside.
    EXPECT_TRUE(Vyk::geo2::ring_strictly_contains({0.5, 0}, diamond));
    EXPECT_FALSE(Vyk::geo2::ring_strictly_contains({2, 0}, diamond));
    // The ray of (1, 0) passes through the bottom of a notch, where both
    // edges have their lower end: it counts for neither.
    const ring notch{{{-2, -2}, {2, -2}, {2, 2}, {0, 0}, {-2, 2}}, false};
    // After passing the notch at (0, 0) without a count, the ray still crosses the left side x =
    // -2 once, so the point is inside. From (0, 1), in the open notch, it crosses the slanted edge
    // at (-1, 1) and then the left side: two crossings, outside.
    EXPECT_TRUE(Vyk::geo2::ring_strictly_contains({1, 0}, notch));
    EXPECT_FALSE(Vyk::geo2::ring_strictly_contains({0, 1}, notch));
    // A vertex of the ring is not strictly inside. The boundary test must accept it, as well as
    // (1, 1) in the middle of an edge, yet reject the interior point (1, 0).
    EXPECT_FALSE(Vyk::geo2::ring_strictly_contains({0, 0}, notch));
    EXPECT_TRUE(Vyk::geo2::ring_on_boundary({0, 0}, notch));
    EXPECT_TRUE(Vyk::geo2::ring_on_boundary({1, 1}, notch));
    EXPECT_FALSE(Vyk::geo2::ring_on_boundary({1, 0}, notch));
}

TEST(Areas, OrientAndInvert)
{
    ring clockwise_outer = square(0, 0, 1, 1);
    std::reverse(clockwise_outer.points.begin(), clockwise_outer.points.end());
    area a{clockwise_outer, square(0.25, 0.25, 0.75, 0.75, true)};
    EXPECT_EQ(Vyk::geo2::ring_signed_area(a[0]), -1.0);
    // Orienting makes outer rings counter-clockwise and holes clockwise, so the signed sizes
    // become 1 and -0.25. The second call below shows that rings already in order are not turned
    // back.
    Vyk::geo2::orient_rings(a);
    EXPECT_EQ(Vyk::geo2::ring_signed_area(a[0]), 1.0);
    EXPECT_EQ(Vyk::geo2::ring_signed_area(a[1]), -0.25);
    Vyk::geo2::orient_rings(a);
    EXPECT_EQ(Vyk::geo2::ring_signed_area(a[0]), 1.0);

    const area inverted = Vyk::geo2::inverted_area(a);
    EXPECT_TRUE(inverted[0].is_hole);
    EXPECT_FALSE(inverted[1].is_hole);
    EXPECT_EQ(Vyk::geo2::ring_signed_area(inverted[0]), -1.0);
    // Inverting swaps the hole flags and reverses the points, so the old last point comes first.
    // Plain reversal undoes itself, which is why inverting twice matches the original even with
    // tolerance 0.
    EXPECT_EQ(inverted[0].points.front().x, a[0].points.back().x);
    EXPECT_EQ(inverted[0].points.front().y, a[0].points.back().y);
    area twice = inverted;
    Vyk::geo2::invert_area(twice);
    EXPECT_TRUE(Vyk::geo2::areas_equal(twice, a, 0));
}

TEST(Areas, GroupRingsAttachesHolesToTheLargestOuterRingHoldingThem)
{
    // The first hole lies inside both outer rings, of sizes 4 and 16, and must go to the larger
    // although that one comes last in the input. The hole at (10, 10) lies in no outer ring and
    // appears in no polygon.
    const area a{square(0.5, 0.5, 1.5, 1.5, true), square(0, 0, 2, 2), square(10, 10, 11, 11, true),
                 square(0, 0, 4, 4)};
    const auto polygons = Vyk::geo2::group_rings(a);
    ASSERT_EQ(polygons.size(), 2u);
    // Polygons come out with the largest outer ring first, not in input order.
    EXPECT_EQ(Vyk::geo2::ring_signed_area(polygons[0].outer), 16.0);
    ASSERT_EQ(polygons[0].holes.size(), 1u);
    EXPECT_EQ(polygons[0].holes[0].points[0].x, 0.5);
    EXPECT_TRUE(polygons[1].holes.empty());
}

TEST(Areas, RingsEqualWithinTolerance)
{
    const ring a = square(0, 0, 1, 1);
    ring b = a;
    b.points[2].x += 0.5e-9;
    // One coordinate differs by about 0.5e-9, which is within 1e-9 but not within 1e-10.
    EXPECT_TRUE(Vyk::geo2::rings_equal(a, b, 1e-9));
    EXPECT_FALSE(Vyk::geo2::rings_equal(a, b, 1e-10));
    b = a;
    b.is_hole = true;
    // The tolerance applies to coordinates only: a different hole flag, point count or ring count
    // makes the operands unequal even with a tolerance as wide as the square.
    EXPECT_FALSE(Vyk::geo2::rings_equal(a, b, 1));
    b = a;
    b.points.pop_back();
    EXPECT_FALSE(Vyk::geo2::rings_equal(a, b, 1));
    EXPECT_FALSE(Vyk::geo2::areas_equal({a}, {a, a}, 1));
    EXPECT_TRUE(Vyk::geo2::areas_equal({a, b}, {a, b}, 0));
}

TEST(AreaBooleans, Table)
{
    using op = Vyk::geo2::area_operation;
    const area a02{square(0, 0, 2, 2)};
    const area b13{square(1, 1, 3, 3)};
    const area holed{square(0, 0, 4, 4), square(1, 1, 3, 3, true)};
    const area big{square(0, 0, 4, 4)};
    const area left{square(0, 0, 1, 1)};
    const area right{square(1, 0, 2, 1)};
    struct Case
    {
        const char* name;
        op operation;
        area a, b;
        double size;
        std::size_t rings;
        int holes;
    };
    // Each row ends with the expected size, ring count and hole count. The squares a02 and b13
    // have size 4 each and share 1, giving 4 + 4 - 1 = 7 for the union, 3 for the difference and 6
    // for the symmetric difference, whose two L shapes stay separate rings.
    const Case cases[] = {
        {"intersection", op::intersection, a02, b13, 1, 1, 0},
        {"union", op::union_, a02, b13, 7, 1, 0},
        {"difference", op::difference, a02, b13, 3, 1, 0},
        {"symmetric difference", op::symmetric_difference, a02, b13, 6, 2, 0},
        {"holed with its outer square", op::intersection, holed, big, 12, 2, 1},
        {"holed plugged", op::union_, holed, b13, 16, 1, 0},
        {"edge neighbours meet", op::intersection, left, right, 0, 0, 0},
        {"edge neighbours join", op::union_, left, right, 2, 1, 0},
        {"minus itself", op::difference, a02, a02, 0, 0, 0},
        {"with nothing", op::intersection, a02, {}, 0, 0, 0},
        {"nothing with", op::intersection, {}, a02, 0, 0, 0},
        {"nothing minus", op::difference, {}, a02, 0, 0, 0},
        {"minus nothing", op::difference, a02, {}, 4, 1, 0},
        {"nothing unites", op::union_, {}, a02, 4, 1, 0},
        {"both empty", op::union_, {}, {}, 0, 0, 0},
        {"overlapping rings of one area merge", op::union_, {square(0, 0, 2, 2), square(1, 1, 3, 3)}, {}, 7, 1, 0},
        {"degenerate rings take no part", op::union_, {ring{{{0, 0}, {1, 1}}, false}}, a02, 4, 1, 0},
    };
    for (const auto& c : cases) {
        // The result starts with an unrelated square, so an operation that appended to it or left
        // it untouched on an empty outcome would fail the size and count checks.
        area result{square(7, 7, 8, 8)};
        Vyk::geo2::area_binary_operation(c.operation, c.a, c.b, result);
        EXPECT_NEAR(Vyk::geo2::area_of_rings(result), c.size, 1e-12) << c.name;
        EXPECT_EQ(result.size(), c.rings) << c.name;
        EXPECT_EQ(hole_count(result), c.holes) << c.name;
        // Results must come out oriented: outer rings with a positive signed size, holes with a
        // negative one.
        for (const auto& r : result)
            EXPECT_EQ(Vyk::geo2::ring_signed_area(r) > 0, !r.is_hole) << c.name;
    }
    // Sharing only the edge x = 1 is not an intersection, in line with the empty result in the
    // table.
    EXPECT_FALSE(Vyk::geo2::areas_intersect(left, right));
    EXPECT_TRUE(Vyk::geo2::areas_intersect(a02, b13));
    EXPECT_FALSE(Vyk::geo2::areas_intersect(a02, {}));
    EXPECT_EQ(Vyk::geo2::area_of_rings(Vyk::geo2::area_union(a02, b13)), 7);
    EXPECT_EQ(Vyk::geo2::area_of_rings(Vyk::geo2::area_intersection(a02, b13)), 1);
    EXPECT_EQ(Vyk::geo2::area_of_rings(Vyk::geo2::area_difference(a02, b13)), 3);
    EXPECT_EQ(Vyk::geo2::area_of_rings(Vyk::geo2::area_symmetric_difference(a02, b13)), 6);
}

TEST(AreaBooleans, MalformedInputThrows)
{
    const area a02{square(0, 0, 2, 2)};
    area with_nan{square(0, 0, 1, 1)};
    with_nan[0].points[1].y = std::numeric_limits<double>::quiet_NaN();
    area with_infinity{square(0, 0, 1, 1)};
    with_infinity[0].points[2].x = std::numeric_limits<double>::infinity();
    // The edges (0, 0)-(2, 2) and (2, 0)-(0, 3) cross at (1.2, 1.2). The signed size is 1, not 0,
    // so this ring cannot pass for a degenerate one that is simply ignored.
    const area bow_tie{ring{{{0, 0}, {2, 2}, {2, 0}, {0, 3}}, false}};
    for (const area& bad : {with_nan, with_infinity, bow_tie}) {
        try {
            (void)Vyk::geo2::area_union(a02, bad);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "malformed area given as input to area binary operation");
        }
        // The bad area is now the first operand, so both operands have to be checked.
        EXPECT_THROW((void)Vyk::geo2::area_intersection(bad, a02), std::runtime_error);
    }
    // An intersection with nothing is decided before the input is looked at.
    EXPECT_TRUE(Vyk::geo2::area_intersection(with_nan, {}).empty());
    area result;
    // Both areas are valid here, so the exception concerns the operation value alone.
    // std::invalid_argument is not a std::runtime_error, which lets callers tell the two failures
    // apart.
    EXPECT_THROW(Vyk::geo2::area_binary_operation(static_cast<Vyk::geo2::area_operation>(4), a02, a02, result),
                 std::invalid_argument);
}

TEST(AreaBooleans, OffsetGrowsOuterRingsAndShrinksHoles)
{
    // A clockwise outer ring must still grow: the hole flag, not the direction of the points,
    // decides which way is outwards.
    ring clockwise = square(0, 0, 2, 2);
    std::reverse(clockwise.points.begin(), clockwise.points.end());
    const area grown = Vyk::geo2::offset_area({clockwise}, 1);
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_NEAR(Vyk::geo2::area_of_rings(grown), 16, 1e-12); // mitred corners: (-1, -1)..(3, 3)
    EXPECT_TRUE(Vyk::geo2::point_in_area({-1, -1}, grown, false, false));

    const area holed{square(0, 0, 10, 10), square(4, 4, 6, 6, true)};
    const area shrunk = Vyk::geo2::offset_area(holed, -1);
    // The outer square shrinks from side 10 to 8 while the hole widens from side 2 to 4, giving 64
    // - 16.
    EXPECT_NEAR(Vyk::geo2::area_of_rings(shrunk), 64 - 16, 1e-12);
    // Two squares grown into each other become one ring.
    const area merged = Vyk::geo2::offset_area({square(0, 0, 1, 1), square(1.5, 0, 2.5, 1)}, 0.5);
    EXPECT_EQ(merged.size(), 1u);
    // The grown squares span x from -0.5 to 1.5 and from 1 to 3. Their union is 3.5 wide and 2
    // high, with the overlap counted once.
    EXPECT_NEAR(Vyk::geo2::area_of_rings(merged), 3.5 * 2, 1e-12);
}

TEST(AreaBooleans, CleanDropsSliversAndJoinsNearlyTouchingRings)
{
    // A square with a point a hair off its lower edge and one on its upper edge.
    const area a{ring{{{0, 0}, {1, 1e-17}, {2, 0}, {2, 2}, {1, 2}, {0, 2}}, false}};
    const area cleaned = Vyk::geo2::clean_area(a, 1e-9);
    ASSERT_EQ(cleaned.size(), 1u);
    // Both extra points go, the one 1e-17 off its edge and the one exactly on its edge, leaving
    // the four corners.
    EXPECT_EQ(cleaned[0].points.size(), 4u);
    EXPECT_NEAR(Vyk::geo2::area_of_rings(cleaned), 4, 1e-12);

    // The corner of the diamond lies within the tolerance of the square's
    // edge: it becomes a vertex of the square, where the two now touch.
    const area touching{square(0, 0, 2, 2), ring{{{2 + 1e-12, 1}, {3, 0}, {4, 1}, {3, 2}}, false}};
    const area cleaned_touching = Vyk::geo2::clean_area(touching, 1e-9);
    EXPECT_EQ(cleaned_touching.size(), 2u);
    EXPECT_NEAR(Vyk::geo2::area_of_rings(cleaned_touching), 6, 1e-9);
    int square_corners_at_diamond = 0;
    for (const auto& r : cleaned_touching)
        for (const auto& p : r.points)
            square_corners_at_diamond += (p.x == 2 + 1e-12 && p.y == 1) ? 1 : 0;
    // One match comes from the diamond and one from the square. The exact comparison shows that
    // the square's edge bends to the diamond's corner and the corner itself does not move.
    EXPECT_EQ(square_corners_at_diamond, 2);
}

} // namespace areas_test
