// The WKT builders on the dataset generated from proj.db (VYK_EPSG_DATASET):
// texts of real codes pinned where they matter, read back through the WKT
// reader, TOWGS84 clauses and grid points checked against PROJ (values frozen
// below with the commands that gave them). Runs with --gtest_filter='EpsgDataset*'.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace epsg_wkt_dataset_test {

using namespace Vyk::geo2::epsg_db;

// The generated dataset; a missing one fails every test that needs it.
std::string generated_dataset()
{
    // The path comes from the environment of the test process. It must name a regular file, so a
    // directory or a path left from a deleted build is refused like an unset variable.
    const char* path = std::getenv("VYK_EPSG_DATASET");
    // The null test has to come first: is_regular_file builds a path from the pointer, and a null
    // pointer is not a string. The message quotes the path it was given, or '' when the variable
    // is unset.
    if (path == nullptr || !std::filesystem::is_regular_file(path))
        throw std::runtime_error(std::string("no generated EPSG dataset at '") + (path ? path : "") +
                                 "': install proj-data (tools/install-deps), configure again and build");
    // The return builds a std::string, so the caller holds its own copy and not a pointer into the
    // environment.
    return path;
}

// The rows of a two-column integer query, read at once.
struct statement_rows
{
    // Steps the query to its end inside the constructor. The statement is a local and is gone when
    // the constructor returns, so a loop over the pairs can prepare further statements on the same
    // manager with no cursor left open. The query must select two columns; a test that needs just
    // one code selects it twice.
    statement_rows(epsg_manager& manager, const char* sql)
    {
        statement rows(manager, sql);
        while (rows.step())
            pairs.emplace_back(rows.code(0), rows.code(1));
    }
    // Rows in the order the query gave them, duplicates included. An empty result leaves the
    // vector empty, which is why the loops over it are backed by a check on a counter.
    std::vector<std::pair<code_t, code_t>> pairs;
};

// Fixture that gives the tests one open dataset and a string for the builders' notes. GoogleTest
// makes a new fixture object for each test, so the notes start afresh while the manager is shared.
class EpsgDatasetWkt : public ::testing::Test
{
protected:
    // In SetUp: without the dataset each test fails, none is skipped.
    void SetUp() override
    {
        // Static, so the dataset is opened by the first test that runs and reused by the later
        // ones. If opening throws, the pointer stays null and the next test tries again, so it
        // fails with the same message. The manager is kept until the process ends.
        static epsg_manager* shared = nullptr;
        if (!shared)
            shared = new epsg_manager(generated_dataset());
        manager = shared;
        messages.clear();
    }
    // Shorthand for the CRS builder with the fixture's notes string. The value of names selects
    // the style of the projection name: 0 gives "Transverse Mercator", 1 gives
    // "Transverse_Mercator". The defaults give a text without TOWGS84 in style 0.
    std::string crs(code_t code, bool with_towgs84 = false, std::int32_t names = 0)
    {
        return manager->crs_wkt(code, with_towgs84, names, messages);
    }
    // Exact search, sensitive to case and spacing. A part that spans several nodes therefore also
    // pins their order and that nothing stands between them.
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // Borrowed from the static in SetUp; the fixture does not delete it.
    epsg_manager* manager = nullptr;
    std::string messages;
};

// Compared as a whole string, so it pins the datum name as the dataset stores it, the order of the
// nodes and the digits of the numbers: pi/180 is written with fifteen significant digits,
// 0.0174532925199433. A 2D geographic CRS has no AXIS nodes here.
const std::string wgs84_geogcs =
    R"(GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]])";

// Also a building block of british_national_grid below. Both are namespace-scope strings
// initialised in the order of their definitions, so this one must stay above the text that
// concatenates it.
const std::string osgb36_geogcs =
    R"(GEOGCS["OSGB36",DATUM["Ordnance Survey of Great Britain 1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4277"]])";

// The base GEOGCS is embedded unchanged, with its own authority code. The parameters stand in
// alphabetical order, from central_meridian to scale_factor, and the exact comparisons that use
// this string depend on that order.
const std::string british_national_grid =
    R"(PROJCS["OSGB36 / British National Grid",)" + osgb36_geogcs +
    R"(,PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["central_meridian",-2],PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],PARAMETER["latitude_of_origin",49],PARAMETER["scale_factor",0.9996012717],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","27700"]])";

TEST_F(EpsgDatasetWkt, GeographicTexts)
{
    EXPECT_EQ(crs(4326), wgs84_geogcs);
    EXPECT_EQ(messages, "");
    // WGS 84 is itself the target of the shift, so asking for a TOWGS84 clause leaves the text as
    // it was and just adds a note. The note is information for the caller, not a failure.
    EXPECT_EQ(crs(4326, true), wgs84_geogcs);
    EXPECT_EQ(messages, "No TOWGS84 found. ");
    // A 3D geographic CRS is written as a GEOGCS with two horizontal axes followed by a VERT_CS
    // for the ellipsoidal height. The part runs from the prime meridian into the VERT_CS, so it
    // shows that code 4979 closes the GEOGCS and that the height comes straight after it.
    EXPECT_TRUE(has(
        crs(4979),
        R"(PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AXIS["Geodetic latitude",NORTH],AXIS["Geodetic longitude",EAST],AUTHORITY["EPSG","4979"]],VERT_CS["Ellipsoidal height",)"));
    // For a geocentric CRS the unit is the metre and three axes follow it. X and Y have no compass
    // direction and are written OTHER, while Z is written NORTH.
    const std::string geocentric = crs(4978);
    EXPECT_TRUE(has(
        geocentric,
        R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]],AXIS["Geocentric X",OTHER],AXIS["Geocentric Y",OTHER],AXIS["Geocentric Z",NORTH],AUTHORITY["EPSG","4978"]])"))
        << geocentric;
}

TEST_F(EpsgDatasetWkt, ProjectedAndCompoundTexts)
{
    EXPECT_EQ(crs(27700), british_national_grid);
    // The name style changes the spelling of the projection name alone; the method code 9807
    // beside it stays.
    EXPECT_TRUE(has(crs(27700, false, 1), R"(PROJECTION["Transverse_Mercator",AUTHORITY["EPSG","9807"]])"));
    // The compound text is expected to hold the very text that code 27700 gives by itself,
    // followed by the vertical CRS and the compound's own code. A change to the projected builder
    // therefore shows up in both checks.
    const std::string compound = crs(7405);
    EXPECT_EQ(
        compound,
        R"(COMPD_CS["OSGB36 / British National Grid + ODN height",)" + british_national_grid +
            R"(,VERT_CS["ODN height",VERT_DATUM["Ordnance Datum Newlyn",2005,AUTHORITY["EPSG","5101"]],AXIS["Gravity-related height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5701"]],AUTHORITY["EPSG","7405"]])");
    // The scope of Lowest Astronomical Tide begins "Hydrography".
    EXPECT_EQ(
        crs(5861),
        R"(VERT_CS["LAT depth",VERT_DATUM["Lowest Astronomical Tide",2006,AUTHORITY["EPSG","1080"]],AXIS["Depth",DOWN],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5861"]])");
    // The texts above were built without a single note. A note from any of the calls that is still
    // in the string would fail here.
    EXPECT_EQ(messages, "");
}

