// The operation network: which definitions a route runs through, what a
// point without a route keeps, and the unit and kind conversions at the
// manager's edge.
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/tests/network_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Vyk::geo2 {
namespace {

using network_fixtures::datum_named;
using network_fixtures::shift_x;

// Geocentric coordinates in metres, used for both input and output, so these tests involve no
// angular unit.
constexpr std::uint16_t kNetGeocentric = 0x1001;
// The point lies near 4 degrees east, 55 degrees north: 255768.55 / 3657660.66 is about tan 4°.
// None of its components is zero, so a lost or swapped axis shows up.
const point3 kNetGeocentricPoint{3657660.66, 255768.55, 5201382.11};

struct shift_case {
    std::string from;
    std::string to;
    // Signed, output x minus input x in metres; a definition run in reverse counts negative.
    double expected_dx;
};

// Datums on one ellipsoid, so that a definition's translation shows up
// unchanged in the output.
class NetworkRoutes : public ::testing::Test
{
protected:
    // The first name listed becomes the current datum. It is selected after the loop, when index 0
    // exists.
    void add_datums(const std::vector<std::string>& names)
    {
        for (const auto& name : names)
            manager.add_geodetic_datum(datum_named(name));
        manager.select_geodetic_datum(0);
    }

    // Both names must have been given to add_datums first. A failed ASSERT leaves only this
    // helper, not the calling test, which then goes on without the definition.
    void add_shift(const std::string& from, const std::string& to, double metres)
    {
        const transformation_matrix t = shift_x(metres);
        ASSERT_GE(manager.add_transformation(from, to, &t), 0) << from << " to " << to;
    }

    // Needs build_operations to have run. The cases share one manager, so each sets its own input
    // before it asks for output, and the cases may stand in any order.
    void expect_shifts(const std::vector<shift_case>& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.from + " to " + c.to);
            manager.set_input_by_name(kNetGeocentricPoint, c.from, kNetGeocentric);
            const point3 out = manager.get_output_by_name(c.to, kNetGeocentric);
            // A pure x translation leaves y and z alone, so a change there would mean that a
            // rotation, a scale or a lossy conversion got into the route.
            EXPECT_NEAR(out.x - kNetGeocentricPoint.x, c.expected_dx, 1e-6);
            EXPECT_NEAR(out.y, kNetGeocentricPoint.y, 1e-6);
            EXPECT_NEAR(out.z, kNetGeocentricPoint.z, 1e-6);
            // Without a route the output keeps the input's CRS, so the id shows that the target
            // was reached, even where the expected shift alone might not.
            EXPECT_EQ(manager.output_position.crs_id, manager.crs_id_by_name(c.to));
        }
    }

    coordinate_manager manager;
};

// Breadth first: the direct definition beats the two-step path, whatever
// the order in which the definitions were listed.
TEST_F(NetworkRoutes, ShortestRouteUsesTheDirectDefinition)
{
    // With shifts of 1, 10 and 100 m each path has its own sum. Q to R through P would give -1 +
    // 100 = 99 m instead of 10, and R to Q through P would give -100 + 1 = -99 m instead of -10.
    add_datums({"P", "Q", "R"});
    add_shift("P", "Q", 1.0);
    add_shift("Q", "R", 10.0);
    add_shift("P", "R", 100.0);
    manager.build_operations();
    expect_shifts({
        {"P", "R", 100.0}, // P-R alone, not P-Q-R (11 m)
        {"Q", "R", 10.0},
        {"P", "Q", 1.0},
        {"R", "P", -100.0},
        {"R", "Q", -10.0},
    });
}

// Two definitions join the same pair: the first one listed wins, run in
// reverse when it points the other way.
TEST_F(NetworkRoutes, FirstListedDefinitionWinsBetweenTheSamePair)
{
    add_datums({"P", "Q"});
    // This one must stay first: P to Q runs it backwards and gives -5. Were the second definition
    // used, the results would be 7 and -7, so the values tell the two apart.
    add_shift("Q", "P", 5.0);
    add_shift("P", "Q", 7.0);
    manager.build_operations();
    expect_shifts({
        {"P", "Q", -5.0},
        {"Q", "P", 5.0},
    });
}

