/*
 * Checks how extent codes and region names become boxes in degrees, and how those boxes are
 * compared. A box across the antimeridian gets an east bound past 180, so 170 to -170 becomes
 * 170..190, and the overlap, centre and point tests build on that form. Each test that needs a
 * manager makes its own, because whether extents are loaded, cached or cut off by a disconnect is
 * part of what is tested. Failed lookups return false and leave the caller's area as it was. The
 * last two tests work on plain boxes without a manager.
 */
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace epsg_extents_test {

using namespace Vyk::geo2;
using namespace Vyk::geo2::epsg_db;

// Fixture extents (see tests/data/epsg_fixture.sql).
constexpr code_t across_antimeridian = 990101;  // stored west 170, east -170
constexpr code_t west_of_antimeridian = 990102; // -180 to -170
// Shares only the line x = 10 with edge_east, which makes the pair the test for boxes that touch
// without overlapping.
constexpr code_t edge_west = 990103;            // 0..10 by 0..10
constexpr code_t edge_east = 990104;            // 10..20 by 0..10

// Takes the bounds as west, east, south, north, the order of set_user_extent. The comparison is
// exact, and an east bound above 180 is expected for a box across the antimeridian.
void expect_box(const degree_area_of_use& area, double west, double east, double south, double north)
{
    EXPECT_EQ(area.west().value(), west);
    EXPECT_EQ(area.east().value(), east);
    EXPECT_EQ(area.south().value(), south);
    EXPECT_EQ(area.north().value(), north);
}

// extent_overlap(a, b) is the share of a that b covers, so swapping the arguments changes the
// result.
TEST(EpsgExtents, OverlapMeasures)
{
    epsg_manager m(epsg_test::fixture_dataset());
    // Code 0 means no restriction and gives 1.0 on either side, even beside an unknown code. An
    // unknown code beside a real one gives 0.0, as checked further down.
    EXPECT_EQ(m.extent_overlap(0, 1412), 1.0);
    EXPECT_EQ(m.extent_overlap(1412, 0), 1.0);
    EXPECT_EQ(m.extent_overlap(0, 424242), 1.0);
    EXPECT_TRUE(m.extents_loaded());
    EXPECT_EQ(m.extent_overlap(1412, 1412), 1.0);
    EXPECT_EQ(m.extent_overlap(edge_west, edge_east), 0.0);
    // -180..-170 is the same as 180..190, which covers 10 of the 20 degrees of 170..190: 0.5. The
    // other way round it lies wholly inside, hence 1.0.
    EXPECT_EQ(m.extent_overlap(across_antimeridian, west_of_antimeridian), 0.5);
    EXPECT_EQ(m.extent_overlap(west_of_antimeridian, across_antimeridian), 1.0);
    // The world covers both sides of the antimeridian; 170..190 is 20 of its 360 degrees.
    EXPECT_EQ(m.extent_overlap(across_antimeridian, 1262), 1.0);
    EXPECT_DOUBLE_EQ(m.extent_overlap(1262, across_antimeridian), 20.0 * 20.0 / (360.0 * 180.0));
    EXPECT_EQ(m.extent_overlap(1412, 424242), 0.0);
    // Texas lies inside the CONUS box; the converse is a share.
    EXPECT_EQ(m.extent_overlap(1412, 2374), 1.0);
    EXPECT_GT(m.extent_overlap(2374, 1412), 0.0);
    EXPECT_LT(m.extent_overlap(2374, 1412), 1.0);
}

// extent_holds_centre(a, b) asks whether the centre of b lies in a. Unlike the overlap, code 0
// gets no special welcome here: it answers false, as an unknown code does.
TEST(EpsgExtents, HoldsTheCentre)
{
    epsg_manager m(epsg_test::fixture_dataset());
    // The centre of 170..-170 is 180, not 0 (the corner of edge_west).
    EXPECT_TRUE(m.extent_holds_centre(1262, across_antimeridian));
    EXPECT_FALSE(m.extent_holds_centre(edge_west, across_antimeridian));
    // -175, the centre of -180..-170, lies in 170..-170.
    EXPECT_TRUE(m.extent_holds_centre(across_antimeridian, west_of_antimeridian));
    EXPECT_TRUE(m.extent_holds_centre(edge_west, edge_west));
    // The centre of edge_west is (5, 5), and edge_east begins at x = 10.
    EXPECT_FALSE(m.extent_holds_centre(edge_east, edge_west));
    EXPECT_FALSE(m.extent_holds_centre(424242, 1262));
    EXPECT_FALSE(m.extent_holds_centre(1262, 0));
}

TEST(EpsgExtents, AreaOfAnExtentCode)
{
    epsg_manager m(epsg_test::fixture_dataset());
    degree_area_of_use area;
    ASSERT_TRUE(m.area_of_use(1412, area)); // by query, before loading
    EXPECT_EQ(area.name(), "USA - Texas");
    EXPECT_EQ(area.authority(), authority("EPSG", 1412));
    expect_box(area, -106.66, -93.5, 25.83, 36.5);
    // A single lookup is answered by a query and does not fill the cache.
    EXPECT_TRUE(m.extent_cache().empty());

    ASSERT_TRUE(m.area_of_use(across_antimeridian, area));
    expect_box(area, 170.0, 190.0, -10.0, 10.0);

    // Given values of its own so that a failed lookup that wrote to it would show.
    degree_area_of_use untouched("kept", 1, 2, 3, 4);
    EXPECT_FALSE(m.area_of_use(424242, untouched));
    EXPECT_FALSE(m.area_of_use(0, untouched)); // a row of code 0 is never returned
    EXPECT_EQ(untouched.name(), "kept");

    m.load_extents();
    EXPECT_EQ(m.extent_cache().count(0), 0u);
    ASSERT_TRUE(m.area_of_use(1075, area));
    EXPECT_EQ(area.name(), "Cote d'Ivoire (Ivory Coast)");

    // Extent 1075 was found just above with the extents loaded, so the false result shows that a
    // loaded cache does not stand in for a connection.
    m.disconnect();
    EXPECT_FALSE(m.area_of_use(1075, area));
}

// A region word must work on a fresh manager with no load_extents() before it; the call leaves the
// extents loaded. CONUS and USA are two words for the same extent, 2374.
TEST(EpsgExtents, RegionWordWorksAsTheFirstCall)
{
    epsg_manager m(epsg_test::fixture_dataset());
    degree_area_of_use area;
    ASSERT_TRUE(m.named_region_extent("CONUS", area));
    EXPECT_EQ(area.authority().code(), 2374);
    EXPECT_TRUE(m.extents_loaded());
    ASSERT_TRUE(m.named_region_extent("USA", area));
    EXPECT_EQ(area.authority().code(), 2374);
}

TEST(EpsgExtents, RegionWordsAndNames)
{
    epsg_manager m(epsg_test::fixture_dataset());
    degree_area_of_use area;
    ASSERT_TRUE(m.named_region_extent("Texas", area)); // "USA - Texas" less "USA - "
    EXPECT_EQ(area.authority().code(), 1412);
    ASSERT_TRUE(m.named_region_extent("Great Britain mainland onshore", area));
    EXPECT_EQ(area.authority().code(), 2792);
    ASSERT_TRUE(m.named_region_extent("Nederland", area));
    EXPECT_EQ(area.name(), "Netherlands");
    ASSERT_TRUE(m.named_region_extent("Cote d'Ivoire (Ivory Coast)", area));
    EXPECT_EQ(area.authority().code(), 1075);

    // A region word whose extent the dataset lacks: the world box, unnamed,
    // and nothing cached under its code.
    ASSERT_TRUE(m.named_region_extent("Corsica", area));
    EXPECT_EQ(area.name(), "");
    expect_box(area, -180.0, 180.0, -90.0, 90.0);
    EXPECT_EQ(m.extent_cache().count(1327), 0u);
    // With nothing cached under 1327, the code counts as unknown and the overlap is 0, although
    // the word itself gave the world box.
    EXPECT_EQ(m.extent_overlap(1327, 1262), 0.0);

    // Names are bound into the name query: a quote is a character of the
    // name, not of the statement.
    degree_area_of_use kept("kept", 1, 2, 3, 4);
    // Matching is exact in case and accents: "Texas" and "Cote d'Ivoire (Ivory Coast)" are found
    // above, these spellings are not.
    EXPECT_FALSE(m.named_region_extent("texas", kept));
    EXPECT_FALSE(m.named_region_extent("C\xC3\xB4te d'Ivoire", kept));
    EXPECT_FALSE(m.named_region_extent("x' OR '1'='1", kept));
    EXPECT_FALSE(m.named_region_extent("x'; DROP TABLE epsg_extent; --", kept));
    EXPECT_EQ(kept.name(), "kept");
    // A name that is not found is an ordinary answer and leaves no error behind.
    EXPECT_EQ(m.last_error(), "");

    m.disconnect();
    EXPECT_FALSE(m.named_region_extent("CONUS", area));
}

// contains() finds the area by name, hands it back and tests the point, trying longitudes a full
// turn apart. For 170..190, -175 counts as 185 and is inside, while -165 counts as 195 and is
// outside. For -180..-170, 185 counts as -175.
TEST(EpsgExtents, Contains)
{
    epsg_manager m(epsg_test::fixture_dataset());
    degree_area_of_use area;
    EXPECT_TRUE(m.contains("Fixture box across the antimeridian", area, -175.0, 0.0));
    expect_box(area, 170.0, 190.0, -10.0, 10.0);
    EXPECT_TRUE(m.contains("Fixture box across the antimeridian", area, 175.0, 0.0));
    EXPECT_FALSE(m.contains("Fixture box across the antimeridian", area, -165.0, 0.0));
    EXPECT_TRUE(m.contains("Fixture box west of the antimeridian", area, 185.0, 0.0));
    EXPECT_FALSE(m.contains("Fixture box west of the antimeridian", area, 175.0, 0.0));
    // Every bound belongs to the area.
    EXPECT_TRUE(m.contains("Texas", area, -100.0, 36.5));
    EXPECT_TRUE(m.contains("Texas", area, -106.66, 25.83));
    EXPECT_FALSE(m.contains("Texas", area, -100.0, 36.500001));
    // Found but outside: the area is still given.
    area = degree_area_of_use();
    EXPECT_FALSE(m.contains("CONUS", area, 2.0, 48.0));
    EXPECT_EQ(area.authority().code(), 2374);
    EXPECT_FALSE(m.contains("Atlantis", area, 0.0, 0.0));
}

// A user extent is stored in the extent cache under its own code and can then be used like any
// other. Storing it does not mark the extents as loaded, so the dataset's own rows are still read
// when first needed.
TEST(EpsgExtents, UserExtent)
{
    epsg_manager m(""); // needs no connection
    m.set_user_extent(170.0, -170.0, -10.0, 10.0);
    const degree_area_of_use& user = m.extent_cache().at(user_extent_code);
    EXPECT_EQ(user.name(), "USER-DEFINED");
    EXPECT_EQ(user.authority(), authority("EPSG", 100000));
    expect_box(user, 170.0, 190.0, -10.0, 10.0);
    EXPECT_FALSE(m.extents_loaded());

    epsg_manager n(epsg_test::fixture_dataset());
    n.set_user_extent(170.0, -170.0, -10.0, 10.0);
    // This call loads the dataset's extents around the user extent, which has the same bounds as
    // across_antimeridian and so gives the same 0.5.
    EXPECT_EQ(n.extent_overlap(user_extent_code, west_of_antimeridian), 0.5);
    EXPECT_EQ(n.extent_overlap(across_antimeridian, user_extent_code), 1.0);
    // Loading keeps the user extent.
    EXPECT_EQ(n.extent_cache().count(user_extent_code), 1u);
}

// The bounds are inclusive on all four sides and at the corners. NaN must be outside: every
// ordered comparison with it is false, so a test rewritten as "not below and not above" would let
// it in.
TEST(EpsgExtents, AreaOfUseContainsIncludesEveryBound)
{
    const degree_area_of_use box("b", -10.0, 10.0, -5.0, 5.0);
    const struct
    {
        double x, y;
        bool inside;
    } cases[] = {
        {0, 0, true},
        {-10, 0, true},
        {10, 0, true},
        {0, -5, true},
        {0, 5, true},
        {10, 5, true},
        {-10.001, 0, false},
        {10.001, 0, false},
        {0, 5.001, false},
        {0, -5.001, false},
        {std::nan(""), 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(box.contains(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

// The initialiser order is x_min, y_min, x_max, y_max, and offset() subtracts: 0 - 360 = -360 and
// 20 - 5 = 15. Intersection is strict, so boxes that share only an edge do not meet, which agrees
// with the 0.0 overlap of edge_west and edge_east. Point containment in an area, by contrast,
// includes the edge.
TEST(EpsgExtents, Boxes)
{
    extent_box box{0, 0, 10, 20};
    EXPECT_EQ(box.area(), 200.0);
    box.offset(360.0, 5.0);
    EXPECT_EQ(box.x_min, -360.0);
    EXPECT_EQ(box.x_max, -350.0);
    EXPECT_EQ(box.y_min, -5.0);
    EXPECT_EQ(box.y_max, 15.0);
    EXPECT_TRUE(extent_box::intersects({0, 0, 10, 10}, {5, 5, 15, 15}));
    EXPECT_FALSE(extent_box::intersects({0, 0, 10, 10}, {10, 0, 20, 10})); // touching
    EXPECT_FALSE(extent_box::intersects({0, 0, 10, 10}, {0, 10, 10, 20}));
}

} // namespace epsg_extents_test
