/*
 * Tests CEllipsoid and the geocentric and geographic points and meridians that work with it,
 * checking construction, identity tests, unit handling, prime meridians, grids and printing. A
 * point is given an ellipsoid by address through SetEllipsoid, and converting it to the other kind
 * of point uses that ellipsoid's axes and meridian, so the ellipsoid has to be attached before the
 * conversion and has to outlive the point. The current length unit is shared by the whole process,
 * which is why the fixture calls ControlUnitDLL around its tests. The last test converts a table
 * of points directly through the ellipsoid.
 */
#include "geodesy_legacy/ellipsoid.h"
#include "geodesy_legacy/geo_points.h"
#include "geodesy_legacy/tests/legacy_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>

namespace {

using legacy_test::kDeg;
using legacy_test::Wgs84;

// AxesInFeetAreStoredInTheCurrentUnit switches the current unit to feet and does not switch it
// back itself. The other tests expect metres, so the calls before and after each test must stay,
// including for EllipsoidGeocentric, which does not use this fixture.
class Ellipsoid : public ::testing::Test
{
protected:
    void SetUp() override { ControlUnitDLL(); }
    void TearDown() override { ControlUnitDLL(); }
};

TEST_F(Ellipsoid, ASphereFailsBothEccentricities)
{
    // With the second axis and the inverse flattening both 0, the semi-minor axis becomes equal to
    // the semi-major one, so flattening and both eccentricities come out exactly 0.
    const CEllipsoid sphere("Sphere", 6378137.0, 0.0, 0.0, 1.0);
    EXPECT_EQ(sphere.GetB(), 6378137.0);
    EXPECT_EQ(sphere.GetF(), 0.0);
    EXPECT_EQ(sphere.GetE2(), 0.0);
    EXPECT_EQ(sphere.GetEp2(), 0.0);
    // Validate writes one line to stdout per failed check, so the capture has to start before the
    // call and be collected before the next capture begins.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(sphere.Validate());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid First Eccentricity\nInvalid Second Eccentricity\n");
    EXPECT_EQ(sphere.IsWgs84(), 1);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(Wgs84().Validate());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Ellipsoid, FromADatumRecord)
{
    DatumRecord datum;
    datum.SetEllipsoidName("Bessel 1841         ");
    datum.SetAxis(6377397.155);
    datum.SetAxisUnit(1.0);
    datum.SetInvFlattening(299.1528128);
    // The name field starts at byte 23 of the record.
    EXPECT_EQ(datum.bytes[23], 'B');
    // Byte 71 is the last of the eight bytes of the double, holding its sign and top exponent
    // bits: 0x40 for 299.1528128.
    EXPECT_EQ(datum.bytes[64 + 7] != 0, true); // 1/f stored little-endian at 64

    const CEllipsoid bessel(datum);
    EXPECT_STREQ(bessel.GetName(), "Bessel 1841");
    EXPECT_EQ(bessel.IsBessel1841(), 4);
    EXPECT_EQ(bessel.IsWgs84(), 1);

    datum.SetEllipsoidName("Bessel");
    // Same axes under a shortened name: the score drops from 4 to 3, while an ellipsoid matching
    // in neither name nor axes scored 1 above.
    EXPECT_EQ(CEllipsoid(datum).IsBessel1841(), 3);

    // Blanks only: the first character stays.
    datum.SetEllipsoidName("    ");
    EXPECT_STREQ(CEllipsoid(datum).GetName(), " ");
    // No axes: no record to compare.
    EXPECT_EQ(CEllipsoid(DatumRecord{}).IsWgs84(), -1);
}

TEST_F(Ellipsoid, IdentityTests)
{
    EXPECT_EQ(Wgs84().IsWgs84(), 4);
    // WGS 84 and GRS 1980 share the semi-major axis and their semi-minor axes differ by only about
    // 0.1 mm, yet the result must be 1, not a near match.
    EXPECT_EQ(Wgs84().IsGrs80(), 1);
    EXPECT_EQ(CEllipsoid("GRS 1980", 6378137.0, 0.0, 298.257222101, 1.0).IsGrs80(), 4);
    EXPECT_EQ(CEllipsoid("International 1924", 6378388.0, 0.0, 297.0, 1.0).IsInternational1924(), 4);
    EXPECT_EQ(CEllipsoid("Clarke 1866", 6378206.4, 0.0, 294.9786982139, 1.0).IsClarke1866(), 4);
    EXPECT_EQ(CEllipsoid("Airy 1830", 6377563.396, 0.0, 299.3249646, 1.0).IsAiry1830(), 4);
    EXPECT_EQ(CEllipsoid("Airy Modified 1849", 6377340.189, 0.0, 299.3249646, 1.0).IsAiryModified1849(), 4);
}

TEST_F(Ellipsoid, AxesInFeetAreStoredInTheCurrentUnit)
{
    // 20925646.325459316 ft times 0.3048 is 6378137 m. The axes are converted on construction, so
    // GetUnit reports the current unit, 1.0, and not the 0.3048 passed in.
    const CEllipsoid feet("WGS 84", 20925646.325459316, 0.0, 298.257223563, 0.3048);
    EXPECT_NEAR(feet.GetA(), 6378137.0, 1e-8);
    EXPECT_EQ(feet.GetUnit(), 1.0);
    EXPECT_EQ(feet.IsWgs84(), 4);

    // The other form, from both axes, into feet.
    ASSERT_TRUE(SetUnit(Units::kFoot));
    const CEllipsoid inFeet("WGS 84", 6378137.0, 6356752.314245179, 1.0);
    EXPECT_NEAR(inFeet.GetA(), 20925646.325459316, 1e-7);
    EXPECT_EQ(inFeet.GetUnit(), 0.3048);
    EXPECT_EQ(inFeet.IsWgs84(), 4);
}

TEST_F(Ellipsoid, GeocentricOnTheAxis)
{
    const CEllipsoid wgs84 = Wgs84();
    // On the axis the longitude is undefined and is expected as exactly 0; the height is the
    // distance beyond the semi-minor axis, here 100 m.
    CGeocentricPoint pole(0.0, 0.0, wgs84.GetB() + 100.0);
    pole.SetEllipsoid(&wgs84);
    const CGeographicPoint geographic(pole);
    EXPECT_EQ(geographic.Latitude, std::numbers::pi / 2);
    EXPECT_EQ(geographic.Longitude, 0.0);
    EXPECT_NEAR(geographic.Height, 100.0, 1e-9);
    EXPECT_EQ(geographic.GetEllipsoid(), &wgs84);

    // At the centre no direction is defined either; the expected height is minus the semi-major
    // axis, as for a point straight below the equator.
    CGeocentricPoint centre(0.0, 0.0, 0.0);
    centre.SetEllipsoid(&wgs84);
    EXPECT_EQ(CGeographicPoint(centre).Height, -6378137.0);
}

// The guidance note's example point; expected values from PROJ 9.1
// `cct -d 6 +proj=cart +ellps=WGS84`.
TEST_F(Ellipsoid, GeocentricRoundTripOfTheGuidanceExample)
{
    CEllipsoid wgs84 = Wgs84();
    const double latitude = (53.0 + 48.0 / 60 + 33.82 / 3600) * kDeg;
    // The minus sign covers the whole sum, so minutes and seconds also count westward: -2.12955
    // degrees.
    const double longitude = -(2.0 + 7.0 / 60 + 46.38 / 3600) * kDeg;
    CGeographicPoint point(latitude, longitude, 73.0);
    point.SetEllipsoid(&wgs84);
    const CGeocentricPoint xyz(point);
    EXPECT_NEAR(xyz.X, 3771793.967642, 1e-3);
    EXPECT_NEAR(xyz.Y, -140253.341900, 1e-3);
    EXPECT_NEAR(xyz.Z, 5124304.349351, 1e-3);
    EXPECT_EQ(xyz.GetName(), nullptr);

    const CGeographicPoint back(xyz);
    // 2e-11 radians is about 0.13 mm on the ground, in line with the 0.1 mm allowed for the
    // height.
    EXPECT_NEAR(back.Latitude, latitude, 2e-11);
    EXPECT_NEAR(back.Longitude, longitude, 2e-11);
    EXPECT_NEAR(back.Height, 73.0, 1e-4);

    // Longitudes east of Paris: the geocentric point is the Greenwich one
    // of the longitude plus the meridian's.
    wgs84.SetMeridian(std::make_shared<CMeridian>("Paris", 2.33722917, 8900));
    // The point still refers to wgs84 by address, so the meridian just set takes effect without
    // attaching the ellipsoid again. In Greenwich terms the longitude is -2.12955 + 2.33722917 =
    // 0.20767917 degrees.
    const CGeocentricPoint paris(point);
    CEllipsoid greenwich = Wgs84();
    CGeographicPoint shifted(latitude, longitude + 2.33722917 * kDeg, 73.0);
    shifted.SetEllipsoid(&greenwich);
    const CGeocentricPoint expected(shifted);
    EXPECT_NEAR(paris.X, expected.X, 1e-6);
    EXPECT_NEAR(paris.Y, expected.Y, 1e-6);
    const CGeographicPoint parisBack(paris);
    EXPECT_NEAR(parisBack.Latitude, latitude, 2e-11);
    EXPECT_NEAR(parisBack.Longitude, longitude, 2e-11);
    EXPECT_NEAR(parisBack.Height, 73.0, 1e-4);
}

TEST_F(Ellipsoid, AssignedCopiesShareGridAndMeridian)
{
    auto source = std::make_unique<CEllipsoid>(Wgs84());
    source->SetMeridian(std::make_shared<CMeridian>("Paris", 2.33722917, 8900));
    CEllipsoid copy;
    copy.Assign(*source);
    // Assigning an object to itself must leave its name and shared meridian intact.
    copy.Assign(copy);
    EXPECT_EQ(copy.GetMeridian(), source->GetMeridian());
    EXPECT_STREQ(copy.GetName(), "WGS 84");
    source.reset(); // the copy keeps the meridian alive
    EXPECT_STREQ(copy.GetMeridian()->GetName(), "Paris");
    double longitude = 0.0;
    // True adds the meridian's offset in place, turning 0 into about 0.0408 radians.
    copy.ApplyPrimeMeridian(longitude, true);
    EXPECT_NEAR(longitude, 2.33722917 * kDeg, 1e-15);
}

TEST_F(Ellipsoid, MeridianRotations)
{
    const CMeridian greenwich;
    EXPECT_EQ(greenwich.GetId(), -1);
    EXPECT_STREQ(greenwich.GetName(), "Greenwich");
    const CMeridian paris("Paris", 2.33722917, 8900);
    double x = 1.0, y = 2.0;
    // Both rotations change x and y in place, so the second has to undo the first.
    paris.RotateToGreenwich(x, y);
    paris.RotateFromGreenwich(x, y);
    EXPECT_NEAR(x, 1.0, 1e-15);
    EXPECT_NEAR(y, 2.0, 1e-15);
    double longitude = 0.1;
    EXPECT_DOUBLE_EQ(paris.FromGreenwich(longitude), 0.1 - 2.33722917 * kDeg);
}

// A HARN grid stand-in: shifts by fixed amounts.
class FixedGrid : public CDatumGrid
{
public:
    // The type is what decides whether ApplyEllipsoidGrid uses the grid. The latitude and
    // longitude shifts differ, so swapped coordinates would show.
    explicit FixedGrid(int type) : m_type(type) {}
    void Forward(double& latitude, double& longitude) const override
    {
        latitude += 1e-6;
        longitude += 2e-6;
    }
    void Inverse(double& latitude, double& longitude) const override
    {
        latitude -= 1e-6;
        longitude -= 2e-6;
    }
    int GetGridType() const override { return m_type; }

private:
    int m_type;
};

TEST_F(Ellipsoid, OnlyAHarnGridShiftsThroughApplyGrid)
{
    CEllipsoid harn = Wgs84();
    harn.SetGrid(std::make_shared<FixedGrid>(3));
    CGeographicPoint point(0.5, 0.5, 0.0);
    point.SetEllipsoid(&harn);
    point.ApplyEllipsoidGrid(true);
    EXPECT_DOUBLE_EQ(point.Latitude, 0.5 + 1e-6);
    // False selects Inverse, which takes off what Forward added.
    point.ApplyEllipsoidGrid(false);
    EXPECT_DOUBLE_EQ(point.Latitude, 0.5);

    CEllipsoid nadcon = Wgs84();
    nadcon.SetGrid(std::make_shared<FixedGrid>(2));
    point.SetEllipsoid(&nadcon);
    point.ApplyEllipsoidGrid(true);
    EXPECT_EQ(point.Latitude, 0.5);
    // ApplyAnyGrid does not filter on the type: the type 2 grid that ApplyEllipsoidGrid just
    // passed over now shifts the point.
    nadcon.ApplyAnyGrid(point, true);
    EXPECT_DOUBLE_EQ(point.Longitude, 0.5 + 2e-6);
}

TEST_F(Ellipsoid, Print)
{
    std::ostringstream out;
    Wgs84().Print(out);
    // The axes appear with the stream's default six significant digits, so 6378137 prints as
    // 6.37814e+06.
    EXPECT_EQ(out.str(), "Datum ellipsoid: WGS 84\nSemi-major axis: 6.37814e+06\nSemi-minor axis: 6.35675e+06\n");
}

} // namespace

