/*
 * Checks the shared behaviour of operations, their error policies and their builders, using
 * doubles that only add or subtract a fixed offset, so every expected coordinate can be worked out
 * by hand. A point enters an operation at one endpoint, the other endpoint is computed from it,
 * and both stay stored to serve repeated requests. Calls that return a reference usually hand back
 * one of these endpoints, which is why addresses are compared as well as coordinates. Input that
 * fits no endpoint goes to an error policy, the operation's own or its owner's. The builder tests
 * follow ownership through a count of live objects.
 */
#include "geo2/operations/error_policy.h"
#include "geo2/operations/operation.h"
#include "geo2/operations/operation_builder.h"
#include "geo2/operations/tests/operation_test_doubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vyk::geo2::operation_tests {

using test_doubles::offset_operation;
using test_doubles::kGeographic;
using test_doubles::kGeocentric;
using test_doubles::kProjected;
using test_doubles::kEngineering;
using test_doubles::owner_double;


// A projection-like double: crs 1, geographic to projected, +100 m.
offset_operation MakeProjection()
{
    // Both endpoints share id 1 and the name ED50, so only the kind tells source from target in
    // the tests that use this double.
    return offset_operation(operation_kind_code::map_projection, {1, kGeographic, "ED50"}, {1, kProjected, "ED50"},
                            {100, 100, 0});
}

TEST(Operation, KindNames)
{
    const std::vector<const char*> names = {
        "operation_null",           "operation_geodetic_datum",        "operation_vertical_datum",
        "operation_engineering_datum", "operation_transformation_matrix", "operation_transformation_poly",
        "operation_transformation_grid", "operation_transformation_geo", "operation_map_projection",
        "operation_grid_position",  "operation_grid_height",           "operation_tin_position",
        "operation_tin_height",     "operation_fixed_shift",           "operation_norway_offshore"};
    // The position in the list is the kind code, so the order matters: map_projection sits at
    // index 8, the number the lookup tests pass. A name inserted in the middle would shift every
    // code after it.
    for (std::int32_t code = 0; code < 15; ++code)
        EXPECT_EQ(operation::kind_name(code), names[static_cast<std::size_t>(code)]);
    EXPECT_EQ(operation::kind_name(15), "??");
    EXPECT_EQ(operation::kind_name(-1), "??");
}

TEST(Operation, FreshOperation)
{
    offset_operation op = MakeProjection();
    // -1 means that no link id has been assigned yet; assign_link_ids replaces it.
    EXPECT_EQ(op.source_link, -1);
    EXPECT_EQ(op.target_link, -1);
    EXPECT_EQ(op.owner, nullptr);
    EXPECT_EQ(op.grid_policy.mode(), 1);
    EXPECT_EQ(op.input_policy.mode(), 1);
    EXPECT_EQ(op.source.tolerance, 1.5696105811844188e-11);
    EXPECT_FALSE(op.has_value());
    // A try block is used because the test also reads the exception's message and its zeroed
    // point. FAIL() leaves the test at once if nothing is thrown.
    try {
        op.result_by_id(1, kProjected);
        FAIL() << "no value to give";
    } catch (const undefined_result& e) {
        EXPECT_STREQ(e.what(), "geo2::error: result not defined");
        EXPECT_EQ(e.value.x, 0.0);
        EXPECT_EQ(e.value.y, 0.0);
        EXPECT_EQ(e.value.z, 0.0);
    }
    EXPECT_THROW(op.source_value(), undefined_result);
    EXPECT_THROW(op.target_value(), undefined_result);
    EXPECT_THROW(op.valid_endpoint(1, kGeographic), undefined_result);
}

TEST(Operation, ResultAtAnEndpointIsComputedFromTheOther)
{
    offset_operation op = MakeProjection();
    // Setting a position stores it in the matching endpoint only. The target stays empty until
    // result_by_id asks for it and triggers the forward step, 1 + 100 = 101.
    op.set_position_from_point({1, 2, 3}, 1, kGeographic);
    EXPECT_TRUE(op.source.has_value());
    EXPECT_FALSE(op.target.has_value());
    const point3 t = op.result_by_id(1, kProjected);
    EXPECT_EQ(t.x, 101.0);
    EXPECT_EQ(op.result_by_name("ED50", kGeographic).x, 1.0);
    // The operation holds values by now, but CRS 2 belongs to neither endpoint, so the request
    // still throws.
    EXPECT_THROW(op.result_by_id(2, kProjected), undefined_result);

    offset_operation back = MakeProjection();
    // The same path the other way round: the point lands in the target, and asking for the source
    // runs the inverse, 102 - 100 = 2 for y.
    back.set_position_from_text({101, 102, 3}, "ED50", kProjected);
    EXPECT_EQ(back.result_by_id(1, kGeographic).y, 2.0);
    EXPECT_EQ(back.source_value().y, 2.0);
    EXPECT_EQ(back.valid_endpoint(1, kProjected).x, 101.0);
}

