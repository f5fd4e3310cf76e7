/*
 * Exercises prime meridians, whose longitude is kept in radians while the attached unit records
 * another notation, such as grads or sexagesimal degrees. The built-in table is checked first,
 * then the lookups by code and by name, which mark a miss with a longitude of a full turn.
 * Equality works with a small tolerance on the longitude and ignores names. Text output and
 * copying follow the same pattern as for the other datum items.
 */
#include "geo2/items/datum_meridian.h"

#include <gtest/gtest.h>

#include <cmath>

namespace datum_meridian_test {

using namespace Vyk::geo2;

TEST(GeoDatumMeridian, BuiltinTable)
{
    // The degrees column is the same quantity for all rows, whatever the unit column says; Paris
    // is listed as 2.33722917 degrees although its unit is the grad.
    struct Row { const char* name; double degrees; const char* unit; const char* authority; std::int32_t code; };
    // The degree column of the table of prime meridians (10 decimals).
    const Row rows[] = {
        {"Greenwich", 0.0, "degree", "EPSG", 8901},
        {"Lisbon", -9.1319061111, "sexagesimal dms", "EPSG", 8902},
        {"Paris", 2.3372291700, "grad", "EPSG", 8903},
        {"Bogota", -74.0809166667, "sexagesimal dms", "EPSG", 8904},
        {"Madrid", -3.6879388889, "sexagesimal dms", "EPSG", 8905},
        {"Rome", 12.4523333333, "sexagesimal dms", "EPSG", 8906},
        {"Bern", 7.4395833333, "sexagesimal dms", "EPSG", 8907},
        {"Jakarta", 106.8077194444, "sexagesimal dms", "EPSG", 8908},
        {"Ferro", -17.6666666667, "sexagesimal dms", "EPSG", 8909},
        {"Brussels", 4.3679750000, "sexagesimal dms", "EPSG", 8910},
        {"Stockholm", 18.0582777778, "sexagesimal dms", "EPSG", 8911},
        {"Athens", 23.7163375000, "sexagesimal dms", "EPSG", 8912},
        {"Oslo", 10.7229166667, "sexagesimal dms", "EPSG", 8913},
        {"Paris RGS", 2.3372083333, "sexagesimal dms", "EPSG", 8914},
        {"Copenhagen", 12.5777500000, "sexagesimal dms", "EPSG", 1026},
        {"Amsterdam", 4.8838750000, "sexagesimal dms", "Vyk", 8920},
    };
    const std::vector<datum_meridian> list = datum_meridian::builtin_list();
    ASSERT_EQ(list.size(), std::size(rows));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Row& row = rows[i];
        const datum_meridian& item = list[i];
        EXPECT_EQ(item.name(), row.name);
        // 57.29577951308232 is 180/pi and turns the stored radians into degrees. The table is
        // rounded to 10 decimals, an error of at most 5e-11, so 1e-10 is about as tight as the
        // comparison can be.
        EXPECT_NEAR(item.longitude() * 57.29577951308232, row.degrees, 1e-10) << row.name;
        EXPECT_EQ(item.unit().name(), row.unit) << row.name;
        EXPECT_EQ(item.authority(), authority(row.authority, row.code)) << row.name;
    }
    // -17.4 is 17 deg 40 min west exactly, although 100 * 17.4 falls just short of 1740.
    EXPECT_EQ(datum_meridian::ferro().longitude(), -0.3083415011856649);

    const datum_meridian by_default;
    EXPECT_EQ(by_default.name(), "Greenwich");
    EXPECT_EQ(by_default.longitude(), 0.0);
    EXPECT_EQ(by_default.authority(), authority("EPSG", 8901));
    EXPECT_EQ(by_default.unit().name(), "degree");
}

TEST(GeoDatumMeridian, FromCode)
{
    EXPECT_EQ(datum_meridian::from_code(8901).name(), "Greenwich");
    const datum_meridian amsterdam = datum_meridian::from_code(8920);
    EXPECT_EQ(amsterdam.name(), "Amsterdam");
    EXPECT_EQ(amsterdam.authority().name(), "Vyk");
    EXPECT_EQ(datum_meridian::from_code(1026).name(), "Copenhagen");
    // 8900, 8915 and 8921 sit just outside the listed codes. The longitude of a miss is 2 pi,
    // which lies beyond the range of -pi to pi; 0 could not mark a miss because it is Greenwich.
    for (const std::int32_t code : {8915, 8900, 8921, 0}) {
        const datum_meridian none = datum_meridian::from_code(code);
        EXPECT_EQ(none.name(), "") << code;
        EXPECT_EQ(none.longitude(), 6.283185307179586) << code;
        EXPECT_FALSE(none.authority().is_set()) << code;
        EXPECT_EQ(none.unit().name(), "degree") << code;
    }
}

