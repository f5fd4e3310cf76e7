/*
 * Tests how a transformation between two datums chooses its direction and where it gets geocentric
 * input, then the null transformation that passes points through. A geocentric position is
 * transformed directly, with its crs id deciding between forward and inverse. A geographic one
 * needs a datum operation, found through the owner, that has already been run and holds a
 * geocentric result. Results are references to the operation's own source or target, so later
 * calls overwrite them and the tests compare addresses as well as values.
 */
#include "geo2/operations/null_transformation_operation.h"
#include "geo2/operations/transformation_operation.h"
#include "geo2/operations/tests/operation_test_doubles.h"

#include <gtest/gtest.h>

namespace Vyk::geo2::transformation_operation_tests {

using test_doubles::kGeocentric;
using test_doubles::kGeographic;
using test_doubles::offset_operation;
using test_doubles::owner_double;

// A geocentric transformation from datum 1 to datum 2 adding 5 m in x.
class shift_transformation : public transformation_operation
{
public:
    shift_transformation() : transformation_operation(operation_kind_code::transformation_matrix, kGeocentric, "A", "B")
    {
        // The ids make the two ends distinguishable; both have the same kind, so the kind alone
        // could not tell step which way to go.
        set_endpoint_ids(1, 2, false);
    }
    void release() override {}
    std::unique_ptr<operation> clone() const override { return std::make_unique<shift_transformation>(*this); }
    const position_item& forward(const position_item& position) override
    {
        if (!accepts_source(position))
            return reject_forward(position);
        // The point is copied before any end is written, because the argument may itself be this
        // operation's source or target. Both ends are then updated, keeping them a matching pair.
        const point3 in = position.point();
        source.set_point(in);
        target.set_point({in.x + 5, in.y, in.z});
        return target;
    }
    const position_item& inverse(const position_item& position) override
    {
        if (!accepts_target(position))
            return reject_inverse(position);
        // Here the target receives the input and the source the result, so the pair has the same
        // meaning as after forward.
        const point3 in = position.point();
        target.set_point(in);
        source.set_point({in.x - 5, in.y, in.z});
        return source;
    }
};

TEST(TransformationOperation, ConstructionAndPlainStep)
{
    shift_transformation op;
    EXPECT_EQ(op.kind, operation_kind_code::transformation_matrix);
    EXPECT_EQ(op.source.kind, kGeocentric);
    EXPECT_EQ(op.target.kind, kGeocentric);
    EXPECT_EQ(op.source.crs_name, "A");
    EXPECT_EQ(op.target.crs_name, "B");
    // A geocentric position takes the operation's own step.
    EXPECT_EQ(op.step(position_item("", 1, kGeocentric, {1, 2, 3})).x, 6.0);
    // Crs 2 is the target's id, so step runs the inverse: 6 - 5 = 1.
    EXPECT_EQ(op.step(position_item("", 2, kGeocentric, {6, 2, 3})).x, 1.0);
}

TEST(TransformationOperation, GeographicStepNeedsTheDatumOperation)
{
    shift_transformation op;
    const position_item geographic("", 1, kGeographic, {0.1, 0.2, 3});
    // Without an owner, and with an owner lacking the datum operation of crs 1.
    try {
        // A try block is used instead of EXPECT_THROW because the message is checked too.
        op.step(geographic);
        FAIL();
    } catch (const undefined_result& e) {
        EXPECT_STREQ(e.what(), "geo2::error: result not defined");
    }
    owner_double owner;
    owner.adopt(op);
    // This operation belongs to crs 7, so the search for crs 1 must fail even though the owner
    // does hold a datum operation.
    offset_operation other_datum(operation_kind_code::geodetic_datum, {7, kGeographic}, {7, kGeocentric}, {});
    owner.adopt(other_datum);
    EXPECT_THROW(op.step(geographic), undefined_result);

    // The datum operation of crs 1 holds no geocentric value yet.
    offset_operation datum(operation_kind_code::geodetic_datum, {1, kGeographic}, {1, kGeocentric},
                           {1000, 1000, 1000});
    owner.adopt(datum);
    EXPECT_THROW(op.step(geographic), undefined_result);

    // With its geocentric value the step runs on that value.
    datum.forward(geographic);
    // The step depends on datum.forward having run first. That call turned 0.1, 0.2, 3 into
    // 1000.1, 1000.2, 1003, and the shift then adds 5 to x only, giving 1005.1.
    const position_item& result = op.step(geographic);
    EXPECT_EQ(&result, &op.target);
    EXPECT_EQ(result.crs_id, 2);
    EXPECT_DOUBLE_EQ(result.x, 1005.1);
    EXPECT_DOUBLE_EQ(result.y, 1000.2);

    // step_via_geographic reads the datum operation's 274 value.
    const position_item& back = op.step_via_geographic(1);
    EXPECT_EQ(&back, &datum.source); // a geographic value is not the transformation's to take
    // other_datum is adopted under id 7 but was never run, so it has no value to offer.
    EXPECT_THROW(op.step_via_geographic(7), undefined_result);

    // The clone keeps pointing at the same owner and takes over the last computed values.
    const auto copy = op.clone();
    EXPECT_EQ(copy->owner, &owner);
    EXPECT_EQ(copy->target.x, op.target.x);
}

TEST(NullTransformationOperation, MadeEmpty)
{
    // 4113 is 0x1011, and the one kind is given to both ends.
    const auto op = make_null_transformation_operation(4113);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->kind, 0);
    EXPECT_EQ(operation::kind_name(op->kind), "operation_null");
    for (const position_item* end : {&op->source, &op->target}) {
        EXPECT_EQ(end->kind, 4113);
        EXPECT_EQ(end->crs_id, -1);
        EXPECT_EQ(end->crs_name, "");
    }
    // Neither end counts as defined while its name is empty and its id is -1.
    EXPECT_FALSE(op->source_defined());
    EXPECT_FALSE(op->target_defined());
    EXPECT_EQ(op->owner, nullptr);
    op->set_endpoint_names("ED50", "WGS 84", false);
    op->set_endpoint_ids(1, 2, false);
    EXPECT_TRUE(op->source_defined());
    EXPECT_TRUE(op->target_defined());
}

