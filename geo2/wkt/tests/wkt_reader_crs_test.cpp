/*
 * Feeds WKT coordinate system texts to wkt_reader and checks what lands in the managers, which
 * messages are left behind and where sample points come out. Small cases go through crs_read,
 * which pairs a new reader with a new coordinate_manager. Cases that need a finished operation
 * read into a transform_manager with building on, attach a coordinate_transform, choose its
 * endpoints and then transform a point, in that order. Projections taken straight from a manager
 * work in radians, while coordinate_transform is given and returns degrees. Texts come from
 * literals here or from fixture files in the folder that VYK_TEST_DATA names.
 */
#include "geo2/grids/vertical_datum.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/transforms/engineering_datum.h"
#include "geo2/transforms/local_grid.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/wkt/tests/exact_helmert.h"
#include "geo2/wkt/wkt_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Vyk::geo2 {
namespace {

// Degrees to radians, pi / 180. Needed wherever a test calls a projection's apply directly, since
// that takes radians; points given to coordinate_transform stay in degrees.
constexpr double kCrsRad = 0.017453292519943295;
// Passed for both ends of set_endpoints when a test wants longitude and latitude in degrees on
// both sides, as in the point -2.0, 53.0.
constexpr std::uint16_t kCrsGeographicDegrees = 0x8212;

// Returns the fixture's text, looked up in the current directory when VYK_TEST_DATA is not set. A
// file that cannot be opened gives an empty string and no error here, so a wrong folder shows up
// later as a failed read with the message "WKT object is empty."
std::string crs_fixture(const std::string& code)
{
    const char* folder = std::getenv("VYK_TEST_DATA");
    std::ifstream in(std::string(folder == nullptr ? "." : folder) + "/gdal_" + code + "_single_line.wkt",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    // The line ends must go because callers splice the text into larger ones: FittedCsTwoPointGrid
    // puts it in the middle of a FITTED_CS, and another test appends a comma and a second CRS.
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    return content;
}

// Takes the size of the angle without a sign, because minutes and seconds are added to the
// degrees. West and south are negated outside: -crs_dms(100, 20, 0) is -100.3333, while
// crs_dms(-100, 20, 0) would be -99.6667.
double crs_dms(double d, double m, double s)
{
    return d + m / 60.0 + s / 3600.0;
}

// Reads a text into a fresh manager; the reader kept for its messages.
struct crs_read
{
    // The read runs in the constructor's body, after reader, manager and result have been
    // initialised, so it may use all three although they are declared below. A failed read does
    // not throw here; tests look at result first and print reader.messages when it is wrong.
    explicit crs_read(const std::string& text, bool build = false) { result = reader.read_text(text, manager, build); }
    wkt_reader reader;
    coordinate_manager manager;
    bool result = false;
};

// A complete GEOGCS with no comma at either end, so it serves as a text of its own and also as the
// base CRS spliced into the PROJCS and COMPD_CS texts below.
const char* const kCrsGeog4326 =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]])";

// ----------------------------------------------------------- entry points

TEST(WktReaderEntry, EmptyAndBrokenTextsAddNothing)
{
    // The second text never closes its bracket. It is treated just like no text at all: the same
    // single message, and no manager added to the list.
    for (const std::string& text : {std::string(), std::string("A[1")}) {
        SCOPED_TRACE(text);
        crs_read r(text);
        EXPECT_FALSE(r.result);
        EXPECT_EQ(r.reader.messages, "WKT object is empty.");
        transform_manager list;
        wkt_reader reader;
        EXPECT_FALSE(reader.read_text_into(text, list, true));
        EXPECT_EQ(list.count(), 0);
    }
}

// Parsing a text gives a root that holds the CRS nodes as children, here one GEOGCS. The read
// functions want that root; handing them the GEOGCS node itself is refused, and the list overload
// adds nothing.
TEST(WktReaderEntry, NodeWithKeywordIsNoRoot)
{
    const wkt_object root(kCrsGeog4326);
    ASSERT_EQ(root.child_count(), 1u);
    wkt_reader reader;
    coordinate_manager manager;
    EXPECT_FALSE(reader.read(root.child_nodes().front(), manager, false));
    EXPECT_EQ(reader.messages, "Incorrect root WKT object submitted.");
    transform_manager list;
    EXPECT_FALSE(reader.read_node_into(root.child_nodes().front(), list, false));
    EXPECT_EQ(list.count(), 0);
}

// The METADATA node stands behind the GEOGCS, yet its values win: the manager is called "My CRS"
// rather than "WGS 84", and source and code become its authority, VYK 77. Numbers arrive as quoted
// strings and are still read as numbers.
TEST(WktReaderEntry, MetadataAfterTheCrsIsReadFirst)
{
    crs_read r(std::string(kCrsGeog4326) +
               R"(,METADATA["My CRS",PARAMETER["source","VYK"],PARAMETER["code","77"],PARAMETER["version","3"],)"
               R"(PARAMETER["type","Positioning System"],PARAMETER["t","2020.5"],PARAMETER["comment","c"]])");
    ASSERT_TRUE(r.result) << r.reader.messages;
    EXPECT_EQ(r.manager.name(), "My CRS");
    EXPECT_EQ(r.manager.authority().name(), "VYK");
    EXPECT_EQ(r.manager.authority().code(), 77);
    EXPECT_EQ(r.reader.metadata.version, 3.0);
    EXPECT_EQ(r.reader.metadata.epoch, 2020.5);
    EXPECT_EQ(r.reader.metadata.comment, "c");
    EXPECT_EQ(r.reader.metadata.type, wkt_metadata_type::positioning_system);
    // The METADATA node describes the manager and adds no datum, so the GEOGCS remains the single
    // one.
    EXPECT_EQ(r.manager.geodetic_datums.size(), 1u);
}

