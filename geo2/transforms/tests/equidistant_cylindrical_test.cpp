// Equidistant cylinder on the ellipsoid and on a sphere, and the plate
// carree: the WGS 84 example, which parallel sets the scale, the meridian
// arc from the equator, the longitude wrap, the sphere's radius and scale.
#include "geo2/operations/latitude_functions.h"
#include "geo2/operations/projection_functions.h"
#include "geo2/transforms/projections/equidistant_cylindrical.h"
#include "geo2/transforms/projections/meridian_arc_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace Vyk::geo2::equidistant_tests {

// Radians per degree; the projections take and return angles in radians.
constexpr double kEqcDegree = std::numbers::pi / 180.0;

TEST(EquidistantCylindrical, Wgs84ExampleBothWays)
{
    equidistant_cylindrical p(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    // With the latitude of origin at 0 the scale radius is the semi-major axis, so x is 6378137 *
    // 10 * pi / 180 = 1113194.908. The northing is the meridian arc from the equator to 55
    // degrees.
    const point3 grid = p.apply({10.0 * kEqcDegree, 55.0 * kEqcDegree, 3.0});
    EXPECT_NEAR(grid.x, 1113194.908, 1e-3);
    EXPECT_NEAR(grid.y, 6097230.314, 1e-3);
    EXPECT_EQ(grid.z, 3.0);
    const point3 back = p.inverse()->apply(grid);
    // Longitude is a plain division by the radius, so it can be held far tighter than the
    // latitude, which comes from a series.
    EXPECT_NEAR(back.x / kEqcDegree, 10.0, 1e-12);
    // The footpoint series is cut after e^6 as well: 0.4 mm here.
    EXPECT_NEAR(back.y / kEqcDegree, 55.0, 1e-8);
    EXPECT_EQ(back.z, 3.0);
}

TEST(EquidistantCylindrical, WhichParallelSetsTheScale)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    // The projection is held by value, and the braces in each row choose the constructor: two
    // pairs and a scale, or a longitude, a standard parallel and a false origin.
    struct Case
    {
        const char* what;
        equidistant_cylindrical projection;
        double expected_parallel;
    };
    Case cases[] = {
        {"latitude of origin", {wgs, {0.0, 30.0 * kEqcDegree}, {0.0, 0.0}, 1.0}, 30.0},
        {"standard parallel", {wgs, 0.0, 45.0 * kEqcDegree, {0.0, 0.0}}, 45.0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.projection.standard_parallel_radius(), wgs.parallel_radius(c.expected_parallel * kEqcDegree),
                    1e-6);
    }
    // With both given the latitude of origin wins whenever it is not 0.
    equidistant_cylindrical both(wgs, {0.0, 30.0 * kEqcDegree}, {0.0, 0.0}, 1.0);
    // The parallel is set last and still must not win. The radius is about 5528 km at 30 degrees
    // and 4518 km at 45, so the check clearly separates the two.
    both.set_standard_parallel_1(45.0 * kEqcDegree, true);
    EXPECT_NEAR(both.standard_parallel_radius(), wgs.parallel_radius(30.0 * kEqcDegree), 1e-6);
    // The parallel constructor marks the parallel, not the latitude of origin.
    equidistant_cylindrical parallel(wgs, 0.0, 45.0 * kEqcDegree, {0.0, 0.0});
    EXPECT_TRUE(parallel.is_set(projection_parameter_id_t::standard_parallel_1));
    EXPECT_FALSE(parallel.is_set(projection_parameter_id_t::latitude_of_origin));
    // This fails in one case: the parallel is marked while the latitude of origin is not. An
    // unmarked parallel would pass too.
    EXPECT_FALSE(both.is_set(projection_parameter_id_t::standard_parallel_1) &&
                 !both.is_set(projection_parameter_id_t::latitude_of_origin));
}

TEST(EquidistantCylindrical, NorthingCountsFromTheEquator)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    const double phi0 = 40.0 * kEqcDegree;
    equidistant_cylindrical p(wgs, {5.0 * kEqcDegree, phi0}, {100.0, 200.0}, 1.0);
    // The point is the origin itself, yet its northing is not the false northing alone: the arc
    // from the equator to 40 degrees, about 4430 km, is added. The latitude of origin sets the
    // scale here, not the zero of y. Easting is exact because the longitude difference is 0.
    const point3 grid = p.apply({5.0 * kEqcDegree, phi0, 0.0});
    EXPECT_EQ(grid.x, 100.0);
    EXPECT_NEAR(grid.y, meridian_arc(wgs, phi0, 6) + 200.0, 1e-6);
}

