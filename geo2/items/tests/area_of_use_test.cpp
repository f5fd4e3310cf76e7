/*
 * Pins down the boxes that say where an item may be used, held in radians, in degrees or as plain
 * doubles. Each form is built from its defaults or from explicit bounds, read back through the
 * getters, and then put through to_double and contains. The expected numbers are mostly compared
 * exactly, because the bounds are stored or scaled by one multiplication. The last test covers the
 * angle types that the bounds are made of.
 */
#include "geo2/items/area_of_use.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace area_of_use_test {

using namespace Vyk::geo2;

TEST(GeoAreaOfUse, DefaultAreaIsTheWorld)
{
    const radian_area_of_use world = default_area_of_use();
    EXPECT_EQ(world.name(), "World");
    EXPECT_EQ(world.alias(), "");
    EXPECT_EQ(world.authority(), authority("EPSG", 1262));
    EXPECT_EQ(world.west().value(), -3.141592653589793);
    EXPECT_EQ(world.south().value(), -1.5707963267948966);
    EXPECT_EQ(world.east().value(), 3.141592653589793);
    EXPECT_EQ(world.north().value(), 1.5707963267948966);
    EXPECT_TRUE(world.is_valid());

    // A default-constructed box has the same bounds as default_area_of_use() but no name or
    // authority, so the bounds alone do not tell the two apart.
    const radian_area_of_use unnamed;
    EXPECT_EQ(unnamed.name(), "");
    EXPECT_FALSE(unnamed.authority().is_set());
    EXPECT_EQ(unnamed.east().value(), M_PI);
}

TEST(GeoAreaOfUse, DegreeAndPlainDefaultsAreTheWorldBoxInDegrees)
{
    const degree_area_of_use degrees;
    EXPECT_EQ(degrees.name(), "");
    EXPECT_EQ(degrees.west().value(), -180.0);
    EXPECT_EQ(degrees.south().value(), -90.0);
    EXPECT_EQ(degrees.east().value(), 180.0);
    EXPECT_EQ(degrees.north().value(), 90.0);

    const area_of_use<double> plain;
    EXPECT_EQ(plain.west(), -180.0);
    EXPECT_EQ(plain.south(), -90.0);
    EXPECT_EQ(plain.east(), 180.0);
    EXPECT_EQ(plain.north(), 90.0);
}

TEST(GeoAreaOfUse, ConstructorsTakeWestEastSouthNorth)
{
    // The arguments run west, east, south, north. Passing them as west, south, east, north would
    // put -90 in east and 180 in south.
    const degree_area_of_use box(-180, 180, -90, 90);
    EXPECT_EQ(box.west().value(), -180.0);
    EXPECT_EQ(box.south().value(), -90.0);
    EXPECT_EQ(box.east().value(), 180.0);
    EXPECT_EQ(box.north().value(), 90.0);
    EXPECT_EQ(box.name(), "");
    EXPECT_FALSE(box.authority().is_set());

    // Crossed bounds are stored as given.
    const degree_area_of_use crossed("Fiji", 177.0, -178.0, -20.0, -15.0);
    EXPECT_EQ(crossed.name(), "Fiji");
    EXPECT_EQ(crossed.west().value(), 177.0);
    EXPECT_EQ(crossed.east().value(), -178.0);
    // West 177 is greater than east -178, so a box across the 180 degree meridian counts as
    // invalid even though its numbers are kept.
    EXPECT_FALSE(crossed.is_valid());

    const area_of_use<double> plain("Ireland", -10.55, -5.33, 51.38, 55.41);
    EXPECT_EQ(plain.west(), -10.55);
    EXPECT_EQ(plain.south(), 51.38);
    EXPECT_EQ(plain.east(), -5.33);
    EXPECT_EQ(plain.north(), 55.41);
}

TEST(GeoAreaOfUse, ToDoubleScalesAndDropsAliasAndAuthority)
{
    degree_area_of_use box("North Sea", -4.0, 12.0, 51.0, 62.0);
    box.set_alias("NS");
    box.set_authority("EPSG", 2297);
    const area_of_use<double> radians = box.to_double(0.017453292519943295);
    EXPECT_EQ(radians.name(), "North Sea");
    EXPECT_EQ(radians.alias(), "");
    EXPECT_FALSE(radians.authority().is_set());
    EXPECT_EQ(radians.west(), -4.0 * 0.017453292519943295);
    EXPECT_EQ(radians.south(), 51.0 * 0.017453292519943295);
    EXPECT_EQ(radians.east(), 12.0 * 0.017453292519943295);
    EXPECT_EQ(radians.north(), 62.0 * 0.017453292519943295);
    EXPECT_EQ(box.to_double(1.0).north(), 62.0);
}

TEST(GeoAreaOfUse, ContainsIncludesEveryBoundInEachForm)
{
    // The bounds belong to the box; the numbers are in the form's own unit.
    const radian_area_of_use world = default_area_of_use();
    EXPECT_TRUE(world.contains(3.141592653589793, -1.5707963267948966));
    EXPECT_FALSE(world.contains(3.15, 0.0));
    const area_of_use<double> plain(170.0, 190.0, -10.0, 10.0);
    // 185 and -175 name the same meridian, yet only the number that lies between 170 and 190 is
    // found.
    EXPECT_TRUE(plain.contains(185.0, 10.0));
    EXPECT_FALSE(plain.contains(-175.0, 0.0)); // no wrapping here: callers shift by 360
    EXPECT_FALSE(plain.contains(std::numeric_limits<double>::quiet_NaN(), 0.0));
}

TEST(GeoUnitBase, ComparisonsAndNaN)
{
    const radian_angle one(1.0), two(2.0), nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(one < two);
    EXPECT_TRUE(two >= one);
    EXPECT_TRUE(one == radian_angle(1.0));
    // Both orderings must be false for NaN, so >= cannot be written as the negation of <.
    EXPECT_FALSE(nan >= one);
    EXPECT_FALSE(nan <= one);
    EXPECT_FALSE(nan == nan);
    EXPECT_EQ(radian_angle().value(), 0.0);
    // These fail at compile time: a bare number or an angle in the other unit must be converted
    // explicitly, which keeps degrees out of radian parameters.
    static_assert(!std::is_convertible_v<double, radian_angle>);
    static_assert(!std::is_convertible_v<degree_angle, radian_angle>);
    static_assert(!std::is_convertible_v<radian_angle, double>);
}

} // namespace area_of_use_test
