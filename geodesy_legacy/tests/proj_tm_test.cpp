// Transverse Mercator, Cassini-Soldner and polyconic: UTM against PROJ's
// `utm` (values written by PROJ 9.1 `proj -f %.6f +proj=utm +zone=31
// +ellps=WGS84`), a literal transcription of the Krueger series against the
// optimised form, and the edge cases of the family.
#include "geodesy_legacy/geodesy_math.h"
#include "geodesy_legacy/proj_tm.h"
#include "geodesy_legacy/projection_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace proj_tm_test {

// Radians in one degree. The tables and loops below hold degrees, while the projections take and
// return radians, so a value is multiplied by this on the way in and divided by it on the way out.
constexpr double kDeg = 0.017453292519943295;

// Each test keeps the result in a named local, because Make and At hand on the address of the
// ellipsoid they are given.
CEllipsoid Wgs84()
{
    return CEllipsoid("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
}

// Takes lat0 and lon0 in radians, unlike At, and owns the projection that CreateProjection returns
// as a raw pointer. The type codes used below are 1 and 2 for UTM, 3, 4 and 23 for the orientated
// Transverse Mercators, 8 for Cassini-Soldner and 17 for the polyconic.
std::unique_ptr<CProjection> Make(int type, const CEllipsoid& ellipsoid, double lat0, double lon0, double fe, double fn,
                                  double k0)
{
    // The order is fixed: origin latitude, origin longitude, false easting, false northing, scale.
    // Swapping two slots still compiles, since they are all doubles.
    const double p[7] = {lat0, lon0, fe, fn, k0, 0.0, 0.0};
    const double local[12] = {};
    return std::unique_ptr<CProjection>(CreateProjection(type, 0, 0, 0, p, local, &ellipsoid));
}

// Takes degrees, latitude first, and gives a point at height zero that refers to the caller's
// ellipsoid.
CGeographicPoint At(const CEllipsoid& ellipsoid, double latDeg, double lonDeg)
{
    CGeographicPoint point(latDeg * kDeg, lonDeg * kDeg, 0.0);
    point.SetEllipsoid(&ellipsoid);
    return point;
}

// The field order must match the table's braces: latitude comes before longitude here, whereas the
// polyconic rows further down begin with longitude.
struct UtmCase
{
    double lat;
    double lon;
    double easting;
    double northing;
};

// Latitude, longitude (degrees) and PROJ's UTM 31N easting and northing.
const UtmCase kUtm31[] = {
    {-60, -3, 165640.332108, -6666593.572147},
    {-60, 0, 332705.178876, -6655205.483635},
    {-60, 2.5, 472111.336056, -6651516.575620},
    {-60, 4, 555776.266752, -6651832.735434},
    {-60, 7.5, 750870.451200, -6659949.573583},
    {-60, 9, 834359.667892, -6666593.572147},
    {-60, -27, -1132525.464391, -7034625.010992},
    {-60, 33, 2132525.464391, -7034625.010992},
    {-30, -3, -79218.653554, -3333984.371390},
    {-30, 0, 210590.346764, -3322575.904385},
    {-30, 2.5, 451775.848773, -3318890.563045},
    {-30, 4, 596450.152567, -3319206.222757},
    {-30, 7.5, 934239.307435, -3327322.712508},
    {-30, 9, 1079218.653554, -3333984.371390},
    {-30, -27, -2458646.329613, -3730073.897082},
    {-30, 33, 3458646.329613, -3730073.897082},
    {0, -3, -168881.688527, 0.000000},
    {0, 0, 166021.443081, 0.000000},
    {0, 2.5, 444361.807556, 0.000000},
    {0, 4, 611280.650891, 0.000000},
    {0, 7.5, 1001256.413355, 0.000000},
    {0, 9, 1168881.688527, 0.000000},
    {0, -27, -3003410.936147, 0.000000},
    {0, 33, 4003410.936147, 0.000000},
    {25, -3, -106175.065115, 2778394.222787},
    {25, 0, 197181.312215, 2768300.218774},
    {25, 2.5, 449544.730326, 2765040.789586},
    {25, 4, 600913.026696, 2765319.944036},
    {25, 7.5, 954396.012365, 2772499.372148},
    {25, 9, 1106175.065115, 2778394.222787},
    {25, -27, -2617995.363146, 3132751.228753},
    {25, 33, 3617995.363146, 3132751.228753},
    {51.5, -3, 83695.346337, 5722516.017477},
    {51.5, 0, 291783.127824, 5709696.983573},
    {51.5, 2.5, 465293.728435, 5705547.682124},
    {51.5, 4, 569411.951089, 5705903.240228},
    {51.5, 7.5, 812285.103681, 5715035.408877},
    {51.5, 9, 916304.653663, 5722516.017477},
    {51.5, -27, -1556814.103647, 6144643.245273},
    {51.5, 33, 2556814.103647, 6144643.245273},
    {70, -3, 271293.256174, 7777138.716948},
    {70, 0, 385526.285254, 7768690.108775},
    {70, 2.5, 480914.552218, 7765951.389912},
    {70, 4, 538169.782260, 7766186.151439},
    {70, 7.5, 671635.381641, 7772210.784860},
    {70, 9, 728706.743826, 7777138.716948},
    {70, -27, -604379.118198, 8045421.624266},
    {70, 33, 1604379.118198, 8045421.624266},
    {84, -3, 430104.523464, 9331736.903311},
    {84, 0, 465005.344939, 9329005.182447},
    {84, 2.5, 494165.022296, 9328119.151146},
    {84, 4, 511669.520760, 9328195.111100},
    {84, 7.5, 552462.653950, 9330143.825054},
    {84, 9, 569895.476536, 9331736.903311},
    {84, -27, 165371.341640, 9417309.701321},
    {84, 33, 834628.658360, 9417309.701321},
};

// Both directions are checked against PROJ separately: the forward must give its grid values, and
// the inverse starts from those values rather than from our own forward, so two errors that cancel
// cannot pass.
TEST(ProjTM, Utm31AgreesWithProjWithinATenthOfAMillimetreInTheZoneAndAMillimetreAt30Degrees)
{
    const CEllipsoid wgs84 = Wgs84();
    // The false northing is 0 even for southern latitudes, so those rows have negative northings:
    // 30S at 4E is -3319206.222757, without the 10000000 m usual for southern UTM.
    const auto utm = Make(1, wgs84, 0.0, 3.0 * kDeg, 500000.0, 0.0, 0.9996);
    for (const UtmCase& c : kUtm31) {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon);
        // Distance from the central meridian at 3E picks the limit: 9E is 6 degrees away and gets
        // 0.1 mm, 33E is 30 degrees away and gets 1 mm.
        const double tolerance = std::fabs(c.lon - 3.0) <= 6.0 ? 1e-4 : 1e-3;
        CGridPoint grid(utm.get());
        utm->Forward(At(wgs84, c.lat, c.lon), grid);
        EXPECT_NEAR(grid.Easting, c.easting, tolerance);
        EXPECT_NEAR(grid.Northing, c.northing, tolerance);
        CGridPoint proj(c.easting, c.northing, 0.0);
        // This constructor was given only coordinates, so the projection has to be attached
        // separately.
        proj.SetProjection(utm.get());
        CGeographicPoint back(&wgs84);
        utm->Inverse(proj, back);
        // A millimetre is 1.6e-10 rad on the ground.
        EXPECT_NEAR(back.Latitude, c.lat * kDeg, tolerance * 1.6e-7);
        // Meridians close up towards the poles, so the same ground distance is a larger angle of
        // longitude. At 84 degrees the cosine is about 0.1045, and the limit of 1.6e-11 rad grows
        // to about 1.5e-10.
        EXPECT_NEAR(back.Longitude, c.lon * kDeg, tolerance * 1.6e-7 / std::cos(c.lat * kDeg));
    }
}

