// The fixed texts and sets: the local model templates parse as the geoid list
// needs them, the method-code sets and their unions, and the catalogue tests.
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/wkt_constants.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Vyk::geo2::wkt_constants_tests {

using namespace Vyk::geo2::wkt;

// The geoid template is pinned character by character, the other two by length and a round trip
// through the parser. Any edit to a template that changes its length needs the number here changed
// with it.
TEST(WktConstants, TemplatesHaveTheirLengthsAndParseIntoOneNode)
{
    EXPECT_EQ(geoid_height_template.size(), 425u);
    EXPECT_EQ(height_correction_template.size(), 431u);
    EXPECT_EQ(local_height_level_template.size(), 148u);
    EXPECT_EQ(geoid_height_template,
              "PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_name\",\"Geoid Height\"],PARAMETER["
              "\"geoid_model_file\",\"\"],PARAMETER[\"file_format\",\"ZKF\"],PARAMETER[\"file_type\",\"binary\"],"
              "PARAMETER[\"file_unit\",UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],PARAMETER[\"interpolation_"
              "method\",\"tin\"],PARAMETER[\"transformation_accuracy\",0.05,UNIT[\"meter\",1,AUTHORITY[\"EPSG\","
              "\"9001\"]]],PARAMETER[\"vyk_id\",\"900\"],UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]]");

    for (auto text : {geoid_height_template, height_correction_template, local_height_level_template}) {
        const wkt_object tree{std::string(text)};
        // Asserted rather than expected, because the next line dereferences children(), the first
        // top-level node.
        ASSERT_EQ(tree.child_count(), 1u) << text;
        // Written back compact, each template is its own text.
        EXPECT_EQ(tree.children()->to_string(false), text);
    }

    // The same text now goes through const_wkt_object, so that both tree classes are held to the
    // same reading of the template.
    const const_wkt_object flat{std::string(geoid_height_template)};
    const auto* mt = flat.child("PARAM_MT");
    ASSERT_NE(mt, nullptr);
    // Nine are the eight PARAMETER nodes and the closing UNIT. The quoted model name is a value,
    // not a child, and the UNITs inside parameters count towards those parameters.
    EXPECT_EQ(mt->child_count(), 9u);
    const auto* id = mt->find_named("PARAMETER", "vyk_id");
    ASSERT_NE(id, nullptr);
    // Value 0 of a PARAMETER is its name, so its content starts at index 1.
    EXPECT_EQ(id->value(1), "900");
    const wkt_object tree{std::string(geoid_height_template)};
    // The id looks like a number but stands in quotes. The kind has to remember that, or the text
    // written back would lose them.
    EXPECT_EQ(tree.children()->find_named("PARAMETER", "vyk_id")->value_kind(1), wkt_value::quoted);
}

TEST(WktConstants, MethodSetsAreSortedWithTheirSizesAndUnions)
{
    // The sizes fit unions of sets without common codes: 10 geographic and 10 geocentric make the
    // 20 parametric methods, and the 3 grid file methods bring them to 23. A code added to a part
    // has to be added to its unions as well.
    EXPECT_EQ(grid_file_methods.size(), 3u);
    EXPECT_EQ(geographic_2d_methods.size(), 10u);
    EXPECT_EQ(geocentric_methods.size(), 10u);
    EXPECT_EQ(helmert_methods.size(), 12u);
    EXPECT_EQ(supported_projection_methods.size(), 34u);
    EXPECT_EQ(excluded_projection_methods.size(), 24u);
    EXPECT_EQ(parametric_methods.size(), 20u);
    EXPECT_EQ(parametric_and_grid_methods.size(), 23u);
    // Looks for the first neighbours that do not rise. Because the test is >=, a repeated code
    // fails too: 3, 5, 5 stops at the pair 5, 5. The size checks alone would not notice such a
    // duplicate.
    auto strictly_sorted = [](const auto& set) {
        return std::adjacent_find(set.begin(), set.end(), [](auto a, auto b) { return a >= b; }) == set.end();
    };
    EXPECT_TRUE(strictly_sorted(grid_file_methods));
    EXPECT_TRUE(strictly_sorted(geographic_2d_methods));
    EXPECT_TRUE(strictly_sorted(geocentric_methods));
    EXPECT_TRUE(strictly_sorted(helmert_methods));
    EXPECT_TRUE(strictly_sorted(supported_projection_methods));
    EXPECT_TRUE(strictly_sorted(excluded_projection_methods));
    EXPECT_TRUE(strictly_sorted(parametric_and_grid_methods));
    for (auto code : geographic_2d_methods)
        EXPECT_TRUE(contains_code(parametric_methods, code)) << code;
    for (auto code : geocentric_methods)
        EXPECT_TRUE(contains_code(parametric_methods, code)) << code;
    for (auto code : parametric_methods)
        EXPECT_TRUE(contains_code(parametric_and_grid_methods, code)) << code;
    // A code in both sets would be supported and excluded at once, so the two must have nothing in
    // common.
    for (auto code : supported_projection_methods)
        EXPECT_FALSE(contains_code(excluded_projection_methods, code)) << code;
}

// The first argument is the search kind, the second an EPSG method code. Codes are tried under
// kinds that must disagree about them, so that two swapped sets show up: 9615 passes only under
// kind 1 of the three tried, while 1034 and 1035 give opposite answers under kinds 0 and 2.
TEST(WktConstants, OperationSearchKindsChooseTheirSets)
{
    // The NTv2 method only with grids.
    EXPECT_FALSE(search_accepts_method(0, 9615));
    EXPECT_TRUE(search_accepts_method(1, 9615));
    EXPECT_FALSE(search_accepts_method(2, 9615));
    // Molodensky-Badekas is parametric but not in the Helmert set; 1035 the reverse.
    EXPECT_TRUE(search_accepts_method(0, 1034));
    EXPECT_FALSE(search_accepts_method(2, 1034));
    EXPECT_FALSE(search_accepts_method(0, 1035));
    EXPECT_TRUE(search_accepts_method(2, 1035));
    EXPECT_FALSE(search_accepts_method(3, 1031));
}

TEST(WktConstants, CatalogueNameTest)
{
    struct Case
    {
        const char* name;
        bool passes;
    };
    // Plain "Mercator" has to be the whole name, since a number or even one blank after it fails.
    // The longer method names may have text before them, as in "OS GB 1936 / ...", or after them,
    // as in "... zone II". Case counts, and both spellings, Oriented and Orientated, pass.
    const Case cases[] = {
        {"Transverse Mercator (North Oriented) 31", true},
        {"OS GB 1936 / Transverse Mercator (North Orientated)", true},
        {"Mercator", true},
        {"Mercator 2", false},
        {"Mercator ", false},
        {"mercator", false},
        {"Local Construction Grid", true},
        {"Lambert Conic Conformal (Two Standard Parallels) zone II", true},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_catalogue_projection_name(c.name), c.passes) << c.name;
}

TEST(WktConstants, CatalogueLineTest)
{
    struct Case
    {
        const char* line;
        bool passes;
    };
    // The keyword must come first on the line, in capitals, with a bracket after it. Blanks and
    // tabs are allowed before the keyword and between it and the bracket, but neither another word
    // nor an opening bracket may precede it.
    const Case cases[] = {
        {" GEOGCS \t[\"WGS 84\"]", true},
        {"PROJCS[\"x\",GEOGCS[\"y\"]]", true},
        {"VDATUM[\"v\"]", true},
        {"[GEOGCS[\"WGS 84\"]]", false},
        {"GEOGCS", false},
        {"GEODCRS[\"WGS 84\"]", false},
        {"geogcs[\"WGS 84\"]", false},
        {"MY GEOGCS[\"x\"]", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_catalogue_definition_line(c.line), c.passes) << c.line;
}

} // namespace Vyk::geo2::wkt_constants_tests
