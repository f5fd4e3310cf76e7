// Identification of CRSs written as WKT, and the vertical name matchers, on
// the fixture dataset.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/epsg/wkt_epsg.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace epsg_identification_test {

using namespace Vyk::geo2::epsg_db;
using Vyk::geo2::wkt_object;

// The manager is opened before the suite's first test and deleted after its last. The tests share
// it, so none of them may leave it changed or depend on running in a certain order.
class EpsgIdentification : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
};

// The GEOGCS is left open on purpose: whoever uses this text adds the closing bracket, and could
// put further nodes before it.
const char* const wgs84_geogcs = R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
                                 R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433])";

// The parameters go in directly before UNIT, so a list that is not empty has to end with a comma.
// The text carries no AUTHORITY and no known PROJCS name, which leaves the parameters as the only
// way to the projected CRS.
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
    // The datum code stays zero although the geographic CRS was found, because here it was not the
    // datum's code that led to it. The last-resort case below is the contrast.
    EXPECT_EQ(codes.geodetic_datum_code, 0);
    EXPECT_TRUE(codes.horizontal_found);
    EXPECT_FALSE(codes.fitted);

    // A legacy name, found under the dataset's name.
    EXPECT_TRUE(manager->identify_text(R"(GEOGCS["OSGB 1936",DATUM["OSGB_1936"],UNIT["degree",0.0174532925199433]])",
                                       codes));
    // The dataset lists this CRS as "OSGB36"; the old spelling is turned into that name before the
    // lookup, as LegacyGeographicNames checks on its own.
    EXPECT_EQ(codes.geographic_code, 4277);
    EXPECT_EQ(codes.geodetic_datum_code, 0);

    // Only the datum's AUTHORITY is known: the one path that fills the datum code.
    EXPECT_TRUE(manager->identify_text(
        R"(GEOGCS["Somebody's ED",DATUM["whatever",AUTHORITY["EPSG","6230"]],UNIT["degree",0.0174532925199433]])",
        codes));
    // Neither name is known to the dataset, so 6230 on the DATUM is all there is to go by, and it
    // leads to the CRS 4230.
    EXPECT_EQ(codes.geographic_code, 4230);
    EXPECT_EQ(codes.geodetic_datum_code, 6230);

    // A name only a geocentric CRS bears: the geographic 3D CRS on it.
    EXPECT_TRUE(manager->identify_text(R"(GEOGCS["Fixture lone datum"])", codes));
    EXPECT_EQ(codes.geocentric_code, 30020);
    EXPECT_EQ(codes.geographic_code, 30021);

    // A CRS with two usages has no single extent.
    EXPECT_TRUE(manager->identify_text(R"(GEOGCS["x",AUTHORITY["EPSG","990012"]])", codes));
    EXPECT_EQ(codes.extent_code, 0);
}

TEST_F(EpsgIdentification, NothingToIdentify)
{
    crs_codes codes;
    // A value left over from an earlier call is planted here to show that identify clears the
    // codes even when it finds nothing and returns false.
    codes.geographic_code = 77;
    wkt_object leaf;
    leaf.keyword = "UNIT";
    EXPECT_FALSE(manager->identify(leaf, codes));
    EXPECT_EQ(codes.geographic_code, 0);
    // Text that cannot be parsed is reported as false by identify_text, without an exception, and
    // so is an empty text.
    EXPECT_FALSE(manager->identify_text("GEOGCS[\"WGS 84\"", codes)); // never closed
    EXPECT_FALSE(manager->identify_text("", codes));
    EXPECT_FALSE(manager->identify_text(R"(GEOGCS["No such CRS"])", codes));
    EXPECT_EQ(codes.geographic_code, 0);
    // Odd shapes are read as far as they go.
    EXPECT_FALSE(manager->identify_text(R"(PROJCS["x",AUTHORITY["EPSG"],PARAMETER["a"],UNIT["u"],PROJECTION])", codes));
}

