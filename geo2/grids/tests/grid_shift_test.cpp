/*
 * Checks the shifts themselves, below the level of operations: which box or grid covers a point,
 * how nested and listed shifts are searched, and what a grid does with a point. A grid shift is
 * filled from a loader or by hand; prepare then decides whether it takes a point and may move that
 * point onto the edge, and apply subtracts the interpolated value.
 */
#include "geo2/grids/grid_shift.h"
#include "geo2/grids/transform_list.h"
#include "geo2/grids/tests/grid_loader_fixture.h"
#include "geo2/grids/tests/grid_shift_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vyk::geo2::test {

TEST(BoundedShift, ContainsMovesAngularPositionsByOneTurn)
{
    const double turn = 6.283185307179586;
    const box_shift angular("a", 0.1, 0.0, 0.2, 1.0, 0x0112);
    const box_shift metric("m", 0.1, 0.0, 0.2, 1.0, 0x1014);
    // 0.15 lies inside both boxes, but one turn away only the shift with the angular kind may
    // still accept it.
    for (const double x : {0.15 + turn, 0.15 - turn}) {
        EXPECT_TRUE(angular.contains({x, 0.5, 0.0})) << x;
        EXPECT_FALSE(metric.contains({x, 0.5, 0.0})) << x;
    }
    // The edge belongs to the box for contains but not for contains_strictly, and the tree search
    // below depends on that difference.
    EXPECT_TRUE(angular.contains({0.2, 0.5, 0.0}));
    EXPECT_FALSE(angular.contains_strictly({0.2, 0.5, 0.0}));
    EXPECT_FALSE(angular.contains({NAN, 0.5, 0.0}));
    EXPECT_EQ(angular.tag(), 0x62647374u);
}

TEST(BoundedShift, TreeOfChildren)
{
    box_shift parent("parent", 0.0, 0.0, 10.0, 10.0);
    box_shift child("child", 5.0, 5.0, 8.0, 8.0);
    child.add_child(box_shift("grandchild", 6.0, 6.0, 7.0, 7.0));
    parent.add_child(child);
    // x = 5.0 is on the child's west edge, so the search stays with the parent: it goes down only
    // into a child that strictly contains the point.
    EXPECT_EQ(parent.find_deepest({5.0, 6.0, 0.0}), &parent);
    EXPECT_EQ(parent.find_deepest({5.5, 5.5, 0.0})->name(), "child");
    EXPECT_EQ(parent.find_deepest({6.5, 6.5, 0.0})->name(), "grandchild");
    EXPECT_EQ(parent.find_deepest({11.0, 6.0, 0.0}), nullptr);

    // A name already used by the parent or deeper in the tree is not added again, so (1.5, 1.5)
    // still ends at the parent.
    parent.add_child(box_shift("parent", 1.0, 1.0, 2.0, 2.0));
    parent.add_child(box_shift("grandchild", 1.0, 1.0, 2.0, 2.0));
    EXPECT_EQ(parent.children().size(), 1u);
    EXPECT_EQ(parent.find_deepest({1.5, 1.5, 0.0}), &parent);
}

TEST(TransformList, CoveringShift)
{
    transform_list one;
    box_shift far("far", 10.0, 10.0, 11.0, 11.0);
    // With prepare_result set, a list of one returns its shift although (0, 0) is far outside the
    // box.
    far.prepare_result = true;
    one.add_clone(far);
    ASSERT_NE(one.find_covering({0.0, 0.0, 0.0}), nullptr);
    EXPECT_EQ(one.find_covering({0.0, 0.0, 0.0})->name(), "far");

    transform_list two;
    two.add_clone(box_shift("first", 0.0, 0.0, 1.0, 1.0));
    two.add_clone(box_shift("second", 0.5, 0.0, 2.0, 1.0));
    // x = 1.0 is on the edge of first and inside second, and second wins although it was added
    // later.
    EXPECT_EQ(two.find_covering({1.0, 0.5, 0.0})->name(), "second");
    EXPECT_EQ(two.find_covering({0.25, 0.5, 0.0})->name(), "first");
    EXPECT_EQ(two.find_covering({5.0, 0.5, 0.0}), nullptr);

    grid_interpolate<offset_height<double>, throw_exception> g;
    two.add_clone(offset_grid<decltype(g)>());
    // The third entry counts in the size, yet at() gives null for it just as for an index past the
    // end.
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two.at(2), nullptr);
    EXPECT_EQ(two.at(7), nullptr);
    EXPECT_EQ(two.find_named("second")->name(), "second");
    EXPECT_EQ(two.find_named(""), nullptr);
    EXPECT_EQ(two.find_named("none"), nullptr);

    // The new shift becomes a child of first, so the list does not grow, but the search still
    // reaches it.
    two.add_under(box_shift("inner", 0.5, 0.25, 0.75, 0.75), "first");
    EXPECT_EQ(two.size(), 3u);
    EXPECT_EQ(two.find_covering({0.6, 0.5, 0.0})->name(), "inner");
}

