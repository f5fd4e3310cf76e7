// Oblique and polar stereographic projections: the published example points,
// the origin and the centre, the folded longitude of the oblique reverse,
// the UPS tests, the three polar variants, the point scale at a pole and
// the class pairing.
#include "geo2/transforms/projections/stereographic.h"

#include "geo2/operations/tests/allocation_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace Vyk::geo2::stereographic_tests {

// Checks oblique and polar stereographic projections against known coordinates, against their own
// reverses and against each other. Builder functions supply the sample projections, and
// ExpectExample runs a point forward, compares it with the expected grid values and takes the
// computed result back. Further tests cover places where the formulas degenerate, such as the
// centre, the poles and the equator, and parameter changes that must refresh derived constants.
// Angles are radians throughout, except for the table of UPS defaults, which is in degrees.
constexpr double kStDegree = std::numbers::pi / 180.0;

// The sign is read from the degrees alone, and minutes and seconds are passed as positive numbers.
// StDms(-66, 36, 18.82) adds 66 + 0.6 + 0.005228 and then negates, giving -66.605228 degrees in
// radians.
double StDms(double d, double m, double s)
{
    const double sign = d < 0.0 ? -1.0 : 1.0;
    return sign * (std::fabs(d) + m / 60.0 + s / 3600.0) * kStDegree;
}

// The numbers are the semi-major axis in metres and the inverse flattening.
const datum_ellipsoid kBessel1841("Bessel 1841", 6377397.155, 299.1528128);
const datum_ellipsoid kWgs84("WGS 84", 6378137.0, 298.257223563);
const datum_ellipsoid kHayford("International 1924", 6378388.0, 297.0);

stereographic DutchGrid()
{
    return {kBessel1841, {StDms(5, 23, 15.5), StDms(52, 9, 22.178)}, {155000.0, 463000.0}, 0.9999079};
}

// The scale is a parameter so that a test can build a projection that misses the UPS definition by
// this value alone.
polar_stereographic UpsNorth(double scale = 0.994)
{
    return {kWgs84, {0.0, 90.0 * kStDegree}, {2000000.0, 2000000.0}, scale};
}

polar_stereographic UpsSouth()
{
    return {kWgs84, {0.0, -90.0 * kStDegree}, {2000000.0, 2000000.0}, 0.994};
}

polar_stereographic VariantB()
{
    // Two angles and then a pair select variant B. No scale is given, because it follows from the
    // standard parallel at -71 degrees.
    return {kWgs84, 70.0 * kStDegree, -71.0 * kStDegree, {6000000.0, 6000000.0}};
}

polar_stereographic VariantC()
{
    // Two separate numbers in place of the pair select variant C. They are the coordinates where
    // the standard parallel meets the central meridian, not those of the pole.
    return {kHayford, 140.0 * kStDegree, -67.0 * kStDegree, 300000.0, 200000.0};
}

std::uint32_t StTag(const char* text)
{
    // Packs the first four characters with the first in the highest byte, so "fost" becomes
    // 0x666F7374. The text must have at least four characters. The cast to unsigned char stops a
    // negative char from setting the higher bits.
    std::uint32_t tag = 0;
    for (int i = 0; i < 4; ++i)
        tag = (tag << 8) | static_cast<unsigned char>(text[i]);
    return tag;
}

// Forward within 1 mm and back within 1e-9 degrees.
void ExpectExample(map_projection& forward, const point3& geographic, double east, double north)
{
    const point3 grid = forward.apply(geographic);
    EXPECT_NEAR(grid.x, east, 0.001);
    EXPECT_NEAR(grid.y, north, 0.001);
    EXPECT_DOUBLE_EQ(grid.z, geographic.z);
    const std::unique_ptr<transform> reverse = forward.inverse();
    // The computed grid point is fed back, not the rounded example values, so the 1 mm tolerance
    // above does not spoil the much tighter check here.
    const point3 back = reverse->apply(grid);
    EXPECT_NEAR(back.x / kStDegree, geographic.x / kStDegree, 1e-9);
    EXPECT_NEAR(back.y / kStDegree, geographic.y / kStDegree, 1e-9);
    EXPECT_DOUBLE_EQ(back.z, geographic.z);
}