TEST(NullTransformationOperation, PassesThePointBothWays)
{
    const auto op = make_null_transformation_operation(4113);
    const position_item p("", 5, 0x0212, {10, 20, 30});
    // The input's kind 0x0212 and id 5 match neither end, yet the point goes through. Only
    // coordinates are taken over; the ends keep their own kind and id.
    const position_item& forward = op->forward(p); // no acceptance test
    EXPECT_EQ(&forward, &op->target);
    for (const position_item* end : {&op->source, &op->target}) {
        EXPECT_EQ(end->x, 10.0);
        EXPECT_EQ(end->z, 30.0);
        EXPECT_TRUE(end->has_value());
        EXPECT_EQ(end->kind, 4113);
        EXPECT_EQ(end->crs_id, -1);
    }
    // The point equals the one held from the last run, so no new run is needed; changing z from 30
    // to 31 is enough to require one.
    EXPECT_FALSE(op->needs_forward({10, 20, 30}));
    EXPECT_TRUE(op->needs_forward({10, 20, 31}));

    const position_item& inverse = op->inverse(position_item("", 5, 4113, {1, 2, 3}));
    EXPECT_EQ(&inverse, &op->source);
    // The inverse fills both ends as well, so the 10 left by the forward call is gone.
    EXPECT_EQ(op->target.x, 1.0);

    const auto copy = op->clone();
    EXPECT_NE(copy.get(), op.get());
    EXPECT_EQ(copy->kind, 0);
    EXPECT_EQ(copy->source.x, 1.0);
    EXPECT_EQ(copy->target.kind, 4113);
    // Running the copy puts 10 into its own source, while the original must still hold the 1 from
    // its inverse call.
    copy->forward(p);
    EXPECT_EQ(op->source.x, 1.0);
}

} // namespace Vyk::geo2::transformation_operation_tests
