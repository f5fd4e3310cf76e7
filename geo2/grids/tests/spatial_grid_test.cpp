/*
 * Checks a uniform grid that files triangle indices by cell and returns the list stored under a
 * point. The tests call build first to lay the cells over a box. cell_range then turns a triangle
 * of the bound mesh into a block of cells, insert appends an index to the cells of that block, and
 * query reads one cell back. Two strides per axis over a 10 x 10 box give a step of 5 and three
 * columns and rows, so the closed upper border has cells of its own.
 */
#include "geo2/grids/spatial_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace spatial_grid_test {

using grid = Vyk::spatial_grid<std::vector<unsigned int>, Vyk::vertex<double>>;
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// A 3 x 3 grid over (0, 0, 10, 10) whose cell (c, r) holds the index c + 10 r,
// so a query shows which cell it read.
grid labelled_grid()
{
    grid g;
    g.build({0, 0, 10, 10}, 2, 2);
    for (std::int64_t r = 0; r < 3; ++r)
        for (std::int64_t c = 0; c < 3; ++c)
            g.insert(static_cast<unsigned>(c + 10 * r), {c, r, c, r});
    return g;
}

TEST(SpatialGrid, BuildSizesCellsAndSteps)
{
    const grid g = labelled_grid();
    EXPECT_EQ(g.cell_count(), 9u);
    EXPECT_EQ(g.columns(), 3u);
    EXPECT_EQ(g.rows(), 3u);
    EXPECT_EQ(g.step().x, 5.0);
    EXPECT_EQ(g.step().y, 5.0);
    EXPECT_EQ(g.extent().max_x, 10.0);
    EXPECT_EQ(g.extent().max_y, 10.0);
}

TEST(SpatialGrid, QueryReadsTheCellOfAPointOfTheClosedExtent)
{
    const grid g = labelled_grid();
    struct Case
    {
        double x, y;
        std::vector<unsigned> expected;
    };
    // With a step of 5, (4.999, 5) falls into column 0 and row 1 and reads 0 + 10 * 1 = 10, while
    // (5, 4.999) reads 1. Points outside the box or not finite get an empty list, not an
    // exception.
    const Case cases[] = {
        {0, 0, {0}},
        {4.999, 5, {10}},
        {5, 4.999, {1}},
        {10, 10, {22}}, // the upper right corner falls into the extra column and row
        {10, 0, {2}},
        {10.000001, 5, {}},
        {-1e-9, 5, {}},
        {5, 10.5, {}},
        {nan_value, 5, {}},
        {5, nan_value, {}},
        {std::numeric_limits<double>::infinity(), 5, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.query({c.x, c.y}), c.expected) << c.x << ", " << c.y;
}

TEST(SpatialGrid, IllegalStrideIsRefusedAndLeavesTheGrid)
{
    grid g = labelled_grid();
    // Two boxes without width or height, then one NaN at a minimum and one at a maximum.
    const Vyk::grid_bounds bad[] = {{5, 0, 5, 10}, {0, 3, 10, 3}, {nan_value, 0, 10, 10}, {0, 0, 10, nan_value}};
    for (const auto& b : bad) {
        try {
            g.build(b, 2, 2);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "spatial_grid: illegal stride");
        }
    }
    EXPECT_THROW(g.build({0, 0, 10, 10}, 0, 2), std::invalid_argument);
    // The refused builds must leave both the cells and their contents as they were, so the corner
    // cell still holds 22.
    EXPECT_EQ(g.cell_count(), 9u);
    EXPECT_EQ(g.query({10, 10}), std::vector<unsigned>{22});
}

TEST(SpatialGrid, AnIndexInsertedTwiceIsListedTwice)
{
    grid g;
    g.build({0, 0, 10, 10}, 2, 2);
    g.insert(7, {1, 1, 1, 1});
    g.insert(3, {0, 0, 2, 2});
    g.insert(7, {1, 1, 1, 1});
    // A cell keeps insertion order and does not merge repeats. Index 3 went into the block (0,
    // 0)..(2, 2), so it stands between the two 7s in cell (1, 1).
    EXPECT_EQ(g.query({6, 6}), (std::vector<unsigned>{7, 3, 7}));
    EXPECT_EQ(g.query({1, 1}), std::vector<unsigned>{3});
    // The part of a block outside the grid is ignored.
    g.insert(9, {-5, -5, 0, 100});
    // The block is cut to column 0 and rows 0 to 2. The point (1, 9) lies in column 0, row 1, and
    // so finds 9 after the older 3.
    EXPECT_EQ(g.query({1, 9}), (std::vector<unsigned>{3, 9}));
}

class SpatialGridTin : public ::testing::Test
{
protected:
    void SetUp() override { g.build({0, 0, 10, 10}, 2, 2); }

