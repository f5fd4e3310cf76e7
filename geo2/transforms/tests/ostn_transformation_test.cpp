// The OSTN grid transformations: the factories' two projections, the
// operation between them and, with constant east and north grids written
// under the OSTN names into a resource folder, a point run forward through
// the projections and the shift.
#include "geo2/transforms/transformation_grid.h"
#include "geo2/transforms/transformation_grid_operation.h"

#include "geo2/grids/tests/geo_settings_fixture.h"
#include "geo2/grids/tests/grid_file_writers.h"
#include "geo2/transforms/projections/projection_operation.h"
#include "geo2/transforms/projections/stereographic.h"
#include "geo2/transforms/projections/transverse_mercator.h"
#include "geo2/transforms/tests/datum_pair_route.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace Vyk::geo2::ostn_tests {

// Degrees times this give radians. The projections take and return radians while the route's calls
// take degrees, so the tests multiply before apply and divide its result before comparing.
constexpr double kOsDegree = std::numbers::pi / 180.0;
constexpr std::int32_t kEtrs89Id = 4258;
constexpr std::int32_t kOsgb36Id = 4277;
// The constant shifts of the test grids, metres.
constexpr float kEastShift = 80.5f;
// Both shifts are exact in binary, so storing them as float loses nothing against the sums formed
// in double below. Their different sizes and signs would expose swapped grids.
constexpr float kNorthShift = -60.25f;

// The pairs are longitude before latitude in radians, then false easting before false northing in
// metres, then the scale on the central meridian. The result is a value, so a test may change the
// ellipsoid of its own copy.
transverse_mercator NationalGrid()
{
    return {datum_ellipsoid::airy_1830(), {-2.0 * kOsDegree, 49.0 * kOsDegree}, {400000.0, -100000.0}, 0.9996012717};
}

// The pointer must not be null, since it is dereferenced before the cast; the callers assert that
// first or rely on a factory result tested elsewhere. A transform that is no projection raises
// std::bad_cast, which fails the test.
const map_projection& AsProjection(const transform* t)
{
    return dynamic_cast<const map_projection&>(*t);
}

TEST(OstnFactories, TwoProjectionsThatDifferOnlyInTheirEllipsoid)
{
    const transverse_mercator bng = NationalGrid();
    struct factory_case
    {
        std::unique_ptr<transformation_grid> grid;
        std::int32_t variant;
        const char* east_file;
        const char* north_file;
    };
    // Both factories start from the same projection, so their rows differ in just the variant and
    // the two file names.
    factory_case cases[] = {
        {make_ostn15_transformation(&bng), 7953, "OSTN15E.BIN", "OSTN15N.BIN"},
        {make_ostn02_transformation(&bng), 7952, "OSTN02E.BIN", "OSTN02N.BIN"},
    };
    for (const factory_case& c : cases) {
        SCOPED_TRACE(c.east_file);
        ASSERT_TRUE(c.grid);
        EXPECT_EQ(c.grid->variant(), c.variant);
        EXPECT_EQ(c.grid->coordinate_kind(), 4116);
        EXPECT_EQ(c.grid->method_name(), "OSTN");
        EXPECT_EQ(c.grid->operation_kind(), 6);
        ASSERT_TRUE(c.grid->held_shift());
        EXPECT_EQ(c.grid->held_shift()->grid_file, c.east_file);
        EXPECT_EQ(c.grid->held_shift()->second_grid_file, c.north_file);
        ASSERT_TRUE(c.grid->source_projection());
        ASSERT_TRUE(c.grid->target_projection());
        const map_projection& source = AsProjection(c.grid->source_projection());
        const map_projection& target = AsProjection(c.grid->target_projection());
        EXPECT_EQ(source.type(), typeid(transverse_mercator));
        EXPECT_EQ(source.ellipsoid().name(), "GRS 1980");
        EXPECT_EQ(target.ellipsoid().name(), "Airy 1830");
        EXPECT_EQ(target.ellipsoid().authority().code(), 7001);
        // Put the source side on Airy: the two are then the same projection.
        std::unique_ptr<transform> moved = source.clone();
        auto& moved_block = dynamic_cast<map_projection&>(*moved);
        // The second argument asks for the change to be announced, so that the projection can
        // renew what it derives from the ellipsoid. The apply calls below depend on that.
        moved_block.set_ellipsoid(target.ellipsoid(), true);
        // The casts pick the comparison of the parameter blocks, whatever else the two projection
        // objects hold.
        EXPECT_TRUE(static_cast<const projection_item&>(moved_block) == static_cast<const projection_item&>(target));
        // And the constants followed the ellipsoid.
        const point3 p{-1.5 * kOsDegree, 52.5 * kOsDegree, 0.0};
        // apply is not a const member while AsProjection returns a const reference, hence the
        // casts.
        const point3 on_grs = const_cast<map_projection&>(source).apply(p);
        const point3 on_airy = moved->apply(p);
        EXPECT_EQ(on_airy.x, const_cast<map_projection&>(target).apply(p).x);
        // The two semi-major axes differ by about 574 m. Over the 3.5 degrees from latitude 49 to
        // 52.5 this moves the northing by tens of metres, far beyond rounding.
        EXPECT_GT(std::fabs(on_airy.y - on_grs.y), 1.0);
    }
    // The given projection is left as it was.
    EXPECT_EQ(bng.ellipsoid().name(), "Airy 1830");
    // A null projection yields an empty pointer, not an exception, so callers have to test the
    // result.
    EXPECT_FALSE(make_ostn15_transformation(nullptr));
    EXPECT_FALSE(make_ostn02_transformation(nullptr));
}

