/*
 * Drives epsg_manager through its life cycle and checks what each step leaves behind. Constructing
 * with a path opens the file and loads its caches, set_database_file switches files, connect makes
 * a connection without loading, open loads over it, and disconnect drops the connection while the
 * caches stay. Two states are kept apart throughout: is_open tells of a live connection, loaded of
 * a file whose load has been tried, even with an error. Tests that create or replace a file do so
 * in their own temp_folder and only copy from or open the shared fixture_dataset. The last tests
 * cover error texts and the method groups shared by all managers.
 */
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace epsg_access_test {

using namespace Vyk::geo2::epsg_db;
using epsg_test::fixture_dataset;
using epsg_test::temp_folder;

// Every cache read from a dataset file, and the extent cache, empty.
void expect_no_dataset_entries(const epsg_manager& m)
{
    // The alias tables are not checked here, since they hold entries even when no file is named.
    // EXPECT rather than ASSERT lets one run report every cache that is wrongly filled.
    EXPECT_TRUE(m.unit_cache().empty());
    EXPECT_TRUE(m.ellipsoid_cache().empty());
    EXPECT_TRUE(m.meridian_cache().empty());
    EXPECT_TRUE(m.conversion_methods().empty());
    EXPECT_TRUE(m.rotation_targets().empty());
    EXPECT_TRUE(m.rotation_sources().empty());
    EXPECT_TRUE(m.method_names().empty());
    EXPECT_TRUE(m.crs_names().empty());
    EXPECT_TRUE(m.meridian_by_name().empty());
    EXPECT_TRUE(m.ellipsoid_by_name().empty());
    EXPECT_TRUE(m.method_by_name().empty());
    EXPECT_TRUE(m.vertical_datum_by_name().empty());
    EXPECT_TRUE(m.geodetic_datum_by_name().empty());
    EXPECT_TRUE(m.unit_by_name().empty());
    EXPECT_TRUE(m.geographic_crs_by_name().empty());
    EXPECT_TRUE(m.geocentric_crs_by_name().empty());
    EXPECT_TRUE(m.projected_crs_by_name().empty());
    EXPECT_TRUE(m.compound_crs_by_name().empty());
    EXPECT_TRUE(m.vertical_crs_by_name().empty());
    EXPECT_TRUE(m.geographic_crs_codes().empty());
    EXPECT_TRUE(m.geocentric_crs_codes().empty());
    EXPECT_TRUE(m.projected_crs_codes().empty());
    EXPECT_TRUE(m.compound_crs_codes().empty());
    EXPECT_TRUE(m.vertical_crs_codes().empty());
    EXPECT_TRUE(m.parameter_identifiers().empty());
    EXPECT_TRUE(m.parameter_names().empty());
    EXPECT_TRUE(m.extent_cache().empty());
}

TEST(EpsgAccess, EmptyPathOpensNothingButHasTheAliasTables)
{
    const epsg_manager m("");
    EXPECT_FALSE(m.is_open());
    EXPECT_FALSE(m.loaded());
    EXPECT_EQ(m.last_error(), "");
    expect_no_dataset_entries(m);
    // The sum covers all three alias tables; 79 of the 130 entries are legacy datum aliases, as
    // the change-of-file test checks.
    EXPECT_EQ(m.legacy_datum_aliases().size() + m.prefixed_datum_aliases().size() + m.parameter_keywords().size(),
              130u);
    EXPECT_EQ(m.naming_style(), 0);
}

TEST(EpsgAccess, MissingFileIsNotCreatedAndIsTriedAgainWithTheSamePath)
{
    const temp_folder folder;
    const std::string path = folder.file("missing.sqlite3");
    epsg_manager m(path);
    EXPECT_EQ(m.last_error(), "SQLITE_CANTOPEN");
    EXPECT_FALSE(m.is_open());
    EXPECT_FALSE(m.loaded());
    expect_no_dataset_entries(m);
    // SQLite creates a missing file when opened with SQLITE_OPEN_CREATE, so a mistyped path would
    // leave an empty database behind and the copy below would then throw.
    EXPECT_FALSE(std::filesystem::exists(path));

    // The file appears; the same path opens now, since no connection was held.
    std::filesystem::copy_file(fixture_dataset(), path);
    m.set_database_file(path);
    EXPECT_TRUE(m.is_open());
    EXPECT_TRUE(m.loaded());
    EXPECT_EQ(m.unit_cache().count(9001), 1u);
}

TEST(EpsgAccess, TextFileIsNotADatabaseAndIsNotRetried)
{
    const temp_folder folder;
    const std::string path = folder.file("text.sqlite3");
    epsg_test::write_file(path, "This is a text file, not a database.\n");
    epsg_manager m(path);
    // SQLite opens a file lazily, so text is refused only when the first statement reads the
    // header. The code is then SQLITE_NOTADB (26), which result_code_name does not name. Unlike a
    // missing file, this one counts as loaded.
    EXPECT_EQ(m.last_error(), "UNKNOWN_ERROR");
    EXPECT_TRUE(m.loaded());
    expect_no_dataset_entries(m);

    // A good dataset under the same name is not read: the file was loaded once.
    std::filesystem::copy_file(fixture_dataset(), path, std::filesystem::copy_options::overwrite_existing);
    // Both ways of asking for a load are tried, and neither reads the file again because loaded is
    // already true.
    m.open();
    m.set_database_file(path);
    EXPECT_TRUE(m.unit_cache().empty());
}

TEST(EpsgAccess, DatabaseWithoutTheDatasetTablesRecordsSqliteError)
{
    const temp_folder folder;
    const std::string path = folder.file("other.sqlite3");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other (a INTEGER);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    const epsg_manager m(path);
    // The file is a valid database, so the connection stays open and only the queries on absent
    // tables fail, with the general code 1.
    EXPECT_EQ(m.last_error(), "SQLITE_ERROR");
    EXPECT_TRUE(m.is_open());
    EXPECT_TRUE(m.loaded());
    expect_no_dataset_entries(m);
}

TEST(EpsgAccess, SamePathWhileConnectedChangesNothing)
{
    epsg_manager m(fixture_dataset());
    // A naming style other than the default 0 and loaded extents are state that a change of file
    // resets, so their survival shows that the second call did no reload.
    m.set_naming_style(1);
    m.load_extents();
    sqlite3* const connection = m.connection();
    m.set_database_file(fixture_dataset());
    EXPECT_EQ(m.naming_style(), 1);
    EXPECT_EQ(m.geographic_prefix(), "GG_");
    EXPECT_TRUE(m.extents_loaded());
    EXPECT_FALSE(m.extent_cache().empty());
    EXPECT_EQ(m.connection(), connection);
}

TEST(EpsgAccess, ChangeOfFileLeavesOnlyTheNewFilesEntries)
{
    const temp_folder folder;
    const std::string second = folder.file("second.sqlite3");
    const std::string script = folder.file("second.sql");
    // The script fills just one unit and one CRS. Any other entry found after the switch must
    // therefore come from the first file.
    epsg_test::write_file(script,
                          "INSERT INTO epsg_unitofmeasure (uom_code, unit_of_meas_name, unit_of_meas_type, "
                          "target_uom_code, factor_b, factor_c) VALUES (9001, 'metre', 'length', 9001, 1.0, 1.0);\n"
                          "INSERT INTO epsg_coordinatereferencesystem (coord_ref_sys_code, coord_ref_sys_name, "
                          "coord_ref_sys_kind) VALUES (990500, 'Fixture second file CRS', 'projected');\n");
    epsg_test::build_dataset(second, script);

    epsg_manager m(fixture_dataset());
    m.set_naming_style(2);
    m.set_user_extent(0, 1, 0, 1);
    // Unit 9002 is in the first file but not in the second, so the later size of 1 proves that
    // units are replaced and not merged.
    ASSERT_EQ(m.unit_cache().count(9002), 1u);
    m.set_database_file(second);
    EXPECT_EQ(m.last_error(), "");
    EXPECT_EQ(m.naming_style(), 0);
    EXPECT_EQ(m.datum_prefix(), "");
    EXPECT_EQ(m.unit_cache().size(), 1u);
    EXPECT_EQ(m.unit_cache().count(9001), 1u);
    EXPECT_TRUE(m.ellipsoid_cache().empty());
    EXPECT_TRUE(m.meridian_cache().empty());
    EXPECT_TRUE(m.geographic_crs_codes().empty());
    EXPECT_EQ(m.projected_crs_codes(), std::set<code_t>{990500});
    // Code 0 has an entry that no row of the script supplies; it is absent when no dataset could
    // be read.
    EXPECT_EQ(m.crs_names().size(), 2u); // 0 and 990500
    EXPECT_TRUE(m.rotation_targets().empty());
    EXPECT_TRUE(m.parameter_names().empty());
    EXPECT_TRUE(m.extent_cache().empty());
    EXPECT_FALSE(m.extents_loaded());
    // These aliases do not come from the dataset file, so a switch must leave them whole.
    EXPECT_EQ(m.legacy_datum_aliases().size(), 79u);
}

TEST(EpsgAccess, ConnectNeedsAFileAndKeepsAnOpenConnection)
{
    epsg_manager m("");
    EXPECT_FALSE(m.connect()); // no file named
    m.set_database_file("");
    EXPECT_FALSE(m.connect());

    epsg_manager n(fixture_dataset());
    n.disconnect();
    EXPECT_TRUE(n.connect());
    EXPECT_TRUE(n.connect());
    EXPECT_TRUE(n.is_open());
    EXPECT_TRUE(n.loaded()); // loaded before the disconnect
}

TEST(EpsgAccess, ConnectedStateThenOpenReusesTheConnection)
{
    const temp_folder folder;
    const std::string path = folder.file("later.sqlite3");
    // The failed open leaves the manager unloaded, which is what lets open load the file later on.
    epsg_manager m(path); // missing: unopened
    std::filesystem::copy_file(fixture_dataset(), path);
    ASSERT_TRUE(m.connect());
    EXPECT_TRUE(m.is_open());
    EXPECT_FALSE(m.loaded());
    EXPECT_TRUE(m.unit_cache().empty());
    sqlite3* const connection = m.connection();
    m.open();
    EXPECT_TRUE(m.loaded());
    // An unchanged handle shows that open loaded through the connection made by connect instead of
    // opening a second one.
    EXPECT_EQ(m.connection(), connection);
    EXPECT_EQ(m.unit_cache().count(9001), 1u);
}

TEST(EpsgAccess, AfterDisconnectCachesAnswerButNameLookupsDoNot)
{
    epsg_manager m(fixture_dataset());
    ASSERT_EQ(m.find_code_by_name("WGS 84"), 4326);
    m.disconnect();
    EXPECT_FALSE(m.is_open());
    Vyk::geo2::unit_of_measure metre;
    EXPECT_TRUE(m.unit(9001, metre));
    EXPECT_EQ(metre.name(), "metre");
    // The same name gave 4326 before the disconnect. Name lookups need the connection, and without
    // one they answer 0, the not-found value, and record no error.
    EXPECT_EQ(m.find_code_by_name("WGS 84"), 0);
    EXPECT_EQ(m.lookup_code(m.geographic_crs_by_name(), "WGS 84"), 0);
    EXPECT_EQ(m.last_error(), "");
}

TEST(EpsgAccess, RecordErrorJoinsCodeMessageAndContext)
{
    epsg_manager m("");
    // The message is allocated with sqlite3_mprintf, the kind of memory sqlite3_free releases, and
    // the test does not free it after the call. A string literal must not be passed in its place.
    m.record_error(1, sqlite3_mprintf("m"), "c");
    EXPECT_EQ(m.last_error(), "SQLITE_ERROR : m : c");
    // Each call replaces the earlier text. A null message or an empty context is left out together
    // with its separator.
    m.record_error(1, nullptr, "c");
    EXPECT_EQ(m.last_error(), "SQLITE_ERROR : c");
    m.record_error(1, nullptr, "");
    EXPECT_EQ(m.last_error(), "SQLITE_ERROR");
    m.record_error(14, sqlite3_mprintf("unable to open"), "");
    EXPECT_EQ(m.last_error(), "SQLITE_CANTOPEN : unable to open");
}

// Names are matched on the whole code. 266 is 10 + (1 << 8), an extended form of SQLITE_IOERR, and
// is not reduced to its low byte 10. 1000 is not an SQLite code but has a name here all the same.
TEST(EpsgAccess, ResultCodeNames)
{
    const struct
    {
        int code;
        const char* name;
    } cases[] = {
        {0, "SQLITE_OK"},     {1, "SQLITE_ERROR"},   {14, "SQLITE_CANTOPEN"}, {21, "SQLITE_MISUSE"},
        {25, "SQLITE_RANGE"}, {26, "UNKNOWN_ERROR"}, {100, "SQLITE_ROW"},     {101, "SQLITE_DONE"},
        {1000, "FILE_ERROR"}, {-1, "UNKNOWN_ERROR"}, {266, "UNKNOWN_ERROR"}, // SQLITE_IOERR_READ
    };
    for (const auto& c : cases)
        EXPECT_EQ(result_code_name(c.code), c.name) << c.code;
}

TEST(EpsgAccess, DerivedMethodGroupsAfterConstructionsOnTwoThreads)
{
    // Constructing a manager is what readies the shared method groups, so two threads do it at
    // once and a third construction follows.
    const auto build = [] { const epsg_manager m(""); };
    std::thread first(build);
    std::thread second(build);
    // Both threads must be joined before the groups are read, and a std::thread destroyed while
    // still joinable ends the program.
    first.join();
    second.join();
    build();

    // The exact sizes catch codes added again by a repeated construction, which the membership
    // checks below would not notice.
    EXPECT_EQ(datum_transformation_methods.size(), 20u);
    EXPECT_EQ(datum_transformation_methods_with_grids.size(), 23u);
    for (code_t code : geographic_domain_methods)
        EXPECT_TRUE(has_method(datum_transformation_methods, code)) << code;
    for (code_t code : geocentric_domain_methods)
        EXPECT_TRUE(has_method(datum_transformation_methods, code)) << code;
    for (code_t code : grid_shift_methods) {
        EXPECT_FALSE(has_method(datum_transformation_methods, code)) << code;
        EXPECT_TRUE(has_method(datum_transformation_methods_with_grids, code)) << code;
        EXPECT_FALSE(is_non_grid_method(code)) << code;
    }
    // Without a code that gives true, a function that always answered false would pass the loop
    // above.
    EXPECT_TRUE(is_non_grid_method(9603));
    EXPECT_TRUE(
        std::is_sorted(datum_transformation_methods_with_grids.begin(), datum_transformation_methods_with_grids.end()));
}

} // namespace epsg_access_test
