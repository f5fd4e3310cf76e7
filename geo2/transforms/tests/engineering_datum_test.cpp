/*
 * Checks the operation that takes projected positions into a site's local engineering grid and
 * back, and the datum that owns such a grid and builds the operation. A position's kind travels
 * with its coordinates: forward sets the engineering bit and inverse clears it, with or without a
 * grid. The datum tests follow the grid pointer: a copy gets a grid of its own, a move hands the
 * same one over, and a release leaves none. Many cases share one small site whose results can be
 * worked out by hand.
 */
#include "geo2/transforms/engineering_datum.h"
#include "geo2/transforms/engineering_datum_operation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Vyk::geo2 {

namespace engineering_datum_test_detail {

// The kinds are sets of bits. 4116 with the engineering bit 0x8 added is 4124, which is not 4120,
// so a forward result does not equal kEngineering.
constexpr std::uint16_t kProjected = coordinate_kind::projected_3d;     // 4116
constexpr std::uint16_t kEngineering = coordinate_kind::engineering_3d; // 4120

// Local (0, 0) and (0, 100) are tied to global (1000, 2000) and (1100, 2000). Both lines are 100
// long, so the scale is 1, and local y runs along global x, a quarter turn.
engineering_grid two_point_site()
{
    return engineering_grid({0, 0, 0}, {0, 100, 0}, {1000, 2000, 0}, {1100, 2000, 0});
}

position_item at(std::uint16_t kind, const point3& p)
{
    position_item item(std::string(), kind);
    item.set_point(p);
    return item;
}

} // namespace engineering_datum_test_detail

TEST(engineering_datum_operation_test, WithoutGridCopiesAndMarksTheTargetEngineering)
{
    using namespace engineering_datum_test_detail;
    // No grid is passed, so coordinates must come through unchanged and just the kind may differ.
    engineering_datum_operation op;
    EXPECT_EQ(op.kind, operation_kind_code::engineering_datum);
    EXPECT_EQ(op.source.kind, kProjected);
    EXPECT_EQ(op.target.kind, kEngineering);
    const position_item& out = op.forward(at(kProjected, {1, 2, 3}));
    EXPECT_EQ(out.point().x, 1.0);
    EXPECT_EQ(out.point().y, 2.0);
    EXPECT_EQ(out.point().z, 3.0);
    EXPECT_EQ(out.kind, kProjected | coordinate_kind::engineering);
    EXPECT_TRUE(out.has_value());
    // The kind the forward gave, less the engineering bit.
    const position_item& back = op.inverse(at(kProjected | coordinate_kind::engineering, {4, 5, 6}));
    EXPECT_EQ(back.point().x, 4.0);
    EXPECT_EQ(back.kind, kProjected);
    // Inverse clears the one bit and does not restore a fixed projected kind: 4120 becomes 4112,
    // not 4116.
    EXPECT_EQ(op.inverse(at(kEngineering, {4, 5, 6})).kind, kEngineering & ~coordinate_kind::engineering);
}

TEST(engineering_datum_operation_test, TwoPointGridForwardAndInverse)
{
    using namespace engineering_datum_test_detail;
    const engineering_grid site = two_point_site();
    engineering_datum_operation op(&site);
    // This is the site's second global point, so it must land on the second local point, (0, 100).
    const position_item& out = op.forward(at(kProjected, {1100, 2000, 0}));
    EXPECT_NEAR(out.x, 0.0, 1e-9);
    EXPECT_NEAR(out.y, 100.0, 1e-9);
    EXPECT_NEAR(out.z, 0.0, 1e-9);
    EXPECT_EQ(out.kind, kProjected + 0x8);

    // Taken by value because out is a reference to a result handed out by the same operation that
    // is about to run again.
    const position_item local = out; // the forward's result goes back
    const position_item& back = op.inverse(local);
    EXPECT_NEAR(back.x, 1100.0, 1e-9);
    EXPECT_NEAR(back.y, 2000.0, 1e-9);
    EXPECT_EQ(back.kind, kProjected);

    const std::unique_ptr<operation> copy = op.clone();
    // The clone must carry the grid too. A point 100 along global y from the first one gets local
    // x = -100, which pins down the direction of the rotation.
    EXPECT_NEAR(copy->forward(at(kProjected, {1000, 2100, 0})).x, -100.0, 1e-9);
}

