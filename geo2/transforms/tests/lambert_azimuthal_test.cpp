// Lambert azimuthal equal area: the published oblique example and its
// reverse, the choice of aspect near the pole, the polar aspects, the
// equatorial constants, the sphere and the class pairing.
#include "geo2/transforms/projections/lambert_azimuthal_equal_area.h"

#include "geo2/operations/latitude_functions.h"
#include "geo2/operations/tests/allocation_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace Vyk::geo2::lambert_azimuthal_tests {

// Tests the Lambert azimuthal equal-area projection on an ellipsoid and on a sphere, from the
// oblique case to both poles and the equator. Small builders fix the parameters and vary the shape
// or the latitude of origin, which decides the aspect and the constants derived from it. Reverse
// objects are constructed from a forward one and given its unrounded grid, so a round trip tests
// both directions with the same parameters. Input angles are radians, with longitude before
// latitude.
constexpr double kLaDegree = std::numbers::pi / 180.0;
const datum_ellipsoid kGrs80("GRS 1980", 6378137.0, 298.257222101);

lambert_azimuthal_equal_area Europe(const datum_ellipsoid& shape = kGrs80)
{
    return {shape, {10.0 * kLaDegree, 52.0 * kLaDegree}, {4321000.0, 3210000.0}, 1.0};
}

lambert_azimuthal_equal_area AtLatitude(double lat_degrees)
{
    // The false easting and northing differ from each other, so swapped axes cannot pass
    // unnoticed.
    return {kGrs80, {10.0 * kLaDegree, lat_degrees * kLaDegree}, {100000.0, 200000.0}, 1.0};
}

TEST(LambertAzimuthal, EuropeanExample)
{
    lambert_azimuthal_equal_area laea = Europe();
    EXPECT_EQ(laea.aspect(), 0);
    // The height has no part in the projection and must come through both directions unchanged,
    // which is why it is compared exactly.
    const point3 p{5.0 * kLaDegree, 50.0 * kLaDegree, 21.0};
    const point3 grid = laea.apply(p);
    EXPECT_NEAR(grid.x, 3962799.451, 0.001);
    EXPECT_NEAR(grid.y, 2999718.853, 0.001);
    EXPECT_EQ(grid.z, 21.0);
    reverse_lambert_azimuthal_equal_area back(laea);
    const point3 returned = back.apply(grid);
    EXPECT_NEAR(returned.x / kLaDegree, 5.0, 1e-12);
    EXPECT_NEAR(returned.y / kLaDegree, 50.0, 1e-12);
    EXPECT_EQ(returned.z, 21.0);
}

TEST(LambertAzimuthal, OriginAndCentre)
{
    lambert_azimuthal_equal_area laea = Europe();
    const point3 grid = laea.apply({10.0 * kLaDegree, 52.0 * kLaDegree, 0.0});
    EXPECT_NEAR(grid.x, 4321000.0, 1e-9);
    EXPECT_NEAR(grid.y, 3210000.0, 1e-9);
    reverse_lambert_azimuthal_equal_area back(laea);
    // The grid point lies 0.05 mm off the centre in each axis, about 0.07 mm in all. The exact
    // comparison requires the reverse to return the stored origin there; ordinary arithmetic would
    // leave an angle of some 8e-12 radians and would have to divide by a distance close to zero.
    const point3 returned = back.apply({4321000.00005, 3209999.99995, 1.0});
    EXPECT_EQ(returned.x, 10.0 * kLaDegree);
    EXPECT_EQ(returned.y, 52.0 * kLaDegree);
}

TEST(LambertAzimuthal, AspectNearThePole)
{
    struct aspect_case
    {
        double latitude;
        std::int32_t aspect;
    };
    // Aspect 4 is the north polar case, 5 the south polar one, and 0 covers the rest, the equator
    // included. The limit lies between 0.0005 and 0.002 degrees from the pole: 89.9995 is taken as
    // polar and 89.998 is not.
    const aspect_case cases[] = {{89.9995, 4}, {89.998, 0}, {-89.9995, 5}, {-89.998, 0}, {90.0, 4}, {0.0, 0}};
    for (const aspect_case& c : cases) {
        const lambert_azimuthal_equal_area laea = AtLatitude(c.latitude);
        EXPECT_EQ(laea.aspect(), c.aspect) << c.latitude;
        // The aspect is written without marking the orientation as given.
        EXPECT_FALSE(laea.is_set(projection_parameter_id_t::orientation)) << c.latitude;
    }
}