TEST(Operation, PositionOfBothEndpointsGoesForward)
{
    // Same CRS and kind on both sides.
    offset_operation op(operation_kind_code::fixed_shift, {4, kGeocentric}, {4, kGeocentric}, {1, 1, 1});
    const position_item p("", 4, kGeocentric, {10, 20, 30});
    // The position fits both endpoints, so both receive the same untransformed coordinates.
    EXPECT_TRUE(op.set_position(p));
    EXPECT_EQ(op.source.x, 10.0);
    EXPECT_EQ(op.target.x, 10.0);
    // Clears the pair stored by set_position, so that step finds nothing to reuse and has to
    // compute 10 + 1 = 11.
    op.reset_endpoints();
    const position_item& result = op.step(p);
    // The address proves the direction: an inverse step would have returned the source, with x =
    // 9.
    EXPECT_EQ(&result, &op.target);
    EXPECT_EQ(result.x, 11.0);
}

TEST(Operation, StepDirectionAndUnrelatedPosition)
{
    offset_operation op = MakeProjection();
    const position_item unrelated("", 9, kGeographic, {1, 2, 3});
    // A position that fits neither endpoint comes back as the very same object, not a copy, so the
    // reference lives only as long as the caller's position. This lets owner_double::solve run a
    // position past operations that do not concern it.
    EXPECT_EQ(&op.step(unrelated), &unrelated);
    EXPECT_FALSE(op.has_value());

    const position_item projected("", 1, kProjected, {101, 102, 3});
    // The position matches the target endpoint, so step picks the inverse: 101 - 100 = 1.
    const position_item& back = op.step(projected);
    EXPECT_EQ(&back, &op.source);
    EXPECT_EQ(back.x, 1.0);
}

TEST(Operation, CachedEndpointsServeTheSamePoint)
{
    offset_operation op(operation_kind_code::fixed_shift, {2, kGeocentric}, {3, kGeocentric}, {1, 0, 0});
    op.forward(position_item("", 2, kGeocentric, {10, 20, 30}));
    EXPECT_EQ(op.computed, 1);
    EXPECT_FALSE(op.needs_forward({10, 20, 30}));
    EXPECT_TRUE(op.needs_forward({11, 20, 30})); // 1 m away in a metre kind
    // One forward call fills both endpoints, so the inverse of its result, 10 + 1 = 11, is already
    // known too.
    EXPECT_FALSE(op.needs_inverse({11, 20, 30}));
    // A z difference of 0.00001 is within the tolerance and counts as the same point. The stored
    // target is returned and the counter stays at 1.
    op.forward(position_item("", 2, kGeocentric, {10, 20, 30.00001}));
    EXPECT_EQ(op.computed, 1);
    op.reset_endpoints();
    EXPECT_TRUE(op.needs_forward({10, 20, 30}));
}

TEST(Operation, LinksAndEndpointLists)
{
    offset_operation op(operation_kind_code::fixed_shift, {2, kGeocentric}, {2, kGeocentric}, {1, 0, 0});
    // The source takes 5, the target takes 6, and the return value 7 is the next free id, ready
    // for numbering another operation.
    EXPECT_EQ(op.assign_link_ids(5), 7);
    EXPECT_EQ(op.source_link, 5);
    EXPECT_EQ(op.target_link, 6);
    EXPECT_EQ(op.match_link_id(6), &op);
    EXPECT_EQ(op.match_link_id(7), nullptr);

    std::vector<std::int32_t> list = {0, 1};
    EXPECT_GE(op.endpoint_ids(2, kGeocentric, list), 2);
    // Both endpoints are in CRS 2, so both link ids are added, behind the entries already in the
    // list.
    EXPECT_EQ(list, (std::vector<std::int32_t>{0, 1, 5, 6}));
    list = {0, 1};
    EXPECT_EQ(op.endpoint_ids(3, kGeocentric, list), 2);

    // Only endpoints that hold a value count: none before the forward call, both after it.
    EXPECT_EQ(op.valid_link_ids(list), 0);
    op.forward(position_item("", 2, kGeocentric, {0, 0, 0}));
    EXPECT_EQ(op.valid_link_ids(list), 2);
}

