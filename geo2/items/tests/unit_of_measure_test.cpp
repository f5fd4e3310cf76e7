/*
 * Pins down the built-in unit table and the rules by which units are constructed, assigned,
 * compared and resolved against it. A factor converts to the base of its kind: meter for kind 1,
 * radian for 2, unity for 3 and second for 4. match_builtin() finds a table entry by factor within
 * a kind, and combine() yields such an entry, the caller's own unit or a user-defined one. Since
 * several units share a factor, the kind decides many of the results.
 */
#include "geo2/items/unit_of_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace unit_of_measure_test {

using namespace Vyk::geo2;

TEST(GeoUnitOfMeasure, BuiltinTable)
{
    // The first member points to a static factory function, so the loop can build each unit from
    // its row.
    struct Row { unit_of_measure (*make)(); const char* name; const char* alias; unit_type_t kind; double factor;
                 const char* authority; std::int32_t code; };
    // The table of the built-in units; the angle factors are pi over 180,
    // 10800, 648000, 648000000 and 200 as the nearest doubles.
    const Row rows[] = {
        {unit_of_measure::meter, "meter", "m", 1, 1.0, "EPSG", 9001},
        {unit_of_measure::millimeter, "millimeter", "mm", 1, 0.001, "EPSG", 1025},
        {unit_of_measure::unknown, "unknown", "??", 1, 0.01, "EPSG", 1033},
        {unit_of_measure::foot, "foot", "ft", 1, 0.3048, "EPSG", 9002},
        {unit_of_measure::us_survey_foot, "US survey foot", "ftUS", 1, 0.304800609601219, "EPSG", 9003},
        {unit_of_measure::yard, "yard", "yd", 1, 0.9144, "EPSG", 9096},
        {unit_of_measure::fathom, "fathom", "fm", 1, 1.8288, "EPSG", 9014},
        {unit_of_measure::link, "link", "lk", 1, 0.201168, "EPSG", 9098},
        {unit_of_measure::nautical_mile, "nautical mile", "NM", 1, 1852.0, "EPSG", 9030},
        {unit_of_measure::radian, "radian", "rad", 2, 1.0, "EPSG", 9101},
        {unit_of_measure::microradian, "microradian", "\xC2\xB5rad", 2, 1.0e-6, "EPSG", 9109},
        {unit_of_measure::degree, "degree", "\xC2\xB0", 2, M_PI / 180, "EPSG", 9102},
        {unit_of_measure::arcminute, "arcminute", "'", 2, M_PI / 10800, "EPSG", 9103},
        {unit_of_measure::arcsecond, "arcsecond", "\"", 2, M_PI / 648000, "EPSG", 9104},
        {unit_of_measure::milliarcsecond, "milliarcsecond", "mas", 2, M_PI / 648000000, "EPSG", 1031},
        {unit_of_measure::grad, "grad", "gon", 2, M_PI / 200, "EPSG", 9105},
        {unit_of_measure::unity, "unity", " ", 3, 1.0, "EPSG", 9201},
        {unit_of_measure::part_per_million, "part per million", "ppm", 3, 1.0e-6, "EPSG", 9202},
        {unit_of_measure::part_per_billion, "part per billion", "ppb", 3, 1.0e-9, "EPSG", 1028},
        {unit_of_measure::second, "second", "s", 4, 1.0, "EPSG", 1040},
        {unit_of_measure::year, "year", "yr", 4, 31556925.445, "EPSG", 1029},
        {unit_of_measure::survey_unit, "survey unit", "", 1, 1.0, "Vyk", 9000},
    };
    for (const auto& row : rows) {
        const unit_of_measure unit = row.make();
        EXPECT_EQ(unit.name(), row.name);
        EXPECT_EQ(unit.alias(), row.alias) << row.name;
        EXPECT_EQ(unit.kind(), row.kind) << row.name;
        // This is an exact comparison, so a stored factor that is off by one last bit fails. The
        // angle rows rely on M_PI divided by a whole number giving that same double.
        EXPECT_EQ(unit.factor(), row.factor) << row.name;
        EXPECT_EQ(unit.authority().name(), row.authority) << row.name;
        EXPECT_EQ(unit.authority().code(), row.code) << row.name;
    }
    // The bytes of the non-ASCII and one-character aliases.
    EXPECT_EQ(unit_of_measure::degree().alias(), std::string("\xC2\xB0"));
    // The micro sign takes two bytes in UTF-8, and rad adds three.
    EXPECT_EQ(unit_of_measure::microradian().alias().size(), 5u);
    EXPECT_EQ(static_cast<unsigned char>(unit_of_measure::microradian().alias()[0]), 0xC2);
    EXPECT_EQ(static_cast<unsigned char>(unit_of_measure::microradian().alias()[1]), 0xB5);
    EXPECT_EQ(unit_of_measure::arcminute().alias().size(), 1u);
    EXPECT_EQ(unit_of_measure::arcsecond().alias().size(), 1u);
    EXPECT_EQ(unit_of_measure::unity().alias(), " ");
}

