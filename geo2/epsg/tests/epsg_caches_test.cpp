/*
 * Checks the in-memory caches an epsg_manager fills from the fixture dataset: units, ellipsoids,
 * prime meridians, CRS lists and the name maps that lead back to codes. Each test compares a cache
 * entry, or the answer of a lookup, with values that belong to the fixture rows, so a change to
 * those rows has to be matched here. Lookups that take both a code and a name go by the name when
 * the code is 0, and they report failure by false or by code 0. Lengths are expected in metres and
 * angles in radians, whatever unit a row was stored in.
 */
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"

#include <gtest/gtest.h>

namespace epsg_caches_test {

using namespace Vyk::geo2;
using namespace Vyk::geo2::epsg_db;

// The tests share one manager on the fixture dataset, so they only read from it and collect lookup
// results in local objects.
class EpsgCaches : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
};

// An open database is not enough: loaded() must hold too, and an empty last_error shows that no
// failure was recorded on the way.
TEST_F(EpsgCaches, OpensTheFixtureWithoutFailure)
{
    EXPECT_TRUE(manager->is_open());
    EXPECT_TRUE(manager->loaded());
    EXPECT_EQ(manager->last_error(), "");
}

TEST_F(EpsgCaches, UnitFactorsAndKinds)
{
    // Values: factor_b / factor_c of the fixture rows; kinds from the type and
    // the rate flag (a target unit whose name holds " per ").
    const struct
    {
        code_t code;
        // The size of one unit in its base unit. A metre per year, for example, is 1 /
        // 31556925.445, the factor of unit 1029, which gives 3.16887651727315e-08.
        double factor;
        unit_type_t kind;
    } cases[] = {
        {9001, 1.0, 1},
        {9003, 0.304800609601219, 1},
        {9110, 1.0, 2},                   // NULL factor_c
        {990001, 0.30480060960121924, 1}, // 12 / 39.37
        {990002, 1.0, 1},                 // factor_c 1e-12 is not a factor
        {1042, 3.16887651727315e-08, 11}, // metres per year, a length rate
        {1026, 1.0, 11},
        {9202, 1.0e-06, 3}, // ppm targets unity: a scale, no rate
        {1029, 31556925.445, 4},
        {9122, 0.0174532925199433, 2},
    };
    for (const auto& c : cases) {
        unit_of_measure unit;
        ASSERT_TRUE(manager->unit(c.code, unit)) << c.code;
        // The comparison allows four units in the last place, enough to absorb the rounding of the
        // factor_b / factor_c division.
        EXPECT_DOUBLE_EQ(unit.factor(), c.factor) << c.code;
        EXPECT_EQ(unit.kind(), c.kind) << c.code;
        EXPECT_EQ(unit.authority(), authority("EPSG", static_cast<std::int32_t>(c.code)));
    }
    unit_of_measure metre;
    ASSERT_TRUE(manager->unit(9001, metre));
    EXPECT_EQ(metre.name(), "metre");
    EXPECT_EQ(metre.alias(), "");
    // Unit names are keyed exactly as stored, with capitals, apostrophe and space, unlike the
    // lower-case underscore keys of the CRS and datum maps.
    EXPECT_EQ(manager->unit_by_name().at("Clarke's foot"), 9005);
}

TEST_F(EpsgCaches, RowsOfCodeZeroAndEmptyNamesAreSkipped)
{
    EXPECT_EQ(manager->unit_cache().count(0), 0u);
    EXPECT_EQ(manager->unit_by_name().count("Fixture unit of code 0"), 0u);
    EXPECT_EQ(manager->vertical_datum_by_name().count(""), 0u);
    // Searches by value, because a row without a name could also have been filed under some key
    // other than the empty string.
    for (const auto& [name, code] : manager->vertical_datum_by_name())
        EXPECT_NE(code, 990021) << name;
}

TEST_F(EpsgCaches, UnknownUnitMarksOnlyTheAuthority)
{
    unit_of_measure unit("mine", "m", 1, 2.5, "Vyk", 7);
    EXPECT_FALSE(manager->unit(12345, unit));
    EXPECT_EQ(unit.name(), "mine");
    EXPECT_EQ(unit.alias(), "m");
    EXPECT_EQ(unit.factor(), 2.5);
    // The failed lookup replaces the caller's authority, Vyk 7, by EPSG 0, so the old authority
    // cannot be read back from the output afterwards.
    EXPECT_EQ(unit.authority(), authority("EPSG", 0));
}