// Tells two situations apart by version: a text without METADATA returns false and leaves 2.0,
// while a METADATA node without a version parameter returns true and gives 0.0.
TEST(WktReaderEntry, MetadataVersionAndType)
{
    wkt_metadata m;
    EXPECT_FALSE(wkt::read_metadata_text(kCrsGeog4326, m));
    EXPECT_EQ(m.version, 2.0);
    ASSERT_TRUE(wkt::read_metadata_text(R"(METADATA["n"])", m));
    EXPECT_EQ(m.version, 0.0);
    EXPECT_EQ(m.code, 0);

    // Leading blanks and trailing text are accepted, as in "  Fixed Node 12", but letter case
    // counts: "fixed node" matches nothing and ends as project, the value used for a type that is
    // not recognised.
    struct
    {
        const char* type;
        wkt_metadata_type expected;
    } const cases[] = {
        {"Positioning System", wkt_metadata_type::positioning_system},
        {"  Fixed Node 12", wkt_metadata_type::fixed_node},
        {"project", wkt_metadata_type::project},
        {"Project", wkt_metadata_type::project},
        {"fixed node", wkt_metadata_type::project},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        wkt_metadata read;
        // The raw string ends with the quote that opens the type's value, and the last piece
        // closes that quote and both brackets. The whole is METADATA with one type parameter.
        ASSERT_TRUE(wkt::read_metadata_text(std::string(R"(METADATA["n",PARAMETER["type",")") + c.type + "\"]]", read));
        EXPECT_EQ(read.type, c.expected);
    }
}

// The manager starts with a name and authority of its own. Reading a text without METADATA takes
// the name from the CRS and leaves the authority unset, although the GEOGCS carries EPSG 4326:
// that code belongs to the datum, not to the manager.
TEST(WktReaderEntry, NoMetadataClearsTheOwnIdentity)
{
    coordinate_manager manager;
    manager.set_identity("Old", authority("VYK", 5));
    wkt_reader reader;
    ASSERT_TRUE(reader.read_text(kCrsGeog4326, manager, false));
    EXPECT_EQ(manager.name(), "WGS 84");
    EXPECT_FALSE(manager.authority().is_set());
}

// The PROJCS has no PARAMETER nodes and so fails, but the VERT_CS after it is still read and kept.
// A false result therefore does not mean that the manager was left untouched.
TEST(WktReaderEntry, CompoundWithFailingProjcsKeepsItsVerticalDatum)
{
    const std::string text =
        std::string(R"(COMPD_CS["C",PROJCS["P",)") + kCrsGeog4326 +
        R"(,PROJECTION["Transverse_Mercator"],UNIT["metre",1]],VERT_CS["H",VERT_DATUM["D",2005],UNIT["metre",1]]])";
    crs_read r(text);
    EXPECT_FALSE(r.result);
    const std::string tail = "Projected CRS failure inside a Compound CRS.Creation of Compound CRS failed.";
    // Messages are joined without a separator and the inner ones come first, so the test compares
    // the end of the string. Without this size check the subtraction below could wrap round and
    // substr would throw.
    ASSERT_GE(r.reader.messages.size(), tail.size());
    EXPECT_EQ(r.reader.messages.substr(r.reader.messages.size() - tail.size()), tail);
    ASSERT_EQ(r.manager.vertical_datums.size(), 1u);
    // The vertical datum goes by the name of the VERT_CS, "H", not by that of the VERT_DATUM
    // inside it, "D".
    EXPECT_EQ(r.manager.vertical_datums.front().name(), "H");
}

// Two CRS texts joined by a comma are read into one manager. Both datums are kept, but the later
// GEOGCS does not take over as current: the projection belongs to the WGS 84 of the PROJCS, and
// the two have to stay together.
TEST(WktReaderEntry, GeogcsAfterProjcsLeavesTheProjectedDatumCurrent)
{
    crs_read r(
        crs_fixture("32631") + "," +
        R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])");
    ASSERT_TRUE(r.result) << r.reader.messages;
    ASSERT_EQ(r.manager.geodetic_datums.size(), 2u);
    ASSERT_NE(r.manager.current_geodetic_datum(), nullptr);
    EXPECT_EQ(r.manager.current_geodetic_datum()->name(), "WGS 84");
}

// Both PROJECTION and PROJECTION_NAME carry an AUTHORITY here. The projection must end up with
// EPSG 9807 from the PROJECTION node, not VYK 1 from the later one.
TEST(WktReaderEntry, ProjectionAuthorityFromThePrjectionNode)
{
    const std::string text = std::string(R"(PROJCS["P",)") + kCrsGeog4326 +
                             R"(,PROJECTION["Transverse_Mercator",AUTHORITY["EPSG","9807"]],)"
                             R"(PROJECTION_NAME["Other",AUTHORITY["VYK","1"]],PARAMETER["central_meridian",3],)"
                             R"(PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],UNIT["metre",1]])";
    crs_read r(text);
    ASSERT_TRUE(r.result) << r.reader.messages;
    const auto* projection = dynamic_cast<const map_projection*>(r.manager.projection_transform());
    ASSERT_NE(projection, nullptr);
    // The qualified call asks for the authority held by projection_item, whatever other authority
    // the projection class may offer under the same name.
    EXPECT_EQ(projection->projection_item::authority().name(), "EPSG");
    EXPECT_EQ(projection->projection_item::authority().code(), 9807);
}

// The same kind of text as the test above, without its PARAMETER nodes. The full message shows the
// order in which failures are reported: the projection's own first, then the one of the CRS around
// it.
TEST(WktReaderEntry, ProjcsWithoutParametersMakesNoProjection)
{
    const std::string text =
        std::string(R"(PROJCS["P",)") + kCrsGeog4326 + R"(,PROJECTION["Transverse_Mercator"],UNIT["metre",1]])";
    crs_read r(text);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.reader.messages, "Projection could not be created.Creation of Projected CRS failed.");
}

// Lower-case "engineering" reads with nothing but an x pair and needs no datum. With a capital E
// it is no longer known as the site grid, so the TRANSFORM is judged as a datum transformation and
// also fails for want of its two GEOGCS nodes.
TEST(WktReaderEntry, EngineeringTransformKeywordIsCaseSensitive)
{
    crs_read lower(R"(TRANSFORM["E",PARAM_MT["engineering",PARAMETER["x_local",0],PARAMETER["x_global",100]]])");
    ASSERT_TRUE(lower.result) << lower.reader.messages;
    EXPECT_NE(lower.manager.engineering_grid(), nullptr);

    crs_read upper(R"(TRANSFORM["E",PARAM_MT["Engineering",PARAMETER["x_local",0],PARAMETER["x_global",100]]])");
    EXPECT_FALSE(upper.result);
    EXPECT_EQ(upper.reader.messages,
              "Transformation is not supported.Transformation definition does not have both from and to datum "
              "(geog_cs).");
}

