// Projection names, the operation search and the code queries on the fixture
// dataset, with search rows of its own where real data lacks a case.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/epsg/tests/epsg_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

namespace epsg_parts_fixture_test {

using namespace Vyk::geo2::epsg_db;

class EpsgProjectionNames : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
};

TEST_F(EpsgProjectionNames, TableNamesAndFallback)
{
    const std::pair<code_t, const char*> cases[] = {
        {9807, "Transverse_Mercator"},
        {1044, "Mercator_Variant_C"},
        {1108, "Mercator_Variant_C"},
        {1024, "Popular_Visualisation_Pseudo_Mercator"},
        {9842, "Equidistant_Cylindrical"},
        // Not in the table: the cached method name as a title-case identifier.
        {9601, "Longitude_Rotation"},
        {9603, "Geocentric_Translations_Geog2d_Domain"},
        // In the table's range, not listed, and not cached.
        {1025, ""},
        {9816, ""},
        // Refused (zoned grid, Laborde): no name, so no text names them.
        {9824, ""},
        {9813, ""},
        {0, ""},
        {123456, ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(manager->projection_name(code), name) << code;
}

TEST_F(EpsgProjectionNames, DisplayNames)
{
    const std::pair<code_t, const char*> cases[] = {
        {9812, "Hotine Oblique Mercator"},
        {9814, "Swiss Oblique Cylindrical"},
        {9810, "Polar Stereographic Variant A"},
        {9829, "Polar Stereographic Variant B"},
        {9830, "Polar Stereographic Variant C"},
        {9813, ""},
        {9601, "Longitude Rotation"},
        {123456, ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(manager->projection_display_name(code), name) << code;
}

TEST_F(EpsgProjectionNames, ParameterKeywords)
{
    const std::pair<code_t, const char*> cases[] = {
        {1038, "scale_factor"},      {8801, "latitude_of_origin"}, {8833, "central_meridian"},
        {8820, ""},                  {1037, ""},                   {8834, ""},
        {8831, "zone_width"},        {8818, "pseudo_standard_parallel_1"},
    };
    for (const auto& [code, keyword] : cases)
        EXPECT_EQ(epsg_manager::projection_parameter_keyword(code), keyword) << code;
}

TEST_F(EpsgProjectionNames, ParameterNamesFromTheCaches)
{
    EXPECT_EQ(manager->parameter_name(8605), "X-axis translation");
    EXPECT_EQ(manager->parameter_identifier(8605), "X_Axis_Translation");
    EXPECT_EQ(manager->library_parameter_name(8605), "dx");
    EXPECT_EQ(manager->library_parameter_name(1040), "rate_dx");
    // Not in the keyword map: the identifier lower-cased.
    EXPECT_EQ(manager->library_parameter_name(8806), "false_easting");
    EXPECT_EQ(manager->translate_parameter_name("Some_Unknown_NAME"), "some_unknown_name");
    EXPECT_EQ(manager->parameter_name(424242), "");
    EXPECT_EQ(manager->parameter_identifier(424242), "");
    EXPECT_EQ(manager->parameter_names().count(424242), 0U);
}

TEST(EpsgMethodSets, SizesAndMembers)
{
    EXPECT_EQ(get_supported_projection_methods().size(), 34U);
    EXPECT_EQ(get_excluded_projection_methods().size(), 24U);
    EXPECT_TRUE(has_method(get_supported_projection_methods(), 9807));
    EXPECT_TRUE(has_method(get_excluded_projection_methods(), 9840));
    EXPECT_TRUE(has_method(get_datum_transformation_methods_with_grids(), 9615));
    EXPECT_FALSE(has_method(get_datum_transformation_methods_with_grids(), 1035));
    EXPECT_TRUE(has_method(towgs84_methods, 1035));
    // Every method with a PROJECTION name is supported, and no supported one is excluded.
    epsg_manager none("");
    for (const auto code : get_supported_projection_methods()) {
        EXPECT_FALSE(none.projection_name(code).empty()) << code;
        EXPECT_FALSE(has_method(get_excluded_projection_methods(), code)) << code;
    }
}

// The fixture with search rows: operations between codes 990301 and up that
// no CRS row needs, each with a usage.
const char* const search_rows = R"(
INSERT INTO epsg_extent (extent_code, extent_name, bbox_south_bound_lat, bbox_north_bound_lat, bbox_west_bound_lon, bbox_east_bound_lon) VALUES
    (990311, 'Fixture box over 60 % of the box west of the shared edge', 0.0, 10.0, 0.0, 6.0),
    (990312, 'Fixture box over 30 % of the box west of the shared edge, east of its centre', 0.0, 10.0, 7.0, 10.0),
    (990313, 'Fixture box over 20 % of the box west of the shared edge, round its centre', 0.0, 10.0, 4.0, 6.0);
INSERT INTO epsg_coordoperation (coord_op_code, coord_op_name, coord_op_type, source_crs_code, target_crs_code, coord_op_accuracy, coord_op_method_code, deprecated) VALUES
    (990401, 'Fixture accuracy 5', 'transformation', 990301, 990302, 5.0, 9603, 0),
    (990402, 'Fixture accuracy 2', 'transformation', 990301, 990302, 2.0, 9606, 0),
    (990403, 'Fixture best accuracy, method of no type', 'transformation', 990301, 990302, 0.1, 9807, 0),
    (990404, 'Fixture NTv2 accuracy 1', 'transformation', 990301, 990302, 1.0, 9615, 0),
    (990411, 'Fixture without accuracy', 'transformation', 990303, 990304, NULL, 9603, 0),
    (990412, 'Fixture accuracy 500', 'transformation', 990303, 990304, 500.0, 9603, 0),
    (990421, 'Fixture deprecated accuracy 3', 'transformation', 990305, 990306, 3.0, 9603, 1),
    (990422, 'Fixture live accuracy 3', 'transformation', 990305, 990306, 3.0, 9603, 0),
    (990441, 'Fixture deprecated accuracy 1', 'transformation', 990309, 990310, 1.0, 9603, 1),
    (990442, 'Fixture live accuracy 2', 'transformation', 990309, 990310, 2.0, 9603, 0),
    (990443, 'Fixture reversed direction', 'transformation', 990310, 990309, 0.5, 9603, 0),
    (990444, 'Fixture deprecated, whole area', 'transformation', 990317, 990318, 1.0, 9603, 1),
    (990445, 'Fixture live, 60 % of the area', 'transformation', 990317, 990318, 5.0, 9603, 0),
    (990446, 'Fixture deprecated, the only one', 'transformation', 990319, 990320, 1.0, 9603, 1),
    (990451, 'Fixture from NTF', 'transformation', 4275, 990312, 1.0, 9603, 0),
    (990461, 'Fixture covering 60 %', 'transformation', 990313, 990314, 1.0, 9603, 0),
    (990471, 'Fixture conversion', 'conversion', 990315, 990316, 1.0, 9603, 0),
    (990481, 'Fixture accuracy 1, beside the centre', 'transformation', 990321, 990322, 1.0, 9603, 0),
    (990482, 'Fixture accuracy 5, round the centre', 'transformation', 990321, 990322, 5.0, 9603, 0),
    (990483, 'Fixture deprecated, round the centre', 'transformation', 990323, 990324, 1.0, 9603, 1),
    (990484, 'Fixture live, beside the centre', 'transformation', 990323, 990324, 1.0, 9603, 0);
INSERT INTO epsg_usage (usage_code, object_table_name, object_code, extent_code, scope_code) VALUES
    (990501, 'epsg_coordoperation', 990401, 1262, 1027),
    (990502, 'epsg_coordoperation', 990402, 1262, 1027),
    (990503, 'epsg_coordoperation', 990403, 1262, 1027),
    (990504, 'epsg_coordoperation', 990404, 1262, 1027),
    (990511, 'epsg_coordoperation', 990411, 990103, 1027),
    (990512, 'epsg_coordoperation', 990412, 1262, 1027),
    (990521, 'epsg_coordoperation', 990421, 1262, 1027),
    (990522, 'epsg_coordoperation', 990422, 1262, 1027),
    (990541, 'epsg_coordoperation', 990441, 1262, 1027),
    (990542, 'epsg_coordoperation', 990442, 1262, 1027),
    (990543, 'epsg_coordoperation', 990443, 1262, 1027),
    (990544, 'epsg_coordoperation', 990444, 990103, 1027),
    (990545, 'epsg_coordoperation', 990445, 990311, 1027),
    (990546, 'epsg_coordoperation', 990446, 1262, 1027),
    (990551, 'epsg_coordoperation', 990451, 1262, 1027),
    (990561, 'epsg_coordoperation', 990461, 990311, 1027),
    (990571, 'epsg_coordoperation', 990471, 1262, 1027),
    (990581, 'epsg_coordoperation', 990481, 990312, 1027),
    (990582, 'epsg_coordoperation', 990482, 990313, 1027),
    (990583, 'epsg_coordoperation', 990483, 990313, 1027),
    (990584, 'epsg_coordoperation', 990484, 990312, 1027);
)";

const std::string& search_dataset()
{
    static const epsg_test::temp_folder folder;
    static const std::string path = [] {
        std::ifstream fixture(epsg_test::fixture_script(), std::ios::binary);
        std::string script((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
        script += search_rows;
        const std::string script_path = folder.file("search.sql");
        epsg_test::write_file(script_path, script);
        const std::string file = folder.file("EPSGGeodeticDatasetV10.sqlite3");
        epsg_test::build_dataset(file, script_path);
        return file;
    }();
    return path;
}

class EpsgOperationSearch : public epsg_test::shared_manager_test<search_dataset>
{
};

TEST_F(EpsgOperationSearch, LowestAccuracyOfTheTypeWins)
{
    // 990403 has the best accuracy, but its method is no datum shift.
    EXPECT_EQ(manager->query_operation(990301, 990302, 0, 0, 1.0), 990402);
    EXPECT_EQ(manager->query_operation(990301, 990302, 0, 2, 1.0), 990402);
    EXPECT_EQ(manager->query_operation(990301, 990302, 0, 7, 1.0), 990402); // any other type as 0
    // Under type 1 the NTv2 row takes part and wins.
    EXPECT_EQ(manager->query_operation(990301, 990302, 0, 1, 1.0), 990404);
    EXPECT_EQ(manager->last_error(), "");
}

TEST_F(EpsgOperationSearch, NoAccuracyScores999UnlessItsExtentIsTheOneAskedFor)
{
    EXPECT_EQ(manager->find_operation(990303, 990304, 0, 0), 990412);
    // Extent 990103 is 990411's own: it scores 0 and beats accuracy 500.
    EXPECT_EQ(manager->find_operation(990303, 990304, 990103, 0), 990411);
}

TEST_F(EpsgOperationSearch, DeprecatedRows)
{
    // Equal scores: the live row wins, whichever the engine returns first.
    EXPECT_EQ(manager->find_operation(990305, 990306, 0, 0), 990422);
    // A live row beats a deprecated one of better accuracy (BD72 to WGS 84
    // took a deprecated TOWGS84 that put heights 16 m off).
    EXPECT_EQ(manager->find_operation(990309, 990310, 0, 0), 990442);
    EXPECT_EQ(manager->query_operation(990309, 990310, 0, 0, 1.0), 990442);
    // ...also when only a later, lower coverage pass finds the live one.
    EXPECT_EQ(manager->query_operation(990317, 990318, 990103, 0, 1.0), 990444);
    EXPECT_EQ(manager->find_operation(990317, 990318, 990103, 0), 990445);
    // Without a live one the deprecated row still answers.
    EXPECT_EQ(manager->find_operation(990319, 990320, 0, 0), 990446);
}

TEST_F(EpsgOperationSearch, TheSearchIsDirected)
{
    EXPECT_EQ(manager->find_operation(990310, 990309, 0, 0), 990443);
    EXPECT_EQ(manager->find_operation(990302, 990301, 0, 1), 0);
    // Conversions never answer.
    EXPECT_EQ(manager->find_operation(990315, 990316, 0, 0), 0);
}

TEST_F(EpsgOperationSearch, AnySourceOrAnyTarget)
{
    EXPECT_EQ(manager->find_operation(0, 990302, 0, 0), 990402);
    EXPECT_EQ(manager->find_operation(990301, 0, 0, 1), 990404);
    // NTF (Paris) reaches the operations of NTF through its longitude rotation.
    EXPECT_EQ(manager->find_operation(4807, 0, 0, 0), 990451);
    EXPECT_EQ(manager->find_operation(4807, 990312, 0, 0), 990451);
    EXPECT_EQ(manager->find_operation(4275, 0, 0, 0), 990451);
}

TEST_F(EpsgOperationSearch, CoverageThresholds)
{
    // 990461 covers 60 % of 990103.
    EXPECT_EQ(manager->query_operation(990313, 990314, 990103, 0, 1.0), 0);
    EXPECT_EQ(manager->query_operation(990313, 990314, 990103, 0, 0.75), 0);
    EXPECT_EQ(manager->query_operation(990313, 990314, 990103, 0, 0.25), 990461);
    EXPECT_EQ(manager->find_operation(990313, 990314, 990103, 0), 990461);
    // An extent the cache does not hold: coverage 0, found in the last pass only.
    EXPECT_EQ(manager->query_operation(990313, 990314, 424242, 0, 0.25), 0);
    EXPECT_EQ(manager->find_operation(990313, 990314, 424242, 0), 990461);
}

// A shift made for one side of the area of interest is no shift for its
// middle: where a live operation holds the centre, the ladder runs on those
// that hold it.
TEST_F(EpsgOperationSearch, AnOperationHoldingTheCentreComesFirst)
{
    // 990481 covers 30 % of 990103 east of its centre (5, 5), 990482 20 % round it.
    EXPECT_EQ(manager->query_operation(990321, 990322, 990103, 0, 0.25), 990481);
    EXPECT_EQ(manager->find_operation(990321, 990322, 990103, 0), 990482);
    // Without an area of interest the best accuracy wins.
    EXPECT_EQ(manager->find_operation(990321, 990322, 0, 0), 990481);
    // A deprecated operation round the centre changes nothing.
    EXPECT_EQ(manager->find_operation(990323, 990324, 990103, 0), 990484);
}

TEST_F(EpsgOperationSearch, BothCodesZeroRunNothing)
{
    epsg_manager closed("");
    EXPECT_EQ(closed.find_operation(0, 0, 0, 0), 0);
    EXPECT_EQ(closed.last_error(), ""); // no statement was prepared
    EXPECT_EQ(closed.query_operation(4807, 4275, 0, 0, -1.0), 0);
    EXPECT_NE(closed.last_error(), ""); // a statement without a connection fails
}

class EpsgCodeQueries : public EpsgProjectionNames
{};

TEST_F(EpsgCodeQueries, VersionAndKinds)
{
    std::string text = "untouched";
    EXPECT_DOUBLE_EQ(manager->dataset_version(text), 10.076);
    EXPECT_EQ(text, "EPSG Geodetic Dataset v10.076, Release Date: 2022-08-31");
    EXPECT_EQ(manager->crs_kind(4979), "geographic 3D");
    EXPECT_EQ(manager->crs_kind(424242), "");
    EXPECT_EQ(manager->name(27700), "OSGB36 / British National Grid");
    EXPECT_EQ(manager->name(424242), "");

    epsg_manager closed("");
    text = "untouched";
    EXPECT_EQ(closed.dataset_version(text), 0.0);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(closed.vertical_crs_code(5103, 9001, true), 0);
    EXPECT_EQ(closed.crs_kind(4326), "");
}

TEST_F(EpsgCodeQueries, CodeFromName)
{
    EXPECT_EQ(manager->code_from_name("31N", 4326, "UTM", ""), 32631);
    EXPECT_EQ(manager->code_from_name("31n", 4230, "utm", "m"), 23031);
    EXPECT_EQ(manager->code_from_name("31N", 4326, "", ""), 0);
    EXPECT_EQ(manager->code_from_name("31N", 424242, "UTM", ""), 0);
}

TEST_F(EpsgCodeQueries, DatumsOfCrss)
{
    EXPECT_EQ(manager->datum_code_of_crs(4277), 6277);
    EXPECT_EQ(manager->datum_code_of_crs(27700), 6277); // through its base
    EXPECT_EQ(manager->datum_code_of_crs(7405), 6277);  // through the base of its horizontal CRS
    EXPECT_EQ(manager->datum_code_of_crs(0), 0);
    EXPECT_EQ(manager->geographic_2d_crs_of_datum(6277), 4277);
    EXPECT_EQ(manager->datum_ellipsoid_code(6277), 7001);
    EXPECT_EQ(manager->datum_ellipsoid_code(424242), 0);
    EXPECT_EQ(manager->vertical_crs_code(5103, 9003, true), 6360);
    EXPECT_EQ(manager->vertical_crs_code(5103, 9001, true), 5703);
}

TEST_F(EpsgCodeQueries, ConversionsAndMethods)
{
    std::string name = "unchanged";
    EXPECT_EQ(manager->projection_conversion_of_crs(4326, name), 0);
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(manager->projection_conversion_of_crs(27700, name), 19916);
    EXPECT_EQ(name, "British National Grid");
    EXPECT_EQ(manager->projection_method_of_crs(27700, name), 9807);
    EXPECT_EQ(name, "Transverse Mercator");
    EXPECT_EQ(manager->method_of_operation(1763, name), 9601);
    EXPECT_EQ(name, "Longitude rotation");
}

TEST_F(EpsgCodeQueries, BuildSelect)
{
    const std::string crs = "epsg_coordinatereferencesystem";
    EXPECT_EQ(manager->build_select("coord_ref_sys_code", 27700, "coord_ref_sys_name", crs, ""),
              "OSGB36 / British National Grid");
    // 4326, 4979 and 4978 share the datum.
    EXPECT_EQ(manager->build_select("datum_code", 6326, "coord_ref_sys_code", crs, ""), "");
    EXPECT_EQ(manager->build_select("datum_code", 6326, "coord_ref_sys_code", crs, "coord_ref_sys_kind='geocentric'"),
              "4978");
    EXPECT_EQ(manager->build_select("coord_ref_sys_code", 0, "coord_ref_sys_name", "no_such_table", ""), "");
    EXPECT_EQ(manager->last_error(), "");
}

TEST_F(EpsgCodeQueries, CrsAndDatumRows)
{
    const auto projected = manager->crs_row(27700);
    ASSERT_TRUE(projected.has_value());
    EXPECT_EQ(projected->text(1), "OSGB36 / British National Grid");
    EXPECT_EQ(projected->text(3), "projected");
    EXPECT_EQ(projected->code(5), 6277); // the base CRS's datum
    EXPECT_EQ(projected->code(6), 4277);
    EXPECT_EQ(projected->code(7), 19916);
    EXPECT_FALSE(manager->crs_row(424242).has_value());

    const auto ensemble = manager->datum_row(6326);
    ASSERT_TRUE(ensemble.has_value());
    EXPECT_EQ(ensemble->text(0), "World Geodetic System 1984 ensemble");
    // The ellipsoid and meridian of the first member, 1166.
    EXPECT_EQ(ensemble->code(1), 7030);
    EXPECT_EQ(ensemble->code(2), 8901);
    const auto paris = manager->datum_row(6807);
    ASSERT_TRUE(paris.has_value());
    EXPECT_EQ(paris->code(1), 7011);
    EXPECT_EQ(paris->code(2), 8903);
    EXPECT_EQ(paris->text(3), "Topographic mapping.");
    EXPECT_FALSE(manager->datum_row(424242).has_value());
}

TEST(EpsgDatumRow, ReadsWithDoubleQuotedStringsOff)
{
    // SQLite built as it recommends (SQLITE_DQS=0) reads "..." as a column
    // name; the datum row must not depend on the other reading.
    epsg_manager manager(epsg_test::fixture_dataset());
    ASSERT_TRUE(manager.is_open());
    ASSERT_EQ(sqlite3_db_config(manager.connection(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr), SQLITE_OK);
    const auto row = manager.datum_row(6277);
    ASSERT_TRUE(row.has_value()) << manager.last_error();
    EXPECT_EQ(row->text(0), "Ordnance Survey of Great Britain 1936");
    EXPECT_EQ(manager.datum_ellipsoid_code(6277), 7001);
}

} // namespace epsg_parts_fixture_test