TEST_F(EpsgDatasetWkt, Towgs84OfTheChosenOperations)
{
    // Operation 1314 (position vector).
    EXPECT_TRUE(has(
        crs(27700, true),
        R"(DATUM["Ordnance Survey of Great Britain 1936",TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489],SPHEROID[)"));
    // NTF (Paris) takes the shift of NTF 4275, its longitude rotation's target
    // (operation 1193). PROJ 9.1.1 writes the same clause:
    // projinfo -o WKT1_GDAL --single-line --boundcrs-to-wgs84 EPSG:4807 -> TOWGS84[-168,-60,320,0,0,0,0]
    const std::string paris = crs(4807, true);
    // The clause stands between the datum name and SPHEROID. It has seven numbers although this
    // operation is a plain translation: the three rotations and the scale are filled in as 0.
    EXPECT_TRUE(has(paris, R"w(TOWGS84[-168,-60,320,0,0,0,0],SPHEROID["Clarke 1880 (IGN)",)w")) << paris;
    // The meridian is written in degrees even though the CRS itself counts in grads: Paris lies at
    // 2.5969213 grad, and 2.5969213 * 0.9 = 2.33722917.
    EXPECT_TRUE(has(paris, R"(PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]])")) << paris;
    // The last digit matters in this exact comparison. Pi/200 is 0.015707963267948966, which
    // rounded to fifteen significant digits would end in 490, while the expected factor ends in
    // 489.
    EXPECT_TRUE(has(paris, R"(UNIT["grad",0.0157079632679489,AUTHORITY["EPSG","9105"]],AUTHORITY["EPSG","4807"]])"))
        << paris;
    // PROJ 9.1.1 gives 27700 no TOWGS84 (its first choice is a grid); its
    // pipeline for 1314 holds the same seven values:
    // projinfo -k operation EPSG:1314 -o PROJ -> +x=446.448 +y=-125.157 +z=542.06 +rx=0.15 +ry=0.247 +rz=0.842
    // +s=-20.489 +convention=position_vector
    EXPECT_EQ(messages, "");
}

TEST_F(EpsgDatasetWkt, Candidates)
{
    // Asks for projected CRSs based on 4326 whose conversions use one of the listed methods. Each
    // candidate pairs the CRS code with its conversion code, here 32631 with 16031.
    const auto candidates = manager->projected_crs_candidates(4326, {9807, 9824, 1111});
    // A search and not a comparison of the whole list, so neither the order nor the other
    // candidates are pinned. It also fails on an empty list, which the loop below would let
    // through.
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), crs_candidate{32631, 16031}), candidates.end());
    // The upper limit is exclusive, the same bound that the queries on CRS codes below put in
    // their WHERE clauses.
    for (const auto& [code, conversion] : candidates)
        EXPECT_LT(code, 32767);
}

// The last part of the forward text, up to its end. The first pair of closing brackets ends the
// method's AUTHORITY and PARAM_MT, the second pair ends the operation's AUTHORITY and the whole
// TRANSFORM, so the string can be compared as a suffix.
const std::string position_vector_1314 =
    R"(PARAM_MT["position_vector",PARAMETER["dx",446.448],PARAMETER["dy",-125.157],PARAMETER["dz",542.06],PARAMETER["ex",0.15],PARAMETER["ey",0.247],PARAMETER["ez",0.842],PARAMETER["ppm",-20.489],PARAMETER["transformation_accuracy",2],AUTHORITY["EPSG","9606"]],AUTHORITY["EPSG","1314"]])";

TEST_F(EpsgDatasetWkt, TransformationTexts)
{
    const std::string forward = manager->transformation_wkt(1314, 0, 0, messages, 0);
    // rfind with position 0 can match at the very start alone, so this is a "starts with" test; a
    // text that holds the part further on gives npos. The same form is used for the other prefixes
    // below.
    EXPECT_EQ(forward.rfind(R"w(TRANSFORM["OSGB36 to WGS 84 (6)",GEOGCS["OSGB36",)w", 0), 0U) << forward;
    // Compares the end of the text. If the text were shorter than the expected suffix, the
    // unsigned subtraction would wrap to a huge position and substr would throw out_of_range,
    // which also fails the test.
    EXPECT_EQ(forward.substr(forward.size() - position_vector_1314.size()), position_vector_1314);

    // A negative code asks for the operation backwards: WGS 84 comes first and the seven
    // parameters change sign, for example dx 446.448 becomes -446.448 and ppm -20.489 becomes
    // 20.489. The name is not turned round and still reads "OSGB36 to WGS 84 (6)".
    const std::string reverse = manager->transformation_wkt(-1314, 0, 0, messages, 0);
    EXPECT_EQ(reverse.rfind(R"w(TRANSFORM["OSGB36 to WGS 84 (6)",GEOGCS["WGS 84",)w", 0), 0U) << reverse;
    EXPECT_TRUE(has(
        reverse,
        R"(PARAM_MT["position_vector",PARAMETER["dx",-446.448],PARAMETER["dy",125.157],PARAMETER["dz",-542.06],PARAMETER["ex",-0.15],PARAMETER["ey",-0.247],PARAMETER["ez",-0.842],PARAMETER["ppm",20.489],)"))
        << reverse;

    // Rotations of 3904 are stored in microradians: 0.0276 µrad in arc-seconds.
    Vyk::geo2::wkt_object ed50(manager->transformation_wkt(3904, 0, 0, messages, 0));
    // The parameter is looked up by node keyword and name, wherever it lies in the parsed tree.
    // ASSERT is needed because the pointer is dereferenced next.
    const Vyk::geo2::wkt_object* ex = ed50.find_named("PARAMETER", "ex");
    ASSERT_NE(ex, nullptr);
    // Value 0 of the node is the name "ex" and value 1 the number. One radian is 206264.806
    // arc-seconds, so 0.0276e-6 * 206264.806 = 0.00569290865. The tolerance of 1e-12 also shows
    // that the conversion is not cut to a few decimals.
    EXPECT_NEAR(ex->value_as_double(1), 0.0056929086524, 1e-12);

    // Grid methods carry file names as quoted parameter values. NTv2 needs one file for both
    // differences.
    EXPECT_TRUE(has(manager->transformation_wkt(1313, 0, 0, messages, 0),
                    R"(PARAM_MT["ntv2",PARAMETER["latitude_and_longitude_difference_file","NTv2_0.gsb"],)"));
    // NADCON needs two files, and they must not be swapped: conus.las holds the latitude
    // differences and conus.los the longitude differences.
    EXPECT_TRUE(has(
        manager->transformation_wkt(1241, 0, 0, messages, 0),
        R"(PARAM_MT["nadcon",PARAMETER["latitude_difference_file","conus.las"],PARAMETER["longitude_difference_file","conus.los"],)"));
    // Style 1: the file name is a PARAMETER name with the value 0.
    const std::string style1 = manager->transformation_wkt(1313, 1, 0, messages, 0);
    // Style 1 opens with GEOGTRAN in place of TRANSFORM and names the method in a METHOD node
    // instead of PARAM_MT.
    EXPECT_EQ(style1.rfind("GEOGTRAN[", 0), 0U);
    EXPECT_TRUE(has(style1, R"(METHOD["ntv2"],PARAMETER["NTv2_0.gsb",0],AUTHORITY["EPSG","1313"]])")) << style1;

    // A geocentric-domain operation (method 1033): the negative code gives the same text.
    const std::string geocentric = manager->transformation_wkt(4590, 0, 0, messages, 0);
    // Method 1033 is written with the same keyword as method 9606 of operation 1314, so the
    // keyword alone does not tell the two apart.
    EXPECT_TRUE(has(geocentric, R"(PARAM_MT["position_vector",)"));
    EXPECT_EQ(manager->transformation_wkt(-4590, 0, 0, messages, 0), geocentric);

    // With rotated_crs 4275 the NTF operation 1193 is written from NTF (Paris).
    const std::string rotated = manager->transformation_wkt(1193, 0, 0, messages, 4275);
    EXPECT_EQ(rotated.rfind(R"w(TRANSFORM["NTF to WGS 84 (1)",GEOGCS["NTF (Paris)",)w", 0), 0U) << rotated;
    EXPECT_EQ(messages, "");
}