TEST(Operation, StepTowardLinks)
{
    offset_operation op = MakeProjection();
    op.assign_link_ids(2); // links 2 and 3
    position_item p("caller", 1, kGeographic, {1, 2, 3});
    EXPECT_FALSE(op.step_toward_id(p, 4, 1, kProjected)); // both links below 4
    EXPECT_EQ(p.x, 1.0);
    // The target's link 3 equals the limit and is accepted. The position is overwritten in place
    // with 1 + 100 = 101, but keeps the caller's CRS name.
    EXPECT_TRUE(op.step_toward_id(p, 3, 1, kProjected));
    EXPECT_EQ(p.x, 101.0);
    EXPECT_EQ(p.crs_name, "caller");
    EXPECT_FALSE(op.step_back_toward_id(p, 1, 1, kGeographic)); // 1 is below both links
    EXPECT_TRUE(op.step_back_toward_name(p, 3, "ED50", kGeographic));
    EXPECT_EQ(p.x, 1.0);
    EXPECT_EQ(p.crs_name, "ED50"); // the name form takes the name too
}

TEST(Operation, NamesIdsAndKinds)
{
    offset_operation op = MakeProjection();
    // With the last argument true the pair is taken as reversed, so the first name goes to the
    // target. With false, as for the ids below, the order is source, then target.
    op.set_endpoint_names("first", "second", true);
    EXPECT_EQ(op.source.crs_name, "second");
    EXPECT_EQ(op.target.crs_name, "first");
    op.set_endpoint_ids(7, 8, false);
    EXPECT_EQ(op.source.crs_id, 7);
    EXPECT_EQ(op.target.crs_id, 8);
    EXPECT_TRUE(op.source_defined());
    EXPECT_EQ(op.first_crs_id(), 7);
    EXPECT_EQ(op.first_crs_name(), "second");
    // These two setters act on both endpoints at once. With name and id cleared, neither endpoint
    // counts as defined.
    op.set_crs_name("");
    op.set_crs_id(-1);
    EXPECT_FALSE(op.source_defined());
    EXPECT_FALSE(op.target_defined());
    EXPECT_EQ(op.first_crs_id(), -1);
    EXPECT_EQ(op.first_crs_name(), "");
    EXPECT_TRUE(op.runs_forward(1, 2));
    EXPECT_FALSE(op.runs_reversed(1, 2));

    offset_operation heights(operation_kind_code::vertical_datum, {1, 0x1014}, {1, 0x0212}, {0, 0, 0});
    // The second argument masks the bits to replace: 0x1014 without 0x00F0 is 0x1004, and adding
    // 0x0020 gives 0x1024. The tolerance is updated along with the kind.
    heights.set_source_kind_bits(0x0020, 0x00F0);
    EXPECT_EQ(heights.source.kind, 0x1024);
    EXPECT_EQ(heights.source.tolerance, 0.0001);
    // 0x0212 without 0x0F00 is 0x0012, and adding 0x0100 gives 0x0112. That is the geographic
    // kind, so the tolerance becomes the one a fresh geographic endpoint has.
    heights.set_target_kind_bits(0x0100, 0x0F00);
    EXPECT_EQ(heights.target.kind, 0x0112);
    EXPECT_EQ(heights.target.tolerance, 1.5696105811844188e-11);
}

TEST(Operation, LookupsReturnThemselves)
{
    offset_operation op = MakeProjection();
    EXPECT_EQ(op.find_by_id(8, kProjected, 1), &op);
    EXPECT_EQ(op.find_by_id(1, kProjected, 1), nullptr);
    // A mask with all bits set places no limit on the endpoint kind, leaving the operation kind
    // and the CRS name to decide.
    EXPECT_EQ(op.find_by_name(8, 0xFFFF, "ED50"), &op);
    EXPECT_EQ(op.match_endpoint_id(kGeocentric, 1), nullptr);
    EXPECT_EQ(op.match_endpoint_name(kGeographic, "ED50"), &op);
    EXPECT_EQ(op.match_kind_and_crs(8, 1), &op);
    EXPECT_EQ(op.match_kind_and_crs(8, 2), nullptr);
    EXPECT_FALSE(op.shares_endpoint(nullptr));
}