TEST(ProjTM, ConvergenceAndPointScaleMatchProj)
{
    // PROJ `proj -V +proj=utm +zone=31 +ellps=WGS84` at 3.5E 51.5N:
    // convergence 0.39130796 degrees, scale 0.99961479.
    const CEllipsoid wgs84 = Wgs84();
    const auto utm = Make(1, wgs84, 0.0, 3.0 * kDeg, 500000.0, 0.0, 0.9996);
    const CGeographicPoint p = At(wgs84, 51.5, 3.5);
    EXPECT_NEAR(utm->GetConvergence(p) / kDeg, 0.39130796, 2e-6);
    EXPECT_NEAR(utm->GetPointScale(p), 0.99961479, 1e-7);
    // Grid north and true north coincide on the central meridian and, for this projection, along
    // the equator, so both values must be zero and not merely small.
    EXPECT_DOUBLE_EQ(utm->GetConvergence(At(wgs84, 51.5, 3.0)), 0.0);
    EXPECT_DOUBLE_EQ(utm->GetConvergence(At(wgs84, 0.0, 5.0)), 0.0);
    // Fixes the sign convention: north of the equator, convergence is negative west of the central
    // meridian and positive east of it.
    EXPECT_LT(utm->GetConvergence(At(wgs84, 51.5, 1.0)), 0.0);
    EXPECT_GT(utm->GetConvergence(At(wgs84, 51.5, 5.0)), 0.0);
    // On the central meridian the point scale is k0 itself, whatever the latitude.
    EXPECT_DOUBLE_EQ(utm->GetPointScale(At(wgs84, 40.0, 3.0)), 0.9996);
    // The analytic convergence agrees with the numeric one of the base.
    const CGeographicPoint q = At(wgs84, 60.0, 7.0);
    // Naming CProjection in the call switches off virtual dispatch, so the base class's method
    // runs on the same object and can be compared with the override.
    EXPECT_NEAR(utm->GetConvergence(q), utm->CProjection::GetConvergence(q), 1e-6);
    EXPECT_NEAR(utm->GetPointScale(q), utm->CProjection::GetPointScale(q), 1e-7);
}

