// Grid convergence and point scale at a position, the cache behind them,
// geodesics on the current datum and the vertical separation of a fixed
// offset model.
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/tests/network_fixtures.h"
#include "geo2/transforms/projections/transverse_mercator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Vyk::geo2 {
namespace {

using network_fixtures::kDegree;

constexpr std::uint16_t kGqDegrees = 0x1212;

// A UTM zone 31N projection that counts its convergence computations.
class counting_utm : public transverse_mercator
{
public:
    counting_utm(const datum_ellipsoid& shape, int* counter)
        : transverse_mercator(shape, {3.0 * kDegree, 0.0}, {500000.0, 0.0}, 0.9996), computed(counter)
    {
    }
    std::unique_ptr<transform> clone() const override { return std::make_unique<counting_utm>(*this); }
    double grid_convergence(const point3& p) override
    {
        ++*computed;
        return transverse_mercator::grid_convergence(p);
    }

    int* computed;
};

TEST(GridQuantities, GeographicCrsHasNoConvergenceAndUnitScale)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    manager.build_operations();
    for (const point3 p : {point3{3.5, 51.5, 0.0}, point3{-120.0, -33.0, 100.0}}) {
        EXPECT_EQ(manager.grid_convergence_at(p, kGqDegrees), 0.0);
        const auto scale = manager.point_scale_at(p, kGqDegrees);
        EXPECT_EQ(scale.first, 1.0);
        EXPECT_EQ(scale.second, 1.0);
    }
    EXPECT_EQ(manager.cached_convergence_value(), 0.0);
}

// Reference: PROJ `proj -V +proj=utm +zone=31 +ellps=WGS84` at 3.5E 51.5N:
// meridian convergence 0.39130796 degrees, point scale 0.99961479.
TEST(GridQuantities, Utm31ConvergenceAndScaleAgreeWithProj)
{
    coordinate_manager manager = network_fixtures::utm31_manager();
    const point3 p{3.5, 51.5, 0.0};
    const double convergence = manager.grid_convergence_at(p, 0x0212);
    EXPECT_NEAR(convergence / kDegree, 0.39130796, 2e-6);
    const auto scale = manager.point_scale_at(p, 0x0212);
    EXPECT_NEAR(scale.first, 0.99961479, 1e-7);
    EXPECT_NEAR(scale.second, 0.99961479, 1e-7);
    EXPECT_NEAR(manager.cached_convergence_value(), convergence, 1e-15);
    // West of the central meridian the sign turns.
    EXPECT_LT(manager.grid_convergence_at({2.5, 51.5, 0.0}, 0x0212), 0.0);
}

TEST(GridQuantities, SamePointComputesOnceAndAMovedPointAgain)
{
    int computed = 0;
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    manager.set_map_projection(std::make_unique<counting_utm>(datum_ellipsoid::wgs_84(), &computed));
    manager.build_operations();

    // Radians: the kind word the cache compares against the input's.
    const std::uint16_t internal = coordinate_kind::geographic_3d;
    const point3 p{3.5 * kDegree, 51.5 * kDegree, 0.0};
    const double first = manager.grid_convergence_at(p, internal);
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(manager.grid_convergence_at(p, internal), first);
    EXPECT_EQ(computed, 1);

    // Within a million position tolerances the cached value serves; at that
    // distance or beyond it is computed again (a hair beyond, so that the
    // rounding of the sum cannot bring the step back inside).
    const double reach = 1e6 * kind_tolerance(internal);
    manager.grid_convergence_at({p.x + 0.5 * reach, p.y, 0.0}, internal);
    EXPECT_EQ(computed, 1);
    manager.grid_convergence_at({p.x + 1.000001 * reach, p.y, 0.0}, internal);
    EXPECT_EQ(computed, 2);
}

