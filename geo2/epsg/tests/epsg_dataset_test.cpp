// Tests on the dataset generated from proj.db at build time (VYK_EPSG_DATASET).
// Run alone with --gtest_filter='EpsgDataset*'. One manager serves the
// process; the file is only read.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/epsg/projdb_import.h"
#include "geo2/epsg/tests/epsg_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace epsg_dataset_test {

using namespace Vyk::geo2::epsg_db;
using Vyk::geo2::unit_of_measure;
using Vyk::geo2::unit_kind_length;
using Vyk::geo2::unit_kind_scale;

// Gives an unset variable and one set to nothing the same result, an empty string, so callers have
// one case to test. The null check has to come first because building a std::string from a null
// pointer is undefined.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The generated dataset; a missing one fails every test that needs it.
std::string dataset_path()
{
    const std::string path = environment("VYK_EPSG_DATASET");
    // The path must name a regular file, so a directory or a stale setting ends here with the
    // install hint instead of as an open error later. GoogleTest reports the exception thrown
    // through SetUp as a failure of the running test.
    if (path.empty() || !std::filesystem::is_regular_file(path))
        throw std::runtime_error("no generated EPSG dataset at '" + path +
                                 "': install proj-data (tools/install-deps), configure again and build");
    return path;
}

// Base of the tests that query the generated dataset through one shared manager. Whatever a test
// changes in that manager is seen by the tests after it, so they should only read from it or load
// its caches.
class EpsgDataset : public ::testing::Test
{
protected:
    // In SetUp, not SetUpTestSuite: without the dataset each test fails,
    // none is skipped.
    void SetUp() override
    {
        // Built by the first test that gets this far. If dataset_path() or the constructor throws,
        // the pointer stays null, so the next test tries again and fails with the same message.
        if (!manager)
            manager = new epsg_manager(dataset_path());
    }
    static epsg_manager* manager;
};
// Kept for the process: each suite of this file shares the one manager.
epsg_manager* EpsgDataset::manager = nullptr;

// The counts are exact and belong to one release, so a dataset built from another proj.db is
// expected to fail here first and needs new numbers. The geographic list mixes kinds: 859 codes,
// of which 623 are 2D, leaving 236 others.
TEST_F(EpsgDataset, OpensWithTheCachesOfTheRelease)
{
    EXPECT_TRUE(manager->loaded());
    EXPECT_EQ(manager->last_error(), "");
    std::size_t two_d = 0;
    for (const auto code : manager->geographic_crs_codes())
        two_d += manager->crs_kind(code) == "geographic 2D" ? 1 : 0;
    EXPECT_EQ(manager->geographic_crs_codes().size(), 859U);
    EXPECT_EQ(two_d, 623U);
    EXPECT_EQ(manager->geocentric_crs_codes().size(), 235U);
    EXPECT_EQ(manager->projected_crs_codes().size(), 5500U);
    EXPECT_EQ(manager->vertical_crs_codes().size(), 258U);
    EXPECT_EQ(manager->compound_crs_codes().size(), 390U);
    // The extents have to be loaded before their cache can be counted. A user extent lives in the
    // same cache and survives loading, so setting one on the shared manager would make this count
    // 3645.
    manager->load_extents();
    EXPECT_EQ(manager->extent_cache().size(), 3644U);
}