TEST_F(EpsgCaches, Ellipsoids)
{
    datum_ellipsoid wgs84 = datum_ellipsoid::undefined("x");
    // A non-zero code with an empty name selects by code. The placeholder name "x" must be gone
    // afterwards.
    ASSERT_TRUE(manager->ellipsoid(7030, "", wgs84));
    EXPECT_EQ(wgs84.name(), "WGS 84");
    EXPECT_EQ(wgs84.authority(), authority("EPSG", 7030));
    EXPECT_EQ(wgs84.a(), 6378137.0);
    EXPECT_DOUBLE_EQ(wgs84.inverse_flattening(), 298.257223563);

    // Clarke 1866 is stored by its axes: 1/f = 1 / (1 - b/a).
    datum_ellipsoid clarke1866 = datum_ellipsoid::undefined("x");
    // Code 0 hands the selection over to the name.
    ASSERT_TRUE(manager->ellipsoid(0, "Clarke 1866", clarke1866));
    EXPECT_DOUBLE_EQ(clarke1866.inverse_flattening(), 294.9786982139006);

    // Clarke 1858 in Clarke's feet (0.3047972654 m): 20926348 and 20855233 ft.
    datum_ellipsoid clarke1858 = datum_ellipsoid::undefined("x");
    // The axes are scaled to metres on loading: 20926348 * 0.3047972654 = 6378293.645 for the
    // semi-major axis.
    ASSERT_TRUE(manager->ellipsoid(7007, "", clarke1858));
    EXPECT_DOUBLE_EQ(clarke1858.a(), 6378293.645208759);
    // The semi-minor axis is compared within a micrometre instead of to the last bits.
    EXPECT_NEAR(clarke1858.b(), 6356617.987679838, 1e-6);

    EXPECT_EQ(manager->ellipsoid_code("International 1924"), 7022);
    // Name lookup ignores case and treats underscores like spaces, so display names and
    // identifiers reach the same code.
    EXPECT_EQ(manager->ellipsoid_code("international_1924"), 7022);
    EXPECT_EQ(manager->ellipsoid_code("Airy 1830"), 7001);
}

TEST_F(EpsgCaches, EllipsoidOfAnUncachedUnitIsLeftOut)
{
    // Without the factor of its unit the axes cannot be turned into metres, so the row is missing
    // from the cache and its name yields 0.
    EXPECT_EQ(manager->ellipsoid_cache().count(990003), 0u);
    EXPECT_EQ(manager->ellipsoid_code("Fixture ellipsoid (unit not in the dataset)"), 0);
}

TEST_F(EpsgCaches, UnknownEllipsoidLeavesTheOutputUntouched)
{
    datum_ellipsoid out = datum_ellipsoid::airy_1830();
    EXPECT_FALSE(manager->ellipsoid(0, "No such ellipsoid", out));
    // Code 0 with an empty name selects nothing and must fail.
    EXPECT_FALSE(manager->ellipsoid(0, "", out));
    EXPECT_FALSE(manager->ellipsoid(1234567, "", out));
    EXPECT_EQ(out.name(), datum_ellipsoid::airy_1830().name());
    EXPECT_EQ(out.a(), datum_ellipsoid::airy_1830().a());
}

TEST_F(EpsgCaches, PrimeMeridians)
{
    // Paris: 2.5969213 grad = 2.33722917 degrees.
    const datum_meridian& paris = manager->meridian_cache().at(8903);
    EXPECT_EQ(paris.name(), "Paris");
    // Longitudes are held in radians; multiplying by 57.29577951308232, which is 180 / pi, gives
    // the degrees of the next check.
    EXPECT_DOUBLE_EQ(paris.longitude(), 0.04079234439015428);
    EXPECT_DOUBLE_EQ(paris.longitude() * 57.29577951308232, 2.33722917);
    EXPECT_EQ(paris.authority(), authority("EPSG", 8903));
    // Ferro: -17.4 sexagesimal = -17 deg 40 min.
    EXPECT_DOUBLE_EQ(manager->meridian_cache().at(8909).longitude(), -0.3083415011856649);
    // Paris RGS: 2.201395 sexagesimal = 2 deg 20 min 13.95 s.
    EXPECT_DOUBLE_EQ(manager->meridian_cache().at(8914).longitude() * 57.29577951308232, 2.3372083333333333);
    EXPECT_EQ(manager->meridian_cache().at(8901).longitude(), 0.0);
    // The cached name is the identifier form with an underscore, yet the lookup below still
    // accepts the name with a space.
    EXPECT_EQ(manager->meridian_cache().at(8914).name(), "Paris_RGS");
    EXPECT_EQ(manager->prime_meridian_code("Paris RGS"), 8914);

    datum_meridian out = datum_meridian::undefined("x");
    EXPECT_TRUE(manager->prime_meridian(0, "Ferro", out));
    EXPECT_EQ(out.authority(), authority("EPSG", 8909));
    // Resets the output, since the successful lookup of Ferro has already overwritten it.
    out = datum_meridian::undefined("untouched");
    EXPECT_FALSE(manager->prime_meridian(0, "Nowhere", out));
    EXPECT_EQ(out.name(), "untouched");
}