// Reference: GeographicLib GeodSolve -i on WGS 84, 40.6N 73.8W to 51.6N 0.5W.
TEST(GridQuantities, GeodesicInverseOnTheCurrentDatum)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    manager.build_operations();
    const auto result = manager.geodesic_inverse({-73.8, 40.6, 0.0}, {-0.5, 51.6, 0.0}, kGqDegrees);
    EXPECT_NEAR(result.distance, 5551759.400319, 1e-6);
    EXPECT_NEAR(result.azimuth / kDegree, 51.198882845580, 1e-9);

    const auto geographic =
        manager.geodesic_inverse_geographic({-73.8 * kDegree, 40.6 * kDegree, 0.0}, {-0.5 * kDegree, 51.6 * kDegree, 0.0});
    EXPECT_NEAR(geographic.distance, result.distance, 1e-9);

    const point3 end = manager.geodesic_direct_from_point({-73.8, 40.6, 0.0}, kGqDegrees, result.distance, result.azimuth);
    EXPECT_NEAR(end.x / kDegree, -0.5, 1e-9);
    EXPECT_NEAR(end.y / kDegree, 51.6, 1e-9);

    // Nearly antipodal (41.32S 174.81E to 40.96N 5.50W): GeodSolve -i -p 9.
    const auto antipodal = manager.geodesic_inverse({174.81, -41.32, 0.0}, {-5.50, 40.96, 0.0}, kGqDegrees);
    EXPECT_NEAR(antipodal.distance, 19959679.267354, 1e-3);
    EXPECT_NEAR(antipodal.azimuth / kDegree, 161.067669986160, 1e-9);
}

TEST(GridQuantities, GeodesicOnTheBuiltInWgs84Datum)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(network_fixtures::wgs72_datum());
    manager.add_geodetic_datum(make_wgs84_datum());
    manager.build_operations();
    const point3 a{-73.8 * kDegree, 40.6 * kDegree, 0.0};
    const point3 b{-0.5 * kDegree, 51.6 * kDegree, 0.0};
    const auto on_wgs84 = manager.geodesic_inverse_on_datum(a, b, -2);
    EXPECT_NEAR(on_wgs84.distance, 5551759.400319, 1e-6);
    // The current datum's smaller ellipsoid gives a shorter line.
    EXPECT_LT(manager.geodesic_inverse_geographic(a, b).distance, on_wgs84.distance - 1.0);
}

TEST(GridQuantities, WithoutDatumsEveryGeodesicIsUndefined)
{
    coordinate_manager manager;
    const point3 a{0.1, 0.2, 0.0};
    const point3 b{0.2, 0.3, 0.0};
    const auto expect_undefined = [](const distance_and_azimuth& r) {
        EXPECT_TRUE(std::isnan(r.distance));
        EXPECT_TRUE(std::isnan(r.azimuth));
    };
    expect_undefined(manager.geodesic_inverse(a, b, 0x0112));
    expect_undefined(manager.geodesic_inverse_geographic(a, b));
    expect_undefined(manager.geodesic_inverse_on_datum(a, b, -2));
    expect_undefined(manager.geodesic_inverse_on_datum(a, b, 0));
    for (const point3 end : {manager.geodesic_direct(a, 1000.0, 0.5),
                             manager.geodesic_direct_from_point(a, 0x0112, 1000.0, 0.5)}) {
        EXPECT_TRUE(std::isnan(end.x));
        EXPECT_TRUE(std::isnan(end.y));
    }
    EXPECT_EQ(manager.grid_convergence_at(a, 0x0112), 0.0);
    EXPECT_EQ(manager.point_scale_at(a, 0x0112).first, 1.0);
}

// A fixed offset model of 1.5 m: the vertical datum operation gives
// H = h - 1.5 forward.
TEST(GridQuantities, VerticalSeparationOfAFixedOffset)
{
    coordinate_manager manager;
    manager.add_current_geodetic_datum(make_wgs84_datum());
    manager.build_operations();
    const point3 p{4.0, 52.0, 10.0};
    EXPECT_EQ(manager.vertical_separation(p, "WGS 84", kGqDegrees, false), 0.0);

    ASSERT_NE(manager.add_vertical_offset_model("WGS 84", 1.5), nullptr);
    manager.build_operations();
    struct {
        const char* what;
        std::uint16_t flags;
        bool reverse;
        double expected;
    } const cases[] = {
        {"ellipsoidal height in", 0x1212, false, 1.5},
        {"gravity-related height in", 0x1222, false, -1.5},
        {"gravity-related height in, reverse", 0x1222, true, 1.5},
        {"ellipsoidal height in, reverse", 0x1212, true, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(manager.vertical_separation(p, "WGS 84", c.flags, c.reverse), c.expected, 1e-12);
    }
    const position_item item("WGS 84", 0, 0x1212, p);
    EXPECT_NEAR(manager.vertical_separation_item(item, false), 1.5, 1e-12);
}

} // namespace
} // namespace Vyk::geo2