TEST(ProjTM, ZonesAndNames)
{
    const CEllipsoid wgs84 = Wgs84();
    // The longitude is -3 degrees in radians. Zone centres lie at 6 * zone - 183 degrees, so -3
    // gives zone 30, 3 gives 31 and 9 gives 32.
    EXPECT_EQ(Make(1, wgs84, 0.0, -0.05235987755982988, 500000.0, 0.0, 0.9996)->GetZone(), 30);
    // One degree east is no zone's centre, and -999 is the answer for that case.
    EXPECT_EQ(Make(1, wgs84, 0.0, 1.0 * kDeg, 500000.0, 0.0, 0.9996)->GetZone(), -999);
    EXPECT_EQ(Make(1, wgs84, 0.0, 3.0 * kDeg, 500000.0, 0.0, 0.9996)->GetZone(), 31);
    // Cassini-Soldner and the polyconic report a zone too, from the central meridian alone: a
    // scale of 1 and zero false coordinates do not prevent it.
    EXPECT_EQ(Make(8, wgs84, 0.0, 9.0 * kDeg, 0.0, 0.0, 1.0)->GetZone(), 32);
    EXPECT_EQ(Make(17, wgs84, 0.0, 9.0 * kDeg, 0.0, 0.0, 1.0)->GetZone(), 32);
    EXPECT_STREQ(Make(1, wgs84, 0, 0, 0, 0, 1)->GetName(), "Universal Transverse Mercator (North Hemisphere)");
    EXPECT_STREQ(Make(2, wgs84, 0, 0, 0, 0, 1)->GetName(), "Universal Transverse Mercator (South Hemisphere)");
    EXPECT_STREQ(Make(3, wgs84, 0, 0, 0, 0, 1)->GetName(), "Transverse Mercator (North Orientated)");
    EXPECT_STREQ(Make(4, wgs84, 0, 0, 0, 0, 1)->GetName(), "Transverse Mercator (North Orientated)");
    EXPECT_STREQ(Make(23, wgs84, 0, 0, 0, 0, 1)->GetName(), "Transverse Mercator (South Orientated)");
    EXPECT_STREQ(Make(8, wgs84, 0, 0, 0, 0, 1)->GetName(), "Cassini-Soldner");
    EXPECT_STREQ(Make(17, wgs84, 0, 0, 0, 0, 1)->GetName(), "American Polyconic");
    EXPECT_EQ(Make(1, wgs84, 0, 0, 0, 0, 1)->IsConformal(), 1);
    EXPECT_EQ(Make(8, wgs84, 0, 0, 0, 0, 1)->IsConformal(), 0);
    EXPECT_EQ(Make(17, wgs84, 0, 0, 0, 0, 1)->IsConformal(), 0);
}