TEST_F(EpsgDatasetWkt, OperationTexts)
{
    // Here PARAM_MT comes directly after the name and the two CRSs follow it, whereas the
    // transformation texts above put it after them. A reader that takes children by position would
    // have to tell these layouts apart.
    const std::string nap = manager->operation_wkt(7001, 0, false, 0, messages);
    EXPECT_EQ(
        nap.rfind(
            R"(TRANSFORM["ETRS89_to_NAP_height_1",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","naptrans2008.gtx"],PARAMETER["file_format","GTX"],PARAMETER["interpolation_method","spline"],PARAMETER["transformation_accuracy",0.01],AUTHORITY["EPSG","9665"]],GEOGCS["ETRS89",)",
            0),
        0U)
        << nap;
    // With the flag false the source is the 3D CRS 4937, as an ellipsoidal height is needed to go
    // to a NAP height. The target VERT_CS must follow at once.
    EXPECT_TRUE(has(nap, R"(AUTHORITY["EPSG","4937"]],VERT_CS["NAP height",)"));
    EXPECT_TRUE(has(nap, R"(AUTHORITY["EPSG","5709"]],AUTHORITY["EPSG","7001"]])"));
    // This note comes with a complete text, so callers cannot take a non-empty notes string as a
    // sign of failure.
    EXPECT_EQ(messages, "No parameters. ");

    // Emptied before each call whose notes are compared exactly, so that the comparison sees the
    // notes of that call alone.
    messages.clear();
    // With the flag true the source is written as the 2D CRS 4258 in place of 4937.
    const std::string flat = manager->operation_wkt(7001, 0, true, 0, messages);
    EXPECT_TRUE(
        has(flat, R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4258"]],VERT_CS)"));
    messages.clear();
    // A geoid model is not turned round. The negative code gives the same text as the positive
    // one, and the notes are the only sign that the requested direction was not used.
    EXPECT_EQ(manager->operation_wkt(-7001, 0, false, 0, messages), nap);
    EXPECT_EQ(messages, "Not Reversible. Original order used. No parameters. ");

    messages.clear();
    const std::string egm = manager->operation_wkt(10084, 0, false, 0, messages);
    // The accuracy follows the file name directly, which shows that the file_format and
    // interpolation_method parameters are left out when the format of the file is not recognised.
    // The note checked below reports it.
    EXPECT_TRUE(has(egm, R"(PARAMETER["geoid_model_file","WW15MGH.GRD"],PARAMETER["transformation_accuracy",1],)"))
        << egm;
    EXPECT_EQ(messages, "File format unknown. No parameters. ");

    messages.clear();
    // Unlike the geoid model, a height offset accepts the negative code: One Tree Point 1964 is
    // written as the first CRS, and the check on the notes at the end of the test shows that no
    // "Not Reversible" note was left.
    const std::string offset = manager->operation_wkt(-4441, 0, false, 0, messages);
    EXPECT_TRUE(has(offset, R"(PARAM_MT["Fixed_Height_Offset",PARAMETER["vertical_offset",-0.06],)")) << offset;
    EXPECT_TRUE(has(offset, R"(AUTHORITY["EPSG","9616"]],VERT_CS["One Tree Point 1964 height",)")) << offset;
    // 15.55 ft written in metres.
    EXPECT_TRUE(has(manager->operation_wkt(5453, 0, false, 0, messages), R"(PARAMETER["vertical_offset",4.73964],)"));
    EXPECT_EQ(messages, "");
}

TEST_F(EpsgDatasetWkt, NullShifts)
{
    // The end of a null shift in style 0. The three closing brackets end AUTHORITY, PARAM_MT and
    // TRANSFORM, so there is no operation code after the method: the shift is made up from the two
    // CRSs and is not an operation of the dataset. The keyword is unquoted in this text.
    const std::string tail =
        R"(PARAM_MT[geocentric_translation,PARAMETER["dx",0],PARAMETER["dy",0],PARAMETER["dz",0],PARAMETER["transformation_accuracy",0],AUTHORITY["EPSG","9603"]]])";
    // The caller gives source and target CRS instead of an operation code. The title is put
    // together from the two CRS names, with the blank in "WGS 84" written as an underscore.
    const std::string style0 = manager->geogtran_wkt(0, 4269, 4326, 0, messages);
    EXPECT_EQ(style0.rfind(R"(TRANSFORM["NAD83_TO_WGS_84",GEOGCS["NAD83",)", 0), 0U) << style0;
    EXPECT_EQ(style0.substr(style0.size() - tail.size()), tail);
    const std::string style1 = manager->geogtran_wkt(1, 4269, 4326, 0, messages);
    EXPECT_EQ(style1.rfind(R"(GEOGTRAN["NAD83_TO_WGS_84",)", 0), 0U);
    // Style 1 uses other parameter names, and the closing bracket right after the third zero shows
    // that neither an accuracy nor an authority code follows.
    EXPECT_TRUE(has(
        style1,
        R"(AUTHORITY["EPSG","4326"]],METHOD["Geocentric_Translation"],PARAMETER["X_Axis_Translation",0],PARAMETER["Y_Axis_Translation",0],PARAMETER["Z_Axis_Translation",0]])"));
    EXPECT_FALSE(has(style1, R"(AUTHORITY["EPSG","9603"])"));
    // Equal source and target need no shift, so the result is an empty text. The check at the end
    // shows that this is not reported as a problem in the notes.
    EXPECT_EQ(manager->geogtran_wkt(0, 4326, 4326, 0, messages), "");
    EXPECT_EQ(manager->crs_name(4326), "WGS 84");
    // An unknown code gives an empty name and no exception.
    EXPECT_EQ(manager->crs_name(424242), "");
    EXPECT_EQ(messages, "");
}

