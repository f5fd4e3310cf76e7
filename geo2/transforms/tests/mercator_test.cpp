// Mercator in its three variants and the pseudo-Mercator: published example
// points, the scale factor and standard parallel standing in for each other,
// the variant C offset, point scales and the class pairing.
#include "geo2/operations/latitude_functions.h"
#include "geo2/transforms/projections/mercator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <typeinfo>

namespace Vyk::geo2::mercator_tests {

constexpr double kMercDegree = std::numbers::pi / 180.0;

double MercDms(double d, double m, double s)
{
    const double sign = d < 0.0 ? -1.0 : 1.0;
    return sign * (std::fabs(d) + m / 60.0 + s / 3600.0) * kMercDegree;
}

// The numbers are the semi-major axis in metres and the inverse flattening.
const datum_ellipsoid kBessel1841("Bessel 1841", 6377397.155, 299.1528128);
const datum_ellipsoid kKrassowsky1940("Krassowsky 1940", 6378245.0, 298.3);

mercator VariantA()
{
    // Points are given as longitude, latitude in radians, and grid offsets as easting, northing in
    // metres. The latitude of origin is 0, so the scale 0.997 applies on the equator.
    return {kBessel1841, {110.0 * kMercDegree, 0.0}, {3900000.0, 900000.0}, 0.997};
}

mercator VariantB()
{
    // The two angles are the longitude of origin and then the standard parallel; the scale factor
    // is derived from the parallel.
    return {kKrassowsky1940, 51.0 * kMercDegree, 42.0 * kMercDegree, {0.0, 0.0}};
}

mercator VariantC()
{
    // Longitude and parallel match VariantB, so eastings agree between the two. Only the northing
    // moves, because it is counted from latitude 42 and not from the equator.
    return {kKrassowsky1940, {51.0 * kMercDegree, 42.0 * kMercDegree}, 42.0 * kMercDegree, {0.0, 0.0}};
}

pseudo_mercator WebMercator()
{
    return {datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0};
}

TEST(Mercator, PublishedExamples)
{
    struct Case
    {
        const char* what;
        // Holding the base pointer lets both projection classes run through one loop.
        std::unique_ptr<map_projection> forward;
        point3 geographic;
        double east;
        double north;
    };
    Case cases[] = {
        {"variant A", std::make_unique<mercator>(VariantA()), {120.0 * kMercDegree, -3.0 * kMercDegree, 7.0},
         5009726.58, 569150.82},
        {"variant B", std::make_unique<mercator>(VariantB()), {53.0 * kMercDegree, 53.0 * kMercDegree, 0.0},
         165704.29, 5171848.07},
        {"variant C", std::make_unique<mercator>(VariantC()), {53.0 * kMercDegree, 53.0 * kMercDegree, 0.0},
         165704.29, 1351950.22},
        {"pseudo-Mercator", std::make_unique<pseudo_mercator>(WebMercator()),
         {MercDms(-100, 20, 0), MercDms(24, 22, 54.433), 0.0}, -11169055.58, 2800000.00},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const point3 grid = c.forward->apply(c.geographic);
        // The published coordinates are given to the centimetre, hence the tolerance of 0.01.
        EXPECT_NEAR(grid.x, c.east, 0.01);
        EXPECT_NEAR(grid.y, c.north, 0.01);
        EXPECT_EQ(grid.z, c.geographic.z);
        // The way back starts from the computed coordinates and not from the rounded published
        // ones, so it can be held to 1e-9 degrees, about a tenth of a millimetre on the ground.
        // The temporary inverse lives until the end of this statement.
        const point3 back = c.forward->inverse()->apply(grid);
        EXPECT_NEAR(back.x / kMercDegree, c.geographic.x / kMercDegree, 1e-9);
        EXPECT_NEAR(back.y / kMercDegree, c.geographic.y / kMercDegree, 1e-9);
        EXPECT_EQ(back.z, c.geographic.z);
    }
}

TEST(Mercator, RoundTrips)
{
    auto a = VariantA();
    auto c = VariantC();
    auto web = WebMercator();
    // The casts give the braced list a single element type; without them the mixed pointer types
    // would not deduce.
    for (map_projection* p : {static_cast<map_projection*>(&a), static_cast<map_projection*>(&c),
                              static_cast<map_projection*>(&web)})
    {
        const std::unique_ptr<transform> reverse = p->inverse();
        for (double lon = -179.0; lon <= 179.0; lon += 17.0)
        {
            for (double lat = -85.0; lat <= 85.0; lat += 8.5)
            {
                const point3 q{lon * kMercDegree, lat * kMercDegree, 1.0};
                const point3 back = reverse->apply(p->apply(q));
                // Variant A has its origin at 110 degrees, so longitude -179 lies 289 degrees west
                // of it, or 71 east. Normalizing the difference lets a result that is a full turn
                // away count as equal.
                EXPECT_NEAR(normalize_angle(back.x - q.x), 0.0, 1e-12) << p->method_name() << lon << " " << lat;
                EXPECT_NEAR(back.y, q.y, 1e-12) << p->method_name() << lon << " " << lat;
            }
        }
    }
}

// The last check sits about 0.03 m north of the equator, where psi is 5e-9. On this ellipsoid the
// exact latitude would be larger by about 3.4e-11, so the tolerance of 1e-15 passes only if psi
// itself is returned.
TEST(Mercator, ReverseLatitudeAgreesWithTheIsometricInverse)
{
    // The reverse solves for the latitude by Newton's method; it must land
    // where the library's fixed-point inverse does.
    auto a = VariantA();
    reverse_mercator reverse(a);
    const double e = kBessel1841.e();
    for (double lat = -89.0; lat <= 89.0; lat += 0.37)
    {
        const point3 grid = a.apply({1.9, lat * kMercDegree, 0.0});
        // Undoes the forward steps in reverse order: take off the false northing, then divide by
        // the scale and the semi-major axis. No origin offset is involved, as variant A here
        // starts at the equator.
        const double psi = (grid.y - 900000.0) / 0.997 / kBessel1841.a();
        EXPECT_NEAR(reverse.apply(grid).y, latitude_from_isometric(psi, e), 1e-12) << lat;
    }
    // At the equator the isometric latitude stands for the latitude.
    EXPECT_NEAR(reverse.apply({0.0, 900000.0 + 0.997 * kBessel1841.a() * 5e-9, 0.0}).y, 5e-9, 1e-15);
}

TEST(Mercator, VariantAScaleFromTheLatitudeOfOrigin)
{
    const double phi0 = 30.0 * kMercDegree;
    // With a scale of exactly 1, the factor is worked out from the latitude of origin: cos(30) /
    // sqrt(1 - e2 sin^2(30)), about 0.8667.
    const mercator unit(kBessel1841, {0.0, phi0}, {0.0, 0.0}, 1.0);
    const double e2 = kBessel1841.e2();
    const double expected = std::cos(phi0) / std::sqrt(1.0 - e2 * std::sin(phi0) * std::sin(phi0));
    EXPECT_DOUBLE_EQ(unit.axis_factors().x, expected);
    EXPECT_DOUBLE_EQ(unit.axis_factors().y, expected);
    EXPECT_EQ(unit.axis_factors().z, 1.0);
    // The derived factor is kept in axis_factors only; the scale parameter still reads 1.
    EXPECT_EQ(unit.value(projection_parameter_id_t::scale_factor), 1.0);

    // A scale other than 1 is taken as given and the latitude of origin no longer changes it.
    const mercator scaled(kBessel1841, {0.0, phi0}, {0.0, 0.0}, 0.99);
    EXPECT_EQ(scaled.axis_factors().x, 0.99);
    EXPECT_EQ(scaled.axis_factors().y, 0.99);
}

TEST(Mercator, VariantBParallelFromANotifiedScaleFactor)
{
    const double e2 = kKrassowsky1940.e2();
    const struct
    {
        double scale;
        // Solves k = cos(phi) / sqrt(1 - e2 sin^2(phi)) for the parallel, with k^2 = 0.81; the
        // result is about 25.9 degrees. For k = 1.1 the cosine would exceed 1, so no parallel
        // exists and 0 is expected.
        double parallel;
    } cases[] = {
        {0.9, std::acos(std::sqrt((0.81 - 0.81 * e2) / (1.0 - 0.81 * e2)))},
        {1.1, 0.0},
    };
    for (const auto& c : cases)
    {
        mercator p(kKrassowsky1940, 51.0 * kMercDegree, 0.0, {0.0, 0.0});
        EXPECT_EQ(p.variant(), 2);
        p.set_scale_factor(c.scale, true);
        EXPECT_NEAR(p.value(projection_parameter_id_t::standard_parallel_1), c.parallel, 1e-14) << c.scale;
        // The factor in use is the one that was set, even for 1.1, where the parallel of 0 would
        // give 1.
        EXPECT_EQ(p.axis_factors().x, c.scale);
    }
    // Without notification nothing is derived.
    mercator quiet(kKrassowsky1940, 51.0 * kMercDegree, 0.0, {0.0, 0.0});
    quiet.set_scale_factor(0.9, false);
    EXPECT_EQ(quiet.standard_parallel_1(), 0.0);
}

TEST(Mercator, VariantCFromTheScaleFactor)
{
    // The database form: the parallel follows from k0 on the side of the origin.
    const mercator p(mercator::variant_c_from_scale{}, kKrassowsky1940, {51.0 * kMercDegree, -42.0 * kMercDegree},
                     {0.0, 0.0}, 0.9);
    EXPECT_EQ(p.variant(), 3);
    // The scale fixes only the cosine of the parallel, which is the same north and south. The
    // origin at -42 degrees picks the negative solution, about -25.9 degrees.
    EXPECT_LT(p.standard_parallel_1(), 0.0);
    EXPECT_TRUE(p.is_set(projection_parameter_id_t::standard_parallel_1));
    EXPECT_EQ(p.axis_factors().y, 0.9);
    EXPECT_EQ(p.epsg_code(), 1108);
}

TEST(Mercator, VariantCNorthingAtTheLatitudeOfFalseOrigin)
{
    mercator p(kKrassowsky1940, {51.0 * kMercDegree, 42.0 * kMercDegree}, 42.0 * kMercDegree, {1000.0, 2000.0});
    const point3 grid = p.apply({60.0 * kMercDegree, 42.0 * kMercDegree, 0.0});
    // At the latitude of origin the offset cancels the northing, leaving the false northing of
    // 2000. The longitude, 9 degrees off the origin, has no influence.
    EXPECT_NEAR(grid.y, 2000.0, 1e-8);
    EXPECT_EQ(p.epsg_code(), 1108);
    EXPECT_EQ(p.method_name(), "Mercator (Variant C)");
    EXPECT_EQ(p.long_name(), "Mercator (Variant C)");
    // The offset is the northing of latitude 42 counted from the equator. It accounts for the
    // difference between the published variants B and C: 5171848.07 - 1351950.22 = 3819897.85.
    EXPECT_GT(p.variant_c_offset(), 0.0);
    // The offset exists only in variant C.
    EXPECT_EQ(VariantB().variant_c_offset(), 0.0);
}

TEST(Mercator, PointScaleAndConvergence)
{
    auto a = VariantA();
    const scale_factors equator = a.point_scale({0.3, 0.0, 0.0});
    EXPECT_DOUBLE_EQ(equator.k, 0.997);
    EXPECT_DOUBLE_EQ(equator.h, 0.997);
    // The true scale grows without bound towards a pole and would be near 50000 at 2e-5 radians
    // from it. Zero is returned instead, so callers must read 0 as having no usable scale.
    for (const double lat : {std::numbers::pi / 2 - 2e-5, -std::numbers::pi / 2})
    {
        const scale_factors pole = a.point_scale({0.3, lat, 0.0});
        EXPECT_EQ(pole.k, 0.0);
        EXPECT_EQ(pole.h, 0.0);
    }
    const double phi = 50.0 * kMercDegree;
    const scale_factors mid = a.point_scale({0.3, phi, 0.0});
    EXPECT_DOUBLE_EQ(mid.k, 0.997 * std::sqrt(1.0 - kBessel1841.e2() * std::sin(phi) * std::sin(phi)) / std::cos(phi));
    reverse_mercator r(a);
    // The reverse takes a geographic point here too, not a grid point, and gives the identical
    // value.
    EXPECT_EQ(r.point_scale({0.3, phi, 0.0}).k, mid.k);
    // Meridians are parallel vertical lines in this projection, so grid north and true north
    // agree.
    EXPECT_EQ(a.grid_convergence({1.0, 0.7, 0.0}), 0.0);
    EXPECT_EQ(r.grid_convergence({1.0, 0.7, 0.0}), 0.0);
}

TEST(Mercator, NotifiedChangesRerunTheRefresh)
{
    auto p = VariantC();
    const double offset = p.variant_c_offset();
    // Moving the origin from 42 to 40 degrees shortens the distance to the equator. The offset
    // must be rebuilt for latitude 40 to map to northing 0 below.
    p.set_origin({51.0 * kMercDegree, 40.0 * kMercDegree}, true);
    EXPECT_LT(p.variant_c_offset(), offset);
    const point3 grid = p.apply({53.0 * kMercDegree, 40.0 * kMercDegree, 0.0});
    EXPECT_NEAR(grid.y, 0.0, 1e-8);
    // Variant A with a changed origin latitude and unit scale takes the new parallel scale.
    mercator a(kBessel1841, {0.0, 0.0}, {0.0, 0.0}, 1.0);
    EXPECT_EQ(a.axis_factors().x, 1.0);
    a.set_origin({0.0, 30.0 * kMercDegree}, true);
    EXPECT_LT(a.axis_factors().x, 1.0);
}

TEST(Mercator, PseudoMercator)
{
    auto web = WebMercator();
    // The radius defaults to the semi-major axis, and a value derived this way is not reported as
    // set.
    EXPECT_EQ(web.radius_of_auxiliary_sphere(), 6378137.0);
    EXPECT_FALSE(web.is_set(projection_parameter_id_t::radius_of_auxiliary_sphere));
    EXPECT_FALSE(web.is_set(projection_parameter_id_t::scale_factor));
    EXPECT_TRUE(web.is_set(projection_parameter_id_t::variant));
    const double e2 = web.ellipsoid().e2();
    // On the equator the scales are 1 along the parallel and 1 / (1 - e2) along the meridian, so
    // (h - k) / (h + k) reduces to e2 / (2 - e2). The distortion is about 0.385 degrees.
    EXPECT_NEAR(web.max_angular_distortion({0.0, 0.0, 0.0}), 2.0 * std::asin(e2 / (2.0 - e2)), 1e-15);
    // The scales are zero at the pole, where the same ratio would be 0 / 0; the answer is 0.
    EXPECT_EQ(web.max_angular_distortion({0.0, std::numbers::pi / 2, 0.0}), 0.0);

    // Scales: R/(nu cos phi) along the parallel, R/(rho cos phi) along the meridian.
    const double phi = 0.6;
    const double s = std::sin(phi);
    const double nu = web.ellipsoid().prime_vertical_radius_from_sin(s);
    const double rho = web.ellipsoid().meridian_radius_from_sin(s);
    const scale_factors k = web.point_scale({0.0, phi, 0.0});
    EXPECT_DOUBLE_EQ(k.k, 6378137.0 / (nu * std::cos(phi)));
    EXPECT_DOUBLE_EQ(k.h, 6378137.0 / (rho * std::cos(phi)));
    // Azimuth 0 runs along the meridian and gives h; a quarter turn runs along the parallel and
    // gives k.
    EXPECT_DOUBLE_EQ(web.scale_in_azimuth({0.0, phi, 0.0}, 0.0), k.h);
    EXPECT_DOUBLE_EQ(web.scale_in_azimuth({0.0, phi, 0.0}, std::numbers::pi / 2), k.k);
    EXPECT_EQ(web.point_scale({0.0, -std::numbers::pi / 2, 0.0}).k, 0.0);
    EXPECT_FALSE(web.is_conformal());
    EXPECT_EQ(web.grid_convergence({0.3, 0.3, 0.0}), 0.0);

    // The latitude of origin is subtracted from the latitude.
    pseudo_mercator shifted(datum_ellipsoid::wgs_84(), {0.2, 10.0 * kMercDegree}, {500.0, 700.0}, 1.0);
    // The parallel mirrors the latitude of origin but, being derived, does not count as set.
    EXPECT_EQ(shifted.standard_parallel_1(), 10.0 * kMercDegree);
    EXPECT_FALSE(shifted.is_set(projection_parameter_id_t::standard_parallel_1));
    const point3 at_origin = shifted.apply({0.2, 10.0 * kMercDegree, 0.0});
    EXPECT_NEAR(at_origin.x, 500.0, 1e-9);
    EXPECT_NEAR(at_origin.y, 700.0, 1e-9);

    // A radius set after the ellipsoid stays; a new ellipsoid resets it.
    web.set_radius_of_auxiliary_sphere(6371000.0, true);
    EXPECT_EQ(web.radius_of_auxiliary_sphere(), 6371000.0);
    web.set_ellipsoid(datum_ellipsoid::international_1924(), true);
    EXPECT_EQ(web.radius_of_auxiliary_sphere(), 6378388.0);

    // On a sphere item.
    const pseudo_mercator ball(datum_sphere("Ball", 6371000.0), {0.0, 0.0}, 0.5, {0.0, 0.0}, 1.0);
    EXPECT_EQ(ball.radius_of_auxiliary_sphere(), 6371000.0);
    // Passing a standard parallel to the constructor selects variant 2, and that parallel does
    // count as set.
    EXPECT_EQ(ball.variant(), 2);
    EXPECT_TRUE(ball.is_set(projection_parameter_id_t::standard_parallel_1));
}

TEST(Mercator, FamilyTable)
{
    struct Case
    {
        std::unique_ptr<map_projection> forward;
        const char* name;
        std::int32_t code;
        std::uint32_t tag;
        std::uint32_t reverse_tag;
        const std::type_info& forward_type;
        const std::type_info& reverse_type;
        bool conformal;
    };
    // The default-constructed mercator must report the same identity as variant A.
    Case cases[] = {
        {std::make_unique<mercator>(), "Mercator 1SP", 9804, make_tag("fmer"), make_tag("rmer"), typeid(mercator),
         typeid(reverse_mercator), true},
        {std::make_unique<mercator>(VariantA()), "Mercator 1SP", 9804, make_tag("fmer"), make_tag("rmer"),
         typeid(mercator), typeid(reverse_mercator), true},
        {std::make_unique<mercator>(VariantB()), "Mercator 2SP", 9805, make_tag("fmer"), make_tag("rmer"),
         typeid(mercator), typeid(reverse_mercator), true},
        {std::make_unique<mercator>(VariantC()), "Mercator (Variant C)", 1108, make_tag("fmer"), make_tag("rmer"),
         typeid(mercator), typeid(reverse_mercator), true},
        {std::make_unique<pseudo_mercator>(WebMercator()), "Popular Visualisation Pseudo Mercator", 1024,
         make_tag("fweb"), make_tag("rweb"), typeid(pseudo_mercator), typeid(reverse_pseudo_mercator), false},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        map_projection& f = *c.forward;
        EXPECT_EQ(f.method_name(), c.name);
        EXPECT_EQ(f.epsg_code(), c.code);
        EXPECT_EQ(f.method_authority().code(), c.code);
        EXPECT_EQ(f.tag(), c.tag);
        EXPECT_EQ(f.source_kind(), 274);
        EXPECT_EQ(f.target_kind(), 4116);
        EXPECT_EQ(f.is_conformal(), c.conformal);
        EXPECT_EQ(f.type(), c.forward_type);
        // The clone is gone after this statement, but the type_info it refers to is not.
        EXPECT_EQ(f.clone()->type(), c.forward_type);
        const std::unique_ptr<transform> r = f.inverse();
        EXPECT_EQ(r->type(), c.reverse_type);
        EXPECT_EQ(r->method_name(), c.name);
        EXPECT_EQ(r->epsg_code(), -c.code);
        EXPECT_EQ(r->tag(), c.reverse_tag);
        // The inverse swaps the source and target kinds of the forward projection.
        EXPECT_EQ(r->source_kind(), 4116);
        EXPECT_EQ(r->target_kind(), 274);
        EXPECT_EQ(r->clone()->type(), c.reverse_type);
        EXPECT_EQ(r->inverse()->type(), c.forward_type);
    }
}

TEST(Mercator, PolesAndNonFiniteInput)
{
    auto a = VariantA();
    // The poles do not behave alike: the north pole gives a finite northing and the south pole
    // exactly minus infinity, so a finite result does not rule out a pole.
    EXPECT_TRUE(std::isfinite(a.apply({0.0, std::numbers::pi / 2, 0.0}).y));
    EXPECT_EQ(a.apply({0.0, -std::numbers::pi / 2, 0.0}).y, -INFINITY);
    EXPECT_TRUE(std::isnan(a.apply({NAN, 0.5, 0.0}).x));
    auto web = WebMercator();
    // 2.0 radians lies beyond the pole at about 1.571; such a latitude yields NaN and is neither
    // clamped nor wrapped.
    EXPECT_TRUE(std::isnan(web.apply({0.0, 2.0, 0.0}).y));
}

} // namespace Vyk::geo2::mercator_tests
