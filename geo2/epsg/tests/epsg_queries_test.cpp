/*
 * Checks the lookups of the manager by known codes in the small fixture dataset. Most tests share
 * one manager; those that provoke an error, close the connection or check that nothing ran build
 * their own, so that state does not leak into the others. An answer of 0 covers no match, an
 * ambiguous match and a failure alike, and only last_error tells the failure apart.
 */
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"

#include <gtest/gtest.h>

namespace epsg_queries_test {

using namespace Vyk::geo2::epsg_db;
using pair_list = std::vector<std::pair<code_t, code_t>>;

const std::string crs_table = "epsg_coordinatereferencesystem";

// The base class supplies the manager member that the tests use.
class EpsgQueries : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
};

TEST_F(EpsgQueries, KeyValueZeroRunsNothing)
{
    epsg_manager m(epsg_test::fixture_dataset());
    // A table that does not exist would record a failure if anything ran.
    EXPECT_EQ(m.select_code("datum_code", 0, "coord_ref_sys_code", "no_such_table", ""), 0);
    EXPECT_EQ(m.last_error(), "");
}

// The arguments are key column, key value, wanted column, table and an extra condition. Several
// matching rows can still yield one answer when CRS codes are wanted, as the first check shows.
TEST_F(EpsgQueries, SelectCodeAndItsTieBreak)
{
    // 4326, 4979 and 4978 share the datum; 4326 is based on 4979.
    EXPECT_EQ(manager->select_code("datum_code", 6326, "coord_ref_sys_code", crs_table, ""), 4979);
    // NAVD88 height and NAVD88 height (ftUS): two unrelated CRSs.
    EXPECT_EQ(manager->select_code("datum_code", 5103, "coord_ref_sys_code", crs_table, ""), 0);
    // Other forms answer only a single row.
    EXPECT_EQ(manager->select_code("coord_ref_sys_code", 27700, "base_crs_code", crs_table, ""), 4277);
    EXPECT_EQ(manager->select_code("datum_code", 5103, "coord_sys_code", crs_table, ""), 0);
    // The condition leaves one of the datum's two rows, so the query that was ambiguous above now
    // has an answer.
    EXPECT_EQ(manager->select_code("datum_code", 5103, "coord_sys_code", crs_table, "coord_ref_sys_code=6360"), 6497);
    EXPECT_EQ(manager->select_code("coord_ref_sys_code", 123, "base_crs_code", crs_table, ""), 0);
    // Ambiguity and a missing row are normal answers and record no error.
    EXPECT_EQ(manager->last_error(), "");
}

TEST_F(EpsgQueries, ExtentOfACrs)
{
    EXPECT_EQ(manager->crs_extent_code(4326), 1262);
    EXPECT_EQ(manager->crs_extent_code(27700), 4390);
    // Two usages give 0 rather than a pick between their extents.
    EXPECT_EQ(manager->crs_extent_code(990012), 0); // two usages
    EXPECT_EQ(manager->crs_extent_code(0), 0);
    EXPECT_EQ(manager->crs_extent_code(424242), 0);
}

TEST_F(EpsgQueries, MissingTableRecordsSqliteError)
{
    epsg_manager m(epsg_test::fixture_dataset());
    EXPECT_EQ(m.select_code("datum_code", 6326, "coord_ref_sys_code", "no_such_table", ""), 0);
    EXPECT_EQ(m.last_error(), "SQLITE_ERROR");
}

// A manager without a connection stays usable: its queries return 0 and last_error names the
// misuse.
TEST_F(EpsgQueries, WithoutAConnectionAnswersZero)
{
    epsg_manager m(epsg_test::fixture_dataset());
    m.disconnect();
    EXPECT_EQ(m.select_code("datum_code", 6326, "coord_ref_sys_code", crs_table, ""), 0);
    EXPECT_EQ(m.last_error(), "SQLITE_MISUSE");
    EXPECT_EQ(m.compound_crs_code(27700, 5701), 0);
}

