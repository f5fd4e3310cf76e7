/*
 * Tests spheres used as a datum, each defined by one radius in metres plus a name, a unit and an
 * authority code. Table, lookups, text parameters and copies are checked as for the ellipsoids.
 * The differences lie in which frame names the lookup accepts and in how the parameters of a
 * flattened body are answered for a round one.
 */
#include "geo2/items/datum_sphere.h"

#include <gtest/gtest.h>

namespace datum_sphere_test {

using namespace Vyk::geo2;

TEST(GeoDatumSphere, BuiltinTable)
{
    // The radius is in metres in all rows. Nautical has the nautical mile as its unit, but its
    // radius is still 6366707 and must not be multiplied by 1852.
    struct Row { const char* name; double radius; const char* unit; const char* authority; std::int32_t code; };
    const Row rows[] = {
        {"Earth", 6371000, "meter", "EPSG", 7035},
        {"GRS 1980", 6371007, "meter", "EPSG", 7048},
        {"WGS 1984", 6378137, "meter", "EPSG", 7059},
        {"Nautical", 6366707, "nautical mile", "Vyk", 9999},
    };
    const std::vector<datum_sphere> list = datum_sphere::builtin_list();
    ASSERT_EQ(list.size(), std::size(rows));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name(), rows[i].name);
        EXPECT_EQ(list[i].radius(), rows[i].radius) << rows[i].name;
        EXPECT_EQ(list[i].unit().name(), rows[i].unit) << rows[i].name;
        EXPECT_EQ(list[i].authority(), authority(rows[i].authority, rows[i].code)) << rows[i].name;
    }
}

TEST(GeoDatumSphere, FromName)
{
    // "WGS 84" and "GRS80" lead to entries spelled "WGS 1984" and "GRS 1980". ETRS89 and NAD83
    // find nothing here, although the ellipsoid lookup maps such names to GRS 1980, so the two
    // lookups cannot share one list of aliases.
    struct Case { const char* name; const char* expected; double radius; };
    const Case cases[] = {
        {"WGS 84 Major Auxiliary Sphere", "WGS 1984", 6378137}, {"GRS80 Authalic Sphere", "GRS 1980", 6371007},
        {"ITRF2008", "GRS 1980", 6371007},                      {"Earth (mean)", "Earth", 6371000},
        {"NAUTICAL sphere", "Nautical", 6366707},               {"ETRS89", "ETRS89", -1},
        {"NAD83", "NAD83", -1},                                 {"", "", -1},
    };
    for (const auto& c : cases) {
        const datum_sphere found = datum_sphere::from_name(c.name);
        EXPECT_EQ(found.name(), c.expected) << c.name;
        EXPECT_EQ(found.radius(), c.radius) << c.name;
    }
    EXPECT_FALSE(datum_sphere::from_name("ETRS89").authority().is_set());
}

TEST(GeoDatumSphere, FromCode)
{
    EXPECT_EQ(datum_sphere::from_code(7035).name(), "Earth");
    EXPECT_EQ(datum_sphere::from_code(9999).name(), "Nautical");
    // 7019 is the GRS 1980 ellipsoid; the sphere of that name has 7048, so an ellipsoid code must
    // not find a sphere.
    for (const std::int32_t code : {7019, 0, -1}) {
        const datum_sphere none = datum_sphere::from_code(code);
        EXPECT_EQ(none.name(), "") << code;
        EXPECT_EQ(none.radius(), -1.0) << code;
        EXPECT_EQ(none.unit().name(), "meter") << code;
        EXPECT_FALSE(none.authority().is_set()) << code;
    }
}

TEST(GeoDatumSphere, ParameterTextAndEquality)
{
    const datum_sphere earth = datum_sphere::earth();
    // Both axes of a sphere are its radius, so parameters 6 and 7 give the same text. The
    // parameters for flattening and eccentricity return a fixed "0.0", not the ten decimals an
    // ellipsoid writes.
    EXPECT_EQ(earth.parameter_text(6), "6371000.0000");
    EXPECT_EQ(earth.parameter_text(7), "6371000.0000");
    for (const std::int32_t id : {8, 9, 10, 11})
        EXPECT_EQ(earth.parameter_text(id), "0.0") << id;
    EXPECT_EQ(earth.parameter_text(2), "EPSG");
    EXPECT_EQ(earth.parameter_text(3), "7035");
    EXPECT_EQ(earth.parameter_text(4), "Earth");
    EXPECT_EQ(earth.parameter_text(14), "meter");
    EXPECT_EQ(datum_sphere::nautical().parameter_text(15), "1852.000000000000000");
    for (const std::int32_t id : {0, 5, 12, 13})
        EXPECT_EQ(earth.parameter_text(id), "unknown parameter") << id;

    // The tolerance lies between 5e-5 and 2e-4 m.
    EXPECT_TRUE(sphere(6371000.0) == sphere(6371000.0 + 5e-5));
    EXPECT_FALSE(sphere(6371000.0) == sphere(6371000.0 + 2e-4));
    EXPECT_TRUE(datum_sphere("a", 1000.0) == datum_sphere("b", 1000.0));
    EXPECT_TRUE(earth != datum_sphere::grs_1980());

    // Nautical has a unit other than the metre, which shows that a copy keeps the unit while
    // construction from a name and a sphere resets it.
    datum_sphere source = datum_sphere::nautical();
    const datum_sphere copy(source);
    EXPECT_EQ(copy.unit().name(), "nautical mile");
    const datum_sphere named("mine", source);
    EXPECT_EQ(named.unit().name(), "meter");
    EXPECT_EQ(named.radius(), 6366707.0);
    // The target starts with values of its own, so the assignment has to replace them.
    datum_sphere assigned("x", 1.0);
    assigned = source;
    EXPECT_EQ(assigned.name(), "Nautical");
    EXPECT_EQ(assigned.unit().name(), "nautical mile");
}

} // namespace datum_sphere_test
