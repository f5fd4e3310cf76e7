/*
 * Checks how operations are filed, joined, linked and run, using test doubles that add a fixed
 * offset forward and take it off backward, so a result tells which of them ran and in which
 * direction. A sequence is the plain list; a datum_conversion uses one to change a point's kind
 * within a datum, and a datum_transformation uses one to carry a point from datum to datum. The
 * lists hold bare pointers, so the operations must outlive them, and values or links set through
 * one list are seen through every other list holding the same operation.
 */
#include "geo2/operations/operation_sequence.h"
#include "geo2/operations/tests/operation_test_doubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2::operation_sequence_tests {

using test_doubles::endpoint_layout;
using test_doubles::offset_operation;
using test_doubles::kGeographic;
using test_doubles::kGeocentric;
using test_doubles::kProjected;
using test_doubles::kEngineering;


// The plain data of one operation. It has no offset, because joining looks at kinds and endpoints
// and never at coordinates.
struct op_layout {
    std::int32_t kind;
    endpoint_layout from;
    endpoint_layout to;
};

// The joining check, one fixture per row: the operations, the order they are
// filed in, and the order connect leaves (empty: invalid_sequence).
struct join_case {
    const char* name;
    std::vector<op_layout> ops;
    // Indices into ops, so one set of operations can be filed in an order other than the one it is
    // written in.
    std::vector<int> order;
    // An index may appear twice, since connect can insert an operation that is also filed
    // elsewhere in the list.
    std::vector<int> joined;
};

// The geodetic datum row shows how to read the indices: filing {1, 2, 0} puts ops[0] last, and
// connect inserts it between the other two without removing it from the end, which gives {1, 0, 2,
// 0}.
const join_case kJoinCases[] = {
    {"neighbours sharing endpoints stay",
     {{8, {1, kGeographic}, {1, kProjected}}, {3, {1, kProjected}, {1, kEngineering}}},
     {0, 1},
     {0, 1}},
    // Y (source 0x1014, crs 1) follows X of crs 2: the projection of crs 1,
    // already first in the list, is inserted again in front of Y.
    {"projection of the CRS inserted in front",
     {{8, {1, kGeographic}, {1, kProjected}}, {5, {2, kProjected}, {2, kGeocentric}},
      {3, {1, kProjected}, {1, kEngineering}}},
     {0, 1, 2},
     {0, 1, 0, 2}},
    {"no projection of the CRS",
     {{5, {2, kProjected}, {2, kGeocentric}}, {3, {1, kProjected}, {1, kEngineering}}},
     {0, 1},
     {}},
    // A geographic source after a geocentric target: the geodetic datum operation of its CRS.
    {"geodetic datum operation inserted",
     {{1, {3, kGeographic}, {3, kGeocentric}}, {4, {2, kGeocentric}, {2, kGeocentric}},
      {8, {3, kGeographic}, {3, kProjected}}},
     {1, 2, 0},
     {1, 0, 2, 0}},
    {"no geodetic datum operation",
     {{4, {2, kGeocentric}, {2, kGeocentric}}, {8, {3, kGeographic}, {3, kProjected}}},
     {0, 1},
     {}},
    // A previous target without the metre bit: nothing can join, whatever the list holds.
    {"previous target not in metres",
     {{1, {3, kGeographic}, {3, kGeocentric}}, {4, {2, 0x1011}, {2, 0x0212}}, {8, {3, kGeographic}, {3, kProjected}}},
     {1, 2, 0},
     {}},
    {"unrelated operations of equal kinds",
     {{4, {2, kGeocentric}, {2, kGeocentric}}, {4, {5, kGeocentric}, {6, kGeocentric}}},
     {0, 1},
     {0, 1}},
    // The projection found for Y's CRS shares no endpoint with Y and ends in
    // another kind: the walk would find and insert it in front of Y forever.
    {"joining operation unrelated to its operation",
     {{5, {2, kProjected}, {2, kGeocentric}}, {3, {1, kProjected}, {4, kGeographic}},
      {8, {1, kGeographic}, {3, kEngineering}}},
     {0, 1, 2},
     {}},
};

class SequenceJoin : public ::testing::TestWithParam<join_case>
{
};

