/*
 * Checks, through a minimal concrete subclass, the values a geodetic_method_item starts with, how
 * assigning a whole item treats its angular unit, and how two authorized_index_item objects swap.
 * Each test builds its own objects, so no state passes between them. The assignment test first
 * asserts the kinds of both units, because its result depends on a source kind of none meeting a
 * target kind of angle.
 */
#include "geo2/items/item_mixins.h"
#include "geo2/items/named_items.h"
#include "geo2/items/unit_of_measure.h"

#include <gtest/gtest.h>

#include <numbers>

namespace Vyk::geo2::geodetic_method_item_tests {

class method_block : public geodetic_method_item
{
public:
    using geodetic_method_item::geodetic_method_item;
    // Does nothing, as does reset_area(), so calling either leaves the units and the area as they
    // were.
    void set_default_units() override {}
    void reset_area() override {}
};

TEST(GeodeticMethodItem, Defaults)
{
    const method_block item("block");
    EXPECT_EQ(item.name(), "block");
    EXPECT_EQ(item.status(), 0);
    EXPECT_EQ(item.authority().code(), -1);
    EXPECT_EQ(item.method().authority().code(), -1);
    // The default box is the whole globe in radians, west -pi to east pi and south -pi/2 to north
    // pi/2.
    EXPECT_DOUBLE_EQ(item.area().west().value(), -std::numbers::pi);
    EXPECT_DOUBLE_EQ(item.area().south().value(), -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(item.area().east().value(), std::numbers::pi);
    EXPECT_DOUBLE_EQ(item.area().north().value(), std::numbers::pi / 2);
    EXPECT_EQ(item.linear_unit().kind(), unit_kind_none);
    EXPECT_DOUBLE_EQ(item.angular_unit().factor(), 1.0);
}

TEST(GeodeticMethodItem, AssignmentKeepsTheKindOfAKindlessUnit)
{
    method_block source("source");
    source.set_angular_unit(unit_of_measure("arc", "as", unit_kind_none, 4.84813681109536e-6, "EPSG", 9104));
    ASSERT_EQ(source.angular_unit().kind(), unit_kind_none);
    method_block target("target");
    target.set_angular_unit(unit_of_measure::degree());
    ASSERT_EQ(target.angular_unit().kind(), unit_kind_angle);

    // Every text, the factor and the authority come from the source, but its kind of none does not
    // overwrite the angle kind the target had from degree.
    target = source;
    EXPECT_EQ(target.angular_unit().kind(), unit_kind_angle);
    EXPECT_EQ(target.angular_unit().name(), "arc");
    EXPECT_EQ(target.angular_unit().alias(), "as");
    EXPECT_EQ(target.angular_unit().authority().code(), 9104);
    EXPECT_DOUBLE_EQ(target.angular_unit().factor(), 4.84813681109536e-6);
    EXPECT_EQ(target.name(), "source");

    // A copy takes the kind as it is.
    const method_block copy(source);
    EXPECT_EQ(copy.angular_unit().kind(), unit_kind_none);
}

TEST(AuthorizedIndexItem, SwapExchangesNameIndexAndAuthority)
{
    authorized_index_item a("ED50", 4);
    a.set_authority("EPSG", 6230);
    authorized_index_item b("WGS 84", 9);
    // The b item has no authority, so a must end with code -1: the unset state is exchanged like a
    // set one.
    authorized_index_item::swap(a, b);
    EXPECT_EQ(a.name(), "WGS 84");
    EXPECT_EQ(a.index(), 9);
    EXPECT_EQ(a.authority().code(), -1);
    EXPECT_EQ(b.name(), "ED50");
    EXPECT_EQ(b.index(), 4);
    EXPECT_EQ(b.authority().name(), "EPSG");
    EXPECT_EQ(b.authority().code(), 6230);
}

} // namespace Vyk::geo2::geodetic_method_item_tests