TEST(OstnFactories, NoOperationWithoutBothProjections)
{
    const transverse_mercator bng = NationalGrid();
    // Each half has a shift and one projection and lacks just the other one. make_operation
    // reports this with an empty pointer.
    transformation_grid only_source(7953);
    only_source.set_shift(std::make_unique<shift_ostn15>());
    only_source.set_source_projection(&bng);
    EXPECT_FALSE(only_source.make_operation());
    transformation_grid only_target(7953);
    only_target.set_shift(std::make_unique<shift_ostn15>());
    only_target.set_target_projection(&bng);
    EXPECT_FALSE(only_target.make_operation());
}

// Constant east and north grids under the OSTN15 names in a resource folder.
class ostn_grid_operation : public test::geo_settings_fixture
{
protected:
    void SetUp() override
    {
        test::geo_settings_fixture::SetUp();
        // The names must equal those the OSTN15 factory puts in its shift, or the operation would
        // not find these grids.
        write_file("Shift/OSTN15E.BIN", constant_grid(kEastShift));
        write_file("Shift/OSTN15N.BIN", constant_grid(kNorthShift));
        settings::set_location_path(location_public, path());
        // The folder name has to match the prefix used in the writes above, because the shift
        // holds bare file names.
        settings::set_folder_path(folder_shift, u"Shift");
    }

    // "eednnd": the extent in grid metres, then one value per node, rows
    // north to south.
    static std::string constant_grid(float value)
    {
        // With 24 by 20 nodes at 10 km the grid spans eastings 300000 to 530000 and northings
        // 200000 to 390000. The points of both route tests fall well inside.
        test::grid_lattice lattice;
        lattice.columns = 24;
        lattice.rows = 20;
        lattice.x_min = 300000.0;
        lattice.y_min = 200000.0;
        lattice.x_step = 10000.0;
        lattice.y_step = 10000.0;
        test::byte_writer w;
        w.put(static_cast<float>(lattice.x_min)).put(static_cast<float>(lattice.x_max()));
        w.put(static_cast<float>(lattice.x_step));
        w.put(static_cast<float>(lattice.y_min)).put(static_cast<float>(lattice.y_max()));
        w.put(static_cast<float>(lattice.y_step));
        // With the same value at each node, interpolation gives that value anywhere inside, so the
        // expected results need no knowledge of the cell or the method.
        test::put_cells<float>(lattice, false, true, [&](int, int) { w.put(value); });
        return w.bytes();
    }
};

