// The projection item of a projected system: what operation it builds, the
// names its endpoints carry, and how copies hold the projection and grid.
#include "geo2/transforms/projections/projection.h"
#include "geo2/transforms/projections/projection_operation.h"
#include "geo2/transforms/projections/transverse_mercator.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

namespace Vyk::geo2::projection_tests {

// Covers the projection item, which holds a map projection and an optional correction grid and
// builds an operation from them on request. The projection supplies the names of the endpoints
// through its ellipsoid, and a usable grid becomes the follow-on of the operation. The item holds
// its own copies of what it is given by pointer, so most checks compare addresses to show that
// nothing is shared.
constexpr double kDeg = std::numbers::pi / 180.0;

transverse_mercator Utm31()
{
    return transverse_mercator(datum_ellipsoid::wgs_84(), {3.0 * kDeg, 0.0}, {500000.0, 0.0}, 0.9996);
}

// A projected-coordinate grid naming no file: its operation exists but
// holds no shifts.
shift_grid FilelessGrid()
{
    return shift_projected();
}

TEST(Projection, KindFollowsTheMapProjection)
{
    projection item("UTM zone 31N");
    // With no projection held the kind is 0 and there is nothing to build, so callers must be
    // ready for a null operation.
    EXPECT_EQ(item.operation_kind(), 0);
    EXPECT_EQ(item.create_operation(), nullptr);
    const transverse_mercator utm = Utm31();
    item.set_map_projection(&utm);
    EXPECT_EQ(item.operation_kind(), 8);
    ASSERT_NE(item.held_map_projection(), nullptr);
    // The pointer overload stores a copy, so the address differs and the caller's object need not
    // outlive the item.
    EXPECT_NE(item.held_map_projection(), static_cast<const transform*>(&utm));
    item.clear();
    EXPECT_EQ(item.operation_kind(), 0);
    // The overload taking ownership accepts a reverse projection too, and the kind is 8 for either
    // direction.
    item.set_map_projection(std::make_unique<reverse_transverse_mercator>(utm));
    EXPECT_EQ(item.operation_kind(), 8);
    item.set_map_projection();
    EXPECT_EQ(item.held_map_projection(), nullptr);
}

TEST(Projection, OperationEndpointsCarryTheEllipsoidName)
{
    projection item;
    const transverse_mercator utm = Utm31();
    item.set_map_projection(&utm);
    const std::unique_ptr<operation> plain = item.create_operation();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->kind, 8);
    // The item has no name here; "WGS 84" comes from the ellipsoid of the projection.
    EXPECT_EQ(plain->source.crs_name, "WGS 84");
    EXPECT_EQ(plain->target.crs_name, "WGS 84");
    // The cast to a reference throws if the operation is of another type, so it checks the type as
    // well.
    EXPECT_EQ(dynamic_cast<projection_operation&>(*plain).follow_on(), nullptr);

    const shift_grid grid = FilelessGrid();
    item.set_correction_grid(&grid);
    const std::unique_ptr<operation> with_grid = item.create_operation();
    auto& op = dynamic_cast<projection_operation&>(*with_grid);
    ASSERT_NE(op.follow_on(), nullptr);
    EXPECT_EQ(op.follow_on()->source.crs_name, "WGS 84");
    EXPECT_EQ(op.follow_on()->target.crs_name, "WGS 84");
    EXPECT_EQ(op.target.crs_name, "WGS 84");
}

TEST(Projection, GridWithoutOperationGivesNoFollowOn)
{
    projection item;
    const transverse_mercator utm = Utm31();
    item.set_map_projection(&utm);
    shift_grid flagless;
    // A mask of 0 makes the grid yield no operation. The item still keeps the grid, but the
    // operation is built without a follow-on instead of failing.
    flagless.value_mask = 0;
    item.set_correction_grid(&flagless);
    const std::unique_ptr<operation> made = item.create_operation();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(dynamic_cast<projection_operation&>(*made).follow_on(), nullptr);
    EXPECT_NE(item.correction_grid(), nullptr);
}

TEST(Projection, CopiesAreIndependent)
{
    projection source("Grid system");
    const transverse_mercator utm = Utm31();
    source.set_map_projection(&utm);
    const shift_grid grid = FilelessGrid();
    source.set_correction_grid(&grid);

    projection copy(source);
    EXPECT_EQ(copy.name(), "Grid system");
    ASSERT_NE(copy.correction_grid(), nullptr);
    EXPECT_NE(copy.correction_grid(), source.correction_grid());
    // Clearing the grid in the copy must leave the source untouched, which would fail if the two
    // shared one object.
    copy.clear_correction_grid();
    EXPECT_EQ(copy.correction_grid(), nullptr);
    EXPECT_NE(source.correction_grid(), nullptr);

    projection assigned;
    assigned = source;
    EXPECT_NE(assigned.held_map_projection(), source.held_map_projection());
    EXPECT_EQ(assigned.held_map_projection()->type(), typeid(transverse_mercator));

    // The alias turns the assignment below into a self-assignment. The held pointer must survive
    // unchanged, so the projection may be neither released nor cloned again.
    projection& self = source;
    transform* held = source.held_map_projection();
    source = self;
    EXPECT_EQ(source.held_map_projection(), held);
    EXPECT_NE(source.correction_grid(), nullptr);

    projection moved(std::move(assigned));
    EXPECT_NE(moved.held_map_projection(), nullptr);
    projection other("Other");
    other = std::move(moved);
    EXPECT_EQ(other.name(), "Grid system");
    EXPECT_NE(other.held_map_projection(), nullptr);
    // Move assignment exchanges the contents: the moved-from item ends up with the old name and
    // the empty projection of the target, not with a cleared state.
    EXPECT_EQ(moved.name(), "Other");
    EXPECT_EQ(moved.held_map_projection(), nullptr);
}

TEST(Projection, DefaultsOfTheItem)
{
    projection item;
    EXPECT_EQ(item.name(), "");
    EXPECT_EQ(item.status(), 0);
    // The qualified name picks the authority of this base class; its code is -1 until one is set.
    EXPECT_EQ(item.authorized_status_item::authority().code(), -1);
    item.reset_area();
    EXPECT_EQ(item.area().name(), "World");
}

} // namespace Vyk::geo2::projection_tests
