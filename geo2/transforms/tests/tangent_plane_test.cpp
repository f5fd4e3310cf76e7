// Tangent plane: the chain against PROJ's cart and topocentric steps, the
// origin, the height above it, the subtracted false easting, the constant
// queries, the reverse, clones and inverses, and rebuilding on a change.
#include "geo2/transforms/projections/tangent_plane.h"

#include "geo2/operations/tests/allocation_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace Vyk::geo2::tangent_plane_tests {

// Tests the tangent plane, which chains several steps to turn longitude, latitude and height into
// local coordinates around an origin on the ellipsoid. The reverse object owns a chain with the
// steps in opposite order. Scale and rotation act on the whole plane, so convergence and line
// scale are constants, and heights are scaled together with the horizontal axes. A notified change
// of the origin must rebuild the chain, or points would still refer to the old place.
constexpr double kTpDegree = std::numbers::pi / 180.0;

tangent_plane Site(projection_pair false_origin = {0.0, 0.0}, double scale = 1.0, double rotation = 0.0)
{
    // The origin height of 40 m stands between scale and rotation in the constructor and is fixed
    // here, so tests add it to the height they want above the plane.
    return {datum_ellipsoid::wgs_84(), {5.0 * kTpDegree, 52.0 * kTpDegree}, false_origin, scale, 40.0, rotation};
}