class grid_shift_test : public grid_loader_fixture
{
protected:
    // 11 x 6 nodes on (0..10, 0..5) in metres; values i + 10 j.
    grid_height_shift unit_grid()
    {
        grid_lattice lattice;
        lattice.columns = 11;
        lattice.rows = 6;
        lattice.x_min = lattice.y_min = 0.0;
        lattice.x_step = lattice.y_step = 1.0;
        // The values are linear in i and j, so bilinear interpolation gives x + 10 y at any point
        // of the grid.
        const auto file = grid_file("unit.gtx", gtx_of(lattice, [](int i, int j) { return float(i + 10 * j); }));
        auto loader = make_loader("gtx", file, height_kind);
        return grid_height_shift(*loader);
    }
};

TEST_F(grid_shift_test, SnapsWithinTheBoundaryTolerance)
{
    auto shift = unit_grid();
    // One hundredth of a step outside is accepted and prepare moves the caller's point onto the
    // edge; 0.011 is refused.
    point3 p{-0.01, 2.0, 0.0};
    ASSERT_TRUE(shift.prepare(p));
    EXPECT_EQ(p.x, 0.0);
    point3 q{-0.011, 2.0, 0.0};
    EXPECT_FALSE(shift.prepare(q));
    EXPECT_EQ(shift.column_count, 11u);
    EXPECT_EQ(shift.row_count, 6u);
    // 2.5 + 10 * 1.5 = 17.5.
    EXPECT_DOUBLE_EQ(shift.apply({2.5, 1.5, 100.0}).z, 100.0 - 17.5);
    EXPECT_EQ(shift.tag(), 0x67687374u);
}

TEST_F(grid_shift_test, GeometryAndFill)
{
    auto shift = unit_grid();
    // A step this small would need about 1e18 nodes, and the next range runs backwards; both give
    // 0.
    EXPECT_EQ(shift.axis_nodes({0.0, 10.0, 1e-17, 0.0}), 0u);
    EXPECT_EQ(shift.axis_nodes({10.0, 0.0, 1.0, 0.0}), 0u);
    shift.set_geometry({0.0, 2.0, 1.0, 0.01}, {0.0, 1.0, 1.0, 0.01}, false);
    ASSERT_EQ(shift.column_count, 3u);
    ASSERT_EQ(shift.row_count, 2u);
    shift.null_value = {-5.0};
    // Four values for 3 * 2 nodes, filled row by row: the fourth lands at (0, 1), and the last two
    // nodes take null_value, which must be set beforehand.
    shift.fill_from({1.0, 2.0, 3.0, 4.0});
    EXPECT_EQ(shift.grid_values().at(0, 1).value, 4.0);
    EXPECT_EQ(shift.grid_values().at(1, 1).value, -5.0);
    EXPECT_EQ(shift.grid_values().at(2, 1).value, -5.0);

    grid_position_shift positions{grid_2d_loader()};
    positions.set_geometry({0.0, 1.0, 1.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, false);
    positions.null_value = {9.0, 9.0};
    // The second node has an x but no y, so its x becomes the null value too and the 2.0 is
    // dropped.
    positions.fill_from({1.0, 2.0}, {3.0});
    EXPECT_EQ(positions.grid_values().at(0, 0).y, 3.0);
    EXPECT_EQ(positions.grid_values().at(1, 0).x, 9.0);
    EXPECT_EQ(positions.tag(), 0x67707374u);
}

TEST_F(grid_shift_test, CopiesShareTheInterpolator)
{
    auto shift = unit_grid();
    point3 p{3.0, 3.0, 0.0};
    ASSERT_TRUE(shift.prepare(p));
    auto copy = shift.clone();
    auto* height = dynamic_cast<grid_height_shift*>(copy.get());
    ASSERT_NE(height, nullptr);
    // Both shifts use one set of node values, so a change through either shows in the other, while
    // the loaders are separate.
    EXPECT_EQ(&height->grid_values(), &shift.grid_values());
    EXPECT_NE(height->loader(), shift.loader());
    ASSERT_TRUE(height->prepare(p));
    EXPECT_DOUBLE_EQ(height->apply({3.5, 3.0, 0.0}).z, -33.5);
}

} // namespace Vyk::geo2::test
