// The projection parameter block: flags, typed accessors, the false origin
// under the orientations, texts in both directions, change notification and
// the method rules every projection shares.
#include "geo2/transforms/projections/map_projection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace Vyk::geo2::projection_item_tests {

using id = projection_parameter_id_t;

// A block that records its notifications; ids 6 and 7 are relevant.
class recording_block : public projection_item
{
public:
    using projection_item::projection_item;
    // Copy construction takes the records along, unlike the assignment below.
    recording_block(const recording_block&) = default;
    // The block only: the records stay this object's own.
    recording_block& operator=(const recording_block& other)
    {
        // The base assignment also triggers a refresh on this object, which the equality test
        // counts.
        projection_item::operator=(other);
        return *this;
    }
    void parameters_changed() override { ++refreshes; }
    void notify_parameter_changed(id_t which) override
    {
        // The id is recorded before the base class does its own handling, so overriding the hook
        // does not cut off the normal path.
        notified.push_back(which);
        projection_item::notify_parameter_changed(which);
    }
    bool parameter_affects_state(id_t which) const override
    {
        // The setters consult this before they notify. A change to an id not named here leaves the
        // list untouched, even when notification was asked for.
        return which == id::item_ellipsoid || which == id::latitude_of_origin;
    }
    int refreshes = 0;
    std::vector<id_t> notified;
};

// A reverse projection of no particular method, for the method rules.
class reverse_probe : public map_projection
{
public:
    // The points pass through unchanged, since the probe exists to test names and codes and not
    // any projection arithmetic.
    point3 apply(const point3& in) override { return in; }
    std::unique_ptr<transform> clone() const override { return std::make_unique<reverse_probe>(*this); }
    std::unique_ptr<transform> inverse() const override { return std::make_unique<reverse_probe>(*this); }
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_probe); }
    // The sign marks the reverse direction, and the method authority has to pass it on unchanged.
    std::int32_t epsg_code() const override { return -9801; }
    bool is_conformal() const override { return true; }
    void parameters_changed() override {}

protected:
    // This is the fallback name, used as long as the block's own method has none.
    std::string method_text() const override { return "Lambert Conformal Conic 1SP"; }
};

TEST(ProjectionItem, DefaultBlock)
{
    const recording_block block;
    for (int i : {0, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 25, 26, 27})
        EXPECT_FALSE(block.is_set(static_cast<id>(i))) << i;
    EXPECT_EQ(block.value_text(id::variant), "default");
    EXPECT_EQ(block.value_text(id::orientation), "default");
    // Ids beyond the known range are answered with a text and do not throw.
    EXPECT_EQ(block.value_text(static_cast<id>(28)), "unknown parameter");
    EXPECT_EQ(block.value_text(static_cast<id>(100)), "unknown parameter");
    // An unset authority code reads as 0 here but as "-1" in text form, as the Texts test shows.
    EXPECT_EQ(block.value(id::authority_code), 0.0);
    EXPECT_EQ(block.ellipsoid().name(), "WGS 84");
    EXPECT_EQ(block.scale_factor(), 1.0);
    EXPECT_EQ(block.axis_factors().x, 1.0);
    EXPECT_EQ(block.reciprocal_axis_factors().z, 1.0);
}

TEST(ProjectionItem, FalseOriginFollowsTheOrientation)
{
    struct orientation_case
    {
        std::int32_t orientation;
        projection_pair held;
    };
    // Orientation 2 flips the sign of both stored values, orientation 3 flips the easting alone,
    // and 0 and 1 store the pair as given.
    const std::vector<orientation_case> cases = {
        {0, {500000.0, 100.0}}, {1, {500000.0, 100.0}}, {2, {-500000.0, -100.0}}, {3, {-500000.0, 100.0}}};
    for (const auto& c : cases) {
        recording_block block;
        // The orientation is set first, so that its sign rule is in force when the false origin is
        // stored.
        block.set_orientation(c.orientation, false);
        block.set_false_origin({500000.0, 100.0}, false);
        // The accessors undo the stored sign: with orientation 2, 500000 is held as -500000 and
        // read back as 500000. Code that reads the held pair must allow for this.
        EXPECT_EQ(block.false_origin(), projection_pair(500000.0, 100.0)) << c.orientation;
        EXPECT_EQ(block.held_false_origin(), c.held) << c.orientation;
        EXPECT_EQ(block.value(id::false_easting), 500000.0);
        EXPECT_TRUE(block.is_set(id::false_easting));
        EXPECT_TRUE(block.is_set(id::false_northing));
    }
    // The constructors store the pair as given.
    const recording_block given(datum_ellipsoid::wgs_84(), {0.1, 0.2}, {-7.0, -8.0}, 1.0);
    EXPECT_EQ(given.held_false_origin(), projection_pair(-7.0, -8.0));
    // A pair given to the constructor does not set the flags; the setter does.
    EXPECT_FALSE(given.is_set(id::false_easting));
}

