// Edge cases of the Mercator, oblique Mercator, conic, azimuthal,
// stereographic, tangent-plane and rectangular projections.
#include "geodesy_legacy/geodesy_math.h"
#include "geodesy_legacy/proj_conic.h"
#include "geodesy_legacy/proj_mercator.h"
#include "geodesy_legacy/proj_stereo.h"
#include "geodesy_legacy/projection_factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace projection_edge_test {

constexpr double kDeg = 0.017453292519943295;
// Pole checks use EXPECT_EQ against this constant, so a pole result has to be this exact double
// and not merely close to it.
constexpr double kHalfPi = 1.5707963267948966;

CEllipsoid Wgs84()
{
    return CEllipsoid("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
}

CEllipsoid Sphere()
{
    return CEllipsoid("Sphere", 6371000.0, 0.0, 0.0, 1.0, 1.0);
}

// Builds through CreateProjection and narrows to T; null means the type number gave nothing or
// another class. The array reference fixes the count at seven: origin latitude, central meridian,
// false easting, false northing, scale factor, then two values whose meaning depends on the type.
// The ellipsoid goes in by address, so the tests keep it in a local that outlives the projection.
template <class T = CProjection>
std::unique_ptr<T> Make(int type, const CEllipsoid& ellipsoid, const double (&p)[7])
{
    const double local[12] = {};
    CProjection* made = CreateProjection(type, 0, 0, 0, p, local, &ellipsoid);
    T* typed = dynamic_cast<T*>(made);
    // After a failed cast nobody owns the object, so it is deleted here; for a null from the
    // factory the delete does nothing.
    if (!typed)
        delete made;
    return std::unique_ptr<T>(typed);
}

CGeographicPoint At(const CEllipsoid& ellipsoid, double lat, double lon, double height = 0.0)
{
    CGeographicPoint point(lat, lon, height);
    point.SetEllipsoid(&ellipsoid);
    return point;
}

// A projection that declines to compute leaves its output as it was, which this helper would hide.
// The equal-parallels Albers check therefore calls the member directly with a seeded point.
CGridPoint Forward(const CProjection& projection, const CGeographicPoint& point)
{
    CGridPoint grid(&projection);
    projection.Forward(point, grid);
    return grid;
}

CGeographicPoint Inverse(const CProjection& projection, double e, double n, double h = 0.0)
{
    CGridPoint grid(e, n, h);
    grid.SetProjection(&projection);
    CGeographicPoint geo(projection.GetEllipsoid());
    projection.Inverse(grid, geo);
    return geo;
}

// Parameter 0 has two readings. With the scale factor 0.9996 it is the origin latitude; with a
// scale factor of exactly 1 it is a standard parallel. The blocks take an origin on the equator,
// an origin at 30 degrees and a parallel at 30 degrees.
TEST(MercatorEdges, ScaleFactorAndStandardParallelForms)
{
    const CEllipsoid wgs84 = Wgs84();
    {
        const auto m = Make<ProjMercator>(7, wgs84, {0.0, 10.0 * kDeg, 500.0, 700.0, 0.9996, 0, 0});
        ASSERT_TRUE(m);
        // The scale factor is folded into the stored radius: 0.9996 * 6378137 = 6375585.7452.
        EXPECT_DOUBLE_EQ(m->GetRadius(), 0.9996 * 6378137.0);
        const CGridPoint g = Forward(*m, At(wgs84, 0.0, 10.0 * kDeg));
        EXPECT_NEAR(g.Easting, 500.0, 1e-9);
        EXPECT_NEAR(g.Northing, 700.0, 1e-9);
    }
    {
        const auto m = Make<ProjMercator>(7, wgs84, {30.0 * kDeg, 10.0 * kDeg, 500.0, 700.0, 0.9996, 0, 0});
        EXPECT_DOUBLE_EQ(m->m_lat0, 30.0 * kDeg);
        const CGridPoint g = Forward(*m, At(wgs84, 30.0 * kDeg, 10.0 * kDeg));
        EXPECT_NEAR(g.Easting, 500.0, 1e-8);
        EXPECT_NEAR(g.Northing, 700.0, 1e-8);
        EXPECT_EQ(m->GetConvergence(At(wgs84, 45.0 * kDeg, 20.0 * kDeg)), 0.0);
    }
    {
        // The standard-parallel form: scale 1 on the parallel, as the numeric scale finds.
        const auto m = Make<ProjMercator>(7, wgs84, {30.0 * kDeg, 0.0, 0.0, 0.0, 1.0, 0, 0});
        // The parallel only sets the scale. The origin latitude falls back to 0, which is why the
        // equator has northing 0 at the end of this block.
        EXPECT_EQ(m->m_lat0, 0.0);
        EXPECT_NEAR(m->GetPointScale(At(wgs84, 30.0 * kDeg, 1.0 * kDeg)), 1.0, 1e-14);
        EXPECT_NEAR(m->GetPointScale(At(wgs84, -30.0 * kDeg, 1.0 * kDeg)), 1.0, 1e-14);
        const CGeographicPoint p = At(wgs84, 50.0 * kDeg, 1.0 * kDeg);
        // The qualified call skips the override and runs the base class version, whose numerical
        // result allows 1e-8 rather than the 1e-14 of the closed form.
        EXPECT_NEAR(m->GetPointScale(p), m->CProjection::GetPointScale(p), 1e-8);
        EXPECT_NEAR(Forward(*m, At(wgs84, 0.0, 1.0 * kDeg)).Northing, 0.0, 1e-9);
    }
}

// The constants of this projection divide by the cosine of the centre latitude and by the cosine
// of the azimuth, so a centre on the pole and an azimuth of 90 degrees each need their own
// handling.
TEST(HotineEdges, PoleCentreAndVariantBAtRightAngles)
{
    const CEllipsoid wgs84 = Wgs84();
    const auto pole = Make<ProjOblMercator>(13, wgs84, {kHalfPi, 0.0, 0.0, 0.0, 1.0, 0.3, 0.3});
    ASSERT_TRUE(pole);
    // The pole is pulled back by 2e-5 radians, which keeps the cosine of the centre latitude above
    // zero.
    EXPECT_EQ(pole->m_lat0, 1.5707763267948966);
    const auto north = Make<ProjOblMercator>(9, wgs84, {40.0 * kDeg, 10.0 * kDeg, 0, 0, 1.0, kHalfPi, kHalfPi});
    // The centre's u is A/B times an arctangent whose argument grows without limit as the azimuth
    // nears 90 degrees. The arctangent becomes pi/2 and takes the sign of the centre latitude,
    // hence minus for the southern centre.
    EXPECT_NEAR(north->GetUc(), kHalfPi * north->GetAOverB(), 1e-6);
    const auto south = Make<ProjOblMercator>(9, wgs84, {-40.0 * kDeg, 10.0 * kDeg, 0, 0, 1.0, kHalfPi, kHalfPi});
    EXPECT_NEAR(south->GetUc(), -kHalfPi * south->GetAOverB(), 1e-6);
    EXPECT_STREQ(north->GetName(), "Hotine Oblique Mercator (Variant B)");
    EXPECT_STREQ(pole->GetName(), "Hotine Oblique Mercator (Variant A)");
}

// Variant B with azimuth and rectified grid angle both 90 degrees (the EPSG
// form of the Swiss grid), beside PROJ 9.1:
//   cs2cs -f %.6f +proj=longlat +ellps=bessel +to +proj=omerc +lat_0=46.9524055555556
//         +lonc=7.43958333333333 +alpha=90 +gamma=90 +k=1 +x_0=2600000 +y_0=1200000 +ellps=bessel
TEST(HotineEdges, VariantBAtRightAnglesAgreesWithProj)
{
    const CEllipsoid bessel("Bessel 1841", 6377397.155, 0.0, 299.1528128, 1.0, 1.0);
    const auto swiss = Make<ProjOblMercator>(9, bessel,
                                             {46.9524055555556 * kDeg, 7.43958333333333 * kDeg, 2600000.0, 1200000.0,
                                              1.0, kHalfPi, kHalfPi});
    ASSERT_TRUE(swiss);
    // Columns are longitude and latitude in degrees, then easting and northing. At takes latitude
    // first, hence r[1] before r[0] below. The first row is the centre and gives the false
    // coordinates.
    const double rows[][4] = {
        {7.43958333333333, 46.9524055555556, 2600000.0, 1200000.0},
        {8, 47.5, 2642220.228560, 1261023.950939},
        {6, 46, 2488489.649526, 1095160.858721},
        {10.4, 47.1, 2824657.225391, 1220647.957605},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r[0] << ", " << r[1]);
        const CGridPoint grid = Forward(*swiss, At(bessel, r[1] * kDeg, r[0] * kDeg));
        EXPECT_NEAR(grid.Easting, r[2], 1e-3);
        EXPECT_NEAR(grid.Northing, r[3], 1e-3);
        // The inverse starts from the tabulated grid values, not from the forward result, so
        // errors in the two directions cannot cancel. 1e-8 degrees is about 1 mm on the ground.
        const CGeographicPoint back = Inverse(*swiss, r[2], r[3]);
        EXPECT_NEAR(back.Latitude / kDeg, r[1], 1e-8);
        EXPECT_NEAR(back.Longitude / kDeg, r[0], 1e-8);
    }
}

