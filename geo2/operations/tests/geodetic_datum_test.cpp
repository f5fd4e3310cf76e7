/*
 * Tests how a geodetic datum is recognised as a well-known one, compared with another, built,
 * copied and assigned. Recognition and comparison weigh the name, ellipsoid and prime meridian
 * differently by mode, so those tests vary one ingredient at a time. A datum also owns two
 * optional objects, a built operation and an attached transform, and the copy test follows what
 * happens to each. The last test covers the datum_item base, which keeps the datum's own identity.
 */
#include "geo2/operations/datum_item.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/geodetic_datum_operation.h"
#include "geo2/operations/tests/operation_test_doubles.h"

#include <gtest/gtest.h>

namespace Vyk::geo2::geodetic_datum_tests {

constexpr double kParis = 0.04079234439015428;

geodetic_datum Datum(const std::string& name, const datum_ellipsoid& shape,
                     const datum_meridian& prime = datum_meridian::greenwich())
{
    return geodetic_datum(name, shape, prime);
}

// WGS 84 axes under an unrelated name, so that a positive answer cannot come from the ellipsoid's
// name.
datum_ellipsoid PlainWgs84Axes()
{
    return datum_ellipsoid("Plain", 6378137.0, 298.257223563);
}

TEST(GeodeticDatum, RecognitionOfWellKnownDatums)
{
    enum class Check { wgs84, itrf, grs80 };
    // One row is one call: check picks the method, and rule, mode and tolerance become its
    // arguments. For grs80 the rule is turned into a bool.
    struct Case
    {
        const char* what;
        geodetic_datum datum;
        Check check;
        std::int32_t rule; // name rule, or the exclusion flag for grs80
        std::int32_t mode;
        double tolerance;
        bool expected;
    };
    // Neighbouring rows differ in one input. "Local" on WGS 84 axes passes in mode 3, even with
    // the Paris meridian, but fails in mode 2, where the name decides. The semi-minor axes of WGS
    // 84 and GRS 1980 differ by about 0.000105 m, so the row with tolerance 1e-4 fails by a hair.
    // ITRF2014 is accepted as ITRF but excluded from GRS 80 when the flag is set, while ETRS89
    // passes with either flag.
    const Case cases[] = {
        {"plain name on WGS 84 axes, Greenwich, mode 3", Datum("Local", PlainWgs84Axes()), Check::wgs84, 0, 3, 0.001,
         true},
        {"plain name on WGS 84 axes, Paris, mode 3", Datum("Local", PlainWgs84Axes(), datum_meridian("Paris", kParis)),
         Check::wgs84, 0, 3, 0.001, true},
        {"plain name on WGS 84 axes, mode 2", Datum("Local", PlainWgs84Axes()), Check::wgs84, 0, 2, 0.001, false},
        {"WGS 84 on GRS 1980, mode 2", Datum("WGS 84", datum_ellipsoid::grs_1980()), Check::wgs84, 0, 2, 0.001, true},
        {"WGS 84 on GRS 1980, mode 3, 0.1 mm", Datum("WGS 84", datum_ellipsoid::grs_1980()), Check::wgs84, 0, 3, 1e-4,
         false},
        {"ETRS89 on GRS 1980, flag false", Datum("ETRS89", datum_ellipsoid::grs_1980()), Check::grs80, 0, 1, 0.001,
         true},
        {"ETRS89 on GRS 1980, flag true", Datum("ETRS89", datum_ellipsoid::grs_1980()), Check::grs80, 1, 1, 0.001,
         true},
        {"ITRF2014 is ITRF with rule 1", Datum("ITRF2014", datum_ellipsoid::grs_1980()), Check::itrf, 1, 1, 0.001,
         true},
        {"ITRF2014 is not GRS 80 with the flag", Datum("ITRF2014", datum_ellipsoid::grs_1980()), Check::grs80, 1, 1,
         0.001, false},
        {"rule 3 fails WGS 84 itself", make_wgs84_datum(), Check::wgs84, 3, 1, 0.001, false},
        {"rule 0, mode 0 accepts any name on WGS 84 and Greenwich", Datum("Anything", PlainWgs84Axes()), Check::wgs84,
         0, 0, 0.0, true},
        {"lower-case words pass", Datum("wgs 84 (local)", datum_ellipsoid::grs_1980()), Check::wgs84, 0, 2, 0.001,
         true},
        {"rule 1 needs the WGS prefix", Datum("My WGS 84", PlainWgs84Axes()), Check::wgs84, 1, 4, 0.001, false},
        {"rule 2 accepts ITRF", Datum("ITRF WGS 84", PlainWgs84Axes()), Check::wgs84, 2, 4, 0.001, true},
    };
    for (const Case& c : cases) {
        bool result = false;
        switch (c.check) {
        case Check::wgs84: result = c.datum.is_wgs84(c.rule, c.mode, c.tolerance); break;
        case Check::itrf: result = c.datum.is_itrf(c.rule, c.mode, c.tolerance); break;
        case Check::grs80: result = c.datum.is_grs80(c.rule != 0, c.mode, c.tolerance); break;
        }
        // The description is printed on failure, since the loop gives the rows no names of their
        // own.
        EXPECT_EQ(result, c.expected) << c.what;
    }
}

TEST(GeodeticDatum, MatchesWithMeridians)
{
    const geodetic_datum paris = Datum("NTF", datum_ellipsoid::clarke_1880_ign(), datum_meridian("Paris", kParis));
    const geodetic_datum greenwich = Datum("NTF", datum_ellipsoid::clarke_1880_ign());
    // The two datums share name and ellipsoid and differ in the meridian alone, so these calls
    // show which modes count it. Modes 0 and 1 refuse the pair even with a tolerance of 1000, so
    // tolerance cannot make up for the meridian; modes 4 and 2 accept it.
    EXPECT_FALSE(paris.matches(greenwich, 1, 1000.0));
    EXPECT_TRUE(paris.matches(greenwich, 4, 1000.0));
    EXPECT_TRUE(paris.matches(greenwich, 2, 0.0));
    EXPECT_FALSE(paris.matches(greenwich, 0, 1000.0));
    // The ellipsoid's name counts for the text test.
    EXPECT_TRUE(greenwich.matches("clarke", paris, 2, 0.0));
    EXPECT_FALSE(greenwich.matches("bessel", paris, 2, 0.0));
    // Strict comparison: a difference equal to the tolerance fails.
    const geodetic_datum wider =
        Datum("NTF", datum_ellipsoid("Wide", ellipsoid::from_axes(6378249.2 + 1.0, 6356515.0)));
    EXPECT_FALSE(wider.matches(greenwich, 3, 0.5));
}

TEST(GeodeticDatum, ConstructorsAndBuiltIns)
{
    // A default datum is WGS 84 by name but has no authority: -1 stands for an unset code or
    // index. No operation is held until one is built.
    const geodetic_datum standard;
    EXPECT_EQ(standard.name(), "WGS 84");
    EXPECT_EQ(standard.datum_identity.name(), "WGS 84");
    EXPECT_EQ(standard.datum_identity.index(), -1);
    EXPECT_EQ(standard.authority().code(), -1);
    EXPECT_EQ(standard.unit().name(), unit_of_measure::degree().name());
    EXPECT_EQ(standard.operation_kind(), 1);
    EXPECT_EQ(standard.held_operation(), nullptr);

    // No name is passed here, yet the result must equal the default datum and carry the same
    // names.
    const geodetic_datum from_parts(datum_ellipsoid::wgs_84(), datum_meridian::greenwich());
    EXPECT_TRUE(standard.equals(from_parts));
    EXPECT_EQ(from_parts.name(), "WGS 84");
    EXPECT_EQ(from_parts.datum_identity.name(), "WGS 84");

    // Two identities live side by side: the coordinate system's own name and code, and those of
    // the datum beneath it. For GRS 1980 they are 4019 and 6019, for WGS 84 below 4326 and 6326,
    // so mixing them up would show.
    const geodetic_datum grs = geodetic_datum::grs_1980();
    EXPECT_EQ(grs.name(), "GRS 1980");
    EXPECT_EQ(grs.authority().name(), "EPSG");
    EXPECT_EQ(grs.authority().code(), 4019);
    EXPECT_EQ(grs.datum_identity.name(), "Geodetic Reference System 1980");
    EXPECT_EQ(grs.datum_identity.authority().name(), "EPSG");
    EXPECT_EQ(grs.datum_identity.authority().code(), 6019);
    const unit_of_measure unit = grs.unit();
    EXPECT_EQ(unit.name(), "degree");
    EXPECT_DOUBLE_EQ(unit.factor(), unit_of_measure::degree().factor());

    const geodetic_datum wgs = make_wgs84_datum();
    EXPECT_EQ(wgs.name(), "WGS 84");
    EXPECT_EQ(wgs.authority().code(), 4326);
    EXPECT_EQ(wgs.datum_identity.name(), "World Geodetic System 1984 ensemble");
    EXPECT_EQ(wgs.datum_identity.authority().code(), 6326);
}

TEST(GeodeticDatum, AreaResetGivesTheWorld)
{
    geodetic_datum datum;
    radian_area_of_use small = default_area_of_use();
    small.set_name("Somewhere");
    // The area gets a different name first, so the final check passes only if the reset really
    // replaced it.
    datum.set_area(small);
    datum.reset_area();
    EXPECT_EQ(datum.area().name(), default_area_of_use().name());
}

TEST(GeodeticDatum, CopiesAndOperations)
{
    geodetic_datum datum("NTF", datum_ellipsoid::clarke_1880_ign(), datum_meridian("Paris", kParis));
    // Both owned objects are filled in before any copying, so the checks below can tell a dropped
    // one from one that was never there.
    datum.attached_transform = std::make_unique<test_doubles::offset_transform>(point3{1, 2, 3});
    ASSERT_NE(datum.build_operation(), nullptr);
    EXPECT_EQ(datum.held_operation()->kind, 1);

    // Copy construction duplicates the attached transform into a separate object but leaves the
    // operation behind, so a copy that needs one must build it again.
    const geodetic_datum copy(datum);
    EXPECT_EQ(copy.held_operation(), nullptr);
    ASSERT_NE(copy.attached_transform, nullptr);
    EXPECT_NE(copy.attached_transform.get(), datum.attached_transform.get());
    EXPECT_DOUBLE_EQ(copy.meridian.longitude(), kParis);

    geodetic_datum assigned;
    // Unlike copy construction, assignment also duplicates the held operation. The pointers must
    // differ, since shared ownership would end in a double delete, and rotates() shows that the
    // Paris offset survived.
    assigned = datum;
    ASSERT_NE(assigned.held_operation(), nullptr);
    EXPECT_NE(assigned.held_operation(), datum.held_operation());
    EXPECT_TRUE(dynamic_cast<geodetic_datum_operation&>(*assigned.held_operation()).rotates());
    EXPECT_EQ(assigned.name(), "NTF");
    ASSERT_NE(assigned.attached_transform, nullptr);

    assigned.release_transform();
    EXPECT_EQ(assigned.attached_transform, nullptr);
    // Assigning from a datum without an operation must clear the old one; keeping it would leave
    // the Paris rotation attached to a Greenwich datum.
    assigned = geodetic_datum();
    EXPECT_EQ(assigned.held_operation(), nullptr);

    geodetic_datum& self = datum;
    // Self-assignment must keep both owned objects. An assignment that released its own pointers
    // before cloning from the source would lose them here.
    datum = self;
    EXPECT_NE(datum.held_operation(), nullptr);
    EXPECT_NE(datum.attached_transform, nullptr);

    // Destroyed through a mix-in base.
    std::unique_ptr<datum_item> through_base = std::make_unique<geodetic_datum>(datum);
    // Deleting through a datum_item pointer is defined only if that base has a virtual destructor.
    // There is no expectation to check; the step just has to run cleanly, most tellingly under a
    // sanitizer.
    through_base.reset();
}

TEST(DatumItem, IdentityAndAuthority)
{
    datum_item item("Geodetic Reference System 1980");
    EXPECT_EQ(item.datum_identity.name(), "Geodetic Reference System 1980");
    EXPECT_EQ(item.datum_identity.index(), -1);
    EXPECT_EQ(item.datum_identity.authority().code(), -1);
    EXPECT_TRUE(item.datum_identity.authority().name().empty());
    // The code arrives as text and is stored as a number. Text that is not a number, like the "x"
    // below, gives -1, the same as never having been set, and replaces the earlier 6019.
    item.set_authority("EPSG", "6019");
    EXPECT_EQ(item.datum_identity.authority().name(), "EPSG");
    EXPECT_EQ(item.datum_identity.authority().code(), 6019);
    item.set_authority("EPSG", "x");
    EXPECT_EQ(item.datum_identity.authority().code(), -1);
    // An index other than the default -1 is needed to show that the copy takes it over.
    item.datum_identity.set_index(4);
    const datum_item copy(item);
    EXPECT_EQ(copy.datum_identity.index(), 4);
    EXPECT_EQ(copy.datum_identity.authority().name(), "EPSG");
}

} // namespace Vyk::geo2::geodetic_datum_tests
