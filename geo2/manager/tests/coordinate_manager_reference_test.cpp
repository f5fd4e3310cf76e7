// How a coordinate manager finds or adds its WGS 84 reference datum, and the
// single matrix transformation towards it.
#include "geo2/manager/coordinate_manager.h"

#include "core/vyk_time.h"
#include "geo2/transforms/null_transformation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::geo2 {
namespace coordinate_manager_reference_test {

// Builds small sets of datums and definitions in fresh coordinate managers, lets the manager
// settle its reference, and checks the chosen index together with the recorded match code and
// match datum. Datums are addressed by the index at which they were added, so the order of the add
// calls decides the expected numbers. Pure lookups answer -1 when nothing fits, while the select,
// ensure and build calls may append a datum and a null joining it. The codes seen after a
// selection are 12 for WGS 84 by name, 22 for ITRF by name, 33 for a near ellipsoid and 11 for an
// added datum with no near one. The fixture at the end selects a datum, builds the operations and
// only then asks for the matrix.
geodetic_datum named_datum(const std::string& name, const datum_ellipsoid& shape)
{
    return geodetic_datum(name, shape, datum_meridian::greenwich());
}

// The plainest outcome: the current datum itself is the reference, so the match datum equals the
// reference index and the list keeps its one entry. Code 12 passes the name test even with the
// argument false, which shuts out an ITRF match.
TEST(coordinate_manager_reference, a_datum_named_wgs84_is_the_reference)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    EXPECT_TRUE(manager.select_reference_datum(true));
    EXPECT_EQ(manager.reference_datum, 0);
    EXPECT_EQ(manager.reference_match_value(), 12);
    EXPECT_EQ(manager.reference_match_datum, 0);
    EXPECT_TRUE(manager.reference_matched_by_name(false));
    EXPECT_EQ(manager.geodetic_datums.size(), 1u);
    EXPECT_EQ(manager.wgs84_datum_name(true), "WGS 84");
}

// A datum on the WGS 84 ellipsoid is not WGS 84 by that alone: beside a
// WGS 84 it is a local datum, and alone it gets a WGS 84 added and joined to
// it by a null. The word search of other callers still
// takes the first datum holding the words.
TEST(coordinate_manager_reference, a_datum_named_wgs84_comes_before_one_on_the_wgs84_ellipsoid)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(named_datum("VN-2000", datum_ellipsoid::wgs_84()));
    manager.add_geodetic_datum(make_wgs84_datum());
    // Index 0 has the right ellipsoid and comes first, yet index 1 wins, so neither position nor
    // figure can replace the name.
    EXPECT_EQ(manager.wgs84_datum_index(true), 1);
    EXPECT_EQ(manager.wgs84_datum_name(true), "WGS 84");
    EXPECT_EQ(manager.find_wgs84_reference(true), 1);
    EXPECT_EQ(manager.reference_match_value(), 12);
    EXPECT_EQ(manager.reference_match_datum, 1);
    // The name VN-2000 does not hold these words; what index 0 has of WGS 84 is its ellipsoid. The
    // word search therefore must not be used to decide which datum is the reference.
    EXPECT_EQ(manager.find_datum_by_words({"WGS", "84"}), 0);

    coordinate_manager alone;
    alone.add_current_geodetic_datum(named_datum("VN-2000", datum_ellipsoid::wgs_84()));
    // Both lookups answer -1 and add nothing. Only the selection below appends a WGS 84, which
    // lands at index 1 behind VN-2000.
    EXPECT_EQ(alone.wgs84_datum_index(true), -1);
    EXPECT_EQ(alone.find_wgs84_reference(true), -1);
    EXPECT_TRUE(alone.select_reference_datum(true));
    EXPECT_EQ(alone.reference_datum, 1);
    EXPECT_EQ(alone.wgs84_datum_name(true), "WGS 84");
    EXPECT_NE(alone.find_transformation_definition("WGS 84", "VN-2000"), nullptr);
}