TEST(LambertConicEdges, WestOrientatedOneParallelApexAndNames)
{
    const CEllipsoid wgs84 = Wgs84();
    const double p[7] = {45.0 * kDeg, 3.0 * kDeg, 700000.0, 200000.0, 0.9999, 45.0 * kDeg, 0.0};
    const auto plain = Make<ProjLambert1>(5, wgs84, p);
    const auto west = Make<ProjLambert1>(20, wgs84, p);
    ASSERT_TRUE(plain && west);
    // The false easting is stored negated, yet the grid still shows +700000 on the central
    // meridian; a plain easting of 900000 becomes 2 * 700000 - 900000 = 500000.
    EXPECT_EQ(west->m_falseEasting, -700000.0);
    const CGeographicPoint point = At(wgs84, 47.0 * kDeg, 6.0 * kDeg);
    const CGridPoint a = Forward(*plain, point);
    const CGridPoint b = Forward(*west, point);
    // E = FE - rho sin(theta): the mirror of the plain easting about FE.
    EXPECT_NEAR(b.Easting, 2.0 * 700000.0 - a.Easting, 1e-6);
    EXPECT_NEAR(b.Northing, a.Northing, 1e-9);
    const CGeographicPoint back = Inverse(*west, b.Easting, b.Northing);
    EXPECT_NEAR(back.Latitude, point.Latitude, 1e-11);
    EXPECT_NEAR(back.Longitude, point.Longitude, 1e-11);
    EXPECT_STREQ(west->GetName(), "Lambert Conic Conformal (1SP West Orientated)");
    EXPECT_STREQ(plain->GetName(), "Lambert Conic Conformal (One Standard Parallel)");

    // The cone constant for two parallels is a quotient of differences that tends to 0/0 as they
    // meet. At 5e-9 radians, about 3 cm on the ground, the pair counts as one parallel and the
    // constant is the sine of its latitude.
    const auto close = Make<ProjLambert2>(6, wgs84, {45.0 * kDeg, 0, 0, 0, 1, 45.0 * kDeg, 45.0 * kDeg + 5e-9});
    EXPECT_DOUBLE_EQ(close->GetN(), std::sin(45.0 * kDeg));

    // The apex (the pole's grid position) inverts to the pole and the central meridian.
    const auto cone = Make<ProjLambert2>(6, wgs84, {40.0 * kDeg, 7.0 * kDeg, 1000, 2000, 1, 35.0 * kDeg, 50.0 * kDeg});
    const CGridPoint apex = Forward(*cone, At(wgs84, kHalfPi, 7.0 * kDeg));
    // At the apex the radius is zero and the direction undefined. Half a metre away still counts
    // as the apex, so the exact central meridian comes back instead of a longitude computed from
    // the small offset.
    const CGeographicPoint top = Inverse(*cone, apex.Easting + 0.5, apex.Northing);
    EXPECT_EQ(top.Latitude, kHalfPi);
    EXPECT_EQ(top.Longitude, 7.0 * kDeg);
    // Southern parallels make the cone constant negative, which affects the signs of radius and
    // angle. The ordinary point at the end checks that handling away from the apex.
    const auto southern = Make<ProjLambert2>(6, wgs84, {-40.0 * kDeg, 7.0 * kDeg, 0, 0, 1, -35.0 * kDeg, -50.0 * kDeg});
    const CGridPoint southApex = Forward(*southern, At(wgs84, -kHalfPi, 7.0 * kDeg));
    EXPECT_EQ(Inverse(*southern, southApex.Easting, southApex.Northing + 0.5).Latitude, -kHalfPi);
    const CGeographicPoint sp = At(wgs84, -45.0 * kDeg, 9.0 * kDeg);
    const CGridPoint sg = Forward(*southern, sp);
    EXPECT_NEAR(Inverse(*southern, sg.Easting, sg.Northing).Latitude, sp.Latitude, 1e-11);
}

