// The writer's text beside PROJ's WKT1 of the same EPSG codes. PROJ is not
// run here: its texts below are frozen from
//   projinfo -q -o WKT1_GDAL --single-line EPSG:<code>     (PROJ 9.1)
// and the written text of every GDAL fixture was given once to PROJ as
//   echo '<x> <y>' | cs2cs -f %.4f '<written text>' EPSG:<code>
// with the fixture's grid point (the reader test's table): PROJ gave the
// point back unchanged for 2227, 2314, 27200, 27700, 28992, 3035, 31370,
// 32631, 3857, 5041, 5880 and 7405 (4326 and 4230 likewise for 2, 50).
// Two do not map: for 3032 PROJ takes the method "Polar Stereographic
// (Variant B)" but not PARAMETER["standard_parallel_1"] (it reads
// "latitude_of_standard_parallel"), and for 29873 it knows no method
// "Oblique Mercator" (it reads "Hotine_Oblique_Mercator_Azimuth_Center").
// The writer keeps the names the rest of the library writes and identifies.
// What differs between the texts is a choice of the writer, each named in
// the table below.
#include "geo2/manager/coordinate_manager.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace wkt_writer_oracle_test {

using namespace Vyk::geo2;

std::string gdal_fixture(const std::string& code)
{
    const char* folder = std::getenv("VYK_TEST_DATA");
    std::ifstream in(std::string(folder == nullptr ? "." : folder) + "/gdal_" + code + "_single_line.wkt",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    return content;
}

// The differences the writer chooses, applied to a tree.
enum class difference { axis, degree_9102, meter, parameter_order, projection_identity };

void apply(difference d, wkt_object& node)
{
    switch (d) {
    case difference::axis: node.remove_all("AXIS"); break;
    case difference::degree_9102:
        if (node.keyword == "UNIT" && node.first_value() == "degree")
            if (wkt_object* citation = node.child("AUTHORITY"); citation && citation->value(1) == "9122")
                citation->set_value(1, "9102");
        break;
    case difference::meter:
        if (node.keyword == "UNIT" && node.first_value() == "metre")
            node.set_value(0, "meter");
        break;
    case difference::parameter_order: {
        // PARAMETER children sorted by name, in place among the others.
        std::vector<wkt_object> parameters;
        std::vector<unsigned> places;
        for (unsigned i = 0; i < node.child_count(); ++i)
            if (node.child_at(i)->keyword == "PARAMETER") {
                parameters.push_back(*node.child_at(i));
                places.push_back(i);
            }
        std::sort(parameters.begin(), parameters.end(),
                  [](const wkt_object& a, const wkt_object& b) { return a.first_value() < b.first_value(); });
        for (std::size_t k = 0; k < places.size(); ++k)
            *node.child_at(places[k]) = parameters[k];
        break;
    }
    case difference::projection_identity:
        if (node.keyword == "PROJECTION") {
            node.clear();
            node.keyword = "PROJECTION";
        }
        break;
    }
    for (unsigned i = 0; i < node.child_count(); ++i)
        apply(d, *node.child_at(i));
}

TEST(WktWriterOracle, DiffersFromProjOnlyAsChosen)
{
    struct
    {
        const char* code;
        const char* proj; // projinfo's text
        std::vector<difference> differences;
    } const cases[] = {
        {"4326",
         R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]])",
         {difference::degree_9102}},
        {"27700",
         R"(PROJCS["OSGB36 / British National Grid",GEOGCS["OSGB36",DATUM["Ordnance_Survey_of_Great_Britain_1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4277"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","27700"]])",
         {difference::axis, difference::degree_9102, difference::meter, difference::parameter_order,
          difference::projection_identity}},
        {"32631",
         R"(PROJCS["WGS 84 / UTM zone 31N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","32631"]])",
         {difference::axis, difference::degree_9102, difference::meter, difference::parameter_order,
          difference::projection_identity}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        wkt_reader reader;
        coordinate_manager manager;
        ASSERT_TRUE(reader.read_text(gdal_fixture(c.code), manager, false)) << reader.messages;
        wkt_writer writer(0);
        const std::string written = writer.write(manager, false);
        wkt_object ours(written);
        wkt_object theirs(c.proj);
        EXPECT_NE(ours, theirs);
        for (const difference d : c.differences) {
            // Each listed difference is real: applying it changes PROJ's text.
            const wkt_object before = theirs;
            apply(d, theirs);
            EXPECT_NE(before, theirs) << static_cast<int>(d);
            apply(d, ours);
        }
        EXPECT_EQ(ours, theirs) << written << "\n" << theirs.to_string(false);
    }
}

// Prints the written text of every fixture, for the cs2cs check above:
//   geo2_wkt_tests --gtest_also_run_disabled_tests --gtest_filter='*PrintWritten*'
TEST(WktWriterOracle, DISABLED_PrintWritten)
{
    for (const char* code : {"2227", "2314", "27200", "27700", "28992", "29873", "3032", "3035", "31370", "32631",
                             "3857", "4230", "4326", "5041", "5880", "7405"}) {
        wkt_reader reader;
        coordinate_manager manager;
        ASSERT_TRUE(reader.read_text(gdal_fixture(code), manager, false)) << reader.messages;
        wkt_writer writer(0);
        std::cout << code << "\t" << writer.write(manager, false) << "\n";
    }
}

} // namespace wkt_writer_oracle_test
