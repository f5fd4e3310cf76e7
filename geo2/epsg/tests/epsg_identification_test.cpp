// Identification of CRSs written as WKT, and the vertical name matchers, on
// the fixture dataset.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <string>

namespace epsg_identification_test {

using namespace Vyk::geo2::epsg_db;
using Vyk::geo2::wkt_object;

class EpsgIdentification : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
};

const char* const wgs84_geogcs = R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
                                 R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433])";

std::string utm31_text(const std::string& parameters)
{
    return std::string(R"(PROJCS["Unnamed",)") + wgs84_geogcs + R"(],PROJECTION["Transverse_Mercator"],)"
         + parameters + R"(UNIT["metre",1]])";
}

TEST_F(EpsgIdentification, GeographicByAuthorityNameAndDatum)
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
    EXPECT_EQ(codes.geodetic_datum_code, 0);
    EXPECT_TRUE(codes.horizontal_found);
    EXPECT_FALSE(codes.fitted);

    // A legacy name, found under the dataset's name.
    EXPECT_TRUE(manager->identify_text(R"(GEOGCS["OSGB 1936",DATUM["OSGB_1936"],UNIT["degree",0.0174532925199433]])",
                                       codes));
    EXPECT_EQ(codes.geographic_code, 4277);
    EXPECT_EQ(codes.geodetic_datum_code, 0);

    // Only the datum's AUTHORITY is known: the one path that fills the datum code.
    EXPECT_TRUE(manager->identify_text(
        R"(GEOGCS["Somebody's ED",DATUM["whatever",AUTHORITY["EPSG","6230"]],UNIT["degree",0.0174532925199433]])",
        codes));
    EXPECT_EQ(codes.geographic_code, 4230);
    EXPECT_EQ(codes.geodetic_datum_code, 6230);

    // A CRS with two usages has no single extent.
    EXPECT_TRUE(manager->identify_text(R"(GEOGCS["x",AUTHORITY["EPSG","990012"]])", codes));
    EXPECT_EQ(codes.extent_code, 0);
}

TEST_F(EpsgIdentification, NothingToIdentify)
{
    crs_codes codes;
    codes.geographic_code = 77;
    wkt_object leaf;
    leaf.keyword = "UNIT";
    EXPECT_FALSE(manager->identify(leaf, codes));
    EXPECT_EQ(codes.geographic_code, 0);
    EXPECT_FALSE(manager->identify_text("GEOGCS[\"WGS 84\"", codes)); // never closed
    EXPECT_FALSE(manager->identify_text("", codes));
    EXPECT_FALSE(manager->identify_text(R"(GEOGCS["No such CRS"])", codes));
    EXPECT_EQ(codes.geographic_code, 0);
    // Odd shapes are read as far as they go.
    EXPECT_FALSE(manager->identify_text(R"(PROJCS["x",AUTHORITY["EPSG"],PARAMETER["a"],UNIT["u"],PROJECTION])", codes));
}

TEST_F(EpsgIdentification, ProjectedByParameters)
{
    const char* const orders[] = {
        R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],)"
        R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],)",
        R"(PARAMETER["false_northing",0],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],)"
        R"(PARAMETER["central_meridian",3],PARAMETER["latitude_of_origin",0],)",
    };
    for (const char* parameters : orders) {
        SCOPED_TRACE(parameters);
        crs_codes codes;
        EXPECT_TRUE(manager->identify_text(utm31_text(parameters), codes));
        EXPECT_EQ(codes.projected_code, 32631);
        EXPECT_EQ(codes.geographic_code, 4326);
        EXPECT_EQ(codes.projection_method_code, 9807);
        EXPECT_EQ(codes.horizontal_unit_code, 9001);
    }
    // Another central meridian matches nothing.
    crs_codes codes;
    EXPECT_FALSE(manager->identify_text(
        utm31_text(R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["scale_factor",0.9996],)"
                   R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],)"),
        codes));
    EXPECT_EQ(codes.projected_code, 0);
    EXPECT_EQ(codes.geographic_code, 4326);
    EXPECT_EQ(codes.projection_method_code, 9807); // from the PROJECTION name

    // By AUTHORITY on an unknown GEOGCS: the base comes from the dataset.
    EXPECT_TRUE(manager->identify_text(
        R"(PROJCS["x",GEOGCS["Mystery"],PROJECTION["Transverse_Mercator"],AUTHORITY["EPSG","32631"]])", codes));
    EXPECT_EQ(codes.projected_code, 32631);
    EXPECT_EQ(codes.geographic_code, 4326);
}

