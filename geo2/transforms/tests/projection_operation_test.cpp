// The queries of the map projection base and the projection operation:
// caching, link numbering, the follow-on, input of another system, and the
// endpoints after a projection that throws.
#include "geo2/transforms/projections/projection_operation.h"
#include "geo2/transforms/projections/transverse_mercator.h"

#include "geo2/operations/geo_error.h"
#include "geo2/operations/tests/allocation_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

namespace Vyk::geo2::projection_operation_tests {

// Exercises the numeric queries map_projection gives its subclasses and the way
// projection_operation answers forward and inverse requests. The operation takes geographic
// positions in radians, kind 274, to grid positions in metres, kind 4116, and a follow-on
// operation, if one is given, carries on from the projected point. Source and target are kept as
// endpoints inside the operation, so a test reads a returned reference before it makes the next
// request. Small test classes replace the projection or the follow-on: one counts its calls and
// one fails on demand, which makes caching and failure visible from outside.
constexpr double kDeg = std::numbers::pi / 180.0;

// UTM 31N that counts the points it projects, over all its clones.
class counting_projection : public transverse_mercator
{
public:
    counting_projection()
        : transverse_mercator(datum_ellipsoid::wgs_84(), {3.0 * kDeg, 0.0}, {500000.0, 0.0}, 0.9996),
          calls(std::make_shared<int>(0))
    {
    }
    point3 apply(const point3& in) override
    {
        // Only forward runs are counted. The inverse of this class is a plain
        // reverse_transverse_mercator, so inverse requests leave the number alone.
        ++*calls;
        return transverse_mercator::apply(in);
    }
    std::unique_ptr<transform> clone() const override { return std::make_unique<counting_projection>(*this); }
    // Copying the projection copies the pointer, not the number, so a test can read through its
    // own object what a clone inside an operation has done.
    std::shared_ptr<int> calls;
};

// A grid-side operation that moves points by (1, 2) m, or throws when asked.
class offset_operation : public operation
{
public:
    // Both sides are of kind 4116, because a follow-on starts from a grid position and ends on
    // one.
    offset_operation() : operation(4116, 4116, {}, {}, operation_kind_code::transformation_grid) {}
    void release() override {}
    std::unique_ptr<operation> clone() const override { return std::make_unique<offset_operation>(*this); }
    const position_item& forward(const position_item& position) override
    {
        // The throw comes before either endpoint is written, so this object still holds its
        // earlier values after a failure. Clearing the outer endpoints is left to the operation
        // that called it.
        if (fail)
            throw undefined_result("geo2::error: result not defined", position.point());
        const point3 in = position.point();
        source.set_point(in);
        target.set_point({in.x + 1.0, in.y + 2.0, in.z});
        return target;
    }
    // Undoes forward with the roles swapped: the input becomes the target, and the source is the
    // input less (1, 2). The fail flag is not consulted in this direction.
    const position_item& inverse(const position_item& position) override
    {
        const point3 in = position.point();
        target.set_point(in);
        source.set_point({in.x - 1.0, in.y - 2.0, in.z});
        return source;
    }
    bool fail = false;
};

// Neither a forward nor a reverse projection: the queries stay neutral.
class sideways_probe : public map_projection
{
public:
    // Returns its input, so the class has no real projection behind it and the neutral answers of
    // the base can be checked alone.
    point3 apply(const point3& in) override { return in; }
    std::unique_ptr<transform> clone() const override { return std::make_unique<sideways_probe>(*this); }
    std::unique_ptr<transform> inverse() const override { return std::make_unique<sideways_probe>(*this); }
    const std::type_info& type() const override { return typeid(sideways_probe); }
    bool is_conformal() const override { return true; }
    void parameters_changed() override {}
};

transverse_mercator Utm31()
{
    return transverse_mercator(datum_ellipsoid::wgs_84(), {3.0 * kDeg, 0.0}, {500000.0, 0.0}, 0.9996);
}

// Takes degrees and stores radians. The name matches the one the tests give to set_crs_name, so
// the operation accepts the position as its own system.
position_item Geographic(double lon_deg, double lat_deg)
{
    return position_item("WGS 84", 274, {lon_deg * kDeg, lat_deg * kDeg, 0.0});
}

TEST(MapProjectionQueries, ReverseAnswersAsItsForward)
{
    transverse_mercator forward = Utm31();
    reverse_transverse_mercator reverse(forward);
    const point3 p{4.2 * kDeg, 47.0 * kDeg, 0.0};
    const point3 q{4.4 * kDeg, 47.3 * kDeg, 0.0};
    // The qualified calls bypass virtual dispatch, so the numeric versions of the base run even
    // where transverse_mercator overrides them. Exact equality holds only if the reverse object
    // evaluates the same forward formulas.
    EXPECT_EQ(reverse.map_projection::grid_convergence(p), forward.map_projection::grid_convergence(p));
    EXPECT_EQ(reverse.map_projection::arc_to_chord(p, q), forward.map_projection::arc_to_chord(p, q));
    EXPECT_EQ(reverse.map_projection::line_scale(p, q), forward.map_projection::line_scale(p, q));
    EXPECT_EQ(reverse.map_projection::point_scale(p).k, forward.map_projection::point_scale(p).k);
    // With both points equal there is no chord to compare against, and the query falls back to the
    // convergence at the point.
    EXPECT_EQ(forward.map_projection::arc_to_chord(p, p), forward.map_projection::grid_convergence(p));
    // The numeric point scale agrees with the analytic one.
    EXPECT_NEAR(forward.map_projection::point_scale(p).k, forward.point_scale(p).k, 1e-7);
    // The line lies about 1.3 degrees from the central meridian, where the scale is near 0.9997,
    // so a tolerance of 1e-3 around 1 is wide enough.
    EXPECT_NEAR(forward.map_projection::line_scale(p, q), 1.0, 1e-3);
}

TEST(MapProjectionQueries, NeutralForOtherKinds)
{
    sideways_probe probe;
    const point3 p{0.1, 0.2, 0.0};
    EXPECT_EQ(probe.arc_to_chord(p, {0.2, 0.3, 0.0}), 0.0);
    EXPECT_EQ(probe.grid_convergence(p), 0.0);
    EXPECT_EQ(probe.point_scale(p).k, 1.0);
    EXPECT_EQ(probe.point_scale(p).h, 1.0);
    EXPECT_EQ(probe.line_scale(p, {0.2, 0.3, 0.0}), 1.0);
}

TEST(MapProjectionQueries, DueSouthStepGivesPi)
{
    transverse_mercator_south south(datum_ellipsoid::wgs_84(), {25.0 * kDeg, 0.0}, {0.0, 0.0}, 1.0);
    // The point is on the central meridian. A half turn may be reported as plus or minus pi, so
    // the sign is dropped before comparing.
    EXPECT_DOUBLE_EQ(std::fabs(south.map_projection::grid_convergence({25.0 * kDeg, -30.0 * kDeg, 0.0})),
                     std::numbers::pi);
}

TEST(ProjectionOperation, SecondForwardComesFromTheCache)
{
    counting_projection counting;
    projection_operation op(&counting);
    op.set_crs_name("WGS 84");
    ASSERT_NE(op.forward_projection(), nullptr);
    EXPECT_EQ(typeid(*op.forward_projection()), typeid(counting_projection));
    EXPECT_EQ(op.inverse_projection()->type(), typeid(reverse_transverse_mercator));
    // The result is held by reference, so its values are checked before the next request is made.
    const position_item& first = op.forward(Geographic(3.5, 51.5));
    EXPECT_NEAR(first.x, 534706.2716, 1e-4);
    EXPECT_EQ(first.value_flags, 0xF);
    EXPECT_EQ(op.source.value_flags, 0xF);
    EXPECT_EQ(*counting.calls, 1);
    (void)op.forward(Geographic(3.5, 51.5));
    // The same input again must not reach the projection: the count stays at 1. Moving the
    // longitude by 0.1 degree then raises it to 2.
    EXPECT_EQ(*counting.calls, 1);
    (void)op.forward(Geographic(3.6, 51.5));
    EXPECT_EQ(*counting.calls, 2);

    // These are the forward results rounded to 0.1 mm, which is why the way back is checked to
    // 1e-8 degrees, about 1 mm, and not more tightly.
    const position_item grid("WGS 84", 4116, {534706.2716, 5705547.6821, 0.0});
    const position_item& back = op.inverse(grid);
    EXPECT_NEAR(back.x / kDeg, 3.5, 1e-8);
    EXPECT_NEAR(back.y / kDeg, 51.5, 1e-8);
    // An inverse request records its input as the target endpoint, so source and target stay a
    // matching pair.
    EXPECT_EQ(op.target.x, grid.x);
}

TEST(ProjectionOperation, LinkNumbering)
{
    transverse_mercator utm = Utm31();
    projection_operation plain(&utm);
    // The return value is the next free number: 5 goes to the source, 6 to the target, and 7 is
    // left for the caller.
    EXPECT_EQ(plain.assign_link_ids(5), 7);
    EXPECT_EQ(plain.source_link, 5);
    EXPECT_EQ(plain.target_link, 6);

    projection_operation followed(&utm, std::make_unique<offset_operation>());
    // The follow-on numbers 6 and 7 and returns 8, which the target takes.
    EXPECT_EQ(followed.assign_link_ids(5), 9);
    EXPECT_EQ(followed.source_link, 5);
    EXPECT_EQ(followed.follow_on()->source_link, 6);
    EXPECT_EQ(followed.follow_on()->target_link, 7);
    EXPECT_EQ(followed.target_link, 8);
}

TEST(ProjectionOperation, FollowOnRunsOnTheGridSide)
{
    transverse_mercator utm = Utm31();
    projection_operation followed(&utm, std::make_unique<offset_operation>());
    followed.set_crs_name("WGS 84");
    // Naming the system must reach the follow-on as well, since it has endpoints of its own.
    EXPECT_EQ(followed.follow_on()->source.crs_name, "WGS 84");
    const point3 plain = utm.apply(Geographic(3.5, 51.5).point());
    const position_item& out = followed.forward(Geographic(3.5, 51.5));
    EXPECT_DOUBLE_EQ(out.x, plain.x + 1.0);
    EXPECT_DOUBLE_EQ(out.y, plain.y + 2.0);
    // The inverse has to undo the offset first and the projection second. Leaving the offset in
    // would shift the longitude by about 1.4e-5 degrees, far outside the 1e-10 allowed.
    const position_item& back = followed.inverse(position_item("WGS 84", 4116, {plain.x + 1.0, plain.y + 2.0, 0.0}));
    EXPECT_NEAR(back.x / kDeg, 3.5, 1e-10);
    EXPECT_NEAR(back.y / kDeg, 51.5, 1e-10);

    // Copies are independent, follow-on included.
    const std::unique_ptr<operation> copy = followed.clone();
    auto& copied = dynamic_cast<projection_operation&>(*copy);
    EXPECT_NE(copied.follow_on(), followed.follow_on());
    EXPECT_NE(copied.forward_projection(), followed.forward_projection());
}

TEST(ProjectionOperation, InputOfAnotherSystemThroughThePolicy)
{
    transverse_mercator utm = Utm31();
    projection_operation op(&utm);
    op.set_crs_name("WGS 84");
    op.input_policy = error_policy(3);
    // The kind is right and only the name differs, so the rejection must come from comparing the
    // systems.
    const position_item other("ED50", 274, {0.1, 0.9, 0.0});
    try {
        (void)op.forward(other);
        // Without this line a forward that returned normally would let the test pass.
        ADD_FAILURE() << "no exception";
    } catch (const geo_error& error) {
        const std::string text = error.what();
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        EXPECT_EQ(text.rfind("Invalid Input in operation: operation_map_projection, input: ", 0), 0u) << text;
        EXPECT_NE(text.find(", expected: "), std::string::npos) << text;
    }
    // A grid position is not a geographic input.
    op.input_policy = error_policy(1);
    EXPECT_FALSE(op.accepts_source(position_item("WGS 84", 4116, {0.0, 0.0, 0.0})));
    EXPECT_TRUE(op.accepts_target(position_item("WGS 84", 4116, {0.0, 0.0, 0.0})));
}

TEST(ProjectionOperation, WithoutProjectionThrows)
{
    projection_operation op(nullptr);
    EXPECT_THROW((void)op.forward(Geographic(1.0, 2.0)), undefined_result);
    EXPECT_THROW((void)op.inverse(position_item({}, 4116, {1.0, 2.0, 0.0})), undefined_result);
}

// A failed projection leaves no value behind: the next request for either
// endpoint cannot pair the new input with the previous result.
TEST(ProjectionOperation, FailureClearsBothEndpoints)
{
    transverse_mercator utm = Utm31();
    struct failure_case
    {
        const char* label;
        bool forward;
        bool follow_on_fails;
        // Radians for a forward case, metres for an inverse one; the flag above also decides which
        // kind the position gets.
        point3 input;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first longitude, 93 degrees, is exactly 90 from the central meridian at 3. In the second
    // case the projection itself succeeds and the failure comes from the later step.
    const failure_case cases[] = {
        {"forward at 90 degrees", true, false, {93.0 * kDeg, 10.0 * kDeg, 0.0}},
        {"forward, follow-on fails", true, true, {3.5 * kDeg, 51.5 * kDeg, 0.0}},
        {"inverse of NaN", false, false, {nan, 5000000.0, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto follow = std::make_unique<offset_operation>();
        // Taken before the move, which leaves follow null. The operation owns the object from then
        // on, so the pointer is good only while op lives.
        offset_operation* follow_ptr = follow.get();
        projection_operation op(&utm, std::move(follow));
        op.set_crs_name("WGS 84");
        (void)op.forward(Geographic(3.0, 50.0));
        // Both endpoints must be filled by a successful request first; otherwise finding them
        // empty after the failure would prove nothing.
        ASSERT_TRUE(op.source.has_value());
        ASSERT_TRUE(op.target.has_value());
        // Set only now, because the request above has to pass through the same follow-on without
        // throwing.
        follow_ptr->fail = c.follow_on_fails;
        if (c.forward)
            EXPECT_THROW((void)op.forward(position_item("WGS 84", 274, c.input)), undefined_result);
        else
            EXPECT_THROW((void)op.inverse(position_item("WGS 84", 4116, c.input)), undefined_result);
        EXPECT_FALSE(op.source.has_value());
        EXPECT_FALSE(op.target.has_value());
        EXPECT_THROW((void)op.result_by_name("WGS 84", 4116), undefined_result);
    }
}

TEST(ProjectionOperation, PointsAllocateNothing)
{
    transverse_mercator utm = Utm31();
    projection_operation op(&utm);
    op.set_crs_name("WGS 84");
    position_item in = Geographic(3.0, 50.0);
    long seen = 0;
    {
        Vyk::test_allocations::allocation_window window;
        for (int i = 0; i < 200; ++i) {
            // The longitude runs from 1.00 to 4.98 degrees and differs on each pass, so the
            // forward cannot be answered from the cache and the projection really runs.
            in.x = (1.0 + 0.02 * i) * kDeg;
            const position_item& out = op.forward(in);
            (void)op.inverse(out);
        }
        // Read while the window is still open and compared after it has closed, which keeps the
        // test framework's own allocations out of the count.
        seen = window.count();
    }
    EXPECT_EQ(seen, 0);
}

} // namespace Vyk::geo2::projection_operation_tests