// Follows the base CRS links that the generated table holds: 4326 leads to 4979, 4979 to 4978, and
// 4978 ends the chain with 0. The other pairs are single steps of the same kind.
TEST_F(EpsgDataset, InferredBaseCrss)
{
    const std::string crs = "epsg_coordinatereferencesystem";
    const std::pair<code_t, code_t> bases[] = {{4326, 4979}, {4979, 4978}, {4171, 4965}, {7084, 7042}, {4978, 0}};
    for (const auto& [code, base] : bases)
        EXPECT_EQ(manager->select_code("coord_ref_sys_code", code, "base_crs_code", crs, ""), base) << code;
    // The reverse direction: from the geocentric 4978 back to the geographic 3D CRS built on it,
    // with an empty list of known pairs handed in.
    std::vector<std::pair<code_t, code_t>> pairs;
    EXPECT_EQ(manager->geographic_3d_crs_code(4978, "geocentric", pairs), 4979);
    // 204 live 3D CRSs with a geocentric base, 204 live 2D CRSs with a 3D base.
    EXPECT_EQ(manager->build_select("coord_ref_sys_kind", 1, "COUNT(*)", "(SELECT 1 AS coord_ref_sys_kind FROM " + crs +
                                                                              " WHERE coord_ref_sys_kind='geographic 3D' "
                                                                              "AND base_crs_code IS NOT NULL)",
                                    ""),
              "204");
    // build_select looks up one value by a key, so the count is wrapped to fit. The inner SELECT
    // yields the constant 1 under the key's name for each matching row, and asking for key 1 then
    // counts them all. Inside it, WHERE still sees the real coord_ref_sys_kind column, since
    // SQLite prefers a column to an alias of the same name.
    EXPECT_EQ(manager->build_select("coord_ref_sys_kind", 1, "COUNT(*)", "(SELECT 1 AS coord_ref_sys_kind FROM " + crs +
                                                                              " WHERE coord_ref_sys_kind='geographic 2D' "
                                                                              "AND base_crs_code IS NOT NULL)",
                                    ""),
              "204");
}

TEST_F(EpsgDataset, Units)
{
    unit_of_measure unit;
    ASSERT_TRUE(manager->unit(9003, unit));
    // The tolerance covers the literal, which stops after 15 digits: 1200/3937 is
    // 0.3048006096012192..., about 2e-16 above it.
    EXPECT_NEAR(unit.factor(), 0.304800609601219, 1e-15);
    EXPECT_EQ(unit.kind(), unit_kind_length);
    ASSERT_TRUE(manager->unit(1042, unit));
    // Unit 1042 is not a plain length. Its kind is the length kind plus 10, so code that compares
    // with unit_kind_length for equality does not take it for one.
    EXPECT_EQ(unit.kind(), unit_kind_length + 10);
    ASSERT_TRUE(manager->unit(9202, unit));
    EXPECT_EQ(unit.kind(), unit_kind_scale);
    // The data script writes NULL, NULL after the target unit of 9110, as the generator test below
    // checks. The unit still loads, with a factor of exactly 1.
    ASSERT_TRUE(manager->unit(9110, unit));
    EXPECT_EQ(unit.factor(), 1.0);
}

// One parameter of a coordinate operation. Numeric methods are read through value and grid methods
// through file, which holds the grid's name. The unit belongs to the row, not to the parameter.
struct parameter_row
{
    code_t parameter;
    double value;
    std::string file;
    code_t unit;
};

// Reads the parameters of one operation in ascending parameter code. The callers pick rows by
// position, and SQL promises no order without ORDER BY.
std::vector<parameter_row> parameter_rows(epsg_manager& manager, code_t operation)
{
    statement rows(manager, "SELECT parameter_code,parameter_value,param_value_file_ref,uom_code FROM "
                            "epsg_coordoperationparamvalue WHERE coord_op_code=?1 ORDER BY parameter_code;");
    rows.bind(1, operation);
    std::vector<parameter_row> out;
    // The column indexes follow the SELECT list above, so a change to one needs the same change to
    // the other.
    while (rows.step())
        out.push_back({rows.code(0), rows.number(1), rows.text(2), rows.code(3)});
    return out;
}

