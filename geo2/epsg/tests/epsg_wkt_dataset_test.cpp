// The WKT builders on the dataset generated from proj.db (VYK_EPSG_DATASET):
// texts of real codes pinned where they matter, TOWGS84 clauses checked
// against PROJ's (values frozen below with the commands that gave them).
// Runs with --gtest_filter='EpsgDataset*'.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/wkt/wkt_object.h"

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
    const char* path = std::getenv("VYK_EPSG_DATASET");
    if (path == nullptr || !std::filesystem::is_regular_file(path))
        throw std::runtime_error(std::string("no generated EPSG dataset at '") + (path ? path : "") +
                                 "': install proj-data (tools/install-deps), configure again and build");
    return path;
}

// The rows of a two-column integer query, read at once.
struct statement_rows
{
    statement_rows(epsg_manager& manager, const char* sql)
    {
        statement rows(manager, sql);
        while (rows.step())
            pairs.emplace_back(rows.code(0), rows.code(1));
    }
    std::vector<std::pair<code_t, code_t>> pairs;
};

class EpsgDatasetWkt : public ::testing::Test
{
protected:
    // In SetUp: without the dataset each test fails, none is skipped.
    void SetUp() override
    {
        static epsg_manager* shared = nullptr;
        if (!shared)
            shared = new epsg_manager(generated_dataset());
        manager = shared;
        messages.clear();
    }
    std::string crs(code_t code, bool with_towgs84 = false, std::int32_t names = 0)
    {
        return manager->crs_wkt(code, with_towgs84, names, messages);
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    epsg_manager* manager = nullptr;
    std::string messages;
};

const std::string wgs84_geogcs =
    R"(GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]])";

const std::string osgb36_geogcs =
    R"(GEOGCS["OSGB36",DATUM["Ordnance Survey of Great Britain 1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4277"]])";

const std::string british_national_grid =
    R"(PROJCS["OSGB36 / British National Grid",)" + osgb36_geogcs +
    R"(,PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["central_meridian",-2],PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],PARAMETER["latitude_of_origin",49],PARAMETER["scale_factor",0.9996012717],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","27700"]])";

TEST_F(EpsgDatasetWkt, GeographicTexts)
{
    EXPECT_EQ(crs(4326), wgs84_geogcs);
    EXPECT_EQ(messages, "");
    EXPECT_EQ(crs(4326, true), wgs84_geogcs);
    EXPECT_EQ(messages, "No TOWGS84 found. ");
    EXPECT_TRUE(has(
        crs(4979),
        R"(PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],AXIS["Geodetic latitude",NORTH],AXIS["Geodetic longitude",EAST],AXIS["Ellipsoidal height",UP],UNIT["degree",)"));
    const std::string geocentric = crs(4978);
    EXPECT_TRUE(has(
        geocentric,
        R"(AXIS["Geocentric X",GEOCENTRICX],AXIS["Geocentric Y",GEOCENTRICY],AXIS["Geocentric Z",GEOCENTRICZ],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","4978"]])"))
        << geocentric;
}

TEST_F(EpsgDatasetWkt, ProjectedAndCompoundTexts)
{
    EXPECT_EQ(crs(27700), british_national_grid);
    EXPECT_TRUE(has(crs(27700, false, 1), R"(PROJECTION["Transverse_Mercator",AUTHORITY["EPSG","9807"]])"));
    const std::string compound = crs(7405);
    EXPECT_EQ(
        compound,
        R"(COMPD_CS["OSGB36 / British National Grid + ODN height",)" + british_national_grid +
            R"(,VERT_CS["ODN height",VERT_DATUM["Ordnance Datum Newlyn",2005,AUTHORITY["EPSG","5101"]],AXIS["Gravity-related height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5701"]],AUTHORITY["EPSG","7405"]])");
    // The scope of Lowest Astronomical Tide begins "Hydrography".
    EXPECT_EQ(
        crs(5861),
        R"(VERT_CS["LAT depth",VERT_DATUM["Lowest Astronomical Tide",2006,AUTHORITY["EPSG","1080"]],AXIS["Depth",DOWN],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5861"]])");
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
    EXPECT_TRUE(has(paris, R"w(TOWGS84[-168,-60,320,0,0,0,0],SPHEROID["Clarke 1880 (IGN)",)w")) << paris;
    EXPECT_TRUE(has(paris, R"(PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]])")) << paris;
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
    const auto candidates = manager->projected_crs_candidates(4326, {9807, 9824, 1111});
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), crs_candidate{32631, 16031}), candidates.end());
    for (const auto& [code, conversion] : candidates)
        EXPECT_LT(code, 32767);
}

