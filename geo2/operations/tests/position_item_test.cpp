/*
 * Exercises position_item, a record that ties a reference system's id, name and kind code to a
 * point, an auxiliary point, a tolerance and value flags. The kind drives much of the rest:
 * setting it picks the tolerance, and changing its angle unit rescales angles and tolerance
 * together. The comparison tests separate matching by id from matching by name, and matching that
 * respects the kind from matching that ignores it. The later tests pin which parts survive
 * assigning, copying and clearing, since those operations keep different subsets.
 */
#include "geo2/operations/position_item.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vyk::geo2::position_item_tests {


TEST(PositionItem, ToleranceFollowsTheKind)
{
    struct Case {
        std::uint16_t kind;
        double tolerance;
    };
    // Metres win over an angle bit; a kind without units takes the length tolerance.
    const Case cases[] = {{0x0212, 8.993206178094346e-10}, {0x0112, 1.5696105811844188e-11},
                          {0x1112, 0.0001},                {0x1011, 0.0001},
                          {0x0002, 0.0001},                {0x0000, 0.0001}};
    // Constructor and set_kind are held to the same table, so the two ways of giving a kind cannot
    // drift apart. The degree tolerance is the radian one times 57.29577951308232: 1.5696e-11
    // becomes 8.9932e-10.
    for (const auto& c : cases) {
        EXPECT_EQ(position_item("a", c.kind).tolerance, c.tolerance) << std::hex << c.kind;
        position_item set;
        set.set_kind(c.kind);
        EXPECT_EQ(set.tolerance, c.tolerance) << std::hex << c.kind;
    }
    // A default item has tolerance 0.0, although setting kind 0x0000 explicitly gives 0.0001.
    const position_item fresh;
    EXPECT_EQ(fresh.tolerance, 0.0);
    EXPECT_EQ(fresh.crs_id, -1);
    EXPECT_FALSE(fresh.has_value());
}

TEST(PositionItem, ConvertAngleUnit)
{
    position_item p("a", 1, 0x0212, {90.0, 45.0, 12.5}, {180.0, 30.0, 7.0});
    EXPECT_TRUE(p.convert_angle_unit(0x0100));
    EXPECT_EQ(p.kind, 0x0112);
    EXPECT_NEAR(p.tolerance, 1.5696105811844188e-11, 1e-25);
    EXPECT_DOUBLE_EQ(p.x, 90.0 / 57.29577951308232);
    EXPECT_DOUBLE_EQ(p.y, 45.0 / 57.29577951308232);
    // z is a length, so it keeps its value while x and y are divided; the auxiliary point follows
    // the same rule.
    EXPECT_EQ(p.z, 12.5);
    EXPECT_DOUBLE_EQ(p.aux_x, 180.0 / 57.29577951308232);
    EXPECT_EQ(p.aux_z, 7.0);

    // The same change, but the length nibble asked for is not the record's.
    position_item q("a", 0x0212, {90.0, 45.0, 12.5});
    // A false result does not mean that nothing changed: the angle nibble still goes from 2 to 1
    // and x becomes about 1.5708. A caller who then converted by hand would scale twice.
    EXPECT_FALSE(q.convert_angle_unit(0x1100));
    EXPECT_EQ(q.kind, 0x0112);
    EXPECT_DOUBLE_EQ(q.x, 90.0 / 57.29577951308232);

    // Back to degrees, and nothing to do for grads.
    EXPECT_TRUE(q.convert_angle_unit(0x0200));
    EXPECT_EQ(q.kind, 0x0212);
    EXPECT_NEAR(q.x, 90.0, 1e-12);
    EXPECT_FALSE(q.convert_angle_unit(0x0400));
    EXPECT_EQ(q.kind, 0x0212);
}

TEST(PositionItem, SameCrsTable)
{
    struct Case {
        std::int32_t id_a;
        std::uint16_t kind_a;
        const char* name_a;
        std::int32_t id_b;
        std::uint16_t kind_b;
        const char* name_b;
        bool same;
    };
    const Case cases[] = {
        {3, 0x1011, "one", 3, 0xFFFF, "two", true},   // ids decide, names ignored, wildcard kind
        {3, 0x1011, "one", 4, 0x1011, "one", false},  // different ids never match
        {-1, 0x0112, "ED50", 5, 0x0112, "ED50", true}, // a missing id: the names decide
        {-1, 0x0112, "ED50", 5, 0x1011, "ED50", false},
        {-1, 0x0112, "ED50", -1, 0x0112, "ed50", false}, // names compare with case
        {3, 0x1011, "one", 3, 0x0112, "one", false},
    };
    // Both directions are checked, so the wildcard kind 0xFFFF and the missing id -1 must work on
    // either side.
    for (const auto& c : cases) {
        const position_item a(c.name_a, c.id_a, c.kind_a);
        const position_item b(c.name_b, c.id_b, c.kind_b);
        EXPECT_EQ(a.same_crs(b), c.same) << c.id_a << " " << c.id_b;
        EXPECT_EQ(b.same_crs(a), c.same) << c.id_a << " " << c.id_b;
    }
    const position_item a("ED50", 3, 0x1011);
    EXPECT_TRUE(a.matches_id(3, 0xFFFF));
    EXPECT_FALSE(a.matches_id(3, 0x0112));
    EXPECT_TRUE(a.matches_name("ED50", 0x1011));
    // same_reference leaves the kind out: 0x1011 against 0x0112 passes here, while same_crs
    // refuses that mismatch in the table's last row.
    EXPECT_TRUE(a.same_reference(position_item("other", 3, 0x0112)));
    EXPECT_TRUE(a.same_reference(position_item("ED50", -1, 0x0112)));
}