TEST(AzimuthalEdges, PoleRuleOfTheLambertAzimuthal)
{
    const CEllipsoid wgs84 = Wgs84();
    // This latitude is 2e-5 radians short of the pole and is snapped to it, giving aspect 1 and
    // the exact pole as origin. The 1.57077 below is about 2.6e-5 short and stays oblique, so the
    // limit lies between the two.
    const auto polar = Make<ProjLambert>(18, wgs84, {1.5707763267948966, 0.2, 100.0, 200.0, 1.0, 0, 0});
    ASSERT_TRUE(polar);
    EXPECT_EQ(polar->m_aspect, 1);
    EXPECT_EQ(polar->m_lat0, kHalfPi);
    const CGeographicPoint top = Inverse(*polar, 100.0, 200.0);
    EXPECT_EQ(top.Latitude, kHalfPi);
    EXPECT_EQ(top.Longitude, 0.2);
    const auto oblique = Make<ProjLambert>(18, wgs84, {1.57077, 0.2, 100.0, 200.0, 1.0, 0, 0});
    EXPECT_EQ(oblique->m_aspect, 0);
    EXPECT_EQ(oblique->m_lat0, 1.57077);
    const auto south = Make<ProjLambert>(18, wgs84, {-kHalfPi, 0.2, 0.0, 0.0, 1.0, 0, 0});
    EXPECT_EQ(south->m_aspect, 2);
    const CGeographicPoint p = At(wgs84, -70.0 * kDeg, 30.0 * kDeg);
    const CGridPoint g = Forward(*south, p);
    const CGeographicPoint back = Inverse(*south, g.Easting, g.Northing);
    EXPECT_NEAR(back.Latitude, p.Latitude, 1e-11);
    EXPECT_NEAR(back.Longitude, p.Longitude, 1e-11);
}