const std::string position_vector_1314 =
    R"(PARAM_MT["position_vector",PARAMETER["dx",446.448],PARAMETER["dy",-125.157],PARAMETER["dz",542.06],PARAMETER["ex",0.15],PARAMETER["ey",0.247],PARAMETER["ez",0.842],PARAMETER["ppm",-20.489],PARAMETER["transformation_accuracy",2],AUTHORITY["EPSG","9606"]],AUTHORITY["EPSG","1314"]])";

TEST_F(EpsgDatasetWkt, TransformationTexts)
{
    const std::string forward = manager->transformation_wkt(1314, 0, 0, messages, 0);
    EXPECT_EQ(forward.rfind(R"w(TRANSFORM["OSGB36 to WGS 84 (6)",GEOGCS["OSGB36",)w", 0), 0U) << forward;
    EXPECT_EQ(forward.substr(forward.size() - position_vector_1314.size()), position_vector_1314);

    const std::string reverse = manager->transformation_wkt(-1314, 0, 0, messages, 0);
    EXPECT_EQ(reverse.rfind(R"w(TRANSFORM["OSGB36 to WGS 84 (6)",GEOGCS["WGS 84",)w", 0), 0U) << reverse;
    EXPECT_TRUE(has(
        reverse,
        R"(PARAM_MT["position_vector",PARAMETER["dx",-446.448],PARAMETER["dy",125.157],PARAMETER["dz",-542.06],PARAMETER["ex",-0.15],PARAMETER["ey",-0.247],PARAMETER["ez",-0.842],PARAMETER["ppm",20.489],)"))
        << reverse;

    // Rotations of 3904 are stored in microradians: 0.0276 µrad in arc-seconds.
    Vyk::geo2::wkt_object ed50(manager->transformation_wkt(3904, 0, 0, messages, 0));
    const Vyk::geo2::wkt_object* ex = ed50.find_named("PARAMETER", "ex");
    ASSERT_NE(ex, nullptr);
    EXPECT_NEAR(ex->value_as_double(1), 0.0056929086524, 1e-12);

    EXPECT_TRUE(has(manager->transformation_wkt(1313, 0, 0, messages, 0),
                    R"(PARAM_MT["ntv2",PARAMETER["latitude_and_longitude_difference_file","NTv2_0.gsb"],)"));
    EXPECT_TRUE(has(
        manager->transformation_wkt(1241, 0, 0, messages, 0),
        R"(PARAM_MT["nadcon",PARAMETER["latitude_difference_file","conus.las"],PARAMETER["longitude_difference_file","conus.los"],)"));
    // Style 1: the file name is a PARAMETER name with the value 0.
    const std::string style1 = manager->transformation_wkt(1313, 1, 0, messages, 0);
    EXPECT_EQ(style1.rfind("GEOGTRAN[", 0), 0U);
    EXPECT_TRUE(has(style1, R"(METHOD["ntv2"],PARAMETER["NTv2_0.gsb",0],AUTHORITY["EPSG","1313"]])")) << style1;

    // A geocentric-domain operation (method 1033): the negative code gives the same text.
    const std::string geocentric = manager->transformation_wkt(4590, 0, 0, messages, 0);
    EXPECT_TRUE(has(geocentric, R"(PARAM_MT["position_vector",)"));
    EXPECT_EQ(manager->transformation_wkt(-4590, 0, 0, messages, 0), geocentric);

    // With rotated_crs 4275 the NTF operation 1193 is written from NTF (Paris).
    const std::string rotated = manager->transformation_wkt(1193, 0, 0, messages, 4275);
    EXPECT_EQ(rotated.rfind(R"w(TRANSFORM["NTF to WGS 84 (1)",GEOGCS["NTF (Paris)",)w", 0), 0U) << rotated;
    EXPECT_EQ(messages, "");
}

