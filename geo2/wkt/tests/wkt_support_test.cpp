// PARAMETER records and lists, AREA and the first AUTHORITY, and the reader's
// authority predicates.
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Vyk::geo2::wkt_support_tests {

// The tree is destroyed on return, so the list must hold its own copies of names, values and units
// for the tests to read afterwards.
wkt_parameter_list list_of(const std::string& text)
{
    const wkt_object tree(text);
    return wkt_parameter_list(tree);
}

// Six nodes go in and three records come out. A parameter is dropped if it has neither value nor
// unit, like x, or if its name is empty, and nodes other than PARAMETER are skipped. Kept names
// become lower case with underscores for spaces.
TEST(WktParameterList, KeepsNormalisesAndFinds)
{
    const auto list = list_of(R"(PARAMETER["Scale Factor",0,UNIT["unity",1]],PARAMETER["x"],)"
                              R"(PARAMETER["Central Meridian",3],PARAMETER["unit only",UNIT["metre",1]],)"
                              R"(PARAMETER["",5],AUTHORITY["EPSG","1"])");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "scale_factor");
    EXPECT_EQ(list[0].value, "1");
    EXPECT_EQ(list[1].name, "central_meridian");
    EXPECT_EQ(list[2].name, "unit_only");
    EXPECT_TRUE(list[2].value.empty());

    // Lookup ignores letter case but does not turn spaces into underscores, so the spelling used
    // in the WKT text is not found.
    EXPECT_NE(list.find("Scale_Factor"), list.end());
    EXPECT_EQ(list.find("Scale Factor"), list.end());
    wkt_parameter found;
    EXPECT_TRUE(list.try_get("CENTRAL_MERIDIAN", found));
    EXPECT_EQ(found.value, "3");
    // Filled beforehand to show that a failed try_get leaves the caller's record alone, whereas
    // get answers a missing name with an empty record.
    wkt_parameter untouched;
    untouched.value = "kept";
    EXPECT_FALSE(list.try_get("x", untouched));
    EXPECT_EQ(untouched.value, "kept");
    EXPECT_TRUE(list.get("absent").value.empty());
    EXPECT_TRUE(list.get("absent").name.empty());
}

// A scale factor of zero would collapse a projection, so in unity it is replaced by 1. Without a
// unit, or in metres, the text stays as written, even as 0.0. The value 1e-20 also becomes 1, so
// the test for zero has a tolerance.
TEST(WktParameterList, ScaleFactorZeroOnlyInUnity)
{
    struct Case
    {
        const char* text;
        const char* value;
    };
    const Case cases[] = {
        {R"(PARAMETER["scale_factor",0,UNIT["unity",1]])", "1"},
        {R"(PARAMETER["scale_factor",0])", "0"},
        {R"(PARAMETER["scale_factor",0.0,UNIT["metre",1,AUTHORITY["EPSG","9001"]]])", "0.0"},
        {R"(PARAMETER["scale_factor",0.9996,UNIT["unity",1]])", "0.9996"},
        {R"(PARAMETER["scale_factor",1e-20,UNIT["unity",1]])", "1"},
    };
    for (const auto& c : cases) {
        const auto list = list_of(c.text);
        ASSERT_EQ(list.size(), 1u) << c.text;
        EXPECT_EQ(list[0].value, c.value) << c.text;
    }
    // These two throw instead of being skipped: abc is no number, and 1e999 exceeds the range of a
    // double. Callers must be ready for both exception types.
    EXPECT_THROW(list_of(R"(PARAMETER["scale_factor","abc",UNIT["unity",1]])"), std::invalid_argument);
    EXPECT_THROW(list_of(R"(PARAMETER["scale_factor",1e999,UNIT["unity",1]])"), std::out_of_range);
}

TEST(WktParameterList, ReadsTheReadOnlyTreeToo)
{
    const const_wkt_object tree(R"(PROJCS["p",PARAMETER["False_Easting",500000],PARAMETER["Scale Factor",0,)"
                                R"(UNIT["unity",1]]])");
    // The list takes only direct children of the node it is given, so it gets the PROJCS node and
    // not the root above it.
    const wkt_parameter_list list(*tree.children());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "false_easting");
    EXPECT_EQ(list[1].value, "1");
}

