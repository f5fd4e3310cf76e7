/*
 * Covers ellipsoids that carry a name, an authority code, a unit, an area and a status on top of
 * their axes. The built-in list is checked row by row, then the lookups by name and code, which
 * answer a miss with axes of -1 instead of failing. Further tests separate equality, which looks
 * at the axes, from the matching modes, which can also weigh the name. The last ones cover the
 * numbered text parameters and what survives a copy compared with construction from a name and a
 * shape.
 */
#include "geo2/items/datum_ellipsoid.h"

#include <gtest/gtest.h>

namespace datum_ellipsoid_test {

using namespace Vyk::geo2;

TEST(GeoDatumEllipsoid, BuiltinTable)
{
    // The meaning of second depends on axes: when true it is the semi-minor axis in metres,
    // otherwise the inverse flattening. Clarke 1866, for instance, is given by 6356583.8 and Airy
    // 1830 by 299.3249646.
    struct Row { const char* name; double a; double second; bool axes; std::int32_t code; };
    const Row rows[] = {
        {"WGS 84", 6378137, 298.257223563, false, 7030},
        {"GRS 1980", 6378137, 298.257222101, false, 7019},
        {"Airy 1830", 6377563.396, 299.3249646, false, 7001},
        {"Airy Modified 1849", 6377340.189, 299.3249646, false, 7002},
        {"Bessel 1841", 6377397.155, 299.1528128, false, 7004},
        {"Clarke 1866", 6378206.4, 6356583.8, true, 7008},
        {"Clarke 1880 (IGN)", 6378249.2, 6356515.0, true, 7011},
        {"Clarke 1880 (RGS)", 6378249.145, 293.465, false, 7012},
        {"Clarke 1880 (Arc)", 6378249.145, 293.4663077, false, 7013},
        {"Everest 1830 (1967 Definition)", 6377298.556, 300.8017, false, 7016},
        {"International 1924", 6378388, 297, false, 7022},
        {"Krassowsky 1940", 6378245, 298.3, false, 7024},
    };
    const std::vector<datum_ellipsoid> list = datum_ellipsoid::builtin_list();
    ASSERT_EQ(list.size(), std::size(rows));
    // Rows are compared by index, so the order of builtin_list() is fixed here along with its
    // contents; a new ellipsoid needs its row at the same position.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Row& row = rows[i];
        const datum_ellipsoid& item = list[i];
        EXPECT_EQ(item.name(), row.name);
        EXPECT_EQ(item.a(), row.a) << row.name;
        if (row.axes)
            EXPECT_NEAR(item.b(), row.second, 1e-8) << row.name;
        else
            EXPECT_DOUBLE_EQ(item.inverse_flattening(), row.second) << row.name;
        EXPECT_EQ(item.authority(), authority("EPSG", row.code)) << row.name;
        EXPECT_EQ(item.unit().name(), "meter") << row.name;
        EXPECT_EQ(item.unit().authority().code(), 9001) << row.name;
        EXPECT_EQ(item.status(), status_none);
    }
    const datum_ellipsoid by_default;
    EXPECT_EQ(by_default.name(), "WGS 84");
    EXPECT_EQ(by_default.authority(), authority("EPSG", 7030));
    EXPECT_EQ(by_default.unit().name(), "meter");
    EXPECT_DOUBLE_EQ(by_default.b(), 6356752.314245179);
}