TEST_F(EpsgIdentification, CompoundAndVertical)
{
    crs_codes codes;
    EXPECT_TRUE(manager->identify_text(
        R"(COMPD_CS["x",PROJCS["p",GEOGCS["g"]],VERT_CS["v",VERT_DATUM["d",2005]],AUTHORITY["EPSG","7405"]])", codes));
    EXPECT_EQ(codes.compound_code, 7405);
    EXPECT_EQ(codes.vertical_code, 5701);
    EXPECT_EQ(codes.projected_code, 27700);
    EXPECT_EQ(codes.geographic_code, 4277);
    EXPECT_EQ(codes.vertical_unit_code, 9001);

    EXPECT_TRUE(manager->identify_text(
        R"(COMPD_CS["Nobody knows",PROJCS["OSGB36 / British National Grid",GEOGCS["OSGB 1936"],UNIT["metre",1]],)"
        R"(VERT_CS["ODN height",VERT_DATUM["Ordnance Datum Newlyn",2005],UNIT["metre",1]]])",
        codes));
    EXPECT_EQ(codes.compound_code, 7405);
    EXPECT_TRUE(codes.vertical_found);

    // A VERT_CS alone is not looked up; only its unit is read.
    EXPECT_FALSE(manager->identify_text(R"(VERT_CS["ODN height",UNIT["US survey foot",0.3048006096012192]])", codes));
    EXPECT_EQ(codes.vertical_code, 0);
    EXPECT_EQ(codes.vertical_unit_code, 9003);

    EXPECT_FALSE(manager->identify_text(
        R"(FITTED_CS["f",PARAM_MT["Affine"],GEOGCS["WGS 84",AUTHORITY["EPSG","4326"]]])", codes));
    EXPECT_TRUE(codes.fitted);
    EXPECT_EQ(codes.geographic_code, 4326);
}

TEST(EpsgVerticalNames, KeywordGroupsWithoutDatabase)
{
    epsg_manager closed("");
    const struct
    {
        const char* name;
        code_t crs;
        code_t datum;
    } cases[] = {
        {"", 0, 0},
        {"EGM2008 height", 3855, 1027},
        {"EGM2008 depth", 3855, 1027},
        {"EGM height", 0, 0}, // refinements fail: fallback, not the next group
        {"ODN Orkney height", 5740, 5138},
        {"Ordnance Datum Newlyn (Orkney Isles)", 5740, 5138},
        {"Belfast depth", 5732, 5131},
        {"NAP height", 5709, 5109},
        {"Snap height", 0, 0},
        {"N60 height", 5717, 5116},
        {"Finnish N60", 5717, 0},
        {"DVR90 height", 5799, 5206},
        {"Dansk Normal Nul", 0, 5132},
        {"NGF-IGN69 height", 5720, 5119},
        {"NGF-IGN78", 5721, 5120},
        {"Reference des Altitudes Francaises", 5720, 5119},
        {"r\xEF\xBF\xBD"
         "f\xEF\xBF\xBD"
         "rence des altitudes fran\xEF\xBF\xBD"
         "aises",
         5720, 5119},
        {"R\xC3\xA9"
         "f\xC3\xA9"
         "rence des Altitudes Fran\xC3\xA7"
         "aises",
         0, 0},
        {"CGVD2013", 6647, 1127},
        {"AHD Tasmania", 5712, 5112},
        {"DHHN2016", 0, 1170},
        {"RH2000", 5613, 0},
        {"Rikets hojdsystem 1970", 0, 5117},
        {"RH70 height", 5718, 0},
        {"NZVD2016", 0, 1169},
        {"Faroe Islands height", 5317, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(match_vertical_crs(closed, c.name), c.crs);
        EXPECT_EQ(vertical_datum_code_by_name(closed, c.name), c.datum);
    }
}

TEST_F(EpsgIdentification, VerticalNamesThroughTheDataset)
{
    const struct
    {
        const char* name;
        code_t crs;
    } cases[] = {
        {"NAVD88 height (ftUS)", 6360}, // datum 5103, up, US survey foot
        {"NAVD88 height", 5703},
        {"Poolbeg height (ft(Br36))", 5754}, // br36 before the foot rules
        {"MSL height", 5714},                // fallback: the CRS name
        {"Snap height", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(match_vertical_crs(*manager, c.name), c.crs);
    }
}

TEST(EpsgIdentificationNames, LegacyGeographicNames)
{
    const struct
    {
        std::string name;
        const char* expected;
    } cases[] = {
        {"RGF93", "RGF93 v1"}, {"osgb 1936", "OSGB36"}, {"BELGE 1950", "BD50"},
        {"Belge 1972", "BD72"}, {"OSGB 19366", "OSGB 19366"}, {"", ""},
    };
    for (auto c : cases) {
        epsg_manager::normalize_crs_name(c.name);
        EXPECT_EQ(c.name, c.expected);
    }
}

} // namespace epsg_identification_test