// The names that are WGS 84 (or ITRF): EPSG's and ESRI's, in any case and
// with blanks, underscores or hyphens, never a name that holds the words
// among others.
TEST(coordinate_manager_reference, wgs84_and_itrf_are_known_by_their_names)
{
    // The two name tests exclude each other, so each accepted name is also put to the other one.
    // The accepted spellings cover prefixes such as GCS_ and D_, the long name, the ensemble, and
    // realizations in brackets.
    for (const char* name :
         {"WGS 84", "WGS84", "wgs 84", "WGS_1984", "WGS-84", "GCS_WGS_1984", "D_WGS_1984", "World Geodetic System 1984",
          "World Geodetic System 1984 ensemble", "WGS 84 (G1762)", "WGS 84 (G730)", "WGS 84 (G2139)",
          "WGS 84 (Transit)", "WGS_1984_(G1762)", "World Geodetic System 1984 (G1150)", "World_Geodetic_System_1984"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(coordinate_manager::names_wgs84(name));
        EXPECT_FALSE(coordinate_manager::names_itrf(name));
    }
    // Brackets alone are not enough: (G1762) is accepted above, (Ferro) is refused here. A prefix
    // with nothing after it is no name, and 1972 differs from 1984 only in the year, so the whole
    // name has to be compared and not just its beginning.
    for (const char* name :
         {"WGS84 local", "WGS 84 site", "WGS84 site local", "WGS 84 Ferro", "WGS 84 (Ferro)", "WGS 84 Jakarta",
          "Site WGS 84", "WGS 84 / UTM zone 32N", "WGS 72", "World Geodetic System 1972", "WGS 84 Tritan St. Helena",
          "Unknown based on WGS84 ellipsoid", "WGS 1984 local", "ITRF2014", "", "D_", "GCS_"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(coordinate_manager::names_wgs84(name));
    }
    // The year may have two or four digits, so ITRF88 and ITRF2020 both pass, and the prefixes,
    // separators and letter case are treated as for WGS 84.
    for (const char* name : {"ITRF2014", "ITRF88", "ITRF97", "ITRF2020", "ITRF_2008", "GCS_ITRF_2014", "D_ITRF_1994",
                             "International Terrestrial Reference Frame 2014", "itrf2000"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(coordinate_manager::names_itrf(name));
        EXPECT_FALSE(coordinate_manager::names_wgs84(name));
    }
    // ITRF2015 has the right shape but is no realization, so the year is checked against known
    // ones rather than just for being digits. ITRF without a year is refused too.
    for (const char* name :
         {"ITRF2014 local", "ITRF", "ITRF2015", "Mexico ITRF2008", "Moznet (ITRF94)", "ITRF2014 site"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(coordinate_manager::names_itrf(name));
    }
}

// WGS 84 is a name of that list (its own or its DATUM's), the WGS 84 figure
// and Greenwich, all three.
TEST(coordinate_manager_reference, a_datum_is_wgs84_by_its_name_its_figure_and_greenwich)
{
    coordinate_manager manager;
    manager.add_geodetic_datum(named_datum("WGS 84", datum_ellipsoid::wgs_84()));
    manager.add_geodetic_datum(named_datum("WGS_1984", datum_ellipsoid::grs_1980()));
    manager.add_geodetic_datum(named_datum("World Geodetic System 1984", datum_ellipsoid::bessel_1841()));
    manager.add_geodetic_datum(geodetic_datum("WGS 84 (G1762)", datum_ellipsoid::wgs_84(), datum_meridian::ferro()));
    manager.add_geodetic_datum(named_datum("WGS84 local", datum_ellipsoid::wgs_84()));
    geodetic_datum by_datum_name = named_datum("Site", datum_ellipsoid::wgs_84());
    // The datum's own name stays Site; only the name of its identity says WGS 84. That alone makes
    // index 5 count, given the right figure and meridian.
    by_datum_name.datum_identity.set_name("D_WGS_1984");
    manager.add_geodetic_datum(by_datum_name);
    manager.add_geodetic_datum(named_datum("ITRF2014", datum_ellipsoid::grs_1980()));
    // Both arrays follow the order of the add calls. Index 1 is true although it lies on GRS 1980,
    // because that figure is close enough to WGS 84; index 2 fails on Bessel, index 3 on Ferro and
    // index 4 on its name.
    const bool wgs84[] = {true, true, false, false, false, true, false};
    const bool itrf[] = {false, false, false, false, false, false, true};
    for (std::int32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(manager.geodetic_datums[i].name());
        EXPECT_EQ(manager.is_wgs84_datum(i, false), wgs84[i]);
        // With true as second argument the question is about ITRF alone: the WGS 84 datums at 0, 1
        // and 5 answer false, so a caller accepting both has to ask twice.
        EXPECT_EQ(manager.is_wgs84_datum(i, true), itrf[i]);
    }
    EXPECT_FALSE(manager.is_wgs84_datum(-1));
    // Seven datums have indexes 0 to 6, so 7 is the first one past the end. An index out of range
    // gives false instead of reading outside the list.
    EXPECT_FALSE(manager.is_wgs84_datum(7));
}

// Where several datums could be the reference, a WGS 84 name ranks above an ITRF name, and among
// several WGS 84 names the definitions can decide. Each row gives the manager exactly what it
// needs, so the answer has to come from the existing datums.
TEST(coordinate_manager_reference, the_reference_is_the_datum_the_definitions_lead_to)
{
    const datum_ellipsoid bessel = datum_ellipsoid::bessel_1841();
    const datum_ellipsoid wgs84 = datum_ellipsoid::wgs_84();
    const datum_ellipsoid grs80 = datum_ellipsoid::grs_1980();
    // The datums are listed in index order and the first becomes the current one. A definition is
    // a source and a target name; its numbers do not matter, as every row uses the same shift.
    struct reference_case
    {
        const char* what;
        std::vector<std::pair<const char*, datum_ellipsoid>> datums;
        std::vector<std::pair<const char*, const char*>> definitions;
        const char* reference;
        std::int32_t code;
    };
    // Take the row of WGS 84 beside WGS 84 (G1762): VN-2000 is 0, G1762 is 1, WGS 84 is 2. The
    // definition joins 0 with 2, so 2 is chosen although 1 also has a WGS 84 name and comes first.
    // Where DHDN at 0 is joined to both 1 and 2, the lower index 1 wins, whichever way its
    // definition points.
    const reference_case cases[] = {
        {"a local datum named WGS84 led to WGS 84",
         {{"WGS84 local", bessel}, {"WGS 84", wgs84}},
         {{"WGS84 local", "WGS 84"}},
         "WGS 84",
         12},
        {"a local datum named WGS84 led to a datum on the WGS 84 ellipsoid",
         {{"WGS84 local", bessel}, {"World Geodetic System 1984", wgs84}},
         {{"WGS84 local", "World Geodetic System 1984"}},
         "World Geodetic System 1984",
         12},
        {"ITRF by name before a datum on the WGS 84 ellipsoid",
         {{"VN-2000", wgs84}, {"ITRF2014", grs80}},
         {{"VN-2000", "ITRF2014"}},
         "ITRF2014",
         22},
        {"ITRF among three, no definition named WGS 84",
         {{"VN-2000", wgs84}, {"ITRF2014", grs80}, {"ED50", datum_ellipsoid::international_1924()}},
         {{"VN-2000", "ITRF2014"}},
         "ITRF2014",
         22},
        {"a datum named WGS 84 that nothing reaches",
         {{"DHDN", bessel}, {"World Geodetic System 1984", wgs84}, {"WGS 84 (G1762)", wgs84}},
         {{"DHDN", "World Geodetic System 1984"}},
         "World Geodetic System 1984",
         12},
        {"WGS 84 led to beside WGS 84 (G1762)",
         {{"VN-2000", wgs84}, {"WGS 84 (G1762)", wgs84}, {"WGS 84", wgs84}},
         {{"VN-2000", "WGS 84"}},
         "WGS 84",
         12},
        {"WGS 84 defined towards the own datum on its ellipsoid",
         {{"VN-2000", wgs84}, {"WGS 84 (G1762)", wgs84}, {"WGS 84", wgs84}},
         {{"WGS 84", "VN-2000"}},
         "WGS 84",
         12},
        {"both reached: the first (a definition's direction says nothing)",
         {{"DHDN", bessel}, {"WGS 84 (G1762)", wgs84}, {"WGS 84", wgs84}},
         {{"WGS 84 (G1762)", "DHDN"}, {"DHDN", "WGS 84"}},
         "WGS 84 (G1762)",
         12},
        {"a WGS 84 defined towards a site named with its words",
         {{"WGS 84", wgs84}, {"WGS84 local", wgs84}},
         {{"WGS 84", "WGS84 local"}},
         "WGS 84",
         12},
        {"the own WGS 84 beside a reached ITRF and a site on its figure",
         {{"WGS 84", wgs84},
          {"ITRF2008", grs80},
          {"WGS84 local", wgs84},
          {"ED50", datum_ellipsoid::international_1924()}},
         {{"WGS 84", "ITRF2008"}, {"WGS 84", "ED50"}, {"WGS84 local", "ED50"}},
         "WGS 84",
         12},
        {"a reached WGS 84 before the current ITRF",
         {{"ITRF2014", grs80}, {"WGS 84", wgs84}},
         {{"ITRF2014", "WGS 84"}},
         "WGS 84",
         12},
    };
    for (const reference_case& c : cases) {
        SCOPED_TRACE(c.what);
        coordinate_manager manager;
        for (const auto& [name, shape] : c.datums) {
            // No datum is current before the first pass, so exactly the first row entry becomes
            // current and the later ones are only added.
            if (manager.has_current_datum())
                manager.add_geodetic_datum(named_datum(name, shape));
            else
                manager.add_current_geodetic_datum(named_datum(name, shape));
        }
        for (const auto& [source, target] : c.definitions) {
            // The manager takes over the transformation through the move, so each definition needs
            // a matrix of its own. A negative result means the definition was not accepted, and
            // the checks after it would then test a different setup.
            auto shift = std::make_unique<transformation_matrix>(10.0, 20.0, 30.0, unit_of_measure::meter());
            ASSERT_GE(manager.add_transformation(source, target, std::move(shift)), 0);
        }
        // Looking up the expected index by name keeps the rows readable. It must be done before
        // the selection, so that the expectation rests on the given datums only.
        const std::int32_t expected = manager.geodetic_datum_index_of(c.reference);
        EXPECT_EQ(manager.wgs84_datum_index(true), expected);
        EXPECT_EQ(manager.wgs84_datum_name(true), c.reference);
        EXPECT_TRUE(manager.select_reference_datum(true));
        EXPECT_EQ(manager.reference_datum, expected);
        EXPECT_EQ(manager.reference_match_value(), c.code);
        // An unchanged count proves that a suitable datum was found and not added under the same
        // name.
        EXPECT_EQ(manager.geodetic_datums.size(), c.datums.size());
    }
}

// The argument decides whether ITRF may stand in for WGS 84: with false the same manager answers
// -1, with true it answers 0. The recorded code 22 keeps the distinction, so the name test can
// still refuse the match later.
TEST(coordinate_manager_reference, a_datum_named_itrf_counts_only_when_allowed)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(named_datum("ITRF2014", datum_ellipsoid::grs_1980()));
    EXPECT_EQ(manager.wgs84_datum_index(false), -1);
    EXPECT_EQ(manager.wgs84_datum_index(true), 0);
    EXPECT_EQ(manager.find_wgs84_reference(true), 0);
    EXPECT_EQ(manager.reference_match_value(), 22);
    EXPECT_TRUE(manager.reference_matched_by_name(true));
    EXPECT_FALSE(manager.reference_matched_by_name(false));
}

TEST(coordinate_manager_reference, without_wgs84_a_datum_is_added_and_joined_to_the_nearest_ellipsoid)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(named_datum("ETRS89", datum_ellipsoid::grs_1980()));
    manager.add_geodetic_datum(named_datum("ED50", datum_ellipsoid::international_1924()));

    // ETRS89 and ED50 are both unfit by name, so a third datum is appended at index 2. The major
    // axis of GRS 1980 equals that of WGS 84, while that of International 1924 is 251 m longer, so
    // the null goes to ETRS89.
    EXPECT_TRUE(manager.select_reference_datum(true));
    ASSERT_EQ(manager.geodetic_datums.size(), 3u);
    EXPECT_EQ(manager.reference_datum, 2);
    const geodetic_datum& added = manager.geodetic_datums[2];
    EXPECT_EQ(added.name(), "WGS 84");
    // The implicit status, here and on the joining null below, tells what the manager added itself
    // from what was given to it.
    EXPECT_EQ(added.status(), status_implicit);
    EXPECT_EQ(added.authority(), authority("EPSG", 4326));
    EXPECT_EQ(added.datum_identity.authority(), authority("EPSG", 6326));

    const transformation_definition* joint = manager.find_transformation_definition("WGS 84", "ETRS89");
    ASSERT_NE(joint, nullptr);
    // The cast checks the kind of transformation: a matrix with zero shifts would behave alike but
    // would not be the null expected here.
    ASSERT_NE(dynamic_cast<const null_transformation*>(joint->held_transformation()), nullptr);
    EXPECT_EQ(joint->held_transformation()->status(), status_implicit);
    EXPECT_EQ(manager.transformation_definitions.size(), 1u);

    // GRS 1980 and WGS 84 axes differ by far less than a millimetre.
    EXPECT_EQ(manager.reference_match_value(), 33);
    // With code 33 the match datum is the near datum ETRS89 at 0, not the added reference at 2.
    // The two indexes therefore may differ and must not be swapped.
    EXPECT_EQ(manager.reference_match_datum, 0);
    EXPECT_TRUE(manager.reference_matched_by_ellipsoid(true));
    EXPECT_EQ(manager.reference_match_datum_name(true), "ETRS89");

    // A second run changes nothing.
    EXPECT_TRUE(manager.select_reference_datum(true));
    EXPECT_EQ(manager.geodetic_datums.size(), 3u);
    EXPECT_EQ(manager.transformation_definitions.size(), 1u);
}

// ED50 still receives the null, since it is the only datum to join, but its ellipsoid is too far
// off to count as a match. Code 11 therefore records the added datum itself at index 1, where code
// 33 would record the near one.
TEST(coordinate_manager_reference, a_datum_far_from_wgs84_gets_the_added_datum_code_11)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(named_datum("ED50", datum_ellipsoid::international_1924()));
    EXPECT_TRUE(manager.select_reference_datum(true));
    EXPECT_EQ(manager.reference_datum, 1);
    EXPECT_EQ(manager.reference_match_value(), 11);
    EXPECT_EQ(manager.reference_match_datum, 1);
    EXPECT_NE(manager.find_transformation_definition("WGS 84", "ED50"), nullptr);
    // With true the added reference counts as a second datum, with false it does not. Asking with
    // true first leaves nothing behind, or the next line would find one.
    EXPECT_TRUE(manager.has_second_datum(true));
    EXPECT_FALSE(manager.has_second_datum(false));
    EXPECT_EQ(manager.second_datum_name(true), "WGS 84");
    EXPECT_EQ(manager.select_second_datum_from_reference(true), 1);
}

TEST(coordinate_manager_reference, equal_ellipsoids_tie_and_the_year_in_the_name_decides)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(named_datum("Alpha 1900", datum_ellipsoid::international_1924()));
    manager.add_geodetic_datum(named_datum("Beta 2020", datum_ellipsoid::international_1924()));

    coordinate_manager::index_list ties;
    // A tie is reported as -1 with the tied indexes in the list, so -1 alone does not mean that
    // nothing was near. The last argument -1 leaves the tie open; with 0, further down, it is
    // settled.
    EXPECT_EQ(manager.find_datum_by_ellipsoid(datum_ellipsoid::wgs_84(), ties, -1), -1);
    EXPECT_EQ(ties, (coordinate_manager::index_list{0, 1}));
    // The test uses the real current year and still holds: 1960 lies midway between 1900 and 2020,
    // so any later year is nearer to 2020 and picks index 1.
    EXPECT_EQ(manager.pick_by_year(CurrentYear(), ties), 1);
    EXPECT_EQ(manager.find_datum_by_ellipsoid(datum_ellipsoid::wgs_84(), ties, 0), 1);

    // Ensuring returns the index of the appended datum, 2, and its null goes to the winner of the
    // tie, Beta 2020, rather than to the first datum.
    EXPECT_EQ(manager.ensure_wgs84_datum(), 2);
    EXPECT_NE(manager.find_transformation_definition("WGS 84", "Beta 2020"), nullptr);
}