TEST(AlbersEdges, EqualParallelsLeaveTheOutputAndSpheresGiveNumbers)
{
    const CEllipsoid wgs84 = Wgs84();
    // With equal parallels the general quotient for the cone constant is 0/0. Both directions then
    // return without writing, and the seeded values in grid and geo make that visible.
    const auto flat = Make<ProjAlbers>(19, wgs84, {0, 0, 0, 0, 1, 30.0 * kDeg, 30.0 * kDeg});
    ASSERT_TRUE(flat);
    CGridPoint grid(12.0, 34.0, 56.0);
    flat->Forward(At(wgs84, 0.5, 0.5), grid);
    EXPECT_EQ(grid.Easting, 12.0);
    EXPECT_EQ(grid.Northing, 34.0);
    EXPECT_EQ(grid.Height, 56.0);
    CGeographicPoint geo(0.1, 0.2, 0.3);
    flat->Inverse(grid, geo);
    EXPECT_EQ(geo.Latitude, 0.1);
    EXPECT_EQ(geo.Longitude, 0.2);
    EXPECT_EQ(geo.Height, 0.3);

    const CEllipsoid sphere = Sphere();
    // The ellipsoidal equal-area formulas contain 1/(2e), undefined on a sphere. Without a special
    // case the coordinates would not be finite, hence the isfinite assertion before the round
    // trip.
    const auto albers = Make<ProjAlbers>(19, sphere, {23.0 * kDeg, -96.0 * kDeg, 0, 0, 1, 29.5 * kDeg, 45.5 * kDeg});
    const auto laea = Make<ProjLambert>(18, sphere, {52.0 * kDeg, 10.0 * kDeg, 0, 0, 1, 0, 0});
    for (const CProjection* projection :
         {static_cast<const CProjection*>(albers.get()), static_cast<const CProjection*>(laea.get())}) {
        SCOPED_TRACE(projection->GetName());
        const CGeographicPoint p = At(sphere, 35.0 * kDeg, -75.0 * kDeg);
        const CGridPoint g = Forward(*projection, p);
        ASSERT_TRUE(std::isfinite(g.Easting) && std::isfinite(g.Northing));
        const CGeographicPoint back = Inverse(*projection, g.Easting, g.Northing);
        EXPECT_NEAR(back.Latitude, p.Latitude, 1e-11);
        EXPECT_NEAR(back.Longitude, p.Longitude, 1e-11);
    }
    // Snyder's spherical Albers: n = (sin phi1 + sin phi2) / 2 at the Snyder example.
    const CGridPoint g = Forward(*albers, At(sphere, 35.0 * kDeg, -75.0 * kDeg));
    const double n = (std::sin(29.5 * kDeg) + std::sin(45.5 * kDeg)) / 2.0;
    const double c = std::cos(29.5 * kDeg) * std::cos(29.5 * kDeg) + 2.0 * n * std::sin(29.5 * kDeg);
    const double rho = 6371000.0 * std::sqrt(c - 2.0 * n * std::sin(35.0 * kDeg)) / n;
    // The 21 degrees are -75 less the central meridian of -96; with n about 0.6028 the angle on
    // the cone is about 12.66 degrees.
    EXPECT_NEAR(g.Easting, rho * std::sin(n * 21.0 * kDeg), 1e-6);
}

