/*
 * Tests the parameter record behind a transformation and the definition that holds one. The first
 * half drives the abstract item through a small subclass that counts recomputations, and checks
 * which setters mark a parameter as set, which ones notify, and how text and numbers are
 * converted. The second half gives a definition a transformation, datum names and ids, and checks
 * that these reach the held object and the operations made from it. Ownership matters throughout
 * that half: raw pointers are cloned, unique pointers taken over, and copies are deep.
 */
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_item.h"
#include "geo2/transforms/transformation_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace Vyk::geo2::transformation_item_tests {

using id = transformation_parameter_id_t;

// The smallest concrete item: counts how often its state was recomputed.
class counting_item : public transformation_item
{
public:
    using transformation_item::transformation_item;
    counting_item(const counting_item&) = default;
    // The item's assignment only, so that the count shows its refresh.
    counting_item& operator=(const counting_item& other)
    {
        transformation_item::operator=(other);
        return *this;
    }
    void parameters_changed() override { ++refreshed; }
    int refreshed = 0;
};

TEST(TransformationItem, DefaultItemMarksOnlyTheEllipsoids)
{
    const counting_item item;
    EXPECT_EQ(item.parameter_count(), 25);
    EXPECT_TRUE(item.is_set(id::source_ellipsoid));
    EXPECT_TRUE(item.is_set(id::target_ellipsoid));
    // Ids 10 and 11 are the two kinds, 12 to 14 the shifts, 15 the scale ratio, 22 the accuracy
    // and 23 the variant. The ratio already holds 1 without being marked, so is_set has to be
    // asked before a value is taken as given.
    for (int i : {10, 11, 12, 13, 14, 15, 22, 23, 24})
        EXPECT_FALSE(item.is_set(static_cast<id>(i))) << i;
    EXPECT_EQ(item.status(), 0);
    EXPECT_EQ(item.authority().code(), -1);
    EXPECT_EQ(item.method().authority().code(), -1);
    EXPECT_DOUBLE_EQ(item.scale_ratio(), 1.0);
    EXPECT_DOUBLE_EQ(item.reciprocal_scale_ratio(), 1.0);
}

TEST(TransformationItem, SixArgumentConstructorMarksShiftsAndRatio)
{
    const counting_item item(1, 4113, 1.0, 2.0, 3.0, 2.0);
    for (int i : {12, 13, 14, 15})
        EXPECT_TRUE(item.is_set(static_cast<id>(i))) << i;
    EXPECT_FALSE(item.is_set(id::transformation_kind));
    EXPECT_FALSE(item.is_set(id::coordinate_kind));
    EXPECT_EQ(item.transformation_kind(), 1);
    EXPECT_EQ(item.coordinate_kind(), 4113);
    EXPECT_DOUBLE_EQ(item.reciprocal_scale_ratio(), 0.5);
    EXPECT_EQ(item.refreshed, 0);
}

