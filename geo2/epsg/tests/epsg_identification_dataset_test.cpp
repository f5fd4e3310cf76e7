// Identification and the vertical name matchers on the dataset generated from
// PROJ's database.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace epsg_identification_dataset_test {

using namespace Vyk::geo2::epsg_db;
using Vyk::geo2::wkt_object;

// Every test here borrows one manager that lives as long as the test process, so whatever a test
// changed in it would be seen by the tests that run after it. The pointer is not owned and must
// not be deleted by a test.
class EpsgIdentificationDataset : public ::testing::Test
{
protected:
    // In SetUp: without the dataset each test fails, none is skipped.
    void SetUp() override
    {
        // When the dataset is missing this call throws. GoogleTest records that as a fatal failure
        // of the test and does not run the body, so the null pointer below is never used.
        manager = &epsg_test::generated_dataset_manager();
    }
    epsg_manager* manager = nullptr;
};

// Our own polar stereographic B before its latitude of true scale took the
// keyword PROJ reads, still found by its parameters.
TEST_F(EpsgIdentificationDataset, PolarStereographicOfOlderTexts)
{
    // Only the keyword of the -71 parameter differs between the two rounds. The GEOGCS and the
    // method carry codes, but the PROJCS has neither a known name nor an AUTHORITY of its own, so
    // 3031 has to come from comparing parameters.
    for (const char* keyword : {"latitude_of_standard_parallel", "standard_parallel_1"}) {
        SCOPED_TRACE(keyword);
        crs_codes codes;
        manager->identify_text(
            std::string(R"(PROJCS["unnamed",GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",)"
                        R"(SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],)"
                        R"(AUTHORITY["EPSG","4326"]],PROJECTION["Polar Stereographic Variant B",AUTHORITY["EPSG","9829"]],)"
                        R"(PARAMETER["central_meridian",0],PARAMETER["false_easting",0],PARAMETER["false_northing",0],)"
                        R"(PARAMETER[")") +
                keyword + R"(",-71],UNIT["meter",1,AUTHORITY["EPSG","9001"]]])",
            codes);
        EXPECT_EQ(codes.projected_code, 3031);
    }
}

TEST_F(EpsgIdentificationDataset, KnownTexts)
{
    // One result object serves all the calls below. The checks rely on each identification
    // starting from cleared codes, as the zero extent at the end shows after 1262 was filled in at
    // the start.
    crs_codes codes;
    EXPECT_TRUE(manager->identify_text(
        R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
        R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]])",
        codes));
    EXPECT_EQ(codes.geographic_code, 4326);
    // The text names only 4326. The geocentric code, like the extent, is looked up in the dataset
    // from the CRS that was found.
    EXPECT_EQ(codes.geocentric_code, 4978);
    EXPECT_EQ(codes.horizontal_unit_code, 9102);
    EXPECT_EQ(codes.extent_code, 1262);

    // No node has an AUTHORITY here and the PROJCS is called "Unnamed", so the zone is found by
    // its parameters, the method by its PROJECTION name and the unit from UNIT["metre",1].
    EXPECT_TRUE(manager->identify_text(
        R"(PROJCS["Unnamed",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
        R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],)"
        R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]])",
        codes));
    EXPECT_EQ(codes.projected_code, 32631);
    EXPECT_EQ(codes.projection_method_code, 9807);
    EXPECT_EQ(codes.horizontal_unit_code, 9001);

    // The inner names are placeholders, so the parts can only come from the code on the compound:
    // 7405 leads to 27700 and 5701, and 27700 leads on to its base 4277.
    EXPECT_TRUE(manager->identify_text(
        R"(COMPD_CS["x",PROJCS["p",GEOGCS["g"]],VERT_CS["v",VERT_DATUM["d",2005]],AUTHORITY["EPSG","7405"]])", codes));
    EXPECT_EQ(codes.vertical_code, 5701);
    EXPECT_EQ(codes.projected_code, 27700);
    EXPECT_EQ(codes.geographic_code, 4277);

    // Two usages: no single extent.
    EXPECT_TRUE(manager->identify_text(R"(PROJCS["x",GEOGCS["g"],AUTHORITY["EPSG","2393"]])", codes));
    EXPECT_EQ(codes.extent_code, 0);
}

