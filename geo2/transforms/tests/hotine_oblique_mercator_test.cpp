// Hotine oblique Mercator: the Borneo grid in variants A and B, the variant
// chosen by the azimuth, the centre's sign, the pole and the averaged scale.
#include "geo2/operations/projection_functions.h"
#include "geo2/transforms/projections/hotine_oblique_mercator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace Vyk::geo2::hotine_tests {

// Checks the Hotine oblique Mercator projection through its grid points, derived constants, choice
// of variant and reverse. The Borneo builders hand a fresh object to each test that asks for one,
// so changing an azimuth in one test cannot disturb another. Points go in as longitude, latitude
// and height with the angles in radians, and come out as easting, northing and height in metres.
// Round trips feed the forward's unrounded grid to a reverse made from the same object, so they
// can be held to much tighter limits than the published coordinates.
constexpr double kHomDegree = std::numbers::pi / 180.0;

double HomDms(double d, double m, double s)
{
    // The sign comes from the degrees alone and is applied to the whole sum, so minutes and
    // seconds are passed as positive numbers. HomDms(53, 7, 48.3685) is 53 + 0.116667 + 0.013436 =
    // 53.130102 degrees, returned in radians.
    const double sign = d < 0.0 ? -1.0 : 1.0;
    return sign * (std::fabs(d) + m / 60.0 + s / 3600.0) * kHomDegree;
}

const datum_ellipsoid kHomEverest1967("Everest 1830 (1967 Definition)", 6377298.556, 300.8017);
const projection_pair kHomCentre{115.0 * kHomDegree, 4.0 * kHomDegree};
const double kHomAzimuth = HomDms(53, 18, 56.9537);
const double kHomGamma = HomDms(53, 7, 48.3685);
const point3 kHomPoint{HomDms(115, 48, 19.8196), HomDms(5, 23, 14.1129), 9.0};

// Timbalai 1948 / RSO Borneo.
hotine_oblique_mercator BorneoB()
{
    // Easting and northing as two separate doubles select the constructor that refers them to the
    // projection centre. With this azimuth that gives variant 2.
    return {kHomEverest1967, kHomCentre, 590476.87, 442857.65, 0.99984, kHomAzimuth, kHomGamma};
}

hotine_oblique_mercator BorneoA()
{
    // The braced pair selects the other constructor, whose false origin belongs to the natural
    // origin. Merging the two zeros into plain arguments would silently turn this into variant B.
    return {kHomEverest1967, kHomCentre, {0.0, 0.0}, 0.99984, kHomAzimuth, kHomGamma};
}

TEST(HotineObliqueMercator, BorneoVariantB)
{
    hotine_oblique_mercator b = BorneoB();
    EXPECT_EQ(b.variant(), 2);
    const point3 grid = b.apply(kHomPoint);
    EXPECT_NEAR(grid.x, 679245.7282, 1e-3);
    EXPECT_NEAR(grid.y, 596562.7775, 1e-3);
    EXPECT_EQ(grid.z, 9.0);
    // In variant B the centre itself must land on the easting and northing given to the
    // constructor, which ties down the u_c offset separately from the example point.
    const point3 centre = b.apply({kHomCentre.first, kHomCentre.second, 0.0});
    EXPECT_NEAR(centre.x, 590476.87, 1e-6);
    EXPECT_NEAR(centre.y, 442857.65, 1e-6);
    const point3 back = b.inverse()->apply(grid);
    EXPECT_NEAR(back.x / kHomDegree, kHomPoint.x / kHomDegree, 1e-11);
    EXPECT_NEAR(back.y / kHomDegree, kHomPoint.y / kHomDegree, 1e-11);
    EXPECT_EQ(back.z, 9.0);
}

TEST(HotineObliqueMercator, BorneoVariantAFromTheNaturalOrigin)
{
    hotine_oblique_mercator a = BorneoA();
    EXPECT_EQ(a.variant(), 1);
    EXPECT_EQ(a.u_centre(), 0.0);
    const point3 grid = a.apply(kHomPoint);
    // The expected values differ from variant B's by 5.3 mm in easting and 6.4 mm in northing. The
    // 1 mm tolerance is therefore tight enough to notice when one variant is computed as the
    // other.
    EXPECT_NEAR(grid.x, 679245.7335, 1e-3);
    EXPECT_NEAR(grid.y, 596562.7839, 1e-3);
    const point3 back = a.inverse()->apply(grid);
    EXPECT_NEAR(back.x / kHomDegree, kHomPoint.x / kHomDegree, 1e-11);
    EXPECT_NEAR(back.y / kHomDegree, kHomPoint.y / kHomDegree, 1e-11);
}

