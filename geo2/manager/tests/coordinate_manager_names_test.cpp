// Names, authorities and the coordinate kind of the CRSs a coordinate
// manager describes.
#include "geo2/manager/coordinate_manager.h"

#include "geo2/transforms/local_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace Vyk::geo2 {
namespace coordinate_manager_names_test {

// Tests how a name or authority set under one CRS code spreads to others, and what a read returns
// with and without fallback. Setting a component also fills the compound and own entries where
// these are still empty, but does not overwrite them later. Reading with false gives the stored
// value, while true lets another component stand in for a missing one. The order of calls
// therefore matters in these tests: whichever name arrives first stays in the wider entries.
constexpr std::int32_t geographic = 2;
constexpr std::int32_t projected = 4;
constexpr std::int32_t engineering = 8;
// 12 is 4 + 8, the projected and engineering codes together, and these are the two components a
// compound name falls back on.
constexpr std::int32_t compound = 12;
constexpr std::int32_t vertical = 32;
constexpr std::int32_t own = 255;

// "ED50" current, nothing else named.
class named_manager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the datum gets a name here; the manager's own name stays empty, which the tests on
        // filling empty names rely on.
        ASSERT_EQ(manager.add_current_geodetic_datum(
                      geodetic_datum("ED50", datum_ellipsoid::international_1924(), datum_meridian::greenwich())),
                  0);
    }

    coordinate_manager manager;
};

TEST_F(named_manager, a_projected_name_also_names_an_unnamed_compound_and_own_crs)
{
    manager.set_crs_name(projected, "ED50 / UTM zone 31N");
    EXPECT_EQ(manager.crs_name(projected, false), "ED50 / UTM zone 31N");
    EXPECT_EQ(manager.crs_name(compound, false), "ED50 / UTM zone 31N");
    EXPECT_EQ(manager.crs_name(own, false), "ED50 / UTM zone 31N");

    // The compound and own names were filled by the first call, so this one reaches the projected
    // name alone.
    manager.set_crs_name(projected, "Second");
    EXPECT_EQ(manager.crs_name(projected, false), "Second");
    EXPECT_EQ(manager.crs_name(compound, false), "ED50 / UTM zone 31N");
    EXPECT_EQ(manager.crs_name(own, false), "ED50 / UTM zone 31N");
}

TEST_F(named_manager, the_current_geographic_name_changes_only_an_empty_own_name)
{
    // The name equals that of the current datum, so the datum stays as it is and only the empty
    // own name is filled.
    manager.set_crs_name(geographic, "ED50");
    EXPECT_EQ(manager.name(), "ED50");
    EXPECT_EQ(manager.geodetic_datums[0].name(), "ED50");
    // Even with fallback the compound name stays empty: a geographic name does not stand in for
    // it.
    EXPECT_EQ(manager.crs_name(compound, true), "");

    manager.set_crs_name(own, "Own");
    manager.set_crs_name(geographic, "ED50");
    EXPECT_EQ(manager.name(), "Own");
}

TEST_F(named_manager, a_new_geographic_name_renames_the_current_datum)
{
    // Set first, since an empty own name would take the geographic name given next.
    manager.set_crs_name(own, "Own");
    manager.set_crs_name(geographic, "European Datum 1950");
    EXPECT_EQ(manager.geodetic_datums[0].name(), "European Datum 1950");
    EXPECT_EQ(manager.geographic_crs_name(), "European Datum 1950");
    // The datum is renamed in place, so the new name leads to the same id 0 and no second datum is
    // needed.
    EXPECT_EQ(manager.crs_id_by_name("European Datum 1950"), 0);
    EXPECT_EQ(manager.name(), "Own");
}

TEST_F(named_manager, without_a_current_datum_a_geographic_name_selects_one)
{
    // With -1 no datum is current, so the name below has nothing to rename and serves as a search
    // key instead: it selects datum 0 and leaves the own name empty.
    manager.select_geodetic_datum(-1);
    manager.set_geographic_crs_name("ED50");
    EXPECT_EQ(manager.current_datum, 0);
    EXPECT_EQ(manager.name(), "");
}

TEST_F(named_manager, a_compound_name_falls_back_on_the_projection_only_when_asked)
{
    // Written straight to the component, which bypasses the spreading done by set_crs_name and
    // leaves the compound name empty.
    manager.projection_component().set_name("ED50 / UTM zone 31N");
    EXPECT_EQ(manager.crs_name(compound, false), "");
    EXPECT_EQ(manager.crs_name(compound, true), "ED50 / UTM zone 31N");
    // With both components named, the engineering name wins over the projected one.
    manager.crs_engineering_datum.set_name("Site");
    EXPECT_EQ(manager.crs_name(compound, true), "Site");
}

TEST_F(named_manager, the_map_projection_names_an_unnamed_projected_crs_on_fallback)
{
    manager.set_utm_projection(31, true);
    // set_utm_projection names the map projection, not the projected CRS around it, so the name
    // and the authority 16031 show up only on fallback.
    EXPECT_EQ(manager.crs_name(projected, false), "");
    EXPECT_EQ(manager.crs_name(projected, true), "UTM zone 31N");
    EXPECT_EQ(manager.crs_name(compound, true), "UTM zone 31N");
    EXPECT_EQ(manager.crs_authority(projected, true), authority("EPSG", 16031));
    EXPECT_FALSE(manager.crs_authority(projected, false).is_set());
}