// Expected convergence and point scale: proj -V +proj=sterea with the same
// parameters.
TEST(Stereographic, DutchGridExample)
{
    stereographic rd = DutchGrid();
    // The height is not zero, so the check that it passes through unchanged has something to
    // detect.
    const point3 p{6.0 * kStDegree, 53.0 * kStDegree, 12.5};
    ExpectExample(rd, p, 196105.283, 557057.739);
    EXPECT_NEAR(rd.grid_convergence(p) / kStDegree, 0.48634139, 1e-7);
    const scale_factors k = rd.point_scale(p);
    EXPECT_NEAR(k.k, 0.99997256, 1e-8);
    // The projection is conformal, so the scale along the meridian and along the parallel must
    // agree.
    EXPECT_DOUBLE_EQ(k.h, k.k);
    // The reverse class answers the queries alike.
    reverse_stereographic back(rd);
    EXPECT_DOUBLE_EQ(back.grid_convergence(p), rd.grid_convergence(p));
    EXPECT_DOUBLE_EQ(back.point_scale(p).k, k.k);
}

TEST(Stereographic, OriginAndCentre)
{
    stereographic rd = DutchGrid();
    // The origin is a pair with the longitude first and the latitude second.
    const point3 origin{rd.origin().first, rd.origin().second, 3.0};
    const point3 grid = rd.apply(origin);
    EXPECT_NEAR(grid.x, 155000.0, 1e-9);
    EXPECT_NEAR(grid.y, 463000.0, 1e-9);
    // chi0 of the sphere is asin(sin phi0 / n).
    EXPECT_NEAR(std::asin(rd.sin_chi0()), std::asin(std::sin(origin.y) / rd.sphere().k), 1e-14);

    reverse_stereographic back(rd);
    // The second point is 0.07 mm off on each axis, about 0.1 mm in all. Both must return the
    // origin exactly, so the reverse treats a small neighbourhood as the centre and does not
    // divide by a vanishing distance.
    for (const point3 near : {point3{155000.0, 463000.0, 7.0}, point3{155000.00007, 462999.99993, 7.0}}) {
        const point3 geographic = back.apply(near);
        EXPECT_EQ(geographic.x, origin.x);
        EXPECT_EQ(geographic.y, origin.y);
        EXPECT_EQ(geographic.z, 7.0);
    }
}

// The reverse takes the one-argument arctangent: a point more than a quarter
// turn from the origin on the sphere comes back with its spherical
// longitude folded by half a turn, its latitude kept.
TEST(Stereographic, ReverseFoldsTheSphericalLongitude)
{
    stereographic rd = DutchGrid();
    const double dlon = 120.0 * kStDegree;
    const point3 far{rd.origin().first + dlon, 0.0, 0.0};
    reverse_stereographic back(rd);
    const point3 returned = back.apply(rd.apply(far));
    const double n = rd.sphere().k;
    // On the sphere the longitude difference is n * dlon. The arctangent takes half a turn off it,
    // and division by n brings it back to the ellipsoid. As n is just above 1, a point 120 degrees
    // east returns at about 60 degrees west of the origin.
    EXPECT_NEAR(returned.x, rd.origin().first + (n * dlon - std::numbers::pi) / n, 1e-9);
    EXPECT_NEAR(returned.y, 0.0, 1e-12);
    // Within the quarter turn the point comes back as it went.
    const point3 near{rd.origin().first + 60.0 * kStDegree, 20.0 * kStDegree, 0.0};
    const point3 again = back.apply(rd.apply(near));
    EXPECT_NEAR(again.x, near.x, 1e-11);
    EXPECT_NEAR(again.y, near.y, 1e-11);
}

// Points within 1e-8 rad of the equator come back on it, not at the
// latitude of the sphere (g / k away for an oblique origin).
TEST(Stereographic, EquatorPointsComeBackOnTheEquator)
{
    stereographic rd = DutchGrid();
    reverse_stereographic back(rd);
    // The first three latitudes lie inside the band around the equator and 2e-8 lies outside it,
    // so both branches are covered.
    for (const double lat : {0.0, 5e-9, -5e-9, 2e-8}) {
        const point3 p{rd.origin().first + 30.0 * kStDegree, lat, 0.0};
        const point3 returned = back.apply(rd.apply(p));
        // The forward's isometric latitude is the latitude itself in that
        // band, e^2 lat off: 3e-11 rad at 5e-9.
        EXPECT_NEAR(returned.y, lat, 1e-10) << lat;
        EXPECT_NEAR(returned.x, p.x, 1e-12) << lat;
    }
}