TEST(ProjectionItem, ScaleAndAxisFactors)
{
    recording_block block;
    block.set_scale_factor(0.5, false);
    // A zero or nearly zero scale is ignored and the earlier 0.5 stays, whether or not
    // notification is asked for.
    block.set_scale_factor(0.0, true);
    EXPECT_EQ(block.scale_factor(), 0.5);
    EXPECT_EQ(block.axis_factors().x, 0.5);
    block.set_scale_factor(1e-17, false);
    EXPECT_EQ(block.scale_factor(), 0.5);

    recording_block fresh;
    fresh.set_scale_factor(0.0, false);
    // A refused value does not mark the parameter as set either.
    EXPECT_FALSE(fresh.is_set(id::scale_factor));
    fresh.set_scale_factor(0.9996, false);
    EXPECT_TRUE(fresh.is_set(id::scale_factor));
    // The scale factor goes into the x and y factors but not into z, and the reciprocals are kept
    // in step.
    EXPECT_EQ(fresh.axis_factors().x, 0.9996);
    EXPECT_EQ(fresh.axis_factors().y, 0.9996);
    EXPECT_EQ(fresh.axis_factors().z, 1.0);
    EXPECT_EQ(fresh.reciprocal_axis_factors().x, 1.0 / 0.9996);

    // In this form a zero y takes over the x factor and a zero z becomes 1, so {2, 0, 0} reads as
    // 2, 2, 1.
    fresh.set_axis_factors({2.0, 0.0, 0.0});
    EXPECT_EQ(fresh.axis_factors().x, 2.0);
    EXPECT_EQ(fresh.axis_factors().y, 2.0);
    EXPECT_EQ(fresh.axis_factors().z, 1.0);
    // Here each axis stands alone: a zero x becomes 1 and borrows nothing from y. The reciprocal
    // of z is 1 / 4 = 0.25.
    fresh.set_axis_factors_xyz(0.0, 3.0, 4.0);
    EXPECT_EQ(fresh.axis_factors().x, 1.0);
    EXPECT_EQ(fresh.axis_factors().y, 3.0);
    EXPECT_EQ(fresh.reciprocal_axis_factors().z, 0.25);
    // k0 stays what it was: only the axis factors changed.
    EXPECT_EQ(fresh.scale_factor(), 0.9996);
}

TEST(ProjectionItem, Texts)
{
    recording_block block;
    // Longitude comes first in the pair, so 0.5 is the latitude in the texts below. Angles are
    // written with 16 decimals, false origins with 4 and the scale with 15.
    block.set_origin({0.25, 0.5}, false);
    block.set_false_origin({400000.0, 0.0}, false);
    block.set_scale_factor(0.9996, false);
    block.set_standard_parallel_2(-0.125, false);
    struct text_case
    {
        id which;
        std::string text;
    };
    const std::vector<text_case> written = {
        {id::latitude_of_origin, "0.5000000000000000"},
        {id::longitude_of_origin, "0.2500000000000000"},
        {id::false_easting, "400000.0000"},
        {id::scale_factor, "0.999600000000000"},
        {id::standard_parallel_2, "-0.1250000000000000"},
        {id::item_ellipsoid, "WGS 84"},
        {id::authority_code, "-1"},
    };
    for (const auto& c : written)
        EXPECT_EQ(block.value_text(c.which), c.text) << static_cast<int>(c.which);

    // The setter stores values outside the known ones, and the text falls back to "default", as
    // for 4 here and 7 among the orientations.
    const std::vector<std::pair<std::int32_t, std::string>> variants = {
        {0, "default"}, {1, "A"}, {2, "B"}, {3, "C"}, {4, "default"}};
    for (const auto& [value, text] : variants) {
        block.set_variant(value, false);
        EXPECT_EQ(block.value_text(id::variant), text);
    }
    const std::vector<std::pair<std::int32_t, std::string>> orientations = {
        {1, "E N"}, {2, "W S"}, {3, "W N"}, {7, "default"}};
    for (const auto& [value, text] : orientations) {
        block.set_orientation(value, false);
        EXPECT_EQ(block.value_text(id::orientation), text);
    }
}