// A named WGS 84 that no definition
// joins, among more than two datums, is joined by a null to the datum of the
// nearest ellipsoid when that one has the WGS 84 figure (ETRS89, NAD83 and
// GDA94 on GRS 80: PROJ's own null), never to a datum on another ellipsoid.
TEST(coordinate_manager_reference, a_named_wgs84_datum_among_three_is_joined_only_to_its_figure)
{
    for (const char* figure_datum : {"ETRS89", "NAD83", "GDA94"}) {
        SCOPED_TRACE(figure_datum);
        coordinate_manager manager;
        manager.add_current_geodetic_datum(named_datum(figure_datum, datum_ellipsoid::grs_1980()));
        manager.add_geodetic_datum(make_wgs84_datum());
        manager.add_geodetic_datum(named_datum("ED50", datum_ellipsoid::international_1924()));
        // The build selects the reference as well as making the routes, so no separate selection
        // is needed before the checks.
        manager.build_operations();
        EXPECT_EQ(manager.reference_datum, 1);
        EXPECT_EQ(manager.reference_match_value(), 12);
        ASSERT_EQ(manager.transformation_definitions.size(), 1u);
        const transformation_definition* joint = manager.find_transformation_definition("WGS 84", figure_datum);
        ASSERT_NE(joint, nullptr);
        EXPECT_NE(dynamic_cast<const null_transformation*>(joint->held_transformation()), nullptr);
        // The added null opens the route from the figure datum at 0 to WGS 84 at 1. ED50 at 2
        // stays without a route, because a null from another ellipsoid would pretend to a shift
        // nobody defined.
        EXPECT_NE(manager.route_cache.find(0, 1), nullptr);
        EXPECT_EQ(manager.route_cache.find(2, 1), nullptr);
        EXPECT_EQ(manager.geodetic_datums.size(), 3u);
    }
    // The nearest on another ellipsoid: nothing joined.
    coordinate_manager manager;
    manager.add_current_geodetic_datum(named_datum("ED50", datum_ellipsoid::international_1924()));
    manager.add_geodetic_datum(make_wgs84_datum());
    manager.add_geodetic_datum(named_datum("DHDN", datum_ellipsoid::bessel_1841()));
    // International 1924 is about 251 m and Bessel 1841 about 740 m from the WGS 84 major axis, so
    // ED50 is nearest but still has another figure. WGS 84 remains the reference even though no
    // route leads to it.
    manager.build_operations();
    EXPECT_EQ(manager.reference_datum, 1);
    EXPECT_TRUE(manager.transformation_definitions.empty());
    EXPECT_EQ(manager.route_cache.find(0, 1), nullptr);
    // A WGS 84 some definition joins: nothing added.
    coordinate_manager joined;
    joined.add_current_geodetic_datum(named_datum("ETRS89", datum_ellipsoid::grs_1980()));
    joined.add_geodetic_datum(make_wgs84_datum());
    joined.add_geodetic_datum(named_datum("ED50", datum_ellipsoid::international_1924()));
    ASSERT_GE(
        joined.add_transformation(
            "ED50", "WGS 84", std::make_unique<transformation_matrix>(-87.0, -98.0, -121.0, unit_of_measure::meter())),
        0);
    // The definition with ED50 already joins WGS 84. The count stays at 1, so ETRS89 gets no null
    // although its ellipsoid would qualify.
    joined.build_operations();
    EXPECT_EQ(joined.transformation_definitions.size(), 1u);
    // Two datums: the null is for more than two.
    coordinate_manager two;
    two.add_current_geodetic_datum(named_datum("ETRS89", datum_ellipsoid::grs_1980()));
    two.add_geodetic_datum(make_wgs84_datum());
    two.build_operations();
    EXPECT_TRUE(two.transformation_definitions.empty());
}