TEST_F(EpsgIdentification, ProjectedByParameters)
{
    // The same five parameters in two orders must give the same CRS, so values have to be matched
    // by parameter name and not by position.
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
    // The false result is about the projected CRS. What was recognised on the way, the base and
    // the method, stays filled in, so a caller must look at the single codes and not take false to
    // mean that all are zero.
    EXPECT_FALSE(manager->identify_text(
        utm31_text(R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["scale_factor",0.9996],)"
                   R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],)"),
        codes));
    EXPECT_EQ(codes.projected_code, 0);
    EXPECT_EQ(codes.geographic_code, 4326);
    EXPECT_EQ(codes.projection_method_code, 9807); // from the PROJECTION name

    // Three equal conversions on NTF: "UTM" names beat the shorter "TM", the
    // shorter "UTM" name wins.
    EXPECT_TRUE(manager->identify_text(
        R"(PROJCS["Unnamed",GEOGCS["NTF"],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],)"
        R"(PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],)"
        R"(PARAMETER["false_northing",0],UNIT["metre",1]])",
        codes));
    // The base is given by name alone and the candidates are those on NTF. The same parameters on
    // WGS 84 gave 32631 above, so the base takes part in the choice.
    EXPECT_EQ(codes.geographic_code, 4275);
    EXPECT_EQ(codes.projected_code, 30012);

    // By AUTHORITY on an unknown GEOGCS: the base comes from the dataset.
    EXPECT_TRUE(manager->identify_text(
        R"(PROJCS["x",GEOGCS["Mystery"],PROJECTION["Transverse_Mercator"],AUTHORITY["EPSG","32631"]])", codes));
    EXPECT_EQ(codes.projected_code, 32631);
    EXPECT_EQ(codes.geographic_code, 4326);
}

TEST_F(EpsgIdentification, CompoundAndVertical)
{
    // The names in the first text are placeholders, so the codes of the parts, and the vertical
    // unit that the text leaves out, have to come from the dataset through 7405.
    crs_codes codes;
    EXPECT_TRUE(manager->identify_text(
        R"(COMPD_CS["x",PROJCS["p",GEOGCS["g"]],VERT_CS["v",VERT_DATUM["d",2005]],AUTHORITY["EPSG","7405"]])", codes));
    EXPECT_EQ(codes.compound_code, 7405);
    EXPECT_EQ(codes.vertical_code, 5701);
    EXPECT_EQ(codes.projected_code, 27700);
    EXPECT_EQ(codes.geographic_code, 4277);
    EXPECT_EQ(codes.vertical_unit_code, 9001);

    // Here the compound has an unknown name and no code. The PROJCS has no parameters either, so
    // it is found by its name, and 7405 follows from the two parts 27700 and 5701 together.
    EXPECT_TRUE(manager->identify_text(
        R"(COMPD_CS["Nobody knows",PROJCS["OSGB36 / British National Grid",GEOGCS["OSGB 1936"],UNIT["metre",1]],)"
        R"(VERT_CS["ODN height",VERT_DATUM["Ordnance Datum Newlyn",2005],UNIT["metre",1]]])",
        codes));
    EXPECT_EQ(codes.compound_code, 7405);
    EXPECT_TRUE(codes.vertical_found);

    // A VERT_CS alone is not looked up; only its unit is read.
    EXPECT_FALSE(manager->identify_text(R"(VERT_CS["ODN height",UNIT["US survey foot",0.3048006096012192]])", codes));
    EXPECT_EQ(codes.vertical_code, 0);
    // The unit is recognised without a code of its own, from a UNIT node that carries just a name
    // and a factor, and it is filled in although the call returns false.
    EXPECT_EQ(codes.vertical_unit_code, 9003);

    // For a fitted CRS the result is false even though the base inside it was found. The fitted
    // flag is what tells this case from a text that could not be identified.
    EXPECT_FALSE(manager->identify_text(
        R"(FITTED_CS["f",PARAM_MT["Affine"],GEOGCS["WGS 84",AUTHORITY["EPSG","4326"]]])", codes));
    EXPECT_TRUE(codes.fitted);
    EXPECT_EQ(codes.geographic_code, 4326);
}