// The origin must land on the false easting and northing whatever the axis directions or scale.
// With lat0 at 49 degrees, a meridian distance not taken off at the origin would show as more than
// 5000 km of northing.
TEST(ProjTM, TheOriginMapsToTheFalseOriginInEveryClassAndVariant)
{
    const CEllipsoid wgs84 = Wgs84();
    for (const int type : {1, 2, 3, 4, 23, 8, 17}) {
        for (const double lat0 : {0.0, 49.0, -33.0}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " lat0 " << lat0);
            const auto projection = Make(type, wgs84, lat0 * kDeg, -2.0 * kDeg, 400000.0, -100000.0, 0.9996);
            CGridPoint grid(projection.get());
            projection->Forward(At(wgs84, lat0, -2.0), grid);
            EXPECT_NEAR(grid.Easting, 400000.0, 1e-6);
            EXPECT_NEAR(grid.Northing, -100000.0, 1e-6);
        }
    }
}

// The point lies one degree north and one degree east of the origin, yet both coordinates must
// fall below the false ones because the axes point south and west. The inverse has to undo both
// reversals.
TEST(ProjTM, SouthOrientatedGridRunsWestAndSouth)
{
    const CEllipsoid wgs84 = Wgs84();
    const auto projection = Make(23, wgs84, -30.0 * kDeg, 25.0 * kDeg, 1000.0, 2000.0, 1.0);
    CGridPoint grid(projection.get());
    projection->Forward(At(wgs84, -29.0, 26.0), grid);
    EXPECT_LT(grid.Easting, 1000.0);
    EXPECT_LT(grid.Northing, 2000.0);
    CGeographicPoint back(&wgs84);
    projection->Inverse(grid, back);
    // 1e-11 rad is about 0.06 mm on the ground.
    EXPECT_NEAR(back.Latitude, -29.0 * kDeg, 1e-11);
    EXPECT_NEAR(back.Longitude, 26.0 * kDeg, 1e-11);
}

TEST(ProjTM, PolyconicEquatorAndCassiniRoundTrip)
{
    const CEllipsoid wgs84 = Wgs84();
    const double k0 = 0.9999;
    const auto poly = Make(17, wgs84, 30.0 * kDeg, -96.0 * kDeg, 100.0, 200.0, k0);
    // The same projection with its origin on the equator, unit scale and no false coordinates, so
    // that its northing is a bare meridian distance.
    const auto zero = Make(17, wgs84, 0.0, -96.0 * kDeg, 0.0, 0.0, 1.0);
    // M0 of the polyconic: the northing of (30N, central meridian) from an equator origin.
    CGridPoint m0(zero.get());
    zero->Forward(At(wgs84, 30.0, -96.0), m0);
    CGridPoint grid(poly.get());
    poly->Forward(At(wgs84, 0.0, -90.0), grid);
    // The equator lies M0 south of the 30N origin, scaled by k0, and the false northing is then
    // added.
    EXPECT_NEAR(grid.Northing, 200.0 - m0.Northing * k0, 1e-6);
    // The equator is divided true to scale, so the easting is arc length times k0: 6 degrees give
    // about 667917 m, 667850 m after scaling and 667950 m with the false easting.
    EXPECT_NEAR(grid.Easting, 100.0 + 6378137.0 * 6.0 * kDeg * k0, 1e-6);
    CGeographicPoint back(&wgs84);
    poly->Inverse(grid, back);
    // An exact comparison: a grid point on the equator must come back as latitude zero, with no
    // small residue.
    EXPECT_EQ(back.Latitude, 0.0);
    EXPECT_NEAR(back.Longitude, -90.0 * kDeg, 1e-12);

    const auto cassini = Make(8, wgs84, 48.0 * kDeg, 2.0 * kDeg, 600.0, 1200.0, 1.0);
    // The latitudes lie south of the equator and on either side of the 48N origin, all one degree
    // east of the central meridian. The limit of 1e-9 rad is about 6 mm.
    for (const double lat : {-10.0, 40.0, 55.0}) {
        CGridPoint c(cassini.get());
        cassini->Forward(At(wgs84, lat, 3.0), c);
        CGeographicPoint g(&wgs84);
        cassini->Inverse(c, g);
        EXPECT_NEAR(g.Latitude, lat * kDeg, 1e-9);
        EXPECT_NEAR(g.Longitude, 3.0 * kDeg, 1e-9);
    }
}

