// The projection (UTM included), engineering and vertical components of a
// coordinate manager.
#include "geo2/manager/coordinate_manager.h"

#include "geo2/transforms/local_grid.h"
#include "geo2/transforms/projections/transverse_mercator.h"

#include <gtest/gtest.h>

#include <string>

namespace Vyk::geo2 {
namespace coordinate_manager_components_test {

// Tests how a coordinate manager stores, replaces and looks up its components, and which other
// parts each change touches. Apart from one test on an empty manager, they start from a fixture
// with two geodetic datums, index 0 current and index 1 beside it, so that an answer for the
// current CRS can be told from one for another. Googletest builds the fixture anew for each test,
// so no state carries over. Returned pointers are compared by address to show that an object was
// stored, kept or reused.
constexpr double degrees_per_radian = 57.29577951308232;

// "WGS 84" current and "ED50" beside it.
class two_datums : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(manager.add_current_geodetic_datum(make_wgs84_datum()), 0);
        // The indices are asserted because the tests pass 0 and 1 as CRS ids. A fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_EQ(manager.add_geodetic_datum(
                      geodetic_datum("ED50", datum_ellipsoid::international_1924(), datum_meridian::greenwich())),
                  1);
    }

    coordinate_manager manager;
};

TEST_F(two_datums, utm_zones)
{
    struct zone_case
    {
        std::int32_t zone;
        bool north;
        double central_meridian_deg;
        double false_northing;
    };
    // The central meridian is zone * 6 - 183 degrees: zone 31 gives 3, zone 1 gives -177, zone 60
    // gives 177. Zones 0 and 61 lie outside 1 to 60 and get meridian 0, not -183 or 183, yet still
    // yield a projection. South of the equator the false northing is 10000000, which keeps
    // northings positive there.
    const zone_case cases[] = {
        {31, true, 3.0, 0.0},   {31, false, 3.0, 10000000.0}, {1, true, -177.0, 0.0},
        {60, true, 177.0, 0.0}, {0, true, 0.0, 0.0},          {61, true, 0.0, 0.0},
    };
    for (const zone_case& c : cases) {
        SCOPED_TRACE(c.zone);
        transform* made = manager.set_utm_projection(c.zone, c.north);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(manager.projection_transform(), made);
        const auto* zone = dynamic_cast<const transverse_mercator*>(made);
        ASSERT_NE(zone, nullptr);
        // The origin is held in radians with the longitude first, so it is converted before the
        // comparison; the tolerance absorbs the rounding.
        EXPECT_NEAR(zone->origin().first * degrees_per_radian, c.central_meridian_deg, 1e-12);
        EXPECT_DOUBLE_EQ(zone->origin().second, 0.0);
        EXPECT_DOUBLE_EQ(zone->held_false_origin().first, 500000.0);
        EXPECT_DOUBLE_EQ(zone->held_false_origin().second, c.false_northing);
        EXPECT_DOUBLE_EQ(zone->scale_factor(), 0.9996);
        EXPECT_EQ(zone->ellipsoid().name(), datum_ellipsoid::wgs_84().name());
    }
}

TEST_F(two_datums, utm_zone_31_north_is_named_and_uses_metre_degree_and_unity)
{
    // Named beforehand so that the last check can show that making a UTM projection empties the
    // compound name.
    manager.compound_crs.set_name("Old compound");
    const auto* zone = dynamic_cast<const transverse_mercator*>(manager.set_utm_projection(31, true));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->name(), "UTM zone 31N");
    // 16031 is the EPSG code of the projection alone; a CRS built on it has a code of its own,
    // such as 32631 on WGS 84.
    EXPECT_EQ(zone->authority(), authority("EPSG", 16031));
    EXPECT_EQ(zone->linear_unit().name(), unit_of_measure::meter().name());
    EXPECT_DOUBLE_EQ(zone->linear_unit().factor(), 1.0);
    EXPECT_EQ(zone->angular_unit().name(), unit_of_measure::degree().name());
    EXPECT_DOUBLE_EQ(zone->angular_unit().factor(), unit_of_measure::degree().factor());
    EXPECT_EQ(zone->scale_unit().name(), unit_of_measure::unity().name());
    EXPECT_EQ(manager.compound_crs.name(), "");
}

