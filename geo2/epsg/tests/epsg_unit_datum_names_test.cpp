// Unit codes of UNIT nodes, axis directions and datum names rewritten into
// the dataset's wording, on the fixture dataset.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/epsg/wkt_epsg.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <string>

namespace epsg_unit_datum_names_test {

using namespace Vyk::geo2::epsg_db;
using Vyk::geo2::wkt_object;

class EpsgUnitDatumNames : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
protected:
    // The unit code of the text's first top-level node.
    static code_t unit_of(const std::string& text)
    {
        const wkt_object tree(text);
        return manager->unit_code(tree.child_count() == 0 ? nullptr : &tree.child_nodes().front());
    }
};

TEST_F(EpsgUnitDatumNames, UnitNodes)
{
    const struct
    {
        const char* text;
        code_t code;
    } cases[] = {
        {R"(UNIT["whatever",5,AUTHORITY["EPSG","9001"]])", 9001},
        {R"(UNIT["US survey foot",0.3048006096012192])", 9003},
        {R"(UNIT["Foot_US",0.3048006096012192])", 9003},
        // Not known by name: the first linear unit of its factor.
        {R"(UNIT["International Foot",0.3048])", 9002},
        {R"(UNIT["Meters",1])", 9001},
        {R"(UNIT["ft",0.3048])", 9002},
        {R"(UNIT["degs",1])", 9102},
        {R"(UNIT["Grads",1])", 9105},
        // Through the dataset's unit names.
        {R"(UNIT["Degree",0.0174532925199433])", 9102},
        {R"(UNIT["metre",1])", 9001},
        // An angular unit known nowhere, given as the UNIT itself: the linear
        // units are searched and none has its factor.
        {R"(UNIT["Decimal_Degree",0.0174532925199433])", 0},
        // Given its GEOGCS, the angular units are searched.
        {R"(GEOGCS["x",UNIT["Decimal_Degree",0.0174532925199433]])", 9102},
        // The first UNIT found, depth first.
        {R"(PROJCS["p",GEOGCS["g",UNIT["degree",0.0174532925199433]],UNIT["metre",1]])", 9102},
        {R"(GEOGCS["no unit"])", 0},
        {R"(UNIT["furlong",201.168])", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unit_of(c.text), c.code) << c.text;
    EXPECT_EQ(manager->unit_code(nullptr), 0);
    EXPECT_EQ(manager->unit_code_by_factor(0.3047972654, nullptr), 9005);
    EXPECT_EQ(manager->unit_code_by_factor(0.3047972654 + 2e-9, nullptr), 0);
}

TEST_F(EpsgUnitDatumNames, UnitNamesOtherSoftwareWrites)
{
    const struct
    {
        const char* name;
        code_t code;
    } cases[] = {
        {"meter", 9001}, {"m", 9001},     {"metres", 9001},     {"metre", 0},         {"foot", 9002},
        {"feet", 9002},  {"us_feet", 9003}, {"foot_us", 9003}, {"survey foot", 0},   {"deg", 9102},
        {"degree", 0},   {"centigrad", 9105}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unit_code_by_name(c.name), c.code) << c.name;
}

TEST_F(EpsgUnitDatumNames, AxisDirectionsAndEpsgCodes)
{
    const wkt_object vertical(R"(VERT_CS["h",AXIS["Up","up"],AXIS["x",down]])");
    EXPECT_EQ(Vyk::geo2::wkt::axis_direction(&vertical), "UP");
    const wkt_object geocentric(R"(GEOCCS["g",DATUM["d"],AXIS["X",geocentricX],AXIS["Y",EAST]])");
    EXPECT_EQ(Vyk::geo2::wkt::axis_direction(&geocentric), "GEOCENTRICX");
    const wkt_object none(R"(GEOGCS["g"])");
    EXPECT_EQ(Vyk::geo2::wkt::axis_direction(&none), "");
    EXPECT_EQ(Vyk::geo2::wkt::axis_direction(nullptr), "");

    const wkt_object coded(R"(GEOGCS["g",AUTHORITY["OTHER","7"],AUTHORITY["EPSG","4326"],DATUM["d",AUTHORITY["EPSG","6326"]]])");
    EXPECT_EQ(Vyk::geo2::wkt::epsg_code(&coded.child_nodes().front()), 4326);
    const wkt_object uncoded(R"(GEOGCS["g",DATUM["d",AUTHORITY["EPSG","6326"]]])");
    EXPECT_EQ(Vyk::geo2::wkt::epsg_code(&uncoded.child_nodes().front()), 0);
    EXPECT_EQ(Vyk::geo2::wkt::epsg_code(nullptr), 0);
}

TEST_F(EpsgUnitDatumNames, DatumNames)
{
    const struct
    {
        const char* name;
        const char* normal;
    } cases[] = {
        {"WGS84", "World Geodetic System 1984 ensemble"},
        {"ED50", "European Datum 1950"},
        {"NAD27", "North American Datum 1927"},
        {"NAD83(HARN)", "NAD83(High Accuracy Reference Network )"},
        {"NAD83_CSRS", "NAD83 Canadian Spatial Reference System "},
        {"ETRS89", "European Terrestrial Reference System 1989 ensemble1989"},
        // The first digit pair begins a longer number: no year step.
        {"RGF1993", "Reseau Geodesique Francais 1993 v1"},
        {"D_North_American_1983", "North American Datum 1983"},
        {"GD_NZGD2000", "New Zealand Geodetic Datum 2000"},
        {"D_Ireland_TM_1965", "Ireland TM 1965"},
        {"DHDN", "Deutsches Hauptdreiecksnetz "},
        {"ITRF2008", "International Terrestrial Reference Frame 2008"},
        {"OS GB 1936", "Ordnance Survey of Great Britain 1936"},
        {"Unknown datum", "Unknown datum"},
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        manager->normalize_datum_name(name);
        EXPECT_EQ(name, c.normal) << c.name;
    }
}

} // namespace epsg_unit_datum_names_test