TEST_F(EpsgDataset, OperationParameters)
{
    // OSGB36 to WGS 84 (6): seven Helmert parameters in their columns' units.
    const auto helmert = parameter_rows(*manager, 1314);
    ASSERT_EQ(helmert.size(), 7U);
    // Ascending order puts 8605 to 8611 at positions 0 to 6. Positions 0 to 2 are in unit 9001, 3
    // to 5 in 9104 and 6 in 9202; i = 4, for example, is parameter 8609 in 9104.
    for (std::size_t i = 0; i < helmert.size(); ++i) {
        EXPECT_EQ(helmert[i].parameter, static_cast<code_t>(8605 + i));
        EXPECT_EQ(helmert[i].unit, i < 3 ? 9001 : i < 6 ? 9104 : 9202) << i;
    }
    EXPECT_DOUBLE_EQ(helmert[0].value, 446.448);
    EXPECT_DOUBLE_EQ(helmert[6].value, -20.489);
    // The same rotation parameters, 8608 to 8610, are in 9109 here but in 9104 in operation 1314.
    // A reader must therefore take the unit from each row and not assume one per parameter.
    for (const auto& row : parameter_rows(*manager, 3904)) {
        if (row.parameter >= 8608 && row.parameter <= 8610) {
            EXPECT_EQ(row.unit, 9109);
        }
    }
    // Grid operations carry file names in place of numbers: one file for 7001, two for 1241. The
    // .las file comes first because its parameter code is the lower one.
    const auto geoid = parameter_rows(*manager, 7001);
    ASSERT_EQ(geoid.size(), 1U);
    EXPECT_EQ(geoid[0].file, "naptrans2008.gtx");
    const auto nadcon = parameter_rows(*manager, 1241);
    ASSERT_EQ(nadcon.size(), 2U);
    EXPECT_EQ(nadcon[0].file, "conus.las");
    EXPECT_EQ(nadcon[1].file, "conus.los");
    EXPECT_EQ(manager->library_parameter_name(8605), "dx");
    EXPECT_EQ(manager->library_parameter_name(1046), "rate_ppm");
    EXPECT_EQ(manager->library_parameter_name(1049), "t_trans");
    EXPECT_EQ(manager->library_parameter_name(8667), "cz");
}

// Checks that the two rotation maps mirror each other and that awkward text survives the way from
// proj.db through the script into SQLite. at() throws when a key is missing, which also fails the
// test.
TEST_F(EpsgDataset, RotationsAndNamesReadBack)
{
    EXPECT_EQ(manager->rotation_targets().at(4807), 4275);
    EXPECT_EQ(manager->rotation_sources().at(4275), 4807);
    std::string name;
    EXPECT_EQ(manager->method_of_operation(1763, name), 9601);
    statement extent(*manager, "SELECT extent_name FROM epsg_extent WHERE extent_name=?1;");
    // Bound as a parameter, the name is compared byte for byte, with the degree sign as the two
    // UTF-8 bytes C2 B0. A hex escape takes in every hex digit that follows it; this one ends at
    // B0 only because W is not a hex digit.
    extent.bind(1, std::string("USA - CONUS east of 89\xC2\xB0W - onshore"));
    ASSERT_TRUE(extent.step());
    EXPECT_EQ(extent.text(0), "USA - CONUS east of 89\xC2\xB0W - onshore");
    // The script writes this name with a doubled quote, 'M''poraloko'; read back from the table it
    // has a single one.
    EXPECT_EQ(manager->build_select("datum_code", 6266, "datum_name", "epsg_datum", ""), "M'poraloko");
}

TEST_F(EpsgDataset, ProjectionNames)
{
    EXPECT_EQ(manager->projection_name(9807), "Transverse_Mercator");
    // In the table's range, not in the table: the dataset's method name.
    EXPECT_EQ(manager->projection_name(1025), "Geographic3d_TO_Gravityrelatedheight_Egm2008");
    // A code known neither to the table nor to the dataset gives an empty name, not an error.
    EXPECT_EQ(manager->projection_name(424242), "");
}