TEST_F(EpsgCaches, CrsListAndNameMaps)
{
    EXPECT_TRUE(manager->is_geographic_crs_code(4326));
    EXPECT_TRUE(manager->is_geographic_crs_code(4979));
    EXPECT_FALSE(manager->is_geographic_crs_code(4978));
    EXPECT_TRUE(manager->is_projected_crs_code(27700));
    EXPECT_EQ(manager->geographic_crs_by_name().at("wgs_84"), 4326);
    // 4979 is the 3D CRS with the same name as 4326. It counts as geographic by code but must not
    // own any name, or "wgs_84" could lead to it.
    for (const auto& [name, code] : manager->geographic_crs_by_name())
        EXPECT_NE(code, 4979) << name;
    EXPECT_EQ(manager->geocentric_crs_by_name().at("fixture"), 990010);
    EXPECT_EQ(manager->geocentric_crs_by_name().at("wgs_84"), 4978);
    // Code 0 has an entry with an empty name, so at(0) does not throw.
    EXPECT_EQ(manager->crs_names().at(0), "");
    EXPECT_EQ(manager->crs_names().at(27700), "OSGB36 / British National Grid");
    EXPECT_EQ(manager->compound_crs_codes().count(7405), 1u);
    EXPECT_EQ(manager->vertical_crs_by_name().at("navd88_height_ftus"), 6360);
    // Keys are lower case with runs of spaces and punctuation folded to one underscore. Geodetic
    // and vertical datums have separate maps, so this name is absent from the vertical one.
    EXPECT_EQ(manager->geodetic_datum_by_name().at("world_geodetic_system_1984_ensemble"), 6326);
    EXPECT_EQ(manager->vertical_datum_by_name().at("ordnance_datum_newlyn"), 5101);
    EXPECT_EQ(manager->vertical_datum_by_name().count("world_geodetic_system_1984_ensemble"), 0u);
    // A deprecated CRS loaded after a live one of its name does not take the name.
    EXPECT_EQ(manager->projected_crs_by_name().at("ed50_utm_zone_31n"), 23031);
    EXPECT_TRUE(manager->is_projected_crs_code(990671));
}

// A name is first reduced to its key, with a style prefix such as "GG_" removed, and then looked
// up in the name maps; 0 means that no map knows it.
TEST_F(EpsgCaches, FindCodeByName)
{
    const struct
    {
        const char* name;
        code_t code;
    } cases[] = {
        {"WGS 84", 4326},    // the geocentric 4978 bears the same name; geographic comes first
        {"GG_WGS 84", 4326}, // style-1 prefix removed
        {"GCS_WGS_1984", 0}, // looks up wgs_1984
        {"D_", 0},           // too short to lose its prefix: looks up d
        {"", 0},
        {"OSGB36 / British National Grid", 27700},
        {"GP_OSGB36 / British National Grid", 27700},
        {"OSGB36 / British National Grid + ODN height", 7405},
        {"NAVD88 height", 5703},
        {"Fixture", 990010}, // geocentric names are keyed without "(geocentric)"
        {"Fixture (geocentric)", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager->find_code_by_name(c.name), c.code) << c.name;
}

TEST_F(EpsgCaches, RotationsConversionsMethodsAndParameters)
{
    // The two rotation maps are inverses of each other: 4807 leads to 4275 and 4275 leads back to
    // 4807.
    EXPECT_EQ(manager->rotation_targets().at(4807), 4275);
    EXPECT_EQ(manager->rotation_sources().at(4275), 4807);
    EXPECT_EQ(manager->conversion_methods().at(16031), 9807);
    EXPECT_EQ(manager->conversion_methods().at(19916), 9807);
    EXPECT_EQ(manager->conversion_methods().count(1763), 0u); // a transformation
    EXPECT_EQ(manager->method_by_name().at("transverse_mercator"), 9807);
    EXPECT_EQ(manager->method_names().at(9601), "Longitude rotation");
    EXPECT_EQ(manager->parameter_identifiers().at(8605), "X_Axis_Translation");
    // Parameter identifiers keep their capitals, unlike the keys of the name maps, and the keyword
    // table is looked up with exactly this spelling.
    EXPECT_EQ(manager->parameter_identifiers().at(1040), "Rate_OF_Change_OF_X_Axis_Translation");
    EXPECT_EQ(manager->parameter_names().at(8805), "Scale factor at natural origin");
    // The identifiers are the keys of the keyword table.
    EXPECT_EQ(manager->parameter_keywords().at(manager->parameter_identifiers().at(8605)), "dx");
}

} // namespace epsg_caches_test