TEST(GeoDatumMeridian, FromName)
{
    // The search returns the first entry whose name occurs in the text. "Paris RGS" contains
    // "Paris", which comes earlier, so this entry has to be fetched with paris_rgs() instead.
    // Reordering the list would change the result.
    const datum_meridian paris = datum_meridian::from_name("Paris RGS");
    EXPECT_EQ(paris.name(), "Paris"); // earlier in the list, and contained in the name
    EXPECT_EQ(paris.authority().code(), 8903);
    EXPECT_EQ(datum_meridian::from_name("Greenwich (Royal Observatory)").name(), "Greenwich");
    EXPECT_EQ(datum_meridian::from_name("OSLO").name(), "Oslo");

    // As with a missing ellipsoid, the requested name is kept, so the longitude has to be checked
    // to detect the miss.
    const datum_meridian unknown = datum_meridian::from_name("Tokyo");
    EXPECT_EQ(unknown.name(), "Tokyo");
    EXPECT_EQ(unknown.longitude(), 6.283185307179586);
    const datum_meridian empty = datum_meridian::from_name("");
    EXPECT_EQ(empty.name(), "");
    EXPECT_EQ(empty.longitude(), 6.283185307179586);
}

TEST(GeoDatumMeridian, Equality)
{
    const prime_meridian base(0.5);
    // The tolerance lies above 1e-11 and not above about 1e-10 radians, which is less than a
    // millimetre along the equator.
    EXPECT_TRUE(base == prime_meridian(0.5 + 1e-11));
    EXPECT_FALSE(base == prime_meridian(0.5 + 1e-10));
    EXPECT_TRUE(base != prime_meridian(0.5 - 1e-10));
    EXPECT_TRUE(datum_meridian("a", 0.5) == datum_meridian("b", 0.5 + 1e-11));
    // The two Paris meridians are about 2.1e-5 degrees apart, or 3.6e-7 radians, far more than the
    // tolerance.
    EXPECT_FALSE(datum_meridian::paris() == datum_meridian::paris_rgs());

    EXPECT_TRUE(base.longitude_within(prime_meridian(0.75), 0.3));
    // 0.5, 0.75 and 0.25 are exact in binary, so the difference equals the limit precisely and
    // tests the strict comparison without rounding noise.
    EXPECT_FALSE(base.longitude_within(prime_meridian(0.75), 0.25)); // strict
}

TEST(GeoDatumMeridian, ParameterText)
{
    const datum_meridian greenwich = datum_meridian::greenwich();
    // Parameter 13 is the longitude in radians with 10 decimals, even for Ferro, whose unit is
    // sexagesimal. Parameter 15 is the factor from the unit to radians, here pi/180.
    EXPECT_EQ(greenwich.parameter_text(13), "0.0000000000");
    EXPECT_EQ(greenwich.parameter_text(12), "Greenwich");
    EXPECT_EQ(greenwich.parameter_text(2), "EPSG");
    EXPECT_EQ(greenwich.parameter_text(3), "8901");
    EXPECT_EQ(greenwich.parameter_text(14), "degree");
    EXPECT_EQ(greenwich.parameter_text(15), "0.017453292519943");
    // Numbers 4 and 6 mean something for an ellipsoid but not for a meridian; the numbering is
    // shared between the item types.
    for (const std::int32_t id : {4, 0, 6, 16})
        EXPECT_EQ(greenwich.parameter_text(id), "unknown parameter") << id;
    EXPECT_EQ(datum_meridian::ferro().parameter_text(13), "-0.3083415012");
}

TEST(GeoDatumMeridian, CopiesKeepUnitAndAreaNameConstructorsStartWithTheDegree)
{
    // Lisbon is used because its unit differs from the default degree, so a copy that lost the
    // unit would be caught.
    datum_meridian source = datum_meridian::lisbon();
    source.set_area(radian_area_of_use("Portugal", -0.17, -0.1, 0.64, 0.73));
    const datum_meridian copy(source);
    EXPECT_EQ(copy.unit().name(), "sexagesimal dms");
    EXPECT_EQ(copy.area().name(), "Portugal");
    EXPECT_EQ(copy.longitude(), source.longitude());

    datum_meridian assigned;
    assigned = source;
    EXPECT_EQ(assigned.name(), "Lisbon");
    EXPECT_EQ(assigned.unit().name(), "sexagesimal dms");
    EXPECT_EQ(assigned.authority().code(), 8902);

    // The longitude is carried over but not the unit or the area, so the new meridian is described
    // in plain degrees.
    const datum_meridian named("local", source);
    EXPECT_EQ(named.unit().name(), "degree");
    EXPECT_EQ(named.area().name(), "");
    EXPECT_EQ(named.longitude(), source.longitude());
}

} // namespace datum_meridian_test