// Without a route the manager's own answer stays in the input's CRS and
// still holds a value (the coordinate transform turns this into a failure).
TEST_F(NetworkRoutes, TargetWithoutConnectionLeavesTheInputCrs)
{
    // S is a known datum that no definition mentions, which separates a missing connection from an
    // unknown name.
    add_datums({"P", "Q", "S"});
    add_shift("P", "Q", 1.0);
    manager.build_operations();
    const std::int32_t p = manager.crs_id_by_name("P");
    const std::int32_t s = manager.crs_id_by_name("S");
    // A negative id would mean that the name was not found, and the rest would then test a
    // different failure.
    ASSERT_GE(s, 0);
    manager.set_input_by_id(kNetGeocentricPoint, p, kNetGeocentric);
    const point3 out = manager.get_output_by_id(s, kNetGeocentric);
    // The CRS id is how a caller can tell that no route was found, since has_value() is still true
    // and the coordinates look normal.
    EXPECT_EQ(manager.output_position.crs_id, p);
    EXPECT_TRUE(manager.output_position.has_value());
    EXPECT_NEAR(out.x, kNetGeocentricPoint.x, 1e-6);
}

TEST_F(NetworkRoutes, OneDatumConvertsGeographicToGeocentricThroughItsOwnOperation)
{
    // There are no definitions here: the change of kind from geographic to geocentric is the work
    // of the datum's own operation, so the route from P to itself has exactly one entry.
    add_datums({"P"});
    manager.build_operations();
    const std::int32_t p = manager.crs_id_by_name("P");
    const datum_transformation* route = manager.route_cache.find(p, p);
    // These two checks must be ASSERTs, because the next line dereferences the route and reads its
    // first element.
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->size(), 1u);
    EXPECT_EQ(route->at(0), manager.datum_operations[static_cast<std::size_t>(p)]);

    // On the equator at the prime meridian x is the semi-major axis; at the
    // pole z is the semi-minor one.
    struct {
        // Longitude, latitude and ellipsoidal height in metres. The second case adds its height
        // along y: 6378137 + 10 = 6378147. The third is a(1 - 1/f) = 6356752.314245 for WGS 84.
        point3 degrees;
        point3 expected;
    } const cases[] = {
        {{0.0, 0.0, 0.0}, {6378137.0, 0.0, 0.0}},
        {{90.0, 0.0, 10.0}, {0.0, 6378147.0, 0.0}},
        {{0.0, 90.0, 0.0}, {0.0, 0.0, 6356752.314245}},
    };
    for (const auto& c : cases) {
        // Degrees for the angles and metres for the ellipsoidal height.
        manager.set_input_by_id(c.degrees, p, 0x1212);
        const point3 out = manager.get_output_by_id(p, kNetGeocentric);
        EXPECT_NEAR(out.x, c.expected.x, 1e-5);
        EXPECT_NEAR(out.y, c.expected.y, 1e-5);
        EXPECT_NEAR(out.z, c.expected.z, 1e-5);
    }
}

TEST_F(NetworkRoutes, RoutesAreCachedPerStartDatumForEveryTarget)
{
    add_datums({"P", "Q", "R"});
    add_shift("P", "Q", 1.0);
    add_shift("Q", "R", 10.0);
    manager.build_operations();
    const std::int32_t p = manager.crs_id_by_name("P");
    const std::int32_t r = manager.crs_id_by_name("R");
    // No point has been transformed yet, so a route found here was put in the cache by
    // build_operations and not by a query.
    const datum_transformation* route = manager.route_cache.find(p, r);
    ASSERT_NE(route, nullptr);
    // P, P-Q, Q, Q-R, R.
    EXPECT_EQ(route->size(), 5u);
    // The route records the datums it joins, which are the same ids the cache is searched with.
    EXPECT_EQ(route->start_datum, p);
    EXPECT_EQ(route->end_datum, r);
    // The cached routes are also run: 1 + 10 = 11 m forwards, and the reverse undoes both
    // definitions.
    expect_shifts({{"P", "R", 11.0}, {"R", "P", -11.0}});
}

// ------------------------------------------------------------------ units