TEST(GeoDatumEllipsoid, FromName)
{
    // A lookup succeeds when the given text contains a listed name, ignoring case: "wgs 84
    // (G1762)" holds "WGS 84". The names of reference frames such as ETRS89 or ITRF2014 contain no
    // listed name and still have to lead to GRS 1980.
    struct Case { const char* name; const char* expected; };
    const Case cases[] = {
        {"wgs 84 (G1762)", "WGS 84"},      {"ETRS89", "GRS 1980"},
        {"ITRF2014", "GRS 1980"},          {"NAD83(CSRS)", "GRS 1980"},
        {"GRS80", "GRS 1980"},             {"ETRF2000", "GRS 1980"},
        {"Bessel 1841 (Germany)", "Bessel 1841"}, {"international 1924 (Hayford)", "International 1924"},
    };
    for (const auto& c : cases) {
        const datum_ellipsoid found = datum_ellipsoid::from_name(c.name);
        EXPECT_EQ(found.name(), c.expected) << c.name;
        EXPECT_GT(found.a(), 0.0) << c.name;
    }
    // "Bessel" is shorter than "Bessel 1841", so containment does not hold in the needed
    // direction. The result keeps the requested name, and a caller recognises the miss by a()
    // being -1 rather than by an empty name.
    const datum_ellipsoid bessel = datum_ellipsoid::from_name("Bessel");
    EXPECT_EQ(bessel.name(), "Bessel");
    EXPECT_EQ(bessel.a(), -1.0);
    EXPECT_EQ(bessel.b(), -1.0);
    EXPECT_EQ(bessel.unit().name(), "meter");
    EXPECT_FALSE(bessel.authority().is_set());

    // The digits "84" alone must not be enough to select WGS 84.
    EXPECT_NE(datum_ellipsoid::from_name("ED 84").name(), "WGS 84");
    EXPECT_EQ(datum_ellipsoid::from_name("").name(), "");
    EXPECT_EQ(datum_ellipsoid::from_name("").a(), -1.0);
}

TEST(GeoDatumEllipsoid, FromCode)
{
    EXPECT_EQ(datum_ellipsoid::from_code(7019).name(), "GRS 1980");
    EXPECT_EQ(datum_ellipsoid::from_code(7030).name(), "WGS 84");
    EXPECT_EQ(datum_ellipsoid::from_code(7024).name(), "Krassowsky 1940");
    // With a code there is no requested name to keep, so a miss has an empty name as well as axes
    // of -1. The metre is still set, which leaves the unit usable.
    for (const std::int32_t code : {0, -5, 7043}) {
        const datum_ellipsoid none = datum_ellipsoid::from_code(code);
        EXPECT_EQ(none.name(), "") << code;
        EXPECT_EQ(none.a(), -1.0) << code;
        EXPECT_EQ(none.f(), 0.0) << code;
        EXPECT_EQ(none.authority().code(), -1) << code;
        EXPECT_EQ(none.unit().name(), "meter") << code;
    }
}

TEST(GeoDatumEllipsoid, EqualityAndRecognition)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    const datum_ellipsoid grs = datum_ellipsoid::grs_1980();
    EXPECT_FALSE(wgs == grs);
    // The name plays no part in equality; the same axis and inverse flattening are enough.
    EXPECT_TRUE(grs == datum_ellipsoid("other name", 6378137.0, 298.257222101));

    // This item has the name of one ellipsoid and the axes of the other, so the modes give
    // different answers. Mode 4 wants both name and axes and fails at 1e-4 m, mode 2 looks at the
    // name alone, and mode 3 at the axes alone, which agree within 1e-3 m. Mode 0 refuses it even
    // at a tolerance of 1 m.
    const datum_ellipsoid named_wgs_on_grs("WGS 84", grs);
    EXPECT_FALSE(named_wgs_on_grs.is_wgs84(4, 1e-4));
    EXPECT_TRUE(named_wgs_on_grs.is_wgs84(2, 1e-4));
    EXPECT_TRUE(named_wgs_on_grs.is_wgs84(3, 1e-3));
    EXPECT_FALSE(named_wgs_on_grs.is_wgs84(0, 1.0));
    EXPECT_TRUE(wgs.is_wgs84(4, 1e-4));
    EXPECT_TRUE(grs.is_grs80(4, 1e-4)); // "1980" holds the "80"
    EXPECT_FALSE(datum_ellipsoid("GRS 67", grs).is_grs80(4, 1e-4));
    EXPECT_FALSE(wgs.is_grs80(2, 1e-4));

    struct Case { std::int32_t mode; const char* pattern; double tolerance; bool expected; };
    // wgs against grs: the names differ, the axes are 0.000105 m apart.
    const Case cases[] = {
        {0, "WGS", 1.0, false},   {3, "GRS", 1e-3, true},  {3, "GRS", 1e-4, false}, {2, "wgs", 0.0, true},
        {2, "GRS", 1.0, false},   {1, "WGS", 1e-3, true},  {4, "WGS", 1e-4, false}, {7, "84", 1e-3, true},
        {2, "", 0.0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wgs.matches(c.pattern, grs, c.mode, c.tolerance), c.expected) << c.mode << " " << c.pattern;
    // All words have to occur in the name; "wgs" is present in both calls, but "72" makes the
    // second one fail.
    EXPECT_TRUE(wgs.matches_words({"wgs", "84"}, wgs, 2, 0.0));
    EXPECT_FALSE(wgs.matches_words({"wgs", "72"}, wgs, 2, 0.0));
}