TEST(GeoUnitOfMeasure, FactorAndKindConstructor)
{
    struct Case { double factor; unit_type_t kind; double factor_out; unit_type_t kind_out; };
    // Each row gives the factor and kind passed in, then the pair expected back. Zero, a magnitude
    // as small as 1.0e-12 and NaN all become 1.0, while -2.0 stays because the sign is not judged.
    // The kind is kept in each row.
    const Case cases[] = {
        {0.0, 0, 1.0, 0},   {1.0e-12, 0, 1.0, 0}, {-2.0, 0, -2.0, 0},
        {2.5, 3, 2.5, 3},   {-1.0e-12, 2, 1.0, 2}, {std::numeric_limits<double>::quiet_NaN(), 1, 1.0, 1},
    };
    for (const auto& c : cases) {
        const unit_of_measure unit(c.factor, c.kind);
        EXPECT_EQ(unit.factor(), c.factor_out) << c.factor;
        EXPECT_EQ(unit.kind(), c.kind_out) << c.factor;
        EXPECT_EQ(unit.name(), "");
        EXPECT_EQ(unit.alias(), "");
        EXPECT_EQ(unit.authority(), authority());
    }
}

TEST(GeoUnitOfMeasure, CopyAssignmentKeepsKindOfKindZeroSourceMoveDoesNot)
{
    const unit_of_measure blank(2.0, 0);
    unit_of_measure copied = unit_of_measure::degree();
    // Copy assignment takes over everything but the kind 0, so the result is a nameless angle unit
    // with factor 2.0.
    copied = blank;
    EXPECT_EQ(copied.kind(), 2);
    EXPECT_EQ(copied.factor(), 2.0);
    EXPECT_EQ(copied.name(), "");
    EXPECT_EQ(copied.authority().code(), -1);

    unit_of_measure moved = unit_of_measure::degree();
    // A temporary selects move assignment, which does take over kind 0. Putting std::move around
    // the source of an assignment can therefore change the kind of the result.
    moved = unit_of_measure(2.0, 0);
    EXPECT_EQ(moved.kind(), 0);
    EXPECT_EQ(moved.factor(), 2.0);
    EXPECT_EQ(moved.alias(), "");

    unit_of_measure self = unit_of_measure::foot();
    const unit_of_measure& same = self;
    // The unit is copied onto itself, so the assignment must not clear its texts before it has
    // read them.
    self = same;
    EXPECT_EQ(self.name(), "foot");

    // A new object has no earlier kind to keep, so kind 0 is copied as it is.
    const unit_of_measure copy_constructed(blank);
    EXPECT_EQ(copy_constructed.kind(), 0);
}

