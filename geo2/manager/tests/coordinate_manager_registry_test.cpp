// The coordinate manager's life cycle and its registries of geodetic datums
// and datum transformation definitions.
#include "geo2/manager/coordinate_manager.h"

#include "core/vyk_time.h"
#include "geo2/transforms/null_transformation.h"
#include "geo2/transforms/transformation_matrix_epoch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Vyk::geo2 {
namespace coordinate_manager_registry_test {

// Three datums on three ellipsoids: index 0 "WGS 84", 1 "ED50", 2 "ETRS89".
class three_datums : public ::testing::Test
{
protected:
    // The order of the three adds fixes the indices 0, 1 and 2 that the tests below use as bare
    // numbers. Each add returns the new index, so a wrong one fails the ASSERT, and a fatal
    // failure here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_EQ(manager.add_geodetic_datum(make_wgs84_datum()), 0);
        ASSERT_EQ(manager.add_geodetic_datum(
                      geodetic_datum("ED50", datum_ellipsoid::international_1924(), datum_meridian::greenwich())),
                  1);
        ASSERT_EQ(manager.add_geodetic_datum(
                      geodetic_datum("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian::greenwich())),
                  2);
    }

    // GoogleTest builds a new fixture for each test, so changes to this manager do not carry over.
    // SetUp adds datums without selecting one: current_datum is still -1 when a test body starts.
    coordinate_manager manager;
};

// One row of the table below: a sentence for the failure trace and a check that may change the
// manager it is given.
struct datum_case
{
    const char* what;
    // Has to return void, because ASSERT macros leave the function with a plain return. A failed
    // ASSERT ends only its own check, and the loop goes on with the next case.
    std::function<void(coordinate_manager&)> check;
};

// Runs each check on a manager of its own filled with the same three datums, so a case may rename,
// erase or select without regard to the others, and the order of the cases does not matter.
TEST_F(three_datums, datum_registry_cases)
{
    const datum_case cases[] = {
        {"a name differing only in case is refused, and adding it as current selects the existing datum",
         [](coordinate_manager& m) {
             // Plain adding treats the name as taken and gives -1, while adding as current gives
             // the index of the datum already there. The stored spelling wins: the geographic CRS
             // is named "WGS 84", not "wgs 84", and the size stays 3.
             const geodetic_datum lower("wgs 84", datum_ellipsoid::wgs_84(), datum_meridian::greenwich());
             EXPECT_EQ(m.add_geodetic_datum(lower), -1);
             EXPECT_EQ(m.add_current_geodetic_datum(lower), 0);
             EXPECT_EQ(m.current_datum, 0);
             EXPECT_EQ(m.geodetic_datums.size(), 3u);
             EXPECT_EQ(m.geographic_crs_name(), "WGS 84");
         }},
        {"an empty name gives the current datum",
         [](coordinate_manager& m) {
             m.select_geodetic_datum(1);
             EXPECT_EQ(m.crs_id_by_name(""), 1);
         }},
        {"an empty name without current datum gives -1",
         [](coordinate_manager& m) { EXPECT_EQ(m.crs_id_by_name(""), -1); }},
        {"a name that is no key is found by its words",
         [](coordinate_manager& m) {
             // ED50 is made current first because a failed lookup falls back to the current datum.
             // The expected 0 and 2 both differ from 1, so they can only come from matching the
             // words.
             m.select_geodetic_datum(1);
             EXPECT_EQ(m.crs_id_by_name("WGS84"), 0);
             EXPECT_EQ(m.crs_id_by_name("etrs_89"), 2);
         }},
        {"a name that matches nothing gives the current datum",
         [](coordinate_manager& m) {
             // The fallback looks just like a hit: 2 is returned for "Tokyo" as it would be for
             // "ETRS89". A caller who must know whether the name exists cannot tell from the
             // returned index.
             m.select_geodetic_datum(2);
             EXPECT_EQ(m.crs_id_by_name("Tokyo"), 2);
         }},
        {"-1 is no datum but resolves to the current one",
         [](coordinate_manager& m) {
             // geodetic_datum_at takes -1 literally and finds nothing, while resolve_datum_index
             // replaces both -1 and the out-of-range 7 by the current index 2. A valid index such
             // as 1 passes through unchanged, whatever is current.
             m.select_geodetic_datum(2);
             EXPECT_EQ(m.geodetic_datum_at(-1), nullptr);
             EXPECT_EQ(m.resolve_datum_index(-1), 2);
             EXPECT_EQ(m.resolve_datum_index(7), 2);
             EXPECT_EQ(m.resolve_datum_index(1), 1);
         }},
        {"the built-in codes name the datums on the WGS 84 and GRS 1980 ellipsoids",
         [](coordinate_manager& m) {
             // The code -2 is answered by name, by index and by pointer. With "WGS 84" registered
             // at 0, it resolves to that entry even though no datum is current.
             EXPECT_EQ(m.builtin_datum_name(-2), "WGS 84");
             EXPECT_EQ(m.resolve_datum_index(-2), 0);
             ASSERT_NE(m.geodetic_datum_at(-2), nullptr);
             EXPECT_EQ(m.geodetic_datum_at(-2)->name(), "WGS 84");
         }},
        {"renaming a datum whose old name is no key renames only the datum",
         [](coordinate_manager& m) {
             ASSERT_GE(m.add_transformation("ED50", "ETRS89", std::make_unique<transformation_matrix>()), 0);
             // Erasing the key by hand makes the name index and the datum list disagree. The
             // rename then returns -1 although the datum does get its new name, and the definition
             // keeps the old source name "ED50".
             m.datum_index_by_name.erase("ED50");
             EXPECT_EQ(m.rename_geodetic_datum(&m.geodetic_datums[1], "European 1950"), -1);
             EXPECT_EQ(m.geodetic_datums[1].name(), "European 1950");
             EXPECT_EQ(m.transformation_definitions.front().source_name(), "ED50");
         }},
        {"renaming a current datum carries definitions, the name index and the geographic CRS along",
         [](coordinate_manager& m) {
             ASSERT_GE(m.add_transformation("ED50", "ETRS89", std::make_unique<transformation_matrix>()), 0);
             m.select_geodetic_datum(1);
             // The old name is found without regard to case, and the index 1 is returned.
             // Definitions refer to datums by name, so the rename has to rewrite their source name
             // as well, or they would no longer lead to the datum; the target name is left alone.
             EXPECT_EQ(m.rename_geodetic_datum_by_name("ed50", "European 1950"), 1);
             EXPECT_EQ(m.transformation_definitions.front().source_name(), "European 1950");
             EXPECT_EQ(m.transformation_definitions.front().target_name(), "ETRS89");
             EXPECT_EQ(m.datum_index_by_name.count("ED50"), 0u);
             EXPECT_EQ(m.datum_index_by_name.at("European 1950"), 1);
             EXPECT_EQ(m.geographic_crs_name(), "European 1950");
         }},
        {"a copy keeps the first of two names differing only in case",
         [](coordinate_manager& m) {
             // Renaming accepts a name that adding would refuse, which leaves "WGS 84" at 0 and
             // "wgs 84" at 2. The copy drops the later one and holds two datums, so an index of
             // the original, here 2, need not be valid in the copy.
             ASSERT_EQ(m.rename_geodetic_datum(&m.geodetic_datums[2], "wgs 84"), 2);
             m.select_geodetic_datum(2);
             const coordinate_manager copy(m);
             ASSERT_EQ(copy.geodetic_datums.size(), 2u);
             EXPECT_EQ(copy.geodetic_datums[0].name(), "WGS 84");
             EXPECT_EQ(copy.geodetic_datums[1].name(), "ED50");
         }},
        {"selecting an invalid index empties the geographic CRS",
         [](coordinate_manager& m) {
             // Selecting a valid datum first fills the CRS name and its code 4326, so there is
             // something to lose. Index 3 is one past the last of three datums: the call does not
             // keep the old selection but resets it to -1.
             m.select_geodetic_datum(0);
             ASSERT_EQ(m.geographic_crs_authority().code(), 4326);
             EXPECT_EQ(m.select_geodetic_datum(3), -1);
             EXPECT_EQ(m.current_datum, -1);
             EXPECT_EQ(m.geographic_crs_name(), "");
             EXPECT_FALSE(m.geographic_crs_authority().is_set());
         }},
        {"the second datum is never the current one unless allowed",
         [](coordinate_manager& m) {
             // With datum 1 current, asking for 1 as second datum is refused and second_datum
             // stays -1; the flag true lifts only that rule. Index 5 is out of range and is
             // refused even with the flag set.
             m.select_geodetic_datum(1);
             EXPECT_EQ(m.set_second_datum(1, false), -1);
             EXPECT_EQ(m.second_datum, -1);
             EXPECT_EQ(m.set_second_datum(1, true), 1);
             EXPECT_EQ(m.select_second_datum_by_name("ETRS89", false), 2);
             EXPECT_EQ(m.set_second_datum(5, true), -1);
         }},
        {"the current datum comes from the geographic CRS name or the first datum",
         [](coordinate_manager& m) {
             // Nothing has been selected on this manager, so the result is the fallback to the
             // first datum. The call also sets the geographic CRS, as selecting that datum would.
             EXPECT_TRUE(m.ensure_current_datum());
             EXPECT_EQ(m.current_datum, 0);
             EXPECT_EQ(m.geographic_crs_name(), "WGS 84");
         }},
        {"neighbours in the list are ordered",
         [](coordinate_manager& m) {
             // The sign tells the direction between direct neighbours: 0 to 1 gives 1, and 1 to 0
             // gives -1. Zero covers both datums further apart, such as 0 and 2, and a name that
             // is not in the list.
             EXPECT_EQ(m.datum_order("WGS 84", "ED50"), 1);
             EXPECT_EQ(m.datum_order("ED50", "WGS 84"), -1);
             EXPECT_EQ(m.datum_order("WGS 84", "ETRS89"), 0);
             EXPECT_EQ(m.datum_order("WGS 84", "Tokyo"), 0);
         }},
        {"the second datum comes from a definition's source, else its target",
         [](coordinate_manager& m) {
             // The definition's source is the current datum ED50. Without permission to use the
             // current one the choice moves on to the target, index 2; with permission the source
             // itself, index 1, is taken.
             m.select_geodetic_datum(1);
             transformation_definition definition;
             definition.set_datum_names("ED50", "ETRS89", true);
             EXPECT_EQ(m.select_second_datum_from_transformation(definition, false), 2);
             EXPECT_EQ(m.select_second_datum_from_transformation(definition, true), 1);
         }},
        {"equal datums are found by ellipsoid, and by words and ellipsoid",
         [](coordinate_manager& m) {
             // This datum is given no name, so the ellipsoid has to decide. GRS 1980 and WGS 84
             // share their semi-major axis and differ only slightly in flattening, yet the match
             // must be index 2 and not index 0.
             const geodetic_datum on_grs80(datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
             EXPECT_EQ(m.find_datum_equal_to(on_grs80), &m.geodetic_datums[2]);
             EXPECT_EQ(m.find_equal_datum({"ETRS"}, on_grs80), &m.geodetic_datums[2]);
             // Words and ellipsoid must both fit. At level 4 ETRS89 on GRS 1980 counts as equal to
             // a WGS 84 datum, but ED50 on International 1924 does not, although its name matches.
             EXPECT_EQ(m.find_equal_datum_levels({"ED50"}, make_wgs84_datum(), {4}), nullptr);
             EXPECT_EQ(m.find_equal_datum_levels({"ETRS"}, make_wgs84_datum(), {4}), &m.geodetic_datums[2]);
         }},
        {"word searches drop empty words and find nothing without words",
         [](coordinate_manager& m) {
             // The empty word is dropped, which leaves "ETRS" to decide. Were it kept as a word
             // that fits anything, the list holding only "" would match the first datum instead of
             // giving -1. "E" counts ED50 and ETRS89, hence 2.
             EXPECT_EQ(m.find_datum_by_words({"", "ETRS"}), 2);
             EXPECT_EQ(m.find_datum_by_words({""}), -1);
             EXPECT_EQ(m.find_datum_by_words({}), -1);
             EXPECT_EQ(m.count_datums_matching_words({"E"}), 2);
             EXPECT_EQ(m.find_datum_by_words({"international"}), 1); // by its ellipsoid's name
         }},
    };
    // The fixture's manager serves only as the source of the datums here. Adding them in list
    // order gives the fresh manager the same indices, and since plain adding selects nothing, each
    // case starts without a current datum.
    for (const datum_case& c : cases) {
        SCOPED_TRACE(c.what);
        coordinate_manager fresh;
        for (const geodetic_datum& datum : manager.geodetic_datums)
            fresh.add_geodetic_datum(datum);
        c.check(fresh);
    }
}

TEST_F(three_datums, definitions_are_found_in_their_direction_by_name_and_both_ways_by_ids)
{
    // The source is ED50, index 1, and the target WGS 84, index 0. As the first definition stored
    // it gets index 0, which is a place in the list of definitions and not a datum index.
    const std::int32_t index = manager.add_transformation(
        "ED50", "WGS 84", std::make_unique<transformation_matrix>(-87.0, -98.0, -121.0, unit_of_measure::meter()));
    ASSERT_EQ(index, 0);
    EXPECT_NE(manager.find_transformation_definition("ED50", "WGS 84"), nullptr);
    EXPECT_EQ(manager.find_transformation_definition("WGS 84", "ED50"), nullptr);
    // Unlike the lookup of datums, the lookup of definitions by name respects case.
    EXPECT_EQ(manager.find_transformation_definition("ed50", "WGS 84"), nullptr);
    EXPECT_EQ(manager.transformation_index_by_ids(1, 0), 0);
    EXPECT_EQ(manager.transformation_index_by_ids(0, 1), 0);
    EXPECT_EQ(manager.transformation_index_by_ids(0, 2), -1);
    // No datum is current here, so -1 stands for none and the pair has no definition.
    EXPECT_EQ(manager.transformation_index_by_ids(-1, 0), -1);
    EXPECT_EQ(manager.find_transformation_by_words({"ED50", "WGS"}), 0);
}

TEST_F(three_datums, refused_definitions_store_nothing)
{
    // Covers both ways of handing over a transformation: this null goes in as a plain pointer, the
    // empty unique_ptr as an owner. The first refusal has another ground, namely that source and
    // target are the same datum.
    const transformation* none = nullptr;
    EXPECT_EQ(manager.add_transformation("ED50", "ED50", std::make_unique<transformation_matrix>()), -1);
    EXPECT_EQ(manager.add_transformation("ED50", "WGS 84", none), -1);
    EXPECT_EQ(manager.add_transformation("ED50", "WGS 84", std::unique_ptr<transformation>()), -1);
    EXPECT_TRUE(manager.transformation_definitions.empty());
}

TEST_F(three_datums, a_second_definition_with_the_same_names_replaces_the_transformation)
{
    ASSERT_EQ(manager.add_transformation("ED50", "WGS 84", std::make_unique<transformation_matrix>()), 0);
    // Handed over by address, so it stays this test's own object, while the first one was given
    // away in a unique_ptr. The second add returns the old index 0 and the list keeps one entry,
    // which now holds the shift of 87, 98 and 121 metres.
    const transformation_matrix shift(-87.0, -98.0, -121.0, unit_of_measure::meter());
    EXPECT_EQ(manager.add_transformation("ED50", "WGS 84", &shift), 0);
    ASSERT_EQ(manager.transformation_definitions.size(), 1u);
    EXPECT_FALSE(manager.find_transformation("ED50", "WGS 84")->is_identity());
}

// Time-dependent Helmert with reference epoch 2010 in mode 1 (rates per year).
std::unique_ptr<transformation_matrix_epoch> time_dependent_helmert()
{
    return std::make_unique<transformation_matrix_epoch>(
        1, 2010.0, 2015.0, 0.05, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.001, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
        unit_of_measure::meter(), unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
}

TEST_F(three_datums, setting_the_epoch_moves_every_time_dependent_definition)
{
    // The time-dependent definition gets index 0 and the plain matrix index 1; the epochs asked
    // for below rely on that order.
    ASSERT_GE(manager.add_transformation("ETRS89", "WGS 84", time_dependent_helmert()), 0);
    ASSERT_GE(manager.add_transformation("ED50", "WGS 84", std::make_unique<transformation_matrix>()), 0);
    // Points at the transformation inside the manager. It is fetched once and read after both
    // set_epoch calls, which works because they change the object in place rather than replace it.
    const auto* timed =
        dynamic_cast<const transformation_matrix_epoch*>(manager.find_transformation("ETRS89", "WGS 84"));
    ASSERT_NE(timed, nullptr);

    // The result is the number of definitions moved: 1 of the 2, as the plain matrix has no epoch.
    // An epoch of 0.0 is returned for that matrix as well as for the index 9, which does not
    // exist.
    EXPECT_EQ(manager.set_epoch(2020.5), 1);
    EXPECT_EQ(timed->epoch_mode, epoch_at_observation);
    EXPECT_DOUBLE_EQ(timed->observation_epoch, 2020.5);
    EXPECT_DOUBLE_EQ(manager.transformation_epoch(0), 2020.5);
    EXPECT_DOUBLE_EQ(manager.transformation_epoch(1), 0.0);
    EXPECT_DOUBLE_EQ(manager.transformation_epoch(9), 0.0);

    // An epoch of 0.0 asks for the current date. The target epoch is then read from the clock
    // during the call, so it cannot be compared with one fixed value; it has to lie between a
    // reading taken before and one taken after.
    const double before = CurrentDecimalYear();
    EXPECT_EQ(manager.set_epoch(0.0), 1);
    EXPECT_EQ(timed->epoch_mode, epoch_at_current_date);
    EXPECT_DOUBLE_EQ(timed->observation_epoch, 0.0);
    EXPECT_GE(timed->target_epoch, before);
    EXPECT_LE(timed->target_epoch, CurrentDecimalYear());
    EXPECT_DOUBLE_EQ(manager.transformation_epoch(0), 0.0);
}

TEST_F(three_datums, a_move_hands_the_built_operations_to_the_new_manager)
{
    manager.select_geodetic_datum(2);
    ASSERT_GE(manager.add_transformation("ED50", "WGS 84", std::make_unique<transformation_matrix>()), 0);
    // The operations are built one by one here, without build_operations, so the test sets their
    // owner and fills datum_operations itself. That list has one slot for each datum, and ED50's
    // operation goes in slot 1.
    operation* datum_op = manager.geodetic_datums[1].build_operation();
    operation* definition_op = manager.transformation_definitions[0].build_operation();
    ASSERT_NE(datum_op, nullptr);
    ASSERT_NE(definition_op, nullptr);
    datum_op->set_owner(&manager);
    definition_op->set_owner(&manager);
    manager.datum_operations = {nullptr, datum_op, nullptr};

    // The move must pass on the same operation objects, which is why addresses are compared, and
    // point their owner at the new manager. An owner left unchanged would refer to the emptied
    // manager.
    coordinate_manager moved(std::move(manager));
    EXPECT_EQ(datum_op->owner, &moved);
    EXPECT_EQ(definition_op->owner, &moved);
    EXPECT_EQ(moved.geodetic_datums[1].held_operation(), datum_op);
    EXPECT_EQ(moved.current_datum, 2);
    EXPECT_EQ(moved.crs_id_by_name("ETRS89"), 2);
    EXPECT_EQ(moved.datum_operations.size(), 3u);
    // Reading the manager after the move is intended: its registries are left empty, not just
    // unspecified.
    EXPECT_TRUE(manager.geodetic_datums.empty());
    EXPECT_TRUE(manager.datum_index_by_name.empty());

    // Move assignment has to keep the same rule as the move constructor, so the owner changes a
    // second time.
    coordinate_manager assigned;
    assigned = std::move(moved);
    EXPECT_EQ(datum_op->owner, &assigned);
    EXPECT_EQ(assigned.geographic_crs_name(), "ETRS89");
}

TEST_F(three_datums, replacing_a_datum_of_a_built_manager_builds_it_again)
{
    manager.select_geodetic_datum(0);
    ASSERT_GE(
        manager.add_transformation(
            "ED50", "WGS 84", std::make_unique<transformation_matrix>(-87.0, -98.0, -121.0, unit_of_measure::meter())),
        0);
    // With 0 current, index 1 is a permitted second datum. Building then fills the route cache,
    // keyed by source and target index, with the route from 1 to 0.
    manager.set_second_datum(1, false);
    manager.build_operations();
    ASSERT_NE(manager.route_cache.find(1, 0), nullptr);

    const geodetic_datum ed87("ED87", datum_ellipsoid::international_1924(), datum_meridian::greenwich());
    // The new datum takes over index 1, so second_datum stays valid, while the name index and the
    // definition change from "ED50" to "ED87".
    EXPECT_EQ(manager.replace_geodetic_datum_by_name("ED50", ed87), 1);
    EXPECT_EQ(manager.geodetic_datums[1].name(), "ED87");
    EXPECT_EQ(manager.crs_id_by_name("ED87"), 1);
    EXPECT_EQ(manager.datum_index_by_name.count("ED50"), 0u);
    EXPECT_EQ(manager.transformation_definitions.front().source_name(), "ED87");
    EXPECT_EQ(manager.second_datum, 1);
    ASSERT_TRUE(manager.has_operations());
    const datum_transformation* route = manager.route_cache.find(1, 0);
    ASSERT_NE(route, nullptr);
    // The cached route holds plain pointers to operations. After the replacement it has to start
    // with the operation of the new datum, since a route kept from before would still point at the
    // replaced one.
    EXPECT_EQ(route->operations.front(), manager.geodetic_datums[1].held_operation());
}

TEST_F(three_datums, a_copy_of_a_built_manager_owns_its_own_operations)
{
    manager.select_geodetic_datum(1);
    manager.set_second_datum(2, false);
    ASSERT_GE(manager.add_transformation("ED50", "WGS 84", std::make_unique<transformation_matrix>()), 0);
    manager.build_operations();
    ASSERT_TRUE(manager.has_operations());

    coordinate_manager copy(manager);
    EXPECT_EQ(copy.current_datum, 1);
    EXPECT_EQ(copy.second_datum, 2);
    EXPECT_EQ(copy.geographic_crs_name(), "ED50");
    ASSERT_TRUE(copy.has_operations());
    // A copy differs from a move here: it needs an operation at another address, owned by the
    // copy. Sharing one would leave both managers relying on a single object with a single owner.
    operation* copied = copy.geodetic_datums[1].held_operation();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, manager.geodetic_datums[1].held_operation());
    EXPECT_EQ(copied->owner, &copy);

    // Copy assignment follows the same rule, with the assigned manager as owner.
    coordinate_manager assigned;
    assigned = copy;
    EXPECT_EQ(assigned.geodetic_datums[1].held_operation()->owner, &assigned);
    EXPECT_EQ(assigned.transformation_definitions.size(), 1u);
}

TEST_F(three_datums, clearing_keeps_the_own_identity_and_empties_the_rest)
{
    // The name and authority describe the manager itself and are kept by clear_all. The datum,
    // unit and definition set next are its contents, put there so that clearing has something to
    // remove.
    manager.set_identity("ED50 / UTM zone 31N", authority("EPSG", 23031));
    manager.select_geodetic_datum(1);
    manager.set_linear_unit(unit_of_measure::foot());
    ASSERT_GE(manager.add_transformation("ED50", "WGS 84", std::make_unique<transformation_matrix>()), 0);
    manager.clear_all();
    EXPECT_EQ(manager.name(), "ED50 / UTM zone 31N");
    EXPECT_TRUE(manager.geodetic_datums.empty());
    EXPECT_TRUE(manager.transformation_definitions.empty());
    EXPECT_EQ(manager.current_datum, -1);
    EXPECT_FALSE(manager.has_linear_unit());
    EXPECT_EQ(manager.geographic_crs_name(), "");
}

TEST(coordinate_manager_units, a_linear_unit_is_taken_as_a_length)
{
    coordinate_manager manager;
    EXPECT_FALSE(manager.has_linear_unit());
    // The US survey foot is 1200/3937 m. The factor must come through unchanged while the unit is
    // stored with the kind length.
    manager.set_linear_unit(unit_of_measure::us_survey_foot());
    EXPECT_TRUE(manager.has_linear_unit());
    EXPECT_DOUBLE_EQ(manager.linear_unit.factor(), unit_of_measure::us_survey_foot().factor());
    EXPECT_EQ(manager.linear_unit.kind(), unit_kind_length);
}

} // namespace coordinate_manager_registry_test
} // namespace Vyk::geo2
