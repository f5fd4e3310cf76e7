/*
 * Checks values interpolated between the nodes of small grids that are filled in code, without any
 * file. A grid gets its size before its nodes, then a position is turned into a value by the
 * selected method, or by the fallback where the spline cannot be used. The throw_exception policy
 * makes a position without a result visible as undefined_result. The last test hands a grid to
 * offset_grid, which subtracts the interpolated pair from a position.
 */
#include "geo2/grids/grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vyk::geo2 {

namespace grid_interpolate_test_detail {
using height_grid = grid_interpolate<offset_height<double>, throw_exception>;

// 2 x 2 nodes: 0, 1 in row 0 and 2, 3 in row 1; spacing 1, origin 0.
height_grid small_grid()
{
    height_grid g;
    g.set_origin(0.0, 0.0);
    g.set_spacing(1.0, 1.0);
    g.set_size(2, 2);
    // n % 2 is the column and n / 2 the row, so the nodes follow x + 2y, which makes expected
    // values easy to work out.
    for (std::uint32_t n = 0; n < 4; ++n)
        g.set(n % 2, n / 2, {static_cast<double>(n)});
    return g;
}

double value_at(const height_grid& g, double x, double y)
{
    return g.interpolate(x, y).value;
}
} // namespace grid_interpolate_test_detail

TEST(GridInterpolate, BilinearOnTwoByTwo)
{
    using namespace grid_interpolate_test_detail;
    auto g = small_grid();
    // The cell's centre is the mean of its nodes, (0 + 1 + 2 + 3) / 4. The next position lies past
    // the last node in both directions, where node 3 alone supplies the value.
    EXPECT_DOUBLE_EQ(value_at(g, 0.5, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(value_at(g, 1.5, 1.5), 3.0);
    EXPECT_DOUBLE_EQ(value_at(g, 1.0, 0.0), 1.0);
    EXPECT_THROW(value_at(g, 2.5, 0.5), undefined_result);
    EXPECT_THROW(value_at(g, NAN, 0.5), undefined_result);
}

TEST(GridInterpolate, FarEdgeIsComputedInTheLastCell)
{
    using namespace grid_interpolate_test_detail;
    auto g = small_grid();
    // Column 2 does not exist: the left edge of the last cell at tx = 1 fails its condition.
    EXPECT_THROW(value_at(g, 2.0, 0.0), undefined_result);
    // In the cell that starts at node (1, 1) that node is the only one present, and its value
    // holds even at the cell's far corner.
    EXPECT_DOUBLE_EQ(value_at(g, 2.0, 2.0), 3.0);
    EXPECT_DOUBLE_EQ(value_at(g, 1.0, 2.0), 3.0);
}

TEST(GridInterpolate, MaskedCorners)
{
    using namespace grid_interpolate_test_detail;
    auto g = small_grid();
    // The check rules out nodes equal to 3, here node (1, 1).
    g.set_check(grid_mask_check(3.0));
    EXPECT_DOUBLE_EQ(value_at(g, 0.25, 0.25), 0.75);
    // Beyond the diagonal of the three usable nodes their plane would give 2.25. The expected
    // number equals 2 - sqrt(0.625) / sqrt(2): from node value 2 towards 1, by the distance to
    // node (0, 1) over the diagonal's length.
    EXPECT_DOUBLE_EQ(value_at(g, 0.75, 0.75), 1.4409830056250525);
    EXPECT_THROW(value_at(g, 1.0, 1.0), undefined_result);

    // Only z00 and z10 usable: the lower edge up to ty = 0.5.
    g.set(0, 1, {3.0});
    EXPECT_DOUBLE_EQ(value_at(g, 0.5, 0.5), 0.5);
    EXPECT_THROW(value_at(g, 0.5, 0.5000001), undefined_result);
}

TEST(GridInterpolate, SplineReproducesALinearField)
{
    using namespace grid_interpolate_test_detail;
    height_grid g;
    g.set_origin(10.0, 20.0);
    g.set_spacing(0.5, 0.25);
    g.set_size(6, 6);
    const auto field = [](double x, double y) { return 3.0 + 2.0 * x - 0.5 * y; };
    for (std::uint32_t j = 0; j < 6; ++j)
        for (std::uint32_t i = 0; i < 6; ++i)
            g.set(i, j, {field(10.0 + 0.5 * i, 20.0 + 0.25 * j)});
    g.method = 1;
    // A linear field has no curvature, so the spline must return it up to rounding. The positions
    // are well inside: 10.7 is 1.4 columns from the origin and 20.3 is 1.2 rows.
    for (const auto& [x, y] : {std::pair{10.7, 20.3}, std::pair{11.2, 20.6}, std::pair{11.49, 20.74}})
        EXPECT_NEAR(value_at(g, x, y), field(x, y), 1e-12) << x << ", " << y;

    // fx = 0.5 lies left of the second column: the fallback, or a failure without one.
    EXPECT_THROW(value_at(g, 10.25, 20.3), undefined_result);
    g.fallback = 0;
    // Bilinear interpolation is exact for a linear field too, so the same formula serves for the
    // fallback.
    EXPECT_NEAR(value_at(g, 10.25, 20.3), field(10.25, 20.3), 1e-12);
}

TEST(GridInterpolate, SplineOnANarrowGridFallsBack)
{
    using namespace grid_interpolate_test_detail;
    auto g = small_grid();
    g.method = 1;
    EXPECT_THROW(value_at(g, 0.5, 0.5), undefined_result);
    g.fallback = 0;
    EXPECT_DOUBLE_EQ(value_at(g, 0.5, 0.5), 1.5);
    // Far outside: no conversion of a huge double, the fallback reports it.
    EXPECT_THROW(value_at(g, 1e300, -1e300), undefined_result);
    EXPECT_THROW(value_at(g, NAN, 0.5), undefined_result);
    // The fallback is still 0 and would give 1.5 here, yet an unknown method must fail and not be
    // replaced by it.
    g.method = 5;
    EXPECT_THROW(value_at(g, 0.5, 0.5), undefined_result);
}

TEST(GridInterpolate, PairsAndInvalidIndex)
{
    grid_interpolate<vertex<double>, throw_exception> g;
    g.set_size(2, 1);
    g.set(0, 0, {1.0, -1.0});
    g.set(1, 0, {3.0, -3.0});
    // No origin or spacing was set, so this also relies on the defaults 0 and 1. With a single
    // row, the result is the mean of the two nodes.
    const auto v = g.interpolate(0.5, 0.0);
    EXPECT_DOUBLE_EQ(v.x, 2.0);
    EXPECT_DOUBLE_EQ(v.y, -2.0);
    try {
        g.at(0, 1);
        FAIL() << "no geo_error";
    } catch (const geo_error& e) {
        EXPECT_STREQ(e.what(), "geo2::grid has invalid index");
    }
    // The shared grid is a copy of g.
    offset_grid<grid_interpolate<vertex<double>, throw_exception>> offset(
        std::make_shared<grid_interpolate<vertex<double>, throw_exception>>(g));
    // The pair (2, -2) is subtracted: 0.5 - 2 = -1.5 and 0 + 2 = 2. The height passes through
    // unchanged.
    const auto p = offset.apply({0.5, 0.0, 7.0});
    EXPECT_DOUBLE_EQ(p.x, -1.5);
    EXPECT_DOUBLE_EQ(p.y, 2.0);
    EXPECT_EQ(p.z, 7.0);
    EXPECT_EQ(offset.tag(), 0x63677264u);
    EXPECT_EQ(offset.inverse(), nullptr);
}

} // namespace Vyk::geo2