// The built-in WGS 84 id -2 names the manager's own WGS 84, not a datum
// merely on its ellipsoid: one off Greenwich, or one a definition shifts.
TEST(coordinate_manager_reference, the_builtin_wgs84_id_is_the_reference)
{
    const datum_ellipsoid wgs84 = datum_ellipsoid::wgs_84();
    // Both datums share the ellipsoid, so only name, meridian and definition can tell them apart.
    // Greenwich gives the harder pass, where the meridian matches as well and the shift alone
    // makes them differ.
    for (const datum_meridian& meridian : {datum_meridian::greenwich(), datum_meridian::paris()}) {
        SCOPED_TRACE(meridian.name());
        coordinate_manager manager;
        manager.add_current_geodetic_datum(geodetic_datum("unknown", wgs84, meridian));
        manager.add_geodetic_datum(make_wgs84_datum());
        ASSERT_GE(manager.add_transformation(
                      "unknown", "WGS 84",
                      std::make_unique<transformation_matrix>(100.0, -50.0, 200.0, unit_of_measure::meter())),
                  0);
        // The name can be asked before the build; the index is asked after it. Answering 0 would
        // drop the shift of 100, -50 and 200 m between the two datums.
        EXPECT_EQ(manager.builtin_datum_name(-2), "WGS 84");
        manager.build_operations();
        EXPECT_EQ(manager.resolve_datum_index(-2), 1);
    }
}