TEST(LambertAzimuthal, PolarAspects)
{
    for (const double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        lambert_azimuthal_equal_area laea = AtLatitude(90.0 * sign);
        reverse_lambert_azimuthal_equal_area back(laea);
        // All meridians meet at the pole, so the arbitrary longitude of 0.7 radians must not move
        // the result away from the false origin.
        const point3 pole = laea.apply({0.7, sign * std::numbers::pi / 2, 0.0});
        EXPECT_NEAR(pole.x, 100000.0, 1e-6);
        EXPECT_NEAR(pole.y, 200000.0, 1e-6);
        // South of the north pole on the central meridian lies below the
        // false northing; north of the south pole above it.
        const point3 on_meridian = laea.apply({10.0 * kLaDegree, sign * 80.0 * kLaDegree, 0.0});
        EXPECT_NEAR(on_meridian.x, 100000.0, 1e-6);
        if (sign > 0.0)
            EXPECT_LT(on_meridian.y, 200000.0);
        else
            EXPECT_GT(on_meridian.y, 200000.0);
        // This point is 30 degrees east of the central meridian and 20 degrees from the pole, so
        // the reverse has to recover both the angle and the distance.
        const point3 p{40.0 * kLaDegree, sign * 70.0 * kLaDegree, 0.0};
        const point3 returned = back.apply(laea.apply(p));
        EXPECT_NEAR(returned.x, p.x, 1e-12);
        EXPECT_NEAR(returned.y, p.y, 1e-12);
    }
    // The two aspects mirror each other.
    lambert_azimuthal_equal_area north = AtLatitude(90.0);
    lambert_azimuthal_equal_area south = AtLatitude(-90.0);
    const point3 n = north.apply({30.0 * kLaDegree, 60.0 * kLaDegree, 0.0});
    const point3 s = south.apply({30.0 * kLaDegree, -60.0 * kLaDegree, 0.0});
    EXPECT_NEAR(n.x, s.x, 1e-6);
    // The false northing is taken off first, since the mirror lies in the offsets and not in the
    // grid values themselves.
    EXPECT_NEAR(n.y - 200000.0, 200000.0 - s.y, 1e-6);
}

TEST(LambertAzimuthal, EquatorialAspect)
{
    lambert_azimuthal_equal_area laea = AtLatitude(0.0);
    EXPECT_EQ(laea.sin_beta0(), 0.0);
    EXPECT_EQ(laea.cos_beta0(), 1.0);
    // D is a * m0 / (Rq * cos beta0) in the standard formulas. On the equator m0 and cos beta0 are
    // both 1, which leaves a / Rq.
    EXPECT_NEAR(laea.d_factor(), kGrs80.a() / laea.authalic_radius(), 1e-15);
    reverse_lambert_azimuthal_equal_area back(laea);
    const point3 p{50.0 * kLaDegree, -30.0 * kLaDegree, 0.0};
    const point3 returned = back.apply(laea.apply(p));
    EXPECT_NEAR(returned.x, p.x, 1e-12);
    EXPECT_NEAR(returned.y, p.y, 1e-12);
}

// A sphere reaches the limits of the authalic functions: the spherical
// form. Expected: PROJ +proj=laea +R=6371007 with the same origin.
TEST(LambertAzimuthal, Sphere)
{
    // An inverse flattening of 0 stands for a sphere here and is not to be inverted.
    const datum_ellipsoid sphere("sphere", 6371007.0, 0.0);
    lambert_azimuthal_equal_area laea = Europe(sphere);
    // The ellipsoidal q has a term divided by e, so e = 0 needs the limit: 1 + 1 = 2 at the pole.
    // The authalic radius a * sqrt(q / 2) then equals a exactly.
    EXPECT_EQ(laea.q_pole(), 2.0);
    EXPECT_EQ(laea.authalic_radius(), 6371007.0);
    EXPECT_NEAR(laea.d_factor(), 1.0, 1e-15);
    const point3 p{5.0 * kLaDegree, 50.0 * kLaDegree, 0.0};
    const point3 grid = laea.apply(p);
    // These values lie about 1091 m east and 105 m north of the GRS 1980 example for the same
    // point, so the two shapes cannot be confused.
    EXPECT_NEAR(grid.x, 3963890.543, 0.001);
    EXPECT_NEAR(grid.y, 2999823.855, 0.001);
    reverse_lambert_azimuthal_equal_area back(laea);
    const point3 returned = back.apply(grid);
    EXPECT_NEAR(returned.x / kLaDegree, 5.0, 1e-12);
    EXPECT_NEAR(returned.y / kLaDegree, 50.0, 1e-12);
}