TEST(TransformationItem, ScaleRatioIgnoresZeroAndKeepsItsReciprocal)
{
    counting_item item;
    item.set_scale_ratio(4.0, false);
    EXPECT_DOUBLE_EQ(item.scale_ratio(), 4.0);
    EXPECT_DOUBLE_EQ(item.reciprocal_scale_ratio(), 0.25);
    // Zero has no reciprocal, so the call is dropped whole: ratio 4 and reciprocal 0.25 stay a
    // matching pair. A constructor given zero likewise keeps 1 and leaves the ratio unmarked.
    item.set_scale_ratio(0.0, false);
    EXPECT_DOUBLE_EQ(item.scale_ratio(), 4.0);
    EXPECT_DOUBLE_EQ(item.reciprocal_scale_ratio(), 0.25);
    // A zero ratio at construction leaves 1.
    const counting_item zero(1, 0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(zero.scale_ratio(), 1.0);
    EXPECT_FALSE(zero.is_set(id::scale_ratio));
}

TEST(TransformationItem, SetValueOfOneShiftMarksAllThree)
{
    counting_item item;
    item.set_shift(1.0, 2.0, 3.0, false);
    counting_item fresh;
    // The shift is marked as a whole: giving y alone also marks x and z, which keep their 0.
    fresh.set_value(id::shift_y, 7.0, true);
    EXPECT_DOUBLE_EQ(fresh.shift().x, 0.0);
    EXPECT_DOUBLE_EQ(fresh.shift().y, 7.0);
    EXPECT_DOUBLE_EQ(fresh.shift().z, 0.0);
    for (int i : {12, 13, 14})
        EXPECT_TRUE(fresh.is_set(static_cast<id>(i))) << i;
    // Shifts are not relevant: no notification.
    EXPECT_EQ(fresh.refreshed, 0);
    EXPECT_DOUBLE_EQ(fresh.value(id::shift_y), 7.0);
    EXPECT_DOUBLE_EQ(fresh.value(id::variant), 0.0);
    EXPECT_DOUBLE_EQ(fresh.value(static_cast<id>(30)), 0.0);
}

TEST(TransformationItem, OnlyTheEllipsoidsNotify)
{
    counting_item item;
    // The second argument asks for a notification, and an ellipsoid honours it. Accuracy and
    // transformation kind are marked below but do not notify even with true, so the count stays at
    // 1.
    item.set_source_ellipsoid(datum_ellipsoid::bessel_1841(), true);
    EXPECT_EQ(item.refreshed, 1);
    item.set_target_ellipsoid(datum_ellipsoid::grs_1980(), false);
    EXPECT_EQ(item.refreshed, 1);
    item.set_accuracy(1.0, true);
    item.set_transformation_kind(2, true);
    EXPECT_EQ(item.refreshed, 1);
    EXPECT_TRUE(item.is_set(id::accuracy));
    EXPECT_TRUE(item.is_set(id::transformation_kind));
}

TEST(TransformationItem, VariantAndExtraCodeIgnoreTheStoredValue)
{
    counting_item item;
    // The mark depends on the number and not on the flag: 0 stays unmarked although true is
    // passed, 2 is marked although false is passed.
    item.set_variant(0, true);
    item.set_extra_code(0, true);
    EXPECT_FALSE(item.is_set(id::variant));
    EXPECT_FALSE(item.is_set(id::extra_code));
    item.set_variant(2, false);
    EXPECT_TRUE(item.is_set(id::variant));
}

TEST(TransformationItem, ValueTextParsesWithDefaults)
{
    counting_item item;
    item.set_scale_ratio(3.0, false);
    // Text that is no number gives the parameter's default, 1 for the ratio and 0 for a shift, and
    // not the value held before; the 3 set above is lost.
    item.set_value_text(id::scale_ratio, "abc");
    EXPECT_DOUBLE_EQ(item.scale_ratio(), 1.0);
    item.set_value_text(id::shift_z, "12.5");
    EXPECT_DOUBLE_EQ(item.shift().z, 12.5);
    item.set_value_text(id::shift_x, "none");
    EXPECT_DOUBLE_EQ(item.shift().x, 0.0);

    const double factor = item.linear_unit().factor();
    // A unit factor of 0 is ignored and the old factor stays, where unreadable text for the ratio
    // above put back a default.
    item.set_value_text(id::linear_unit_factor, "0");
    EXPECT_DOUBLE_EQ(item.linear_unit().factor(), factor);
    item.set_value_text(id::linear_unit_factor, "0.3048");
    EXPECT_DOUBLE_EQ(item.linear_unit().factor(), 0.3048);
    item.set_value_text(id::linear_unit_name, "foot");
    EXPECT_TRUE(item.is_set(id::linear_unit_name));

    item.set_value_text(id::item_name, "ED50 to WGS 84 (1)");
    item.set_value_text(id::item_status, "3");
    item.set_value_text(id::authority_name, "EPSG");
    item.set_value_text(id::authority_code, "1133");
    EXPECT_EQ(item.name(), "ED50 to WGS 84 (1)");
    EXPECT_EQ(item.status(), 3);
    EXPECT_TRUE(item.is_set(id::authority_code));
    EXPECT_FALSE(item.is_set(id::method_authority_code));
    item.set_value_text(id::method_authority_name, "EPSG");
    item.set_value_text(id::method_authority_code, "9603");
    EXPECT_TRUE(item.is_set(id::method_authority_name));

    item.set_value_text(id::coordinate_kind, "530");
    EXPECT_EQ(item.coordinate_kind(), 530);
    EXPECT_TRUE(item.is_set(id::coordinate_kind));
    // Ids the text interface does not set.
    item.set_value_text(id::variant, "5");
    item.set_value_text(id::extra_code, "5");
    EXPECT_EQ(item.variant(), 0);
    EXPECT_EQ(item.extra_code(), 0);
}

TEST(TransformationItem, ValueTextWritesTheTableForms)
{
    counting_item item(1, 4113, 0.00001, -2.5, 3.0, 1.0000025);
    item.set_accuracy(1.23456, false);
    item.set_variant(9281, false);
    struct text_case
    {
        int id;
        const char* text;
    };
    // Shifts and accuracy are written with four decimals, so 0.00001 becomes 0.0000 and 1.23456
    // becomes 1.2346, while the ratio gets fifteen, enough to keep parts per million visible. Ids
    // 7 and 9 lie inside the range of 25 but have no text form; 25 and -1 lie just outside it.
    const text_case cases[] = {
        {12, "0.0000"},
        {13, "-2.5000"},
        {14, "3.0000"},
        {15, "1.000002500000000"},
        {22, "1.2346"},
        {23, "9281"},
        {10, "1"},
        {11, "4113"},
        {3, "-1"},
        {7, "unknown parameter"},
        {9, "unknown parameter"},
        {25, "unknown parameter"},
        {-1, "unknown parameter"},
        {6, "WGS 84"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item.value_text(static_cast<id>(c.id)), c.text) << c.id;
}

TEST(TransformationItem, UnitKinds)
{
    const counting_item item;
    EXPECT_EQ(item.unit_kind(id::shift_x), unit_kind_angle);
    EXPECT_EQ(item.unit_kind(id::shift_y), unit_kind_angle);
    EXPECT_EQ(item.unit_kind(id::shift_z), unit_kind_length);
    EXPECT_EQ(item.unit_kind(id::accuracy), unit_kind_length);
    EXPECT_EQ(item.unit_kind(id::scale_ratio), unit_kind_scale);
    EXPECT_EQ(item.unit_kind(id::variant), unit_kind_none);
    EXPECT_TRUE(item.is_angle_parameter(id::shift_x));
}

TEST(TransformationItem, ResetUnitsFollowsTheCoordinateKind)
{
    counting_item geocentric(1, 4113, 0, 0, 0, 1);
    // The units follow the coordinate kind given as second argument: metres for 4113, degrees for
    // 530. Where the kind names no length unit, the linear unit is left with an empty name and not
    // with metres.
    geocentric.reset_units();
    EXPECT_EQ(geocentric.linear_unit().name(), unit_of_measure::meter().name());
    counting_item degrees(3, 530, 0, 0, 0, 1);
    degrees.reset_units();
    EXPECT_EQ(degrees.angular_unit().name(), unit_of_measure::degree().name());
    EXPECT_TRUE(degrees.linear_unit().name().empty()); // 530 names no length unit
    counting_item mixed(3, 0x3000, 0, 0, 0, 1);
    mixed.reset_units();
    EXPECT_TRUE(mixed.linear_unit().name().empty());
}

TEST(TransformationItem, EqualityComparesMembersExactly)
{
    counting_item a(1, 4113, 1.0, 2.0, 3.0, 1.0);
    counting_item b(a);
    EXPECT_TRUE(a == b);
    b.set_extra_code(7, false);
    EXPECT_TRUE(a != b);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal to itself, so an item holding one differs even from its own copy. An unequal
    // result therefore does not prove that a copy went wrong.
    counting_item c(1, 4113, nan, 0.0, 0.0, 1.0);
    counting_item d(c);
    EXPECT_FALSE(c == d);
    // The ellipsoids compare by their values only.
    counting_item e(a);
    // Default items hold WGS 84, so the renamed ellipsoid has the same values and the items stay
    // equal; Bessel's values differ and break the equality.
    datum_ellipsoid renamed = datum_ellipsoid::wgs_84();
    renamed.set_name("another name");
    e.set_source_ellipsoid(renamed, false);
    EXPECT_TRUE(a == e);
    e.set_source_ellipsoid(datum_ellipsoid::bessel_1841(), false);
    EXPECT_FALSE(a == e);
}

TEST(TransformationItem, CopyAssignmentRefreshesAndKeepsAUsableRatio)
{
    counting_item source(1, 4113, 1.0, 2.0, 3.0, 2.0);
    source.set_variant(2, false);
    counting_item target;
    // Assignment copies values and marks and refreshes once. The items compare equal although
    // their counts are 1 and 0, because the comparison is the base item's and does not see the
    // count.
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.refreshed, 1);
    EXPECT_TRUE(target.is_set(id::variant));
    EXPECT_DOUBLE_EQ(target.reciprocal_scale_ratio(), 0.5);
}

TEST(TransformationItem, MethodFallsBackToTheTransformation)
{
    transformation_matrix matrix(1.0, 2.0, 3.0, unit_of_measure::meter());
    EXPECT_EQ(matrix.method_name(), "Geocentric Translations");
    EXPECT_EQ(matrix.method_authority().name(), "EPSG");
    EXPECT_EQ(matrix.method_authority().code(), 1031);
    // While the item's own method is unnamed, name and authority are worked out from the
    // transformation itself. Once a name and code are set on method(), these win.
    matrix.method().set_name("Geocentric translations (geog2D domain)");
    matrix.method().set_authority("EPSG", 9603);
    EXPECT_EQ(matrix.method_name(), "Geocentric translations (geog2D domain)");
    EXPECT_EQ(matrix.method_authority().code(), 9603);
}

TEST(TransformationItem, ResetAreaGivesTheWorld)
{
    counting_item item;
    item.set_area(radian_area_of_use("Somewhere", 1.0, 0.0, 0.0, 1.0)); // crossed
    item.validate_area();
    EXPECT_EQ(item.area().name(), "World");
}

// Definitions.

std::unique_ptr<transformation_matrix> example_matrix()
{
    return std::make_unique<transformation_matrix>(-87.0, -98.0, -121.0, unit_of_measure::meter());
}

TEST(TransformationDefinition, NameFollowsTheDatumNames)
{
    transformation_definition def;
    // The third argument forces a new name. Without it a name is built only while there is none,
    // as here.
    def.set_datum_names("ED50", "WGS 84", false);
    EXPECT_EQ(def.name(), "ED50 to WGS 84");
    // Forced with an empty target the name is emptied; forced with an empty source, a few lines
    // on, the name set by hand survives.
    def.set_datum_names("ED50", "", true);
    EXPECT_EQ(def.name(), "");
    def.set_name("kept");
    def.set_datum_names("", "WGS 84", true);
    EXPECT_EQ(def.name(), "kept");
    // Not forced and already named: the name stays.
    def.set_datum_names("ED50", "WGS 84", false);
    EXPECT_EQ(def.name(), "kept");
    EXPECT_EQ(def.source_name(), "ED50");
    EXPECT_EQ(def.target_name(), "WGS 84");
}

TEST(TransformationDefinition, HeldTransformationFollowsNamesAndIds)
{
    transformation_definition def;
    // Names and ids set on the definition are passed on to the held transformation, so the two do
    // not drift apart.
    def.set_transformation(example_matrix());
    def.set_datum_names("ED50", "WGS 84", true);
    def.set_datum_ids(4, 9);
    ASSERT_NE(def.held_transformation(), nullptr);
    EXPECT_EQ(def.held_transformation()->source_datum.name(), "ED50");
    EXPECT_EQ(def.held_transformation()->target_datum.index(), 9);
    EXPECT_EQ(def.source_datum.index(), 4);
}

TEST(TransformationDefinition, SetTransformationClonesOrTakesOver)
{
    transformation_definition def;
    const auto matrix = example_matrix();
    def.set_transformation(matrix.get());
    ASSERT_NE(def.held_transformation(), nullptr);
    EXPECT_NE(def.held_transformation(), matrix.get());
    transformation* held = def.held_transformation();
    // Passing the object already held must leave it in place; freeing it before cloning would read
    // a destroyed object.
    def.set_transformation(held);
    EXPECT_EQ(def.held_transformation(), held);
    auto owned = example_matrix();
    transformation* raw = owned.get();
    def.set_transformation(std::move(owned));
    EXPECT_EQ(def.held_transformation(), raw);
    // The cast is needed because a bare nullptr would fit the raw pointer and the unique_ptr
    // overload alike. Null drops the held transformation.
    def.set_transformation(static_cast<const transformation*>(nullptr));
    EXPECT_EQ(def.held_transformation(), nullptr);
}

TEST(TransformationDefinition, CopiesHoldTheirOwnClone)
{
    transformation_definition first;
    first.set_transformation(example_matrix());
    first.set_datum_names("ED50", "WGS 84", true);
    transformation_definition copy(first);
    ASSERT_NE(copy.held_transformation(), nullptr);
    EXPECT_NE(copy.held_transformation(), first.held_transformation());
    static_cast<transformation_matrix*>(copy.held_transformation())->translation.x = 5.0;
    EXPECT_DOUBLE_EQ(static_cast<transformation_matrix*>(first.held_transformation())->translation.x, -87.0);

    transformation_definition assigned;
    assigned = first;
    EXPECT_EQ(assigned.name(), "ED50 to WGS 84");
    ASSERT_NE(assigned.held_transformation(), nullptr);
    EXPECT_NE(assigned.held_transformation(), first.held_transformation());
    // The reference makes a self-assignment that compilers do not warn about. It must not free the
    // held matrix before copying it, which the checks below would show.
    const transformation_definition& same = assigned;
    assigned = same;
    ASSERT_NE(assigned.held_transformation(), nullptr);
    EXPECT_DOUBLE_EQ(static_cast<transformation_matrix*>(assigned.held_transformation())->translation.y, -98.0);
}

TEST(TransformationDefinition, ReverseTwiceRestores)
{
    transformation_definition def;
    // Rotations in seconds of arc and a scale in parts per million make the inverse more than a
    // change of sign, so the round trip is compared with tolerances.
    def.set_transformation(std::make_unique<transformation_matrix>(
        -87.0, -98.0, -121.0, 0.5, -0.25, 0.75, 1.5, unit_of_measure::meter(), unit_of_measure::arcsecond(),
        unit_of_measure::part_per_million(), 1, 0));
    def.set_datum_names("ED50", "WGS 84", true);
    def.set_datum_ids(4, 9);
    def.source_datum.set_authority("EPSG", 6230);
    def.reverse();
    EXPECT_EQ(def.name(), "WGS 84 to ED50");
    EXPECT_EQ(def.source_datum.index(), 9);
    EXPECT_EQ(def.target_datum.authority().code(), 6230);
    EXPECT_EQ(def.held_transformation()->source_datum.name(), "WGS 84");
    def.reverse();
    EXPECT_EQ(def.name(), "ED50 to WGS 84");
    EXPECT_EQ(def.source_name(), "ED50");
    EXPECT_EQ(def.source_datum.index(), 4);
    EXPECT_EQ(def.source_datum.authority().code(), 6230);
    const auto& m = static_cast<const transformation_matrix&>(*def.held_transformation());
    EXPECT_NEAR(m.translation.x, -87.0, 1e-6);
    EXPECT_NEAR(m.translation.y, -98.0, 1e-6);
    EXPECT_NEAR(m.translation.z, -121.0, 1e-6);
    EXPECT_NEAR(m.rotation.x, 0.5, 1e-9);
    EXPECT_NEAR(m.rotation.z, 0.75, 1e-9);
    EXPECT_NEAR(m.scale_difference, 1.5, 1e-9);
}

TEST(TransformationDefinition, OperationsNameTheEndpoints)
{
    transformation_definition empty;
    EXPECT_EQ(empty.build_operation(), nullptr);
    EXPECT_EQ(empty.make_operation(), nullptr);
    EXPECT_EQ(empty.held_operation(), nullptr);

    transformation_definition def;
    def.set_transformation(example_matrix());
    def.set_datum_names("ED50", "WGS 84", true);
    // build_operation keeps the operation in the definition and returns a plain pointer to it;
    // make_operation below gives the caller a separate one and leaves the held one as it was.
    operation* built = def.build_operation();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(def.held_operation(), built);
    EXPECT_EQ(built->source.crs_name, "ED50");
    EXPECT_EQ(built->target.crs_name, "WGS 84");
    const auto made = def.make_operation();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->target.crs_name, "WGS 84");
    EXPECT_EQ(def.held_operation(), built);

    // The pointer is fetched again afterwards, since a rebuild may replace the object that built
    // refers to.
    def.reverse_and_rebuild();
    ASSERT_NE(def.held_operation(), nullptr);
    EXPECT_EQ(def.held_operation()->source.crs_name, "WGS 84");
    EXPECT_EQ(def.held_operation()->target.crs_name, "ED50");
}

TEST(TransformationDefinition, ReverseAndRebuildBuildsNothingNew)
{
    transformation_definition def;
    def.set_transformation(example_matrix());
    def.set_datum_names("ED50", "WGS 84", true);
    // No operation was held, so none is made; the definition itself is still reversed. The rebuild
    // renews only what build_operation made before.
    def.reverse_and_rebuild();
    EXPECT_EQ(def.held_operation(), nullptr);
    EXPECT_EQ(def.name(), "WGS 84 to ED50");
}

} // namespace Vyk::geo2::transformation_item_tests