TEST(HotineObliqueMercator, AzimuthChoosesTheVariant)
{
    struct Case
    {
        double azimuth;
        std::int32_t variant;
        std::int32_t code;
        const char* name;
    };
    // The rows bracket the switch at 90 degrees: 5e-10 radians to either side still selects
    // variant 3, while 2e-9 beyond it is variant 2 again. Widening the window past 2e-9 or
    // narrowing it below 5e-10 breaks a row.
    const Case cases[] = {
        {std::numbers::pi / 2 + 5e-10, 3, 9814, "Swiss Oblique Cylindrical"},
        {std::numbers::pi / 2 - 5e-10, 3, 9814, "Swiss Oblique Cylindrical"},
        {std::numbers::pi / 2 + 2e-9, 2, 9815, "Oblique Mercator"},
        {kHomAzimuth, 2, 9815, "Oblique Mercator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The separate doubles rule out variant 1 here, so the azimuth alone decides between 2 and
        // 3. It doubles as the rectified grid angle.
        hotine_oblique_mercator p(kHomEverest1967, {7.4395833 * kHomDegree, 46.9524056 * kHomDegree}, 600000.0,
                                  200000.0, 1.0, c.azimuth, c.azimuth);
        EXPECT_EQ(p.variant(), c.variant);
        EXPECT_EQ(p.epsg_code(), c.code);
        EXPECT_EQ(p.method_name(), c.name);
        EXPECT_EQ(p.inverse()->epsg_code(), -c.code);
    }
    EXPECT_EQ(BorneoA().method_name(), "Hotine Oblique Mercator");
    EXPECT_EQ(BorneoA().epsg_code(), 9812);
    EXPECT_EQ(BorneoA().long_name(), "Hotine Oblique Mercator (Variant A)");
    EXPECT_EQ(BorneoB().long_name(), "Hotine Oblique Mercator (Variant B)");
}

TEST(HotineObliqueMercator, SwissCylinderPutsTheCentreAtItsEastingAndNorthing)
{
    // Swiss CH1903 / LV03 parameters on Bessel 1841.
    const datum_ellipsoid bessel("Bessel 1841", 6377397.155, 299.1528128);
    const projection_pair bern{HomDms(7, 26, 22.5), HomDms(46, 57, 8.66)};
    hotine_oblique_mercator swiss(bessel, bern, 600000.0, 200000.0, 1.0, std::numbers::pi / 2, std::numbers::pi / 2);
    EXPECT_EQ(swiss.variant(), 3);
    const point3 centre = swiss.apply({bern.first, bern.second, 0.0});
    EXPECT_NEAR(centre.x, 600000.0, 1e-6);
    EXPECT_NEAR(centre.y, 200000.0, 1e-6);
    reverse_hotine_oblique_mercator reverse(swiss);
    // The points are in degrees and surround the centre, with longitudes and latitudes on both
    // sides of it, so a sign error in either axis shows in the round trip.
    for (const point3 q : {point3{6.0, 46.0, 0.0}, point3{9.5, 47.7, 0.0}, point3{8.0, 45.9, 0.0}}) {
        const point3 back = reverse.apply(swiss.apply({q.x * kHomDegree, q.y * kHomDegree, 0.0}));
        EXPECT_NEAR(back.x / kHomDegree, q.x, 1e-11);
        EXPECT_NEAR(back.y / kHomDegree, q.y, 1e-11);
    }
}

TEST(HotineObliqueMercator, CentreOnAndSouthOfTheEquator)
{
    const double e2 = kHomEverest1967.e2();
    // On the equator F = D and, with t_c = 1, H = D.
    hotine_oblique_mercator on_equator(kHomEverest1967, {100.0 * kHomDegree, 0.0}, 500000.0, 0.0, 0.9996,
                                       30.0 * kHomDegree, 30.0 * kHomDegree);
    // On the equator the standard B equals 1 / sqrt(1 - e2), so this product is 1 apart from
    // rounding, and D squared minus 1 vanishes.
    const double d = on_equator.b_constant() * std::sqrt(1.0 - e2);
    EXPECT_NEAR(on_equator.h_constant(), d, 1e-15);
    EXPECT_EQ(on_equator.u_centre(), 0.0);
    // Not negated there: an azimuth beyond 90 degrees keeps its positive u_c.
    hotine_oblique_mercator turned(kHomEverest1967, {100.0 * kHomDegree, 0.0}, 500000.0, 0.0, 0.9996,
                                   120.0 * kHomDegree, 120.0 * kHomDegree);
    // With that root at zero, u_c follows the arctangent of zero over cos(azimuth). The cosine of
    // 30 degrees is positive and gives 0; that of 120 degrees is -0.5 and gives pi, hence a large
    // positive u_c.
    EXPECT_GT(turned.u_centre(), 0.0);
    hotine_oblique_mercator north(kHomEverest1967, {100.0 * kHomDegree, 5.0 * kHomDegree}, 500000.0, 0.0, 0.9996,
                                  30.0 * kHomDegree, 30.0 * kHomDegree);
    hotine_oblique_mercator south(kHomEverest1967, {100.0 * kHomDegree, -5.0 * kHomDegree}, 500000.0, 0.0, 0.9996,
                                  30.0 * kHomDegree, 30.0 * kHomDegree);
    EXPECT_GT(north.u_centre(), 0.0);
    EXPECT_LT(south.u_centre(), 0.0);
    EXPECT_NEAR(south.u_centre(), -north.u_centre(), 1e-6);
    for (hotine_oblique_mercator* p : {&on_equator, &north, &south}) {
        // The latitude is read back from the object, so one loop serves centres at 0, 5 and -5
        // degrees. Whatever sign u_c has, it must cancel at the centre.
        const point3 centre = p->apply({100.0 * kHomDegree, p->origin().second, 0.0});
        EXPECT_NEAR(centre.x, 500000.0, 1e-6);
        EXPECT_NEAR(centre.y, 0.0, 1e-6);
    }
}

TEST(HotineObliqueMercator, PolesAreClampedAndFinite)
{
    hotine_oblique_mercator b = BorneoB();
    for (const double lat : {90.0, -90.0, 95.0}) {
        const point3 grid = b.apply({kHomCentre.first, lat * kHomDegree, 0.0});
        EXPECT_TRUE(std::isfinite(grid.x)) << lat;
        EXPECT_TRUE(std::isfinite(grid.y)) << lat;
    }
    // The second latitude is pi/2 - 2e-5 radians, about 4 arc seconds short of the pole. Exact
    // equality shows that both calls project the same clamped latitude.
    EXPECT_EQ(b.apply({0.3, 90.0 * kHomDegree, 0.0}).y, b.apply({0.3, 1.5707763267948966, 0.0}).y);
    // A centre at the pole is taken at the clamped latitude as well.
    hotine_oblique_mercator polar(kHomEverest1967, {0.0, 90.0 * kHomDegree}, {0.0, 0.0}, 1.0, 0.3, 0.3);
    EXPECT_TRUE(std::isfinite(polar.h_constant()));
    EXPECT_TRUE(std::isfinite(polar.lambda0()));
}

TEST(HotineObliqueMercator, PointScaleIsTheMeanOfTheNumericPair)
{
    hotine_oblique_mercator b = BorneoB();
    const scale_factors k = b.point_scale(kHomPoint);
    EXPECT_EQ(k.k, k.h);
    // The qualified call bypasses the override and runs the base's numeric scale, whose two
    // factors the override averages.
    const scale_factors numeric = b.map_projection::point_scale(kHomPoint);
    EXPECT_EQ(k.k, (numeric.k + numeric.h) / 2.0);
    // On the initial line near the centre the scale is k_c.
    EXPECT_NEAR(b.point_scale({kHomCentre.first, kHomCentre.second, 0.0}).k, 0.99984, 1e-6);
    EXPECT_NEAR(reverse_hotine_oblique_mercator(b).point_scale(kHomPoint).k, k.k, 1e-12);
}

TEST(HotineObliqueMercator, RoundTripsOverTheGrid)
{
    hotine_oblique_mercator b = BorneoB();
    reverse_hotine_oblique_mercator reverse(b);
    for (double lat = -10.0; lat <= 20.0; lat += 2.5) {
        for (double lon = 105.0; lon <= 125.0; lon += 2.5) {
            const point3 q{lon * kHomDegree, lat * kHomDegree, 0.0};
            const point3 back = reverse.apply(b.apply(q));
            EXPECT_NEAR(back.x, q.x, 1e-12) << lat << " " << lon;
            EXPECT_NEAR(back.y, q.y, 1e-12) << lat << " " << lon;
        }
    }
}

TEST(HotineObliqueMercator, NotifiedAzimuthRecomputes)
{
    hotine_oblique_mercator b = BorneoB();
    const double gamma0 = b.sin_gamma0();
    b.set_azimuth(40.0 * kHomDegree, false);
    EXPECT_EQ(b.sin_gamma0(), gamma0);
    // The value is the one already stored by the call above, yet the constants must change now. A
    // setter that skipped equal values would leave them stale after an earlier change without
    // notification.
    b.set_azimuth(40.0 * kHomDegree, true);
    EXPECT_NE(b.sin_gamma0(), gamma0);
    for (const auto id : {projection_parameter_id_t::item_ellipsoid, projection_parameter_id_t::latitude_of_origin,
                          projection_parameter_id_t::longitude_of_origin, projection_parameter_id_t::azimuth,
                          projection_parameter_id_t::rectified_grid_angle, projection_parameter_id_t::variant})
        EXPECT_TRUE(b.is_relevant(id));
    EXPECT_FALSE(b.is_relevant(projection_parameter_id_t::scale_factor));
}

} // namespace Vyk::geo2::hotine_tests
