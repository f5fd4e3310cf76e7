/*
 * Checks how an operation with a list of height models turns ellipsoidal heights into
 * gravity-related ones and back. Models are handed over as raw pointers, so the tests keep them as
 * locals that live as long as the calls that use them. The forward direction lowers the height by
 * the geoid value and adds the offset's own shift; inverse undoes both. A failure shows as flag
 * 0x0200 with the input height kept, or as an exception when the input policy asks for one.
 */
#include "geo2/grids/vertical_datum_operation.h"

#include "geo2/grids/fixed_shift_operation.h"
#include "geo2/grids/grid_shift_operation.h"
#include "geo2/grids/tests/grid_loader_fixture.h"
#include "geo2/grids/tests/grid_shift_test_support.h"
#include "geo2/operations/tests/operation_test_doubles.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Vyk::geo2::test {

namespace vertical_datum_operation_test_detail {

constexpr std::int32_t crs = 5;
constexpr std::uint16_t ellipsoidal = 0x1014;
constexpr std::uint16_t gravity = 0x1024;

position_item at(double e, double n, double z, std::uint16_t kind = ellipsoidal)
{
    return position_item("", crs, kind, {e, n, z});
}

// A model whose computation throws.
class throwing_operation : public test_doubles::offset_operation
{
public:
    // Carries the same CRS id on both endpoints as the operation under test, so the failure comes
    // from forward throwing and not from a CRS mismatch.
    throwing_operation() : offset_operation(operation_kind_code::fixed_shift, {crs, 0xFFFF}, {crs, 0xFFFF}, {}) {}
    const position_item& forward(const position_item&) override { throw std::runtime_error("model broke"); }
};

} // namespace vertical_datum_operation_test_detail

class vertical_datum_operation_test : public grid_loader_fixture
{
protected:
    // A metre lattice of constant N = 30 over east 1000..1070, north 2000..2050.
    std::unique_ptr<grid_height_operation> geoid()
    {
        grid_lattice g;
        g.columns = 8;
        g.rows = 6;
        g.x_min = 1000.0;
        g.y_min = 2000.0;
        g.x_step = 10.0;
        g.y_step = 10.0;
        // With one value at all nodes the interpolated height is 30 wherever a point falls inside,
        // so expected results do not depend on the interpolation method.
        const auto file = grid_file("n.gtx", gtx_of(g, [](int, int) { return 30.0f; }));
        auto op = std::make_unique<grid_height_operation>(vertical_datum_operation_test_detail::ellipsoidal, 0, -1,
                                                          "gtx", scale3{}, 0.0, file);
        op->set_crs_id(vertical_datum_operation_test_detail::crs);
        op->set_crs_name("H");
        return op;
    }
};

TEST_F(vertical_datum_operation_test, WithoutModelsOnlyTheHeightBitsChange)
{
    using namespace vertical_datum_operation_test_detail;
    vertical_datum_operation op;
    op.set_crs_id(crs);
    // The two kind words differ in bits 0x0010 and 0x0020 alone; with an empty model list z must
    // come through unchanged both ways.
    const auto& out = op.forward(at(1010.0, 2010.0, 100.0));
    EXPECT_EQ(out.kind, gravity);
    EXPECT_EQ(out.z, 100.0);
    const auto& back = op.inverse(at(1010.0, 2010.0, 100.0, gravity));
    EXPECT_EQ(back.kind, ellipsoidal);
    EXPECT_EQ(back.z, 100.0);
}

TEST_F(vertical_datum_operation_test, GeoidAndOffsetAddUpForwardAndComeOffThroughTheOwner)
{
    using namespace vertical_datum_operation_test_detail;
    auto grid = geoid();
    fixed_shift_operation offset({0.0, 0.0, -0.5}, "H", crs);
    vertical_datum_operation op;
    op.set_crs_id(crs);
    test_doubles::owner_double owner;
    // The owner is adopted before any model is added; the check on grid->owner shows that
    // add_model_operation passes it on to the model.
    owner.adopt(op);
    op.add_model_operation(grid.get());
    op.add_model_operation(&offset);
    EXPECT_EQ(grid->owner, &owner);
    const auto& out = op.forward(at(1030.0, 2020.0, 100.0));
    EXPECT_TRUE(out.has_value());
    EXPECT_NEAR(out.z, 100.0 - 30.0 - 0.5, 1e-9);
    // Inverse undoes both models: 69.5 + 0.5 + 30 = 100. It works through the owner; the same grid
    // without one fails in the last test.
    const auto& back = op.inverse(at(1030.0, 2020.0, 69.5, gravity));
    EXPECT_TRUE(back.has_value());
    EXPECT_NEAR(back.z, 100.0, 1e-9);
}