// Near the equator. Beside PROJ 9.1 where its forward keeps its digits
// (from 0.001 degrees of latitude on):
//   cs2cs -f %.6f +proj=longlat +ellps=WGS84 +to +proj=poly +ellps=WGS84 +lat_0=0 +lon_0=-54
//         +x_0=5000000 +y_0=10000000
// the forward within a millimetre, the inverse of PROJ's grid coordinates
// within a millimetre of the point. Closer to the equator PROJ forms
// 1 - cos(dlon sin phi) and loses the parallel's rise nu dlon^2 phi / 2 (15 mm
// at 1e-6 degrees, 30 degrees out); there the forward is checked against that
// closed form. Everywhere the inverse returns the forward's point within 0.1 mm.
TEST(ProjTM, PolyconicNearTheEquatorAgreesWithProj)
{
    const CEllipsoid wgs84 = Wgs84();
    const auto poly = Make(17, wgs84, 0.0, -54.0 * kDeg, 5000000.0, 10000000.0, 1.0);
    // Takes longitude first, the reverse of At, checks that the inverse returns the point, and
    // hands back the forward's grid so that callers can compare it with outside values.
    const auto roundTrip = [&](double lon, double lat) {
        CGridPoint grid(poly.get());
        poly->Forward(At(wgs84, lat, lon), grid);
        CGeographicPoint ours(&wgs84);
        poly->Inverse(grid, ours);
        // The difference in degrees is turned into metres with the equatorial radius. Leaving out
        // the cosine of the latitude makes the longitude check slightly stricter away from the
        // equator.
        EXPECT_LT(std::fabs(ours.Longitude / kDeg - lon) * kDeg * 6378137.0, 1e-4);
        EXPECT_LT(std::fabs(ours.Latitude / kDeg - lat) * kDeg * 6378137.0, 1e-4);
        return grid;
    };
    // Columns are longitude, latitude, easting and northing.
    const double rows[][4] = {
        {-30, 0.001, 7671667.778611, 10000120.340328}, {-20, 5, 8768875.271460, 10650368.899679},
        {-60, 0.01, 4332083.065382, 10001111.846532},  {-54.5, 0.5, 4944342.359823, 10055289.271262},
        {-90, -0.002, 992498.334189, 9999734.904275},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r[0] << ", " << r[1]);
        const CGridPoint grid = roundTrip(r[0], r[1]);
        EXPECT_NEAR(grid.Easting, r[2], 1e-3);
        EXPECT_NEAR(grid.Northing, r[3], 1e-3);
        CGridPoint theirs(poly.get());
        // PROJ's own coordinates go into the inverse, so this result does not depend on our
        // forward.
        theirs.Easting = r[2];
        theirs.Northing = r[3];
        CGeographicPoint back(&wgs84);
        poly->Inverse(theirs, back);
        EXPECT_LT(std::fabs(back.Longitude / kDeg - r[0]) * kDeg * 6378137.0, 1e-3);
        EXPECT_LT(std::fabs(back.Latitude / kDeg - r[1]) * kDeg * 6378137.0, 1e-3);
    }
    const double a = 6378137.0, e2 = wgs84.GetE2();
    for (const double lat : {1e-6, -1e-6, 1e-9, 1e-7, -1e-5}) {
        for (const double lon : {-24.0, -80.0, -54.5}) {
            SCOPED_TRACE(testing::Message() << lon << ", " << lat);
            const CGridPoint grid = roundTrip(lon, lat);
            // M = a (1 - e^2) phi and x = nu sin(E') cot(phi) = a dlon to the
            // micrometre this close to the equator.
            const double phi = lat * kDeg, dlon = (lon + 54.0) * kDeg;
            // The radius nu is taken as a here. At 1e-6 degrees north and 30 degrees out, the
            // meridian part is about 0.1106 m and the parallel's rise 0.0153 m, so the northing
            // offset is about 0.1258 m.
            EXPECT_NEAR(grid.Northing - 10000000.0, a * (1.0 - e2) * phi + a * dlon * dlon * phi / 2.0, 1e-5);
            EXPECT_NEAR(grid.Easting - 5000000.0, a * dlon, 1e-5);
        }
    }
    // The grid point that came back 0.0084 degrees (935 m) west.
    CGridPoint far(poly.get());
    // 30 degrees of equator are 3339584.724 m, which with the false easting gives this value. The
    // 0.111 m of northing belongs to about 8.8e-7 degrees of latitude at that distance.
    far.Easting = 8339584.724;
    far.Northing = 10000000.111;
    CGeographicPoint back(&wgs84);
    poly->Inverse(far, back);
    // 1e-8 degrees is about a millimetre, in keeping with grid coordinates given to the
    // millimetre.
    EXPECT_NEAR(back.Longitude / kDeg, -24.0, 1e-8);
    EXPECT_NEAR(back.Latitude / kDeg, 8.8e-7, 1e-8);
}

