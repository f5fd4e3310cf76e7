/*
 * Checks that rebuilding a dataset from two SQL scripts either replaces the file completely or
 * leaves the old one as it was. The first group works on a copy of the fixture in a temporary
 * folder and compares bytes and folder listings after success and after failures at different
 * stages. A rebuild closes the manager, so set_database_file must be called before it can be
 * queried again. The second group runs single scripts against in-memory databases, where the
 * handling of the text and of failing statements can be seen directly.
 */
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace epsg_rebuild_test {

using namespace Vyk::geo2::epsg_db;
using epsg_test::temp_folder;
using epsg_test::write_file;

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string, so
// a lost dataset fails the comparison with the old bytes.
std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names without their folder, sorted because directory_iterator gives no fixed order. Folders
// inside are listed but not entered.
std::vector<std::string> folder_entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An in-memory database for run_sql_script, closed with the object.
class memory_db
{
public:
    // Each ":memory:" connection is a database of its own, so every object starts empty.
    memory_db() { sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr); }
    ~memory_db() { sqlite3_close(db_); }
    sqlite3* get() const { return db_; }
    // The text of the first column of the first row, or "" without a row.
    std::string text(const char* sql) const
    {
        sqlite3_stmt* statement = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            result = column_text(statement, 0);
        // Runs on every path, since an open statement would keep sqlite3_close from closing the
        // database. After a failed prepare the pointer is null, which sqlite3_finalize accepts; a
        // missing table therefore reads as "".
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};

// A folder with an old dataset (the fixture) and a manager open on it.
class EpsgRebuild : public ::testing::Test
{
protected:
    // Each test gets its own copy, because a rebuild overwrites the file it works on.
    void SetUp() override
    {
        std::filesystem::copy_file(epsg_test::fixture_dataset(), dataset);
        old_bytes = read_bytes(dataset);
    }
    // The old dataset is there, byte for byte, and nothing else was left behind.
    void expect_old_dataset_untouched()
    {
        EXPECT_EQ(read_bytes(dataset), old_bytes);
        EXPECT_EQ(folder_entries(folder.path()), extra_entries);
    }

    // Must be declared before dataset, whose initializer asks it for a path.
    temp_folder folder;
    const std::string dataset = folder.file("EPSGGeodeticDatasetV10.sqlite3");
    std::string old_bytes;
    // The whole expected listing, the dataset included. A test that puts a file into the folder
    // must add its name and sort again, as folder_entries returns sorted names.
    std::vector<std::string> extra_entries{"EPSGGeodeticDatasetV10.sqlite3"};
};

TEST_F(EpsgRebuild, BothScriptsReplaceTheDatasetAndLeaveTheManagerClosed)
{
    // Inserts a single unit and no CRS, so the new dataset is easy to tell from the old one: after
    // reopening, the unit cache holds one entry and the name of 4326 is gone.
    const std::string second = folder.file("second.sql");
    write_file(second, "INSERT INTO epsg_unitofmeasure (uom_code, unit_of_meas_name, unit_of_meas_type, "
                       "target_uom_code, factor_b, factor_c) VALUES (9001, 'metre', 'length', 9001, 1, 1);\n");
    epsg_manager m(dataset);
    ASSERT_TRUE(m.is_open());
    EXPECT_TRUE(m.rebuild_database(epsg_test::table_script(), second));
    EXPECT_FALSE(m.is_open());
    EXPECT_EQ(m.find_code_by_name("WGS 84"), 0);
    EXPECT_EQ(m.unit_cache().count(9002), 1u); // the caches still describe the old file

    // Reopening is what loads the caches again from the new file.
    m.set_database_file(dataset);
    EXPECT_TRUE(m.is_open());
    EXPECT_EQ(m.last_error(), "");
    EXPECT_EQ(m.unit_cache().size(), 1u);
    EXPECT_TRUE(m.crs_names().count(4326) == 0);
    // No working file of the rebuild may remain beside the dataset and the script.
    EXPECT_EQ(folder_entries(folder.path()),
              (std::vector<std::string>{"EPSGGeodeticDatasetV10.sqlite3", "second.sql"}));
}

TEST_F(EpsgRebuild, RebuiltDatasetKeepsThePermissionsOfTheOldOne)
{
    namespace fs = std::filesystem;
    // Mode 0644, set explicitly so that the check does not depend on the mode the copy came with.
    const fs::perms readable =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(dataset, readable);
    epsg_manager m(dataset);
    ASSERT_TRUE(m.rebuild_database(epsg_test::table_script(), epsg_test::fixture_script()));
    EXPECT_EQ(fs::status(dataset).permissions(), readable);
}

TEST_F(EpsgRebuild, MissingFirstScriptKeepsTheOldDataset)
{
    epsg_manager m(dataset);
    EXPECT_FALSE(m.rebuild_database(folder.file("missing.sql"), epsg_test::fixture_script()));
    EXPECT_EQ(m.last_error(), "FILE_ERROR");
    EXPECT_FALSE(m.is_open());
    expect_old_dataset_untouched();
    // A failed rebuild leaves the manager closed as well; the old data can be queried again only
    // after this call.
    m.set_database_file(dataset);
    EXPECT_EQ(m.find_code_by_name("WGS 84"), 4326);
}

TEST_F(EpsgRebuild, FirstScriptFailingHalfwayKeepsTheOldDataset)
{
    const std::string broken = folder.file("broken.sql");
    // Two statements succeed before the third fails, so this shows that work already done by a
    // script does not reach the old dataset.
    write_file(broken,
               "CREATE TABLE a (x INTEGER);\nINSERT INTO a VALUES (1);\nINSERT INTO no_such_table VALUES (2);\n");
    extra_entries.push_back("broken.sql");
    // Sorting goes by byte value, which puts the capital E of the dataset before "broken.sql".
    std::sort(extra_entries.begin(), extra_entries.end());
    epsg_manager m(dataset);
    EXPECT_FALSE(m.rebuild_database(broken, epsg_test::fixture_script()));
    EXPECT_EQ(m.last_error(), "SQLITE_ERROR : no such table: no_such_table");
    expect_old_dataset_untouched();
}

// Here the first script has run to its end, so a complete set of tables exists when the failure
// comes; still none of it may show in the dataset.
TEST_F(EpsgRebuild, SecondScriptFailingKeepsTheOldDataset)
{
    const std::string broken = folder.file("broken.sql");
    write_file(broken, "INSERT INTO epsg_scope (scope_code, scope) VALUES (1, 'a');\nTHIS IS NOT SQL;\n");
    extra_entries.push_back("broken.sql");
    std::sort(extra_entries.begin(), extra_entries.end());
    epsg_manager m(dataset);
    EXPECT_FALSE(m.rebuild_database(epsg_test::table_script(), broken));
    // rfind with position 0 tests for a prefix. What follows it is SQLite's own wording of the
    // syntax error, which is not compared.
    EXPECT_EQ(m.last_error().rfind("SQLITE_ERROR : ", 0), 0u) << m.last_error();
    expect_old_dataset_untouched();
}

// Both scripts succeed here and only the last step fails. That is reported by an exception, not by
// false and last_error as with a failing script.
TEST_F(EpsgRebuild, FailedReplacementThrowsAndLeavesNoFileBehind)
{
    // The dataset's path names a folder that is not empty: no file can take its place.
    const std::string blocked = folder.file("blocked");
    std::filesystem::create_directory(blocked);
    write_file(blocked + "/inside", "x");
    extra_entries.push_back("blocked");
    std::sort(extra_entries.begin(), extra_entries.end());
    epsg_manager m(blocked);
    EXPECT_THROW(m.rebuild_database(epsg_test::table_script(), epsg_test::fixture_script()),
                 std::filesystem::filesystem_error);
    EXPECT_FALSE(m.is_open());
    // The manager worked on the blocked path, so the listing is the part that matters here: a
    // finished but unplaced database would appear in it.
    expect_old_dataset_untouched();
}

TEST(EpsgRebuildScripts, EmptyDatabasePathIsRefused)
{
    epsg_manager m("");
    EXPECT_FALSE(m.rebuild_database(epsg_test::table_script(), epsg_test::fixture_script()));
    EXPECT_EQ(m.last_error(), "SQLITE_CANTOPEN");
}

TEST(EpsgRebuildScripts, ScriptTexts)
{
    const temp_folder folder;
    const std::string script = folder.file("script.sql");
    // run_sql_script works on the connection passed to it, so this manager needs no dataset and
    // serves only to run scripts and hold last_error.
    epsg_manager m("");
    // A leading UTF-8 byte order mark must not reach SQLite as part of the first statement. The
    // region case shows that the script text is changed before it runs: "Colombia - region 2" is
    // stored as "Colombia region 2". The empty script succeeds and creates no table.
    const struct
    {
        const char* what;
        std::string bytes;
        const char* stored; // value of the table's row, "" for none
    } cases[] = {
        {"a mark and a statement on the first line",
         "\xEF\xBB\xBF"
         "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('first line');\n",
         "first line"},
        {"a mark and a comment", "\xEF\xBB\xBF-- comment\nCREATE TABLE t (v TEXT);\nINSERT INTO t VALUES ('x');\n",
         "x"},
        {"no mark", "CREATE TABLE t (v TEXT);\nINSERT INTO t VALUES ('y');\n", "y"},
        {"a region renamed in a value", "CREATE TABLE t (v TEXT);\nINSERT INTO t VALUES ('Colombia - region 2');\n",
         "Colombia region 2"},
        {"an empty script", "", ""},
    };
    for (const auto& c : cases) {
        write_file(script, c.bytes);
        // A new database for each case, since nearly all of them create the table t.
        const memory_db db;
        EXPECT_EQ(m.run_sql_script(db.get(), script), 0) << c.what << ": " << m.last_error();
        EXPECT_EQ(db.text("SELECT v FROM t;"), c.stored) << c.what;
    }
}

// run_sql_script is not all or nothing: the two rows before the failing statement stay. The
// promise of rebuild_database to keep the old dataset therefore cannot rest on a script being
// undone.
TEST(EpsgRebuildScripts, FailingScriptKeepsTheStatementsBeforeIt)
{
    const temp_folder folder;
    const std::string script = folder.file("script.sql");
    write_file(script,
               "INSERT INTO t VALUES ('one');\nINSERT INTO t VALUES ('two');\nINSERT INTO nowhere VALUES (3);\n");
    const memory_db db;
    ASSERT_EQ(sqlite3_exec(db.get(), "CREATE TABLE t (v TEXT);", nullptr, nullptr, nullptr), SQLITE_OK);
    epsg_manager m("");
    EXPECT_EQ(m.run_sql_script(db.get(), script), SQLITE_ERROR);
    EXPECT_EQ(m.last_error(), "SQLITE_ERROR : no such table: nowhere");
    EXPECT_EQ(db.text("SELECT count(*) FROM t;"), "2");
    // The transaction was ended: the next script starts one of its own.
    write_file(script, "INSERT INTO t VALUES ('three');\n");
    EXPECT_EQ(m.run_sql_script(db.get(), script), 0) << m.last_error();
    EXPECT_EQ(db.text("SELECT count(*) FROM t;"), "3");

    // An unreadable script returns 1, the same number as SQLITE_ERROR, so only last_error tells
    // the two apart.
    EXPECT_EQ(m.run_sql_script(db.get(), folder.file("missing.sql")), 1);
    EXPECT_EQ(m.last_error(), "FILE_ERROR");
}

} // namespace epsg_rebuild_test