TEST_F(named_manager, a_projected_authority_also_goes_to_unset_compound_and_own_authorities)
{
    const authority utm31("EPSG", 32631);
    manager.set_crs_authority(projected, utm31);
    EXPECT_EQ(manager.crs_authority(projected, false), utm31);
    EXPECT_EQ(manager.crs_authority(compound, false), utm31);
    EXPECT_EQ(manager.crs_authority(own, false), utm31);
    EXPECT_FALSE(manager.crs_authority(geographic, false).is_set());

    // The compound and own authorities are already set to 32631 and keep it, just as names do.
    manager.set_crs_authority(projected, authority("EPSG", 23031));
    EXPECT_EQ(manager.crs_authority(projected, false).code(), 23031);
    EXPECT_EQ(manager.crs_authority(compound, false), utm31);
    EXPECT_EQ(manager.crs_authority(own, false), utm31);
}

TEST_F(named_manager, a_geographic_authority_goes_to_the_current_datum)
{
    manager.set_crs_authority_code(geographic, "EPSG", 4230);
    EXPECT_EQ(manager.geodetic_datums[0].authority(), authority("EPSG", 4230));
    EXPECT_EQ(manager.geographic_crs_authority(), authority("EPSG", 4230));
    // The own authority was unset, so it takes the geographic one as well.
    EXPECT_EQ(manager.crs_authority(own, false), authority("EPSG", 4230));

    std::string code_space;
    std::string number;
    EXPECT_TRUE(manager.crs_authority_text(geographic, code_space, number, false));
    EXPECT_EQ(code_space, "EPSG");
    EXPECT_EQ(number, "4230");
}

TEST_F(named_manager, engineering_and_vertical_components)
{
    manager.set_crs_name(engineering, "Site grid");
    EXPECT_EQ(manager.crs_name(compound, false), "Site grid");
    // The code is given as text and stored as the number 77, equal to an authority built from an
    // integer.
    manager.set_crs_authority_text(engineering, "Vyk", "77");
    EXPECT_EQ(manager.crs_authority(engineering, false), authority("Vyk", 77));
    EXPECT_EQ(manager.crs_authority(compound, false), authority("Vyk", 77));

    EXPECT_EQ(manager.crs_name(vertical, false), "");
    // Without a vertical datum, fallback gives the name of the current geodetic datum.
    EXPECT_EQ(manager.crs_name(vertical, true), "ED50");
    // Made before the next two calls, so that the vertical name and authority have a datum to go
    // to; the name Heights is then replaced.
    ASSERT_NE(manager.vertical_datum_for("Heights", "ED50"), nullptr);
    manager.set_crs_name(vertical, "NAP height");
    manager.set_crs_authority(vertical, authority("EPSG", 5709));
    EXPECT_EQ(manager.crs_name(vertical, false), "NAP height");
    EXPECT_EQ(manager.crs_authority(vertical, false).code(), 5709);
}

TEST_F(named_manager, codes_outside_the_table_change_nothing)
{
    // 7 and 300 match none of the codes above, so the writes are dropped, and reads under 7 give
    // an empty name and an unset authority even with fallback.
    manager.set_crs_name(7, "Nothing");
    manager.set_crs_authority(300, authority("EPSG", 1));
    EXPECT_EQ(manager.name(), "");
    EXPECT_FALSE(manager.has_authority());
    EXPECT_EQ(manager.crs_name(7, true), "");
    EXPECT_FALSE(manager.crs_authority(7, true).is_set());
}

TEST_F(named_manager, the_identity_is_set_and_cleared_together)
{
    // The result is the code of the authority passed in.
    EXPECT_EQ(manager.set_identity("Whole", authority("EPSG", 7415)), 7415);
    EXPECT_EQ(manager.crs_name(own, false), "Whole");
    // This takes effect because set_identity leaves the compound name empty, unlike naming a
    // component.
    manager.set_crs_name_if_empty(compound, "Compound");
    EXPECT_EQ(manager.crs_name(compound, false), "Compound");
    EXPECT_EQ(manager.name(), "Whole");
    manager.clear_identity();
    EXPECT_EQ(manager.name(), "");
    EXPECT_FALSE(manager.has_authority());
}

TEST_F(named_manager, coordinate_kinds)
{
    // The low byte holds the component codes, here 2 for geographic. The argument changes only the
    // upper byte.
    EXPECT_EQ(manager.coordinate_kind(true), 0x0102);
    EXPECT_EQ(manager.coordinate_kind(false), 0x0802);
    EXPECT_EQ(manager.current_ellipsoid_name(), datum_ellipsoid::international_1924().name());

    manager.set_utm_projection(31, true);
    manager.set_engineering_grid(std::make_unique<engineering_grid>());
    manager.vertical_datum_for("", "ED50");
    // The low byte 0x2C is 32 + 8 + 4: vertical, engineering and projected, one for each component
    // added above. The geographic 2 is gone once a projection is set.
    EXPECT_EQ(manager.coordinate_kind(true), 0x102C);
    EXPECT_EQ(manager.coordinate_kind(false), 0x802C);
}

} // namespace coordinate_manager_names_test
} // namespace Vyk::geo2