// With building requested, one text gives exactly one manager in the list, and that manager
// already has its operations.
TEST(WktReaderEntry, ReadTextIntoAddsOneManager)
{
    transform_manager list;
    wkt_reader reader;
    ASSERT_TRUE(reader.read_text_into(crs_fixture("32631"), list, true)) << reader.messages;
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(list.at(0)->has_operations());
}

// A vertical CRS standing alone succeeds and adds a manager, but that manager holds no datum of
// either kind. Inside a COMPD_CS the vertical datum is kept, so a caller must not take a true
// result as proof that a datum is there.
TEST(WktReaderEntry, RootVerticalCrsReadsIntoAnEmptyManager)
{
    transform_manager list;
    wkt_reader reader;
    ASSERT_TRUE(reader.read_text_into(crs_fixture("5773"), list, false)) << reader.messages;
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(list.at(0)->geodetic_datums.empty());
    EXPECT_TRUE(list.at(0)->vertical_datums.empty());
}

TEST(WktReaderEntry, BadScaleFactorIsAMessageNotAnException)
{
    const std::string text = std::string(R"(PROJCS["P",)") + kCrsGeog4326 +
                             R"(,PROJECTION["Transverse_Mercator"],PARAMETER["central_meridian",3],)"
                             R"(PARAMETER["scale_factor","x",UNIT["unity",1]],UNIT["metre",1]])";
    transform_manager list;
    wkt_reader reader;
    // Starts as true so that the check for false below can only pass when the call really returned
    // and assigned its result.
    bool result = true;
    EXPECT_NO_THROW(result = reader.read_text_into(text, list, true));
    EXPECT_FALSE(result);
    EXPECT_NE(reader.messages.find("Parameter value is not a number."), std::string::npos) << reader.messages;
    EXPECT_EQ(list.count(), 0);
}

// The two point pairs fix the grid: local (0, 0) is global (1000, 2000) and local (0, 100) is
// global (1100, 2000). Both lines are 100 long, so the scale is 1 and the grid is turned by 90
// degrees. A FITTED_CS holds the base CRS as well, here the UTM fixture, followed by the site's
// own DATUM.
TEST(WktReaderEntry, FittedCsTwoPointGrid)
{
    const std::string text =
        R"(FITTED_CS["Site",PARAM_MT["engineering",PARAMETER["x_local",0],PARAMETER["y_local",0],PARAMETER["z_local",0],)"
        R"(PARAMETER["x_global",1000],PARAMETER["y_global",2000],PARAMETER["z_global",0],PARAMETER["x_local_to",0],)"
        R"(PARAMETER["y_local_to",100],PARAMETER["x_global_to",1100],PARAMETER["y_global_to",2000]],)" +
        crs_fixture("32631") + R"(,DATUM["Site datum",AUTHORITY["VYK","4"]],AUTHORITY["VYK","3"]])";
    crs_read r(text);
    ASSERT_TRUE(r.result) << r.reader.messages;
    const engineering_datum& site = r.manager.engineering_datum_item();
    EXPECT_EQ(site.datum_identity.name(), "Site datum");
    EXPECT_EQ(site.datum_identity.authority().code(), 4);
    ASSERT_NE(site.local_grid(), nullptr);
    // apply runs from global to local, so the second global point must give local (0, 100). The
    // cast is there because local_grid is reached through a const reference.
    const point3 local = const_cast<engineering_grid*>(site.local_grid())->apply(point3{1100.0, 2000.0, 0.0});
    EXPECT_NEAR(local.x, 0.0, 1e-9);
    EXPECT_NEAR(local.y, 100.0, 1e-9);
    EXPECT_NEAR(local.z, 0.0, 1e-9);
    EXPECT_EQ(r.manager.crs_name(8, false), "Site");
    // The site's DATUM node names the engineering datum and does not replace the geodetic one,
    // which still comes from the PROJCS inside.
    ASSERT_NE(r.manager.current_geodetic_datum(), nullptr);
    EXPECT_EQ(r.manager.current_geodetic_datum()->name(), "WGS 84");
}

// The second GEOGCS in the TRANSFORM is a bare name and selects the WGS 84 already read, while
// ED50 comes with a body and is appended behind it. That makes two datums rather than three, with
// the first still current.
TEST(WktReaderEntry, TransformSelectsDatumsAndAddsThemOnce)
{
    crs_read r(std::string(kCrsGeog4326) +
               R"(,TRANSFORM["T",GEOGCS["ED50",DATUM["E",SPHEROID["International 1924",6378388,297]]],)"
               R"(GEOGCS["WGS 84"],PARAM_MT["geocentric_translation",PARAMETER["dx",-87]]])");
    ASSERT_TRUE(r.result) << r.reader.messages;
    ASSERT_EQ(r.manager.geodetic_datums.size(), 2u);
    EXPECT_EQ(r.manager.geodetic_datums[1].name(), "ED50");
    EXPECT_EQ(r.manager.current_geodetic_datum()->name(), "WGS 84");
    EXPECT_TRUE(r.manager.has_second_datum(false));
    EXPECT_EQ(r.manager.transformation_definitions.size(), 1u);
}

// ------------------------------------------------------------ GDAL texts

// Expected values: PROJ 9.1 `cs2cs -f %.6f EPSG:base EPSG:n` (or `cct`) of
// the point, metres out, frozen here.
struct crs_projected_case
{
    // Selects the fixture file as well as labelling the case: "32631" reads
    // gdal_32631_single_line.wkt.
    const char* code;
    // Longitude and latitude are in degrees, east and north positive, on the CRS's own base datum.
    // The test turns them into radians.
    double lon;
    double lat;
    double x;
    double y;
    // Applied to x and y separately. It has to allow for the digits of the expected values: the
    // 3857 row has two decimals and so uses 1e-2.
    double tolerance;
};

