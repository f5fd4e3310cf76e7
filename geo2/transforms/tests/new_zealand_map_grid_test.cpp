// New Zealand map grid: the published example both ways, the origin, the
// unwrapped longitude difference, the scale factor and the class pairing.
#include "geo2/transforms/projections/new_zealand_map_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace Vyk::geo2::nzmg_tests {

// Exercises the map grid and its reverse as a pair, with each reverse built from the forward
// object so that both share one set of parameters. Geographic input is in radians with longitude
// first, grid output in metres, and the height passes through unchanged. Nzmg supplies the
// standard definition and lets a test vary the scale or the central meridian alone.
constexpr double kNzDegree = std::numbers::pi / 180.0;
const datum_ellipsoid kInternational1924("International 1924", 6378388.0, 297.0);

// The origin is given as longitude then latitude, followed by false easting and northing. The
// latitude stays at -41 degrees whichever meridian is chosen.
new_zealand_map_grid Nzmg(double scale = 1.0, double central_meridian = 173.0)
{
    return {kInternational1924, {central_meridian * kNzDegree, -41.0 * kNzDegree}, {2510000.0, 6023150.0}, scale};
}

TEST(NewZealandMapGrid, PublishedExample)
{
    new_zealand_map_grid nzmg = Nzmg();
    const point3 p{175.0 * kNzDegree, -40.0 * kNzDegree, 3.0};
    const point3 grid = nzmg.apply(p);
    EXPECT_NEAR(grid.x, 2680778.573, 0.001);
    EXPECT_NEAR(grid.y, 6132228.076, 0.001);
    EXPECT_EQ(grid.z, 3.0);
    reverse_new_zealand_map_grid back(nzmg);
    const point3 returned = back.apply(grid);
    const double a = kInternational1924.a();
    // An angle difference times the radius is a distance in metres, so the limit is 0.1 mm. The
    // longitude line also needs the cosine of the latitude, because meridians converge away from
    // the equator.
    EXPECT_LT(std::fabs(returned.y - p.y) * a, 1e-4);
    EXPECT_LT(std::fabs(returned.x - p.x) * a * std::cos(p.y), 1e-4);
    EXPECT_EQ(returned.z, 3.0);
}

TEST(NewZealandMapGrid, OriginMapsToFalseOrigin)
{
    new_zealand_map_grid nzmg = Nzmg();
    // Built from the same expressions as the origin in Nzmg, so both differences are exactly zero.
    // Only the false origin remains, which allows exact comparison here and in the reverse.
    const point3 grid = nzmg.apply({173.0 * kNzDegree, -41.0 * kNzDegree, 0.0});
    EXPECT_EQ(grid.x, 2510000.0);
    EXPECT_EQ(grid.y, 6023150.0);
    reverse_new_zealand_map_grid back(nzmg);
    const point3 returned = back.apply(grid);
    EXPECT_EQ(returned.x, 173.0 * kNzDegree);
    EXPECT_EQ(returned.y, -41.0 * kNzDegree);
}

// No wrap either way: a longitude a turn away is a different point, and a
// point east of the antimeridian comes back beyond pi.
TEST(NewZealandMapGrid, LongitudeDifferenceStaysUnwrapped)
{
    new_zealand_map_grid nzmg = Nzmg();
    const point3 near{174.0 * kNzDegree, -41.0 * kNzDegree, 0.0};
    const point3 turned{near.x + 2.0 * std::numbers::pi, near.y, 0.0};
    // A wrapped difference would treat both as one degree east of the meridian and give nearly
    // equal eastings; instead they lie more than 1000 km apart.
    EXPECT_GT(std::fabs(nzmg.apply(turned).x - nzmg.apply(near).x), 1e6);

    // Moving the meridian to 179 puts 181.5 degrees only 2.5 degrees east of it. The reverse adds
    // that offset back and must return 181.5, not -178.5.
    new_zealand_map_grid east = Nzmg(1.0, 179.0);
    reverse_new_zealand_map_grid back(east);
    const point3 beyond{181.5 * kNzDegree, -41.0 * kNzDegree, 0.0};
    const point3 returned = back.apply(east.apply(beyond));
    EXPECT_GT(returned.x, std::numbers::pi);
    EXPECT_NEAR(returned.x, beyond.x, 1e-9);
    // The same place written west of the antimeridian is 360 degrees away.
    const point3 west{beyond.x - 2.0 * std::numbers::pi, beyond.y, 0.0};
    EXPECT_GT(std::fabs(east.apply(west).x - east.apply(beyond).x), 1e6);
}

