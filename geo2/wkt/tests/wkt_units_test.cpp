// UNIT and AUTHORITY nodes into library units and authorities, on both trees.
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_units.h"

#include <gtest/gtest.h>

#include <string>

namespace Vyk::geo2::wkt_units_tests {

// A node and what the unit must hold after reading it. A name known under another spelling takes
// the built-in unit whole: "Feet (International)" with 2 gives foot, 0.3048 and EPSG 9002, and
// "Degree" with 9122 ends as 9102. "meter" is already the library's name and, without an
// AUTHORITY, stays without one.
struct UnitCase
{
    const char* text;
    // False also demands that the unit is left as it was: a UNIT without a factor, a UNITS node
    // and a lone AUTHORITY are refused.
    bool read;
    const char* name;
    double factor;
    const char* authority_name;
    std::int32_t code;
};

// Every case starts from a unit named "previous" with factor 7.
const UnitCase unit_cases[] = {
    {R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]])", true, "meter", 1.0, "EPSG", 9001},
    {R"(UNIT["Degree",0.0174532925199433,AUTHORITY["EPSG","9122"]])", true, "degree", 0.017453292519943295, "EPSG",
     9102},
    {R"(UNIT["Meters",1])", true, "meter", 1.0, "EPSG", 9001},
    {R"(UNIT["METRES",1])", true, "meter", 1.0, "EPSG", 9001},
    {R"(UNIT["meter",1])", true, "meter", 1.0, "", -1},
    {R"(UNIT["US survey foot",0.304800609601219])", true, "US survey foot", 0.304800609601219, "", -1},
    {R"x(UNIT["Feet (International)",2])x", true, "foot", 0.3048, "EPSG", 9002},
    {R"(UNIT["seconds",1])", true, "arcsecond", 4.84813681109536e-06, "EPSG", 9104},
    {R"(UNIT["kilometre",1000,AUTHORITY["EPSG","9036"]])", true, "kilometre", 1000.0, "EPSG", 9036},
    {R"(UNIT["thing",0])", true, "thing", 7.0, "", -1},
    {R"(UNIT["thing","abc"])", true, "thing", 7.0, "", -1},
    {R"(UNIT["thing"])", false, "previous", 7.0, "", -1},
    {R"(UNITS["meter",1])", false, "previous", 7.0, "", -1},
    {R"(AUTHORITY["EPSG","9001"])", false, "previous", 7.0, "", -1},
};

// Runs the same table on either tree type, so both must read alike; Tree has to be constructible
// from a std::string.
template <class Tree>
void check_units()
{
    for (const auto& c : unit_cases) {
        const Tree tree{std::string(c.text)};
        // A factor that is 0 or no number is not taken: the name changes to "thing" but 7 stays.
        unit_of_measure unit("previous", "", unit_kind_length, 7.0, "", -1);
        EXPECT_EQ(wkt::read_unit(tree, unit), c.read) << c.text;
        EXPECT_EQ(unit.name(), c.name) << c.text;
        // The tolerance scales with the factor, so 4.8e-06 for an arcsecond is held as tightly as
        // 1000 for a kilometre.
        EXPECT_NEAR(unit.factor(), c.factor, 1e-15 * c.factor) << c.text;
        EXPECT_EQ(unit.authority().name(), c.authority_name) << c.text;
        EXPECT_EQ(unit.authority().code(), c.code) << c.text;
    }
}

TEST(WktUnits, ReadUnitOnBothTrees)
{
    check_units<wkt_object>();
    check_units<const_wkt_object>();
}

TEST(WktUnits, BuiltInUnitsAreTakenWhole)
{
    const wkt_object tree(std::string(R"(UNIT["Degree",0.0174532925199433,AUTHORITY["EPSG","9122"]])"));
    unit_of_measure unit;
    ASSERT_TRUE(wkt::read_unit(tree, unit));
    EXPECT_EQ(unit.name(), unit_of_measure::degree().name());
    // The node itself names no kind; the angle comes with the built-in degree.
    EXPECT_EQ(unit.kind(), unit_kind_angle);
    const wkt_object seconds(std::string(R"(UNIT["seconds",1])"));
    ASSERT_TRUE(wkt::read_unit(seconds, unit));
    EXPECT_EQ(unit.kind(), unit_kind_angle);
    EXPECT_EQ(unit.name(), unit_of_measure::arcsecond().name());
    const wkt_object metre(std::string(R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]])"));
    ASSERT_TRUE(wkt::read_unit(metre, unit));
    EXPECT_EQ(unit.name(), "meter");
    // The same unit held an angle before, so reading a metre must replace the kind too.
    EXPECT_EQ(unit.kind(), unit_kind_length);
}

TEST(WktUnits, EmptyListReadsNothing)
{
    // An empty text gives a tree without a node; the unit must then keep its value, here foot.
    const const_wkt_object empty("");
    unit_of_measure unit = unit_of_measure::foot();
    EXPECT_FALSE(wkt::read_unit(empty, unit));
    EXPECT_EQ(unit.name(), unit_of_measure::foot().name());
}

TEST(WktUnits, ReadAuthority)
{
    // The code may be quoted or bare, and one that is no number is read as 0. Exactly two values
    // are needed: with one or three the call returns false and the result stays "keep", 5.
    struct Case
    {
        const char* text;
        bool read;
        const char* name;
        std::int32_t code;
    };
    const Case cases[] = {
        {R"(AUTHORITY["EPSG","4326"])", true, "EPSG", 4326}, {R"(AUTHORITY["EPSG",4326])", true, "EPSG", 4326},
        {R"(AUTHORITY["EPSG","x"])", true, "EPSG", 0},       {R"(AUTHORITY["EPSG"])", false, "keep", 5},
        {R"(AUTHORITY["EPSG","1","2"])", false, "keep", 5},  {R"(UNIT["EPSG","1"])", false, "keep", 5},
    };
    for (const auto& c : cases) {
        const wkt_object tree{std::string(c.text)};
        authority result("keep", 5);
        EXPECT_EQ(wkt::read_authority(*tree.children(), result), c.read) << c.text;
        EXPECT_EQ(result.name(), c.name) << c.text;
        EXPECT_EQ(result.code(), c.code) << c.text;
        const const_wkt_object flat{std::string(c.text)};
        authority flat_result("keep", 5);
        EXPECT_EQ(wkt::read_authority(*flat.children(), flat_result), c.read) << c.text;
        EXPECT_EQ(flat_result, result) << c.text;
    }
}

TEST(WktUnits, TextTests)
{
    EXPECT_TRUE(wkt::iends_with("conus.LAS", ".las"));
    EXPECT_FALSE(wkt::ends_with("conus.LAS", ".las"));
    EXPECT_TRUE(wkt::ends_with("conus.las", ".las"));
    EXPECT_TRUE(wkt::ends_with("x", ""));
    // The text is shorter than the suffix, which must give false; an empty suffix or search text
    // matches.
    EXPECT_FALSE(wkt::iends_with("las", ".las"));
    EXPECT_TRUE(wkt::icontains("Feet (International)", "FEET"));
    EXPECT_TRUE(wkt::icontains("abc", ""));
    EXPECT_FALSE(wkt::icontains("fee", "feet"));
}

} // namespace Vyk::geo2::wkt_units_tests