TEST(WktReaderGdal, ProjectedFixturesMapTheirPointsAsProj)
{
    const crs_projected_case cases[] = {
        {"32631", 3.5, 51.5, 534706.2716, 5705547.6821, 1e-3},
        {"27700", 0.5, 50.5, 577274.9838, 69740.4923, 1e-3},
        {"3857", -crs_dms(100, 20, 0), crs_dms(24, 22, 54.433), -11169055.58, 2800000.00, 1e-2},
        {"31370", crs_dms(5, 48, 26.533), crs_dms(50, 40, 46.461), 251763.2050, 153034.1757, 1e-3},
        {"3035", 5.0, 50.0, 3962799.451, 2999718.853, 1e-3},
        {"28992", 6.0, 53.0, 196105.283, 557057.739, 1e-3},
        {"5041", 44.0, 73.0, 3320416.747, 632668.431, 1e-3},
        {"3032", 120.0, -75.0, 7255380.793, 7053389.561, 1e-3},
        {"27200", 175.0, -40.0, 2680778.573, 6132228.076, 1e-3},
        {"29873", crs_dms(115, 48, 19.8196), crs_dms(5, 23, 14.1129), 679245.7282, 596562.7775, 1e-3},
        {"2314", -62.0, 10.0, 13406.7091, 16603.4971, 1e-2},
        {"5880", -45.0, -20.0, 5941370.7761, 7762340.3725, 1e-3},
        {"2227", -122.0, 37.5, 1867375.6397, 612043.5294, 1e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        crs_read r(crs_fixture(c.code));
        ASSERT_TRUE(r.result) << r.reader.messages;
        const transform* projection = r.manager.projection_transform();
        ASSERT_NE(projection, nullptr);
        // The projection takes longitude as x and latitude as y in radians. Its output is in
        // metres even for the foot-based fixtures such as 2227.
        const point3 grid = const_cast<transform*>(projection)->apply(point3{c.lon * kCrsRad, c.lat * kCrsRad, 0.0});
        EXPECT_NEAR(grid.x, c.x, c.tolerance);
        EXPECT_NEAR(grid.y, c.y, c.tolerance);
    }
    // The variants that GDAL's names leave to the parameters.
    for (const auto& [code, method] : {std::pair{"3032", 9829}, std::pair{"29873", 9815}}) {
        // These two texts name a projection family and not the variant, so the reader has to
        // choose it from the parameters. The chosen EPSG method is checked by code: 9829 is Polar
        // Stereographic variant B and 9815 is Hotine Oblique Mercator variant B.
        crs_read r(crs_fixture(code));
        ASSERT_TRUE(r.result) << r.reader.messages;
        ASSERT_NE(r.manager.projection_transform(), nullptr);
        EXPECT_EQ(r.manager.projection_transform()->epsg_code(), method) << code;
    }
}

// The manager remembers the foot of the text with its factor and EPSG code, although the
// projection itself works in metres. Clarke's foot (9005) and the US survey foot (9003) differ
// from about the sixth decimal, hence the narrow tolerance.
TEST(WktReaderGdal, LinearUnitsOfFootFixtures)
{
    crs_read clarke(crs_fixture("2314"));
    ASSERT_TRUE(clarke.result) << clarke.reader.messages;
    EXPECT_NEAR(clarke.manager.linear_unit.factor(), 0.3047972654, 1e-12);
    EXPECT_EQ(clarke.manager.linear_unit.authority().code(), 9005);

    crs_read survey(crs_fixture("2227"));
    ASSERT_TRUE(survey.result) << survey.reader.messages;
    EXPECT_EQ(survey.manager.linear_unit.authority().code(), 9003);
    const auto* projection = dynamic_cast<const map_projection*>(survey.manager.projection_transform());
    ASSERT_NE(projection, nullptr);
    // The false easting of EPSG:2227 is 6561666.667 US survey feet. Times 1200 / 3937 that is
    // 2000000.0001016 m: the tail comes from the rounded third decimal, and the tolerance is small
    // enough to see it. An international foot would be off by about 4 m.
    EXPECT_NEAR(projection->false_origin().first, 2000000.0001016, 1e-6);
}

TEST(WktReaderGdal, GeographicAndCompoundFixtures)
{
    for (const char* code : {"4326", "4230"}) {
        SCOPED_TRACE(code);
        crs_read r(crs_fixture(code));
        ASSERT_TRUE(r.result) << r.reader.messages;
        EXPECT_EQ(r.manager.geodetic_datums.size(), 1u);
    }
    // EPSG:7405 joins the British National Grid to a height system, so its horizontal part must
    // give the same grid point as the 27700 row above.
    crs_read compound(crs_fixture("7405"));
    ASSERT_TRUE(compound.result) << compound.reader.messages;
    ASSERT_NE(compound.manager.projection_transform(), nullptr);
    const point3 grid = compound.manager.projection_transform()->apply(point3{0.5 * kCrsRad, 50.5 * kCrsRad, 0.0});
    EXPECT_NEAR(grid.x, 577274.9838, 1e-3);
    EXPECT_NEAR(grid.y, 69740.4923, 1e-3);
    ASSERT_EQ(compound.manager.vertical_datums.size(), 1u);
    const vertical_datum& height = compound.manager.vertical_datums.front();
    // Two names are kept apart: the item itself is named after the vertical CRS, and
    // datum_identity holds the name and code of the VERT_DATUM.
    EXPECT_EQ(height.name(), "ODN height");
    EXPECT_EQ(height.datum_identity.name(), "Ordnance Datum Newlyn");
    EXPECT_EQ(height.datum_identity.authority().code(), 5101);
}

TEST(WktReaderGdal, PseudoMercatorFixture)
{
    crs_read r(crs_fixture("3857"));
    ASSERT_TRUE(r.result) << r.reader.messages;
    ASSERT_NE(r.manager.projection_transform(), nullptr);
    // typeid of the dereferenced pointer gives the class of the actual object. The text of name()
    // differs between compilers, so the test looks for a part of it and does not compare the
    // whole.
    EXPECT_NE(std::string(typeid(*r.manager.projection_transform()).name()).find("pseudo_mercator"), std::string::npos);
}

// The user-facing path: read into a transform manager with building, then a
// coordinate transform from the grid to the geographic CRS. Expected: PROJ
// 9.1 `cs2cs -f %.10f EPSG:n EPSG:base` of the grid points.
TEST(WktReaderGdal, GridToGeographicThroughTheTransformManager)
{
    struct
    {
        const char* code;
        point3 grid;
        double lon;
        double lat;
    } const cases[] = {
        {"32631", {534706.2716, 5705547.6821, 0.0}, 3.5, 51.5},
        {"27700", {577274.9838, 69740.4923, 0.0}, 0.5, 50.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        transform_manager list;
        wkt_reader reader;
        // Building has to be on, because the coordinate_transform attached below works from the
        // manager's operations.
        ASSERT_TRUE(reader.read_text_into(crs_fixture(c.code), list, true)) << reader.messages;
        coordinate_transform t;
        t.attach(list);
        ASSERT_TRUE(t.set_grid_to_geographic());
        // These are the grid points of the projection test taken backwards. The result is
        // longitude in x and latitude in y, in degrees, and 1e-8 degree is about a millimetre on
        // the ground.
        const point3 geographic = t.transform(c.grid);
        EXPECT_NEAR(geographic.x, c.lon, 1e-8);
        EXPECT_NEAR(geographic.y, c.lat, 1e-8);
    }
}

// --------------------------------------------------------- geographic bodies

TEST(WktReaderGeographic, SpheroidThirdValue)
{
    // The third value of a SPHEROID is either the inverse flattening or the semi-minor axis, told
    // apart by size. 1000 still counts as a flattening, giving b = 6378137 - 6378.137 =
    // 6371758.863, while 6356752.314245 is taken as the axis itself. A value that is no number
    // gives a sphere, without a message.
    struct
    {
        const char* text;
        double a;
        double b;
    } const cases[] = {
        {R"(SPHEROID["Bessel",6377397.155,299.1528128])", 6377397.155, 6377397.155 * (1.0 - 1.0 / 299.1528128)},
        {R"(SPHEROID["Axes",6378137,6356752.314245])", 6378137.0, 6356752.314245},
        {R"(SPHEROID["Thousand",6378137,1000])", 6378137.0, 6378137.0 * (1.0 - 1.0 / 1000.0)},
        {R"(SPHEROID["Sphere",6371000,"abc"])", 6371000.0, 6371000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        wkt_reader reader;
        datum_ellipsoid shape;
        ASSERT_TRUE(reader.read_ellipsoid(wkt_object(c.text), shape));
        EXPECT_TRUE(reader.messages.empty());
        EXPECT_NEAR(shape.a(), c.a, 1e-6);
        EXPECT_NEAR(shape.b(), c.b, 1e-6);
    }
}

TEST(WktReaderGeographic, SpheroidUnitScalesBothAxesAndIsSeen)
{
    wkt_reader reader;
    datum_ellipsoid shape;
    // The third value is again taken as an axis, so the unit must scale both. The major axis
    // becomes 20925832.16 * 0.3048006 = 6378206.4 m. An inverse flattening has no dimension and
    // would not be scaled this way.
    ASSERT_TRUE(reader.read_ellipsoid(
        wkt_object(R"(SPHEROID["Feet",20925832.16,20855486.59,UNIT["US survey foot",0.304800609601219]])"), shape));
    EXPECT_NEAR(shape.a(), 20925832.16 * 0.304800609601219, 1e-6);
    EXPECT_NEAR(shape.b(), 20855486.59 * 0.304800609601219, 1e-6);
    // Counts UNIT nodes met inside an item. The plain reader below stays at 0, which shows that a
    // missing unit is not counted.
    EXPECT_EQ(reader.item_units_seen, 1);

    wkt_reader plain;
    ASSERT_TRUE(plain.read_ellipsoid(wkt_object(R"(SPHEROID["WGS 84",6378137,298.257223563])"), shape));
    EXPECT_EQ(plain.item_units_seen, 0);
}

TEST(WktReaderGeographic, PrimeMeridianInDegreesWithoutUnit)
{
    wkt_reader reader;
    datum_meridian meridian;
    ASSERT_TRUE(reader.read_prime_meridian(wkt_object(R"(PRIMEM["Paris",2.33722917])"), meridian));
    EXPECT_NEAR(meridian.longitude(), 2.33722917 * kCrsRad, 1e-15);
}

TEST(WktReaderGeographic, BodyEdgeCases)
{
    wkt_reader reader;
    std::unique_ptr<transformation> link;
    // Three values are not enough here: all seven are needed, and after the refusal link is still
    // null.
    EXPECT_FALSE(reader.read_towgs84(wkt_object("TOWGS84[1,2,3]"), link));
    EXPECT_EQ(reader.messages, "Construction of matrix transformation from towgs84 failed.");
    EXPECT_EQ(link, nullptr);

    reader.messages.clear();
    geodetic_datum datum;
    // A DATUM without a SPHEROID is no error: it reads with the WGS 84 ellipsoid, and without a
    // TOWGS84 there is no link.
    ASSERT_TRUE(reader.read_datum(wkt_object(R"(DATUM["Nothing"])"), datum, link));
    EXPECT_EQ(link, nullptr);
    EXPECT_EQ(datum.reference_ellipsoid.name(), "WGS 84");

    // Starts as a unit of no kind, so finding degree afterwards proves that the read set it. The
    // GEOGCS has no UNIT, and degree is what it falls back to.
    unit_of_measure unit(1.0, unit_kind_none);
    geodetic_datum plain;
    ASSERT_TRUE(reader.read_geographic_cs(wkt_object(R"(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257]]])"), plain,
                                          unit, link));
    EXPECT_EQ(unit.name(), unit_of_measure::degree().name());

    geodetic_datum two_units;
    unit_of_measure first(1.0, unit_kind_none);
    // When a GEOGCS holds two UNIT nodes the first one counts: the factor stays that of the grad,
    // pi / 200.
    ASSERT_TRUE(reader.read_geographic_cs(
        wkt_object(R"(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257]],UNIT["grad",0.015707963267949],)"
                   R"(UNIT["degree",0.0174532925199433]])"),
        two_units, first, link));
    EXPECT_NEAR(first.factor(), 0.015707963267949, 1e-15);
}

TEST(WktReaderGeographic, DefinitionsByAuthority)
{
    // Definitions of different kinds share one list. A lookup must match kind, authority name and
    // code together: 7019 has to pass over the meridian and the Airy ellipsoid before it.
    const std::vector<std::string> texts = {
        R"(PRIMEM["Paris",2.5969213,UNIT["grad",0.015707963267949],AUTHORITY["EPSG","8903"]])",
        R"(SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]])",
        R"(SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]])",
    };
    wkt_reader reader;
    datum_ellipsoid shape;
    ASSERT_TRUE(reader.read_ellipsoid_by_authority(texts, "EPSG", 7019, shape));
    EXPECT_EQ(shape.name(), "GRS 1980");
    datum_meridian meridian;
    ASSERT_TRUE(reader.read_prime_meridian_by_authority(texts, "EPSG", 8903, meridian));
    // 2.5969213 grad times 0.9 is 2.33722917 degrees, the same Paris meridian as in the test
    // without a unit. Here the definition's own UNIT does the conversion and is the one unit
    // counted.
    EXPECT_NEAR(meridian.longitude(), 2.5969213 * 0.015707963267949, 1e-12);
    EXPECT_EQ(reader.item_units_seen, 1);
    // The authority name is compared with its case, so "epsg" finds nothing although code 7019 is
    // in the list.
    EXPECT_FALSE(reader.read_ellipsoid_by_authority(texts, "epsg", 7019, shape));
    EXPECT_EQ(reader.messages, "Not enough parameters in authorized definition.");
}

// PROJ 9.1 cct: +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad
// +step +proj=cart +ellps=airy +step +proj=helmert +x=446.448 +y=-125.157
// +z=542.06 +rx=0.15 +ry=0.247 +rz=0.842 +s=-20.489
// +convention=position_vector (coordinate_frame for the second) +step +inv
// +proj=cart +ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg
TEST(WktReaderGeographic, Towgs84ToWgs84AgreesWithProj)
{
    const std::string osgb36 =
        R"(GEOGCS["OSGB36",DATUM["Ordnance_Survey_of_Great_Britain_1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4277"]])";
    struct
    {
        // 1 reads the three rotations as position vector and 0 as coordinate frame, which turns
        // their signs. For this point the two results lie some 29 m apart, so a mixed-up
        // convention cannot pass.
        std::int32_t convention;
        point3 expected;
    } const cases[] = {
        {1, {-2.0014488535, 53.0003080221, 49.8495}},
        {0, {-2.0018131242, 53.0004477910, 49.9001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.convention);
        transform_manager list;
        wkt_reader reader;
        // Has to be set before the read, since the read turns the TOWGS84 values into the
        // transformation.
        reader.towgs84_position_vector = c.convention;
        ASSERT_TRUE(reader.read_text_into(osgb36, list, true)) << reader.messages;
        const coordinate_manager& manager = *list.at(0);
        // The text holds one GEOGCS. The second datum is the WGS 84 that the reader adds as the
        // target of the TOWGS84, and the source stays first.
        ASSERT_EQ(manager.geodetic_datums.size(), 2u);
        EXPECT_EQ(manager.geodetic_datums[0].name(), "OSGB36");
        EXPECT_EQ(manager.geodetic_datums[1].name(), "WGS 84");
        EXPECT_EQ(manager.transformation_definitions.size(), 1u);
        coordinate_transform t;
        t.attach(list);
        // Endpoints are found by the name of the GEOGCS, "OSGB36", not by the longer name of the
        // DATUM inside it.
        ASSERT_TRUE(t.set_endpoints("OSGB36", kCrsGeographicDegrees, "WGS 84", kCrsGeographicDegrees));
        const point3 out = t.transform(point3{-2.0, 53.0, 0.0});
        EXPECT_NEAR(out.x, c.expected.x, 1e-8);
        EXPECT_NEAR(out.y, c.expected.y, 1e-8);
        EXPECT_NEAR(out.z, c.expected.z, 1e-3);
    }
}

// A datum on the WGS 84 ellipsoid is not WGS 84: its TOWGS84 leads to a WGS
// 84 datum beside it, and a point reaches WGS 84 where the seven parameters
// put it. PROJ's own texts (projinfo --boundcrs-to-wgs84) and ESRI's
// spelling of the ellipsoid.
TEST(WktReaderGeographic, Towgs84OnTheWgs84EllipsoidReachesWgs84)
{
    // The same seven numbers as in the TOWGS84 of the texts below: three shifts in metres, three
    // rotations in arc seconds and the scale in parts per million. The expected point is computed
    // from this array, so text and array have to be changed together.
    const std::array<double, 7> vn2000{-191.90441429, -39.30318279, -111.45032835, 0.00928836,
                                       -0.01975479,   0.00427372,   0.252906278};
    const std::string vn2000_geogcs =
        R"(GEOGCS["VN-2000",DATUM["Vietnam_2000",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],TOWGS84[-191.90441429,-39.30318279,-111.45032835,0.00928836,-0.01975479,0.00427372,0.252906278],AUTHORITY["EPSG","6756"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4756"]])";
    struct
    {
        const char* label;
        std::string text;
        // The GEOGCS name that set_endpoints looks up. For the projected case this is the base CRS
        // "VN-2000", not the name of the PROJCS.
        const char* datum;
        std::array<double, 7> towgs84;
        // Longitude and latitude in degrees and height in metres, on the datum being shifted.
        exact_helmert::position point;
    } const cases[] = {
        {"EPSG:4756", vn2000_geogcs, "VN-2000", vn2000, {108.36, 12.52, 0.0}},
        {"EPSG:3405",
         R"(PROJCS["VN-2000 / UTM zone 48N",)" + vn2000_geogcs +
             R"(,PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",105],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","3405"]])",
         "VN-2000",
         vn2000,
         {105.5, 16.0, 10.0}},
        {"EPSG:4318",
         R"(GEOGCS["NGN",DATUM["National_Geodetic_Network",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],TOWGS84[-3.2,-5.7,2.8,0,0,0,0],AUTHORITY["EPSG","6318"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4318"]])",
         "NGN",
         {-3.2, -5.7, 2.8, 0.0, 0.0, 0.0, 0.0},
         {47.5, 29.3, 0.0}},
        {"ESRI's WGS_1984",
         R"(GEOGCS["GCS_VN_2000",DATUM["D_Vietnam_2000",SPHEROID["WGS_1984",6378137.0,298.257223563],TOWGS84[-191.90441429,-39.30318279,-111.45032835,0.00928836,-0.01975479,0.00427372,0.252906278]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])",
         "GCS_VN_2000",
         vn2000,
         {108.36, 12.52, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        transform_manager list;
        wkt_reader reader;
        ASSERT_TRUE(reader.read_text_into(c.text, list, true)) << reader.messages;
        const coordinate_manager& manager = *list.at(0);
        // The target must be a datum of its own. If the reader took the matching ellipsoid as
        // proof of WGS 84, both pointers would be equal and the shift would be lost.
        ASSERT_NE(manager.wgs84_datum(), nullptr);
        EXPECT_NE(manager.wgs84_datum(), manager.current_geodetic_datum());
        EXPECT_EQ(manager.transformation_definitions.size(), 1u);
        coordinate_transform t;
        t.attach(list);
        ASSERT_TRUE(t.set_endpoints(c.datum, kCrsGeographicDegrees, manager.wgs84_datum()->name(),
                                    kCrsGeographicDegrees));
        const point3 out = t.transform(point3{c.point.longitude, c.point.latitude, c.point.height});
        // Computed by exact_helmert from the array rather than frozen as a number, so each case
        // can have its own datum, point and parameters.
        const exact_helmert::position expected = exact_helmert::to_wgs84(c.point, c.towgs84);
        EXPECT_LT(exact_helmert::metres_apart({out.x, out.y, out.z}, expected), 1e-3)
            << out.x << " " << out.y << " " << out.z;
    }
}