// Runs the lookups that lead from one code to another. Those asked here for something absent
// answer 0 or an empty string, so callers must check for that value.
TEST_F(EpsgDataset, CodeQueries)
{
    std::string text;
    EXPECT_DOUBLE_EQ(manager->dataset_version(text), 10.076);
    EXPECT_EQ(text, "EPSG Geodetic Dataset v10.076, Release Date: 2022-08-31");
    EXPECT_EQ(manager->crs_kind(4979), "geographic 3D");
    EXPECT_EQ(manager->crs_kind(424242), "");
    // Zone, base CRS, projection and unit together select one projected CRS. 32631 is the CRS
    // whose conversion is read back below as "UTM zone 31N".
    EXPECT_EQ(manager->code_from_name("31N", 4326, "UTM", ""), 32631);
    // Zone 3 of California on 4269 exists in two units, so the unit alone decides: FTUS gives
    // 2227, m gives 26943.
    EXPECT_EQ(manager->code_from_name("3", 4269, "California", "FTUS"), 2227);
    EXPECT_EQ(manager->code_from_name("3", 4269, "California", "m"), 26943);
    EXPECT_EQ(manager->code_from_name("3", 424242, "California", "m"), 0);
    // One vertical datum, two CRSs: unit 9003 picks 6360 and unit 9001 picks 5703.
    EXPECT_EQ(manager->vertical_crs_code(5103, 9003, true), 6360);
    EXPECT_EQ(manager->vertical_crs_code(5103, 9001, true), 5703);
    EXPECT_EQ(manager->geographic_2d_crs_of_datum(6277), 4277);
    // A projected and a compound CRS both resolve to 6277, the datum that the geographic CRS 4277
    // stands on in the line above.
    EXPECT_EQ(manager->datum_code_of_crs(27700), 6277);
    EXPECT_EQ(manager->datum_code_of_crs(7405), 6277);
    // Compound CRSs on a geographic horizontal CRS: its own datum.
    EXPECT_EQ(manager->datum_code_of_crs(7400), 6807);
    EXPECT_EQ(manager->datum_code_of_crs(6700), 6301);
    EXPECT_EQ(manager->datum_ellipsoid_code(6326), 7030); // the ensemble's first member
    // Filled beforehand so that the test can tell "left alone" from "set to empty". A geographic
    // CRS has no conversion: the call returns 0 and does not touch the name.
    std::string conversion = "unchanged";
    EXPECT_EQ(manager->projection_conversion_of_crs(4326, conversion), 0);
    EXPECT_EQ(conversion, "unchanged");
    EXPECT_EQ(manager->projection_conversion_of_crs(32631, conversion), 16031);
    EXPECT_EQ(conversion, "UTM zone 31N");
    std::string method;
    EXPECT_EQ(manager->projection_method_of_crs(32631, method), 9807);
    EXPECT_EQ(method, "Transverse Mercator");
    EXPECT_EQ(manager->method_of_operation(1314, method), 9606);
    EXPECT_EQ(method, "Position Vector transformation (geog2D domain)");
    // 4326, 4979 and 4978 all answer.
    EXPECT_EQ(manager->build_select("datum_code", 6326, "coord_ref_sys_code", "epsg_coordinatereferencesystem", ""), "");
}

// Each pick is among the candidates PROJ 9.1.1 (EPSG v10.076) lists, frozen from
//   projinfo -s EPSG:a -t EPSG:b --spatial-test intersects -o PROJ
// (codes of the "EPSG:n, ..." lines, PROJ's rank first).
struct search_case
{
    code_t source;
    code_t target;
    // Extent code asked for. With 0 no area is preferred; extent_overlap likewise counts code 0 as
    // fully covered.
    code_t extent;
    // Search type, which limits the methods that may be chosen. Type 0 refuses the NADCON grid
    // shift that type 1 accepts, as the NAD27 check at the end of the test shows.
    int type;
    code_t expected;
    std::vector<code_t> proj_candidates;
    const char* why;
};