TEST(Operation, CopyCarriesOwnerNotWorkPositions)
{
    owner_double owner;
    offset_operation op = MakeProjection();
    owner.adopt(op);
    op.assign_link_ids(4);
    // The mode is set before the message because set_mode clears any message already there.
    op.input_policy.set_mode(3);
    op.input_policy.set_message("kept");
    op.work_a.assign("scratch", kGeocentric, 1, {1, 2, 3});
    const auto copy = op.clone();
    EXPECT_NE(copy.get(), &op);
    // The clone shares the owner pointer, but adopt was called only for the original, so the
    // owner's list does not contain the clone.
    EXPECT_EQ(copy->owner, &owner);
    EXPECT_EQ(copy->source_link, 4);
    EXPECT_EQ(copy->input_policy.message(), "kept");
    EXPECT_EQ(copy->work_a.crs_name, "");
    EXPECT_FALSE(copy->work_a.has_value());

    offset_operation other(operation_kind_code::fixed_shift, {5, kGeocentric}, {6, kGeocentric}, {0, 0, 0});
    // Kind, endpoints and owner change places, so op takes over the null owner that other had.
    other.swap(op);
    EXPECT_EQ(other.kind, operation_kind_code::map_projection);
    EXPECT_EQ(other.owner, &owner);
    EXPECT_EQ(op.owner, nullptr);
    EXPECT_EQ(op.source.crs_id, 5);
    EXPECT_EQ(other.work_a.crs_name, ""); // work positions stay where they were
    EXPECT_EQ(op.work_a.crs_name, "scratch");
}

TEST(Operation, ConvertThroughTheOwnersDatumOperation)
{
    owner_double owner;
    // The geodetic datum operation of crs 2: geographic to geocentric, +1000.
    offset_operation datum(operation_kind_code::geodetic_datum, {2, kGeographic}, {2, kGeocentric},
                           {1000, 1000, 1000});
    // This operation has a zero offset, so any shift seen below must come from the datum operation
    // found through the owner.
    offset_operation op(operation_kind_code::transformation_matrix, {2, kGeocentric}, {3, kGeocentric}, {0, 0, 0});
    owner.adopt(datum);
    owner.adopt(op);

    position_item p("", 2, kGeographic, {1, 2, 3});
    EXPECT_TRUE(op.convert_to_geocentric(p, op.source));
    EXPECT_EQ(p.kind, kGeocentric);
    EXPECT_EQ(p.x, 1001.0);
    // The way back uses the inverse of the same datum operation: 1001 - 1000 = 1.
    EXPECT_TRUE(op.convert_to_geographic(p, position_item("", 2, kGeographic)));
    EXPECT_EQ(p.kind, kGeographic);
    EXPECT_EQ(p.x, 1.0);

    // Already in the reference's CRS, or a reference of another kind: nothing to do.
    EXPECT_TRUE(op.convert_to_geocentric(p, position_item("", 2, kGeographic)));
    EXPECT_TRUE(op.convert_to_geographic(p, op.source));
    EXPECT_EQ(p.kind, kGeographic);

    // A reference of another CRS with no datum operation at the owner.
    position_item q("", 2, kGeographic, {1, 2, 3});
    // The target is in CRS 3, for which the owner has no datum operation. The call reports false
    // and leaves the position as it was.
    EXPECT_FALSE(op.convert_to_geocentric(q, op.target));
    EXPECT_FALSE(op.convert_to_geographic(q, position_item("", 7, kGeographic)));
    EXPECT_EQ(q.kind, kGeographic);
    EXPECT_FALSE(op.convertible(q, op.target));
    // Despite its name this call changes its argument: on success q has been converted to
    // geocentric, as the next check shows.
    EXPECT_TRUE(op.convertible(q, op.source));
    EXPECT_EQ(q.kind, kGeocentric);
    EXPECT_TRUE(op.prepare_kind(q, position_item("", 2, 0x1014))); // neither geographic nor geocentric

    offset_operation orphan(operation_kind_code::transformation_matrix, {2, kGeocentric}, {3, kGeocentric}, {});
    position_item r("", 2, kGeographic, {1, 2, 3});
    // Without an owner there is nowhere to look for a datum operation, so the conversion reports
    // false.
    EXPECT_FALSE(orphan.convert_to_geocentric(r, orphan.source));
}