TEST(PositionItem, SamePointIsStrictlyInsideTheTolerance)
{
    position_item p("a", 0x1011, {0.0, 0.0, 0.0});
    p.tolerance = 0.5; // exact in binary, so the boundary is exact too
    // Axes are compared one at a time: the straight distance to this point is about 0.60, beyond
    // the tolerance, yet no single difference reaches 0.5.
    EXPECT_TRUE(p.same_point({0.25, -0.25, 0.49}));
    EXPECT_FALSE(p.same_point({0.5, 0.0, 0.0}));
    EXPECT_FALSE(p.same_point({0.0, 0.0, -0.5}));
    EXPECT_TRUE(p.same_point_scaled({1.0, 0.0, 0.0}, 4.0));
    EXPECT_FALSE(p.same_point_scaled({0.5, 0.0, 0.0}, 0.5)); // a factor below 1 counts as 1
}

TEST(PositionItem, ValueFlags)
{
    position_item p("a", 0x1011, {1, 2, 3});
    EXPECT_EQ(p.value_flags, 0x000F);
    EXPECT_TRUE(p.has_value());
    p.value_flags = 0x0100;
    EXPECT_FALSE(p.has_value());
    // The low bits equal the 0x000F set by the constructor, but a bit in the high byte is enough
    // to make the value count as absent.
    p.value_flags = 0x020F;
    EXPECT_FALSE(p.has_value());
    p.value_flags = 1;
    EXPECT_TRUE(p.has_value());
}

TEST(PositionItem, AssignClearAndCopy)
{
    position_item p("a", 7, 0x1011, {1, 2, 3});
    // Without an id argument the old id 7 stays, while the coordinates are zeroed and the value is
    // dropped.
    p.assign("b", 0x0212);
    EXPECT_EQ(p.crs_id, 7);
    EXPECT_EQ(p.crs_name, "b");
    EXPECT_EQ(p.kind, 0x0212);
    EXPECT_EQ(p.tolerance, 8.993206178094346e-10);
    EXPECT_FALSE(p.has_value());
    EXPECT_EQ(p.x, 0.0);

    p.assign("c", 0x1011, 4, {5, 6, 7});
    EXPECT_EQ(p.crs_id, 4);
    EXPECT_TRUE(p.has_value());

    position_item named("a long name that does not fit a short string", 9, 0x0112, {1, 1, 1}, {2, 2, 2});
    position_item target("kept", 1, 0x1011);
    // Everything but the name comes across, including the auxiliary point and the tolerance that
    // belongs to the copied kind.
    target.copy_coordinates(named);
    EXPECT_EQ(target.crs_name, "kept");
    EXPECT_EQ(target.crs_id, 9);
    EXPECT_EQ(target.kind, 0x0112);
    EXPECT_EQ(target.aux_y, 2.0);
    EXPECT_EQ(target.tolerance, named.tolerance);
    target.copy_coordinates(target);
    EXPECT_EQ(target.crs_id, 9);

    target.swap(named);
    EXPECT_EQ(named.crs_name, "kept");
    EXPECT_EQ(target.crs_name, "a long name that does not fit a short string");

    target.clear_value();
    EXPECT_EQ(target.crs_id, 9);
    EXPECT_FALSE(target.has_value());
    // clear resets id, kind and tolerance but leaves the name and the auxiliary point, so stale
    // values can still be read afterwards.
    target.clear();
    EXPECT_EQ(target.crs_id, -1);
    EXPECT_EQ(target.kind, 0);
    EXPECT_EQ(target.tolerance, 0.0);
    EXPECT_EQ(target.crs_name, "a long name that does not fit a short string");
    EXPECT_EQ(target.aux_x, 2.0);
}

TEST(PositionItem, ToText)
{
    EXPECT_EQ(position_item("a", 0x1011, {1, 2, 3}).to_text(),
              "(1.000000000000000,2.000000000000000,3.000000000000000)");
    EXPECT_EQ(position_item("a", 0x1011, {-0.5, 1e6, 0}).to_text(),
              "(-0.500000000000000,1000000.000000000000000,0.000000000000000)");
}

TEST(EndpointPair, IdentityPair)
{
    endpoint_pair pair{position_item("a", 0, 0x0112), position_item("b", 0, 0x1014)};
    EXPECT_TRUE(pair.is_identity());
    pair.target_units = 0x0200;
    EXPECT_FALSE(pair.is_identity());
}

} // namespace Vyk::geo2::position_item_tests