// The Krueger series as written, without the multiple-angle recurrences.
struct LiteralTM
{
    // A and a1 to a3 are lengths in metres for the forward series; d1 to d3 are pure numbers,
    // because the inverse divides by A before using them.
    double e, A, a1, a2, a3, d1, d2, d3;
    explicit LiteralTM(const CEllipsoid& ellipsoid)
    {
        const double a = ellipsoid.GetA();
        e = std::sqrt(ellipsoid.GetE2());
        // This n is the flattening, 1 - b/a, about 0.0033528, and not the third flattening (a -
        // b)/(a + b) often written n. The coefficients below are expanded in it, so the two cannot
        // be exchanged.
        const double n = 1.0 - std::sqrt(1.0 - ellipsoid.GetE2());
        // The radius of a sphere with the same meridian length, about 6367449.146 m for WGS 84.
        A = a * (1.0 - n / 2.0 + n * n / 16.0 + n * n * n / 32.0);
        a1 = a * (n / 4.0 - n * n / 6.0 - 11.0 * n * n * n / 384.0);
        a2 = a * (13.0 * n * n / 192.0 - 79.0 * n * n * n / 1920.0);
        a3 = a * 61.0 * n * n * n / 1920.0;
        d1 = n / 4.0 - n * n / 24.0 - 43.0 * n * n * n / 768.0;
        d2 = n * n / 192.0 + 13.0 * n * n * n / 960.0;
        d3 = 17.0 * n * n * n / 3840.0;
    }
    // Here x runs north and y runs east, in metres from the equator and the central meridian, with
    // no scale or false origin. dl is the longitude from the central meridian in radians.
    void Forward(double phi, double dl, double& x, double& y) const
    {
        const double chi = ConformalLatitude(phi, e);
        const double s = chi >= 0.0 ? 1.0 : -1.0;
        // The arctangent covers only -90 to 90 degrees, so dl must stay short of 90 degrees, where
        // its cosine reaches zero.
        const double xi = std::atan(s * std::tan(std::fabs(chi)) / std::cos(dl));
        const double c = std::cos(std::fabs(chi)) * std::sin(dl);
        // This is the inverse hyperbolic tangent of c. It needs c strictly between -1 and 1, which
        // fails only on the equator 90 degrees from the central meridian.
        const double eta = 0.5 * std::log((1.0 + c) / (1.0 - c));
        // x and y are the real and imaginary parts of one complex series in xi + i eta, hence sine
        // with cosh here and cosine with sinh for y.
        x = A * xi + a1 * std::sin(2 * xi) * std::cosh(2 * eta) + a2 * std::sin(4 * xi) * std::cosh(4 * eta) +
            a3 * std::sin(6 * xi) * std::cosh(6 * eta);
        y = A * eta + a1 * std::cos(2 * xi) * std::sinh(2 * eta) + a2 * std::cos(4 * xi) * std::sinh(4 * eta) +
            a3 * std::cos(6 * xi) * std::sinh(6 * eta);
    }
    void Inverse(double x, double y, double& phi, double& dl) const
    {
        const double xi = x / A;
        const double eta = y / A;
        // The corrections are subtracted to get back to the sphere, and both results must use the
        // uncorrected xi and eta.
        const double xp = xi - d1 * std::sin(2 * xi) * std::cosh(2 * eta) - d2 * std::sin(4 * xi) * std::cosh(4 * eta) -
                          d3 * std::sin(6 * xi) * std::cosh(6 * eta);
        const double ep = eta - d1 * std::cos(2 * xi) * std::sinh(2 * eta) -
                          d2 * std::cos(4 * xi) * std::sinh(4 * eta) - d3 * std::cos(6 * xi) * std::sinh(6 * eta);
        // The Gudermannian of ep, an angle whose tangent is sinh(ep).
        const double g = 2.0 * std::atan(std::exp(ep)) - 1.5707963267948966;
        dl = std::atan(std::tan(g) / std::cos(xp));
        // As tan(g) equals tan(dl) * cos(xp), the denominator reduces to cos(xp) / cos(dl), so
        // tan(chi) is tan(xp) * cos(dl), the reverse of the forward's step.
        const double chi = std::atan(std::sin(xp) / (std::sin(dl) * std::tan(g) + std::cos(dl) * std::cos(xp)));
        phi = LatitudeFromConformal(chi, e);
    }
};