TEST(Stereographic, LatitudeChangeWithNotifyRecomputes)
{
    stereographic moved = DutchGrid();
    // The second argument asks for the derived constants to be recomputed. Exact equality with a
    // freshly built projection shows that no constant of the old latitude is left.
    moved.set_origin({moved.origin().first, 40.0 * kStDegree}, true);
    stereographic fresh(kBessel1841, {StDms(5, 23, 15.5), 40.0 * kStDegree}, {155000.0, 463000.0}, 0.9999079);
    const point3 p{6.0 * kStDegree, 41.0 * kStDegree, 0.0};
    EXPECT_EQ(moved.apply(p).x, fresh.apply(p).x);
    EXPECT_EQ(moved.apply(p).y, fresh.apply(p).y);
    // Without notify the old constants stay.
    stereographic quiet = DutchGrid();
    quiet.set_origin({quiet.origin().first, 40.0 * kStDegree}, false);
    // The stored latitude has changed but apply still works from constants derived earlier, so the
    // northing differs.
    EXPECT_NE(quiet.apply(p).y, fresh.apply(p).y);
}

struct PolarExample
{
    const char* label;
    polar_stereographic projection;
    point3 geographic;
    double east;
    double north;
};

TEST(PolarStereographic, PublishedExamples)
{
    // The array is not const because apply, which ExpectExample calls, is not a const method.
    PolarExample cases[] = {
        {"variant A", UpsNorth(), {44.0 * kStDegree, 73.0 * kStDegree, 0.0}, 3320416.747, 632668.431},
        {"variant B", VariantB(), {120.0 * kStDegree, -75.0 * kStDegree, 0.0}, 7255380.793, 7053389.561},
        {"variant C", VariantC(), {StDms(140, 4, 17.04), StDms(-66, 36, 18.82), 0.0}, 303169.522, 244055.721},
    };
    for (PolarExample& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectExample(c.projection, c.geographic, c.east, c.north);
    }
}

TEST(PolarStereographic, UpsTests)
{
    EXPECT_TRUE(UpsNorth().is_ups());
    EXPECT_TRUE(UpsNorth().is_ups_north());
    EXPECT_FALSE(UpsNorth().is_ups_south());
    EXPECT_TRUE(UpsSouth().is_ups());
    EXPECT_TRUE(UpsSouth().is_ups_south());
    EXPECT_FALSE(UpsSouth().is_ups_north());
    // A scale off by 1e-7 is already enough to fail the test, as is a northing off by 1 mm further
    // down.
    EXPECT_FALSE(UpsNorth(0.9940001).is_ups());
    polar_stereographic shifted = UpsNorth();
    shifted.set_false_origin({2000000.0, 2000000.001}, true);
    EXPECT_FALSE(shifted.is_ups());
    EXPECT_FALSE(VariantB().is_ups());

    struct default_case
    {
        projection_parameter_id_t id;
        bool north;
        // Degrees for the angles and metres for the false coordinates, unlike the constructors,
        // which take radians.
        double value;
    };
    const default_case defaults[] = {
        {projection_parameter_id_t::latitude_of_origin, true, 90.0},
        {projection_parameter_id_t::latitude_of_origin, false, -90.0},
        {projection_parameter_id_t::longitude_of_origin, true, 0.0},
        {projection_parameter_id_t::false_easting, false, 2000000.0},
        {projection_parameter_id_t::false_northing, true, 2000000.0},
        {projection_parameter_id_t::scale_factor, true, 0.994},
        {projection_parameter_id_t::standard_parallel_1, true, 0.0},
    };
    for (const default_case& d : defaults)
        EXPECT_EQ(polar_stereographic::ups_parameter_default(d.id, d.north), d.value)
            << static_cast<int>(d.id) << (d.north ? " north" : " south");
}

TEST(PolarStereographic, VariantBBuildsASouthPoleProjection)
{
    polar_stereographic b = VariantB();
    // The latitude of origin was not passed in: the negative standard parallel puts it at the
    // south pole.
    EXPECT_EQ(b.origin().second, -std::numbers::pi / 2);
    EXPECT_EQ(b.pole_sign(), -1.0);
    EXPECT_EQ(b.orientation(), 5);
    EXPECT_EQ(b.scale_factor(), 1.0);
    // The effect of the standard parallel sits in the axis factors while scale_factor stays at 1.
    // The z factor is 1, so heights are not scaled.
    EXPECT_NE(b.axis_factors().x, 1.0);
    EXPECT_EQ(b.axis_factors().y, b.axis_factors().x);
    EXPECT_EQ(b.axis_factors().z, 1.0);
    EXPECT_EQ(b.epsg_code(), 9829);
    EXPECT_EQ(b.method_name(), "Polar Stereographic (Variant B)");
    EXPECT_TRUE(b.is_set(projection_parameter_id_t::standard_parallel_1));
    EXPECT_TRUE(b.is_set(projection_parameter_id_t::variant));
    // Derived parameters do not count as set; only what defines the variant does. Variant A uses
    // the latitude of origin and the scale instead.
    EXPECT_FALSE(b.is_set(projection_parameter_id_t::latitude_of_origin));
    EXPECT_FALSE(b.is_set(projection_parameter_id_t::scale_factor));
    EXPECT_EQ(UpsNorth().orientation(), 4);
}

