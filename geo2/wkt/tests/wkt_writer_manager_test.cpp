// The writer's whole-manager build, its geographic and projected CRS nodes,
// METADATA, AREA and AUTHORITY.
#include "geo2/grids/vertical_datum.h"
#include "geo2/items/area_of_use.h"
#include "geo2/items/datum_meridian.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace wkt_writer_manager_test {

using namespace Vyk::geo2;

// Builds the path from the VYK_TEST_DATA folder, or the working directory when the variable is
// unset, so code "4326" reads gdal_4326_single_line.wkt. A file that can't be opened raises no
// error here: the stream yields nothing and the result is an empty string, which the callers have
// to catch through the reader's result.
std::string fixture(const std::string& code)
{
    const char* folder = std::getenv("VYK_TEST_DATA");
    std::ifstream in(std::string(folder == nullptr ? "." : folder) + "/gdal_" + code + "_single_line.wkt",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    // The file is opened in binary mode, so a CRLF ending arrives as two characters. The loop
    // strips both, and any further line ends, leaving just the WKT line.
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    return content;
}

// The manager of a text, read without building.
struct read_manager
{
    // The members are set up before this body runs, so the result replaces the default false of
    // ok. The reader is kept beside the manager so that a failed ASSERT_TRUE(r.ok) can print its
    // messages.
    explicit read_manager(const std::string& text) { ok = reader.read_text(text, manager, false); }
    wkt_reader reader;
    coordinate_manager manager;
    bool ok = false;
};

// Compared as a whole string, so node order, parameter order, number format and the lack of spaces
// all count. Changing any of them in the writer for option 0 breaks Utm31FromGdalText.
const char* const utm31_text =
    R"(PROJCS["WGS 84 / UTM zone 31N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],PARAMETER["scale_factor",0.9996],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","32631"]])";

TEST(WktWriterManager, Utm31FromGdalText)
{
    read_manager r(fixture("32631"));
    ASSERT_TRUE(r.ok) << r.reader.messages;
    wkt_writer writer(0);
    // A precision of 3 doesn't shorten the numbers of the definition: the expected text still has
    // 298.257223563 and 0.0174532925199433 in full.
    writer.set_precision(3);
    EXPECT_EQ(writer.write(r.manager, false), utm31_text);

    // Option 1: PROJECTION_NAME first, a UNIT in every PARAMETER, SPHEROID
    // and PRIMEM with their units.
    wkt_writer extended(1);
    const std::string text = extended.write(r.manager, false);
    // The output is parsed back into a tree, so the option 1 checks look at structure and order
    // and don't depend on the exact text.
    const wkt_object tree(text);
    const wkt_object* projcs = tree.find("PROJCS");
    ASSERT_NE(projcs, nullptr) << text;
    // Both positions start at -1 for "not found". A missing PROJECTION_NAME fails the ASSERT_GE
    // below. A missing PROJECTION fails the EXPECT_LT, since no position from 0 up is less than
    // -1.
    int projection_name_at = -1;
    int projection_at = -1;
    int parameters = 0;
    for (unsigned i = 0; i < projcs->child_count(); ++i) {
        const wkt_object& child = *projcs->child_at(i);
        if (child.keyword == "PROJECTION_NAME")
            projection_name_at = static_cast<int>(i);
        if (child.keyword == "PROJECTION")
            projection_at = static_cast<int>(i);
        if (child.keyword == "PARAMETER") {
            ++parameters;
            // A PARAMETER with no children would leave child_count() - 1 on the next line without
            // a child to name, so the test stops here first. The UNIT has to be the last child,
            // not just present.
            ASSERT_GT(child.child_count(), 0u) << text;
            EXPECT_EQ(child.child_at(child.child_count() - 1)->keyword, "UNIT") << text;
        }
    }
    // The same five parameters as in utm31_text: latitude_of_origin, central_meridian,
    // false_easting, false_northing and scale_factor. The count also shows that the loop checked
    // something.
    EXPECT_EQ(parameters, 5);
    ASSERT_GE(projection_name_at, 0) << text;
    // The name has an underscore here, while the PROJECTION node of utm31_text has "Transverse
    // Mercator" with a space.
    EXPECT_EQ(projcs->child_at(projection_name_at)->first_value(), "Transverse_Mercator");
    EXPECT_LT(projection_name_at, projection_at);
    ASSERT_NE(tree.find("SPHEROID"), nullptr);
    EXPECT_NE(tree.find("SPHEROID")->child("UNIT"), nullptr) << text;
    ASSERT_NE(tree.find("PRIMEM"), nullptr);
    EXPECT_NE(tree.find("PRIMEM")->child("UNIT"), nullptr) << text;
}