// Longitudes from Ferro or Paris are not WGS 84's: such a datum is never the
// reference, whether its own name, its ellipsoid's name or the lack of
// another datum would make it one; a WGS 84 is added beside it.
TEST(coordinate_manager_reference, a_datum_on_another_prime_meridian_is_never_the_reference)
{
    const auto on = [](const char* name, const datum_ellipsoid& shape, const datum_meridian& meridian) {
        return geodetic_datum(name, shape, meridian);
    };
    const datum_ellipsoid wgs84 = datum_ellipsoid::wgs_84();
    // In the row of three, the datum called Local has both the figure and Greenwich but not the
    // name, so a WGS 84 is still added. In the last row two of the names are taken by unfit
    // datums, so the added one moves on to the third, keeping names unique for lookups by name.
    struct
    {
        const char* label;
        std::vector<geodetic_datum> datums;
        const char* reference; // the name of the reference; null for none
    } const cases[] = {
        {"named WGS 84 on Ferro", {on("WGS 84 (Ferro)", wgs84, datum_meridian::ferro())}, "WGS 84"},
        {"on the WGS 84 ellipsoid on Paris", {on("Local Paris", wgs84, datum_meridian::paris())}, "WGS 84"},
        {"named ITRF on Paris", {on("ITRF2014 Paris", datum_ellipsoid::grs_1980(), datum_meridian::paris())}, "WGS 84"},
        {"a Greenwich WGS 84 after one on Ferro",
         {on("WGS 84 (Ferro)", wgs84, datum_meridian::ferro()), on("WGS 84 (G1762)", wgs84, datum_meridian())},
         "WGS 84 (G1762)"},
        {"a datum named WGS 84 among three, on Ferro",
         {on("WGS 84 (Ferro)", wgs84, datum_meridian::ferro()),
          on("ED50", datum_ellipsoid::international_1924(), datum_meridian()), on("Local", wgs84, datum_meridian())},
         "WGS 84"},
        // Its name taken, the WGS 84 added takes the next of its names.
        {"named WGS 84 itself on Ferro", {on("WGS 84", wgs84, datum_meridian::ferro())}, "WGS_1984"},
        {"named WGS 84 on Bessel, and WGS_1984 on Ferro",
         {on("WGS 84", datum_ellipsoid::bessel_1841(), datum_meridian()),
          on("WGS_1984", wgs84, datum_meridian::ferro())},
         "World Geodetic System 1984"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        coordinate_manager manager;
        // The first datum becomes current, which is why the loop below starts at 1. Each row has
        // at least one datum, as reading the front of an empty vector would be undefined.
        manager.add_current_geodetic_datum(c.datums.front());
        for (std::size_t i = 1; i < c.datums.size(); ++i)
            manager.add_geodetic_datum(c.datums[i]);
        EXPECT_EQ(manager.select_reference_datum(true), c.reference != nullptr);
        const geodetic_datum* reference = manager.geodetic_datum_at(manager.reference_datum);
        EXPECT_EQ(reference != nullptr ? reference->name() : "(none)", c.reference ? c.reference : "(none)");
        // The direct lookup has to agree with the stored reference index, otherwise callers using
        // one or the other would work with different datums.
        const geodetic_datum* found = manager.wgs84_datum();
        EXPECT_EQ(found != nullptr ? found->name() : "(none)", c.reference ? c.reference : "(none)");
        EXPECT_EQ(manager.wgs84_datum_name(true), c.reference ? c.reference : "");
    }
}

// The GRS 80 datum is found or added in the same manner as WGS 84, but apart from the reference:
// ED50 gets a null to it while the reference match stays at -1.
TEST(coordinate_manager_reference, grs80_datums)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(named_datum("ED50", datum_ellipsoid::international_1924()));
    EXPECT_EQ(manager.grs80_datum_index(true), -1);
    // The lookup before this one found nothing, so this call appends the datum: the list grows
    // from one to two and the new entry is at index 1.
    EXPECT_TRUE(manager.has_grs80_datum(false));
    ASSERT_EQ(manager.geodetic_datums.size(), 2u);
    const geodetic_datum& added = manager.geodetic_datums[1];
    EXPECT_EQ(added.name(), datum_ellipsoid::grs_1980().name());
    EXPECT_EQ(added.status(), status_implicit);
    EXPECT_NE(manager.find_transformation_definition(added.name(), "ED50"), nullptr);
    EXPECT_EQ(manager.reference_match_value(), -1);
    EXPECT_EQ(manager.grs80_datum_index(false), 1);
    EXPECT_EQ(manager.builtin_datum_name(-3), added.name());
    EXPECT_EQ(manager.ensure_grs80_datum(), 0); // the name exists: the current datum
}