TEST(PolarStereographic, PoleAndStandardParallel)
{
    // The pole maps to the false origin in variants A and B.
    for (polar_stereographic p : {UpsNorth(), VariantB()}) {
        // The longitude is arbitrary, since meridians meet at the pole. It cannot be recovered,
        // which is why the reverse below returns the central meridian and not 0.3.
        const point3 pole{0.3, p.origin().second, 0.0};
        const point3 grid = p.apply(pole);
        EXPECT_EQ(grid.x, p.false_origin().first);
        EXPECT_EQ(grid.y, p.false_origin().second);
        // And the false origin back to the pole on the central meridian.
        reverse_polar_stereographic back(p);
        const point3 returned = back.apply(grid);
        EXPECT_EQ(returned.y, p.origin().second);
        EXPECT_EQ(returned.x, p.origin().first);
    }
    // In variant C the standard parallel at the central meridian does.
    polar_stereographic c = VariantC();
    const point3 grid = c.apply({140.0 * kStDegree, -67.0 * kStDegree, 0.0});
    EXPECT_NEAR(grid.x, 300000.0, 1e-6);
    EXPECT_NEAR(grid.y, 200000.0, 1e-6);
}

TEST(PolarStereographic, ConvergenceAndScale)
{
    polar_stereographic north = UpsNorth();
    polar_stereographic south = UpsSouth();
    const point3 p{44.0 * kStDegree, 73.0 * kStDegree, 0.0};
    EXPECT_DOUBLE_EQ(north.grid_convergence(p), 44.0 * kStDegree);
    // In the south the convergence has the opposite sign to the longitude difference, so 44
    // degrees east gives -44.
    EXPECT_DOUBLE_EQ(south.grid_convergence({44.0 * kStDegree, -73.0 * kStDegree, 0.0}), -44.0 * kStDegree);
    // The result is brought into the half-turn range: 200 degrees from the central meridian
    // becomes 200 - 360 = -160.
    EXPECT_NEAR(north.grid_convergence({200.0 * kStDegree, 80.0 * kStDegree, 0.0}), -160.0 * kStDegree, 1e-12);
    // The analytic scale agrees with the numeric one of the base.
    const scale_factors k = north.point_scale(p);
    const scale_factors numeric = point_scale_factor(north, p, north.ellipsoid(), true);
    EXPECT_NEAR(k.k, numeric.k, 1e-8);
    EXPECT_EQ(k.h, k.k);
}

// At a pole the scale is taken at the polar limit: finite, and for the
// polar pair within 1e-9 of its limit there (k0 in variant A).
TEST(StereographicPoles, PointScaleAtAPoleIsFinite)
{
    polar_stereographic north = UpsNorth();
    const scale_factors at_pole = north.point_scale({0.0, std::numbers::pi / 2, 0.0});
    EXPECT_NEAR(at_pole.k, 0.994, 1e-9);
    EXPECT_EQ(at_pole.h, at_pole.k);
    polar_stereographic south = UpsSouth();
    EXPECT_NEAR(south.point_scale({1.0, -std::numbers::pi / 2, 0.0}).k, 0.994, 1e-9);
    polar_stereographic b = VariantB();
    // The limit for variant B is the axis factor, because its scale_factor stays at 1 and says
    // nothing about the scale at the pole.
    EXPECT_NEAR(b.point_scale({1.0, -std::numbers::pi / 2, 0.0}).k, b.axis_factors().x, 1e-9);

    stereographic rd = DutchGrid();
    for (const double lat : {std::numbers::pi / 2, -std::numbers::pi / 2}) {
        const scale_factors k = rd.point_scale({0.1, lat, 0.0});
        EXPECT_TRUE(std::isfinite(k.k)) << lat;
        // The expected value is taken at a latitude 2e-5 rad short of the pole, with copysign
        // choosing the matching pole. Equality is exact, so a pole latitude must be evaluated at
        // that very latitude.
        EXPECT_EQ(k.k, rd.point_scale({0.1, std::copysign(1.5707763267948966, lat), 0.0}).k);
    }
}