TEST(WktWriterManager, SmallNodes)
{
    datum_meridian greenwich("Greenwich", 0.0);
    greenwich.set_authority("EPSG", 8901);
    greenwich.set_unit(unit_of_measure::degree());
    // The meridian has a unit, yet option 0 leaves it out. With option 1 below, the UNIT goes
    // between the longitude and the AUTHORITY.
    EXPECT_EQ(wkt_writer(0).write_prime_meridian(greenwich), R"(PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]])");
    EXPECT_EQ(wkt_writer(1).write_prime_meridian(greenwich),
              R"(PRIMEM["Greenwich",0,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","8901"]])");

    const wkt_writer writer(0);
    // An authority needs both a name and a code. With code 0 or an empty name the result is an
    // empty string, not a node with a blank in it.
    EXPECT_EQ(writer.write_authority(authority("EPSG", 0)), "");
    EXPECT_EQ(writer.write_authority(authority("", 4326)), "");
    EXPECT_EQ(writer.write_authority(authority("EPSG", 4326)), R"(AUTHORITY["EPSG","4326"])");
    // An empty unit name is replaced by a visible placeholder, so the node keeps its name position
    // and the factor stays second. With the empty string and -1 as the last arguments, no
    // AUTHORITY is written.
    EXPECT_EQ(writer.write_unit(unit_of_measure("", "", unit_kind_length, 0.3048, "", -1)),
              R"(UNIT["***UNKNOWN NAME***",0.3048])");
}

TEST(WktWriterManager, Areas)
{
    wkt_writer writer(0);
    // The third bound, 50, lies above the fourth, 40, and such an area gives no text at all. The
    // next line swaps the two and gets a node, with the bounds in constructor order and "Area"
    // standing in for the missing name.
    EXPECT_EQ(writer.write_area(degree_area_of_use(-10.0, 10.0, 50.0, 40.0)), "");
    EXPECT_EQ(writer.write_area(degree_area_of_use(-10.0, 10.0, 40.0, 50.0)), R"(AREA["Area",BBOX[-10,10,40,50]])");
    degree_area_of_use named("North Sea", -5.0, 10.5, 50.0, 62.0);
    named.set_authority("EPSG", 2297);
    EXPECT_EQ(writer.write_area(named), R"(AREA["North Sea",BBOX[-5,10.5,50,62],AUTHORITY["EPSG","2297"]])");
    // A negative precision isn't kept: the writer reports 3 afterwards.
    writer.set_precision(-1);
    EXPECT_EQ(writer.get_precision(), 3);
}

