// The coordinate transform over its manager list: configuration, the road of
// a point through a Helmert shift and UTM against PROJ, and the failures it
// turns into (0, 0, 0).
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/tests/network_fixtures.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/geo_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace Vyk::geo2 {
namespace {

constexpr std::uint16_t kCtGeographicDegrees = 0x8212;
constexpr std::uint16_t kCtGrid = 0x802C;

// Compares exactly, without a tolerance, because a failed transformation gives literal zeros
// rather than a small result.
void ct_expect_zero(const point3& p)
{
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
}

// Takes two tolerances because x and y may be degrees while z is a length: 1e-9 degrees is about
// 0.1 mm on the ground. A tolerance of 0.0 demands equal values.
void ct_expect_point(const point3& actual, const point3& expected, double xy_tolerance, double z_tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, xy_tolerance);
    EXPECT_NEAR(actual.y, expected.y, xy_tolerance);
    EXPECT_NEAR(actual.z, expected.z, z_tolerance);
}

// The list is local and gone when the function returns, so the transform has to work on managers
// of its own. No endpoints are set yet; the caller has to choose them before transforming.
coordinate_transform ct_attached(const coordinate_manager& manager)
{
    coordinate_transform t;
    transform_manager list;
    list.add(manager);
    t.attach(list);
    return t;
}

TEST(CoordinateTransform, NewTransformIsInvalidAndIdentityPassesPoints)
{
    // Without a manager or endpoints both directions give (0, 0, 0), and setting endpoints fails
    // as there is nothing to resolve them. The identity needs no manager, so it alone makes this
    // transform valid.
    coordinate_transform t;
    EXPECT_FALSE(t.is_valid());
    EXPECT_EQ(t.active_manager_index(), -1);
    ct_expect_zero(t.transform({1.0, 2.0, 3.0}));
    ct_expect_zero(t.transform_checked({1.0, 2.0, 3.0}));
    EXPECT_FALSE(t.set_endpoints("", kCtGeographicDegrees, "", kCtGrid));

    EXPECT_TRUE(t.set_identity());
    EXPECT_TRUE(t.is_valid());
    EXPECT_TRUE(t.is_identity());
    ct_expect_point(t.transform({1.0, 2.0, 3.0}), {1.0, 2.0, 3.0}, 0.0, 0.0);
    ct_expect_point(t.apply({4.0, 5.0, 6.0}), {4.0, 5.0, 6.0}, 0.0, 0.0);
    EXPECT_EQ(t.tag(), make_tag("ctrf"));
}

TEST(CoordinateTransform, AttachingAnEmptyListLeavesNoActiveManager)
{
    // With nothing in the list there is no manager to select or copy, and the selecting calls
    // answer -1 instead of failing harder.
    coordinate_transform t;
    t.attach(transform_manager());
    EXPECT_EQ(t.active_manager_index(), -1);
    EXPECT_EQ(t.active(), nullptr);
    EXPECT_EQ(t.select_first(), -1);
    EXPECT_EQ(t.select_copy_of_first(), -1);
}

TEST(CoordinateTransform, ManagerListIndices)
{
    transform_manager list;
    // An empty list does not count as resolved.
    EXPECT_FALSE(list.all_resolved());
    EXPECT_EQ(list.add(network_fixtures::utm31_manager()), 0);
    EXPECT_EQ(list.add(coordinate_manager()), 1);
    EXPECT_NE(list.at(1), nullptr);
    // The count is 2, so this asks for the index just past the end, which gives a null pointer
    // just as -1 does.
    EXPECT_EQ(list.at(list.count()), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.at_const(2), nullptr);
    // Appending a list to itself leaves it as it was: the count stays 2 and does not become 4.
    list.append(list);
    EXPECT_EQ(list.count(), 2);

    coordinate_transform t;
    t.attach(list);
    // Attaching makes the last manager active, here the empty one at 1. The copy of the first is
    // put behind the two existing managers, becomes active at index 2 and has its operations
    // built.
    EXPECT_EQ(t.active_manager_index(), 1);
    EXPECT_EQ(t.select(0), 0);
    EXPECT_EQ(t.select(5), -1);
    EXPECT_EQ(t.select_last(), 1);
    EXPECT_EQ(t.select_copy_of_first(), 2);
    EXPECT_EQ(t.active()->geographic_crs_name(), "WGS 84");
    EXPECT_TRUE(t.active()->has_operations());
}

TEST(CoordinateTransform, InverseOfGridToGeographicSwapsTheKinds)
{
    coordinate_transform t = ct_attached(network_fixtures::utm31_manager());
    ASSERT_TRUE(t.set_grid_to_geographic());
    EXPECT_EQ(t.source_kind(), kCtGrid);
    EXPECT_EQ(t.target_kind(), kCtGeographicDegrees);
    // The inverse is a transform of its own that runs the same pair the other way, so source and
    // target kinds change places while t keeps its direction.
    const auto inverse = t.inverse();
    EXPECT_EQ(inverse->source_kind(), kCtGeographicDegrees);
    EXPECT_EQ(inverse->target_kind(), kCtGrid);

    // The inverse carries the grid point back.
    const point3 grid{563977.227, 6095251.618, 3.218};
    // The result is in degrees, the kind the inverse expects as its source. Out and back, the
    // point must return to within a micrometre.
    const point3 geographic = t.transform(grid);
    ct_expect_point(inverse->apply(geographic), grid, 1e-6, 1e-6);
}

TEST(CoordinateTransform, ByNamesWithEqualEndsReturnsTheInputUnbuilt)
{
    coordinate_transform t;
    // A manager without datums has nothing to build, so no operation could carry a point.
    t.attach_manager(coordinate_manager());
    ASSERT_NE(t.active(), nullptr);
    EXPECT_FALSE(t.active()->has_operations());
    const point3 p{1.0, 2.0, 3.0};
    // Equal names and kinds return the point before any name is looked up: "Any" is not a datum of
    // this manager. As soon as the names differ, the lookup matters and the result is (0, 0, 0).
    ct_expect_point(t.transform_by_names(p, "Any", 0x1212, "Any", 0x1212), p, 0.0, 0.0);
    ct_expect_point(t.transform_by_ids(p, 0, 0x1212, 0, 0x1212), p, 0.0, 0.0);
    ct_expect_zero(t.transform_by_names(p, "Any", 0x1212, "Other", 0x1212));
    EXPECT_FALSE(coordinate_transform().is_valid());
    // The shortcut for equal ends still needs an active manager; without one even this pair fails.
    ct_expect_zero(coordinate_transform().transform_by_names(p, "Any", 0x1212, "Any", 0x1212));
}

TEST(CoordinateTransform, EmptyNamesMeanWgs84AndTheOwnGeographicCrs)
{
    // WGS 72 is added as current and so becomes the manager's own geographic CRS, which keeps it
    // apart from WGS 84. On a WGS 84 manager both empty names would mean the same datum and the
    // test could not tell the two rules apart.
    coordinate_manager manager;
    manager.add_current_geodetic_datum(network_fixtures::wgs72_datum());
    manager.add_geodetic_datum(make_wgs84_datum());
    const transformation_matrix helmert = network_fixtures::wgs72_to_wgs84();
    manager.add_transformation("WGS 72", "WGS 84", &helmert);
    coordinate_transform t = ct_attached(manager);

    // An empty source name stands for WGS 84 and an empty target name for the own CRS. The reverse
    // pair is set in the same call as the mirror of the forward pair, names and unit words
    // included.
    ASSERT_TRUE(t.set_endpoints("", kCtGeographicDegrees, "", kCtGrid));
    EXPECT_EQ(t.forward().source.crs_name, "WGS 84");
    EXPECT_EQ(t.forward().target.crs_name, "WGS 72");
    EXPECT_EQ(t.forward().source.crs_id, t.active()->crs_id_by_name("WGS 84"));
    EXPECT_EQ(t.forward().target.crs_id, t.active()->crs_id_by_name("WGS 72"));
    EXPECT_EQ(t.reverse().source.crs_name, "WGS 72");
    EXPECT_EQ(t.reverse().source_units, t.forward().target_units);
    EXPECT_EQ(t.wgs84_name(), "WGS 84");
    EXPECT_EQ(t.own_crs_name(), "WGS 72");
}

// Reference: PROJ 9.1 cct, +proj=pipeline +step +proj=unitconvert +xy_in=deg
// +xy_out=rad +step +proj=cart +a=6378135 +rf=298.26 +step +proj=helmert
// +z=4.5 +rz=0.554 +s=0.219 +convention=position_vector +step +inv
// +proj=cart +ellps=WGS84 [+step +proj=utm +zone=31 +ellps=WGS84].
TEST(CoordinateTransform, Wgs72ToWgs84Utm31AgreesWithProj)
{
    coordinate_transform t = ct_attached(network_fixtures::utm31_manager());
    // Longitude comes first: 4 degrees east, 55 degrees north, at height 0.
    const point3 start{4.0, 55.0, 0.0};

    ASSERT_TRUE(t.set_endpoints("WGS 72", kCtGeographicDegrees, "", kCtGrid));
    const point3 grid = t.transform(start);
    ct_expect_point(grid, {563977.227, 6095251.618, 3.218}, 1e-3, 1e-3);
    // transform_checked runs the endpoints backwards, from target to source, so the grid point
    // returns to the starting longitude and latitude.
    ct_expect_point(t.transform_checked(grid), start, 1e-9, 1e-3);

    ASSERT_TRUE(t.set_endpoints("WGS 72", kCtGeographicDegrees, "WGS 84", kCtGeographicDegrees));
    ct_expect_point(t.transform(start), {4.0001538889, 55.0000248847, 3.2178}, 1e-9, 1e-3);

    // The same through the preset and both shortcuts of the manager.
    ASSERT_TRUE(t.set_wgs84_to_grid());
    // The WGS 84 position that the step above checked. Going from here to the grid must give the
    // same grid point as the direct way from WGS 72, since the manager's own datum is WGS 84.
    const point3 wgs84{4.0001538889, 55.0000248847, 3.2178};
    ct_expect_point(t.transform(wgs84), grid, 1e-3, 1e-3);
    ct_expect_point(t.transform_by_names(start, "WGS 72", kCtGeographicDegrees, "WGS 84", kCtGrid), grid, 1e-3, 1e-3);
    // In this manager WGS 84 has index 0 and WGS 72 index 1.
    ct_expect_point(t.transform_by_ids(start, 1, kCtGeographicDegrees, 0, kCtGrid), grid, 1e-3, 1e-3);

    double x = start.x;
    double y = start.y;
    // The preset above replaced the endpoints, so the pair from WGS 72 has to be set again.
    // transform_2d writes its result back into x and y and takes no height; the result agrees with
    // a start height of 0.
    ASSERT_TRUE(t.set_endpoints("WGS 72", kCtGeographicDegrees, "", kCtGrid));
    t.transform_2d(x, y);
    EXPECT_NEAR(x, 563977.227, 1e-3);
    EXPECT_NEAR(y, 6095251.618, 1e-3);
}

// A fixed offset of 1.5 m on WGS 84 (H = h - 1.5): the heights asked as
// gravity-related go through the vertical datum operation inside the CRS.
TEST(CoordinateTransform, GravityRelatedHeightsThroughAFixedOffset)
{
    coordinate_manager manager = network_fixtures::utm31_manager();
    ASSERT_NE(manager.add_vertical_offset_model("WGS 84", 1.5), nullptr);
    manager.build_operations();
    coordinate_transform t = ct_attached(manager);
    const point3 wgs84{4.0001538889, 55.0000248847, 3.2178};

    ASSERT_TRUE(t.set_wgs84_to_geographic_height());
    ct_expect_point(t.transform(wgs84), {wgs84.x, wgs84.y, wgs84.z - 1.5}, 1e-12, 1e-9);
    // Going back adds the offset again: 1.7178 + 1.5 = 3.2178.
    ct_expect_point(t.transform_checked({wgs84.x, wgs84.y, 1.7178}), wgs84, 1e-12, 1e-9);

    ASSERT_TRUE(t.set_endpoints("WGS 72", kCtGeographicDegrees, "", kCtGrid));
    // Both steps show in the height: the datum shift raises 0 to 3.218, and the offset lowers that
    // to 1.718. Without an offset model the same endpoints give 3.218.
    ct_expect_point(t.transform({4.0, 55.0, 0.0}), {563977.227, 6095251.618, 3.218 - 1.5}, 1e-3, 1e-3);
}

TEST(CoordinateTransform, CloneAndCopyTransformThroughTheirOwnManagers)
{
    // Held by pointer so that the original can be destroyed before its clone is used. The expected
    // point is computed first; a clone that still leaned on the original's manager would fail
    // after the reset.
    auto t = std::make_unique<coordinate_transform>(ct_attached(network_fixtures::utm31_manager()));
    ASSERT_TRUE(t->set_endpoints("WGS 72", kCtGeographicDegrees, "", kCtGrid));
    const auto copy = t->clone();
    const point3 expected = t->transform({4.0, 55.0, 0.0});
    t.reset();
    ct_expect_point(copy->apply({4.0, 55.0, 0.0}), expected, 1e-9, 1e-9);
}

// A point that did not reach the target CRS or kind is not the target's:
// (0, 0, 0), while the manager itself keeps the point in its own CRS. Two
// datums no route joins are no valid pair at all, by names or by ids.
TEST(CoordinateTransform, ResultsOutsideTheTargetAreFailures)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    manager.add_geodetic_datum(network_fixtures::datum_named("Island"));
    coordinate_transform t = ct_attached(manager);
    const point3 p{4.0, 55.0, 10.0};

    // The two rows fail at different stages. No route leads to "Island", so the endpoints are
    // refused at once; the grid row has a valid pair, and only the result shows that the grid was
    // not reached.
    struct {
        const char* what;
        const char* target;
        std::uint16_t kind;
        bool valid;
    } const cases[] = {
        {"a datum no route reaches", "Island", kCtGeographicDegrees, false},
        {"grid coordinates of a CRS without projection", "WGS 84", kCtGrid, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The index is looked up so that the calls by id test the same target as the calls by
        // name.
        const std::int32_t target = t.active()->crs_id_by_name(c.target);
        EXPECT_EQ(t.set_endpoints("WGS 84", kCtGeographicDegrees, c.target, c.kind), c.valid);
        EXPECT_EQ(t.is_valid(), c.valid);
        ct_expect_zero(t.transform(p));
        ct_expect_zero(t.transform_checked(p));
        EXPECT_EQ(t.set_endpoints_by_id(0, kCtGeographicDegrees, target, c.kind), c.valid);
        ct_expect_zero(t.transform(p));
        ct_expect_zero(t.transform_by_names(p, "WGS 84", kCtGeographicDegrees, c.target, c.kind));
        ct_expect_zero(t.transform_by_ids(p, 0, kCtGeographicDegrees, target, c.kind));
        // The manager's own answer still holds a value.
        t.active()->set_input_by_name(p, "WGS 84", kCtGeographicDegrees);
        t.active()->get_output_by_name(c.target, c.kind);
        EXPECT_TRUE(t.active()->output_position.has_value());
    }
    endpoint_pair pair;
    EXPECT_FALSE(t.active()->prepare_route("Island", kCtGeographicDegrees, "WGS 84", kCtGeographicDegrees, pair));
    // A refused pair is left with -1 in both ids, so it cannot be taken for a usable one.
    EXPECT_EQ(pair.source.crs_id, -1);
    EXPECT_EQ(pair.target.crs_id, -1);
    EXPECT_FALSE(t.active()->set_endpoints_by_index(1, kCtGeographicDegrees, 0, kCtGeographicDegrees, pair));
    // Within one datum no route is needed, so even the unjoined "Island" can go from one kind to
    // another.
    EXPECT_TRUE(t.active()->prepare_route("Island", kCtGeographicDegrees, "Island", 0x8001, pair));
    ASSERT_TRUE(t.set_endpoints("WGS 84", kCtGeographicDegrees, "WGS 84", 0x8001));
    // The bound lies far above the input x of 4, so neither a point passed through unchanged nor
    // the zero of a failure can meet it.
    EXPECT_GT(t.transform(p).x, 3.0e6);
}

// With the own datum joined to no WGS 84, every preset towards WGS 84 is
// refused rather than set to give (0, 0, 0); those within the CRS stay.
TEST(CoordinateTransform, PresetsTowardsAnUnjoinedWgs84AreRefused)
{
    // Both datums are present but no transformation joins them. The names resolve, as the two
    // ASSERTs on them show, so the refusals below come from the missing route.
    coordinate_manager manager;
    manager.add_current_geodetic_datum(network_fixtures::wgs72_datum());
    manager.set_utm_projection(31, true);
    manager.add_geodetic_datum(make_wgs84_datum());
    manager.build_operations();
    coordinate_transform t = ct_attached(manager);
    ASSERT_EQ(t.wgs84_name(), "WGS 84");
    ASSERT_EQ(t.own_crs_name(), "WGS 72");
    EXPECT_FALSE(t.set_wgs84_to_grid());
    EXPECT_FALSE(t.set_grid_to_wgs84());
    EXPECT_FALSE(t.set_wgs84_to_geographic_height());
    EXPECT_FALSE(t.set_geographic_height_to_wgs84());
    EXPECT_FALSE(t.set_endpoints("", kCtGeographicDegrees, "", kCtGeographicDegrees));
    EXPECT_FALSE(t.set_endpoints_to_own_crs(kCtGeographicDegrees, kCtGrid, 1));
    EXPECT_FALSE(t.set_endpoints_from_own_crs(kCtGeographicDegrees, kCtGrid, 1));
    // The first index past the end. Source and target are equal here, but being equal does not
    // help a pair by id whose datum does not exist.
    const auto beyond = static_cast<std::int32_t>(t.active()->geodetic_datums.size());
    EXPECT_FALSE(t.set_endpoints_by_id(beyond, kCtGeographicDegrees, beyond, kCtGeographicDegrees));
    ct_expect_zero(t.transform({4.0, 55.0, 0.0}));
    // These three presets stay on WGS 72 and use just its projection and ellipsoid, so the missing
    // route does not touch them.
    EXPECT_TRUE(t.set_geographic_to_grid());
    EXPECT_TRUE(t.set_grid_to_geographic());
    EXPECT_TRUE(t.set_geographic_to_geocentric());
}

// A transformation whose operation cannot be made, as one whose operations
// cannot be joined: the manager's build throws.
class unbuildable_matrix : public transformation_matrix
{
public:
    using transformation_matrix::transformation_matrix;
    // Throws when the operation is made, not when the transformation is constructed or added, so a
    // manager can hold it without trouble until it is built.
    std::unique_ptr<operation> create_operation() override { throw invalid_sequence(nullptr, nullptr); }
    // The override keeps the type. The inherited clone would know nothing of this class, and a
    // copy that turned into a plain transformation_matrix would build without throwing.
    std::unique_ptr<transformation> clone() const override { return std::make_unique<unbuildable_matrix>(*this); }
};

coordinate_manager unbuildable_manager()
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    manager.add_geodetic_datum(network_fixtures::wgs72_datum());
    const unbuildable_matrix broken(0.0, 0.0, 4.5, unit_of_measure::meter());
    manager.add_transformation("WGS 72", "WGS 84", &broken);
    return manager;
}