TEST(ErrorPolicy, Apply)
{
    error_policy nan_z(2);
    // In mode 2 the flag limits the damage to the height: true turns only z into NaN, false turns
    // all three coordinates into NaN.
    const point3 z_only = nan_z.apply({1, 2, 3}, true);
    EXPECT_EQ(z_only.x, 1.0);
    EXPECT_EQ(z_only.y, 2.0);
    EXPECT_TRUE(std::isnan(z_only.z));
    const point3 all = nan_z.apply({1, 2, 3}, false);
    EXPECT_TRUE(std::isnan(all.x) && std::isnan(all.y) && std::isnan(all.z));

    // Modes 0 and 1 return the point unchanged, and so do values outside the known range, such as
    // 4 and -1.
    for (std::int32_t mode : {0, 1, 4, -1}) {
        const point3 same = error_policy(mode).apply({1, 2, 3}, false);
        EXPECT_EQ(same.z, 3.0) << mode;
    }

    error_policy raise(3);
    try {
        raise.apply({1, 2, 3}, false);
        FAIL();
    } catch (const geo_error& e) {
        // Mode 3 throws even when no message has been composed, and then uses this fallback text.
        EXPECT_STREQ(e.what(), "Unknown error");
    }
    const offset_operation op = MakeProjection();
    raise.compose_message(position_item("", 1, kGeographic, {1, 2, 3}), op.target, op);
    EXPECT_EQ(raise.message(), "Invalid Input in operation: operation_map_projection, input: "
                               "(1.000000000000000,2.000000000000000,3.000000000000000), expected: " +
                                   op.target.to_text());
    try {
        raise.apply({1, 2, 3}, false);
        FAIL();
    } catch (const geo_error& e) {
        EXPECT_EQ(e.what(), raise.message());
    }
    // Setting the mode clears the message even if the mode stays the same, so a message has to be
    // composed after the mode is chosen.
    raise.set_mode(3);
    EXPECT_EQ(raise.message(), "");

    error_policy a(2);
    a.set_message("a");
    error_policy b(raise);
    b.swap(a);
    EXPECT_EQ(b.mode(), 2);
    EXPECT_EQ(b.message(), "a");
    EXPECT_EQ(a.mode(), 3);
}