// The TOWGS84 clause converts units and turns Coordinate Frame rotations
// round for every Coordinate Frame method. Eight geographic CRSs of this
// dataset choose an operation stored otherwise (rotations in radians,
// microradians, milliarc-seconds or centesimal seconds): their clauses are
// the ones that differ from the values as stored.
TEST_F(EpsgDatasetWkt, Towgs84OperationsStoredInOtherUnits)
{
    // Sources of operations to WGS 84 that are stored otherwise: only a CRS
    // (or its longitude-rotation target) among them can choose one.
    std::set<code_t> sources;
    // Collects sources with an operation whose stored values cannot be copied into the clause as
    // they are. In EPSG's numbering 8605 to 8607 are the translations, 8608 to 8610 the rotations
    // and 8611 the scale difference, expected in units 9001, 9104 and 9202. Methods 1032 and 1038
    // count whatever their units are. DISTINCT is needed because the join gives one row per
    // parameter.
    statement stored(*manager, "SELECT DISTINCT o.source_crs_code,o.coord_op_method_code FROM epsg_coordoperation o "
                               "JOIN epsg_coordoperationparamvalue v ON v.coord_op_code=o.coord_op_code "
                               "WHERE o.target_crs_code=4326 AND o.coord_op_type='transformation' AND ("
                               "o.coord_op_method_code IN (1032,1038) OR "
                               "(v.parameter_code BETWEEN 8605 AND 8607 AND v.uom_code<>9001) OR "
                               "(v.parameter_code BETWEEN 8608 AND 8610 AND v.uom_code<>9104) OR "
                               "(v.parameter_code=8611 AND v.uom_code<>9202));");
    while (stored.step()) {
        // The list of usable methods is applied here and not in the SQL, so it follows
        // towgs84_methods when that list changes. A source can still come back with several
        // methods; the set keeps it once.
        if (has_method(towgs84_methods, stored.code(1)))
            sources.insert(stored.code(0));
    }
    // The same column twice, because statement_rows reads two. The second value, bound to "same",
    // is not used.
    statement_rows rows(*manager, "SELECT coord_ref_sys_code,coord_ref_sys_code FROM epsg_coordinatereferencesystem "
                                  "WHERE coord_ref_sys_kind='geographic 2D' AND coord_ref_sys_code<32767;");
    std::vector<code_t> converted;
    // Counts the CRSs for which a search found an operation, so that a dataset or filter that
    // yields nothing cannot pass unnoticed.
    int chosen = 0;
    for (const auto& [code, same] : rows.pairs) {
        // A CRS on another prime meridian is searched through the target of its longitude
        // rotation, as 4807 is through 4275. Without this step it would be looked up under its own
        // code and the operation of its target missed.
        const auto rotation = manager->rotation_targets().find(code);
        const code_t source = rotation != manager->rotation_targets().end() ? rotation->second : code;
        if (sources.count(source) == 0)
            continue;
        // Extent 0 means that no area is given. A result of 0 means that no operation was found.
        const code_t operation = manager->find_operation(source, 4326, 0, 2);
        if (operation == 0)
            continue;
        ++chosen;
        std::string name;
        const code_t method = manager->method_of_operation(operation, name);
        // The query above said that the source has some such operation; the search may still have
        // chosen a plain one. The same conditions are therefore applied again to the parameters of
        // the chosen operation alone.
        bool stored_otherwise = method == 1032 || method == 1038;
        statement values(*manager, "SELECT parameter_code,uom_code FROM epsg_coordoperationparamvalue "
                                   "WHERE coord_op_code=?1;");
        values.bind(1, operation);
        while (values.step()) {
            const code_t parameter = values.code(0);
            const code_t unit = values.code(1);
            if ((parameter >= 8605 && parameter <= 8607 && unit != 9001) ||
                (parameter >= 8608 && parameter <= 8610 && unit != 9104) || (parameter == 8611 && unit != 9202))
                stored_otherwise = true;
        }
        // Records the code of the CRS and not that of the source searched, so a CRS with a
        // longitude rotation appears under its own code.
        if (stored_otherwise)
            converted.push_back(code);
    }
    // More than eight because sources were collected for having one specially stored operation
    // among possibly many: a CRS counts here even when its chosen operation is a plain one.
    EXPECT_GT(chosen, 8);
    // No deprecated operation is chosen while a live one exists: 4152 takes
    // 1901 (rotations in radians), not the deprecated 15930; 5451 takes the
    // live 5470 (metres), not the deprecated 5473. Between equal scores the
    // newest wins: 4283 takes 9688 (millimetres, milliarc-seconds) over 1150.
    EXPECT_EQ(converted, (std::vector<code_t>{4149, 4152, 4231, 4283, 4289, 4617, 4660, 4801, 9333}));
    // Operation 9383 stores its rotations in milliarc-seconds. PROJ 9.1.1:
    // projinfo -o WKT1_GDAL --single-line --boundcrs-to-wgs84 EPSG:9333
    //   -> TOWGS84[0,0,0,-0.008393,0.000749,-0.010276,0]
    EXPECT_EQ(manager->towgs84(9333, 0, messages), "TOWGS84[0,0,0,-0.008393,0.000749,-0.010276,0]");
    // Operation 1753 (Coordinate Frame) stores them in centesimal seconds:
    // 2.484 cc is 0.80482 arc-seconds, negated for the position-vector form.
    EXPECT_EQ(manager->towgs84(4149, 0, messages),
              "TOWGS84[660.077,13.551,369.344,-0.804816,-0.577692,-0.952236,5.66]");
}

// The TOWGS84 search of every geographic 2D CRS, without an area and with the
// CRS's own: a deprecated operation only where no live one of a TOWGS84
// method exists (9 of these searches took a deprecated one, BD72 among them).
TEST_F(EpsgDatasetWkt, NoDeprecatedTowgs84WhileALiveOneExists)
{
    statement_rows rows(*manager, "SELECT coord_ref_sys_code,coord_ref_sys_code FROM epsg_coordinatereferencesystem "
                                  "WHERE coord_ref_sys_kind='geographic 2D' AND coord_ref_sys_code<32767;");
    // Becomes a comma-separated list for the IN clause. A placeholder binds one value and not a
    // list, so the method codes are written into the SQL text.
    std::string methods;
    for (const auto method : towgs84_methods)
        methods += (methods.empty() ? "" : ",") + std::to_string(method);
    int searched = 0;
    // Counts the CRSs that have both a live and a deprecated operation. These are the ones where a
    // wrong choice is possible, so the check below on their number keeps the test from being an
    // empty one.
    int with_deprecated = 0;
    std::vector<code_t> faults;
    for (const auto& [code, same] : rows.pairs) {
        const auto rotation = manager->rotation_targets().find(code);
        const code_t source = rotation != manager->rotation_targets().end() ? rotation->second : code;
        // Each comparison yields 1 or 0, so the two sums are the numbers of live and of deprecated
        // operations. The SQL is a temporary string; it lives until the constructor call that
        // takes its pointer has finished.
        statement counts(*manager, ("SELECT sum(deprecated=0),sum(deprecated=1) FROM epsg_coordoperation WHERE "
                                    "coord_op_type='transformation' AND target_crs_code=4326 AND source_crs_code=?1 "
                                    "AND coord_op_method_code IN (" + methods + ");").c_str());
        counts.bind(1, source);
        // With no live operation a deprecated one is a permitted choice, so the CRS is left out.
        if (!counts.step() || counts.code(0) == 0)
            continue;
        with_deprecated += counts.code(1) != 0 ? 1 : 0;
        // The area is that of the CRS itself even when the search runs on its rotation target.
        // Both searches must avoid deprecated operations, since the area can change which one
        // scores best.
        for (const code_t extent : {code_t{0}, manager->crs_extent_code(code)}) {
            ++searched;
            const code_t chosen = manager->find_operation(source, 4326, extent, 2);
            statement deprecated(*manager, "SELECT deprecated FROM epsg_coordoperation WHERE coord_op_code=?1;");
            deprecated.bind(1, chosen);
            // Finding nothing is a fault as well, because a live operation is known to exist at
            // this point. It is tested first, so the flag is read just for a real operation.
            if (chosen == 0 || (deprecated.step() && deprecated.code(0) == 1))
                faults.push_back(code);
        }
    }
    // Each CRS that gets this far is searched twice, so more than 500 searches mean more than 250
    // CRSs.
    EXPECT_GT(searched, 500);
    EXPECT_GT(with_deprecated, 20);
    // The streamed part is evaluated only when the check fails. That is what allows
    // faults.front(), which needs a non-empty vector. A code can be in the list twice, once for
    // each area, hence the count of searches.
    EXPECT_TRUE(faults.empty()) << faults.size() << " searches, the first for " << faults.front();
}