TEST_F(EpsgIdentificationDataset, VerticalNames)
{
    // A zero is an expected "no match". "Snap height" guards against finding "NAP" inside a longer
    // word, and "EGM2008 depth" is expected to give the same code as the height name.
    const struct
    {
        const char* name;
        code_t crs;
    } crs_cases[] = {
        {"NAVD88 height (ftUS)", 6360}, {"NAVD88 depth (ftUS)", 6358}, {"Poolbeg height (ft(Br36))", 5754},
        {"Poolbeg height (m)", 7962},   {"EGM2008 height", 3855},      {"EGM2008 depth", 3855},
        {"ODN Orkney height", 5740},    {"NAP height", 5709},          {"N60 height", 5717},
        {"DVR90 height", 5799},         {"NGF-IGN69 height", 5720},    {"Belfast depth", 5732},
        {"Snap height", 0},             {"", 0},                       {"EGM96 geoid height", 5773},
    };
    for (const auto& c : crs_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(match_vertical_crs(*manager, c.name), c.crs);
    }
    // "EGM height" fails its group's refinements and goes to the dataset's names.
    EXPECT_EQ(match_vertical_crs(*manager, "EGM height"), manager->lookup_code(manager->vertical_crs_by_name(), "EGM height"));

    // Datum names go through a matcher of their own, and the codes expected are datum codes: "NAP
    // height" is 5109 here but 5709 as a CRS above.
    const struct
    {
        const char* name;
        code_t datum;
    } datum_cases[] = {
        {"Ordnance Datum Newlyn (Orkney Isles)", 5138}, {"NAP height", 5109}, {"Dansk Normal Nul", 5132},
        {"DVR90", 5206},                                {"NGF-IGN78", 5120},
    };
    for (const auto& c : datum_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vertical_datum_code_by_name(*manager, c.name), c.datum);
    }
    // The expected value is read from the same dataset rather than written as a number, so the
    // check is that the matcher falls back to the table of names, whatever that table holds for
    // this name.
    EXPECT_EQ(vertical_datum_code_by_name(*manager, "Finnish N60"),
              manager->lookup_code(manager->vertical_datum_by_name(), "Finnish N60"));
}

// Every live projected CRS on a supported method identifies as itself from
// its own WKT; without AUTHORITY nodes at least 95 % still do.
TEST_F(EpsgIdentificationDataset, RoundTrip)
{
    const auto& supported = get_supported_projection_methods();
    std::vector<code_t> codes;
    {
        // The inner block ends the statement's life before the loops below make their own calls on
        // the same manager. Column 0 is the CRS and column 1 the method of its conversion, which
        // the filter compares with the supported list.
        statement rows(*manager, "SELECT c.coord_ref_sys_code, o.coord_op_method_code "
                                 "FROM epsg_coordinatereferencesystem c JOIN epsg_coordoperation o "
                                 "ON o.coord_op_code = c.projection_conv_code "
                                 "WHERE c.coord_ref_sys_kind = 'projected' AND c.deprecated = 0 "
                                 "AND c.coord_ref_sys_code < 32767");
        while (rows.step()) {
            if (std::find(supported.begin(), supported.end(), rows.code(1)) != supported.end())
                codes.push_back(rows.code(0));
        }
    }
    // This has to stop the test: with an empty list the coded check would pass without testing
    // anything, and the share below would divide by zero.
    ASSERT_GT(codes.size(), 1000U);
    std::size_t coded = 0;
    std::size_t stripped = 0;
    std::vector<std::string> misses;
    std::string messages;
    for (const code_t code : codes) {
        const std::string text = manager->crs_wkt(code, false, 0, messages);
        crs_codes found;
        manager->identify_text(text, found);
        coded += found.projected_code == code ? 1 : 0;
        // The text is parsed again into a tree that can be edited. Taking out every AUTHORITY node
        // leaves the names in place, so this second attempt may succeed by name as well as by
        // parameters; the tests further down replace the name too.
        wkt_object tree(text);
        tree.remove_all("AUTHORITY");
        manager->identify(tree, found);
        // The result object still held the codes of the first attempt when it was passed in again,
        // so this count is right only because identify clears it first.
        if (found.projected_code == code)
            ++stripped;
        else
            misses.push_back(std::to_string(code) + " \"" + manager->crs_name(code) + "\" -> " +
                             std::to_string(found.projected_code) + " \"" + manager->crs_name(found.projected_code) +
                             "\"");
    }
    for (const std::string& miss : misses)
        std::printf("uncoded miss: %s\n", miss.c_str());
    // With the codes in the text there is no tolerance: one CRS that comes back as another fails
    // the test.
    EXPECT_EQ(coded, codes.size());
    // For 2000 codes, 1900 found gives 0.95 and still passes, while 1899 fails. The misses are
    // printed above in either case, so a falling share can be traced to single CRSs.
    const double share = static_cast<double>(stripped) / static_cast<double>(codes.size());
    RecordProperty("uncoded_share_percent", std::to_string(share * 100.0));
    EXPECT_GE(share, 0.95) << stripped << " of " << codes.size();
    std::printf("round trip without AUTHORITY: %zu of %zu (%.2f %%)\n", stripped, codes.size(), share * 100.0);
}

} // namespace epsg_identification_dataset_test