TEST(ProjectionItem, ValuesFromText)
{
    recording_block block;
    block.set_scale_factor(0.5, false);
    block.set_false_origin({123.0, 456.0}, false);
    // Text that is no number resets the scale to 1. This differs from set_scale_factor with zero,
    // which would have kept 0.5.
    block.set_value_text(id::scale_factor, "abc");
    EXPECT_EQ(block.scale_factor(), 1.0);
    block.set_value_text(id::false_easting, "abc");
    // The same bad text turns the false easting into 0 and leaves the northing alone.
    EXPECT_EQ(block.false_origin(), projection_pair(0.0, 456.0));
    block.set_value_text(id::latitude_of_origin, "0.75");
    EXPECT_EQ(block.origin().second, 0.75);
    block.set_value_text(id::item_name, "Zone A");
    block.set_value_text(id::authority_name, "EPSG");
    block.set_value_text(id::authority_code, "27700");
    EXPECT_EQ(block.name(), "Zone A");
    EXPECT_TRUE(block.is_set(id::authority_code));
    EXPECT_EQ(block.value_text(id::authority_code), "27700");
    block.set_value_text(id::linear_unit_name, "foot");
    block.set_value_text(id::linear_unit_factor, "0.3048");
    EXPECT_TRUE(block.is_set(id::linear_unit_factor));
    EXPECT_EQ(block.value_text(id::linear_unit_factor), "0.304800000000000");
    block.set_value_text(id::linear_unit_factor, "0");
    // A zero unit factor is refused, and the foot keeps its 0.3048.
    EXPECT_EQ(block.linear_unit().factor(), 0.3048);
    // Ids without a text form are ignored.
    block.set_value_text(id::variant, "2");
    EXPECT_EQ(block.variant(), 0);
}

TEST(ProjectionItem, ChangeNotification)
{
    recording_block block;
    block.set_origin({0.1, 0.2}, true);
    ASSERT_EQ(block.notified.size(), 1u);
    // One call that sets both halves of the origin notifies once, under the longitude id, although
    // the latitude is the one this block declares relevant.
    EXPECT_EQ(block.notified[0], id::longitude_of_origin);
    EXPECT_EQ(block.refreshes, 1);

    block.set_false_origin({1.0, 2.0}, true);
    block.set_scale_factor(0.9, true);
    block.set_origin({0.3, 0.2}, false);
    // The false origin and the scale are not relevant to this block, and the last call asked for
    // silence, so the count stays at one.
    EXPECT_EQ(block.notified.size(), 1u);

    block.set_value(id::latitude_of_origin, 0.4, true);
    EXPECT_EQ(block.notified.size(), 2u);
    block.set_ellipsoid(datum_ellipsoid::grs_1980(), true);
    EXPECT_EQ(block.notified.back(), id::item_ellipsoid);

    // An unchanged variant or orientation neither marks nor notifies.
    block.set_variant(0, true);
    EXPECT_FALSE(block.is_set(id::variant));
    block.set_orientation(2, false);
    // The flag is set although notification was off, so marking and notifying are independent.
    EXPECT_TRUE(block.is_set(id::orientation));
}

TEST(ProjectionItem, EqualityAndAssignment)
{
    recording_block a(datum_ellipsoid::wgs_84(), {0.1, 0.2}, {1000.0, 2000.0}, 0.9996);
    recording_block b(a);
    EXPECT_TRUE(a == b);
    radian_area_of_use area = a.area();
    b.set_area(area);
    EXPECT_TRUE(a == b);
    // A difference of 1e-300 would pass any practical tolerance, so equality has to notice even
    // this setting.
    b.set_standard_parallel_1(1e-300, false);
    EXPECT_TRUE(a != b);

    recording_block c;
    c = a;
    EXPECT_TRUE(c == a);
    // Assignment refreshes the target once, so that values derived from the parameters can follow
    // the new block.
    EXPECT_EQ(c.refreshes, 1);
    EXPECT_EQ(c.scale_factor(), 0.9996);
}

TEST(ProjectionItem, UnitsAndArea)
{
    recording_block block;
    // The resets put named defaults in place, and the checks read those names back.
    block.reset_units();
    EXPECT_EQ(block.linear_unit().name(), "meter");
    EXPECT_EQ(block.angular_unit().name(), "degree");
    EXPECT_EQ(block.scale_unit().name(), "unity");
    block.reset_area();
    EXPECT_EQ(block.area().name(), "World");
}

TEST(ProjectionItem, MethodRulesOfTheFamily)
{
    reverse_probe probe;
    EXPECT_EQ(probe.method_authority().name(), "EPSG");
    // With no authority set on the block's method, the code comes from epsg_code() with its sign
    // kept.
    EXPECT_EQ(probe.method_authority().code(), -9801);
    EXPECT_EQ(probe.method_name(), "Lambert Conformal Conic 1SP");
    // The block's own method wins when given.
    probe.method().set_name("Own method");
    // The accessor returns a reference into the block, so assigning through it replaces the
    // authority for later calls.
    probe.method().authority() = geo2::authority("Vendor", 12);
    EXPECT_EQ(probe.method_name(), "Own method");
    EXPECT_EQ(probe.method_authority().code(), 12);
    // Seen through the base class the answer has to be the same, or code holding a plain transform
    // would miss the overriding name.
    const transform& as_transform = probe;
    EXPECT_EQ(as_transform.method_name(), "Own method");
}

} // namespace Vyk::geo2::projection_item_tests
