/*
 * Checks a Delaunay triangulation built from a flat list of x, y pairs. The constructor does all
 * the work: it picks three seed points, grows a hull around them and leaves triangles as index
 * triples, with the hull as a linked ring. Small inputs pin exact results and error messages;
 * random clouds are checked by properties that hold for any correct result, namely the triangle
 * count, orientation, total area and empty circumcircles. triangulate_tin is then compared with a
 * direct run on the same coordinates.
 */
#include "geo2/grids/triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace triangulation_test {

using Vyk::geo2::triangulation;

// Twice the signed area of the triangle p, q, r, positive when the corners run clockwise with y
// pointing up. For (0, 0), (1, 1), (1, 0) it is 1 * 0 - 1 * (-1) = 1.
double orient_of(const std::vector<double>& c, std::uint32_t p, std::uint32_t q, std::uint32_t r)
{
    return (c[2 * q + 1] - c[2 * p + 1]) * (c[2 * r] - c[2 * q]) -
           (c[2 * q] - c[2 * p]) * (c[2 * r + 1] - c[2 * q + 1]);
}

std::set<std::uint32_t> used_points(const triangulation& t)
{
    return {t.triangles.begin(), t.triangles.end()};
}

// Walks the ring from hull_first until it comes back. The bound on count ends the loop if the
// links never return to the start; the result is then larger than the ring can be.
std::uint32_t hull_point_count(const triangulation& t)
{
    std::uint32_t count = 0;
    std::uint32_t e = t.hull_first;
    do {
        ++count;
        e = t.hull_next[e];
    } while (e != t.hull_first && count <= t.hull_next.size());
    return count;
}