TEST_F(two_datums, utm_on_the_current_datum_ellipsoid)
{
    // Selected before the projection is made, since set_utm_projection takes the ellipsoid of the
    // current datum.
    manager.select_geodetic_datum(1);
    const auto* zone = dynamic_cast<const transverse_mercator*>(manager.set_utm_projection(31, true));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->ellipsoid().name(), datum_ellipsoid::international_1924().name());
}

TEST(coordinate_manager_components, utm_without_datums_changes_nothing)
{
    coordinate_manager empty;
    // Without a current datum there is no ellipsoid to build on, so the call returns the
    // projection already held, here null.
    EXPECT_EQ(empty.set_utm_projection(31, true), nullptr);
    EXPECT_EQ(empty.projection_transform(), nullptr);

    const transverse_mercator kept(datum_ellipsoid::grs_1980(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    empty.set_map_projection(kept.clone());
    empty.compound_crs.set_name("Kept");
    transform* before = empty.projection_transform();
    // The return value is the old projection, so a non-null result does not prove that a zone was
    // set. The same address and the kept compound name show that nothing was replaced.
    EXPECT_EQ(empty.set_utm_projection(31, true), before);
    EXPECT_EQ(empty.projection_transform(), before);
    EXPECT_EQ(empty.compound_crs.name(), "Kept");
}

TEST_F(two_datums, components_answer_only_for_the_current_crs)
{
    manager.set_utm_projection(31, true);
    manager.set_engineering_grid(std::make_unique<engineering_grid>());
    EXPECT_NE(manager.map_projection_for_crs(0), nullptr);
    EXPECT_NE(manager.map_projection_for_crs_name("WGS 84"), nullptr);
    // ED50 exists in the manager but is not current, so the projection is not reported for it, by
    // id or by name.
    EXPECT_EQ(manager.map_projection_for_crs(1), nullptr);
    EXPECT_EQ(manager.map_projection_for_crs_name("ED50"), nullptr);
    EXPECT_EQ(manager.projection_for_crs(0), &manager.projection_component());
    EXPECT_EQ(manager.correction_grid_for_crs(0), nullptr);
    EXPECT_NE(manager.engineering_grid_for_crs(0), nullptr);
    EXPECT_EQ(manager.engineering_grid_for_crs(1), nullptr);
    EXPECT_EQ(manager.engineering_datum_for_crs(1), nullptr);

    // This manager has a projection but no datum. An unknown name must not pass for the current
    // CRS just because no datum is current either.
    coordinate_manager unselected;
    unselected.set_map_projection(manager.projection_transform()->clone());
    EXPECT_EQ(unselected.map_projection_for_crs_name("anything"), nullptr);
}

TEST_F(two_datums, replacing_the_engineering_datum_empties_the_compound_crs)
{
    manager.compound_crs.set_name("Compound");
    engineering_datum site("Site", nullptr);
    // The grid belongs to the engineering datum: the manager gives it out once the datum is set,
    // and resetting the datum takes the grid away too.
    site.set_local_grid(std::make_unique<engineering_grid>());
    manager.set_engineering_datum(site);
    EXPECT_EQ(manager.compound_crs.name(), "");
    EXPECT_EQ(manager.engineering_datum_item().name(), "Site");
    EXPECT_NE(manager.engineering_grid(), nullptr);

    manager.reset_engineering_datum();
    EXPECT_EQ(manager.engineering_datum_item().name(), "");
    EXPECT_EQ(manager.engineering_grid(), nullptr);
}

TEST_F(two_datums, the_vertical_datum_of_a_crs_is_made_once)
{
    vertical_datum* first = manager.vertical_datum_for("Heights", "ED50");
    // The CRS decides, not the first argument: a second call for ED50 returns the existing datum
    // and ignores the new name.
    vertical_datum* again = manager.vertical_datum_for("Other", "ED50");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(manager.vertical_datums.size(), 1u);
    EXPECT_EQ(first->crs_id(), 1);
    EXPECT_EQ(first->crs_name(), "ED50");
    EXPECT_EQ(manager.find_vertical_datum_by_name("ED50"), first);
    // The only vertical datum belongs to CRS 1 while CRS 0 is current, so there is no current one.
    EXPECT_EQ(manager.current_vertical_datum(), nullptr);
}

TEST_F(two_datums, a_vertical_datum_of_the_projected_crs_takes_the_projection_unit)
{
    // The projection comes first, so that the vertical datum has a projected CRS whose linear
    // unit, the metre, it can take.
    manager.set_utm_projection(31, true);
    vertical_datum* heights = manager.vertical_datum_for("", "WGS 84");
    ASSERT_NE(heights, nullptr);
    EXPECT_EQ(heights->unit().name(), unit_of_measure::meter().name());
}

TEST_F(two_datums, a_zero_offset_is_never_stored)
{
    EXPECT_EQ(manager.add_vertical_offset_model("WGS 84", 0.0), nullptr);
    // 1e-17 feet is about 3e-18 metres: not exactly zero, but small enough to be refused as zero.
    EXPECT_EQ(manager.add_vertical_offset_model_in_unit("WGS 84", 1e-17, unit_of_measure::foot()), nullptr);
    // The offset is usable here, but no datum is called Tokyo, so there is no CRS to attach it to.
    EXPECT_EQ(manager.add_vertical_offset_model("Tokyo", 1.5), nullptr);
    // A refused offset must not leave an empty vertical datum behind.
    EXPECT_TRUE(manager.vertical_datums.empty());
    EXPECT_EQ(manager.vertical_fixed_offset(-1, -1), 0.0);
}

TEST_F(two_datums, fixed_offsets_add_up)
{
    ASSERT_NE(manager.add_vertical_offset_model("WGS 84", 1.5), nullptr);
    // Equal offsets are not merged: two models of 1.5 are kept and the total is 3.0. Arguments 0
    // and 1 pick out a single 1.5, while 1 as the first argument finds nothing.
    ASSERT_NE(manager.add_vertical_offset_model("WGS 84", 1.5), nullptr);
    EXPECT_DOUBLE_EQ(manager.vertical_fixed_offset(-1, -1), 3.0);
    EXPECT_DOUBLE_EQ(manager.vertical_fixed_offset(0, 1), 1.5);
    EXPECT_DOUBLE_EQ(manager.vertical_fixed_offset(1, -1), 0.0);
    EXPECT_NE(manager.find_vertical_offset("WGS 84", 1.5), nullptr);
    EXPECT_EQ(manager.find_vertical_offset("WGS 84", 2.5), nullptr);
    ASSERT_NE(manager.current_vertical_models(), nullptr);
    EXPECT_EQ(manager.current_vertical_models()->size(), 2u);

    // Setting replaces what was there instead of adding to it: the total drops from 3.0 to 2.0,
    // not up to 5.0.
    EXPECT_TRUE(manager.set_vertical_offset("WGS 84", 2.0));
    EXPECT_DOUBLE_EQ(manager.vertical_fixed_offset(-1, -1), 2.0);
    // The new value comes before the old one: 2.0 is looked for and becomes 0.5.
    EXPECT_TRUE(manager.replace_vertical_offset("WGS 84", 0.5, 2.0));
    EXPECT_DOUBLE_EQ(manager.vertical_fixed_offset(-1, -1), 0.5);
    EXPECT_FALSE(manager.set_vertical_offset("ED50", 1.0)); // no vertical datum there

    // The total is in metres whatever unit a model was given in: 10 feet are 3.048 metres, so 0.5
    // grows to 3.548.
    ASSERT_NE(manager.add_vertical_offset_model_in_unit("WGS 84", 10.0, unit_of_measure::foot()), nullptr);
    EXPECT_NEAR(manager.vertical_fixed_offset(-1, -1), 0.5 + 3.048, 1e-12);
    EXPECT_NE(manager.find_vertical_offset_in_unit("WGS 84", 10.0, unit_of_measure::foot()), nullptr);

    // Started at -1.0 so that the zeros below prove the outputs are written even when the call
    // returns false.
    double geoid = -1.0;
    double correction = -1.0;
    double fixed = -1.0;
    EXPECT_FALSE(manager.vertical_offsets_current(geoid, correction, fixed)); // nothing built yet
    EXPECT_EQ(geoid, 0.0);
    EXPECT_EQ(fixed, 0.0);
}

TEST_F(two_datums, clearing_vertical_datums_records_nothing_without_model_files)
{
    // A fixed offset comes from no file, so clearing it has nothing to add to the resource list.
    manager.add_vertical_offset_model("WGS 84", 1.5);
    manager.clear_vertical_datums();
    EXPECT_TRUE(manager.vertical_datums.empty());
    EXPECT_EQ(manager.resource_list.size(), 0);
    EXPECT_TRUE(manager.all_vertical_model_files().empty());
}

} // namespace coordinate_manager_components_test
} // namespace Vyk::geo2