TEST(NewZealandMapGrid, ScaleFactorScalesBothOffsets)
{
    new_zealand_map_grid plain = Nzmg();
    new_zealand_map_grid scaled = Nzmg(0.9);
    EXPECT_TRUE(scaled.is_set(projection_parameter_id_t::scale_factor));
    // A scale of 1.0 was passed explicitly, yet a value equal to the default does not count as
    // set.
    EXPECT_FALSE(plain.is_set(projection_parameter_id_t::scale_factor));
    const point3 p{175.0 * kNzDegree, -40.0 * kNzDegree, 0.0};
    const point3 a = plain.apply(p);
    const point3 b = scaled.apply(p);
    // Only the offset from the false origin is scaled. With the easting of the published example,
    // 170778.573 m becomes 153700.716 m, so the scaled easting is 2663700.716.
    EXPECT_NEAR(b.x - 2510000.0, 0.9 * (a.x - 2510000.0), 1e-6);
    EXPECT_NEAR(b.y - 6023150.0, 0.9 * (a.y - 6023150.0), 1e-6);
    reverse_new_zealand_map_grid back(scaled);
    EXPECT_NEAR(back.apply(b).y, p.y, 1e-10);
}

TEST(NewZealandMapGrid, ParameterDefaultsAndFamilyRow)
{
    struct default_case
    {
        projection_parameter_id_t id;
        double value;
    };
    // The defaults are in degrees and metres, unlike the constructor, which takes its angles in
    // radians.
    const default_case defaults[] = {
        {projection_parameter_id_t::latitude_of_origin, -41.0}, {projection_parameter_id_t::longitude_of_origin, 173.0},
        {projection_parameter_id_t::false_easting, 2510000.0},  {projection_parameter_id_t::false_northing, 6023150.0},
        {projection_parameter_id_t::scale_factor, 1.0},         {projection_parameter_id_t::azimuth, 0.0},
    };
    for (const default_case& d : defaults)
        EXPECT_EQ(new_zealand_map_grid::nzmg_parameter_default(d.id), d.value) << static_cast<int>(d.id);

    new_zealand_map_grid nzmg = Nzmg();
    reverse_new_zealand_map_grid back(nzmg);
    EXPECT_EQ(nzmg.method_name(), "New Zealand Map Grid");
    EXPECT_EQ(nzmg.epsg_code(), 9811);
    // The reverse carries the negated code, so the direction can be read from the sign.
    EXPECT_EQ(back.epsg_code(), -9811);
    EXPECT_EQ(nzmg.tag(), make_tag("fnzm"));
    EXPECT_EQ(back.tag(), make_tag("rnzm"));
    EXPECT_TRUE(nzmg.is_conformal());
    // Both values are passed to the constructor, but the method does not list them as relevant
    // parameters.
    EXPECT_FALSE(nzmg.is_relevant(projection_parameter_id_t::item_ellipsoid));
    EXPECT_FALSE(nzmg.is_relevant(projection_parameter_id_t::latitude_of_origin));
    EXPECT_EQ(back.inverse()->type(), typeid(new_zealand_map_grid));
    EXPECT_EQ(nzmg.inverse()->type(), typeid(reverse_new_zealand_map_grid));
    // The numeric point scale along the meridian, the same both ways.
    const scale_factors k = nzmg.point_scale({175.0 * kNzDegree, -40.0 * kNzDegree, 0.0});
    EXPECT_EQ(k.k, k.h);
    EXPECT_NEAR(k.k, 1.0, 1e-3);
}

} // namespace Vyk::geo2::nzmg_tests