// Datums of equal ellipsoids without a year between them: the one fewest
// definitions away from the current datum, on the first build already (the
// route cache is empty then), so that every build adds the same.
TEST(coordinate_manager_reference, equal_ellipsoids_tie_and_the_definitions_decide_on_the_first_build)
{
    // Own is current at index 1 on Bessel, between two sites on the same GRS 1980 ellipsoid at 0
    // and 2. Site B is one definition away and Site A cannot be reached, so Site B wins although
    // Site A comes first.
    coordinate_manager manager;
    manager.add_geodetic_datum(named_datum("Site A", datum_ellipsoid::grs_1980()));
    manager.add_current_geodetic_datum(named_datum("Own", datum_ellipsoid::bessel_1841()));
    manager.add_geodetic_datum(named_datum("Site B", datum_ellipsoid::grs_1980()));
    ASSERT_GE(manager.add_transformation(
                  "Own", "Site B", std::make_unique<transformation_matrix>(10.0, 20.0, 30.0, unit_of_measure::meter())),
              0);
    manager.build_operations();
    EXPECT_EQ(manager.wgs84_datum_name(true), "WGS 84");
    EXPECT_NE(manager.find_transformation_definition("WGS 84", "Site B"), nullptr);
    // The route runs from Own over the given shift to Site B and then over the null to WGS 84. A
    // null put on Site A would leave the current datum without any route to the reference.
    EXPECT_NE(manager.route_cache.find(1, manager.reference_datum), nullptr);
}