// Checks each pick twice: against the exact code expected of this library's ranking, and against
// PROJ's list. The two rankings may differ, so the second check keeps a changed expectation from
// moving to an operation that PROJ does not offer.
TEST_F(EpsgDataset, OperationSearchAgainstProj)
{
    // The lowest score wins. Where an operation's extent is the one asked for, 999 comes off its
    // accuracy: an accuracy of 10 m would score 10 - 999 = -989, below any plain accuracy. This is
    // how 1275 passes PROJ's first choice in the first case.
    const std::vector<search_case> cases = {
        {4230, 4326, 1096, 0, 1275,
         {1133, 1612, 1311, 1134, 8569, 1139, 1275, 1135, 1784, 1075, 1145, 1138, 1633, 1140, 1440, 1245, 15964,
          1613, 1137, 1810, 1087, 1136, 1989, 1985, 1627, 3904, 1635, 1998, 1143, 1631, 1853, 1142, 1144, 1629},
         "PROJ ranks 1133 first; here an operation whose extent is the one asked for (1096) scores its "
         "accuracy less 999 and beats every other"},
        {4277, 4326, 0, 2, 1314, {1314, 1195, 1196, 1197, 1198, 1199, 5622}, "lowest accuracy, as PROJ"},
        // PROJ gives 8094, the concatenation of 1763 (to NTF) and 1193; for
        // EPSG:4275 to EPSG:4326 it lists 1193 alone.
        {4807, 4326, 0, 2, 1193, {1193}, "operations from the longitude-rotation partner 4275 count"},
        {4258, 4326, 0, 0, 1149, {1149}, "the only candidate"},
    };
    for (const search_case& c : cases) {
        const code_t found = manager->find_operation(c.source, c.target, c.extent, c.type);
        EXPECT_EQ(found, c.expected) << c.source << " to " << c.target << ": " << c.why;
        EXPECT_NE(std::find(c.proj_candidates.begin(), c.proj_candidates.end(), found), c.proj_candidates.end())
            << found << " is not among PROJ's candidates for " << c.source << " to " << c.target;
    }
    // BD72 to WGS 84: 15749 has the best accuracy but is deprecated; 15929
    // replaces it.
    EXPECT_EQ(manager->find_operation(4313, 4326, 0, 2), 15929);
    // NAD27 to NAD83: only the NADCON grid shift, which type 0 refuses. (PROJ
    // 9.1.1 lists 1462, 9111, 8555 and 8549 instead: NTv1, NADCON5 and others
    // that no search type here runs, or whose extent it rates lower.)
    EXPECT_EQ(manager->find_operation(4267, 4269, 0, 0), 0);
    // The same pair with type 1, which may use grid shifts, finds the operation that type 0
    // answered with 0.
    EXPECT_EQ(manager->find_operation(4267, 4269, 0, 1), 1241);
}

// The fixture's real rows (neither named "Fixture ..." nor coded from
// 990000) hold the dataset's values in every column the library reads.
struct compared_table
{
    const char* table;
    // An SQL expression, not necessarily a column. Joining codes with '/', as for epsg_usage,
    // turns a key of several columns into one value that a single bound parameter can match.
    const char* key;
    // Comma-separated columns to compare. They are pasted into the SELECT for both databases, so
    // their names must exist in each.
    const char* columns;
    // What the LIKE 'Fixture%' filter looks at. For epsg_usage it is the name of the object's
    // table, which says nothing about the object, so usages of Fixture CRSs need a filter of their
    // own in the test.
    const char* name_column;
};

constexpr compared_table compared_tables[] = {
    {"epsg_unitofmeasure", "uom_code", "unit_of_meas_name,unit_of_meas_type,target_uom_code,factor_b,factor_c",
     "unit_of_meas_name"},
    {"epsg_ellipsoid", "ellipsoid_code", "ellipsoid_name,semi_major_axis,uom_code,inv_flattening,semi_minor_axis",
     "ellipsoid_name"},
    {"epsg_primemeridian", "prime_meridian_code", "prime_meridian_name,greenwich_longitude,uom_code",
     "prime_meridian_name"},
    {"epsg_datum", "datum_code", "datum_name,datum_type,ellipsoid_code,prime_meridian_code", "datum_name"},
    {"epsg_datumensemblemember", "datum_ensemble_code||'/'||datum_code", "datum_sequence", "''"},
    {"epsg_coordinatereferencesystem", "coord_ref_sys_code",
     "coord_ref_sys_name,coord_ref_sys_kind,coord_sys_code,datum_code,base_crs_code,projection_conv_code,"
     "cmpd_horizcrs_code,cmpd_vertcrs_code,area_of_use_code,deprecated",
     "coord_ref_sys_name"},
    {"epsg_coordoperation", "coord_op_code",
     "coord_op_name,coord_op_type,source_crs_code,target_crs_code,coord_op_method_code,deprecated", "coord_op_name"},
    {"epsg_coordoperationmethod", "coord_op_method_code", "coord_op_method_name", "coord_op_method_name"},
    {"epsg_coordoperationparam", "parameter_code", "parameter_name", "parameter_name"},
    {"epsg_coordoperationparamvalue", "coord_op_code||'/'||coord_op_method_code||'/'||parameter_code",
     "parameter_value,param_value_file_ref,uom_code", "''"},
    {"epsg_extent", "extent_code",
     "extent_name,bbox_south_bound_lat,bbox_north_bound_lat,bbox_west_bound_lon,bbox_east_bound_lon", "extent_name"},
    {"epsg_scope", "scope_code", "scope", "scope"},
    {"epsg_usage", "object_table_name||'/'||object_code||'/'||extent_code||'/'||scope_code", "object_code",
     "object_table_name"},
    {"epsg_versionhistory", "version_number", "version_date", "''"},
};