// Parameter 5 decides the form. Zero gives the oblique case about parameter 0; otherwise its sign
// picks the pole and parameter 0 is ignored. At -1.2 it is a standard parallel whose own scale
// replaces the 0.5, while the pole itself keeps the given 0.994.
TEST(StereographicEdges, PolarRulesOfTypeTen)
{
    const CEllipsoid wgs84 = Wgs84();
    const auto replaced = Make<ProjStereo>(10, wgs84, {0.3, 0.0, 1000.0, 2000.0, 0.5, -1.2, 0.0});
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->m_aspect, 2);
    EXPECT_NE(replaced->m_scaleFactor, 0.5);
    EXPECT_EQ(replaced->m_lat0, -kHalfPi);
    EXPECT_STREQ(replaced->GetName(), "South Polar Stereographic");
    const auto kept = Make<ProjStereo>(10, wgs84, {0.3, 0.0, 1000.0, 2000.0, 0.994, kHalfPi, 0.0});
    EXPECT_EQ(kept->m_scaleFactor, 0.994);
    EXPECT_EQ(kept->m_lat0, kHalfPi);
    EXPECT_EQ(Inverse(*kept, 1000.0, 2000.0).Latitude, kHalfPi);
    EXPECT_EQ(Inverse(*replaced, 1000.0, 2000.0).Latitude, -kHalfPi);
    // The far hemisphere gets the radius of its mirror image.
    const CGridPoint up = Forward(*kept, At(wgs84, 0.5, 0.7));
    const CGridPoint down = Forward(*kept, At(wgs84, -0.5, 0.7));
    EXPECT_NEAR(std::hypot(up.Easting - 1000.0, up.Northing - 2000.0),
                std::hypot(down.Easting - 1000.0, down.Northing - 2000.0), 1e-6);
    // The usual quotient for the scale is 0/0 at the pole, where the scale factor itself is the
    // answer.
    EXPECT_EQ(kept->GetPointScale(At(wgs84, kHalfPi, 0.0)), 0.994);
    const auto oblique = Make<ProjStereo>(10, wgs84, {0.3, 0.1, 0, 0, 1.0, 0.0, 0.0});
    EXPECT_EQ(oblique->m_aspect, 0);
    EXPECT_EQ(oblique->m_lat0, 0.3);
    EXPECT_STREQ(oblique->GetName(), "Oblique Stereographic");
    const CGeographicPoint q = At(wgs84, 0.35, 0.15);
    EXPECT_NEAR(oblique->GetPointScale(q), oblique->CProjection::GetPointScale(q), 1e-8);
    EXPECT_NEAR(oblique->GetConvergence(q), oblique->CProjection::GetConvergence(q), 1e-6);
}