// One tolerance serves the three axes, so this suits grid points in metres. Round trips to radians
// are compared axis by axis instead.
void ExpectPoint(const point3& actual, const point3& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Expected: cct +proj=pipeline +step +proj=cart +ellps=WGS84 +step
// +proj=topocentric +ellps=WGS84 +lon_0=5 +lat_0=52 +h_0=40.
TEST(TangentPlane, AgreesWithTopocentric)
{
    tangent_plane plane = Site();
    const point3 p{5.01 * kTpDegree, 52.01 * kTpDegree, 100.0};
    // The point is 60 m higher than the origin but about 1308 m away. The ellipsoid falls away
    // from the plane by roughly 1308^2 / (2 * 6.38e6) = 0.134 m over that distance, which leaves
    // 59.866.
    ExpectPoint(plane.apply(p), {686.637859, 1112.739149, 59.866009}, 1e-6);
    reverse_tangent_plane back(plane);
    const point3 returned = back.apply(plane.apply(p));
    EXPECT_NEAR(returned.x, p.x, 1e-12);
    EXPECT_NEAR(returned.y, p.y, 1e-12);
    EXPECT_NEAR(returned.z, p.z, 1e-4);
}

TEST(TangentPlane, OriginHeightAndFalseEasting)
{
    struct plane_case
    {
        const char* label;
        double false_easting;
        double scale;
        // Metres above the origin, added to its height of 40 before the point is projected.
        double height_above;
        point3 expected;
    };
    // At scale 0.5 a height of 100 becomes 50, so z is scaled too. The false easting is subtracted
    // before scaling: (0 - 1000) * 2 = -2000.
    const plane_case cases[] = {
        {"origin", 0.0, 1.0, 0.0, {0.0, 0.0, 0.0}},
        {"above the origin", 0.0, 1.0, 100.0, {0.0, 0.0, 100.0}},
        {"above the origin at scale 0.5", 0.0, 0.5, 100.0, {0.0, 0.0, 50.0}},
        {"false easting subtracted", 1000.0, 1.0, 0.0, {-1000.0, 0.0, 0.0}},
        {"false easting subtracted at scale 2", 1000.0, 2.0, 0.0, {-2000.0, 0.0, 0.0}},
    };
    for (const plane_case& c : cases) {
        SCOPED_TRACE(c.label);
        tangent_plane plane = Site({c.false_easting, 0.0}, c.scale);
        ExpectPoint(plane.apply({5.0 * kTpDegree, 52.0 * kTpDegree, 40.0 + c.height_above}), c.expected, 1e-6);
    }
}

TEST(TangentPlane, RotationAndConstantQueries)
{
    const double alpha = 30.0 * kTpDegree;
    tangent_plane turned = Site({0.0, 0.0}, 2.0, alpha);
    tangent_plane plain = Site({0.0, 0.0}, 1.0, 0.0);
    const point3 p{5.01 * kTpDegree, 52.01 * kTpDegree, 100.0};
    const point3 enu = plain.apply(p);
    const point3 grid = turned.apply(p);
    // Expected values come from the unrotated plane at scale 1, turned by alpha and then doubled.
    // For this point that gives about (76.55, 2613.96). The z axis is the axis of rotation, so z
    // is only doubled.
    EXPECT_NEAR(grid.x, 2.0 * (enu.x * std::cos(alpha) - enu.y * std::sin(alpha)), 1e-6);
    EXPECT_NEAR(grid.y, 2.0 * (enu.x * std::sin(alpha) + enu.y * std::cos(alpha)), 1e-6);
    EXPECT_NEAR(grid.z, 2.0 * enu.z, 1e-6);

    reverse_tangent_plane back(turned);
    for (map_projection* m : {static_cast<map_projection*>(&turned), static_cast<map_projection*>(&back)}) {
        EXPECT_EQ(m->grid_convergence(p), alpha);
        // A longitude of -100 rad is no sensible position; the answer is still alpha, because the
        // query does not depend on the point.
        EXPECT_EQ(m->grid_convergence({-100.0, 3.0, 0.0}), alpha);
        EXPECT_EQ(m->arc_to_chord(p, {0.0, 0.0, 0.0}), alpha);
        EXPECT_EQ(m->line_scale(p, {1.0, 1.0, 0.0}), 2.0);
    }
}

TEST(TangentPlane, ReverseClonesAndInverses)
{
    // False origin, scale and rotation are given values that all have an effect, so a step lost in
    // cloning or inverting would change the result.
    tangent_plane plane = Site({150.0, -20.0}, 0.9996, 0.1);
    reverse_tangent_plane back(plane);
    // The origin comes back from (0, 0, 0) without a false origin.
    reverse_tangent_plane plain_back(Site());
    const point3 origin = plain_back.apply({0.0, 0.0, 0.0});
    EXPECT_NEAR(origin.x, 5.0 * kTpDegree, 1e-12);
    EXPECT_NEAR(origin.y, 52.0 * kTpDegree, 1e-12);
    EXPECT_NEAR(origin.z, 40.0, 1e-4);

    const point3 grid{-250.0, 900.0, 12.0};
    const std::unique_ptr<transform> twin = back.clone();
    EXPECT_EQ(twin->type(), typeid(reverse_tangent_plane));
    const point3 a = back.apply(grid);
    const point3 b = twin->apply(grid);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    const std::unique_ptr<transform> forward = back.inverse();
    EXPECT_EQ(forward->type(), typeid(tangent_plane));
    // The forward made from the reverse must reproduce the grid point, which ties the two chains
    // together.
    ExpectPoint(forward->apply(a), grid, 1e-6);
    // The clone's chain is its own: the reverse's members in reverse order.
    const auto& twin_chain = static_cast<const reverse_tangent_plane&>(*twin).chain();
    // A fatal check, so that the accesses to step 5 below are reached only if the step exists.
    ASSERT_EQ(twin_chain.size(), 6u);
    // Different addresses show that the clone does not share its steps with the original.
    EXPECT_NE(&twin_chain.at(0), &back.chain().at(0));
    // The last reverse step mirrors the first forward one: gtoc with code 9602 becomes ctog with
    // -9602.
    EXPECT_EQ(twin_chain.at(5).tag(), make_tag("ctog"));
    EXPECT_EQ(twin_chain.at(5).epsg_code(), -9602);
    EXPECT_EQ(plane.chain().at(0).tag(), make_tag("gtoc"));
    EXPECT_EQ(plane.chain().at(0).epsg_code(), 9602);
    EXPECT_EQ(plane.chain().at(1).tag(), make_tag("affp"));
    EXPECT_EQ(plane.chain().tag(), make_tag("comb"));
}

TEST(TangentPlane, ChangeWithNotifyRebuildsTheChain)
{
    tangent_plane moved = Site();
    reverse_tangent_plane moved_back(Site());
    moved.set_origin({5.0 * kTpDegree, 40.0 * kTpDegree}, true);
    moved_back.set_origin({5.0 * kTpDegree, 40.0 * kTpDegree}, true);
    tangent_plane fresh(datum_ellipsoid::wgs_84(), {5.0 * kTpDegree, 40.0 * kTpDegree}, {0.0, 0.0}, 1.0, 40.0, 0.0);
    // Still six steps, so a rebuild replaces the old chain and does not append to it.
    EXPECT_EQ(moved.chain().size(), 6u);
    EXPECT_EQ(moved_back.chain().size(), 6u);
    EXPECT_EQ(moved.origin_geocentric().z, fresh.origin_geocentric().z);
    const point3 p{5.01 * kTpDegree, 40.01 * kTpDegree, 10.0};
    const point3 grid = moved.apply(p);
    const point3 expected = fresh.apply(p);
    EXPECT_EQ(grid.x, expected.x);
    EXPECT_EQ(grid.y, expected.y);
    EXPECT_EQ(grid.z, expected.z);
    const point3 returned = moved_back.apply(grid);
    EXPECT_NEAR(returned.y, p.y, 1e-12);
    // The origin height is relevant too; the false origin is not.
    moved.set_vertical_offset(10.0, true);
    // A point at height 10 now lies in the plane. With the earlier origin height of 40 the result
    // would be -30.
    EXPECT_NEAR(moved.apply({5.0 * kTpDegree, 40.0 * kTpDegree, 10.0}).z, 0.0, 1e-6);
    EXPECT_FALSE(moved.is_relevant(projection_parameter_id_t::false_easting));
}

TEST(TangentPlane, FamilyRowAndNoAllocation)
{
    tangent_plane plane = Site();
    reverse_tangent_plane back(plane);
    EXPECT_EQ(plane.method_name(), "Tangent Plane");
    EXPECT_EQ(back.method_name(), "Tangent Plane");
    EXPECT_EQ(plane.epsg_code(), 9995);
    EXPECT_EQ(back.epsg_code(), -9995);
    EXPECT_EQ(plane.tag(), make_tag("ftan"));
    EXPECT_EQ(back.tag(), make_tag("rtan"));
    EXPECT_TRUE(plane.is_conformal());
    EXPECT_TRUE(plane.is_set(projection_parameter_id_t::scale_factor));
    EXPECT_TRUE(plane.is_set(projection_parameter_id_t::vertical_offset));
    EXPECT_TRUE(plane.is_set(projection_parameter_id_t::rectified_grid_angle));
    // A default-constructed plane already has its full chain.
    EXPECT_EQ(tangent_plane().chain().size(), 6u);
    EXPECT_EQ(reverse_tangent_plane().chain().at(0).tag(), make_tag("affp"));

    long seen = 0;
    double sum = 0.0;
    {
        test_allocations::allocation_window window;
        for (int i = 0; i < 100; ++i)
            sum += back.apply(plane.apply({(5.0 + 0.001 * i) * kTpDegree, 52.0 * kTpDegree, 1.0 * i})).z;
        // The sum built in the loop is checked after the window has closed, so only the projection
        // work is counted.
        seen = window.count();
    }
    EXPECT_EQ(seen, 0);
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace Vyk::geo2::tangent_plane_tests