TEST(LambertAzimuthal, RelevanceAndScale)
{
    lambert_azimuthal_equal_area laea = Europe();
    EXPECT_TRUE(laea.is_relevant(projection_parameter_id_t::item_ellipsoid));
    EXPECT_TRUE(laea.is_relevant(projection_parameter_id_t::latitude_of_origin));
    EXPECT_FALSE(laea.is_relevant(projection_parameter_id_t::longitude_of_origin));
    EXPECT_FALSE(laea.is_relevant(projection_parameter_id_t::scale_factor));
    EXPECT_FALSE(laea.is_set(projection_parameter_id_t::scale_factor));
    // Moving the origin with notification has to choose the aspect again along with the constants:
    // 52 degrees was oblique and 90 is north polar.
    laea.set_origin({10.0 * kLaDegree, 90.0 * kLaDegree}, true);
    EXPECT_EQ(laea.aspect(), 4);

    lambert_azimuthal_equal_area scaled(kGrs80, {10.0 * kLaDegree, 52.0 * kLaDegree}, {4321000.0, 3210000.0}, 0.5);
    EXPECT_TRUE(scaled.is_set(projection_parameter_id_t::scale_factor));
    const point3 p{5.0 * kLaDegree, 50.0 * kLaDegree, 0.0};
    // The scale acts on the offset from the false easting. The unscaled offset is 3962799.451 -
    // 4321000 = -358200.549 m, so half of it, about -179100.27 m, is expected.
    EXPECT_NEAR(scaled.apply(p).x - 4321000.0, 0.5 * (Europe().apply(p).x - 4321000.0), 1e-6);
}

TEST(LambertAzimuthal, FamilyRowAndPairing)
{
    lambert_azimuthal_equal_area laea = Europe();
    reverse_lambert_azimuthal_equal_area back(laea);
    EXPECT_EQ(laea.method_name(), "Lambert Azimuthal Equal Area");
    EXPECT_EQ(back.method_name(), "Lambert Azimuthal Equal Area");
    EXPECT_EQ(laea.epsg_code(), 9820);
    EXPECT_EQ(back.epsg_code(), -9820);
    EXPECT_EQ(back.method_authority().code(), -9820);
    EXPECT_EQ(laea.tag(), make_tag("flea"));
    EXPECT_EQ(back.tag(), make_tag("rlea"));
    EXPECT_FALSE(laea.is_conformal());
    EXPECT_FALSE(laea.is_ups());
    EXPECT_EQ(laea.source_kind(), 274);
    EXPECT_EQ(back.source_kind(), 4116);
    EXPECT_EQ(laea.inverse()->type(), typeid(reverse_lambert_azimuthal_equal_area));
    EXPECT_EQ(back.inverse()->type(), typeid(lambert_azimuthal_equal_area));
    EXPECT_EQ(back.clone()->type(), typeid(reverse_lambert_azimuthal_equal_area));
    // The numeric point scale of an equal-area projection: h k = 1.
    const scale_factors k = laea.point_scale({5.0 * kLaDegree, 50.0 * kLaDegree, 0.0});
    EXPECT_NEAR(k.k * k.h, 1.0, 1e-6);

    // Both results are declared outside the block so that the assertions can run after the
    // allocation window has closed.
    long seen = 0;
    double sum = 0.0;
    {
        // The window spans 100 round trips, with longitudes from 5 to 14.9 and latitudes from 40
        // to 59.8 degrees. Projecting a point must not allocate; build the objects before this
        // line.
        test_allocations::allocation_window window;
        for (int i = 0; i < 100; ++i)
            sum += back.apply(laea.apply({(5.0 + 0.1 * i) * kLaDegree, (40.0 + 0.2 * i) * kLaDegree, 0.0})).y;
        seen = window.count();
    }
    EXPECT_EQ(seen, 0);
    // Using the sum keeps the loop's results observable, and a single NaN or infinity among them
    // would make it fail.
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace Vyk::geo2::lambert_azimuthal_tests