// A CRS text read by the WKT reader, with the grid point of a longitude and
// latitude (degrees on the text's own GEOGCS) in metres.
struct read_back
{
    // The body runs after the members have been constructed, so reader and manager are ready. The
    // result is kept in read instead of being asserted here, which lets a test expect a refusal
    // and look at the reader's messages.
    explicit read_back(const std::string& text) { read = reader.read_text(text, manager, false); }
    // Gives null when the manager has no projection transform and also when it has one of another
    // kind. One null test in the caller covers both cases.
    const Vyk::geo2::map_projection* projection() const
    {
        return dynamic_cast<const Vyk::geo2::map_projection*>(manager.projection_transform());
    }
    // Dereferences the transform without a test, so callers first assert that the text was read
    // and that projection() is not null.
    Vyk::geo2::point3 grid(double longitude, double latitude) const
    {
        // Degrees to radians, pi/180 in double precision. The point takes longitude first and then
        // latitude, both in radians, with height 0.
        constexpr double radians = 0.017453292519943295;
        return manager.projection_transform()->apply(Vyk::geo2::point3{longitude * radians, latitude * radians, 0.0});
    }
    // Kept as a member because its messages are quoted when a check on the text fails.
    Vyk::geo2::wkt_reader reader;
    Vyk::geo2::coordinate_manager manager;
    bool read = false;
};

// Every live projected CRS below 32767 on a method with a PROJECTION name
// gives a text that the WKT reader turns into a manager with a map
// projection, in both name styles.
TEST_F(EpsgDatasetWkt, EveryProjectedCrsOnASupportedMethod)
{
    // The second column is the conversion, from which the method is found. The fixed order makes
    // the first failing code the same on each run.
    statement_rows rows(*manager, "SELECT coord_ref_sys_code,projection_conv_code FROM epsg_coordinatereferencesystem "
                                  "WHERE coord_ref_sys_kind='projected' AND deprecated=0 AND coord_ref_sys_code<32767 "
                                  "ORDER BY coord_ref_sys_code;");
    int written = 0;
    for (const auto& [code, conversion] : rows.pairs) {
        // A CRS is passed over when its conversion has no known method or the method is not among
        // the supported ones. Both cases leave it out of the count checked at the end.
        const auto method = manager->conversion_methods().find(conversion);
        if (method == manager->conversion_methods().end() ||
            !has_method(get_supported_projection_methods(), method->second))
            continue;
        // Counted once per CRS, before the loop over the two name styles.
        ++written;
        for (const std::int32_t names : {0, 1}) {
            std::string notes;
            const std::string text = manager->crs_wkt(code, false, names, notes);
            // An ASSERT leaves the whole test at the first CRS that fails, while the EXPECTs
            // further down let the loop go on and report the rest.
            ASSERT_FALSE(text.empty()) << code << " " << notes;
            Vyk::geo2::wkt_object tree(text);
            // The parsed object is a root above the text's own top node. Exactly one child means
            // that the brackets balance into a single tree with nothing left over after it.
            ASSERT_EQ(tree.child_count(), 1U) << code << ": " << text;
            ASSERT_NE(tree.child("PROJCS"), nullptr) << code;
            // No exception: the reader reads every one of them but the two
            // Cassini-Soldner grids with southing and westing, axes that no
            // projection of ours gives, refused naming them.
            read_back back(text);
            // For these two grids the refusal is the expected result, and the message must name
            // the axes. The continue moves on to the next name style, so the refusal is checked in
            // both, and the grids stay in the count.
            if (code == 8044 || code == 8045) {
                EXPECT_NE(back.reader.messages.find("The axes SOUTH, WEST of PROJCS"), std::string::npos)
                    << code << ": " << back.reader.messages;
                continue;
            }
            EXPECT_TRUE(back.read) << code << " names " << names << ": " << back.reader.messages << "\n" << text;
            EXPECT_NE(back.projection(), nullptr) << code << " names " << names << ": " << text;
        }
    }
    // v10.076 as PROJ 9.1.1 ships it, without the two Laborde and the two
    // zoned-grid CRSs (refused methods).
    EXPECT_EQ(written, 5078);
}

TEST_F(EpsgDatasetWkt, ReadBackProjectsAsTheDatasetSays)
{
    // Longitude comes before latitude in degrees, then x and y in metres. The cs2cs commands
    // quoted below take latitude first, so "50.5 0.5" there is 0.5, 50.5 here.
    struct point_case
    {
        code_t code;
        double longitude;
        double latitude;
        double x;
        double y;
    };
    // Two rows can be worked by hand. Zone 31N has its central meridian at 3 degrees and its
    // origin on the equator, so that point is just the false easting, 500000, 0. On a sphere of
    // radius 6378137 an angle of 9.5 degrees is 0.165806 radians, giving x = 1057535.16, and 50
    // degrees give y = 5565974.54. The smaller sphere moves x by about 1182 m, so a wrong radius
    // cannot pass.
    const point_case cases[] = {
        {32631, 3.0, 0.0, 500000.0, 0.0},
        // On OSGB36; cs2cs -f %.4f EPSG:4277 EPSG:27700 <<< "50.5 0.5"
        {27700, 0.5, 50.5, 577274.9838, 69740.4923},
        // Every EPSG CRS on the equidistant cylinder of a sphere (all
        // deprecated): on the GRS 1980 authalic sphere, and on WGS 84 with R
        // its a; cs2cs -f %.4f EPSG:<base> EPSG:<code> <<< "50 9.5"
        {4088, 9.5, 50.0, 1056352.9638, 5559752.4409},
        {3786, 9.5, 50.0, 1056352.9638, 5559752.4409},
        {32662, 9.5, 50.0, 1057535.1625, 5565974.5397},
    };
    for (const std::int32_t names : {0, 1}) {
        for (const auto& c : cases) {
            read_back back(crs(c.code, false, names));
            // Must stand before the call of grid, which dereferences the projection.
            ASSERT_TRUE(back.read && back.projection() != nullptr) << c.code << ": " << back.reader.messages;
            const Vyk::geo2::point3 grid = back.grid(c.longitude, c.latitude);
            // The limit is one millimetre, wide enough for expected values that are rounded to 0.1
            // mm.
            EXPECT_NEAR(grid.x, c.x, 1e-3) << c.code << " names " << names;
            EXPECT_NEAR(grid.y, c.y, 1e-3) << c.code << " names " << names;
        }
    }
}