TEST(NetworkUnits, ToInternalAndBack)
{
    // No datum and no build are needed, because the units in this table are fixed ones that do not
    // depend on a CRS.
    coordinate_manager manager;
    struct {
        std::uint16_t flags;
        point3 in;
        point3 internal;
        // The unit bits change to radians (0x0100) or metres (0x1000) while the low byte, the
        // kind, stays. Geographic kinds keep only the angular bit: 0x2212 turns a height of 10 ft
        // into 3.048 m, yet the result is 0x0112.
        std::uint16_t internal_flags;
    } const cases[] = {
        // Degrees divide by the constant as written.
        {0x0212, {4.0, 55.0, 3.0}, {4.0 / 57.29577951308232, 55.0 / 57.29577951308232, 3.0}, 0x0112},
        // Degrees win over radians when both bits are set.
        {0x0312, {4.0, 55.0, 3.0}, {4.0 / 57.29577951308232, 55.0 / 57.29577951308232, 3.0}, 0x0112},
        {0x0112, {0.1, 0.2, 3.0}, {0.1, 0.2, 3.0}, 0x0112},
        {0x0412, {100.0, 50.0, 3.0}, {100.0 * 0.015707963267948967, 50.0 * 0.015707963267948967, 3.0}, 0x0112},
        {0x2212, {4.0, 55.0, 10.0}, {4.0 / 57.29577951308232, 55.0 / 57.29577951308232, 3.048}, 0x0112},
        {0x2011, {10.0, 20.0, 30.0}, {3.048, 6.096, 9.144}, 0x1011},
        {0x4014, {1000.0, 0.0, 0.0}, {304.800609601219, 0.0, 0.0}, 0x1014},
        {0x1014, {1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, 0x1014},
        // No unit bits: unchanged, flags as given.
        {0x0014, {1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, 0x0014},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        point3 p = c.in;
        // The point is converted in place and the return value is the new flags.
        EXPECT_EQ(manager.to_internal_units(c.flags, p), c.internal_flags);
        EXPECT_DOUBLE_EQ(p.x, c.internal.x);
        EXPECT_DOUBLE_EQ(p.y, c.internal.y);
        EXPECT_DOUBLE_EQ(p.z, c.internal.z);
        // The way back takes the caller's original flags, not the returned ones, since only the
        // original ones say which unit to restore.
        manager.from_internal_units(c.flags, p);
        // The tolerance grows with the value, to about 1e-9 for 1000, and the 1 keeps it above
        // zero when the expected value is 0.
        EXPECT_NEAR(p.x, c.in.x, 1e-12 * (1.0 + std::fabs(c.in.x)));
        EXPECT_NEAR(p.y, c.in.y, 1e-12 * (1.0 + std::fabs(c.in.y)));
        EXPECT_NEAR(p.z, c.in.z, 1e-12 * (1.0 + std::fabs(c.in.z)));
    }
}

TEST(NetworkUnits, DegreesInDegreesOutThroughTheManager)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    manager.build_operations();
    const point3 in{4.0, 55.0, 12.5};
    manager.set_input_by_id(in, 0, 0x1212);
    // The manager stores the input already converted: the degree and metre bits are gone and only
    // radians is marked.
    EXPECT_EQ(manager.input_position.kind, 0x0112);
    // Exact equality is meant here. Multiplying by a rounded reciprocal could differ in the last
    // bit, which EXPECT_DOUBLE_EQ would let pass.
    EXPECT_EQ(manager.input_position.x, 4.0 / 57.29577951308232);
    EXPECT_EQ(manager.input_position.y, 55.0 / 57.29577951308232);
    const point3 out = manager.get_output_by_id(0, 0x1212);
    EXPECT_DOUBLE_EQ(out.x, 4.0);
    EXPECT_DOUBLE_EQ(out.y, 55.0);
    EXPECT_DOUBLE_EQ(out.z, 12.5);
}

TEST(NetworkUnits, CrsUnitsUseTheManagersUnits)
{
    coordinate_manager manager;
    // Units other than metre and degree, so that falling back to a default would change the
    // results.
    manager.linear_unit = unit_of_measure::foot();
    manager.angular_unit = unit_of_measure::grad();
    point3 p{100.0, 50.0, 10.0};
    // 0x8000 asks for the manager's linear unit and 0x0800 for its angular one. Here 100 is read
    // as grads and the height of 10 as feet, 3.048 m.
    EXPECT_EQ(manager.to_internal_units(0x8812, p), 0x0112);
    EXPECT_DOUBLE_EQ(p.x, 100.0 * unit_of_measure::grad().factor());
    EXPECT_DOUBLE_EQ(p.z, 10.0 * unit_of_measure::foot().factor());
    EXPECT_DOUBLE_EQ(manager.linear_unit_factor(0x8000), unit_of_measure::foot().factor());
    // A full circle is 400 grads, so one grad is 360 / 400 = 0.9 degrees; for radians the result
    // is 180 / pi.
    EXPECT_DOUBLE_EQ(manager.degrees_per_unit(0x0400), 0.9);
    EXPECT_DOUBLE_EQ(manager.degrees_per_unit(0x0100), 57.29577951308232);
}

// --------------------------------------------------------- kinds for a CRS

TEST(NetworkKinds, KindsTheCrsCanGive)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    manager.add_geodetic_datum(network_fixtures::datum_named("Other"));
    const std::int32_t wgs84 = 0;
    const std::int32_t other = manager.crs_id_by_name("Other");
    // Only "Other" gets a height model. WGS 84 stays without one, which the first two cases below
    // depend on.
    ASSERT_NE(manager.add_vertical_offset_model("Other", 1.5), nullptr);

    struct {
        const char* what;
        std::int32_t id;
        // In the low byte 0x10 stands for ellipsoidal and 0x20 for gravity height. With both set,
        // as in 0x1232, gravity height wins if the CRS has a model: 0x1222.
        std::uint16_t flags;
        std::uint16_t expected;
    } const cases[] = {
        {"gravity height without a model becomes ellipsoidal", wgs84, 0x1222, 0x1212},
        {"gravity height with a model stays", other, 0x1232, 0x1222},
        {"no height asked gives ellipsoidal", wgs84, 0x1202, 0x1212},
        {"engineering of a CRS that is not current is projected", other, 0x1008, 0x1014},
        {"engineering without a local grid is projected", wgs84, 0x1008, 0x1014},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(manager.resolve_kind_for_crs(c.id, c.flags), c.expected);
    }
    // This function is static and knows no manager's units. CRS units become plain radians or
    // metres, the low byte is left as it is, and flags without unit bits come back unchanged.
    EXPECT_EQ(coordinate_manager::normalise_unit_flags(0x8212), 0x0112);
    EXPECT_EQ(coordinate_manager::normalise_unit_flags(0x802C), 0x102C);
    EXPECT_EQ(coordinate_manager::normalise_unit_flags(0x002C), 0x002C);
}