TEST(GeoDatumEllipsoid, ParameterText)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    // Lengths are written with 4 decimals, flattening and eccentricity values with 10, and the
    // unit factor with 15. Changing a width changes the text that callers receive.
    EXPECT_EQ(wgs.parameter_text(6), "6378137.0000");
    EXPECT_EQ(wgs.parameter_text(7), "6356752.3142");
    EXPECT_EQ(wgs.parameter_text(9), "298.2572235630");
    EXPECT_EQ(wgs.parameter_text(8), "0.0033528107");
    EXPECT_EQ(wgs.parameter_text(10), "0.0818191908");
    EXPECT_EQ(wgs.parameter_text(2), "EPSG");
    EXPECT_EQ(wgs.parameter_text(3), "7030");
    EXPECT_EQ(wgs.parameter_text(4), "WGS 84");
    EXPECT_EQ(wgs.parameter_text(14), "meter");
    EXPECT_EQ(wgs.parameter_text(15), "1.000000000000000");
    for (const std::int32_t id : {0, 1, 5, 12, 13, 16, -1})
        EXPECT_EQ(wgs.parameter_text(id), "unknown parameter") << id;
    // A sphere reports its inverse flattening as 0, not as infinity, so the text stays a plain
    // number.
    EXPECT_EQ(datum_ellipsoid("round", 6371000.0, 0.0).parameter_text(9), "0.0000000000");
}

TEST(GeoDatumEllipsoid, CopiesKeepUnitAndAreaNameConstructorsStartWithTheMetre)
{
    // Unit, area and status are all moved away from their defaults first, so a copy that forgot
    // one of them would show it.
    datum_ellipsoid source = datum_ellipsoid::bessel_1841();
    source.set_unit(unit_of_measure::foot());
    source.set_area(radian_area_of_use("Germany", 0.1, 0.3, 0.8, 1.0));
    source.set_status(static_cast<status_type_t>(3));

    const datum_ellipsoid copy(source);
    EXPECT_EQ(copy.unit().name(), "foot");
    EXPECT_EQ(copy.area().name(), "Germany");
    EXPECT_EQ(copy.status(), 3);
    EXPECT_EQ(copy.authority().code(), 7004);

    datum_ellipsoid assigned;
    assigned = source;
    EXPECT_EQ(assigned.name(), "Bessel 1841");
    EXPECT_EQ(assigned.unit().name(), "foot");
    EXPECT_EQ(assigned.area().name(), "Germany");
    EXPECT_DOUBLE_EQ(assigned.b(), source.b());

    // Only the shape is taken from the source here. The foot, the area and the code 7004 stay
    // behind, because a newly named ellipsoid is no longer the registered one.
    const datum_ellipsoid named("custom", source);
    EXPECT_EQ(named.unit().name(), "meter");
    EXPECT_EQ(named.area().name(), "");
    EXPECT_FALSE(named.authority().is_set());
    EXPECT_EQ(datum_ellipsoid("custom", 6378000.0, 300.0).unit().name(), "meter");

    // An item without a usable unit or area falls back to the metre and "World".
    datum_ellipsoid reset = source;
    unit_of_measure no_factor(1.0, 1);
    // A factor of 0 would turn every length into 0 and could not be divided by, so set_unit puts
    // the metre in its place.
    no_factor.set_factor(0.0);
    reset.set_unit(no_factor);
    EXPECT_EQ(reset.unit().name(), "meter");
    reset.set_area(radian_area_of_use("crossed", 1.0, -1.0, 0.0, 1.0));
    reset.validate_area();
    EXPECT_EQ(reset.area().name(), "World");
    EXPECT_EQ(reset.area().authority().code(), 1262);
}

} // namespace datum_ellipsoid_test