TEST_F(EpsgDatasetWkt, OperationTexts)
{
    const std::string nap = manager->operation_wkt(7001, 0, false, 0, messages);
    EXPECT_EQ(
        nap.rfind(
            R"(TRANSFORM["ETRS89_to_NAP_height_1",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","naptrans2008.gtx"],PARAMETER["file_format","GTX"],PARAMETER["interpolation_method","spline"],PARAMETER["transformation_accuracy",0.01],AUTHORITY["EPSG","9665"]],GEOGCS["ETRS89",)",
            0),
        0U)
        << nap;
    EXPECT_TRUE(has(nap, R"(AUTHORITY["EPSG","4937"]],VERT_CS["NAP height",)"));
    EXPECT_TRUE(has(nap, R"(AUTHORITY["EPSG","5709"]],AUTHORITY["EPSG","7001"]])"));
    EXPECT_EQ(messages, "No parameters. ");

    messages.clear();
    const std::string flat = manager->operation_wkt(7001, 0, true, 0, messages);
    EXPECT_TRUE(
        has(flat, R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4258"]],VERT_CS)"));
    messages.clear();
    EXPECT_EQ(manager->operation_wkt(-7001, 0, false, 0, messages), nap);
    EXPECT_EQ(messages, "Not Reversible. Original order used. No parameters. ");

    messages.clear();
    const std::string egm = manager->operation_wkt(10084, 0, false, 0, messages);
    EXPECT_TRUE(has(egm, R"(PARAMETER["geoid_model_file","WW15MGH.GRD"],PARAMETER["transformation_accuracy",1],)"))
        << egm;
    EXPECT_EQ(messages, "File format unknown. No parameters. ");

    messages.clear();
    const std::string offset = manager->operation_wkt(-4441, 0, false, 0, messages);
    EXPECT_TRUE(has(offset, R"(PARAM_MT["Fixed_Height_Offset",PARAMETER["vertical_offset",-0.06],)")) << offset;
    EXPECT_TRUE(has(offset, R"(AUTHORITY["EPSG","9616"]],VERT_CS["One Tree Point 1964 height",)")) << offset;
    // 15.55 ft written in metres.
    EXPECT_TRUE(has(manager->operation_wkt(5453, 0, false, 0, messages), R"(PARAMETER["vertical_offset",4.73964],)"));
    EXPECT_EQ(messages, "");
}

TEST_F(EpsgDatasetWkt, NullShifts)
{
    const std::string tail =
        R"(PARAM_MT[geocentric_translation,PARAMETER["dx",0],PARAMETER["dy",0],PARAMETER["dz",0],PARAMETER["transformation_accuracy",0],AUTHORITY["EPSG","9603"]]])";
    const std::string style0 = manager->geogtran_wkt(0, 4269, 4326, 0, messages);
    EXPECT_EQ(style0.rfind(R"(TRANSFORM["NAD83_TO_WGS_84",GEOGCS["NAD83",)", 0), 0U) << style0;
    EXPECT_EQ(style0.substr(style0.size() - tail.size()), tail);
    const std::string style1 = manager->geogtran_wkt(1, 4269, 4326, 0, messages);
    EXPECT_EQ(style1.rfind(R"(GEOGTRAN["NAD83_TO_WGS_84",)", 0), 0U);
    EXPECT_TRUE(has(
        style1,
        R"(AUTHORITY["EPSG","4326"]],METHOD["Geocentric_Translation"],PARAMETER["X_Axis_Translation",0],PARAMETER["Y_Axis_Translation",0],PARAMETER["Z_Axis_Translation",0]])"));
    EXPECT_FALSE(has(style1, R"(AUTHORITY["EPSG","9603"])"));
    EXPECT_EQ(manager->geogtran_wkt(0, 4326, 4326, 0, messages), "");
    EXPECT_EQ(manager->crs_name(4326), "WGS 84");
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
    statement stored(*manager, "SELECT DISTINCT o.source_crs_code,o.coord_op_method_code FROM epsg_coordoperation o "
                               "JOIN epsg_coordoperationparamvalue v ON v.coord_op_code=o.coord_op_code "
                               "WHERE o.target_crs_code=4326 AND o.coord_op_type='transformation' AND ("
                               "o.coord_op_method_code IN (1032,1038) OR "
                               "(v.parameter_code BETWEEN 8605 AND 8607 AND v.uom_code<>9001) OR "
                               "(v.parameter_code BETWEEN 8608 AND 8610 AND v.uom_code<>9104) OR "
                               "(v.parameter_code=8611 AND v.uom_code<>9202));");
    while (stored.step()) {
        if (has_method(towgs84_methods, stored.code(1)))
            sources.insert(stored.code(0));
    }
    statement_rows rows(*manager, "SELECT coord_ref_sys_code,coord_ref_sys_code FROM epsg_coordinatereferencesystem "
                                  "WHERE coord_ref_sys_kind='geographic 2D' AND coord_ref_sys_code<32767;");
    std::vector<code_t> converted;
    int chosen = 0;
    for (const auto& [code, same] : rows.pairs) {
        const auto rotation = manager->rotation_targets().find(code);
        const code_t source = rotation != manager->rotation_targets().end() ? rotation->second : code;
        if (sources.count(source) == 0)
            continue;
        const code_t operation = manager->find_operation(source, 4326, 0, 2);
        if (operation == 0)
            continue;
        ++chosen;
        std::string name;
        const code_t method = manager->method_of_operation(operation, name);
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
        if (stored_otherwise)
            converted.push_back(code);
    }
    EXPECT_GT(chosen, 8);
    EXPECT_EQ(converted, (std::vector<code_t>{4149, 4231, 4289, 4617, 4660, 4801, 5451, 9333}));
    // Operation 9383 stores its rotations in milliarc-seconds. PROJ 9.1.1:
    // projinfo -o WKT1_GDAL --single-line --boundcrs-to-wgs84 EPSG:9333
    //   -> TOWGS84[0,0,0,-0.008393,0.000749,-0.010276,0]
    EXPECT_EQ(manager->towgs84(9333, 0, messages), "TOWGS84[0,0,0,-0.008393,0.000749,-0.010276,0]");
    // Operation 1753 (Coordinate Frame) stores them in centesimal seconds:
    // 2.484 cc is 0.80482 arc-seconds, negated for the position-vector form.
    EXPECT_EQ(manager->towgs84(4149, 0, messages),
              "TOWGS84[660.077,13.551,369.344,-0.804816,-0.577692,-0.952236,5.66]");
}