    // Appends three vertices of its own for the triangle, sharing none with earlier ones, and
    // returns the triangle's index.
    std::uint32_t add(Vyk::vertex3d<double, double> a, Vyk::vertex3d<double, double> b, Vyk::vertex3d<double, double> c)
    {
        const auto first = static_cast<std::uint32_t>(tin.vertices.size());
        tin.vertices.insert(tin.vertices.end(), {a, b, c});
        tin.triangles.push_back({first, first + 1, first + 2});
        return static_cast<std::uint32_t>(tin.triangles.size() - 1);
    }

    static void expect_block(const Vyk::cell_block& b, std::int64_t c0, std::int64_t r0, std::int64_t c1,
                             std::int64_t r1)
    {
        EXPECT_FALSE(b.empty());
        EXPECT_EQ(b.first_column, c0);
        EXPECT_EQ(b.first_row, r0);
        EXPECT_EQ(b.last_column, c1);
        EXPECT_EQ(b.last_row, r1);
    }

    Vyk::tin_mesh tin;
    // The grid holds the address of the mesh, so cell_range sees triangles added after SetUp has
    // built the cells.
    grid g{&tin};
};

TEST_F(SpatialGridTin, CellRangeCoversTheTrianglesBox)
{
    expect_block(g.cell_range(add({1, 1, 0}, {2, 1, 0}, {1, 2, 0})), 0, 0, 0, 0);
    // Corners given in any order; the range is ascending.
    expect_block(g.cell_range(add({9, 1, 0}, {1, 6, 0}, {4, 3, 0})), 0, 0, 1, 1);
}

TEST_F(SpatialGridTin, TriangleReachingOutsideGoesOnlyIntoClampedBorderCells)
{
    const auto t = add({8, 8, 0}, {30, 8, 0}, {8, 30, 0});
    // 8 / 5 gives cell 1, and 30 / 5 gives 6, which is clamped to the last cell, 2.
    expect_block(g.cell_range(t), 1, 1, 2, 2);
    g.insert(t, g.cell_range(t));
    EXPECT_EQ(g.query({10, 10}), std::vector<unsigned>{t});
    EXPECT_EQ(g.query({6, 6}), std::vector<unsigned>{t});
    EXPECT_TRUE(g.query({4, 4}).empty());
    // A vertex whose cell number no integer holds is clamped before conversion.
    expect_block(g.cell_range(add({-1e300, 1, 0}, {1e300, 1, 0}, {1, 2, 0})), 0, 0, 2, 0);
}

TEST_F(SpatialGridTin, TrianglesThatCannotBePlacedGoIntoNoCell)
{
    // A box wholly outside must be rejected, not clamped: x = 20 gives column 4, and clamping
    // would file the triangle in border column 2.
    EXPECT_TRUE(g.cell_range(add({20, 1, 0}, {30, 1, 0}, {25, 5, 0})).empty()); // wholly right of the grid
    EXPECT_TRUE(g.cell_range(add({-9, 1, 0}, {-8, 1, 0}, {-8, 5, 0})).empty()); // wholly left of it
    EXPECT_TRUE(g.cell_range(add({1, 1, 0}, {nan_value, 1, 0}, {2, 2, 0})).empty());
    EXPECT_TRUE(g.cell_range(add({1, 1, 0}, {2, nan_value, 0}, {2, 2, 0})).empty());
    EXPECT_TRUE(g.cell_range(99).empty());
    // The triangle exists, but its third corner names a vertex the mesh does not have.
    tin.triangles.push_back({0, 1, 1000});
    EXPECT_TRUE(g.cell_range(static_cast<std::uint32_t>(tin.triangles.size() - 1)).empty());
    grid unbound;
    unbound.build({0, 0, 10, 10}, 2, 2);
    EXPECT_TRUE(unbound.cell_range(0).empty());
}

TEST(SpatialGrid, NegativeOriginFloorsToTheLowerCell)
{
    Vyk::tin_mesh tin;
    tin.vertices = {{{-7.5, -2.5}, 0}, {{-6, -2.5}, 0}, {{-6, -1}, 0}};
    tin.triangles = {{0, 1, 2}};
    grid g(&tin);
    g.build({-10, -10, 10, 10}, 4, 4);
    // The step is 20 / 4 = 5. In x, (-7.5 + 10) / 5 = 0.5 and (-6 + 10) / 5 = 0.8 give column 0;
    // in y, 1.5 and 1.8 give row 1.
    const auto block = g.cell_range(0);
    EXPECT_EQ(block.first_column, 0);
    EXPECT_EQ(block.last_column, 0);
    EXPECT_EQ(block.first_row, 1);
    EXPECT_EQ(block.last_row, 1);
    g.insert(0, block);
    EXPECT_EQ(g.query({-9, -9 + 5}), std::vector<unsigned>{0});
}

} // namespace spatial_grid_test