TEST(CoordinateTransform, ManagerWhoseBuildFailsAttachesWithoutException)
{
    {
        // First makes certain that the build really throws; otherwise the checks for no exception
        // below would pass without testing anything. The probe has its own scope, as the later
        // steps use new managers.
        coordinate_manager probe = unbuildable_manager();
        ASSERT_THROW(probe.build_operations(), geo_error);
    }
    coordinate_transform t;
    EXPECT_NO_THROW(t.attach_manager(unbuildable_manager()));
    ASSERT_NE(t.active(), nullptr);
    // The manager is attached and active all the same, just without operations. Endpoints are then
    // refused, even those within the single datum 0.
    EXPECT_FALSE(t.active()->has_operations());
    EXPECT_FALSE(t.set_endpoints("", kCtGeographicDegrees, "", kCtGeographicDegrees));
    EXPECT_FALSE(t.set_endpoints_by_id(0, kCtGeographicDegrees, 0, 0x8001));
    ct_expect_zero(t.transform({4.0, 55.0, 0.0}));

    transform_manager list;
    EXPECT_NO_THROW(list.add(unbuildable_manager()));
    // build_all reports the failure by its result instead of letting the exception out. Copying,
    // cloning and selecting a copy have to hold to the same rule.
    EXPECT_FALSE(list.build_all());
    EXPECT_NO_THROW(t.attach(list));
    EXPECT_NO_THROW(coordinate_transform{t});
    EXPECT_NO_THROW(t.clone());
    EXPECT_NO_THROW(t.select_copy_of_first());
}