TEST(EpsgVerticalNames, KeywordGroupsWithoutDatabase)
{
    // With an empty path there is no dataset to fall back on, so each code below comes from the
    // keyword rules alone, and a zero means that those rules leave the name undecided.
    epsg_manager closed("");
    // Each name goes to both matchers, whose rules differ: "Finnish N60" has a CRS but no datum,
    // "Dansk Normal Nul" the reverse. One spelling has U+FFFD where accented letters were lost and
    // still matches, while the proper UTF-8 one does not. Those literals are cut after the escapes
    // because a hex escape takes in every hex digit that follows, so an "f" or "a" would become
    // part of it.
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
    // The unit in brackets decides between CRSs on one datum: "NAVD88 height" is 5703 and with
    // "(ftUS)" it is 6360. Picking these needs the dataset, unlike the fixed codes of the test
    // above.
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
    // The comparison ignores case but takes the whole name: "osgb 1936" is replaced, while "OSGB
    // 19366", one digit longer, stays as it is.
    const struct
    {
        std::string name;
        const char* expected;
    } cases[] = {
        {"RGF93", "RGF93 v1"}, {"osgb 1936", "OSGB36"}, {"BELGE 1950", "BD50"},
        {"Belge 1972", "BD72"}, {"OSGB 19366", "OSGB 19366"}, {"", ""},
    };
    // The loop takes a copy because the function rewrites its argument in place and the table is
    // const.
    for (auto c : cases) {
        epsg_manager::normalize_crs_name(c.name);
        EXPECT_EQ(c.name, c.expected);
    }
}