TEST(EquidistantCylindrical, LongitudeDifferenceWrapsOnce)
{
    equidistant_cylindrical p(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    // 190 degrees from a central meridian at 0 becomes -170, so the point falls on the west side.
    // The inverse returns -170 as well, not the 190 that went in.
    const point3 a = p.apply({190.0 * kEqcDegree, 0.2, 0.0});
    EXPECT_NEAR(a.x, -170.0 * kEqcDegree * p.standard_parallel_radius(), 1e-6);
    EXPECT_NEAR(p.inverse()->apply(a).x, -170.0 * kEqcDegree, 1e-15);
}

TEST(EquidistantCylindrical, SeriesAgreeWithTheLibrarysArcAndFootpoint)
{
    // Two ellipsoids of different flattening, so that coefficients tied to WGS 84 alone would be
    // noticed.
    for (const datum_ellipsoid& shape :
         {datum_ellipsoid::wgs_84(), datum_ellipsoid("Clarke 1880", 6378249.145, 293.465)}) {
        const auto arc = meridian_arc_series::from_e2(shape.e2());
        const auto foot = footpoint_series::from_e2(shape.e2());
        // Steps of 7 from -89 end at 86 and pass from -5 to 2, so both hemispheres are covered
        // without landing on the equator.
        for (double lat = -89.0; lat <= 89.0; lat += 7.0) {
            const double phi = lat * kEqcDegree;
            const double m = meridian_arc(shape, phi, 6);
            // The series work on an arc divided by the semi-major axis: multiply by a() to get
            // metres, and divide metres by a() before asking for a latitude.
            EXPECT_NEAR(shape.a() * arc.reduced(phi), m, 1e-8) << lat;
            EXPECT_NEAR(foot.latitude(m / shape.a()), footpoint_latitude(shape, m, 6), 1e-15) << lat;
            double value = 0.0;
            double slope = 0.0;
            arc.reduced_with_derivative(phi, value, slope);
            // Compares the slope with a central difference, the change over 2e-6 rad around phi,
            // which is why the tolerance is looser than for the values.
            EXPECT_NEAR(slope, (arc.reduced(phi + 1e-6) - arc.reduced(phi - 1e-6)) / 2e-6, 1e-9) << lat;
        }
    }
}

TEST(EquidistantCylindrical, ScaleFactorAndFalseOrigin)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    equidistant_cylindrical unit(wgs, {0.0, 0.0}, {0.0, 0.0}, 1.0);
    equidistant_cylindrical scaled(wgs, {0.0, 0.0}, {500.0, -300.0}, 0.5);
    EXPECT_TRUE(scaled.is_set(projection_parameter_id_t::scale_factor));
    EXPECT_FALSE(unit.is_set(projection_parameter_id_t::scale_factor));
    const point3 q{0.3, 0.7, 2.0};
    const point3 a = unit.apply(q);
    const point3 b = scaled.apply(q);
    // The scale acts on the unscaled grid value and the false origin is added afterwards, so 500
    // and -300 are not halved.
    EXPECT_NEAR(b.x, 500.0 + 0.5 * a.x, 1e-6);
    EXPECT_NEAR(b.y, -300.0 + 0.5 * a.y, 1e-6);
    const point3 back = scaled.inverse()->apply(b);
    EXPECT_NEAR(back.x, q.x, 1e-14);
    // Latitude gets a wider tolerance than longitude because it returns through the truncated
    // footpoint series.
    EXPECT_NEAR(back.y, q.y, 1e-10);
}

// On an ellipsoid R is a, as PROJ's eqc has it.
TEST(EquidistantCylindricalSpherical, RadiusFromTheSemiMajorAxisUntilGiven)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    const double phi1 = 20.0 * kEqcDegree;
    equidistant_cylindrical_spherical p(wgs, {0.0, 0.0}, phi1, {0.0, 0.0}, 1.0);
    EXPECT_EQ(p.variant(), 2);
    // Without a given radius the semi-major axis is used, and taking that default must not mark
    // the parameter as given.
    EXPECT_EQ(p.radius_of_auxiliary_sphere(), wgs.a());
    EXPECT_FALSE(p.is_set(projection_parameter_id_t::radius_of_auxiliary_sphere));
    p.set_radius_of_auxiliary_sphere(6371000.0, true);
    EXPECT_EQ(p.radius_of_auxiliary_sphere(), 6371000.0);
    // Once a radius is given, neither a new ellipsoid nor a new parallel may overwrite it. The
    // parallel does reach the x factor, which becomes cos(0) = 1.
    p.set_ellipsoid(datum_ellipsoid::grs_1980(), true);
    EXPECT_EQ(p.radius_of_auxiliary_sphere(), 6371000.0);
    p.set_standard_parallel_1(0.0, true);
    EXPECT_EQ(p.radius_of_auxiliary_sphere(), 6371000.0);
    EXPECT_EQ(p.axis_factors().x, 1.0);
}