// Owns one read-only connection, so opening neither creates a missing file nor allows a write.
// Copying is deleted because two owners would close the same handle twice. get() only lends the
// handle, and statements prepared on it must be finalized before this object goes, since
// sqlite3_close refuses to close while any remain.
class sqlite_file
{
public:
    explicit sqlite_file(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    ~sqlite_file() { sqlite3_close(db_); }
    sqlite_file(const sqlite_file&) = delete;
    sqlite_file& operator=(const sqlite_file&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Renders a value so that its type stays visible: text is quoted, so the text '12' differs from
// the number 12 and the text 'NULL' from a missing value. same_value relies on this when it
// compares the rendered forms.
std::string value_text(sqlite3_stmt* row, int column)
{
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(row, column));
    case SQLITE_FLOAT: {
        std::ostringstream out;
        // 17 significant digits are enough to tell any two different doubles apart, so a failure
        // message never shows two equal-looking numbers that differ.
        out.precision(17);
        out << sqlite3_column_double(row, column);
        return out.str();
    }
    default: return std::string("'") + reinterpret_cast<const char*>(sqlite3_column_text(row, column)) + "'";
    }
}

// Compares one column of two current rows. NULL equals only NULL, numbers are compared by value
// whether stored as integer or real, and anything else must match in type and text.
bool same_value(sqlite3_stmt* a, sqlite3_stmt* b, int column)
{
    const int ta = sqlite3_column_type(a, column);
    const int tb = sqlite3_column_type(b, column);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return ta == tb;
    if ((ta == SQLITE_FLOAT || ta == SQLITE_INTEGER) && (tb == SQLITE_FLOAT || tb == SQLITE_INTEGER)) {
        const double x = sqlite3_column_double(a, column);
        const double y = sqlite3_column_double(b, column);
        // The tolerance is relative: for 6378137 it allows a difference of about 6.4e-6. It must
        // be <= and not <, because two zeros give 0 on both sides.
        return std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
    }
    return value_text(a, column) == value_text(b, column);
}

// Takes the real rows of the hand-kept fixture, looks each one up by key in the generated dataset
// and compares the columns one by one. The other tests can then rely on fixture values without
// opening the generated file.
TEST_F(EpsgDataset, FixtureRealRowsMatchTheGeneratedRows)
{
    const sqlite_file fixture(epsg_test::fixture_dataset());
    const sqlite_file generated(dataset_path());
    int compared = 0;
    for (const compared_table& t : compared_tables) {
        // Both databases run the same column list, so column c means the same in both rows and
        // column 0 is the key.
        const std::string select = std::string("SELECT ") + t.key + "," + t.columns + " FROM " + t.table;
        // Usage codes of the fixture are its own; the relation they hold is the dataset's.
        const std::string real = std::string(" WHERE ") + t.name_column + " NOT LIKE 'Fixture%' AND " +
                                 (std::string(t.table) == "epsg_usage" ? "object_code" : t.key) + " < 990000 AND " +
                                 (std::string(t.table) == "epsg_usage" ? "object_code" : t.key) + " <> 0" +
                                 // Usages of Fixture CRSs below 32767, which the catalogue export needs.
                                 (std::string(t.table) == "epsg_usage"
                                      ? " AND object_code NOT IN (SELECT coord_ref_sys_code FROM "
                                        "epsg_coordinatereferencesystem WHERE coord_ref_sys_name LIKE 'Fixture%')"
                                      : "");
        sqlite3_stmt* rows = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(fixture.get(), (select + real).c_str(), -1, &rows, nullptr), SQLITE_OK)
            << t.table << ": " << sqlite3_errmsg(fixture.get());
        sqlite3_stmt* match = nullptr;
        // Prepared once per table and run again for each fixture row with another key.
        ASSERT_EQ(sqlite3_prepare_v2(generated.get(), (select + " WHERE " + t.key + "=?1").c_str(), -1, &match, nullptr),
                  SQLITE_OK)
            << t.table << ": " << sqlite3_errmsg(generated.get());
        while (sqlite3_step(rows) == SQLITE_ROW) {
            ++compared;
            const std::string key = value_text(rows, 0);
            // SQLite refuses to bind to a statement that has been stepped and not reset, so the
            // reset has to come before the bind.
            sqlite3_reset(match);
            // Binding the value itself keeps its type: an integer code stays an integer and a
            // joined key stays text. A joined key has no column affinity to convert a mismatched
            // type, so the type must already be right.
            sqlite3_bind_value(match, 1, sqlite3_column_value(rows, 0));
            // Without a row there are no columns to read. The failure is recorded and the loop
            // goes on, so one run lists every missing row.
            if (sqlite3_step(match) != SQLITE_ROW) {
                ADD_FAILURE() << t.table << " " << key << ": no generated row";
                continue;
            }
            // Starts at 1 because column 0 is the key that found the row.
            for (int c = 1; c < sqlite3_column_count(rows); ++c) {
                EXPECT_TRUE(same_value(rows, match, c))
                    << t.table << " " << key << " column " << sqlite3_column_name(rows, c) << ": fixture "
                    << value_text(rows, c) << ", generated " << value_text(match, c);
            }
        }
        sqlite3_finalize(rows);
        sqlite3_finalize(match);
    }
    // Counts rows over all tables together, so filters that let nearly nothing through cannot make
    // the test pass by comparing nothing.
    EXPECT_GT(compared, 100);
}