TEST_F(vertical_datum_operation_test, FailingSecondModelLeavesTheInputHeight)
{
    using namespace vertical_datum_operation_test_detail;
    fixed_shift_operation offset({0.0, 0.0, -0.5}, "H", crs);
    throwing_operation broken;
    vertical_datum_operation op;
    op.set_crs_id(crs);
    // The working offset goes first, so a height of 99.5 has already been reached when the second
    // model throws. The expected 100 shows that this partial result is dropped.
    op.add_model_operation(&offset);
    op.add_model_operation(&broken);
    const auto& out = op.forward(at(1.0, 2.0, 100.0));
    EXPECT_EQ(out.z, 100.0);
    EXPECT_NE(out.value_flags & 0x0200, 0);
    // Removing the broken model withdraws it; the offset applies again.
    op.remove_model_operation(&broken);
    // Another height than before, so a result kept from the failed call cannot satisfy the check:
    // 101 - 0.5 = 100.5.
    EXPECT_NEAR(op.forward(at(1.0, 2.0, 101.0)).z, 100.5, 1e-12);
}

TEST_F(vertical_datum_operation_test, GravityRelatedInputIsRejected)
{
    using namespace vertical_datum_operation_test_detail;
    vertical_datum_operation op;
    op.set_crs_id(crs);
    // Mode 3 makes the policy throw; the input is of the target kind, which forward does not
    // accept as its source.
    op.input_policy = error_policy(3);
    EXPECT_THROW(op.forward(at(1.0, 2.0, 3.0, gravity)), geo_error);
}

TEST_F(vertical_datum_operation_test, LinkIdsNumberSourceModelsTarget)
{
    using namespace vertical_datum_operation_test_detail;
    fixed_shift_operation a({0, 0, 1}, "H", crs);
    fixed_shift_operation b({0, 0, 2}, "H", crs);
    vertical_datum_operation op;
    op.add_model_operation(&a);
    op.add_model_operation(&b);
    // Numbering from 0 gives the operation's source 0, the two models 1 to 4 with two ids apiece,
    // and the operation's target 5. The return value 6 is the next free id.
    EXPECT_EQ(op.assign_link_ids(0), 6);
    EXPECT_EQ(op.source_link, 0);
    EXPECT_EQ(a.source_link, 1);
    EXPECT_EQ(b.target_link, 4);
    EXPECT_EQ(op.target_link, 5);
    EXPECT_EQ(op.find_by_id(operation_kind_code::vertical_datum, 0, -1), &op);
    // The search does not turn up the contained models: two fixed shifts are held, yet asking for
    // that kind finds nothing.
    EXPECT_EQ(op.find_by_id(operation_kind_code::fixed_shift, 0, -1), nullptr);
}

TEST_F(vertical_datum_operation_test, ModelOfAnotherCrsWithoutOwnerFails)
{
    using namespace vertical_datum_operation_test_detail;
    auto grid = geoid();
    vertical_datum_operation inverse_op;
    inverse_op.set_crs_id(crs);
    inverse_op.add_model_operation(grid.get());
    // The grid was given the same CRS id as the operation, yet inverse fails without an owner and
    // leaves 69.5 as it was. The earlier test takes the same point back to 100 with an owner
    // present.
    const auto& back = inverse_op.inverse(at(1030.0, 2020.0, 69.5, gravity));
    EXPECT_NE(back.value_flags & 0x0200, 0);
    EXPECT_EQ(back.z, 69.5);

    // CRS id 9 differs from the operation's 5, and no owner is there to connect the two, so the
    // model is not applied and z stays 100.
    fixed_shift_operation elsewhere({0, 0, 1}, "Other", 9);
    vertical_datum_operation forward_op;
    forward_op.set_crs_id(crs);
    forward_op.add_model_operation(&elsewhere);
    const auto& out = forward_op.forward(at(1.0, 2.0, 100.0));
    EXPECT_NE(out.value_flags & 0x0200, 0);
    EXPECT_EQ(out.z, 100.0);
}

} // namespace Vyk::geo2::test