TEST(TangentPlaneEdges, HeightScaledInAndOutAndFixedScales)
{
    const CEllipsoid wgs84 = Wgs84();
    const auto plane = Make(12, wgs84, {0.9, 0.1, 0.0, 0.0, 2.0, 0.0, 0.25});
    ASSERT_TRUE(plane);
    // The point sits on the plane's origin, so easting and northing vanish, and its height of 10
    // comes out as 10 despite the scale of 2.
    const CGridPoint g = Forward(*plane, At(wgs84, 0.9, 0.1, 10.0));
    EXPECT_NEAR(g.Easting, 0.0, 1e-6);
    EXPECT_NEAR(g.Northing, 0.0, 1e-6);
    EXPECT_NEAR(g.Height, 10.0, 1e-6);
    const CGeographicPoint back = Inverse(*plane, g.Easting, g.Northing, g.Height);
    EXPECT_NEAR(back.Latitude, 0.9, 1e-12);
    EXPECT_NEAR(back.Longitude, 0.1, 1e-12);
    EXPECT_NEAR(back.Height, 10.0, 1e-6);
    double v[6] = {-1, -1, -1, -1, -1, -1};
    const CGridPoint other(5.0, 5.0, 0.0);
    // The results come straight from the parameters: the first two outputs give back parameter 4,
    // the third and fifth give back parameter 6, and the others are zero. The -1 seeds would
    // expose an output left unwritten.
    EXPECT_EQ(plane->ComputeScaleAndConvergence(1, g, other, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 243u);
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(v[1], 2.0);
    EXPECT_EQ(v[2], 0.25);
    EXPECT_EQ(v[3], 0.0);
    EXPECT_EQ(v[4], 0.25);
    EXPECT_EQ(v[5], 0.0);
    EXPECT_STREQ(plane->GetName(), "Tangent Plane");
}

TEST(RectangularEdges, PlateCarreeEquirectangularAndTheRadius)
{
    const CEllipsoid wgs84 = Wgs84();
    const auto plate = Make<ProjRectangular>(15, wgs84, {0, 0, 0, 0, 1, 0.0, 0.0});
    ASSERT_TRUE(plate);
    // A hex escape takes in as many hex digits as follow, so the letter e after \xE9 would be read
    // as part of it. Splitting the literal ends the escape after one byte.
    EXPECT_EQ(std::strcmp(plate->GetName(), "Plate Carr\xE9"
                                            "e (Spherical Earth)"),
              0);
    // Parameter 6 is the sphere's radius, and zero selects 6371000 rather than the ellipsoid's
    // 6378137.
    EXPECT_EQ(plate->GetRadius(), 6371000.0);
    const auto equi = Make<ProjRectangular>(16, wgs84, {0, 0, 0, 0, 1, 0.5, 0.0});
    EXPECT_STREQ(equi->GetName(), "Equirectangular (Spherical Earth)");
    EXPECT_EQ(equi->GetCosParallel(), std::cos(0.5));
    // Parameter 5 is the standard parallel, whose cosine shortens eastings: 0.1 * 6371000 *
    // 0.87758 is about 559108.
    EXPECT_NEAR(Forward(*equi, At(wgs84, 0.0, 0.1)).Easting, 0.1 * 6371000.0 * std::cos(0.5), 1e-6);
    const auto sized = Make<ProjRectangular>(16, wgs84, {0, 0, 0, 0, 1, 0.0, 1000.0});
    EXPECT_EQ(sized->GetRadius(), 1000.0);
    EXPECT_EQ(sized->GetConvergence(At(wgs84, 0.3, 0.3)), 0.0);
}

} // namespace projection_edge_test