TEST_P(SequenceJoin, Connect)
{
    const join_case& c = GetParam();
    // This vector owns the operations and is declared before the sequence, so the pointers in the
    // sequence stay valid for as long as it exists.
    std::vector<std::unique_ptr<offset_operation>> ops;
    for (const op_layout& s : c.ops)
        ops.push_back(std::make_unique<offset_operation>(s.kind, s.from, s.to, point3{0, 0, 0}));
    operation_sequence_container sequence;
    for (int index : c.order)
        sequence.add(ops[static_cast<std::size_t>(index)].get());

    if (c.joined.empty()) {
        // Written out instead of using EXPECT_THROW because the message is checked too. FAIL
        // leaves the test if connect returns normally.
        try {
            sequence.connect();
            FAIL() << "expected invalid_sequence";
        } catch (const invalid_sequence& e) {
            EXPECT_STREQ(e.what(), "geo2::error: Cannot link two unrelated operations");
        }
        // What the list holds after a failed connect is not checked.
        return;
    }
    sequence.connect();
    // Pointers are compared, so an inserted operation must be the very object that was filed, not
    // an equal copy.
    std::vector<operation*> expected;
    for (int index : c.joined)
        expected.push_back(ops[static_cast<std::size_t>(index)].get());
    EXPECT_EQ(sequence.operations, expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SequenceJoin, ::testing::ValuesIn(kJoinCases),
                         [](const ::testing::TestParamInfo<join_case>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and they must be unique: "no projection of the CRS" becomes
                             // "no_projection_of_the_CRS".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(OperationSequence, ListBasics)
{
    offset_operation a(8, {1, kGeographic}, {1, kProjected}, {});
    offset_operation b(3, {1, kProjected}, {1, kEngineering}, {});
    offset_operation c(1, {1, kGeographic}, {1, kGeocentric}, {});
    operation_sequence_container sequence;
    EXPECT_FALSE(sequence.link()); // empty
    sequence.add(&a);
    // A null is stored like any other entry, which is why b is found at index 2 below. An index
    // outside the list gives null as well, so at cannot tell the two apart.
    sequence.add(nullptr);
    sequence.add(&b);
    EXPECT_EQ(sequence.at(-1), nullptr);
    EXPECT_EQ(sequence.at(2), &b);
    EXPECT_EQ(sequence.at(3), nullptr);
    EXPECT_THROW(sequence.connect(), invalid_sequence); // a null operation

    const operation_sequence_container copy(sequence);
    // Copying drops null entries: three go in and two come out. Assignment does the same.
    EXPECT_EQ(copy.operations, (std::vector<operation*>{&a, &b}));
    operation_sequence_container assigned;
    assigned = sequence;
    EXPECT_EQ(assigned.operations, copy.operations);

    // The return value is the index where the operation now stands. With no operation to insert
    // before, the list is left alone and its size, 3, comes back.
    EXPECT_EQ(assigned.insert_before(&c, &b), 1u);
    EXPECT_EQ(assigned.insert_before(&c, nullptr), 3u);
    EXPECT_EQ(assigned.operations, (std::vector<operation*>{&a, &c, &b}));
    EXPECT_EQ(assigned.find_by_kind_and_crs(3, 1), &b);
    EXPECT_EQ(assigned.find_by_kind_and_crs(3, 2), nullptr);
    // This search also looks at where an operation ends: c starts at the geographic endpoint and
    // is found by its geocentric target.
    EXPECT_EQ(assigned.find_by_id(1, kGeocentric, 1), &c);
    EXPECT_EQ(assigned.match_endpoint_id(kEngineering, 1), &b);

    operation_sequence_container linked(copy);
    EXPECT_TRUE(linked.link());
    EXPECT_EQ(a.source_link, 0);
    // Link numbers run through the endpoints in list order, two to an operation, so the target of
    // the second operation gets 3.
    EXPECT_EQ(b.target_link, 3);
    EXPECT_TRUE(linked.connect_pair(&a, &b));
    EXPECT_FALSE(linked.connect_pair(&a, nullptr));
    EXPECT_FALSE(linked.connect_pair(&b, &c)); // no geodetic datum operation in this list

    // Running an operation leaves its values in its endpoints. The reset goes through the list but
    // clears a itself, since the list holds only a pointer to it.
    a.forward(position_item("", 1, kGeographic, {1, 2, 3}));
    linked.reset_endpoints();
    EXPECT_FALSE(a.has_value());
    linked.clear();
    EXPECT_TRUE(linked.empty());
}

// Projection (+100 m) and engineering (+10 m) of datum 1.
class DatumConversionTest : public ::testing::Test
{
protected:
    // The offsets of 100 and 10 differ so that x alone shows which operations ran: 101 for the
    // projection, 111 for both.
    offset_operation projection{8, {1, kGeographic}, {1, kProjected}, {100, 100, 0}};
    offset_operation engineering{3, {1, kProjected}, {1, kEngineering}, {10, 10, 0}};
    datum_conversion conversion{1};

    void SetUp() override
    {
        // Filed in forward order, geographic to projected to engineering.
        conversion.add(&projection);
        conversion.add(&engineering);
    }
};

// A datum_conversion has no way into or out of geocentric coordinates. Such a point comes back
// with its kind unchanged and without an exception, so a caller has to look at the kind.
TEST_F(DatumConversionTest, GeocentricPositionIsLeftAlone)
{
    position_item p("", 1, kGeocentric, {1, 2, 3});
    conversion.convert(p, kProjected);
    EXPECT_EQ(p.kind, kGeocentric);
    EXPECT_EQ(p.x, 1.0);
    // The counters of both operations add up to zero, so neither was tried.
    EXPECT_EQ(projection.computed + engineering.computed, 0);
}

TEST_F(DatumConversionTest, GeographicToProjectedRunsTheProjectionForward)
{
    position_item p("", 1, kGeographic, {1, 2, 3});
    // The walk ends once the wanted kind is reached: 1 + 100 = 101, and the engineering operation
    // stays idle.
    conversion.convert(p, kProjected);
    EXPECT_EQ(p.kind, kProjected);
    EXPECT_EQ(p.x, 101.0);
    EXPECT_EQ(projection.computed, 1);
    EXPECT_EQ(engineering.computed, 0);

    const position_item q = conversion.convert_point({1, 2, 3}, 1, kGeographic, kProjected);
    EXPECT_EQ(q.kind, kProjected);
    EXPECT_EQ(q.x, 101.0);

    // The forward walk takes only operations that add a wanted bit: toward
    // engineering the projection (adding "projected") is not one of them,
    // and the engineering operation does not accept a geographic point.
    position_item e("", 1, kGeographic, {1, 2, 3});
    conversion.convert(e, kEngineering);
    // The wanted kind is set although no operation ran, so x keeps its value of 1.
    EXPECT_EQ(e.kind, kEngineering);
    EXPECT_EQ(e.x, 1.0);
    EXPECT_EQ(engineering.computed, 0);
}

TEST_F(DatumConversionTest, EngineeringToGeographicRunsBothBackward)
{
    position_item p("", 1, kEngineering, {111, 112, 3});
    // The engineering operation has to be undone first, because the projection can be undone only
    // from a kind that has the projected bit: 111 - 10 = 101, then 101 - 100 = 1.
    conversion.convert(p, kGeographic);
    EXPECT_EQ(p.kind, kGeographic);
    EXPECT_EQ(p.x, 1.0);
    EXPECT_EQ(p.y, 2.0);
    EXPECT_EQ(projection.computed, 1);
    EXPECT_EQ(engineering.computed, 1);
}

TEST_F(DatumConversionTest, KindTests)
{
    // The bit that the target's kind has and the source's lacks: projected brings 0x04 where
    // geographic has 0x02.
    EXPECT_EQ(datum_conversion::added_bits(projection), 0x0004);
    // An operation counts as a forward step only if the bit it adds is wanted and still missing. A
    // point that is already projected therefore does not need the projection, and a null operation
    // never counts.
    EXPECT_TRUE(datum_conversion::adds_toward(kGeographic, kProjected, &projection));
    EXPECT_FALSE(datum_conversion::adds_toward(kProjected, kProjected, &projection));
    EXPECT_FALSE(datum_conversion::adds_toward(kGeographic, kProjected, nullptr));
    EXPECT_TRUE(datum_conversion::removes_toward(kProjected, kGeographic, &projection));
    EXPECT_FALSE(datum_conversion::removes_toward(kEngineering, kGeographic, &projection)); // 0x1018 lacks 0x04
    // The bit gained less the bit lost, 4 - 2 = 2. In the second call 0x04 is common to both kinds
    // and cancels, which leaves 32 - 16 = 16.
    EXPECT_EQ(datum_conversion::kind_step(kGeographic, kProjected), 4 - 2);
    EXPECT_EQ(datum_conversion::kind_step(0x1014, 0x1024), 0x20 - 0x10);
}

TEST_F(DatumConversionTest, SetInputOnlyForItsDatum)
{
    // The conversion belongs to datum 1, so a point of datum 2 is ignored and no endpoint takes
    // it.
    conversion.set_input_point({1, 2, 3}, 2, kGeographic);
    EXPECT_FALSE(projection.has_value());
    projection.forward(position_item("", 1, kGeographic, {5, 5, 5}));
    // A projected point of datum 1 fits two endpoints, the projection's target and the engineering
    // operation's source, and both receive it.
    conversion.set_input(position_item("", 1, kProjected, {101, 102, 3}));
    EXPECT_FALSE(projection.source.has_value()); // reset, then only the target took it
    EXPECT_EQ(projection.target.x, 101.0);
    EXPECT_EQ(engineering.source.x, 101.0);
    EXPECT_FALSE(engineering.target.has_value());

    datum_conversion_map map;
    map.add(1, &projection);
    map.add(1, &engineering);
    // A negative datum id and a null operation are both dropped without creating an entry, so
    // datum 1 remains the only one.
    map.add(-1, &projection);
    map.add(2, nullptr);
    ASSERT_EQ(map.entries.size(), 1u);
    EXPECT_EQ(map.entries.at(1).datum_id, 1);
    EXPECT_EQ(map.find_operation(3, kEngineering, 1), &engineering);
    EXPECT_EQ(map.find_operation(3, kEngineering, 2), nullptr);
    // Here the operation's own kind is left open and an endpoint of the given kind and datum is
    // enough.
    EXPECT_EQ(map.find_any_operation(kGeographic, 1), &projection);
    EXPECT_EQ(map.find_operation_for_crs(8, 1), &projection);
    map.set_input_point({1, 2, 3}, 1, kGeographic);
    EXPECT_EQ(projection.source.x, 1.0);
    position_item p("", 1, kGeographic, {1, 2, 3});
    // The map picks the conversion by the point's own datum id, so none is passed.
    map.convert(p, kProjected);
    EXPECT_EQ(p.x, 101.0);
    map.reset_all();
    EXPECT_FALSE(projection.has_value() || engineering.has_value());
    EXPECT_TRUE(map.link_all());
    // The engineering operation is second in its list, after the projection's two endpoints, 0 and
    // 1.
    EXPECT_EQ(engineering.source_link, 2);
    map.entries[3]; // an entry without operations
    // One entry that cannot be linked makes the whole result false, and an empty sequence never
    // links.
    EXPECT_FALSE(map.link_all());
    const datum_conversion_map copy(map);
    // Copying keeps the empty entry of datum 3 beside that of datum 1.
    EXPECT_EQ(copy.entries.size(), 2u);
    map.clear();
    EXPECT_TRUE(map.entries.empty());
}

// A route 1 -> 2 -> 3 -> 4 of geocentric offsets.
class RouteTest : public ::testing::Test
{
protected:
    // Each operation moves a different axis by a different amount, so every coordinate shows
    // whether its own operation ran.
    offset_operation a{4, {1, kGeocentric}, {2, kGeocentric}, {1, 0, 0}};
    offset_operation b{4, {2, kGeocentric}, {3, kGeocentric}, {0, 10, 0}};
    offset_operation c{4, {3, kGeocentric}, {4, kGeocentric}, {0, 0, 100}};
    datum_transformation route{1, 4};

    void SetUp() override
    {
        route.add(&a);
        route.add(&b);
        route.add(&c);
    }
};

TEST_F(RouteTest, RunsToTheWantedDatumAndBack)
{
    position_item p("a name the route never copies", 1, kGeocentric, {5, 5, 5});
    // The point is changed in place, one operation after another: x 5 + 1, y 5 + 10, z 5 + 100.
    run_route(route, p, 4, kGeocentric);
    EXPECT_EQ(p.crs_id, 4);
    EXPECT_EQ(p.x, 6.0);
    EXPECT_EQ(p.y, 15.0);
    EXPECT_EQ(p.z, 105.0);
    EXPECT_EQ(p.crs_name, "a name the route never copies");

    // Stops early at the wanted datum.
    position_item q("", 1, kGeocentric, {5, 5, 5});
    // Only a runs, since its result is already in datum 2.
    run_route(route, q, 2, kGeocentric);
    EXPECT_EQ(q.crs_id, 2);
    EXPECT_EQ(q.x, 6.0);

    // Reversed: a route from 4 to 1 over the same operations.
    datum_transformation back(4, 1);
    // Filed in the order of travel. Each operation is now entered at its target and so runs
    // backward, taking p from (6, 15, 105) to (5, 5, 5).
    back.add(&c);
    back.add(&b);
    back.add(&a);
    run_route(back, p, 1, kGeocentric);
    EXPECT_EQ(p.crs_id, 1);
    EXPECT_EQ(p.x, 5.0);
    EXPECT_EQ(p.z, 5.0);

    // A wanted datum the route never reaches: the last step's result.
    position_item r("", 1, kGeocentric, {0, 0, 0});
    // An unreachable datum raises no error, so a caller must compare crs_id with the one it asked
    // for.
    run_route(route, r, 9, kGeocentric);
    EXPECT_EQ(r.crs_id, 4);
}

TEST_F(RouteTest, RunFrom)
{
    // No starting datum is passed; the point is taken to be in the route's own first datum, 1.
    const position_item p = route.run_from({5, 5, 5}, kGeocentric, 4, kGeocentric);
    EXPECT_EQ(p.crs_id, 4);
    EXPECT_EQ(p.z, 105.0);
    EXPECT_TRUE(p.has_value());

    const datum_transformation empty(1, 4);
    // Without an operation there is no last result to return, so run_from throws instead of
    // handing the point back.
    EXPECT_THROW(empty.run_from({5, 5, 5}, kGeocentric, 4, kGeocentric), undefined_result);
}

TEST(Route, StopsAtTheGeographicValueOfTheWantedDatum)
{
    offset_operation shift(4, {1, kGeocentric}, {2, kGeocentric}, {1, 0, 0});
    // Declared from geographic to geocentric, while the route arrives at its geocentric end, so it
    // runs backward and subtracts its offset.
    offset_operation datum(1, {2, kGeographic}, {2, kGeocentric}, {1000, 1000, 1000});
    offset_operation projection(8, {2, kGeographic}, {2, kProjected}, {100, 100, 0});
    datum_transformation route(1, 2);
    route.add(&shift);
    route.add(&datum);
    route.add(&projection);
    position_item p("", 1, kGeocentric, {1001, 1000, 1000});
    // Projected is asked for, yet the run ends at the first geographic value in datum 2 and the
    // projection is never computed. Within a datum, changing the kind is the work of a
    // datum_conversion.
    run_route(route, p, 2, kProjected);
    EXPECT_EQ(p.kind, kGeographic);
    EXPECT_EQ(p.crs_id, 2);
    EXPECT_EQ(p.x, 2.0); // 1001 + 1 - 1000
    EXPECT_EQ(projection.computed, 0);
}

TEST(RouteCache, AddAndFind)
{
    offset_operation a(4, {1, kGeocentric}, {2, kGeocentric}, {});
    datum_transformation one_two(1, 2);
    one_two.add(&a);
    route_cache cache;
    EXPECT_EQ(cache.find(-1, 2), nullptr);
    // A route filed under a negative datum id is dropped, and looking one up finds nothing.
    cache.add(-1, one_two);
    EXPECT_TRUE(cache.routes.empty());
    cache.add(1, one_two);
    // Routes from the same start are kept side by side and told apart by their end datum.
    cache.add(1, datum_transformation(1, 3));
    ASSERT_NE(cache.find(1, 2), nullptr);
    EXPECT_EQ(cache.find(1, 2)->operations, one_two.operations);
    EXPECT_EQ(cache.find(1, 3)->end_datum, 3);
    EXPECT_EQ(cache.find(1, 4), nullptr);
    // A route is found only in the direction it was filed in; the way back from 2 to 1 would need
    // a route of its own.
    EXPECT_EQ(cache.find(2, 1), nullptr);
    EXPECT_EQ(cache.find(1, -1), nullptr);
    // The copy has its own routes, so clearing the cache does not empty it. The operations behind
    // them are still shared pointers to a.
    const route_cache copy(cache);
    cache.clear();
    EXPECT_TRUE(cache.routes.empty());
    ASSERT_NE(copy.find(1, 2), nullptr);
    EXPECT_EQ(copy.find(1, 2)->size(), 1u);
}

} // namespace Vyk::geo2::operation_sequence_tests