TEST(engineering_datum_operation_test, EndpointsTakeTheUnitOfThePosition)
{
    using namespace engineering_datum_test_detail;
    const engineering_grid site = two_point_site();
    engineering_datum_operation op(&site);
    const std::uint16_t feet =
        coordinate_kind::projected | coordinate_kind::ellipsoidal_height | coordinate_kind::us_survey_feet;
    // Called for its side effect: the endpoints start with metre kinds and take over the unit bits
    // of the position they are given.
    op.forward(at(feet, {1100, 2000, 0}));
    EXPECT_EQ(op.source.kind, feet);
    EXPECT_EQ(op.target.kind, feet | coordinate_kind::engineering);
    EXPECT_EQ(op.source.tolerance, 0.0001);
    EXPECT_EQ(op.target.tolerance, 0.0001);
}

TEST(engineering_datum_operation_test, RejectsAProjectedPositionThatIsAlreadyEngineering)
{
    using namespace engineering_datum_test_detail;
    const engineering_grid site = two_point_site();
    engineering_datum_operation op(&site);
    EXPECT_FALSE(op.accepts_source(at(kEngineering, {1, 2, 3})));
    EXPECT_TRUE(op.accepts_source(at(kProjected, {1, 2, 3})));
    // With this mode a refused input must end in a geo_error, and the policy keeps the message for
    // reading after the throw.
    op.input_policy.set_mode(3);
    try {
        op.forward(at(kEngineering, {1100, 2000, 0}));
        // Reached when nothing was thrown. FAIL returns from the test, so the handler below does
        // not hide it.
        FAIL() << "no geo_error";
    } catch (const geo_error&) {
        EXPECT_NE(op.input_policy.message().find("operation_engineering_datum"), std::string::npos)
            << op.input_policy.message();
    }
}

TEST(engineering_datum_test, KeepsOnlyEngineeringGrids)
{
    engineering_datum datum("Site");
    local_grid plain({0, 0, 0}, 2.0, 0.1);
    // A local_grid that is not an engineering_grid is dropped without an error, so callers have to
    // ask has_local_grid() afterwards.
    datum.set_local_grid_copy(&plain);
    EXPECT_FALSE(datum.has_local_grid());
    const engineering_grid site = engineering_datum_test_detail::two_point_site();
    datum.set_local_grid_copy(&site);
    ASSERT_TRUE(datum.has_local_grid());
    EXPECT_NE(datum.local_grid(), &site);
    EXPECT_EQ(datum.unit().name(), "meter");
    EXPECT_TRUE(datum.chain_after_vertical);
    datum.release_local_grid();
    EXPECT_FALSE(datum.has_local_grid());
}

TEST(engineering_datum_test, OnePointInFeetCreatesTheGridInMetres)
{
    engineering_datum datum;
    // Lengths are converted on the way in, so 100 ft is stored as 30.48 m, while scales and
    // rotation have no length unit and stay as given. The datum still reports the foot as its
    // unit.
    datum.define_by_one_point({100, 200, 10}, {1000, 2000, 0}, {1, 1, 1}, {0.9996, 0.9996, 1}, 0.0, 0.1,
                              unit_of_measure::foot());
    ASSERT_TRUE(datum.has_local_grid());
    EXPECT_EQ(datum.unit().name(), unit_of_measure::foot().name());
    const engineering_grid& grid = *datum.local_grid();
    EXPECT_DOUBLE_EQ(grid.local_point().x, 100 * 0.3048);
    EXPECT_DOUBLE_EQ(grid.local_point().z, 10 * 0.3048);
    EXPECT_DOUBLE_EQ(grid.global_point().y, 2000 * 0.3048);
    EXPECT_DOUBLE_EQ(grid.global_scale().x, 0.9996);
    EXPECT_DOUBLE_EQ(grid.rotation(), 0.1);

    engineering_datum two;
    two.define_by_two_points({0, 0, 0}, {0, 100, 0}, {1000, 2000, 0}, {1100, 2000, 0}, unit_of_measure::foot());
    EXPECT_DOUBLE_EQ(two.local_grid()->global_target_point().x, 1100 * 0.3048);
    EXPECT_EQ(two.local_grid()->method_code(), local_grid_method::two_points);
}