// A TOWGS84 leads to no datum on another prime meridian, however it is
// named: its longitudes are not WGS 84's. The shift reaches the WGS 84 added
// beside it, where cs2cs puts the point with the seven parameters.
TEST(WktReaderGeographic, Towgs84LeadsToNoDatumOnAnotherPrimeMeridian)
{
    // An ordinary datum on Greenwich with a TOWGS84. It is read behind the datum on the other
    // meridian, so that one is already in the manager when the reader looks for a target.
    const std::string shifted =
        R"(GEOGCS["DHDN",DATUM["Deutsches_Hauptdreiecksnetz",SPHEROID["Bessel 1841",6377397.155,299.1528128],)"
        R"(TOWGS84[598.1,73.7,418.2,0.202,0.045,-2.455,6.7]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    struct
    {
        const char* label;
        std::string first;
    } const cases[] = {
        {"named WGS 84 on Ferro",
         R"w(GEOGCS["WGS 84 (Ferro)",DATUM["WGS84 Ferro",SPHEROID["WGS 84",6378137,298.257223563]],)w"
         R"w(PRIMEM["Ferro",-17.6666666666667],UNIT["degree",0.0174532925199433]])w"},
        {"named ITRF on Paris",
         R"w(GEOGCS["ITRF2014 (Paris)",DATUM["ITRF2014 Paris",SPHEROID["GRS 1980",6378137,298.257222101]],)w"
         R"w(PRIMEM["Paris",2.33722917],UNIT["degree",0.0174532925199433]])w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        transform_manager list;
        wkt_reader reader;
        ASSERT_TRUE(reader.read_text_into(c.first + "," + shifted, list, true)) << reader.messages;
        coordinate_transform t;
        t.attach(list);
        // The exact name matters: "WGS 84 (Ferro)" also begins like the wanted datum, but the
        // answer must be the plain WGS 84 that the reader added.
        const std::string wgs84 = t.wgs84_name();
        EXPECT_EQ(wgs84, "WGS 84");
        ASSERT_TRUE(t.set_endpoints("DHDN", kCrsGeographicDegrees, wgs84, kCrsGeographicDegrees));
        // The shift moves the point by about 85 m west and 127 m south. A target counted from
        // Ferro would instead put the longitude some 17.67 degrees away.
        const point3 out = t.transform(point3{10.0, 50.0, 0.0});
        EXPECT_NEAR(out.x, 9.99881392529, 1e-9);
        EXPECT_NEAR(out.y, 49.99885726431, 1e-9);
    }
}

// A datum named WGS 84 is the WGS 84 its TOWGS84 would lead to: with no
// shift it reads, with one it is refused by name.
TEST(WktReaderGeographic, Towgs84OfWgs84Itself)
{
    // Builds the same GEOGCS around the seven values given, so the two reads below differ in
    // nothing but the shift.
    const auto text = [](const char* towgs84) {
        return std::string(R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563],TOWGS84[)") +
               towgs84 + R"(]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    };
    crs_read none(text("0,0,0,0,0,0,0"), true);
    ASSERT_TRUE(none.result) << none.reader.messages;
    // With seven zeros no second datum appears, unlike the OSGB36 text, where the TOWGS84 adds a
    // WGS 84 next to the source.
    EXPECT_EQ(none.manager.geodetic_datums.size(), 1u);

    crs_read shifted(text("1,2,3,0,0,0,0"), true);
    EXPECT_FALSE(shifted.result);
    // The message quotes the name of the datum, which lets a user find the place in a text with
    // several of them.
    EXPECT_NE(shifted.reader.messages.find(R"(The TOWGS84 of "WGS 84" shifts WGS 84 from itself)"), std::string::npos)
        << shifted.reader.messages;
}

// GDAL's grid datum names the grid PROJ shifts it by; read without it, the
// datum would have no shift at all (211 m over Germany).
TEST(WktReaderGeographic, GridDatumRefusedByName)
{
    const std::string dhdn =
        R"(GEOGCS["DHDN",DATUM["Deutsches_Hauptdreiecksnetz",SPHEROID["Bessel 1841",6377397.155,299.1528128,AUTHORITY["EPSG","7004"]],EXTENSION["PROJ4_GRIDS","BETA2007.gsb"],AUTHORITY["EPSG","6314"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4314"]])";
    // The refusal names the DATUM, the grid file and the EXTENSION node. It is searched for as a
    // part of the messages because a PROJCS around the datum may add its own failure.
    const std::string refusal = R"(DATUM["Deutsches_Hauptdreiecksnetz"] is shifted by the grid "BETA2007.gsb" of )"
                                R"(EXTENSION["PROJ4_GRIDS"], which is not supported.)";
    // Runs the datum alone and as the base of a PROJCS: the refusal has to stop the outer CRS too,
    // and neither may leave a manager in the list.
    for (const std::string& text :
         {dhdn, R"(PROJCS["DHDN / 3-degree Gauss-Kruger zone 3",)" + dhdn +
                    R"(,PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["scale_factor",1],PARAMETER["false_easting",3500000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","31467"]])"}) {
        SCOPED_TRACE(text);
        transform_manager list;
        wkt_reader reader;
        EXPECT_FALSE(reader.read_text_into(text, list, true));
        EXPECT_EQ(list.count(), 0);
        EXPECT_NE(reader.messages.find(refusal), std::string::npos) << reader.messages;
    }
}