TEST(WktWriterManager, Metadata)
{
    read_manager r(fixture("4326"));
    ASSERT_TRUE(r.ok) << r.reader.messages;
    // Gives the manager a name different from the record's "anything", so the cases can tell which
    // of the two was written.
    r.manager.set_name("Survey 12");
    struct
    {
        // Held as a plain integer and cast to the enum below, which lets the table include 7 and
        // -1. Both 0 and 7 give the text "Project", but just 0 takes the manager's name; -1 leaves
        // the type parameter out.
        std::int32_t type;
        const char* type_text;
    } const cases[] = {{0, R"(,PARAMETER["type","Project"])"}, {7, R"(,PARAMETER["type","Project"])"}, {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        wkt_writer writer(0);
        writer.metadata().name = "anything";
        writer.metadata().type = static_cast<wkt_metadata_type>(c.type);
        wkt_object node;
        ASSERT_TRUE(writer.build(r.manager, node, false));
        // The CRS node comes first and METADATA second, which is why the text is taken from child
        // 1.
        ASSERT_EQ(node.child_count(), 2u);
        const std::string text = node.child_at(1)->to_string(false);
        const std::string name = c.type == 0 ? "Survey 12" : "anything";
        // The time stamp is made during the write, so just its shape is matched: eight digits, a
        // T, six digits. The type text is literal, so regex_replace puts a backslash before each
        // bracket, turning PARAMETER["type","Project"] into PARAMETER\["type","Project"\]. For -1
        // the piece is empty and the node must close right after the time stamp.
        const std::regex form(R"(METADATA\[")" + name + R"(",PARAMETER\["version",2\],PARAMETER\["timestamp","[0-9]{8}T[0-9]{6}"\])" +
                              std::regex_replace(c.type_text, std::regex(R"([\[\]])"), R"(\$&)") + R"(\])");
        EXPECT_TRUE(std::regex_match(text, form)) << text;
    }
    // Without a name no METADATA; a version of 0 gives none either.
    wkt_writer plain(0);
    wkt_object node;
    ASSERT_TRUE(plain.build(r.manager, node, false));
    EXPECT_EQ(node.count_keyword("METADATA"), 0u);
    wkt_metadata record;
    record.name = "x";
    record.version = 0.0;
    EXPECT_EQ(plain.write_metadata(record), "");
    // A record with its own time stamp, source, epoch, area and comment.
    record.version = 2.5;
    record.source = "EPSG";
    record.code = 4326;
    // A stamp set on the record is written as it stands, which makes an exact comparison possible
    // below.
    record.timestamp = "20240305T140709";
    record.epoch = 2020.5;
    record.area = degree_area_of_use("Site", 1.0, 2.0, 50.0, 51.0);
    record.comment = "checked";
    record.type = wkt_metadata_type::fixed_node;
    // Fixes the order of the optional parts: version, source, code, time stamp, epoch, area,
    // comment, type. The epoch appears as parameter "t" with its own year unit, whose factor is
    // written with more digits than 31556925.445 needs, so a change in number formatting shows up
    // here.
    EXPECT_EQ(plain.write_metadata(record),
              R"(METADATA["x",PARAMETER["version",2.5],PARAMETER["source","EPSG"],PARAMETER["code",4326],)"
              R"(PARAMETER["timestamp","20240305T140709"],PARAMETER["t",2020.5,UNIT["year",31556925.4450000002980232,AUTHORITY["EPSG","1029"]]],)"
              R"(AREA["Site",BBOX[1,2,50,51]],PARAMETER["comment","checked"],PARAMETER["type","Fixed Node"]])");
}

TEST(WktWriterManager, GeneratedProjectedName)
{
    read_manager r(fixture("32631"));
    ASSERT_TRUE(r.ok) << r.reader.messages;
    // Clears the stored CRS name and, next, the projection component's name. That leaves the
    // geographic name "WGS 84" and the map projection's own name to build from.
    r.manager.set_crs_name(4, "");
    r.manager.projection_component().set_name("");
    auto* map = dynamic_cast<map_projection*>(r.manager.projection_transform());
    ASSERT_NE(map, nullptr);
    map->set_name("UTM zone 31N");
    wkt_writer writer(0);
    const std::string text = writer.write(r.manager, false);
    // Searching backwards from position 0 can match just at the start, so a result of 0 means that
    // the text begins with this prefix.
    EXPECT_EQ(text.rfind(R"(PROJCS["WGS 84 / UTM zone 31N",)", 0), 0u) << text;
    EXPECT_EQ(r.manager.crs_name(4, false), "WGS 84 / UTM zone 31N");
}


const char* const ed50_text =
    R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
const char* const wgs84_text =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

// The nodes stand side by side without a parent, ED50 before WGS 84. The TRANSFORM repeats both
// definitions in full as its source and target.
std::string two_datums()
{
    return std::string(ed50_text) + "," + wgs84_text + R"(,TRANSFORM["ED50 to WGS 84",)" + ed50_text + "," +
           wgs84_text + R"(,PARAM_MT["geocentric_translation",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121]]])";
}

TEST(WktWriterManager, TopLevelOrder)
{
    wkt_reader reader;
    coordinate_manager manager;
    ASSERT_TRUE(reader.read_text(two_datums(), manager, true)) << reader.messages;
    // The selected datum is written first. The text lists ED50 before WGS 84, so the swapped order
    // below comes from this selection and not from the input.
    manager.select_geodetic_datum(manager.geodetic_datum_index_of("WGS 84"));
    wkt_writer writer(0);
    const wkt_object tree(writer.write(manager, false));
    ASSERT_EQ(tree.child_count(), 3u) << tree.to_string(false);
    EXPECT_EQ(tree.child_at(0)->first_value(), "WGS 84");
    EXPECT_EQ(tree.child_at(1)->first_value(), "ED50");
    EXPECT_EQ(tree.child_at(2)->keyword, "TRANSFORM");

    // Single mode: one node, then METADATA when the record has a name.
    manager.select_geodetic_datum(manager.geodetic_datum_index_of("ED50"));
    // In single mode the shift to WGS 84 travels inside the ED50 node as TOWGS84, and no separate
    // TRANSFORM node follows.
    const wkt_object single(writer.write(manager, true));
    ASSERT_EQ(single.child_count(), 1u) << single.to_string(false);
    EXPECT_NE(single.find("TOWGS84"), nullptr) << single.to_string(false);
    writer.metadata().name = "Job";
    const wkt_object with_metadata(writer.write(manager, true));
    ASSERT_EQ(with_metadata.child_count(), 2u);
    EXPECT_EQ(with_metadata.child_at(1)->keyword, "METADATA");

    // A definition whose datum is missing: no TRANSFORM, the rest written.
    transformation_definition orphan;
    orphan.set_name("Nowhere to WGS 84");
    orphan.set_datum_names("Nowhere", "WGS 84", false);
    // The definition gets a valid transformation, so the unknown datum "Nowhere" is what makes
    // build_transform fail.
    orphan.set_transformation(std::make_unique<transformation_matrix>(1.0, 2.0, 3.0, unit_of_measure::meter()));
    wkt_writer plain(0);
    wkt_object node;
    EXPECT_FALSE(plain.build_transform(manager, orphan, node));
    // The definition owns its transformation through a unique_ptr, so it is moved in and orphan
    // must not be used after this. The write below then leaves it out, and the one TRANSFORM
    // counted is ED50 to WGS 84.
    manager.transformation_definitions.push_back(std::move(orphan));
    const wkt_object partial(plain.write(manager, false));
    EXPECT_EQ(partial.count_keyword("TRANSFORM"), 1u) << partial.to_string(false);
}


TEST(WktWriterManager, ProjectionParameterNames)
{
    const std::string geogcs =
        R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    // Wraps a projection name and a comma-separated parameter list in a full PROJCS. The list must
    // come without a comma at either end, because the lambda adds both.
    auto projcs = [&](const std::string& projection, const std::string& parameters) {
        return R"(PROJCS["P",)" + geogcs + R"(,PROJECTION[")" + projection + R"("],)" + parameters +
               R"(,UNIT["metre",1]])";
    };
    struct
    {
        const char* label;
        std::string text;
        // Names that must appear as a PARAMETER of the written PROJCS, while those in absent must
        // not. For Lambert 2SP, scale_factor is left out when the input has none but written for
        // 0.9996. For Mercator_2SP, input with the false origin names must not come back as
        // latitude_of_origin and central_meridian.
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } const cases[] = {
        {"mercator 1sp",
         projcs("Mercator_1SP", R"(PARAMETER["central_meridian",110],PARAMETER["scale_factor",0.997],)"
                                R"(PARAMETER["false_easting",3900000],PARAMETER["false_northing",900000])"),
         {"scale_factor"},
         {"standard_parallel_1"}},
        {"mercator 2sp",
         projcs("Mercator_2SP", R"(PARAMETER["standard_parallel_1",42],PARAMETER["central_meridian",51],)"
                                R"(PARAMETER["false_easting",0],PARAMETER["false_northing",0])"),
         {"standard_parallel_1"},
         {"scale_factor"}},
        {"mercator variant c",
         projcs("Mercator_2SP", R"(PARAMETER["standard_parallel_1",42],PARAMETER["latitude_of_false_origin",42],)"
                                R"(PARAMETER["longitude_of_false_origin",51],PARAMETER["false_easting",0],)"
                                R"(PARAMETER["false_northing",0])"),
         {"latitude_of_false_origin", "longitude_of_false_origin"},
         {"latitude_of_origin", "central_meridian"}},
        {"lambert 2sp scale 1",
         projcs("Lambert_Conformal_Conic_2SP", R"(PARAMETER["standard_parallel_1",49],PARAMETER["standard_parallel_2",44],)"
                                               R"(PARAMETER["latitude_of_origin",46.5],PARAMETER["central_meridian",3],)"
                                               R"(PARAMETER["false_easting",700000],PARAMETER["false_northing",6600000])"),
         {"standard_parallel_1", "standard_parallel_2"},
         {"scale_factor"}},
        {"lambert 2sp scale 0.9996",
         projcs("Lambert_Conformal_Conic_2SP", R"(PARAMETER["standard_parallel_1",49],PARAMETER["standard_parallel_2",44],)"
                                               R"(PARAMETER["latitude_of_origin",46.5],PARAMETER["central_meridian",3],)"
                                               R"(PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",700000],)"
                                               R"(PARAMETER["false_northing",6600000])"),
         {"scale_factor"},
         {}},
        {"lambert 1sp",
         projcs("Lambert_Conformal_Conic_1SP", R"(PARAMETER["latitude_of_origin",18],PARAMETER["central_meridian",-77],)"
                                               R"(PARAMETER["scale_factor",1],PARAMETER["false_easting",250000],)"
                                               R"(PARAMETER["false_northing",150000])"),
         {"latitude_of_origin"},
         {"standard_parallel_1"}},
        {"hotine", fixture("29873"), {"latitude_of_center", "longitude_of_center"}, {"latitude_of_origin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        read_manager r(c.text);
        // A failed ASSERT leaves the whole test, so the rows after it don't run. The EXPECT checks
        // on the names let the loop go on.
        ASSERT_TRUE(r.ok) << r.reader.messages;
        wkt_writer writer(0);
        const std::string text = writer.write(r.manager, false);
        const wkt_object tree(text);
        const wkt_object* node = tree.find("PROJCS");
        ASSERT_NE(node, nullptr) << text;
        for (const auto& name : c.present)
            EXPECT_NE(node->child_with_value("PARAMETER", name), nullptr) << name << "\n" << text;
        for (const auto& name : c.absent)
            EXPECT_EQ(node->child_with_value("PARAMETER", name), nullptr) << name << "\n" << text;
    }
}

} // namespace wkt_writer_manager_test