// A fixed sample of 200 of the CRSs above, read back from their texts,
// maps the centre of its area of use as PROJ does. The sample: of the live
// projected CRSs below 32767 on a supported method whose base is a
// geographic 2D CRS in degrees on Greenwich (5043 in proj.db of PROJ 9.1.1),
// ordered by code, the ones at i * 5043 / 200 (i = 0..199), the next one
// where cs2cs gives no value at the centre. Frozen with, for each code:
//   echo "<lat> <lon>" | cs2cs -f %.6f EPSG:<base> EPSG:<code>
// (lat/lon the centre of the CRS's first usage extent, rounded to 4
// decimals), the output put in east-north order and multiplied by the axis
// unit's factor to metres.
TEST_F(EpsgDatasetWkt, ReadBackMapsAsCs2cs)
{
    // Fields in the order of the reader's point, longitude first, although the cs2cs input takes
    // latitude first.
    struct oracle_case
    {
        code_t code;
        double longitude;
        double latitude;
        double x;
        double y;
    };
    // In many rows the centre lies on the central meridian, and x is then the false easting
    // itself, as for 2333 at 111 degrees with 19500000, or 0 for 3224. Such rows test the northing
    // and the false origin but say little about the easting away from the meridian, which the
    // other rows cover. Coordinates are in metres whatever the CRS's axis unit, because grid
    // returns metres.
    const oracle_case cases[] = {
        {2000, -63.07, 18.22, 286871.6886, 2014479.5444},
        {2026, -94.83, 50.965, 386986.4078, 5648060.3725},
        {2054, 31.005, -26.8, -497.1494, 2965469.9145},
        {2083, -68.07, -53.745, 2561359.7432, 4044225.6678},
        {2112, 175.78, -40.98, 411174.6605, 793914.4421},
        {2138, -68.475, 53.805, 1634.9143, 1086417.2019},
        {2196, 9.645, 56.235, 208991.5251, 6234426.5654},
        {2223, -111.895, 34.17, 215357.4743, 351509.2432},
        {2250, -70.4, 41.35, 508368.8416, 38875.1373},
        {2275, -101.51, 35.4, 199091.6640, 1155311.2735},
        {2308, 107.89, -5.48, 377052.2244, 9394221.2083},
        {2333, 111.0, 31.61, 19500000.0000, 3498609.5369},
        {2358, 102.0, 31.91, 34500000.0000, 3531874.3383},
        {2383, 114.0, 33.485, 500000.0000, 3706540.5304},
        {2410, 102.0, 31.91, 34500000.0000, 3531935.4103},
        {2435, 114.0, 33.485, 500000.0000, 3706604.5735},
        {2460, 136.09, 20.425, 9391.7665, 47048.3254},
        {2485, 153.0, 61.015, 500000.0000, 6767283.1589},
        {2512, 129.0, 57.93, 500000.0000, 6423598.6701},
        {2538, 66.0, 58.76, 22500000.0000, 6516048.7026},
        {2564, 141.0, 61.035, 47500000.0000, 6769511.7869},
        {2590, 45.0, 59.82, 500000.0000, 6634134.8189},
        {2616, 120.0, 61.75, 500000.0000, 6849189.5841},
        {2641, 21.035, 54.82, 7502249.8476, 6077299.4771},
        {2667, 99.0, 65.345, 33500000.0000, 7249931.2166},
        {2692, 174.0, 65.505, 58500000.0000, 7267771.3493},
        {2718, 78.0, 66.26, 500000.0000, 7351959.5660},
        {2743, 147.0, 60.18, 500000.0000, 6674243.9161},
        {2769, -118.815, 36.68, 2016534.9266, 649444.1113},
        {2794, -93.4, 42.68, 1508195.8343, 1131075.1318},
        {2819, -99.68, 41.5, 526709.5912, 185091.4842},
        {2844, -101.51, 35.4, 199091.6639, 1155311.2736},
        {2869, -113.665, 34.525, 221163.5481, 390901.0857},
        {2897, -84.665, 44.86, 5976422.2346, 171538.3127},
        {2922, -111.545, 39.785, 496145.6406, 2161162.6996},
        {2949, -70.5, 53.405, 304800.0000, 5919100.8878},
        {2976, -149.545, -17.67, 229999.0450, 8044478.9303},
        {3007, 12.02, 58.435, 151168.2807, 6479733.7867},
        {3033, 102.5, -70.0, 7180830.3717, 3401160.8345},
        {3062, -25.32, 37.415, 648675.7451, 4142303.8590},
        {3089, -85.76, 37.82, 1499119.6162, 1164993.7957},
        {3117, -71.085, 4.145, 999168.1521, 950105.9324},
        {3148, 105.07, 15.865, 507493.3925, 1753863.1606},
        {3174, -83.82, 45.865, 1049293.5924, 1033156.0764},
        {3199, 10.655, 28.715, 661656.1519, 3177577.9384},
        {3224, -66.0, -70.0, 0.0000, 2327502.8281},
        {3249, -9.0, -74.0, 0.0000, 1833921.3768},
        {3275, -165.0, -82.0, 0.0000, 888469.9339},
        {3301, 24.285, 58.76, 516493.1608, 6513417.9682},
        {3328, 19.145, 51.945, 498510.5492, 475342.3279},
        {3354, 11.45, -5.545, 771448.8825, 9386523.9195},
        {3383, 100.355, 5.9, -31157.2706, -7144.0415},
        {3414, 103.83, 1.3, 27630.6719, 31372.9138},
        {3439, 52.995, 18.13, 711080.0903, 2005537.9225},
        {3465, -85.84, 32.995, 199376.9684, 276640.7418},
        {3490, -122.22, 40.8, 1981436.3941, 662877.7472},
        {3516, -82.235, 27.935, 176872.4295, 399028.3988},
        {3541, -98.32, 39.265, 372384.4982, 103474.5102},
        {3566, -111.545, 39.785, 496145.6405, 2161162.6996},
        {3591, -86.275, 45.005, 478167.8785, 494847.0008},
        {3616, -74.74, 40.115, 129541.9320, 142309.8486},
        {3642, -97.21, 34.595, 672465.8025, 140231.8208},
        {3667, -101.51, 35.4, 199091.6639, 1155311.2736},
        {3692, -120.655, 46.575, 488119.1907, 138022.6299},
        {3717, -122.995, 39.815, 500427.9480, 4407224.3687},
        {3742, -111.0, 40.17, 500000.0000, 4446625.8335},
        {3769, -64.75, 32.32, 335265.2142, 3577062.7106},
        {3801, -119.25, 56.44, 46256.4012, 6257181.7047},
        {3848, 18.15, 62.7, 1504880.2472, 6954318.9860},
        {3920, -64.565, 18.53, 334808.0617, 2049418.2858},
        {4026, 28.38, 46.955, 198477.6947, 201932.4002},
        {4391, 102.205, 2.655, 29092.6381, -7279.1530},
        {4417, 21.0, 47.845, 7500000.0000, 5301286.6624},
        {4467, -56.5, 45.39, 539139.3867, 5026397.5212},
        {4508, 111.0, 30.905, 500000.0000, 3420441.8018},
        {4534, 75.06, 38.23, 505253.4462, 4233029.4117},
        {4571, 93.005, 37.805, 16500440.3300, 4185928.1923},
        {4766, 90.0, 37.87, 30500000.0000, 4193142.8770},
        {4791, 102.0, 31.91, 500000.0000, 3531935.4103},
        {5105, 5.34, 60.405, 91181.3537, 1267924.2207},
        {5167, 130.86, 37.505, 187622.7420, 445074.1515},
        {5243, 10.45, 51.18, -3492.9657, 20007.2106},
        {5300, 91.28, 26.98, 243050.9279, 485416.1532},
        {5356, -67.83, -16.34, 624973.6207, 8193096.0993},
        {5520, 3.92, 55.58, 1558014.2695, 6161546.3960},
        {5596, 11.335, 54.58, 1000107.7681, 6050476.0587},
        {5655, -72.47, 43.875, 502411.1457, 152752.5237},
        {5825, 149.08, -35.525, 206413.6240, 577000.0819},
        {5929, 105.005, 73.005, 162.7881, -16781.2545},
        {6064, -20.0, 68.665, 30500000.0000, 6497494.0281},
        {6089, 95.505, 72.005, 19517412.3884, 5497841.1812},
        {6114, -74.5, 68.665, 24520300.4005, 6497576.5481},
        {6331, -170.995, 60.855, 500271.6610, 6746636.7772},
        {6362, -103.415, 22.41, 2355075.6982, 1154999.0252},
        {6403, -176.21, 52.82, 985844.7881, 202527.9152},
        {6428, -105.55, 39.115, 910077.8059, 447076.0865},
        {6453, -115.78, 45.5, 797655.4145, 425871.2239},
        {6478, -91.345, 29.96, 998873.9589, 161832.7146},
        {6504, -94.03, 44.54, 797615.9304, 271111.9497},
        {6530, -104.355, 34.5, 163010.3146, 388115.5015},
        {6555, -97.21, 34.595, 672465.8025, 140231.8208},
        {6580, -100.08, 31.165, 1492389.0860, 6467970.2721},
        {6606, -90.47, 46.34, 563817.9184, 130517.4630},
        {6632, -160.145, 21.9, 502238.9118, 25836.5424},
        {6687, 153.98, 24.285, -2030.3257, -189960.0943},
        {6792, -120.835, 44.37, 113082.2885, 97113.8195},
        {6817, -121.205, 45.09, 63859.9482, 65593.0465},
        {6843, -124.095, 44.145, 131142.7467, 301911.8262},
        {6876, 12.46, 40.93, 3038743.1618, 4532901.4562},
        {7061, -92.31, 42.645, 4719488.7623, 2712171.7239},
        {7116, -111.545, 45.975, 77133.5984, 69469.5343},
        {7266, -85.39, 40.32, 240849.9714, 65981.4986},
        {7292, -86.875, 38.555, 246537.6106, 75409.7447},
        {7317, -86.055, 38.9, 230891.2367, 58208.0632},
        {7342, -86.845, 39.32, 244743.0404, 54875.3280},
        {7367, -87.405, 39.43, 243874.5611, 55985.3220},
        {7546, -88.37, 45.87, 115772.8607, 47943.6666},
        {7572, -89.955, 43.395, 181167.4868, 63945.1095},
        {7597, -89.395, 43.465, 169119.3790, 111842.1952},
        {7622, -88.225, 45.025, 157922.4721, 69812.9627},
        {7693, 71.515, 41.01, 2299859.7959, 4556427.3325},
        {7777, 93.24, 10.215, 998904.3974, 996128.9121},
        {7829, 35.505, 48.29, 5300371.0370, 5341553.1101},
        {7992, 12.08, -5.915, 176644.8252, 9345334.6176},
        {8065, -111.005, 31.975, 86107.4624, 213410.4867},
        {8109, -89.49, 46.075, 134331.1087, 50020.9581},
        {8135, -92.52, 45.465, 150596.0671, 89348.7225},
        {8160, -88.03, 43.02, 174878.3386, 89249.7741},
        {8196, -90.94, 43.205, 113600.3250, 54252.4458},
        {8312, -118.05, 43.84, 59167.4635, 37852.7021},
        {8337, -120.06, 42.665, 92413.3888, 101693.8288},
        {8518, -101.72, 39.35, 446855.5384, 205397.3354},
        {8687, 14.995, 46.15, 499613.8860, 5110713.7525},
        {9159, 11.03, -11.635, 394262.0769, 8713626.3049},
        {9273, 16.0, 47.79, -24972.8532, 5294592.1250},
        {9477, 99.0, 3.745, 500000.0000, 413940.9371},
        {9741, -2.75, 56.38, 74996.9270, 136848.8034},
        {9839, 24.595, 48.64, 288576.6698, 5389699.8246},
        {9864, 30.53, 50.4, 302133.0098, 5585438.8225},
        {20016, 93.0, 65.62, 16500000.0000, 7280594.1793},
        {20249, 111.615, -27.515, 560737.8133, 6956360.5451},
        {20539, 49.735, 8.235, 360665.7344, 910514.2367},
        {20925, 147.0, 60.21, 25500000.0000, 6677469.1826},
        {21018, 105.0, 64.56, 500000.0000, 7162283.2038},
        {21208, 22.685, 54.705, 8165233.9108, 6065184.1242},
        {21234, 102.0, 64.94, 34250000.0000, 7204648.9567},
        {21259, 177.0, 66.595, 59250000.0000, 7389188.0315},
        {21324, 72.0, 63.5, 250000.0000, 7044116.7567},
        {21349, 147.0, 60.18, 250000.0000, 6674126.7150},
        {21423, 133.385, 46.71, 23376505.4354, 5176366.5005},
        {22173, -65.995, -38.445, 3500436.4953, 5745072.3901},
        {22213, -105.0, 66.495, 500000.0000, 7375085.9281},
        {22265, -119.25, 56.44, 46256.4012, 6257181.7047},
        {22321, -57.0, 61.28, 500000.0000, 6793975.6716},
        {22416, -87.0, 65.055, 500000.0000, 7214584.2450},
        {22616, -87.0, 65.055, 500000.0000, 7214584.2450},
        {22708, -135.0, 63.74, 500000.0000, 7068042.1709},
        {22994, 27.0, 25.09, 700000.0000, 655904.6599},
        {23838, 118.5, -2.895, 200000.0000, 1179916.7489},
        {23881, 123.005, -6.97, 500552.2903, 9229567.5252},
        {24343, 75.005, 21.765, 500516.8803, 2406627.3859},
        {24720, -62.9, 5.935, 511068.6900, 656027.5645},
        {25831, 3.005, 59.725, 500281.1997, 6620785.7207},
        {26706, -146.995, 64.09, 500243.7839, 7106847.3099},
        {26737, -162.005, 62.53, 213103.0133, 950004.4700},
        {26768, -112.14, 43.37, 154561.5856, 189199.9553},
        {26796, -90.535, 38.295, 149338.6510, 273169.0383},
        {26868, -99.68, 41.5, 526709.5912, 185091.4842},
        {26915, -93.0, 54.805, 500000.0000, 6073092.3660},
        {26945, -117.77, 34.285, 2021176.3034, 587100.3706},
        {26971, -88.15, 39.78, 315705.2787, 345589.8461},
        {26997, -92.6, 38.545, 491282.7336, 300928.8301},
        {27224, 172.245, -43.325, 260887.5047, 729400.7645},
        {28353, 135.005, -24.795, 500505.3825, 7257751.2895},
        {28423, 135.0, 59.39, 23500000.0000, 6586229.6284},
        {29193, -45.0, -14.185, 500000.0000, 8431808.0481},
        {30161, 129.315, 30.85, -17692.0301, -238340.6042},
        {30729, -7.335, 27.79, 664041.2481, 3074805.4303},
        {31468, 12.005, 50.99, 4500351.0210, 5650393.2214},
        {31982, -50.995, -23.57, 500510.2309, 7393379.1080},
        {32008, -116.59, 38.5, 159087.6511, 416091.4235},
        {32037, -101.51, 35.4, 608692.8619, 155306.9696},
        {32081, -53.52, 48.225, 266166.5529, 5342823.3156},
        {32122, -82.66, 41.215, 586582.9888, 171948.9991},
        {32149, -120.655, 46.575, 488119.1906, 138022.6299},
        {32190, -79.5, 52.355, 304800.0000, 5802264.3719},
        {32216, -87.0, 42.0, 500000.0000, 4649774.9880},
        {32242, 69.0, 42.0, 500000.0000, 4649774.9880},
        {32307, -141.0, -40.0, 500000.0000, 5572243.9534},
        {32332, 9.0, -40.0, 500000.0000, 5572243.9534},
        {32357, 159.0, -40.0, 500000.0000, 5572243.9534},
        {32423, -45.0, 42.0, 500000.0000, 4649774.9880},
        {32448, 105.0, 42.0, 500000.0000, 4649774.9880},
        {32513, -105.0, -40.0, 500000.0000, 5572243.9534},
        {32538, 45.0, -40.0, 500000.0000, 5572243.9534},
        {32602, -171.0, 42.0, 500000.0000, 4649776.2248},
        {32628, -15.0, 42.0, 500000.0000, 4649776.2248},
        {32653, 135.0, 42.0, 500000.0000, 4649776.2248},
        {32712, -111.0, -40.0, 500000.0000, 5572242.7813},
        {32737, 39.0, -40.0, 500000.0000, 5572242.7813},
    };
    for (const auto& c : cases) {
        // Name style 0 alone; both styles are compared on the smaller set of points in the test
        // above.
        read_back back(crs(c.code));
        ASSERT_TRUE(back.read && back.projection() != nullptr) << c.code << ": " << back.reader.messages;
        const Vyk::geo2::point3 grid = back.grid(c.longitude, c.latitude);
        EXPECT_NEAR(grid.x, c.x, 1e-3) << c.code;
        EXPECT_NEAR(grid.y, c.y, 1e-3) << c.code;
    }
}