// The axes of a PROJCS are those its projection gives, in either order, or
// the text is refused by name: read as the projection's own, westings and
// southings would be mirrored eastings and northings.
TEST(WktReaderEntry, AxesTheProjectionCannotGiveRefusedByName)
{
    // Puts the AXIS nodes last, behind the UNIT, and closes the PROJCS. The arguments carry no
    // outer commas, because the lambda supplies them.
    const auto projcs = [](const char* projection, const char* parameters, const char* axes) {
        return std::string(R"(PROJCS["P",)") + kCrsGeog4326 + R"(,PROJECTION[")" + projection + "\"]," + parameters +
               R"(,UNIT["metre",1],)" + axes + "]";
    };
    const char* const tm = R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",27],)"
                           R"(PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0])";
    // The standard latitude of -71 puts this one at the south pole, where every direction away
    // from the pole is north. That is why NORTH for both axes makes sense here and not for the
    // plain TM.
    const char* const polar = R"(PARAMETER["latitude_of_origin",-71],PARAMETER["central_meridian",0],)"
                              R"(PARAMETER["false_easting",0],PARAMETER["false_northing",0])";
    const char* const lcc = R"(PARAMETER["standard_parallel_1",44],PARAMETER["standard_parallel_2",49],)"
                            R"(PARAMETER["latitude_of_origin",46.5],PARAMETER["central_meridian",3],)"
                            R"(PARAMETER["false_easting",700000],PARAMETER["false_northing",6600000])";
    // Directions are compared without regard to case or order, and OTHER passes. A message lists
    // just the axes that do not fit, in the spelling of the text: EAST with SOUTH on the cone
    // names SOUTH against NORTH alone, while "west, south" on a plain TM names both. NORTH twice
    // on a plain TM leaves EAST unmatched and is refused, but reads at the pole. For the
    // south-orientated TM the fitting pair is WEST and SOUTH, so EAST and NORTH are refused there.
    struct
    {
        const char* label;
        std::string text;
        // What the refusal names; null when the text reads.
        const char* refusal;
    } const cases[] = {
        {"westing and southing of a plain TM",
         projcs("Transverse_Mercator", tm, R"(AXIS["Westing",WEST],AXIS["Southing",SOUTH])"),
         R"(The axes WEST, SOUTH of PROJCS["P"] are not those of its projection (EAST, NORTH) and are not supported.)"},
        {"southing first of a plain TM", projcs("Transverse_Mercator", tm, R"(AXIS["Y",SOUTH],AXIS["X",WEST])"),
         R"(The axes SOUTH, WEST of PROJCS["P"])"},
        {"easting and southing of a cone",
         projcs("Lambert_Conformal_Conic_2SP", lcc, R"(AXIS["Easting",EAST],AXIS["Southing",SOUTH])"),
         R"(The axis SOUTH of PROJCS["P"] is not that of its projection (NORTH) and is not supported.)"},
        {"axes along meridians off the pole",
         projcs("Transverse_Mercator", tm, R"(AXIS["Easting",NORTH],AXIS["Northing",NORTH])"),
         R"(The axis NORTH of PROJCS["P"] is not that of its projection (EAST) and is not supported.)"},
        {"westing and southing in lower case of a plain TM",
         projcs("Transverse_Mercator", tm, R"(AXIS["Westing",west],AXIS["Southing",south])"),
         R"(The axes west, south of PROJCS["P"] are not those of its projection (EAST, NORTH) and are not supported.)"},
        {"westing and southing in lower case of the south-orientated TM",
         projcs("Transverse_Mercator_South_Orientated", tm, R"(AXIS["Westing",west],AXIS["Southing",south])"),
         nullptr},
        {"easting and northing in lower case",
         projcs("Transverse_Mercator", tm, R"(AXIS["Easting",east],AXIS["Northing",North])"), nullptr},
        {"other axes of a plain TM", projcs("Transverse_Mercator", tm, R"(AXIS["X",OTHER],AXIS["Y",OTHER])"),
         nullptr},
        {"other axes at the pole",
         projcs("Polar_Stereographic", polar, R"(AXIS["Easting",OTHER],AXIS["Northing",OTHER])"), nullptr},
        {"lower-case axes along meridians at the pole",
         projcs("Polar_Stereographic", polar, R"(AXIS["Easting",north],AXIS["Northing",north])"), nullptr},
        {"easting and northing of the south-orientated TM",
         projcs("Transverse_Mercator_South_Orientated", tm, R"(AXIS["Easting",EAST],AXIS["Northing",NORTH])"),
         R"(The axes EAST, NORTH of PROJCS["P"] are not those of its projection (WEST, SOUTH))"},
        {"easting and northing", projcs("Transverse_Mercator", tm, R"(AXIS["Easting",EAST],AXIS["Northing",NORTH])"),
         nullptr},
        {"northing first", projcs("Transverse_Mercator", tm, R"(AXIS["Northing",NORTH],AXIS["Easting",EAST])"),
         nullptr},
        {"westing and southing of the south-orientated TM",
         projcs("Transverse_Mercator_South_Orientated", tm, R"(AXIS["Westing",WEST],AXIS["Southing",SOUTH])"), nullptr},
        {"axes along meridians at the pole",
         projcs("Polar_Stereographic", polar, R"(AXIS["Easting",NORTH],AXIS["Northing",NORTH])"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // crs_read leaves building off, so a refusal has to come from the read itself and not from
        // a later step.
        crs_read r(c.text);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(r.result) << r.reader.messages;
            continue;
        }
        EXPECT_FALSE(r.result);
        // A search and not a comparison: some rows give just the beginning of the sentence, and
        // the messages may hold more than this one.
        EXPECT_NE(r.reader.messages.find(c.refusal), std::string::npos) << r.reader.messages;
    }
}

} // namespace
} // namespace Vyk::geo2