TEST_F(ostn_grid_operation, OperationRunsBetweenTheTwoProjections)
{
    const transverse_mercator bng = NationalGrid();
    std::unique_ptr<transformation_grid> ostn = make_ostn15_transformation(&bng);
    std::unique_ptr<operation> op = ostn->make_operation();
    ASSERT_TRUE(op);
    EXPECT_EQ(op->kind, 6);
    auto* grid_op = dynamic_cast<transformation_grid_operation*>(op.get());
    ASSERT_TRUE(grid_op);
    ASSERT_TRUE(grid_op->grid_operation());
    // The grid values are metres on the projected plane, so a projection has to run before the
    // shift and another one after it.
    const auto* pre = dynamic_cast<const projection_operation*>(grid_op->pre_operation());
    const auto* post = dynamic_cast<const projection_operation*>(grid_op->post_operation());
    ASSERT_TRUE(pre);
    ASSERT_TRUE(post);
    EXPECT_EQ(AsProjection(pre->forward_projection()).ellipsoid().name(), "GRS 1980");
    EXPECT_EQ(AsProjection(post->forward_projection()).ellipsoid().name(), "Airy 1830");
    EXPECT_FALSE(grid_op->helmert());

    // Forward: the GRS 1980 grid coordinates plus the grid values, then the
    // Airy projection backwards.
    route_support::datum_pair_route route(datum_ellipsoid::grs_1980(), "ETRS89", kEtrs89Id,
                                          datum_ellipsoid::airy_1830(), "OSGB36", kOsgb36Id, std::move(op));
    const point3 start{-1.5, 52.5, 0.0};
    const point3 moved = route.forward_degrees(start);
    // The expected point is built without the operation: project on GRS 1980, add the shifts, then
    // go back through Airy 1830.
    transverse_mercator on_grs = NationalGrid();
    on_grs.set_ellipsoid(datum_ellipsoid::grs_1980(), true);
    const point3 grid = on_grs.apply({start.x * kOsDegree, start.y * kOsDegree, 0.0});
    const std::unique_ptr<transform> airy_back = NationalGrid().inverse();
    const point3 expected = airy_back->apply({grid.x + kEastShift, grid.y + kNorthShift, 0.0});
    // 1e-9 degrees is about 0.1 mm on the ground.
    EXPECT_NEAR(moved.x, expected.x / kOsDegree, 1e-9);
    EXPECT_NEAR(moved.y, expected.y / kOsDegree, 1e-9);
    // And back again.
    const point3 back = route.inverse_degrees(moved);
    EXPECT_NEAR(back.x, start.x, 1e-9);
    EXPECT_NEAR(back.y, start.y, 1e-9);
}

// Any map projection serves as the national grid's.
TEST_F(ostn_grid_operation, OtherProjectionsServeToo)
{
    // The projection is centred on the test point. Its origin maps to the false origin on either
    // ellipsoid, so the expected value below starts from 400000, 300000 without a forward
    // projection.
    const stereographic local(datum_ellipsoid::airy_1830(), {-1.5 * kOsDegree, 52.5 * kOsDegree}, {400000.0, 300000.0},
                              1.0);
    std::unique_ptr<transformation_grid> ostn = make_ostn15_transformation(&local);
    // The source side takes over the type of the given projection as well, not a fixed transverse
    // Mercator.
    EXPECT_EQ(AsProjection(ostn->source_projection()).type(), typeid(stereographic));
    std::unique_ptr<operation> op = ostn->make_operation();
    ASSERT_TRUE(op);
    route_support::datum_pair_route route(datum_ellipsoid::grs_1980(), "ETRS89", kEtrs89Id,
                                          datum_ellipsoid::airy_1830(), "OSGB36", kOsgb36Id, std::move(op));
    const point3 moved = route.forward_degrees({-1.5, 52.5, 0.0});
    const std::unique_ptr<transform> airy_back = local.inverse();
    const point3 expected = airy_back->apply({400000.0 + kEastShift, 300000.0 + kNorthShift, 0.0});
    EXPECT_NEAR(moved.x, expected.x / kOsDegree, 1e-9);
    EXPECT_NEAR(moved.y, expected.y / kOsDegree, 1e-9);
}

} // namespace Vyk::geo2::ostn_tests
