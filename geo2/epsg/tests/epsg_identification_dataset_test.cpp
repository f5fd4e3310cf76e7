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

class EpsgIdentificationDataset : public ::testing::Test
{
protected:
    // In SetUp: without the dataset each test fails, none is skipped.
    void SetUp() override
    {
        manager = &epsg_test::generated_dataset_manager();
    }
    epsg_manager* manager = nullptr;
};

// Our own polar stereographic B before its latitude of true scale took the
// keyword PROJ reads, still found by its parameters.
TEST_F(EpsgIdentificationDataset, PolarStereographicOfOlderTexts)
{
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
    crs_codes codes;
    EXPECT_TRUE(manager->identify_text(
        R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
        R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]])",
        codes));
    EXPECT_EQ(codes.geographic_code, 4326);
    EXPECT_EQ(codes.geocentric_code, 4978);
    EXPECT_EQ(codes.horizontal_unit_code, 9102);
    EXPECT_EQ(codes.extent_code, 1262);

    EXPECT_TRUE(manager->identify_text(
        R"(PROJCS["Unnamed",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
        R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],)"
        R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]])",
        codes));
    EXPECT_EQ(codes.projected_code, 32631);
    EXPECT_EQ(codes.projection_method_code, 9807);
    EXPECT_EQ(codes.horizontal_unit_code, 9001);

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
        wkt_object tree(text);
        tree.remove_all("AUTHORITY");
        manager->identify(tree, found);
        if (found.projected_code == code)
            ++stripped;
        else
            misses.push_back(std::to_string(code) + " \"" + manager->crs_name(code) + "\" -> " +
                             std::to_string(found.projected_code) + " \"" + manager->crs_name(found.projected_code) +
                             "\"");
    }
    for (const std::string& miss : misses)
        std::printf("uncoded miss: %s\n", miss.c_str());
    EXPECT_EQ(coded, codes.size());
    const double share = static_cast<double>(stripped) / static_cast<double>(codes.size());
    RecordProperty("uncoded_share_percent", std::to_string(share * 100.0));
    EXPECT_GE(share, 0.95) << stripped << " of " << codes.size();
    std::printf("round trip without AUTHORITY: %zu of %zu (%.2f %%)\n", stripped, codes.size(), share * 100.0);
}

} // namespace epsg_identification_dataset_test