TEST(GeoUnitOfMeasure, IsEquivalent)
{
    // Kinds 10 and 0 do not conflict with the angle kind, so equal factors are enough here. Meter
    // and radian below share the factor 1.0 but differ in proper kind.
    EXPECT_TRUE(unit_of_measure::degree().is_equivalent(unit_of_measure(0.017453292519943295, 10)));
    EXPECT_TRUE(unit_of_measure(0.017453292519943295, 0).is_equivalent(unit_of_measure::degree()));
    EXPECT_FALSE(unit_of_measure::meter().is_equivalent(unit_of_measure::radian()));
    // The default tolerance lies between the two cases: a difference of 2.0e-11 is too much, and
    // 1.0e-11 is accepted.
    EXPECT_FALSE(unit_of_measure(1.0, 1).is_equivalent(unit_of_measure(1.0 + 2.0e-11, 1)));
    EXPECT_TRUE(unit_of_measure(1.0, 1).is_equivalent(unit_of_measure(1.0 + 1.0e-11, 1)));
    // The factors differ by 0.1, which the explicit tolerance of 0.2 covers.
    EXPECT_TRUE(unit_of_measure(1.0, 1).is_equivalent(unit_of_measure(1.1, 1), 0.2));
    // Kinds 11 and 1 are different proper kinds here.
    EXPECT_FALSE(unit_of_measure(1.0, 11).is_equivalent(unit_of_measure(1.0, 1)));
}

TEST(GeoUnitOfMeasure, IsDefined)
{
    EXPECT_TRUE(unit_of_measure::meter().is_defined());
    EXPECT_FALSE(unit_of_measure(2.0, 1).is_defined()); // no name
    // A name alone is not enough, as the factor must also exceed a small limit. This value is
    // still too small, while 1.6e-11 passes.
    unit_of_measure tiny("tiny", "", 1, 1.5696105811844188e-11, "", -1);
    EXPECT_FALSE(tiny.is_defined());
    tiny.set_factor(1.6e-11);
    EXPECT_TRUE(tiny.is_defined());
}

TEST(GeoUnitOfMeasure, MatchBuiltin)
{
    // Kind 11 searches the lengths just as kind 1 does, and the result carries the table's own
    // kind 1, not the 11 asked for.
    const unit_of_measure foot = unit_of_measure::match_builtin(unit_of_measure(0.3048, 0), 11);
    EXPECT_EQ(foot.name(), "foot");
    EXPECT_EQ(foot.authority().code(), 9002);
    EXPECT_EQ(foot.kind(), 1);

    // The quotient differs from the stored 0.304800609601219 only beyond its last digit. The
    // lookup tolerates that and returns the table's factor, not the caller's. The plain foot is
    // about 6.1e-7 away and does not match.
    const unit_of_measure us = unit_of_measure::match_builtin(unit_of_measure(1200.0 / 3937.0, 0), 1);
    EXPECT_EQ(us.name(), "US survey foot");
    EXPECT_EQ(us.factor(), 0.304800609601219);

    // No angle has this factor, so the unit comes back as it was. A failed lookup does not apply
    // the requested kind either, and kind 0 remains.
    const unit_of_measure as_angle = unit_of_measure::match_builtin(unit_of_measure(0.3048, 0), 2);
    EXPECT_EQ(as_angle.name(), "");
    EXPECT_EQ(as_angle.factor(), 0.3048);
    EXPECT_EQ(as_angle.kind(), 0);

    // This constructor stores the factor 0.0 as given, unlike the one that takes only a factor and
    // a kind, which would turn it into 1.0.
    unit_of_measure zero("zero", "z", 1, 0.0, "", -1);
    const unit_of_measure unchanged = unit_of_measure::match_builtin(zero, 1);
    EXPECT_EQ(unchanged.name(), "zero");
    EXPECT_EQ(unchanged.factor(), 0.0);

    struct Case { unit_type_t kind; const char* name; };
    // The factor 1.0 belongs to one of the searched units in each kind, so the kind alone picks
    // the answer. Kind 14 finds the same unit as kind 4.
    const Case ones[] = {{1, "meter"}, {3, "unity"}, {4, "second"}, {2, "radian"}, {14, "second"}};
    for (const auto& c : ones)
        EXPECT_EQ(unit_of_measure::match_builtin(unit_of_measure(1.0, 0), c.kind).name(), c.name) << c.kind;
    // The table has no units of kind 5, so even the common factor 1.0 finds nothing.
    EXPECT_EQ(unit_of_measure::match_builtin(unit_of_measure(1.0, 1), 5).name(), "");
    EXPECT_EQ(unit_of_measure::match_builtin(unit_of_measure(0.01, 0), 1).name(), "unknown");
    EXPECT_EQ(unit_of_measure::match_builtin(unit_of_measure(M_PI / 180, 0), 12).name(), "degree");
    // The survey unit is never found by its factor.
    EXPECT_EQ(unit_of_measure::match_builtin(unit_of_measure::survey_unit(), 1).name(), "meter");
}