// A value without a unit is taken to be in the requested unit already; with a unit of foot, 1000
// becomes 1000 * 0.3048 = 304.8.
TEST(WktParameter, ValueConversions)
{
    wkt_parameter record;
    record.value = "1000";
    EXPECT_DOUBLE_EQ(record.value_as(unit_of_measure::meter()), 1000.0);
    record.unit = unit_of_measure("foot", "", unit_kind_length, 0.3048, "", -1);
    EXPECT_DOUBLE_EQ(record.value_as(unit_of_measure::meter()), 304.8);
    record.value = "12abc";
    // Trailing letters spoil the whole value: the result is 0, not the leading 12, and nothing is
    // thrown.
    EXPECT_EQ(record.value_as(unit_of_measure::meter()), 0.0);

    wkt_parameter bare;
    bare.value = "3";
    // The second argument is the unit to assume when the record has none: 3 degrees is 3 * pi /
    // 180 = 0.05236 radian. An empty unit there leaves the 3 unconverted.
    EXPECT_DOUBLE_EQ(bare.value_in(unit_of_measure::radian(), unit_of_measure::degree()), 0.05235987755982988);
    EXPECT_DOUBLE_EQ(bare.value_in(unit_of_measure::radian(), unit_of_measure()), 3.0);
    wkt_parameter own;
    own.value = "3";
    own.unit = unit_of_measure("grad", "", unit_kind_angle, 0.015707963267949, "", -1);
    // The record's own unit beats the assumed degrees: 3 * 0.015707963 = 0.0471239.
    EXPECT_NEAR(own.value_in(unit_of_measure::radian(), unit_of_measure::degree()), 0.047123889803847, 1e-15);
}

// BBOX is read in the order west, east, south, north. An AREA without a BBOX and a BBOX without an
// AREA are both refused, while the order of BBOX and AUTHORITY does not matter.
TEST(WktArea, ReadsBoundsNameAndAuthority)
{
    struct Case
    {
        const char* text;
        bool read;
    };
    const Case cases[] = {
        {R"(AREA["a",BBOX[1,2,3,4],AUTHORITY["EPSG","1262"]])", true},
        {R"(AREA["a",AUTHORITY["EPSG","1262"],BBOX[1,2,3,4]])", true},
        {R"(AREA["a"])", false},
        {R"(BBOX[1,2,3,4])", false},
    };
    for (const auto& c : cases) {
        const wkt_object tree{std::string(c.text)};
        // Given distinct values first, so the failing cases can show that a refused read changes
        // nothing.
        degree_area_of_use area("before", 10, 20, 30, 40);
        // The root is a list whose first child is the AREA.
        EXPECT_EQ(wkt::read_area(tree, area), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(area.name(), "a");
            EXPECT_EQ(area.west().value(), 1.0);
            EXPECT_EQ(area.east().value(), 2.0);
            EXPECT_EQ(area.south().value(), 3.0);
            EXPECT_EQ(area.north().value(), 4.0);
            EXPECT_EQ(area.authority(), authority("EPSG", 1262));
            degree_area_of_use direct;
            // The AREA node itself is accepted as well as the list that contains it.
            EXPECT_TRUE(wkt::read_area(*tree.children(), direct));
            EXPECT_EQ(direct.north().value(), 4.0);
        } else {
            EXPECT_EQ(area.name(), "before");
            EXPECT_EQ(area.west().value(), 10.0);
        }
    }
    const const_wkt_object flat(R"(AREA["b",BBOX[-1,2,-3,4]])");
    degree_area_of_use area;
    ASSERT_TRUE(wkt::read_area(flat, area));
    EXPECT_EQ(area.south().value(), -3.0);
    EXPECT_FALSE(area.has_authority());
}

TEST(WktSupport, FirstAuthorityAndPredicates)
{
    const wkt_object tree(std::string(R"(UNIT["m",1],AUTHORITY["EPSG","7"],AUTHORITY["VYK","8"])"));
    authority found;
    EXPECT_TRUE(wkt::read_first_authority(wkt::child_list(tree), found));
    EXPECT_EQ(found, authority("EPSG", 7));
    const wkt_object bad(std::string(R"(AUTHORITY["EPSG"],AUTHORITY["VYK","8"])"));
    // Only the first AUTHORITY counts: it lacks a code, and the complete one after it is not tried
    // instead.
    EXPECT_FALSE(wkt::read_first_authority(wkt::child_list(bad), found));
    EXPECT_FALSE(wkt::read_first_authority({}, found));

    EXPECT_TRUE(wkt::is_rd_authority(authority("VYK", 159)));
    EXPECT_TRUE(wkt::is_rd_authority(authority("EPSG", 9281)));
    EXPECT_FALSE(wkt::is_rd_authority(authority("vyk", 59)));
    // The same EPSG 9281 passes the general check above, so the two predicates are not
    // interchangeable.
    EXPECT_FALSE(wkt::is_rd_ntv2_authority(authority("EPSG", 9281)));
    EXPECT_TRUE(wkt::is_rd_ntv2_authority(authority("VYK", 59)));
    EXPECT_TRUE(wkt::is_polynomial_authority(authority("EPSG", 1041)));
    EXPECT_TRUE(wkt::is_ostn02("OSTN02_NTv2.gsb"));
    EXPECT_TRUE(wkt::is_ostn15("ostn15.gsb"));
    EXPECT_FALSE(wkt::is_hpgn("conus.las"));
    EXPECT_TRUE(wkt::is_code_in(9603, {9603, 9606}));

    std::string errors = "a.";
    // Appends in place and returns false, so a failing reader can report and return in one
    // statement.
    EXPECT_FALSE(wkt::append_message(errors, "b."));
    EXPECT_EQ(errors, "a.b.");
}

} // namespace Vyk::geo2::wkt_support_tests