// Every transformation whose method has a keyword gives a TRANSFORM text that
// parses as one tree whose PARAM_MT carries that keyword.
TEST_F(EpsgDatasetWkt, EveryTransformationWithAKeyword)
{
    // Takes deprecated operations too and has no upper limit on the code, so it covers more than
    // the searches for TOWGS84 do. DISTINCT keeps an operation from being written twice.
    statement_rows rows(*manager, "SELECT DISTINCT coord_op_code,coord_op_method_code FROM epsg_coordoperation "
                                  "WHERE coord_op_type='transformation' ORDER BY coord_op_code;");
    int written = 0;
    for (const auto& [code, method] : rows.pairs) {
        const std::string keyword = epsg_manager::method_keyword(method);
        // An empty keyword marks a method that has no PARAM_MT form, and its operations are not
        // expected to give a text.
        if (keyword.empty())
            continue;
        std::string notes;
        const std::string text = manager->transformation_wkt(code, 0, 0, notes, 0);
        // An empty text is a failure, but not a fatal one: the loop goes on, so a single run lists
        // the failing operations with their notes.
        if (text.empty()) {
            // Operations without a usage row have no operation row.
            ADD_FAILURE() << code << " " << notes;
            continue;
        }
        ++written;
        Vyk::geo2::wkt_object tree(text);
        ASSERT_EQ(tree.child_count(), 1U) << code << ": " << text;
        // PARAM_MT lies inside TRANSFORM and not directly under the root, so it is searched for in
        // the tree and not asked for as a child.
        const Vyk::geo2::wkt_object* param_mt = tree.find("PARAM_MT");
        ASSERT_NE(param_mt, nullptr) << code;
        EXPECT_EQ(param_mt->first_value(), keyword) << code;
    }
    // A lower bound, which guards against an empty query or a keyword function that returns
    // nothing.
    EXPECT_GT(written, 1000);
}