TEST(engineering_datum_test, CopiesAndMoves)
{
    const engineering_grid site = engineering_datum_test_detail::two_point_site();
    auto source = std::make_unique<engineering_datum>("Site", &site);
    // Both values differ from what a new datum has, so the checks below can tell a copied member
    // from a default one.
    source->related_identities[0].set_name("source relation");
    source->chain_after_vertical = false;

    {
        engineering_datum copy(*source);
        ASSERT_TRUE(copy.has_local_grid());
        EXPECT_NE(copy.local_grid(), source->local_grid());
        EXPECT_EQ(copy.name(), "Site");
        EXPECT_FALSE(copy.chain_after_vertical);
        EXPECT_TRUE(copy.related_identities[0].name().empty());
    } // the copy's grid goes; the source's stays
    ASSERT_TRUE(source->has_local_grid());
    // The quarter turn that two_point_site() implies, read after the copy is destroyed to show
    // that its grid was separate.
    EXPECT_NEAR(source->local_grid()->rotation(), 1.5707963267948966, 1e-15);

    engineering_datum target("Other");
    target.related_identities[1].set_name("kept");
    // Assignment replaces the name and the grid but leaves the target's related identities alone:
    // slot 1 keeps its text and slot 0 stays empty.
    target = *source;
    EXPECT_EQ(target.name(), "Site");
    EXPECT_EQ(target.related_identities[1].name(), "kept");
    EXPECT_TRUE(target.related_identities[0].name().empty());
    EXPECT_NE(target.local_grid(), source->local_grid());

    engineering_datum other("Bare");
    // The address is noted before the move, so the checks can prove that the grid object itself
    // changed hands.
    const engineering_grid* held = source->local_grid();
    other = std::move(*source);
    EXPECT_EQ(other.local_grid(), held);
    EXPECT_FALSE(source->has_local_grid());
    // A moved-from datum goes back to true, the value a new one has, while the false it held moves
    // to the receiver.
    EXPECT_TRUE(source->chain_after_vertical);
    EXPECT_FALSE(other.chain_after_vertical);

    engineering_datum moved(std::move(other));
    EXPECT_EQ(moved.local_grid(), held);
    EXPECT_FALSE(other.has_local_grid());
}

TEST(engineering_datum_test, CreatesAnEngineeringOperationWithOrWithoutGrid)
{
    engineering_datum bare;
    EXPECT_EQ(bare.operation_kind(), 3);
    // A missing grid is no failure here: the caller still gets an operation of the engineering
    // kind and owns it.
    const std::unique_ptr<operation> none = bare.create_operation();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->kind, operation_kind_code::engineering_datum);

    const engineering_grid site = engineering_datum_test_detail::two_point_site();
    engineering_datum datum(site);
    EXPECT_EQ(datum.name(), "Engineering Grid");
    // Unlike create_operation(), this returns a plain pointer, which the test does not delete.
    const operation* built = datum.build_operation();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->kind, operation_kind_code::engineering_datum);
    const auto* op = dynamic_cast<const engineering_datum_operation*>(built);
    // The cast gives null for another class, so op is tested before it is used.
    ASSERT_TRUE(op && op->forward_transform());
    EXPECT_EQ(op->inverse_transform()->tag(), make_tag("reng"));
}

} // namespace Vyk::geo2