// The build keeps the data script of its run beside the dataset; a second
// run writes the same bytes.
TEST(EpsgDatasetGenerator, TwoRunsWriteTheSameScript)
{
    // Must be the proj.db that the dataset was built from; another one would give a different
    // script.
    const std::string proj_db = environment("VYK_PROJ_DB");
    const std::string kept = data_script_path(dataset_path());
    const epsg_test::temp_folder folder;
    std::string message;
    ASSERT_TRUE(write_projdb_data_script(proj_db, folder.file("second.sql"), message))
        << message << " (install proj-data: tools/install-deps)";
    // Binary mode keeps line ends as they are, so the comparison is of bytes. A file that cannot
    // be opened reads as an empty string.
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    const std::string first = read(kept);
    // Comes before the comparison because two unreadable files would both be empty, and so equal.
    EXPECT_GT(first.size(), 1000000U) << kept;
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a mismatch from printing two scripts of
    // over a million bytes each.
    EXPECT_TRUE(first == read(folder.file("second.sql"))) << kept;
    // Quotes doubled, UTF-8 kept, NULL written as NULL.
    EXPECT_NE(first.find("'M''poraloko'"), std::string::npos);
    EXPECT_NE(first.find("'USA - CONUS east of 89\xC2\xB0W - onshore'"), std::string::npos);
    EXPECT_NE(first.find("(9110,'sexagesimal DMS','angle',9101,NULL,NULL,"), std::string::npos);
}

// Checks the same failure at two levels: the library call returns false with a message, and the
// command-line generator turns it into exit code 1 and text on stderr. Both must name the path
// that was not found, and the call must leave no output file.
TEST(EpsgDatasetGenerator, MissingProjDbEndsWithExitCodeOne)
{
    const epsg_test::temp_folder folder;
    const std::string missing = folder.file("no-proj.db");
    const std::string out = folder.file("out.sqlite3");
    std::string message;
    EXPECT_FALSE(generate_dataset_from_projdb(missing, out, false, message));
    EXPECT_NE(message.find(missing), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(out));

    const std::string log = folder.file("stderr.txt");
    // The command goes through a shell. The single quotes keep a path with spaces in one piece,
    // and 2> sends stderr to a file that the test can read.
    const std::string command = std::string("'") + VYK_EPSG_FROM_PROJDB + "' --proj-db '" + missing + "' --out '" +
                                out + "' 2>'" + log + "'";
    const int status = std::system(command.c_str());
    // WEXITSTATUS has a meaning only after a normal exit, so this is an ASSERT. A shell that
    // cannot find the program exits with 127, which the check for exactly 1 tells apart from the
    // generator's own failure.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(log);
    // The extra parentheses around the first iterator matter: without them the line would declare
    // a function instead of a string.
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(printed.find(missing), std::string::npos) << printed;
}

} // namespace epsg_dataset_test
