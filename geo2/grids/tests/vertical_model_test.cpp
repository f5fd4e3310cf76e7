/*
 * Checks a fixed height offset as a model and the identity rules it shares with other vertical
 * models. An offset is kept in metres, and the operation built from it shifts z by the negated
 * value. Equality needs a matching identity, by index or by name and kind, as well as offsets that
 * agree within a small tolerance.
 */
#include "geo2/grids/vertical_model.h"

#include "geo2/grids/fixed_shift_operation.h"
#include "geo2/grids/geo_settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vyk::geo2 {
namespace {

TEST(FixedVerticalOffset, OffsetInFeetIsStoredInMetresAndShiftsDown)
{
    const unit_of_measure foot(0.3048, unit_kind_length);
    fixed_vertical_offset model(1.5, foot, "H", 4);
    // 1.5 ft times 0.3048 is 0.4572 m; the operation below carries -0.4572 in z and leaves x and y
    // alone.
    EXPECT_NEAR(model.offset, 0.4572, 1e-12);
    EXPECT_EQ(model.model_kind(), model_kind_fixed_height_offset);
    EXPECT_EQ(model.operation_kind(), operation_kind_code::fixed_shift);
    auto* op = dynamic_cast<fixed_shift_operation*>(model.build_operation());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->shift.x, 0.0);
    EXPECT_EQ(op->shift.y, 0.0);
    EXPECT_NEAR(op->shift.z, -0.4572, 1e-12);
    EXPECT_EQ(op->source.crs_id, 4);
    EXPECT_EQ(op->target.crs_name, "H");
}

TEST(FixedVerticalOffset, UndefinedOffsetMakesNoOperation)
{
    fixed_vertical_offset model;
    // A default model has no offset, so it reports kind 0, builds nothing, and does not equal
    // another undefined one.
    EXPECT_FALSE(model.is_defined());
    EXPECT_EQ(model.operation_kind(), 0);
    EXPECT_EQ(model.build_operation(), nullptr);
    EXPECT_FALSE(model.equals(fixed_vertical_offset()));
}

TEST(FixedVerticalOffset, EqualWithinATenthOfAMillimetre)
{
    const fixed_vertical_offset a(1.0, "H", 2);
    // The tolerance lies between the two differences: 0.00009 m passes, 0.0002 m does not.
    EXPECT_TRUE(a.equals(fixed_vertical_offset(1.00009, "H", 2)));
    EXPECT_FALSE(a.equals(fixed_vertical_offset(1.0002, "H", 2)));
}

TEST(VerticalModel, IdentityRules)
{
    // Index -1 and no names: never equal.
    EXPECT_FALSE(fixed_vertical_offset(1.0, "", -1).equals(fixed_vertical_offset(1.0, "", -1)));
    // Same non-empty name, kinds agree.
    fixed_vertical_offset a(1.0, "N", -1);
    EXPECT_TRUE(a.equals(fixed_vertical_offset(1.0, "N", -1)));
    fixed_vertical_offset other_kind(1.0, "N", -1);
    other_kind.set_model_kind(model_kind_geoid, false);
    // The shared name is not enough once the model kinds differ.
    EXPECT_FALSE(a.equal_identity(other_kind));
    // Same index other than -1.
    EXPECT_TRUE(fixed_vertical_offset(1.0, "X", 7).equal_identity(fixed_vertical_offset(2.0, "Y", 7)));
}

TEST(VerticalModel, MethodAuthorityFallsBackToEpsgZero)
{
    fixed_vertical_offset model(1.0, "H", 1);
    EXPECT_EQ(model.method_authority().name(), "EPSG");
    EXPECT_EQ(model.method_authority().code(), 0);
    EXPECT_EQ(model.method_name(), "");
}

TEST(VerticalModel, CloneKeepsIdentityAndOffsetButNoOperation)
{
    fixed_vertical_offset model(2.5, "H", 3);
    // Built before cloning, so the null operation in the copy shows that clone leaves it behind.
    model.build_operation();
    auto copy = model.clone();
    EXPECT_TRUE(copy->equals(model));
    EXPECT_EQ(copy->held_operation(), nullptr);
    EXPECT_EQ(copy->display_name(), "H");
    // Resetting the offset also takes away the identity index and the model kind.
    model.reset_offset();
    EXPECT_EQ(model.identity_index(), -1);
    EXPECT_EQ(model.model_kind(), 0);
}

TEST(FixedVerticalOffset, AccuracyZeroGivesTheDefaultAccuracy)
{
    // The default is a global that other tests may read, so it is put back at the end. EXPECT
    // checks carry on after a failure, which lets the last line run.
    const double saved = grid_default_accuracy_m;
    grid_default_accuracy_m = 0.1;
    fixed_vertical_offset model(1.0, "H", 1);
    model.set_accuracy(0.0);
    EXPECT_DOUBLE_EQ(model.accuracy_m(), 0.1);
    model.set_accuracy(0.3048);
    EXPECT_DOUBLE_EQ(model.accuracy_in(unit_of_measure(0.3048, unit_kind_length)), 1.0);
    grid_default_accuracy_m = saved;
}

} // namespace
} // namespace Vyk::geo2