namespace epsg_identification_dataset_test {

// Projected CRSs whose conversions store angles in grads or lengths in a unit
// above 9099, identified by their parameters alone (no AUTHORITY, an unknown
// name), and the angles their texts carry (degrees on a GEOGCS in degrees,
// grads on one in grads, as WKT1 readers take them).
TEST_F(EpsgIdentificationDataset, ParametersInGradsAndChains)
{
    // The parameter field is searched for as a plain piece of text. In the last case it holds the
    // start of a UNIT node instead, since the length unit is what matters there.
    struct grads_case
    {
        code_t code;
        const char* parameter; // as the text must carry it
        const char* why;
    };
    // A grad is 0.9 degree, so on a base in degrees 37 grad must be written as 33.3 and 38 grad as
    // 34.2. On the base in grads the 52 stays as it is.
    const grads_case cases[] = {
        {26191, R"(PARAMETER["latitude_of_origin",33.3])", "37 grad on a base in degrees"},
        {30491, R"(PARAMETER["latitude_of_origin",36])", "40 grad on a base in degrees"},
        {22391, R"(PARAMETER["latitude_of_origin",36])", "40 grad on a base in degrees"},
        {22780, R"(PARAMETER["latitude_of_origin",34.2])", "38 grad on a base in degrees"},
        {27572, R"(PARAMETER["latitude_of_origin",52])", "52 grad on a base in grads"},
        {3167, "UNIT[\"British chain (Sears 1922 truncated)\"", "a length unit of code 9301"},
    };
    std::string messages;
    for (const grads_case& c : cases) {
        const std::string text = manager->crs_wkt(c.code, false, 0, messages);
        // The written text is checked before it is read back, because a wrong conversion made the
        // same way in writing and reading could still identify correctly.
        EXPECT_NE(text.find(c.parameter), std::string::npos) << c.code << " (" << c.why << "): " << text;
        wkt_object tree(text);
        tree.remove_all("AUTHORITY");
        // The parsed tree has a holder node at its root; the PROJCS is its first child, and value
        // 0 of that node is its name.
        wkt_object* projected = tree.child_at(0);
        ASSERT_NE(projected, nullptr) << c.code;
        // Without this the CRS could be found by its name and the parameters would never be
        // compared.
        ASSERT_TRUE(projected->set_value(0, "Unknown name")) << c.code;
        crs_codes found;
        manager->identify(tree, found);
        EXPECT_EQ(found.projected_code, c.code) << c.why << ": " << tree.to_string(false);
    }
}

// Every live projected CRS on a supported method whose conversion stores an
// angle in another unit than the degree (grads, radians) or a length in a
// unit above 9099: identified by its parameters alone.
TEST_F(EpsgIdentificationDataset, EveryConversionInOtherUnitsByParameters)
{
    const auto& supported = get_supported_projection_methods();
    std::vector<code_t> codes;
    {
        // The join gives one row for each matching parameter value, so a conversion with two
        // angles in grads would list its CRS twice; DISTINCT keeps it once. The four angle codes
        // left out are those counted as degrees.
        statement rows(*manager,
                       "SELECT DISTINCT c.coord_ref_sys_code, o.coord_op_method_code FROM epsg_coordinatereferencesystem c "
                       "JOIN epsg_coordoperation o ON o.coord_op_code = c.projection_conv_code "
                       "JOIN epsg_coordoperationparamvalue v ON v.coord_op_code = o.coord_op_code "
                       "JOIN epsg_unitofmeasure u ON u.uom_code = v.uom_code "
                       "WHERE c.coord_ref_sys_kind = 'projected' AND c.deprecated = 0 AND c.coord_ref_sys_code < 32767 "
                       "AND ((u.unit_of_meas_type = 'angle' AND v.uom_code NOT IN (9102, 9110, 9121, 9122)) OR "
                       "(u.unit_of_meas_type = 'length' AND v.uom_code > 9099))");
        while (rows.step()) {
            if (std::find(supported.begin(), supported.end(), rows.code(1)) != supported.end())
                codes.push_back(rows.code(0));
        }
    }
    // The lower bound keeps the test from passing on an empty selection. It does not end the test,
    // so the CRSs that were selected are still tried.
    EXPECT_GT(codes.size(), 20U);
    std::string messages;
    std::vector<std::string> misses;
    for (const code_t code : codes) {
        wkt_object tree(manager->crs_wkt(code, false, 0, messages));
        tree.remove_all("AUTHORITY");
        wkt_object* projected = tree.child_at(0);
        // A CRS without usable text is noted and passed over instead of asserted, so that the
        // final message counts all the failures.
        if (projected == nullptr || !projected->set_value(0, "Unknown name")) {
            misses.push_back(std::to_string(code) + " (no text)");
            continue;
        }
        crs_codes found;
        manager->identify(tree, found);
        if (found.projected_code == code)
            continue;
        // The comparison cannot tell two methods of one family apart when
        // their values agree: 29702 (Laborde approximation, variant B) has
        // those of 29701 (Laborde, 9813), whose shorter name wins.
        std::string ignored;
        // A different code is accepted only if both conversions say the same. Their codes are
        // fetched here, and a CRS that was not found at all ends up as a miss through the zero
        // check below.
        const code_t own = manager->projection_conversion_of_crs(code, ignored);
        const code_t other = manager->projection_conversion_of_crs(found.projected_code, ignored);
        // The method codes come from the PROJECTION name in the text, and both parameter sets are
        // converted with this same list, so that they are compared in one form.
        const auto methods = manager->projection_method_codes(projected->find("PROJECTION")->name());
        parameter_map a = manager->operation_parameters(own);
        parameter_map b = manager->operation_parameters(other);
        manager->conversion_parameters(methods, a);
        manager->conversion_parameters(methods, b);
        wkt_object own_tree;
        wkt_object other_tree;
        manager->parameters_node(a, &own_tree);
        manager->parameters_node(b, &other_tree);
        // The two sets are written out as WKT nodes and compared as trees, so the comparison
        // covers the parameters as a text would show them.
        if (other == 0 || !Vyk::geo2::wkt::equal(own_tree, other_tree, true))
            misses.push_back(std::to_string(code) + " -> " + std::to_string(found.projected_code));
    }
    // The message after the check is built only when it fails, so front() is not reached while the
    // list is empty.
    EXPECT_TRUE(misses.empty()) << misses.size() << " of " << codes.size() << ", the first " << misses.front();
}

} // namespace epsg_identification_dataset_test