TEST(EpsgTreeCodes, AuthoritiesAdded)
{
    namespace wkt = Vyk::geo2::wkt;
    // The result tells whether the node has an EPSG code afterwards, not whether it was changed:
    // the first case returns true with the text untouched. A code of "0" or another authority does
    // not count as one, so a second AUTHORITY is added behind it and the old one is kept.
    const struct
    {
        const char* text;
        code_t code;
        bool result;
        const char* after;
    } cases[] = {
        // An EPSG code already there wins, whatever the code given.
        {R"(GEOGCS["WGS 84",AUTHORITY["EPSG","4326"]])", 4230, true, R"(GEOGCS["WGS 84",AUTHORITY["EPSG","4326"]])"},
        {R"(GEOGCS["x",AUTHORITY["EPSG","0"]])", 4326, true,
         R"(GEOGCS["x",AUTHORITY["EPSG","0"],AUTHORITY["EPSG","4326"]])"},
        {R"(GEOGCS["x",AUTHORITY["ESRI","104"]])", 4326, true,
         R"(GEOGCS["x",AUTHORITY["ESRI","104"],AUTHORITY["EPSG","4326"]])"},
        {R"(GEOGCS["x"])", 0, false, R"(GEOGCS["x"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case needs a tree of its own, since the call changes the node it is given.
        wkt_object tree(c.text);
        EXPECT_EQ(wkt::add_epsg_authority(tree.child_at(0), c.code), c.result);
        EXPECT_EQ(tree.to_string(false), c.after);
    }
    EXPECT_FALSE(wkt::add_epsg_authority(nullptr, 4326));

    // Top-level copies of one GEOGCS all get the code; four zeros change nothing.
    const std::string two = R"(GEOGCS["g"],PROJCS["p",GEOGCS["g"]],GEOGCS["other"])";
    // The GEOGCS named "g" stands twice, once at the top and once inside the PROJCS, and a
    // different one follows, to show which copies get the code.
    wkt_object tree(two);
    crs_codes codes;
    EXPECT_TRUE(wkt::add_crs_codes(&tree, codes));
    EXPECT_EQ(tree.to_string(false), two);
    codes.geographic_code = 4326;
    codes.projected_code = 32631;
    codes.vertical_code = 5701; // no VERT_CS: nothing
    // Both copies of "g" are marked and "other" is left alone, as it is not the CRS that was
    // identified. The vertical code has no node to go to, and that does not make the result false.
    EXPECT_TRUE(wkt::add_crs_codes(&tree, codes));
    EXPECT_EQ(tree.to_string(false),
              R"(GEOGCS["g",AUTHORITY["EPSG","4326"]],PROJCS["p",GEOGCS["g",AUTHORITY["EPSG","4326"]],)"
              R"(AUTHORITY["EPSG","32631"]],GEOGCS["other"])");
    // Asked for one keyword directly, a missing node does give false, unlike in add_crs_codes
    // above.
    EXPECT_FALSE(wkt::add_crs_code(&tree, "VERT_CS", 5701));
    EXPECT_FALSE(wkt::add_crs_code(nullptr, "GEOGCS", 4326));
}

TEST_F(EpsgIdentification, DatasetNamesTakenOver)
{
    namespace wkt = Vyk::geo2::wkt;
    // The old names are repeated on purpose: "g" is both a GEOGCS and its DATUM, "v" both a
    // VERT_CS and its VERT_DATUM. This shows that renaming goes by the kind of node as well as by
    // the name.
    wkt_object tree(
        R"(COMPD_CS["c",PROJCS["p",GEOGCS["g",DATUM["g"],AUTHORITY["EPSG","4277"]],AUTHORITY["EPSG","27700"]],)"
        R"(VERT_CS["v",VERT_DATUM["v",2005],AUTHORITY["EPSG","5701"]],AUTHORITY["EPSG","7405"]],)"
        R"(GEOGCS["g"],TRANSFORM["t",PARAMETER["model_datum_name","v"],PARAMETER["other","v"]])");
    // The stale entry must be gone afterwards, so the map is replaced and not added to.
    std::map<std::string, std::string> names{{"stale", "x"}};
    EXPECT_TRUE(manager->collect_styled_names(&tree, names));
    const std::map<std::string, std::string> expected{{"c", "OSGB36 / British National Grid + ODN height"},
                                                      {"g", "OSGB36"},
                                                      {"p", "OSGB36 / British National Grid"},
                                                      {"v", "ODN height"}};
    EXPECT_EQ(names, expected);
    // The second GEOGCS has no code but is renamed too, because it bears the same old name. The
    // datums keep theirs, and of the two TRANSFORM parameters only the value of model_datum_name
    // follows the new vertical name.
    EXPECT_TRUE(wkt::rename_nodes(&tree, names));
    EXPECT_EQ(tree.to_string(false),
              R"(COMPD_CS["OSGB36 / British National Grid + ODN height",PROJCS["OSGB36 / British National Grid",)"
              R"(GEOGCS["OSGB36",DATUM["g"],AUTHORITY["EPSG","4277"]],AUTHORITY["EPSG","27700"]],)"
              R"(VERT_CS["ODN height",VERT_DATUM["v",2005],AUTHORITY["EPSG","5701"]],AUTHORITY["EPSG","7405"]],)"
              R"(GEOGCS["OSGB36"],TRANSFORM["t",PARAMETER["model_datum_name","ODN height"],PARAMETER["other","v"]])");
    EXPECT_FALSE(wkt::rename_nodes(nullptr, names));

    // Without a code the dataset knows, nothing is taken over.
    wkt_object unknown(R"(GEOGCS["g",AUTHORITY["EPSG","1"]])");
    std::string old_name;
    std::string new_name;
    // The first call finds the node but its code is unknown to the dataset; the second asks for a
    // keyword the tree does not have. Both must return false and leave the tree as it was.
    EXPECT_FALSE(manager->restore_epsg_name(&unknown, "", "GEOGCS", old_name, new_name));
    EXPECT_FALSE(manager->restore_epsg_name(&unknown, "", "PROJCS", old_name, new_name));
    EXPECT_EQ(unknown.to_string(false), R"(GEOGCS["g",AUTHORITY["EPSG","1"]])");
}

} // namespace epsg_identification_test