TEST(coordinate_manager_reference, years_in_names)
{
    struct year_case
    {
        std::vector<std::string> names;
        std::int32_t year;
        std::int32_t expected;
    };
    // Two digits stand for the last such year not after the year asked for. For 2019, 20 becomes
    // 1920, 99 years off, and Delta 2020 wins by being one year off; for 1925, 20 is again 1920
    // but only 5 years off, so Gamma wins. A tie or a missing year gives -1, which leaves the
    // choice to the caller.
    const year_case cases[] = {
        {{"Alpha 19", "Beta 1990"}, 2019, 0},  // 19 is 2019
        {{"Gamma 20", "Delta 2020"}, 1925, 0}, // 20 is 1920
        {{"Gamma 20", "Delta 2020"}, 2019, 1},
        {{"NAD83(2011)", "NAD83(1986)"}, 2010, -1}, // the first run of digits: 83 and 83
        {{"WGS 84 (G1762)", "ED50"}, 2026, 0},      // 84 is 1984, nearer than 1950
        {{"A 2000", "B 2010"}, 2005, -1},           // equally near
        {{"Plain", "B 2010"}, 2005, -1},            // a name without year
        {{"Plain"}, 2005, 0},                       // a single candidate is taken as it is
        {{}, 2005, -1},
    };
    for (const year_case& c : cases) {
        coordinate_manager manager;
        coordinate_manager::index_list candidates;
        // Adding returns the index of the new datum, which serves as the candidate. All lie on one
        // ellipsoid, so only the names can make a difference.
        for (const std::string& name : c.names)
            candidates.push_back(manager.add_geodetic_datum(named_datum(name, datum_ellipsoid::wgs_84())));
        // The row without names needs its own label, as there is no first element to read.
        SCOPED_TRACE(c.names.empty() ? std::string("none") : c.names.front());
        EXPECT_EQ(manager.pick_by_year(c.year, candidates), c.expected);
    }
}

// The absence of a second datum shows in three ways, depending on what is asked for: a text of
// question marks, the index -1 or a null pointer. Code comparing names must not take the question
// marks for a datum.
TEST(coordinate_manager_reference, without_a_second_datum_the_name_is_question_marks)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    EXPECT_EQ(manager.second_datum_name(false), "??");
    EXPECT_EQ(manager.second_datum_index(false), -1);
    EXPECT_EQ(manager.second_geodetic_datum(false), nullptr);
}

// An added datum has to be joined to an existing one, so an empty manager stays empty and the
// ensure calls return -1. The match value -1 means that nothing is recorded, and the matrix
// request gives null.
TEST(coordinate_manager_reference, without_datums_nothing_is_added)
{
    coordinate_manager manager;
    EXPECT_EQ(manager.ensure_wgs84_datum(), -1);
    EXPECT_EQ(manager.ensure_grs80_datum(), -1);
    EXPECT_FALSE(manager.select_reference_datum(true));
    EXPECT_EQ(manager.reference_match_value(), -1);
    EXPECT_TRUE(manager.geodetic_datums.empty());
    EXPECT_EQ(manager.wgs84_matrix_transformation(), nullptr);
}