TEST(PolarStereographic, RelevantChangesRefresh)
{
    polar_stereographic ups = UpsNorth();
    ups.set_scale_factor(0.9, true);
    // In variant A the axis factor is the scale itself, so a notified change shows up there
    // unaltered.
    EXPECT_EQ(ups.axis_factors().x, 0.9);
    polar_stereographic c = VariantC();
    const double offset = c.pole_northing_offset();
    c.set_standard_parallel_1(-60.0 * kStDegree, true);
    // The distance from the false origin to the pole depends on the standard parallel. After the
    // change the new parallel must again map to a northing of 200000, which the last check
    // confirms.
    EXPECT_NE(c.pole_northing_offset(), offset);
    const point3 grid = c.apply({140.0 * kStDegree, -60.0 * kStDegree, 0.0});
    EXPECT_NEAR(grid.y, 200000.0, 1e-6);
}

struct FamilyRow
{
    std::unique_ptr<map_projection> projection;
    std::string name;
    // Positive for a forward class and negative for its reverse; the test derives the direction
    // from this sign.
    std::int32_t code;
    const char* tag;
};

TEST(StereographicFamily, NamesCodesTagsAndPairing)
{
    FamilyRow rows[] = {
        {std::make_unique<stereographic>(DutchGrid()), "Oblique Stereographic", 9809, "fost"},
        {std::make_unique<reverse_stereographic>(DutchGrid()), "Oblique Stereographic", -9809, "rost"},
        {std::make_unique<polar_stereographic>(UpsNorth()), "Polar Stereographic (Variant A)", 9810, "fpst"},
        {std::make_unique<reverse_polar_stereographic>(UpsNorth()), "Polar Stereographic (Variant A)", -9810, "rpst"},
        {std::make_unique<polar_stereographic>(VariantB()), "Polar Stereographic (Variant B)", 9829, "fpst"},
        {std::make_unique<polar_stereographic>(VariantC()), "Polar Stereographic (Variant C)", 9830, "fpst"},
        {std::make_unique<reverse_polar_stereographic>(VariantC()), "Polar Stereographic (Variant C)", -9830, "rpst"},
        {std::make_unique<polar_stereographic>(), "Polar Stereographic (Variant A)", 9810, "fpst"},
    };
    for (const FamilyRow& row : rows) {
        // Joins tag and code, for example "fpst9829", because the tag alone is the same for the
        // three polar variants.
        SCOPED_TRACE(row.tag + std::to_string(row.code));
        map_projection& p = *row.projection;
        EXPECT_EQ(p.method_name(), row.name);
        EXPECT_EQ(p.epsg_code(), row.code);
        EXPECT_EQ(p.tag(), StTag(row.tag));
        EXPECT_EQ(p.method_authority().code(), row.code);
        EXPECT_TRUE(p.is_conformal());
        EXPECT_FALSE(p.is_utm());
        const bool forward = row.code > 0;
        // A forward class goes from geographic, 274, to grid, 4116; a reverse class has the two
        // exchanged.
        EXPECT_EQ(p.source_kind(), forward ? 274 : 4116);
        EXPECT_EQ(p.target_kind(), forward ? 4116 : 274);
        const std::unique_ptr<transform> twin = p.clone();
        EXPECT_EQ(twin->type(), p.type());
        const std::unique_ptr<transform> other = p.inverse();
        EXPECT_EQ(other->epsg_code(), -row.code);
        // Inverting twice must lead back to the starting type, while one inversion negates the
        // code: 9830 becomes -9830.
        EXPECT_EQ(other->inverse()->type(), p.type());
    }
}

TEST(StereographicFamily, ApplyDoesNotAllocate)
{
    stereographic rd = DutchGrid();
    reverse_stereographic rd_back(rd);
    polar_stereographic c = VariantC();
    reverse_polar_stereographic c_back(c);
    // Collects the results so that the loop has an outcome to check once counting is over.
    double sum = 0.0;
    long seen = 0;
    {
        test_allocations::allocation_window window;
        for (int i = 0; i < 100; ++i) {
            const point3 p{(5.0 + 0.01 * i) * kStDegree, (52.0 + 0.01 * i) * kStDegree, 0.0};
            sum += rd_back.apply(rd.apply(p)).y;
            const point3 q{(140.0 + 0.01 * i) * kStDegree, (-66.0 - 0.01 * i) * kStDegree, 0.0};
            sum += c_back.apply(c.apply(q)).y;
        }
        // The count is taken before the window is destroyed, and the expectations run outside it
        // so that they add nothing.
        seen = window.count();
    }
    EXPECT_EQ(seen, 0);
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace Vyk::geo2::stereographic_tests