TEST(GeoUnitOfMeasure, Combine)
{
    // No built-in has the factor 2.5 and the unit has no name, so it gets the user-defined
    // identity without an authority. Kind 0 on both sides ends as length, kind 1.
    const unit_of_measure user = unit_of_measure::combine(unit_of_measure(2.5, 0), 0);
    EXPECT_EQ(user.name(), "user defined");
    EXPECT_EQ(user.alias(), "user");
    EXPECT_EQ(user.kind(), 1);
    EXPECT_EQ(user.factor(), 2.5);
    EXPECT_EQ(user.authority().code(), -1);
    EXPECT_EQ(user.authority().name(), "");

    unit_of_measure zero(1.0, 0);
    // set_factor() stores the zero that the constructor would have replaced. combine() then makes
    // it 1.0 and takes kind 3 from its second argument.
    zero.set_factor(0.0);
    const unit_of_measure user_zero = unit_of_measure::combine(zero, 3);
    EXPECT_EQ(user_zero.factor(), 1.0);
    EXPECT_EQ(user_zero.kind(), 3);

    // The unit has a name but no authority, so the built-in with the same factor replaces it and
    // the spelling changes to meter.
    const unit_of_measure metre = unit_of_measure::combine(unit_of_measure("metre", "", 1, 1.0, "", -1), 1);
    EXPECT_EQ(metre.name(), "meter");
    EXPECT_EQ(metre.authority().code(), 9001);

    // This factor is about 2.7e-6 below that of foot, too far for a match. A unit that has a name
    // keeps it and is not renamed to user defined.
    const unit_of_measure odd("Clarke's foot", "", 1, 0.3047972654, "", -1);
    const unit_of_measure kept = unit_of_measure::combine(odd, 1);
    EXPECT_EQ(kept.name(), "Clarke's foot");
    EXPECT_EQ(kept.factor(), 0.3047972654);
    EXPECT_FALSE(kept.authority().is_set());

    // The factor is about 1.36e-5 above that of meter, so no built-in matches and the unit keeps
    // its own name and code.
    const unit_of_measure cited("German legal metre", "", 1, 1.0000135965, "EPSG", 9031);
    const unit_of_measure cited_kept = unit_of_measure::combine(cited, 1);
    EXPECT_EQ(cited_kept.name(), "German legal metre");
    EXPECT_EQ(cited_kept.authority().code(), 9031);

    // An authorised unit with an alias is taken as it is, even with a built-in factor.
    const unit_of_measure full("my metre", "mm", 1, 1.0, "Vyk", 1);
    EXPECT_EQ(unit_of_measure::combine(full, 1).name(), "my metre");
}

TEST(GeoUnitOfMeasure, SexagesimalDms)
{
    // The factor equals that of degree, and a lookup by that factor finds degree. Code that must
    // tell the two apart has to use the name or the authority code.
    const unit_of_measure dms = unit_of_measure::sexagesimal_dms();
    EXPECT_EQ(dms.name(), "sexagesimal dms");
    EXPECT_EQ(dms.alias(), "dms");
    EXPECT_EQ(dms.kind(), 2);
    EXPECT_EQ(dms.factor(), 0.017453292519943295);
    EXPECT_EQ(dms.authority(), authority("EPSG", 9110));
}

} // namespace unit_of_measure_test