TEST(coordinate_manager_reference, recorded_match_codes)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(named_datum("ED50", datum_ellipsoid::international_1924()));
    // The reference is set by hand because recording a match with datum -1 falls back to it: after
    // the next call the match datum is 0.
    manager.reference_datum = 0;
    manager.set_reference_match(21, -1);
    EXPECT_EQ(manager.reference_match_value(), 21);
    EXPECT_EQ(manager.reference_match_datum, 0);
    // Code 21 passes this test only with true, while code 33 further down passes it with false.
    EXPECT_TRUE(manager.reference_match_test(true));
    EXPECT_FALSE(manager.reference_match_test(false));
    manager.set_reference_match(-1, -1);
    EXPECT_EQ(manager.reference_match_value(), -1);
    manager.set_reference_match(33, 0);
    EXPECT_EQ(manager.reference_match_value(), 33);
    EXPECT_TRUE(manager.reference_match_test(false));
    // The plain setter changes the code but does not take over the 5: the match datum is still 0
    // at the end. Code 23 counts as an ellipsoid match only with false, whereas the earlier test
    // has 33 accepted with true.
    manager.set_reference_match_plain(23, 5);
    EXPECT_TRUE(manager.reference_matched_by_ellipsoid(false));
    EXPECT_FALSE(manager.reference_matched_by_ellipsoid(true));
    EXPECT_EQ(manager.reference_match_datum, 0);
}

// WGS 84 current or ED50 current, joined as the case needs.
class matrix_towards_wgs84 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // WGS 84 is current at index 0 and ED50 waits at index 1, with no definition between them.
        // Tests that start from ED50 must add their definitions and select index 1 before
        // building, as the matrix is sought from the current datum.
        manager.add_current_geodetic_datum(make_wgs84_datum());
        manager.add_geodetic_datum(named_datum("ED50", datum_ellipsoid::international_1924()));
    }

    // Only x varies, so the sign and size of that one translation tell which definition was used
    // and in which direction.
    static std::unique_ptr<transformation_matrix> shift(double tx)
    {
        return std::make_unique<transformation_matrix>(tx, -98.0, -121.0, unit_of_measure::meter());
    }

    // The framework creates a new fixture object for each test, so definitions and routes never
    // carry over from one to the next.
    coordinate_manager manager;
};

// No definition is needed when the current datum is the reference. The result is an identity
// matrix and not null, so callers can tell this from having no single matrix.
TEST_F(matrix_towards_wgs84, on_wgs84_itself_the_matrix_is_the_identity)
{
    manager.build_operations();
    const auto matrix = manager.wgs84_matrix_transformation();
    ASSERT_NE(matrix, nullptr);
    EXPECT_TRUE(matrix->is_identity());
}

TEST_F(matrix_towards_wgs84, the_single_helmert_on_the_route_is_cloned)
{
    ASSERT_GE(manager.add_transformation("ED50", "WGS 84", shift(-87.0)), 0);
    manager.select_geodetic_datum(1);
    manager.build_operations();
    const auto matrix = manager.wgs84_matrix_transformation();
    ASSERT_NE(matrix, nullptr);
    EXPECT_DOUBLE_EQ(matrix->translation.x, -87.0);
    // Equal values at a different address prove a copy: the caller owns the matrix and may change
    // it without touching the stored definition. The cast brings both pointers to the base type
    // for the comparison.
    EXPECT_NE(static_cast<const transformation*>(matrix.get()), manager.find_transformation("ED50", "WGS 84"));
}

TEST_F(matrix_towards_wgs84, a_helmert_defined_the_other_way_is_reversed)
{
    ASSERT_GE(manager.add_transformation("WGS 84", "ED50", shift(87.0)), 0);
    manager.select_geodetic_datum(1);
    manager.build_operations();
    const auto matrix = manager.wgs84_matrix_transformation();
    ASSERT_NE(matrix, nullptr);
    // Stored from WGS 84 to ED50 as 87, the shift must come back as -87 for the way from ED50. The
    // reversed value is computed, hence the tolerance of 1e-9 m instead of exact equality.
    EXPECT_NEAR(matrix->translation.x, -87.0, 1e-9);
}

TEST_F(matrix_towards_wgs84, two_helmerts_on_the_route_give_none)
{
    manager.add_geodetic_datum(named_datum("Middle", datum_ellipsoid::bessel_1841()));
    ASSERT_GE(manager.add_transformation("ED50", "Middle", shift(-87.0)), 0);
    ASSERT_GE(manager.add_transformation("Middle", "WGS 84", shift(10.0)), 0);
    manager.select_geodetic_datum(1);
    manager.build_operations();
    // The route from 1 over Middle at 2 to 0 must exist first. Otherwise the null below could come
    // from a missing route and would say nothing about the two matrices, which are not merged into
    // one of -77.
    ASSERT_NE(manager.route_cache.find(1, 0), nullptr);
    EXPECT_EQ(manager.wgs84_matrix_transformation(), nullptr);
}

} // namespace coordinate_manager_reference_test
} // namespace Vyk::geo2