TEST(ErrorPolicy, RejectedInputOfAProjection)
{
    offset_operation op = MakeProjection();
    const position_item other("", 5, kGeographic, {1, 2, 3});

    // Mode 1 passes the point through to the target.
    const position_item& passed = op.forward(other);
    // The target now holds the input's raw coordinates, x = 1 and not 101, and counts as having a
    // value. Only the unchanged counter shows that nothing was computed.
    EXPECT_EQ(&passed, &op.target);
    EXPECT_EQ(passed.x, 1.0);
    EXPECT_TRUE(passed.has_value());
    EXPECT_EQ(op.computed, 0);

    op.input_policy.set_mode(3);
    const std::string expected = "Invalid Input in operation: operation_map_projection, input: "
                                 "(1.000000000000000,2.000000000000000,3.000000000000000), expected: " +
                                 op.target.to_text();
    try {
        op.forward(other);
        FAIL();
    } catch (const geo_error& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    // The inverse names the target endpoint as well.
    try {
        op.inverse(other);
        FAIL();
    } catch (const geo_error& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }

    op.input_policy.set_mode(2);
    const position_item& nan = op.inverse(other);
    // Mode 2 also returns an endpoint of the operation, here the source filled with NaN, so
    // callers get a usable reference whichever way the call runs.
    EXPECT_EQ(&nan, &op.source);
    EXPECT_TRUE(std::isnan(nan.x));
}

TEST(ErrorPolicy, OwnerPolicyTakesOverOnceSet)
{
    owner_double owner;
    offset_operation op = MakeProjection();
    owner.adopt(op);
    op.input_policy.set_mode(3);
    op.grid_policy.set_mode(2);
    const position_item other("", 5, kGeographic, {1, 2, 3});

    // Mode 0 at the owner: the operation's own policies decide.
    EXPECT_THROW(op.forward(other), geo_error);
    EXPECT_THROW(op.report_input_error({1, 2, 3}, false), geo_error);
    // The grid policy is resolved separately from the input policy: the owner's is still at 0, so
    // the operation's mode 2 turns z into NaN.
    EXPECT_TRUE(std::isnan(op.report_grid_error({1, 2, 3}, true).z));

    // Mode 1 at the owner overrides the operation's mode 3.
    owner.set_input_error_mode(1);
    owner.set_grid_error_mode(1);
    EXPECT_EQ(op.forward(other).x, 1.0);
    EXPECT_EQ(op.report_input_error({1, 2, 3}, false).z, 3.0);
    EXPECT_EQ(op.report_grid_error({1, 2, 3}, true).z, 3.0);

    // Mode 3 at the owner: the message is composed on the owner's policy.
    owner.set_input_error_mode(3);
    op.input_policy.set_mode(1);
    EXPECT_THROW(op.forward(other), geo_error);
    EXPECT_NE(owner.input_policy.message().find("operation_map_projection"), std::string::npos);
    // The operation's own policy stays untouched when the owner's policy handles the error.
    EXPECT_EQ(op.input_policy.message(), "");
}

// Counts the live operations it made, so deletions show.
class counting_builder : public operation_builder
{
public:
    explicit counting_builder(int* live) : live(live) {}

    class counted_operation : public offset_operation
    {
    public:
        explicit counted_operation(int* live)
            : offset_operation(operation_kind_code::engineering_datum, {1, 0x1014}, {1, 0x1018}, {}), live(live)
        {
            ++*live;
        }
        // Clones are made through this constructor, so it has to count as well; otherwise the
        // destructor would subtract objects that were never added.
        counted_operation(const counted_operation& other) : offset_operation(other), live(other.live) { ++*live; }
        ~counted_operation() override { --*live; }
        std::unique_ptr<operation> clone() const override { return std::make_unique<counted_operation>(*this); }
        int* live;
    };

    std::unique_ptr<operation> create_operation() override
    {
        // Lets a test simulate a creation that yields no operation.
        if (make_none)
            return nullptr;
        return std::make_unique<counted_operation>(live);
    }
    std::int32_t operation_kind() const override { return operation_kind_code::engineering_datum; }

    // Points to the caller's counter, which must outlive the builder and every operation made from
    // it.
    int* live;
    bool make_none = false;
};

TEST(OperationBuilder, CopyAssignMoveAndRebuild)
{
    // Declared outside the inner block so that the builders are destroyed, and their operations
    // counted down, before the last check reads it.
    int live = 0;
    {
        counting_builder builder(&live);
        EXPECT_EQ(builder.held_operation(), nullptr);
        operation* first = builder.build_operation();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(builder.held_operation(), first);
        EXPECT_EQ(builder.operation_kind(), 3);
        EXPECT_EQ(live, 1);
        // The builder owns what it builds, so this second build leaves the pointer in first
        // dangling. The addresses are not compared, since the allocator may reuse the freed one.
        operation* second = builder.build_operation();
        EXPECT_NE(second, nullptr);
        EXPECT_EQ(live, 1); // the first one was deleted

        // Copy construction starts with no held operation, while the copy assignment below clones
        // the held one, which raises the count to 2.
        counting_builder copied(builder);
        EXPECT_EQ(copied.held_operation(), nullptr);
        copied = builder;
        ASSERT_NE(copied.held_operation(), nullptr);
        EXPECT_NE(copied.held_operation(), builder.held_operation());
        EXPECT_EQ(live, 2);
        const counting_builder& same = copied;
        // Self-assignment through the reference must neither leak a clone nor lose the held
        // operation, so the count stays at 2.
        copied = same;
        EXPECT_EQ(live, 2);

        // A move hands over the pointer itself without cloning, so the address is still that of
        // second and the old builder is left empty.
        counting_builder moved(std::move(builder));
        EXPECT_EQ(moved.held_operation(), second);
        EXPECT_EQ(builder.held_operation(), nullptr);

        counting_builder assigned(&live);
        assigned = std::move(moved);
        EXPECT_EQ(assigned.held_operation(), second);
        EXPECT_EQ(moved.held_operation(), nullptr);
        assigned.swap(moved);
        EXPECT_EQ(moved.held_operation(), second);

        moved.make_none = true;
        // A build that yields nothing still deletes the operation held before. The count drops
        // from 2 to 1, and the one left belongs to copied.
        EXPECT_EQ(moved.build_operation(), nullptr);
        EXPECT_EQ(live, 1);
        copied.reset();
        EXPECT_EQ(live, 0);
        // Leaves one live operation behind on purpose, so the final zero also proves that the
        // builder's destructor deletes what it holds.
        copied.build_operation();
    }
    EXPECT_EQ(live, 0);
}

} // namespace Vyk::geo2::operation_tests