// PROJ's WKT1_GDAL text differs from ours only in: AXIS nodes (PROJ writes
// them on projected and vertical CRSs), the degree's code (9122 there, 9102
// here), the DATUM name (PROJ's GDAL aliases, ours as stored), PROJECTION
// (PROJ's name without authority, ours the display name with EPSG's method
// code), "metre" written "meter" here, and the order of the parameters
// (wkt::equal matches children in any order).
TEST_F(EpsgDatasetWkt, BesidePROJ)
{
    struct oracle_case
    {
        code_t code;
        // projinfo -o WKT1_GDAL --single-line EPSG:<code> (PROJ 9.1.1)
        std::string proj;
    };
    const oracle_case cases[] = {
        {4326,
         R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]])"},
        {27700,
         R"(PROJCS["OSGB36 / British National Grid",GEOGCS["OSGB36",DATUM["Ordnance_Survey_of_Great_Britain_1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4277"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","27700"]])"},
        {32631,
         R"(PROJCS["WGS 84 / UTM zone 31N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","32631"]])"},
        {7405,
         R"(COMPD_CS["OSGB36 / British National Grid + ODN height",PROJCS["OSGB36 / British National Grid",GEOGCS["OSGB36",DATUM["Ordnance_Survey_of_Great_Britain_1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4277"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","27700"]],VERT_CS["ODN height",VERT_DATUM["Ordnance Datum Newlyn",2005,AUTHORITY["EPSG","5101"]],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Gravity-related height",UP],AUTHORITY["EPSG","5701"]],AUTHORITY["EPSG","7405"]])"},
    };
    for (const auto& c : cases) {
        // A working copy, because the cases are const. The known differences are evened out in
        // this text before it is parsed.
        std::string proj = c.proj;
        const auto replace_all = [&proj](const std::string& from, const std::string& to) {
            // The search resumes behind the text just inserted, so a replacement that contained
            // its own search string would not be replaced again without end.
            for (std::size_t at = proj.find(from); at != std::string::npos; at = proj.find(from, at + to.size()))
                proj.replace(at, from.size(), to);
        };
        // Applied to each occurrence in the text. The authority name is part of the search string,
        // so a bare number elsewhere is not touched.
        replace_all(R"("EPSG","9122")", R"("EPSG","9102")");
        replace_all(R"(DATUM["WGS_1984")", R"(DATUM["World Geodetic System 1984 ensemble")");
        replace_all(R"(DATUM["Ordnance_Survey_of_Great_Britain_1936")",
                    R"(DATUM["Ordnance Survey of Great Britain 1936")");
        // The search string includes the closing bracket because the authority node has to be
        // placed inside PROJECTION, before that bracket.
        replace_all(R"(PROJECTION["Transverse_Mercator"])",
                    R"(PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]])");
        replace_all(R"(UNIT["metre")", R"(UNIT["meter")");
        Vyk::geo2::wkt_object theirs(proj);
        Vyk::geo2::wkt_object ours(crs(c.code));
        // Axes are removed from both trees, since our compound text has them on its vertical CRS
        // too. This test therefore says nothing about axes; the exact texts in the tests above do.
        theirs.remove_all("AXIS");
        ours.remove_all("AXIS");
        // Our parameters are in alphabetical order and PROJ's begin with latitude_of_origin, so a
        // comparison of strings would fail here. Both texts are printed on failure, after the
        // replacements and without their axes.
        EXPECT_TRUE(Vyk::geo2::wkt::equal(ours, theirs, true))
            << c.code << "\nours:   " << ours.to_string(false) << "\ntheirs: " << theirs.to_string(false);
    }
}

} // namespace epsg_wkt_dataset_test
