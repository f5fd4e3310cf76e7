/*
 * Checks an operation that adds a constant offset to a position: forward adds it, inverse
 * subtracts it, and released operations and their clones change nothing. Positions are matched to
 * the operation's source or target reference system by name or id, and the lookups use the same
 * identities.
 */
#include "geo2/grids/fixed_shift_operation.h"

#include <gtest/gtest.h>

namespace Vyk::geo2 {
namespace {

TEST(FixedShiftOperation, ShiftsPositionsOfAnyKindWithItsCrsId)
{
    // A single name and id is given for the operation; the input below has an empty name and is
    // accepted by its id 7.
    fixed_shift_operation op({1.0, 2.0, -0.5}, "H", 7);
    for (std::uint16_t kind : {std::uint16_t{0x0112}, std::uint16_t{0x1014}, std::uint16_t{0x1010}})
    {
        SCOPED_TRACE(kind);
        const position_item in("", 7, kind, {10.0, 20.0, 30.0});
        const position_item& out = op.forward(in);
        EXPECT_DOUBLE_EQ(out.x, 11.0);
        EXPECT_DOUBLE_EQ(out.y, 22.0);
        EXPECT_DOUBLE_EQ(out.z, 29.5);
        EXPECT_EQ(out.value_flags & 0xF, 0xF);
    }
}

TEST(FixedShiftOperation, ForwardThenInverseReturnsTheInput)
{
    fixed_shift_operation op({0.1, -0.2, 0.4572}, "A", "B", 3, 4);
    const position_item in("A", 3, 0x1014, {1234.5, -987.25, 12.125});
    const point3 shifted = op.forward(in).point();
    // The way back starts in the target system, so the shifted point must be labelled B with id 4.
    const position_item back_in("B", 4, 0x1014, shifted);
    const point3 back = op.inverse(back_in).point();
    // Adding and then subtracting 0.1 can round, hence a tolerance rather than equality.
    EXPECT_NEAR(back.x, in.x, 1e-12);
    EXPECT_NEAR(back.y, in.y, 1e-12);
    EXPECT_NEAR(back.z, in.z, 1e-12);
}

TEST(FixedShiftOperation, ReleasedOperationIsAnIdentity)
{
    fixed_shift_operation op({5.0, 5.0, 5.0}, "H", 1);
    op.release();
    const position_item in("H", 1, 0x1010, {1.0, 2.0, 3.0});
    const point3 out = op.forward(in).point();
    EXPECT_EQ(out.x, 1.0);
    EXPECT_EQ(out.y, 2.0);
    EXPECT_EQ(out.z, 3.0);
    auto copy = op.clone();
    // The copy is made after the release, so it must be an identity as well.
    EXPECT_EQ(copy->inverse(in).point().z, 3.0);
}

TEST(FixedShiftOperation, LookupsAnswerTheFixedShiftKindOnly)
{
    fixed_shift_operation op({0, 0, 1}, "A", "B", 3, 4);
    EXPECT_EQ(op.find_by_name(operation_kind_code::fixed_shift, 0x1234, "A"), &op);
    EXPECT_EQ(op.find_by_name(operation_kind_code::fixed_shift, 0, "B"), &op);
    EXPECT_EQ(op.find_by_name(operation_kind_code::fixed_shift, 0, "C"), nullptr);
    // The name A would match, but the kind does not, and both are required.
    EXPECT_EQ(op.find_by_name(operation_kind_code::grid_height, 0, "A"), nullptr);
    EXPECT_EQ(op.find_by_id(operation_kind_code::fixed_shift, 0x0001, 4), &op);
    EXPECT_EQ(op.match_kind_and_crs(operation_kind_code::fixed_shift, 3), &op);
    EXPECT_EQ(op.match_kind_and_crs(operation_kind_code::fixed_shift, 5), nullptr);
}

TEST(FixedShiftOperation, OtherCrsGoesThroughTheInputPolicy)
{
    fixed_shift_operation op({0, 0, 1}, "H", 1);
    op.input_policy = error_policy(3);
    // Neither the name nor the id fits the operation, and with this policy forward throws.
    const position_item in("X", 2, 0x1010, {1.0, 2.0, 3.0});
    EXPECT_THROW(op.forward(in), geo_error);
}

} // namespace
} // namespace Vyk::geo2