// Every live projected CRS below 32767 on a method with a PROJECTION name
// gives a text that parses as one PROJCS with its PROJECTION, in both name
// styles.
TEST_F(EpsgDatasetWkt, EveryProjectedCrsOnASupportedMethod)
{
    statement_rows rows(*manager, "SELECT coord_ref_sys_code,projection_conv_code FROM epsg_coordinatereferencesystem "
                                  "WHERE coord_ref_sys_kind='projected' AND deprecated=0 AND coord_ref_sys_code<32767 "
                                  "ORDER BY coord_ref_sys_code;");
    int written = 0;
    for (const auto& [code, conversion] : rows.pairs) {
        const auto method = manager->conversion_methods().find(conversion);
        if (method == manager->conversion_methods().end() ||
            !has_method(get_supported_projection_methods(), method->second))
            continue;
        ++written;
        for (const std::int32_t names : {0, 1}) {
            std::string notes;
            const std::string text = manager->crs_wkt(code, false, names, notes);
            ASSERT_FALSE(text.empty()) << code << " " << notes;
            Vyk::geo2::wkt_object tree(text);
            ASSERT_EQ(tree.child_count(), 1U) << code << ": " << text;
            const Vyk::geo2::wkt_object* projcs = tree.child("PROJCS");
            ASSERT_NE(projcs, nullptr) << code;
            EXPECT_NE(projcs->child("GEOGCS"), nullptr) << code;
            EXPECT_NE(projcs->child("PROJECTION"), nullptr) << code << ": " << text;
        }
    }
    // v10.076 as PROJ 9.1.1 ships it.
    EXPECT_EQ(written, 5082);
}

// Every transformation whose method has a keyword gives a TRANSFORM text that
// parses as one tree whose PARAM_MT carries that keyword.
TEST_F(EpsgDatasetWkt, EveryTransformationWithAKeyword)
{
    statement_rows rows(*manager, "SELECT DISTINCT coord_op_code,coord_op_method_code FROM epsg_coordoperation "
                                  "WHERE coord_op_type='transformation' ORDER BY coord_op_code;");
    int written = 0;
    for (const auto& [code, method] : rows.pairs) {
        const std::string keyword = epsg_manager::method_keyword(method);
        if (keyword.empty())
            continue;
        std::string notes;
        const std::string text = manager->transformation_wkt(code, 0, 0, notes, 0);
        if (text.empty()) {
            // Operations without a usage row have no operation row.
            ADD_FAILURE() << code << " " << notes;
            continue;
        }
        ++written;
        Vyk::geo2::wkt_object tree(text);
        ASSERT_EQ(tree.child_count(), 1U) << code << ": " << text;
        const Vyk::geo2::wkt_object* param_mt = tree.find("PARAM_MT");
        ASSERT_NE(param_mt, nullptr) << code;
        EXPECT_EQ(param_mt->first_value(), keyword) << code;
    }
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
        std::string proj = c.proj;
        const auto replace_all = [&proj](const std::string& from, const std::string& to) {
            for (std::size_t at = proj.find(from); at != std::string::npos; at = proj.find(from, at + to.size()))
                proj.replace(at, from.size(), to);
        };
        replace_all(R"("EPSG","9122")", R"("EPSG","9102")");
        replace_all(R"(DATUM["WGS_1984")", R"(DATUM["World Geodetic System 1984 ensemble")");
        replace_all(R"(DATUM["Ordnance_Survey_of_Great_Britain_1936")",
                    R"(DATUM["Ordnance Survey of Great Britain 1936")");
        replace_all(R"(PROJECTION["Transverse_Mercator"])",
                    R"(PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]])");
        replace_all(R"(UNIT["metre")", R"(UNIT["meter")");
        Vyk::geo2::wkt_object theirs(proj);
        Vyk::geo2::wkt_object ours(crs(c.code));
        theirs.remove_all("AXIS");
        ours.remove_all("AXIS");
        EXPECT_TRUE(Vyk::geo2::wkt::equal(ours, theirs, true))
            << c.code << "\nours:   " << ours.to_string(false) << "\ntheirs: " << theirs.to_string(false);
    }
}

} // namespace epsg_wkt_dataset_test