TEST(ProjTM, TheOptimisedSeriesAgreeWithTheLiteralTranscription)
{
    const CEllipsoid wgs84 = Wgs84();
    // Built directly, not through Make, because the series methods are called on ProjTM itself.
    const ProjTM tm(&wgs84, 0);
    const LiteralTM literal(wgs84);
    // Steps of 10 and 5 are exact in binary, so both loops reach their upper ends, giving 17
    // latitudes by 13 longitude offsets.
    for (double lat = -80.0; lat <= 80.0; lat += 10.0) {
        for (double dl = -30.0; dl <= 30.0; dl += 5.0) {
            SCOPED_TRACE(testing::Message() << lat << " " << dl);
            double x = 0.0, y = 0.0, lx = 0.0, ly = 0.0;
            tm.SeriesForward(lat * kDeg, dl * kDeg, x, y);
            literal.Forward(lat * kDeg, dl * kDeg, lx, ly);
            // A nanometre is near the limit of a double: above 8388608 m neighbouring values are
            // about 1.9e-9 m apart, so at 80 degrees of latitude the two northings must be
            // identical.
            EXPECT_NEAR(x, lx, 1e-9);
            EXPECT_NEAR(y, ly, 1e-9);
            double phi = 0.0, lambda = 0.0, lphi = 0.0, llambda = 0.0;
            tm.SeriesInverse(x, y, phi, lambda);
            // Both inverses start from the same x and y, so a difference between the forwards
            // cannot enter this comparison. The limit of 2e-11 rad is about 0.13 mm.
            literal.Inverse(x, y, lphi, llambda);
            EXPECT_NEAR(phi, lphi, 2e-11);
            EXPECT_NEAR(lambda, llambda, 2e-11);
        }
    }
}

} // namespace proj_tm_test