namespace {

// Geocentric to geographic near the axis and far out, beside PROJ 9.1's
// `cct -I -d 12 +proj=cart +ellps=WGS84` (where PROJ is exact): within a
// millimetre in position and height. Columns: X, Y, Z (m), longitude, latitude (degrees), height (m).
TEST(EllipsoidGeocentric, NearTheAxisAndFarOutAgreesWithProj)
{
    const CEllipsoid wgs84 = Wgs84();
    const double rows[][6] = {
        {0.0113, 0, 6356752.314245, 0.0, 89.999999898831, -0.000000179745},
        {0.005, 0.002, -6356800, 21.801409486352, -89.999999951787, 47.685754820704},
        {1e-7, 0, 6356752.314245, 0.0, 89.999999999999, -0.000000179745},
        // Exact (the fixed point iterated to 40 digits with mpmath); PROJ's cct
        // gives 55.907130405526, 33498779.070951: its one Bowring step is 0.30 m
        // high this far out.
        {20000000, 10000000, 33000000, 26.565051177078, 55.907130111996, 33498778.769124},
        {1000, 0, 43000000, 0.0, 89.998668866233, 36643247.697371},
        {-30000000, 5000000, -24000000, 170.537677791974, -38.308260063113, 32372807.595190}, // exact, as above
        {4000000, 300000, 4900000, 4.289153328819, 50.885068451946, -32850.727147853},
        {6378137, 0, 0, 0.0, 0.0, 0.0},
    };
    const double metresPerDegree = 111320.0;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r[0] << ", " << r[1] << ", " << r[2]);
        CGeocentricPoint in(r[0], r[1], r[2]);
        CGeographicPoint out(&wgs84);
        // The input point has no ellipsoid attached; the axes come from the object the method is
        // called on.
        wgs84.GeocentricToGeographic(in, out);
        const double toDegrees = 180.0 / std::numbers::pi;
        // Positions on the ellipsoid: the latitude error in metres; the
        // longitude error scaled by the distance from the axis.
        const double reach = std::hypot(r[0], r[1]);
        // The remainder wraps the difference into -180 to 180, so 359.9999999 counts as
        // -0.0000001. Dividing by toDegrees gives radians, and multiplying by the distance from
        // the axis gives metres of arc; at 0.0113 m from the axis even a large angle is a tiny
        // displacement.
        EXPECT_LT(std::fabs(std::remainder(out.Longitude * toDegrees - r[3], 360.0)) / toDegrees * reach, 1e-3);
        // One millimetre corresponds to about 9e-9 degrees of latitude.
        EXPECT_LT(std::fabs(out.Latitude * toDegrees - r[4]) * metresPerDegree, 1e-3);
        EXPECT_NEAR(out.Height, r[5], 1e-3);
    }
}

} // namespace