TEST(Triangulation, DegenerateInputsThrow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<double> coords;
        const char* message;
    };
    // A point counts only when both its coordinates are finite, and a lone number makes no point.
    // A second point must differ from the first, and a third must lie off their line; each missing
    // one has its own message.
    const Case cases[] = {
        {{}, "could not find first point"},
        {{1}, "could not find first point"},
        {{nan, 0, 1, nan}, "could not find first point"},
        {{std::numeric_limits<double>::infinity(), 0}, "could not find first point"},
        {{5, 5}, "could not find second point"},
        {{5, 5, 5, 5, 5, 5}, "could not find second point"},
        {{5, 5, nan, 1, 5, 5}, "could not find second point"},
        {{0, 0, 1, 1, 2, 2}, "not triangulation"},
        {{0, 0, 1, 1, 2, 2, 3, 3, 1, 1}, "not triangulation"},
        {{0, 0, 1, 0}, "not triangulation"},
    };
    for (const auto& c : cases) {
        try {
            const triangulation t(c.coords);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(Triangulation, UnitSquareGivesTwoTrianglesWithoutAFlip)
{
    // The in-circle value of the fourth corner is exactly 0: no flip, so both
    // triangles keep the seed's diagonal 0-2.
    const std::vector<double> square{0, 0, 1, 0, 1, 1, 0, 1};
    const triangulation t(square);
    ASSERT_EQ(t.triangles.size(), 6u);
    // The order 0, 1, 2 would have the orientation -1, so the seeds are stored as 0, 2, 1, which
    // has +1.
    EXPECT_EQ(t.seeds, (std::array<std::uint32_t, 3>{0, 2, 1}));
    EXPECT_EQ(std::vector<std::uint32_t>(t.triangles.begin(), t.triangles.begin() + 3),
              (std::vector<std::uint32_t>{0, 2, 1}));
    for (std::size_t k = 0; k < 6; k += 3) {
        const std::set<std::uint32_t> corners{t.triangles[k], t.triangles[k + 1], t.triangles[k + 2]};
        EXPECT_TRUE(corners.count(0) && corners.count(2));
        EXPECT_GT(orient_of(square, t.triangles[k], t.triangles[k + 1], t.triangles[k + 2]), 0);
    }
    // hull_area is twice the enclosed area, hence 2 for a square of side 1.
    EXPECT_EQ(t.hull_area(), 2.0);
}

TEST(Triangulation, RepeatedPointsAreInNoTriangle)
{
    const double eps = 2.220446049250313e-16;
    // Point 7 is the first seed. Points 0 and 5 are twins within the
    // tolerance; rounding decides which is nearer to point 7 and becomes a
    // seed, and the other is in no triangle (nor a seed, though its circle
    // with the first two seeds is the smallest). Points 4 and 6 are twins
    // too (one of them is used), and point 8, three tolerances from point 3,
    // is used.
    const std::vector<double> coords{0.1,        0.2,       0.7,  0.15, 0.55,           0.8,
                                     0.05,       0.9,       0.95, 0.6,  0.1 + eps,      0.2 - eps,
                                     0.95 - eps, 0.6 + eps, 0.3,  0.5,  0.05 + 3 * eps, 0.9};
    const triangulation t(coords);
    EXPECT_EQ(t.seeds[0], 7u);
    // The sum of both counts is checked because either twin may be the seed, but never both.
    EXPECT_EQ(std::count(t.seeds.begin(), t.seeds.end(), 0u) + std::count(t.seeds.begin(), t.seeds.end(), 5u), 1);
    const auto used = used_points(t);
    EXPECT_EQ(used.count(0) + used.count(5), 1u);
    EXPECT_EQ(used.count(4) + used.count(6), 1u);
    // Nine points less one of each of the two twin pairs leaves seven.
    EXPECT_EQ(used.size(), 7u);
    EXPECT_EQ(used.count(8), 1u);
    for (std::size_t k = 0; k < t.triangles.size(); k += 3)
        EXPECT_GT(orient_of(coords, t.triangles[k], t.triangles[k + 1], t.triangles[k + 2]), 0);
    // A triangulation of n points, h of them on the hull, has 2n - h - 2 triangles. Here n counts
    // only the points in use, as a skipped twin adds no triangle.
    EXPECT_EQ(t.triangles.size() / 3, 2 * used.size() - hull_point_count(t) - 2);
}

TEST(Triangulation, NegativeDataIsSeededFromTheTrueBoxCentre)
{
    // The box is (-100, -100)..(-90, -90); its centre (-95, -95) is point 4.
    // A box whose maxima started at 0 would put the centre near (-50, -50)
    // and pick point 3.
    const std::vector<double> coords{-100, -100, -90, -100, -100, -90, -90, -90, -95, -95, -94, -95};
    const triangulation t(coords);
    EXPECT_EQ(t.seeds[0], 4u);
    // Starting from the centre must not lose a point: all six, the near neighbour (-94, -95)
    // included, are corners of some triangle.
    EXPECT_EQ(used_points(t).size(), 6u);
}

class RandomCloud : public ::testing::Test
{
protected:
    static std::vector<double> cloud(std::size_t n)
    {
        // The fixed seed gives the same points on each run, so a failure can be repeated.
        std::mt19937_64 engine(20261214);
        std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
        std::vector<double> coords(2 * n);
        for (auto& v : coords)
            v = coordinate(engine);
        return coords;
    }
};

TEST_F(RandomCloud, TenThousandPointsFormADelaunayTriangulationOfTheHull)
{
    const std::size_t n = 10000;
    const std::vector<double> c = cloud(n);
    const triangulation t(c);

    const std::uint32_t hull = hull_point_count(t);
    // With a hull of 30 points, for example, this would be 20000 - 30 - 2 = 19968 triangles.
    EXPECT_EQ(t.triangles.size() / 3, 2 * n - hull - 2);
    EXPECT_EQ(used_points(t).size(), n);

    // orient is twice the triangle's area, and so is hull_area for the hull.
    long double doubled_area = 0;
    for (std::size_t k = 0; k < t.triangles.size(); k += 3) {
        const double o = orient_of(c, t.triangles[k], t.triangles[k + 1], t.triangles[k + 2]);
        // Positive orientation alone would still allow overlaps, and the matching sum alone would
        // allow errors that cancel out. Together they show that the triangles tile the hull.
        ASSERT_GT(o, 0) << "triangle " << k / 3;
        doubled_area += o;
    }
    EXPECT_NEAR(static_cast<double>(doubled_area), t.hull_area(), 1e-9 * t.hull_area());

    // Empty circumcircles, in long double with a margin for the rounding of
    // the double predicate that built the triangulation.
    for (std::size_t k = 0; k < t.triangles.size(); k += 3 * 37) {
        // The step of 3 * 37 takes every 37th triangle and tests it against all points, which
        // keeps the work to a few million checks.
        const long double ax = c[2 * t.triangles[k]], ay = c[2 * t.triangles[k] + 1];
        const long double bx = c[2 * t.triangles[k + 1]], by = c[2 * t.triangles[k + 1] + 1];
        const long double cx = c[2 * t.triangles[k + 2]], cy = c[2 * t.triangles[k + 2] + 1];
        for (std::size_t p = 0; p < n; ++p) {
            const long double px = c[2 * p], py = c[2 * p + 1];
            const long double dx = ax - px, dy = ay - py, ex = bx - px, ey = by - py, fx = cx - px, fy = cy - py;
            const long double ap = dx * dx + dy * dy, bp = ex * ex + ey * ey, cp = fx * fx + fy * fy;
            // The in-circle determinant, taken relative to the point p. For corners in the
            // clockwise order checked above it is negative when p lies inside the circle, and it
            // is 0 when p is one of the corners.
            const long double value = dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx);
            // Grows with the size of the determinant's terms, so the margin below is relative and
            // fits near and far points alike.
            const long double scale = (std::fabs(dx) + std::fabs(dy)) * (std::fabs(ex) + std::fabs(ey)) *
                                      (std::fabs(fx) + std::fabs(fy)) * (ap + bp + cp + 1);
            ASSERT_GE(value, -1e-12L * scale) << "point " << p << " inside the circle of triangle " << k / 3;
        }
    }
}

TEST_F(RandomCloud, NonFinitePointsTakePartInNothing)
{
    const std::size_t n = 2000;
    const std::vector<double> plain = cloud(n);
    std::vector<double> spoiled = plain;
    // Insert a NaN point at index 700 and an infinite one at index 1500 (of the spoiled set).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Offsets are doubled because a point takes two entries. The insertion at 700 must come first,
    // since 1500 counts in the list that already contains it.
    spoiled.insert(spoiled.begin() + 2 * 700, {nan, 12.5});
    spoiled.insert(spoiled.begin() + 2 * 1500, {3.0, -std::numeric_limits<double>::infinity()});
    // Maps an index of the spoiled set back to the plain one: 701 becomes 700 and 1501 becomes
    // 1499. The inserted indices 700 and 1500 have no counterpart, so they are ruled out before it
    // is used.
    auto original_index = [](std::uint32_t i) { return i < 700 ? i : i < 1500 ? i - 1 : i - 2; };

    const triangulation expected(plain);
    const triangulation actual(spoiled);
    ASSERT_EQ(actual.triangles.size(), expected.triangles.size());
    for (std::size_t k = 0; k < actual.triangles.size(); ++k) {
        ASSERT_NE(actual.triangles[k], 700u);
        ASSERT_NE(actual.triangles[k], 1500u);
        // The entries must agree one by one, so the extra points may not even change the order in
        // which triangles are made.
        ASSERT_EQ(original_index(actual.triangles[k]), expected.triangles[k]) << "entry " << k;
    }
}

TEST(TriangulateTin, FillsTheTrianglesOfAMesh)
{
    Vyk::cg::triangle_mesh<Vyk::vertex3d<double, double>, std::uint32_t> tin;
    tin.vertices = {{{0, 0}, 7}, {{1, 0}, 8}};
    // A marker only: the indices name no vertices of this mesh. With fewer than three vertices the
    // call must return without touching the list.
    tin.triangles = {{5, 6, 7}};
    Vyk::geo2::triangulate_tin(tin);
    ASSERT_EQ(tin.triangles.size(), 1u);
    EXPECT_EQ(tin.triangles[0], (std::array<std::uint32_t, 3>{5, 6, 7}));

    tin.vertices = {{{0, 0}, 7}, {{1, 0}, 8}, {{1, 1}, 9}, {{0, 1}, 10}};
    Vyk::geo2::triangulate_tin(tin);
    const std::vector<double> coords{0, 0, 1, 0, 1, 1, 0, 1};
    const triangulation direct(coords);
    ASSERT_EQ(tin.triangles.size(), 2u);
    // The z values take no part; only x and y decide the triangles, and they are copied in the
    // order of the direct run.
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ(tin.triangles[k], (std::array<std::uint32_t, 3>{direct.triangles[3 * k], direct.triangles[3 * k + 1],
                                                                  direct.triangles[3 * k + 2]}));

    tin.vertices = {{{0, 0}, 7}, {{1, 1}, 8}, {{2, 2}, 9}};
    EXPECT_THROW(Vyk::geo2::triangulate_tin(tin), std::runtime_error);
    // The two triangles of the previous call must be gone after the exception, so that no stale
    // indices stay with the new vertices.
    EXPECT_TRUE(tin.triangles.empty());
}

} // namespace triangulation_test
