// The Norway offshore transforms, their operations and the transformation item.
#include "geo2/items/ellipsoid.h"
#include "geo2/operations/geocentric.h"
#include "geo2/transforms/norway_offshore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace Vyk::geo2::norway_offshore_tests {

// Compares the Norway offshore transforms with fixed geocentric coordinates and with the same
// calculation assembled by hand from the shift polynomial and the Helmert sets. Variant 0 depends
// on latitude: the polynomial up to 62 degrees, H1 from 65 degrees, a blend between, and H4 last
// in each case. At supplies the input points in metres on the 3 degree meridian. The later tests
// check that reverses, clones, the item and the operations lead to the same transforms.
constexpr double kDegree = 0.017453292519943295;

// Geocentric on International 1924 from (3 degrees east, latitude, 0 m).
point3 At(double latitude_degrees)
{
    geographic_to_geocentric to(ellipsoid(6378388.0, 297.0));
    return to.apply({3.0 * kDegree, latitude_degrees * kDegree, 0.0});
}

void ExpectNear(const point3& a, const point3& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(NorwayOffshore, ForwardValues)
{
    // Also PROJ 9.1: the shift polynomial, then EPSG 1146 (and 1613, 1612, 1147).
    const point3 south{3383505.929, 177231.712, 5385737.484};
    // Variants 0, 1 and 2 share this result in the south. Variant 3 lies 0.368 m away in x, far
    // beyond the 1 mm limit, so it needs its own figures.
    ExpectNear(norway_offshore_1991(0).apply(At(58.0)), south, 0.001);
    ExpectNear(norway_offshore_1991(1).apply(At(58.0)), south, 0.001);
    ExpectNear(norway_offshore_2001(2).apply(At(58.0)), south, 0.001);
    ExpectNear(norway_offshore_2001(3).apply(At(58.0)), {3383505.561, 177231.524, 5385737.707}, 0.001);
    const point3 north{2899405.962, 151861.855, 5659960.785};
    // Farther north variants 2 and 3 agree again, so a mix-up of the two would show up only at 58
    // degrees.
    ExpectNear(norway_offshore_2001(2).apply(At(63.0)), north, 0.001);
    ExpectNear(norway_offshore_2001(3).apply(At(63.0)), north, 0.001);
    ExpectNear(norway_offshore_1991(0).apply(At(66.0)), {2597980.664, 136066.177, 5803968.126}, 0.001);
}

TEST(NorwayOffshore, BlendBetweenTheLimits)
{
    norway_offshore_1991 blended(0);
    norway_offshore_1991 shift_only(1);
    // Shift then H4, and H1 then H4, without the latitude choice.
    const affine& h1 = norway_helmert_set(1);
    const affine& h4 = norway_helmert_set(4);
    // Works on local copies, because h1 and h4 are const references to the shared sets.
    auto h1_branch = [&](const point3& x) {
        affine a = h1;
        affine b = h4;
        return b.apply(a.apply(x));
    };
    // At each limit the blend must have handed over completely, so one pure branch is expected at
    // 62 and the other at 65 degrees. A jump at a limit would fail here.
    ExpectNear(blended.apply(At(62.0)), shift_only.apply(At(62.0)), 1e-6);
    ExpectNear(blended.apply(At(65.0)), h1_branch(At(65.0)), 1e-6);
    // At 63.5 degrees the mean of the shifted point at 62 degrees and the H1
    // point at 65 degrees, then H4.
    geographic_to_geocentric to_xyz(ellipsoid(6378388.0, 297.0));
    geocentric_to_geographic to_geo(ellipsoid(6378388.0, 297.0));
    // The two branches are evaluated at the limits and not at the point itself. 1.0821 and 1.1345
    // radians are 62 and 65 degrees; longitude and height stay those of the point.
    const point3 g = to_geo.apply(At(63.5));
    const point3 sa = norway_offshore_base::apply_shift({g.x, 1.0821041362364843, g.z}, true);
    affine north = h1;
    const point3 sb = to_geo.apply(north.apply(to_xyz.apply({g.x, 1.1344640137963142, g.z})));
    affine final_set = h4;
    // The weight is (63.5 - 62) / 3 = 0.5, hence the plain mean. It is taken on geographic
    // coordinates, where the mean latitude lands near 63.5 degrees, before the return to metres
    // and H4.
    const point3 mean = final_set.apply(to_xyz.apply({(sa.x + sb.x) * 0.5, (sa.y + sb.y) * 0.5, (sa.z + sb.z) * 0.5}));
    ExpectNear(blended.apply(At(63.5)), mean, 1e-6);
    // Variant 1 ignores the limits.
    affine shift_final = h4;
    const point3 polynomial_then_h4 =
        shift_final.apply(to_xyz.apply(norway_offshore_base::apply_shift(to_geo.apply(At(66.0)), true)));
    ExpectNear(shift_only.apply(At(66.0)), polynomial_then_h4, 1e-6);
}

TEST(NorwayOffshore, ReversesReturnTheirPoints)
{
    // One latitude for each zone: south of the blend, in its middle and north of it.
    for (double latitude : {58.0, 63.5, 66.0}) {
        for (std::int32_t variant : {0, 1}) {
            SCOPED_TRACE(latitude);
            norway_offshore_1991 forward(variant);
            reverse_norway_offshore_1991 reverse(variant);
            ExpectNear(reverse.apply(forward.apply(At(latitude))), At(latitude), 0.001);
        }
        for (std::int32_t variant : {2, 3}) {
            SCOPED_TRACE(latitude);
            norway_offshore_2001 forward(variant);
            reverse_norway_offshore_2001 reverse(variant);
            ExpectNear(reverse.apply(forward.apply(At(latitude))), At(latitude), 0.001);
        }
    }
}

TEST(NorwayOffshore, IdentityOfTheClasses)
{
    norway_offshore_1991 f91(0);
    reverse_norway_offshore_1991 r91(0);
    norway_offshore_2001 f01(2);
    reverse_norway_offshore_2001 r01(2);
    EXPECT_EQ(f91.tag(), make_tag("fnor"));
    EXPECT_EQ(r91.tag(), make_tag("rnor"));
    EXPECT_EQ(f01.tag(), make_tag("fno1"));
    EXPECT_EQ(r01.tag(), make_tag("rno1"));
    EXPECT_EQ(f91.epsg_code(), 9620);
    EXPECT_EQ(r91.epsg_code(), -9620);
    EXPECT_EQ(f01.epsg_code(), 9920);
    EXPECT_EQ(r01.epsg_code(), -9920);
    EXPECT_EQ(r91.method_name(), "Norway Offshore Interpolation");
    EXPECT_EQ(r01.method_name(), "Norway Offshore 2001");
    EXPECT_EQ(f91.source_kind(), 4113);
    EXPECT_TRUE(f91.inverse()->type() == typeid(reverse_norway_offshore_1991));
    EXPECT_TRUE(r01.inverse()->type() == typeid(norway_offshore_2001));
    // Points at the four local objects and owns none of them; only the clones are released in the
    // loop.
    for (transform* t : std::initializer_list<transform*>{&f91, &r91, &f01, &r01}) {
        auto copy = t->clone();
        // The heap copy must keep 16-byte alignment. An address ending in hexadecimal 8, for
        // example, would leave a remainder of 8 and fail.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.get()) % 16, 0u);
        const point3 a = t->apply(At(60.0));
        const point3 b = copy->apply(At(60.0));
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
    }
    // From the opposite direction: the inverses of its matrices.
    norway_offshore_1991 again(r91);
    // Inverting matrices that were already inverted brings rounding, so a small tolerance replaces
    // exact equality. At 64 degrees both branches of the blend contribute.
    ExpectNear(again.apply(At(64.0)), f91.apply(At(64.0)), 1e-6);
    // A zero matrix has determinant 0 and no inverse, which must raise an error rather than yield
    // infinities.
    EXPECT_THROW(affine_inverse(affine(matrix4::zero())), geo_error);
}

TEST(NorwayOffshoreTransformation, VariantsOperationsAndNames)
{
    struct Case
    {
        std::int32_t variant;
        const char* name;
        bool is_2001;
    };
    // The last two rows are unknown numbers. They lose their name but still get an operation: 5
    // falls to the 2001 class and -1 to the 1991 class.
    const Case cases[] = {
        {0, "Norway Offshore Interpolation", false}, {1, "Norway North Sea Polynomial", false},
        {2, "Norway Offshore Recommendation", true}, {3, "Norway Offshore Approximation", true},
        {5, "unknown transformation", true},         {-1, "unknown transformation", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        norway_offshore_transformation item(c.variant);
        EXPECT_EQ(item.method_name(), c.name);
        EXPECT_EQ(item.epsg_method_code(), -1);
        EXPECT_FALSE(item.is_identity());
        // This item never offers a single transform here; the result is null for each variant, and
        // conversion goes through make_operation.
        EXPECT_FALSE(item.make_transform());
        EXPECT_EQ(item.operation_kind(), 14);
        EXPECT_EQ(item.transformation_kind(), -1);
        auto op = item.make_operation();
        ASSERT_TRUE(op);
        EXPECT_EQ(op->kind, 14);
        EXPECT_EQ(op->source.kind, 4113);
        EXPECT_EQ(op->target.kind, 4113);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(op.get()) % 16, 0u);
        if (c.is_2001)
            EXPECT_TRUE(dynamic_cast<norway_offshore_operation_2001*>(op.get()));
        else
            EXPECT_TRUE(dynamic_cast<norway_offshore_operation*>(op.get()));
    }
}

TEST(NorwayOffshoreOperation, ForwardAppliesTheReverseTransform)
{
    norway_offshore_operation op(0);
    EXPECT_EQ(alignof(norway_offshore_operation), 16u);
    position_item p("", coordinate_kind::geocentric_metres, At(63.0));
    // The directions are crossed: the operation's forward runs the reverse transform and its
    // inverse runs the forward one. Exchanging them would move points the wrong way.
    const point3 forward = op.forward(p).point();
    // Doubles near 5.6 million are about 9.3e-10 apart, so 1e-9 demands agreement almost to the
    // last bit.
    ExpectNear(forward, reverse_norway_offshore_1991(0).apply(At(63.0)), 1e-9);
    position_item q("", coordinate_kind::geocentric_metres, At(60.0));
    const point3 back = op.inverse(q).point();
    ExpectNear(back, norway_offshore_1991(0).apply(At(60.0)), 1e-9);

    norway_offshore_operation_2001 op2(3);
    ExpectNear(op2.forward(p).point(), reverse_norway_offshore_2001(3).apply(At(63.0)), 1e-9);
    auto copy = op2.clone();
    // The clone has to keep variant 3. Falling back to variant 2 would shift southern points by
    // decimetres, as the forward values at 58 degrees show.
    ExpectNear(copy->inverse(q).point(), norway_offshore_2001(3).apply(At(60.0)), 1e-9);
}

} // namespace Vyk::geo2::norway_offshore_tests