TEST_F(EpsgQueries, CompoundCrs)
{
    EXPECT_EQ(manager->compound_crs_code(27700, 5701), 7405);
    EXPECT_EQ(manager->compound_crs_code(32631, 5709), 990014); // the last of two
    // The order matters: horizontal code first, vertical second.
    EXPECT_EQ(manager->compound_crs_code(5701, 27700), 0);
}

// The pair list is appended to, never cleared by the calls, so the expected lists build up from
// check to check.
TEST_F(EpsgQueries, BaseChain)
{
    pair_list pairs;
    EXPECT_EQ(manager->geocentric_crs_code(4326, "geographic 2D", pairs), 4978);
    EXPECT_EQ(pairs, (pair_list{{4326, 4978}}));
    EXPECT_EQ(manager->geocentric_crs_code(4978, "geocentric", pairs), 4978);
    EXPECT_EQ(manager->geocentric_crs_code(4979, "geographic 3D", pairs), 4978);
    EXPECT_EQ(manager->geocentric_crs_code(32631, "projected", pairs), 4978);
    // Going from 32631 passes through 4326 and adds the same pair again; duplicates are kept.
    // Starting at 4978 or 4979 added nothing.
    EXPECT_EQ(pairs, (pair_list{{4326, 4978}, {4326, 4978}}));
    EXPECT_EQ(manager->geocentric_crs_code(27700, "projected", pairs), 0); // OSGB36 has no 3D CRS
    EXPECT_EQ(manager->geocentric_crs_code(4326, "vertical", pairs), 0);
    EXPECT_EQ(pairs.size(), 2u);

    pairs.clear();
    EXPECT_EQ(manager->geographic_3d_crs_code(4978, "geocentric", pairs), 4979);
    // The only geographic 3D CRS on this geocentric CRS has a code from 32767 on.
    EXPECT_EQ(manager->geographic_3d_crs_code(990010, "geocentric", pairs), 0);
    EXPECT_EQ(manager->geographic_3d_crs_code(4979, "geographic 3D", pairs), 4979);
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(manager->geographic_3d_crs_code(4326, "geographic 2D", pairs), 4979);
    EXPECT_EQ(pairs, (pair_list{{4326, 4979}}));

    // This lookup goes the other way, down to the geographic 2D CRS, which answers with itself. A
    // projected CRS gives 0 here.
    EXPECT_EQ(manager->base_crs_code(4978, "geocentric"), 4326);
    EXPECT_EQ(manager->base_crs_code(4979, "geographic 3D"), 4326);
    EXPECT_EQ(manager->base_crs_code(4277, "geographic 2D"), 4277);
    EXPECT_EQ(manager->base_crs_code(27700, "projected"), 0);
    EXPECT_EQ(manager->last_error(), "");
}

// The direction is case-sensitive. "UP" and "DOWN" with a known unit select a coordinate system,
// and no CRS on it means 0. An unrecognised direction or unit falls back to the CRS of the datum,
// answered only if it is the single one.
TEST_F(EpsgQueries, VerticalCrsByAxis)
{
    EXPECT_EQ(manager->vertical_crs_by_axis(5103, "UP", 9003), 6360); // coordinate system 6497
    EXPECT_EQ(manager->vertical_crs_by_axis(5103, "UP", 9001), 5703); // 6499
    EXPECT_EQ(manager->vertical_crs_by_axis(5103, "DOWN", 9001), 0);  // 6498: none
    EXPECT_EQ(manager->vertical_crs_by_axis(5103, "up", 9003), 0);    // any CRS of the datum: two
    EXPECT_EQ(manager->vertical_crs_by_axis(5101, "up", 9003), 5701); // any CRS of the datum: one
    EXPECT_EQ(manager->vertical_crs_by_axis(5152, "", 9095), 5754);   // 6496 whatever the direction
    EXPECT_EQ(manager->vertical_crs_by_axis(5152, "DOWN", 9095), 5754);
    EXPECT_EQ(manager->vertical_crs_by_axis(5101, "UP", 9999), 5701); // unknown unit: any CRS
}

} // namespace epsg_queries_test