TEST(NetworkKinds, EndpointsOfOneCrsDropGravityHeightOnBothSides)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    // With a model present gravity height would be available, so its absence below comes from both
    // ends being the same CRS.
    ASSERT_NE(manager.add_vertical_offset_model("WGS 84", 1.5), nullptr);
    manager.build_operations();
    endpoint_pair pair;
    ASSERT_TRUE(manager.prepare_route("WGS 84", 0x8222, "WGS 84", 0x8222, pair));
    // 0x8222 loses its height bit 0x20 and its degrees become radians, leaving 0x0102.
    EXPECT_EQ(pair.source.kind, 0x0102);
    EXPECT_EQ(pair.target.kind, 0x0102);
    // The caller's unit bits are kept apart from the kind, so that points can still be read in the
    // units asked for.
    EXPECT_EQ(pair.source_units, 0x8200);

    // The filled pair is used again on purpose: a failed call must overwrite the old ids and
    // units, not leave them for a later transform.
    coordinate_manager empty;
    EXPECT_FALSE(empty.prepare_route("A", 0x8212, "B", 0x8212, pair));
    EXPECT_EQ(pair.source.crs_id, -1);
    EXPECT_EQ(pair.source_units, 0);
}

// What operations find of their siblings through the manager.
TEST(NetworkOwner, LookupsByKindAndCrs)
{
    coordinate_manager manager = network_fixtures::utm31_manager();
    const std::int32_t wgs84 = manager.crs_id_by_name("WGS 84");
    const std::int32_t wgs72 = manager.crs_id_by_name("WGS 72");
    // Ids follow the order of adding, and the lookups below use them as indexes into
    // datum_operations.
    ASSERT_EQ(wgs84, 0);
    ASSERT_EQ(wgs72, 1);
    operation* helmert = manager.transformation_operations.at(0);
    ASSERT_NE(helmert, nullptr);

    EXPECT_EQ(manager.find_operation(operation_kind_code::geodetic_datum, coordinate_kind::any, wgs72),
              manager.datum_operations.at(1));
    EXPECT_EQ(manager.find_operation(operation_kind_code::transformation_matrix, coordinate_kind::any, wgs72),
              helmert);
    EXPECT_EQ(manager.find_operation_by_name(operation_kind_code::geodetic_datum, coordinate_kind::any, "WGS 72"),
              manager.datum_operations.at(1));
    // The transformation is found under WGS 72, its source.
    EXPECT_EQ(manager.find_operation_for_crs(operation_kind_code::transformation_matrix, wgs72), helmert);

    operation* projection = manager.find_operation_for_crs(operation_kind_code::map_projection, wgs84);
    ASSERT_NE(projection, nullptr);
    EXPECT_EQ(projection->kind, operation_kind_code::map_projection);
    // The projection was set while WGS 84 was current and belongs to that CRS alone, so WGS 72
    // must not find it.
    EXPECT_EQ(manager.find_operation_for_crs(operation_kind_code::map_projection, wgs72), nullptr);
    EXPECT_EQ(manager.find_operation_for_crs_name(operation_kind_code::map_projection, "WGS 84"), projection);
    EXPECT_NE(manager.find_any_operation(coordinate_kind::any, wgs72), nullptr);
    // The manager holds two datums, so 7 is out of range and must give null.
    EXPECT_EQ(manager.find_any_operation(coordinate_kind::any, 7), nullptr);

    // The manager was returned by value from the fixture, so its operations must point at this
    // object and not at one that is gone.
    for (operation* op : manager.datum_operations)
        EXPECT_EQ(op->owner, &manager);
    EXPECT_EQ(helmert->owner, &manager);
    EXPECT_EQ(projection->owner, &manager);
}