TEST(EquidistantCylindricalSpherical, FormulasAndAxisFactors)
{
    const datum_sphere ball("sphere", 6371007.0);
    const double phi1 = 30.0 * kEqcDegree;
    const projection_pair origin{10.0 * kEqcDegree, 5.0 * kEqcDegree};
    equidistant_cylindrical_spherical p(ball, origin, phi1, {1000.0, 2000.0}, 0.9);
    EXPECT_NEAR(p.radius_of_auxiliary_sphere(), 6371007.0, 1e-6);
    EXPECT_NEAR(p.axis_factors().x, 0.9 * std::cos(phi1), 1e-15);
    EXPECT_EQ(p.axis_factors().y, 0.9);
    const point3 q{25.0 * kEqcDegree, 45.0 * kEqcDegree, 1.0};
    const point3 grid = p.apply(q);
    // The point is 15 degrees east and 40 degrees north of the origin. Here y counts from the
    // latitude of origin, 45 - 5, unlike the ellipsoidal form, which counts from the equator.
    EXPECT_NEAR(grid.x, 1000.0 + 0.9 * std::cos(phi1) * 6371007.0 * 15.0 * kEqcDegree, 1e-6);
    EXPECT_NEAR(grid.y, 2000.0 + 0.9 * 6371007.0 * 40.0 * kEqcDegree, 1e-6);
    const point3 back = p.inverse()->apply(grid);
    EXPECT_NEAR(back.x, q.x, 1e-14);
    EXPECT_NEAR(back.y, q.y, 1e-14);
    // Variant 1 takes the parallel from the latitude of origin.
    equidistant_cylindrical_spherical from_origin(ball, origin, {0.0, 0.0}, 1.0);
    EXPECT_EQ(from_origin.variant(), 1);
    EXPECT_NEAR(from_origin.axis_factors().x, std::cos(origin.second), 1e-15);
    // A notified scale factor keeps the parallel's factor.
    p.set_scale_factor(0.5, true);
    // The factor must be formed anew as 0.5 * cos(30 degrees), about 0.433, replacing the old 0.9.
    // Storing the bare scale would lose the cosine.
    EXPECT_NEAR(p.axis_factors().x, 0.5 * std::cos(phi1), 1e-15);
}

TEST(EquidistantCylindricalSpherical, PointScaleAndConvergence)
{
    equidistant_cylindrical_spherical p(datum_ellipsoid::wgs_84(), {0.0, 0.0}, 30.0 * kEqcDegree, {0.0, 0.0}, 1.0);
    // Close to the pole cos(30 degrees) / cos(latitude) would reach about five million; both
    // factors are reported as 0 instead, so callers must expect zeros there.
    const scale_factors at_pole = p.point_scale({0.0, 89.99999 * kEqcDegree, 0.0});
    EXPECT_EQ(at_pole.k, 0.0);
    EXPECT_EQ(at_pole.h, 0.0);
    const scale_factors at_parallel = p.point_scale({0.0, 30.0 * kEqcDegree, 0.0});
    // k is the cosine of the standard parallel over the cosine of the latitude: 1 on the parallel
    // itself and cos(30 degrees), about 0.866, on the equator.
    EXPECT_NEAR(at_parallel.k, 1.0, 1e-15);
    EXPECT_EQ(at_parallel.h, 1.0);
    EXPECT_NEAR(p.point_scale({0.0, 0.0, 0.0}).k, std::cos(30.0 * kEqcDegree), 1e-15);
    EXPECT_EQ(p.grid_convergence({0.5, 0.5, 0.0}), 0.0);
    EXPECT_EQ(p.inverse()->type(), typeid(reverse_equidistant_cylindrical_spherical));
}

TEST(PlateCarree, HandsItsInputBack)
{
    plate_carree plain;
    plate_carree offset(datum_ellipsoid::wgs_84());
    // A false origin and a scale are set on purpose, as they must have no effect on the result.
    offset.set_false_origin({1000.0, 2000.0}, true);
    offset.set_scale_factor(0.5, true);
    plate_carree on_sphere(datum_sphere("sphere", 6371000.0));
    for (plate_carree* p : {&plain, &offset, &on_sphere}) {
        const point3 in{1.0, 0.5, 10.0};
        const point3 there = p->apply(in);
        // The inverse gets the original input rather than the forward's result, so each direction
        // is shown to be an identity by itself.
        const point3 back = p->inverse()->apply(in);
        EXPECT_EQ(there.x, 1.0);
        EXPECT_EQ(there.y, 0.5);
        EXPECT_EQ(there.z, 10.0);
        EXPECT_EQ(back.x, 1.0);
        EXPECT_EQ(back.y, 0.5);
        EXPECT_EQ(back.z, 10.0);
        EXPECT_EQ(p->grid_convergence(in), 0.0);
        EXPECT_FALSE(p->is_relevant(projection_parameter_id_t::item_ellipsoid));
    }
    EXPECT_FALSE(plain.is_set(projection_parameter_id_t::latitude_of_origin));
}

} // namespace Vyk::geo2::equidistant_tests
