/*
 * Checks the plane mapping between a global and a local grid. Parameters enter through
 * constructors, the define_by_ calls or set_value; a refresh turns them into working values such
 * as the rotation sine; apply then takes a global point relative to the anchor point, rotates it
 * and scales it. The inverse is a separate object of a paired class that carries the same
 * parameters and runs the mapping backwards. A plain set_value does not refresh, so some tests
 * read the state between a write and the refresh. Each test builds its own grids, so they can run
 * in any order.
 */
#include "geo2/transforms/local_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>

namespace Vyk::geo2 {

namespace local_grid_test_detail {

constexpr double kPi = 3.141592653589793;
using id = local_grid_parameter_id_t;

// EXPECT_NEAR accepts a difference equal to the tolerance, so a tolerance of 0.0 demands equal
// coordinates. The axes are checked separately, so one failure does not hide another.
void expect_point(const point3& actual, const point3& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The two-point site of the examples: local y axis along global east.
engineering_grid two_point_site()
{
    // Both baselines are 100 long, which makes the scale 100 / 100 = 1. The local one runs along y
    // and the global one along x, which makes the rotation a quarter turn, pi / 2.
    return engineering_grid({0, 0, 0}, {0, 100, 0}, {1000, 2000, 0}, {1100, 2000, 0});
}

} // namespace local_grid_test_detail

TEST(local_grid_test, DefaultGridsMapEveryPositionToItself)
{
    local_grid plain;
    engineering_grid site;
    for (const point3& p : {point3{0, 0, 0}, point3{512345.6, 6789012.3, 45.6}, point3{-1e6, 3, -20}}) {
        local_grid_test_detail::expect_point(plain.apply(p), p, 0.0);
        local_grid_test_detail::expect_point(site.apply(p), p, 0.0);
    }
}

TEST(local_grid_test, ValueFormsOfScalesAnglesAndPairs)
{
    using local_grid_test_detail::id;
    engineering_grid g;

    // One azimuth fills a pair: the first member is a quarter turn ahead of the second, and the
    // single form reads back the second. Here that gives 0.3 + pi / 2 and 0.3.
    g.set_value(id::local_azimuth, 0.3);
    EXPECT_DOUBLE_EQ(g.value(id::local_azimuth), 0.3);
    EXPECT_DOUBLE_EQ(g.value(id::local_azimuth_1), 0.3 + local_grid_test_detail::kPi / 2);
    EXPECT_DOUBLE_EQ(g.value(id::local_azimuth_2), 0.3);

    // A zero is stored as zero in x and y, yet the single form reads it back as 1.0. The z factor
    // is not touched by the plane scale and stays at 1.
    g.set_value(id::local_scale, 0.0);
    EXPECT_EQ(g.local_scale().x, 0.0);
    EXPECT_EQ(g.local_scale().y, 0.0);
    EXPECT_EQ(g.local_scale().z, 1.0);
    EXPECT_DOUBLE_EQ(g.value(id::local_scale), 1.0);
    // y holds zero at this point and follows x to 2.0.
    g.set_value(id::local_scale_x, 2.0);
    EXPECT_EQ(g.local_scale().x, 2.0);
    EXPECT_EQ(g.local_scale().y, 2.0);
    EXPECT_EQ(g.local_scale().z, 1.0);

    // After the write to the second member, the single form returns that 1.5 and not the 3.0
    // written before it.
    g.set_value(id::auxiliary, 3.0);
    g.set_value(id::auxiliary_2, 1.5);
    EXPECT_DOUBLE_EQ(g.value(id::auxiliary), 1.5);

    // The offset lives in the z of the local point, with the global z at 0. Both z parameters then
    // count as set, even the one that is zero, while height_offset itself is not reported as set.
    g.set_value(id::height_offset, 12.5);
    EXPECT_EQ(g.local_point().z, 12.5);
    EXPECT_EQ(g.global_point().z, 0.0);
    EXPECT_TRUE(g.is_set(id::local_z));
    EXPECT_TRUE(g.is_set(id::global_z));
    EXPECT_FALSE(g.is_set(id::height_offset));
}

TEST(local_grid_test, SetMarksAndTexts)
{
    using local_grid_test_detail::id;
    engineering_grid g;
    for (id always : {id::local_x, id::local_y, id::global_x, id::global_y})
        EXPECT_TRUE(g.is_set(always));
    EXPECT_FALSE(g.is_set(id::local_z));
    EXPECT_FALSE(g.is_set(static_cast<id>(60)));

    struct method_text
    {
        std::int32_t method;
        const char* text;
    };
    // A fresh grid for each code keeps one derivation from influencing the next. Code 5 has no
    // text of its own and falls back to "default".
    for (const method_text& c : {method_text{0, "default"}, method_text{1, "ONE POINT"}, method_text{2, "TWO POINTS"},
                                 method_text{5, "default"}, method_text{11, "P6 RIGHT"}, method_text{12, "P6 LEFT"}}) {
        engineering_grid m;
        m.derive_parameters(c.method);
        EXPECT_EQ(m.value_text(id::method), c.text) << c.method;
    }
    EXPECT_EQ(g.value_text(static_cast<id>(6)), "unknown parameter");
    EXPECT_EQ(g.value_text(static_cast<id>(50)), "unknown parameter");

    // The number of decimals depends on the kind of parameter: 4 for a coordinate, 10 for an
    // angle, 15 for a scale. The coordinate is rounded, not cut, so 1234.56789 becomes 1234.5679.
    g.set_value(id::global_x, 1234.56789);
    g.set_value(id::rotation, 0.25);
    g.set_value(id::combined_scale, 0.9996);
    EXPECT_EQ(g.value_text(id::global_x), "1234.5679");
    EXPECT_EQ(g.value_text(id::rotation), "0.2500000000");
    EXPECT_EQ(g.value_text(id::combined_scale), "0.999600000000000");
    // Text that is no number raises no error; local_y reads 0.0, which was also its value before.
    g.set_value_text(id::local_y, "not a number");
    EXPECT_EQ(g.value(id::local_y), 0.0);
    g.set_value_text(id::item_name, "Site A");
    EXPECT_EQ(g.name(), "Site A");
}

TEST(local_grid_test, OnePointDefinition)
{
    // The combined scale is the local factor over the global one, 1 / 0.9996 or about 1.0004. The
    // rotation is the last angle less the one before it, 0.1 - 0.0.
    engineering_grid g({10, 20, 0}, {500000, 6000000, 0}, {1, 1, 1}, {0.9996, 0.9996, 1}, 0.0, 0.1);
    EXPECT_EQ(g.method_code(), local_grid_method::one_point);
    EXPECT_DOUBLE_EQ(g.scale_factors().x, 1 / 0.9996);
    EXPECT_DOUBLE_EQ(g.scale_factors().y, 1 / 0.9996);
    EXPECT_DOUBLE_EQ(g.scale_factors().z, 1.0);
    EXPECT_DOUBLE_EQ(g.rotation(), 0.1);
    EXPECT_DOUBLE_EQ(g.rotation_sine(), std::sin(0.1));
    // The global anchor lands on the local anchor whatever the scale and rotation, because the
    // offset being rotated is zero.
    local_grid_test_detail::expect_point(g.apply({500000, 6000000, 0}), {10, 20, 0}, 1e-9);
}

TEST(local_grid_test, TwoPointDefinitions)
{
    using local_grid_test_detail::expect_point;
    const engineering_grid g = local_grid_test_detail::two_point_site();
    EXPECT_DOUBLE_EQ(g.combined_scale(), 1.0);
    EXPECT_DOUBLE_EQ(g.rotation(), local_grid_test_detail::kPi / 2);
    engineering_grid forward = g;
    // The offset from the anchor is (100, 0); a quarter turn makes it (0, 100), the second local
    // point.
    expect_point(forward.apply({1100, 2000, 0}), {0, 100, 0}, 1e-9);

    // Coincident local points: scale 1, rotation 0, height scale 1.
    engineering_grid same({5, 5, 1}, {5, 5, 3}, {1000, 2000, 0}, {1100, 2000, 0});
    EXPECT_DOUBLE_EQ(same.combined_scale(), 1.0);
    EXPECT_DOUBLE_EQ(same.rotation(), 0.0);
    // The local heights differ by 2 but the global heights are equal, so a ratio would divide by
    // zero.
    EXPECT_DOUBLE_EQ(same.scale_factors().z, 1.0);

    // A height difference on both sides scales heights.
    engineering_grid tall({0, 0, 0}, {0, 100, 10}, {1000, 2000, 0}, {1100, 2000, 5});
    // The height factor is local over global, like the plane scale: 10 / 5 = 2.
    EXPECT_DOUBLE_EQ(tall.scale_factors().z, 2.0);
}

TEST(local_grid_test, ForwardThenInverseReturnsTheInput)
{
    for (double rotation : {0.0, 0.1, local_grid_test_detail::kPi / 2, -3.0}) {
        for (double scale : {0.5, 0.9996, 1.0, 1.25, 2.0}) {
            local_grid forward({450000.0, 5200000.0, 12.0}, scale, rotation);
            const std::unique_ptr<transform> reverse = forward.inverse();
            for (const point3& p : {point3{451234.5, 5198765.4, 30.0}, point3{447000.25, 5203000.75, -5.0},
                                    point3{450000.0, 5200000.0, 12.0}}) {
                // Near 5200000 neighbouring doubles are about 9.3e-10 apart, so 1e-9 leaves the
                // northing no more than one step of rounding. The last point is the anchor itself.
                local_grid_test_detail::expect_point(reverse->apply(forward.apply(p)), p, 1e-9);
            }
        }
    }
}

TEST(local_grid_test, InverseClassesAndTheirIdentity)
{
    struct reverse_case
    {
        std::unique_ptr<local_grid_base> grid;
        // A reference is enough here, since type_info objects live until the program ends.
        const std::type_info& inverse_type;
        std::uint32_t tag;
        const char* name;
    };
    reverse_case cases[] = {
        {std::make_unique<local_grid>(), typeid(reverse_local_grid), make_tag("rloc"), "Local Grid"},
        {std::make_unique<engineering_grid>(), typeid(reverse_engineering_grid), make_tag("reng"), "Engineering Grid"},
    };
    for (reverse_case& c : cases) {
        c.grid->define_by_scale_and_rotation({1, 2, 3}, 1.5, 0.2);
        const std::unique_ptr<transform> inv = c.grid->inverse();
        EXPECT_EQ(inv->type(), c.inverse_type);
        EXPECT_EQ(inv->tag(), c.tag);
        // The reverse reports the forward code negated; inverting again brings back the positive
        // code and the forward class.
        EXPECT_EQ(inv->epsg_code(), -9621);
        EXPECT_EQ(inv->source_kind(), 4120);
        EXPECT_EQ(inv->target_kind(), 4116);
        EXPECT_EQ(inv->method_name(), c.name);
        const auto& reverse = dynamic_cast<const local_grid_base&>(*inv);
        // The comparison goes through the shared item base, so it looks at parameters and not at
        // the class. It holds because the inverse keeps the forward parameters as they are instead
        // of storing reciprocals.
        EXPECT_TRUE(static_cast<const local_grid_item&>(reverse) == *c.grid);
        EXPECT_EQ(reverse.method_authority(), geo2::authority("EPSG", -9621));
        const std::unique_ptr<transform> back = inv->inverse();
        EXPECT_EQ(back->type(), c.grid->type());
        EXPECT_EQ(back->epsg_code(), 9621);
    }
    local_grid named;
    named.method().set_name("Site grid");
    EXPECT_EQ(named.method_name(), "Site grid");
}

TEST(local_grid_test, ReverseEngineeringOnePointTakesReciprocalScales)
{
    // Unlike inverse(), this constructor stores reciprocals: 2 becomes 0.5, 4 becomes 0.25 and 0.5
    // becomes 2. A zero y factor takes the x factor, and a zero z factor becomes 1, so no zero is
    // ever divided by here.
    reverse_engineering_grid g({0, 0, 0}, {100, 200, 0}, {2, 0, 0}, {4, 0.5, 0}, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(g.local_scale().x, 0.5);
    EXPECT_DOUBLE_EQ(g.local_scale().y, 0.5);
    EXPECT_DOUBLE_EQ(g.local_scale().z, 1.0);
    EXPECT_DOUBLE_EQ(g.global_scale().x, 0.25);
    EXPECT_DOUBLE_EQ(g.global_scale().y, 2.0);
}

TEST(local_grid_test, DefineByScaleAndRotation)
{
    local_grid g;
    // The rotation is held as global minus local azimuth for both axes: the local pair is (pi / 2,
    // 0) and the global pair is the same with 0.1 added. The z of the point becomes the height
    // offset.
    g.define_by_scale_and_rotation({1000, 2000, 10}, 2.0, 0.1);
    EXPECT_EQ(g.local_scale().x, 2.0);
    EXPECT_EQ(g.local_scale().y, 2.0);
    EXPECT_EQ(g.local_scale().z, 1.0);
    EXPECT_EQ(g.rotation_pair(), (local_grid_pair{0.1, 0.1}));
    EXPECT_DOUBLE_EQ(g.local_azimuth().first, local_grid_test_detail::kPi / 2);
    EXPECT_EQ(g.local_azimuth().second, 0.0);
    EXPECT_DOUBLE_EQ(g.global_azimuth().first, 0.1 + local_grid_test_detail::kPi / 2);
    EXPECT_EQ(g.global_azimuth().second, 0.1);
    EXPECT_EQ(g.height_offset(), 10.0);
    EXPECT_EQ(g.method_code(), 0);
}

TEST(local_grid_test, DefineByScaleFactors)
{
    local_grid g;
    g.define_by_scale_factors({1000, 2000, 10}, {2, 0.5, 1}, 0.2);
    EXPECT_EQ(g.local_scale().y, 0.5);
    EXPECT_EQ(g.combined_scale_triple().x, 2.0);
    EXPECT_EQ(g.global_scale().x, 1.0);
    EXPECT_DOUBLE_EQ(g.rotation(), 0.2);
    EXPECT_EQ(g.height_offset(), 10.0);
    local_grid_test_detail::expect_point(g.apply({1000, 2000, 10}), {0, 0, 0}, 1e-12);
    // This offset has length 1 and points along the rotated x axis, so it turns into (1, 0) and
    // the x factor 2 makes it (2, 0). A wrong sign in the rotation would leave a y part.
    const point3 shifted = g.apply({1000 + std::cos(0.2), 2000 - std::sin(0.2), 10});
    EXPECT_NEAR(shifted.x, 2.0, 1e-12);
    EXPECT_NEAR(shifted.y, 0.0, 1e-12);
}

TEST(local_grid_test, ZeroCombinedScaleSetWithoutNotificationKeepsTheMappingFinite)
{
    using local_grid_test_detail::id;
    local_grid g({1000, 2000, 0}, 1.0, 0.0);
    g.set_value(id::combined_scale_x, 0.0); // no notification: no refresh
    g.set_value(id::combined_scale_y, 0.0);
    // The offsets 10 and 20 come through at scale 1, the value in force before the zeros were
    // written, instead of collapsing to 0.
    const point3 local = g.apply({1010, 2020, 5});
    EXPECT_NEAR(local.x, 10.0, 1e-12);
    EXPECT_NEAR(local.y, 20.0, 1e-12);
    reverse_local_grid stale(g);
    stale.set_value(id::combined_scale_x, 0.0);
    // Going back means undoing the scale, where a zero used as divisor would give an infinity or
    // NaN.
    const point3 back = stale.apply({10, 20, 5});
    EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y) && std::isfinite(back.z));
    local_grid_test_detail::expect_point(back, {1010, 2020, 5}, 1e-9);
}

TEST(local_grid_test, RotationChangesTakeEffectAtRefresh)
{
    using local_grid_test_detail::id;
    local_grid g;
    // Both writes are pending until the second one asks for the refresh. The sine then comes from
    // the second member of the pair, 0.5, and not from the 0.7 written last.
    g.set_value(id::rotation_2, 0.5);
    EXPECT_EQ(g.rotation_sine(), 0.0);
    g.set_value(id::rotation_1, 0.7, true);
    EXPECT_DOUBLE_EQ(g.rotation_sine(), std::sin(0.5));
}

TEST(local_grid_test, EqualityCopiesAndAuxiliaryFields)
{
    using local_grid_test_detail::id;
    engineering_grid a = local_grid_test_detail::two_point_site();
    engineering_grid b = a;
    EXPECT_TRUE(static_cast<const local_grid_item&>(a) == b);
    b.set_value(id::auxiliary_length, 3.0);
    EXPECT_TRUE(static_cast<const local_grid_item&>(a) != b);

    engineering_grid c;
    // Assigning through the base hands over the parameters; the sine of c must then become sin(pi
    // / 2) = 1 instead of its initial 0.
    static_cast<local_grid_item&>(c) = a;
    EXPECT_DOUBLE_EQ(c.rotation_sine(), 1.0); // assignment refreshes
    const std::unique_ptr<transform> clone = a.clone();
    EXPECT_EQ(clone->type(), typeid(engineering_grid));
    local_grid_test_detail::expect_point(clone->apply({1100, 2000, 0}), {0, 100, 0}, 1e-9);
}

TEST(local_grid_test, AddGridRotationWrapsIntoHalfOpenRange)
{
    const double pi = local_grid_test_detail::kPi;
    local_grid rotated({0, 0, 0}, 1.0, 0.1);
    // 3.1 + 0.1 = 3.2 lies past pi, so a full turn is taken off, leaving about -3.083. The upper
    // bound is excluded: exactly pi comes back as -pi.
    EXPECT_NEAR(add_grid_rotation(rotated, 3.1), 3.2 - 2 * pi, 1e-15);
    EXPECT_NEAR(add_grid_rotation(rotated, 0.2), 0.3, 1e-15);
    local_grid plain;
    EXPECT_NEAR(add_grid_rotation(plain, pi), -pi, 1e-15);
}

} // namespace Vyk::geo2