TEST(NetworkOwner, EndpointsByIndexResolveBuiltInAndCurrentDatums)
{
    coordinate_manager manager = network_fixtures::utm31_manager();
    endpoint_pair pair;
    // -2 names the built-in WGS 84 datum, -1 the current one.
    ASSERT_TRUE(manager.set_endpoints_by_index(-2, 0x8212, -1, 0x802C, pair));
    EXPECT_EQ(pair.source.crs_id, 0);
    EXPECT_EQ(pair.source.crs_name, "WGS 84");
    // -1 follows whichever datum is current instead of naming a fixed one.
    EXPECT_EQ(pair.target.crs_id, manager.current_datum);
    // There is neither a local grid nor a height model, so 0x802C falls back to projected with
    // ellipsoidal height, and the CRS unit becomes metres. The unit asked for survives in
    // target_units.
    EXPECT_EQ(pair.target.kind, 0x1014);
    EXPECT_EQ(pair.target_units, 0x8000);
    // Indexes from 0 up name the manager's datums in the order they were added.
    ASSERT_TRUE(manager.set_endpoints_by_index(1, 0x8212, 0, 0x8212, pair));
    EXPECT_EQ(pair.source.crs_name, "WGS 72");
}

// The same input twice feeds the operations once: the second query finds
// the input cached and the output already solved.
TEST(NetworkCache, RepeatedQueryReusesTheOutput)
{
    coordinate_manager manager = network_fixtures::utm31_manager();
    endpoint_pair pair;
    ASSERT_TRUE(manager.prepare_route("WGS 72", 0x8212, "WGS 84", 0x802C, pair));
    const point3 first = manager.transform_point({4.0, 55.0, 0.0}, pair);
    manager.output_position.x += 1000.0; // marks the cached output
    const point3 again = manager.transform_point({4.0, 55.0, 0.0}, pair);
    // A fresh calculation would give first.x again; the extra 1000 m proves that the stored output
    // was returned.
    EXPECT_DOUBLE_EQ(again.x, first.x + 1000.0);
    // At 55 degrees north 0.001 degrees of longitude is about 64 m, hence the limits of 10 and
    // 100. Had the marked output been reused, the difference would be 1000 m.
    const point3 moved = manager.transform_point({4.001, 55.0, 0.0}, pair);
    EXPECT_GT(std::fabs(moved.x - first.x), 10.0);
    EXPECT_LT(std::fabs(moved.x - first.x), 100.0);
}

} // namespace
} // namespace Vyk::geo2