TEST(CoordinateTransform, UnitWordsOfGeographicAndGridEndpoints)
{
    // The unit words follow the kinds of the endpoints with the low byte cleared: 0x8212 gives
    // 0x8200 and 0x802C gives 0x8000. Before any endpoints are set the geographic word is 0.
    coordinate_transform t = ct_attached(network_fixtures::utm31_manager());
    EXPECT_EQ(t.geographic_units(), 0);
    ASSERT_TRUE(t.set_endpoints("WGS 72", kCtGeographicDegrees, "", kCtGrid));
    EXPECT_EQ(t.geographic_units(), 0x8200);
    EXPECT_EQ(t.grid_units(), 0x8000);

    t.set_geographic_units(coordinate_kind::radians, coordinate_kind::metres);
    EXPECT_EQ(t.forward().source_units, 0);
    EXPECT_EQ(t.geographic_units(), coordinate_kind::radians);
    // The grid is the forward target, so its unit has to reach the source of the reverse pair too.
    // Otherwise the way back would read feet as metres.
    t.set_grid_units(coordinate_kind::international_feet);
    EXPECT_EQ(t.grid_units(), coordinate_kind::international_feet);
    EXPECT_EQ(t.reverse().source_units, coordinate_kind::international_feet);

    // The input is now in radians, hence the factor kDegree. The easting comes out in feet:
    // 563977.227 / 0.3048 is about 1850318.99, and the tolerance of 0.01 ft is about 3 mm.
    const point3 grid = t.transform({4.0 * network_fixtures::kDegree, 55.0 * network_fixtures::kDegree, 0.0});
    EXPECT_NEAR(grid.x, 563977.227 / 0.3048, 1e-2);
}

} // namespace
} // namespace Vyk::geo2
