/*
 * Checks the classes that move points between two ellipsoids: the seven-parameter shift, its
 * fixed-height form, the Molodensky formulas and the North Sea chain through ED87. Ellipsoids and
 * parameters are set first, then Prepare is called on the classes that have it, and then points
 * are converted. No argument gives the direction: the address of the ellipsoid a point refers to
 * decides it, and a converted point refers to the opposite ellipsoid. Expected values come from
 * PROJ, a published example, or a plain CDatumShift fed with the same record.
 */
#include "geodesy_legacy/datum_shift.h"
#include "geodesy_legacy/tests/legacy_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using legacy_test::kDeg;
using legacy_test::Wgs84;

// The shape is given by the semi-major axis and the inverse flattening; the remaining arguments
// are the same constants for each ellipsoid built here.
CEllipsoid Ellipsoid(const char* name, double a, double invFlattening)
{
    return CEllipsoid(name, a, 0.0, invFlattening, 1.0, 1.0);
}

// Compares in metres; a tolerance of 0.0 demands equal values, which is how an untouched output is
// checked.
void ExpectNear(const CGeocentricPoint& p, double x, double y, double z, double tolerance)
{
    EXPECT_NEAR(p.X, x, tolerance);
    EXPECT_NEAR(p.Y, y, tolerance);
    EXPECT_NEAR(p.Z, z, tolerance);
}

// The guidance note's position-vector example: tZ 4.5 m, rZ 0.554", 0.219 ppm.
class HelmertExample : public ::testing::Test
{
protected:
    // Two objects with equal values: only their addresses tell the source datum from the target.
    // Points and shifts keep referring to them, so they live in the fixture and outlast both.
    CEllipsoid from = Wgs84();
    CEllipsoid to = Wgs84();

    // Only the method kind varies between tests. Translations are in metres, rotations in
    // arc-seconds and the scale in parts per million.
    void Configure(CDatumShift& shift, int methodKind)
    {
        shift.SetEllipsoids(&from, &to);
        shift.SetTranslation(0.0, 0.0, 4.5);
        shift.SetRotations(methodKind, 0, 0, 0.0, 0.0, 0.554);
        shift.SetScalePpm(0.219);
    }
    // The ellipsoid passed here picks the direction: a point on "from" goes forward, one on "to"
    // goes in reverse.
    CGeocentricPoint On(const CEllipsoid& e, double x, double y, double z)
    {
        CGeocentricPoint p(&e);
        p.X = x;
        p.Y = y;
        p.Z = z;
        return p;
    }
};

// By hand, with 0.554" = 2.6859e-6 rad: X gains 0.801 from the scale and loses 0.687 to the
// rotation, together +0.114. Y gains 9.824 + 0.056 = 9.880, and Z gains 4.5 + 1.139 = 5.639. The
// kind makes no difference to the forward direction.
TEST_F(HelmertExample, PositionVectorForwardForEveryMethodKind)
{
    for (int kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        CDatumShift shift;
        Configure(shift, kind);
        CGeocentricPoint out;
        shift.GeocentricToGeocentric(On(from, 3657660.66, 255768.55, 5201382.11), out);
        ExpectNear(out, 3657660.774, 255778.430, 5201387.749, 1e-3);
        EXPECT_EQ(out.GetEllipsoid(), &to);
    }
}

TEST_F(HelmertExample, KindTwoReversesTheSignsOfEveryParameter)
{
    // PROJ's forward with every parameter negated.
    CDatumShift shift;
    // Kind 2 needs no computed inverse, so it reports ready straight after set-up. Its reverse
    // subtracts the forward changes, -0.114, -9.880 and -5.639 m, which matches a true inverse
    // only to first order.
    Configure(shift, 2);
    EXPECT_TRUE(shift.IsInverseReady());
    CGeocentricPoint out;
    shift.GeocentricToGeocentric(On(to, 3657660.66, 255768.55, 5201382.11), out);
    ExpectNear(out, 3657660.546, 255758.670, 5201376.471, 1e-3);
    EXPECT_EQ(out.GetEllipsoid(), &from);
}

TEST_F(HelmertExample, OtherKindsRoundTripAndComputeTheInverseOnFirstReverse)
{
    for (int kind : {0, 1, 3, 4}) {
        SCOPED_TRACE(kind);
        CDatumShift shift;
        Configure(shift, kind);
        // The inverse is computed on demand: neither setting the parameters nor a forward
        // conversion triggers it, the first reverse conversion does.
        EXPECT_FALSE(shift.IsInverseReady());
        CGeocentricPoint there;
        shift.GeocentricToGeocentric(On(from, 3657660.66, 255768.55, 5201382.11), there);
        EXPECT_FALSE(shift.IsInverseReady());
        CGeocentricPoint back;
        shift.GeocentricToGeocentric(there, back);
        EXPECT_TRUE(shift.IsInverseReady());
        // Negated parameters alone would miss X by about 9.88 * 2.7e-6 = 0.03 mm, so a tolerance
        // of 0.001 mm tells the computed inverse from kind 2's sign reversal.
        ExpectNear(back, 3657660.66, 255768.55, 5201382.11, 1e-6);
        EXPECT_EQ(back.GetEllipsoid(), &from);
    }
}

TEST_F(HelmertExample, OutputMayBeTheInput)
{
    CDatumShift shift;
    Configure(shift, 1);
    CGeocentricPoint p = On(from, 3657660.66, 255768.55, 5201382.11);
    // Input and output are the same object, so the conversion has to read the three coordinates
    // and the ellipsoid before it overwrites them.
    shift.GeocentricToGeocentric(p, p);
    ExpectNear(p, 3657660.774, 255778.430, 5201387.749, 1e-3);
}

TEST_F(HelmertExample, PointOnNeitherDatumLeavesTheOutput)
{
    CDatumShift shift;
    Configure(shift, 1);
    // Equal in value to both datums but a different object, so the point belongs to neither side.
    // The output keeps its old coordinates and its old ellipsoid.
    const CEllipsoid other = Wgs84();
    CGeocentricPoint out = On(to, 1.0, 2.0, 3.0);
    shift.GeocentricToGeocentric(On(other, 3657660.66, 255768.55, 5201382.11), out);
    ExpectNear(out, 1.0, 2.0, 3.0, 0.0);
    EXPECT_EQ(out.GetEllipsoid(), &to);
}

TEST_F(HelmertExample, CoordinateFrameMolodenskyBadekas)
{
    // PROJ 9.1 cct, +proj=molobadekas, coordinate frame.
    DatumTransformationRecord record;
    record.flags = 1;
    record.methodKind = 1;
    record.dX = -270.933;
    record.dY = 115.599;
    record.dZ = -360.226;
    record.rX = -5.266;
    record.rY = -1.238;
    record.rZ = 2.381;
    record.ppm = -5.109;
    // Rotation and scale act on the offset from this centre, here about (86057, 33554, 80081) m,
    // and not on the full geocentric vector. X therefore changes by dX = -270.933 plus only 0.428
    // m, giving -270.505.
    RotationCentreRecord centre;
    centre.flag = 1;
    centre.x = 2464351.59;
    centre.y = -5783466.61;
    centre.z = 974809.81;
    CDatumShift shift;
    shift.SetEllipsoids(&from, &to);
    shift.SetParameters(record);
    shift.SetCentre(centre);
    // A centre record with flag 1 switches the shift to rotation about a centre.
    EXPECT_EQ(shift.GetCentreMode(), 1);
    CGeocentricPoint out;
    shift.GeocentricToGeocentric(On(from, 2550408.96, -5749912.26, 1054891.11), out);
    ExpectNear(out, 2550138.455, -5749799.870, 1054530.815, 1e-3);
    CGeocentricPoint back;
    shift.GeocentricToGeocentric(out, back);
    ExpectNear(back, 2550408.96, -5749912.26, 1054891.11, 1e-6);
}

// Flag 1 marks coordinate-frame rotations, whose sign is opposite to position-vector ones. One
// arc-second is 4.848e-6 rad and is held with the sign turned, so one formula serves both
// conventions; Describe turns it back and prints 1".
TEST(DatumShift, CoordinateFrameArcSecondsAreStoredNegatedAndShownAsGiven)
{
    DatumTransformationRecord record;
    record.flags = 1;
    record.rZ = 1.0;
    CDatumShift shift;
    const CEllipsoid a = Wgs84();
    shift.SetEllipsoids(&a, &a);
    shift.SetParameters(record);
    EXPECT_DOUBLE_EQ(shift.GetRotationZ(), -4.84813681109536e-6);
    std::ostringstream text;
    shift.Describe(text);
    EXPECT_NE(text.str().find("Coordinate Frame Rotation: "), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(" RZ: 1\""), std::string::npos) << text.str();
}

TEST(DatumShift, CentreRecordFlagsAndIdentity)
{
    DatumTransformationRecord record;
    CDatumShift shift;
    shift.SetParameters(record);
    RotationCentreRecord centre;
    // A flag of 2 is ignored, coordinates included, and the mode stays 0; only the record with
    // flag 1 below is taken.
    centre.flag = 2;
    centre.x = 1000.0;
    shift.SetCentre(centre);
    EXPECT_EQ(shift.GetCentreMode(), 0);
    centre.flag = 1;
    shift.SetCentre(centre);
    EXPECT_EQ(shift.GetCentreMode(), 1);
    // A centre alone moves nothing while rotations and scale are neutral, so the shift still
    // counts as the identity.
    EXPECT_TRUE(shift.IsIdentity());
    // A nanometre is enough to end the identity: the check does not round small parameters away.
    shift.SetTranslation(0.0, 0.0, 1e-9);
    EXPECT_FALSE(shift.IsIdentity());
}

TEST(DatumShift, ZeroScaleIsIgnored)
{
    CDatumShift shift;
    shift.SetScalePpm(2.0);
    // -1e6 ppm would make the factor 1 - 1 = 0, which has no inverse. The call is ignored and the
    // earlier 1 + 2e-6 stays.
    shift.SetScalePpm(-1e6);
    EXPECT_DOUBLE_EQ(shift.GetScale(), 1.000002);
}

// The geographic entry goes through geocentric coordinates on each side, so it has to agree with
// PROJ's chain of conversion, shift and inverse conversion.
TEST(DatumShift, GeographicEntriesMatchTheGeocentricStep)
{
    const CEllipsoid from = Wgs84();
    const CEllipsoid to = Ellipsoid("International 1924", 6378388.0, 297.0);
    DatumTransformationRecord record;
    record.dX = 87.0;
    record.dY = 98.0;
    record.dZ = 121.0;
    CDatumShift shift;
    shift.SetEllipsoids(&from, &to);
    shift.SetParameters(record);
    CGeographicPoint in(&from);
    in.Set(52.0 * kDeg, 4.0 * kDeg, 0.0);
    CGeographicPoint out;
    shift.GeographicToGeographic(in, out);
    EXPECT_EQ(out.GetEllipsoid(), &to);
    // PROJ 9.1 cct: cart (WGS84) | helmert | inv cart (intl).
    EXPECT_NEAR(out.Latitude / kDeg, 52.0008038319, 1e-9);
    EXPECT_NEAR(out.Longitude / kDeg, 4.0013350747, 1e-9);
    EXPECT_NEAR(out.Height, -41.3447109153, 1e-4);
    // The point now refers to "to", so the same call runs in reverse. 1e-11 rad is less than 0.1
    // mm on the ground.
    CGeographicPoint back;
    shift.GeographicToGeographic(out, back);
    EXPECT_NEAR(back.Latitude, in.Latitude, 1e-11);
    EXPECT_NEAR(back.Longitude, in.Longitude, 1e-11);
    EXPECT_NEAR(back.Height, 0.0, 1e-5);
}

// Horizontal positions are computed at a fixed height per side, 43 m on GRS 1980 and 0 m on
// Bessel, so they do not depend on the height given. The difference between the given and the
// fixed height is added back to the result.
TEST(FixedHeightShift, PseudoRdUsesFixedHeightsOnEachSide)
{
    const CEllipsoid grs = Ellipsoid("GRS 1980", 6378137.0, 298.257222101);
    const CEllipsoid bessel = Ellipsoid("Bessel 1841", 6377397.155, 299.1528128);
    DatumTransformationRecord record;
    record.dX = -565.7346;
    record.dY = -50.4058;
    record.dZ = -465.2895;
    record.rX = -0.395023;
    record.rY = 0.330776;
    record.rZ = -1.876073;
    record.ppm = -4.07242;
    CFixedHeightShift shift;
    EXPECT_TRUE(shift.SetModel(159));
    shift.SetEllipsoids(&grs, &bessel);
    shift.SetParameters(record);
    // Called after the model, ellipsoids and parameters are in place; the fixed heights are read
    // only after it.
    shift.Prepare();
    EXPECT_DOUBLE_EQ(shift.FromHeight(), 43.0);
    EXPECT_DOUBLE_EQ(shift.ToHeight(), 0.0);
    // The reference: an ordinary shift of the same record, fed with the fixed heights by hand.
    CDatumShift plain;
    plain.SetEllipsoids(&grs, &bessel);
    plain.SetParameters(record);

    CGeographicPoint in(&grs);
    in.Set(52.0 * kDeg, 5.0 * kDeg, 100.0);
    CGeographicPoint at43(&grs);
    at43.Set(52.0 * kDeg, 5.0 * kDeg, 43.0);
    CGeographicPoint out, expected;
    shift.GeographicToGeographic(in, out);
    plain.GeographicToGeographic(at43, expected);
    EXPECT_EQ(out.GetEllipsoid(), &bessel);
    EXPECT_DOUBLE_EQ(out.Latitude, expected.Latitude);
    EXPECT_DOUBLE_EQ(out.Longitude, expected.Longitude);
    // The input lies 100 - 43 = 57 m above the fixed height, and that part is carried over
    // unshifted.
    EXPECT_NEAR(out.Height, expected.Height + 57.0, 1e-9);

    // In the reverse direction the fixed height is 0, so the whole 12.5 m is carried over.
    CGeographicPoint onBessel(&bessel);
    onBessel.Set(52.0 * kDeg, 5.0 * kDeg, 12.5);
    CGeographicPoint atZero(&bessel);
    atZero.Set(52.0 * kDeg, 5.0 * kDeg, 0.0);
    shift.GeographicToGeographic(onBessel, out);
    plain.GeographicToGeographic(atZero, expected);
    EXPECT_EQ(out.GetEllipsoid(), &grs);
    EXPECT_DOUBLE_EQ(out.Latitude, expected.Latitude);
    EXPECT_NEAR(out.Height, expected.Height + 12.5, 1e-9);
}

TEST(FixedHeightShift, OtherModelIsThePlainHelmert)
{
    const CEllipsoid grs = Ellipsoid("GRS 1980", 6378137.0, 298.257222101);
    const CEllipsoid bessel = Ellipsoid("Bessel 1841", 6377397.155, 299.1528128);
    DatumTransformationRecord record;
    record.dX = -565.7;
    record.rZ = -1.87;
    CFixedHeightShift shift;
    // A model without fixed heights is answered with false, but the object stays usable: the point
    // is then shifted at its own height of 100 m.
    EXPECT_FALSE(shift.SetModel(60));
    shift.SetEllipsoids(&grs, &bessel);
    shift.SetParameters(record);
    shift.Prepare();
    CDatumShift plain;
    plain.SetEllipsoids(&grs, &bessel);
    plain.SetParameters(record);
    CGeographicPoint in(&grs);
    in.Set(52.0 * kDeg, 5.0 * kDeg, 100.0);
    CGeographicPoint out, expected;
    shift.GeographicToGeographic(in, out);
    plain.GeographicToGeographic(in, expected);
    EXPECT_DOUBLE_EQ(out.Latitude, expected.Latitude);
    EXPECT_DOUBLE_EQ(out.Height, expected.Height);
}

// A three-parameter shift from WGS 84 to International 1924. Model 61 selects variant 3, the
// averaged formulas, and Prepare follows once the ellipsoids and the record are known.
class MolodenskyExample : public ::testing::Test
{
protected:
    CEllipsoid wgs = Wgs84();
    CEllipsoid intl = Ellipsoid("International 1924", 6378388.0, 297.0);
    CMolodensky shift;

    void SetUp() override
    {
        DatumTransformationRecord record;
        record.dX = 87.0;
        record.dY = 98.0;
        record.dZ = 121.0;
        EXPECT_EQ(shift.SetModel(61), 1);
        shift.SetEllipsoids(&wgs, &intl);
        shift.SetParameters(record);
        shift.Prepare();
    }
};

TEST_F(MolodenskyExample, AgreesWithPROJAbridgedWithinACentimetre)
{
    EXPECT_EQ(shift.GetVariant(), 3);
    CGeographicPoint in(&wgs);
    in.Set(52.0 * kDeg, 4.0 * kDeg, 0.0);
    CGeographicPoint out;
    shift.GeographicToGeographic(in, out);
    EXPECT_EQ(out.GetEllipsoid(), &intl);
    // PROJ 9.1: cct +proj=molodensky +abridged, 1 cm is about 9e-8 degree.
    EXPECT_NEAR(out.Longitude / kDeg, 4.0013351065, 9e-8);
    EXPECT_NEAR(out.Latitude / kDeg, 52.0008031896, 9e-8);
    EXPECT_NEAR(out.Height, -41.2761, 0.01);
    // The averaged formulas are not PROJ's abridged ones (the plain variant
    // is, StandardAndPlainAbridgedVariants). Against PROJ 9.1.1 at twelve
    // decimals (cct -d 12 of unitconvert, +proj=molodensky +ellps=WGS84
    // +dx=87 +dy=98 +dz=121 +da=251 +df=1.4192702255886366e-05 +abridged,
    // unitconvert: 4.001335106471 52.000803189716 -41.276060944849) the
    // differences are -0.442 mm north, -2.479 mm east and +3.496 mm up,
    // pinned to 0.02 mm. Metres per degree of WGS 84 at 52 degrees north.
    const double northPerDegree = 111267.3533;
    // These factors turn differences in degrees into metres. The north difference of -0.442 mm,
    // for instance, is -0.000442 / 111267 = -4.0e-9 degree, far inside the 9e-8 allowed above, so
    // only this closer check would notice a change of formula.
    const double eastPerDegree = 68678.0161;
    EXPECT_NEAR((out.Latitude / kDeg - 52.000803189716) * northPerDegree, -0.000442, 2e-5);
    EXPECT_NEAR((out.Longitude / kDeg - 4.001335106471) * eastPerDegree, -0.002479, 2e-5);
    EXPECT_NEAR(out.Height - -41.276060944849, 0.003496, 2e-5);

    // The reverse is not an exact algebraic inverse, so the way back is held to a centimetre and
    // not to rounding error.
    CGeographicPoint back;
    shift.GeographicToGeographic(out, back);
    EXPECT_EQ(back.GetEllipsoid(), &wgs);
    EXPECT_NEAR(back.Latitude / kDeg, 52.0, 9e-8);
    EXPECT_NEAR(back.Longitude / kDeg, 4.0, 9e-8);
    EXPECT_NEAR(back.Height, 0.0, 0.01);
}

TEST_F(MolodenskyExample, StandardAndPlainAbridgedVariants)
{
    // PROJ 9.1 cct +proj=molodensky (standard) and +abridged.
    struct Case
    {
        int variant;
        double lat, lon, h, tolDeg, tolH;
    };
    // Variant 1 is the standard formula and variant 0 the abridged one. Their heights differ by 72
    // mm and their latitudes by 6.4e-7 degree, far more than the tolerances, so neither can pass
    // for the other.
    for (const Case& c : {Case{1, 52.0008038318, 4.0013351065, -41.3480531574, 1e-9, 1e-4},
                          Case{0, 52.0008031897, 4.0013351065, -41.2760609448, 1e-9, 1e-4}}) {
        SCOPED_TRACE(c.variant);
        CMolodensky m;
        // The variant is chosen directly here, without a model id.
        m.SetVariant(c.variant);
        DatumTransformationRecord record;
        record.dX = 87.0;
        record.dY = 98.0;
        record.dZ = 121.0;
        m.SetEllipsoids(&wgs, &intl);
        m.SetParameters(record);
        m.Prepare();
        CGeographicPoint in(&wgs);
        in.Set(52.0 * kDeg, 4.0 * kDeg, 0.0);
        CGeographicPoint out;
        m.GeographicToGeographic(in, out);
        EXPECT_NEAR(out.Latitude / kDeg, c.lat, c.tolDeg);
        EXPECT_NEAR(out.Longitude / kDeg, c.lon, c.tolDeg);
        EXPECT_NEAR(out.Height, c.h, c.tolH);
    }
}

// Unlike the geocentric shift, which leaves its output alone for an unknown ellipsoid, this class
// copies the input position to the output.
TEST_F(MolodenskyExample, PointOnNeitherPassesUnchanged)
{
    const CEllipsoid other = Wgs84();
    CGeographicPoint in(&other);
    in.Set(0.5, 0.25, 10.0);
    CGeographicPoint out;
    shift.GeographicToGeographic(in, out);
    EXPECT_DOUBLE_EQ(out.Latitude, 0.5);
    EXPECT_DOUBLE_EQ(out.Longitude, 0.25);
    EXPECT_DOUBLE_EQ(out.Height, 10.0);
}

// The chain runs from WGS 84 through ED87 to ED50. Its second step is a polynomial or a Helmert
// shift, depending on variant and latitude, and the helpers below compute both forms separately
// for comparison.
class NorthSea : public ::testing::Test
{
protected:
    CEllipsoid wgs = Wgs84();
    CEllipsoid ed50 = Ellipsoid("International 1924", 6378388.0, 297.0);

    // An empty record is enough because on International 1924 the chain brings its own parameters.
    // Prepare answers 1 when the chain is in use.
    void Make(CED50WGS84Sea& shift, int model)
    {
        shift.SetModel(model);
        shift.SetEllipsoids(&wgs, &ed50);
        shift.SetParameters(DatumTransformationRecord{});
        EXPECT_EQ(shift.Prepare(), 1);
    }
    // The ED87 ellipsoid belongs to the shift object, so the point must carry that address and
    // must not outlive the shift.
    CGeographicPoint Ed87(CED50WGS84Sea& shift, double latDeg, double lonDeg, double h)
    {
        CGeographicPoint p(&shift.Ed87());
        p.Set(latDeg * kDeg, lonDeg * kDeg, h);
        return p;
    }
    // The inner shift in reverse, ED87 to ED50.
    CGeographicPoint Reverse(CED50WGS84Sea& shift, CDatumShift& inner, const CGeographicPoint& p)
    {
        // One geocentric point serves as input and output. The inner shift leads from ED50 to
        // ED87, so a point on ED87 makes it run in reverse.
        CGeocentricPoint g;
        shift.Ed87().GeographicToGeocentric(p, g);
        inner.GeocentricToGeocentric(g, g);
        CGeographicPoint out;
        ed50.GeocentricToGeographic(g, out);
        return out;
    }
    // The polynomial takes and returns degrees while points hold radians, so the correction is
    // added before the conversion. The height passes unchanged.
    CGeographicPoint Polynomial(double latDeg, double lonDeg, double h)
    {
        double dLat, dLon;
        CED50WGS84Sea::Polynomial(latDeg, lonDeg, dLat, dLon);
        CGeographicPoint p(&ed50);
        p.Set((latDeg + dLat) * kDeg, (lonDeg + dLon) * kDeg, h);
        return p;
    }
};

// 1e-14 rad is about 0.06 micrometre on the ground: the two ways of computing may differ by
// rounding only.
void ExpectSame(const CGeographicPoint& a, const CGeographicPoint& b)
{
    EXPECT_NEAR(a.Latitude, b.Latitude, 1e-14);
    EXPECT_NEAR(a.Longitude, b.Longitude, 1e-14);
    EXPECT_NEAR(a.Height, b.Height, 1e-7);
}

// At 55 degrees north on the zero meridian the polynomial's variable terms vanish, which leaves
// its two constants.
TEST_F(NorthSea, PolynomialAtItsOrigin)
{
    double dLat, dLon;
    CED50WGS84Sea::Polynomial(55.0, 0.0, dLat, dLon);
    EXPECT_DOUBLE_EQ(dLat, 5.56098e-6);
    EXPECT_DOUBLE_EQ(dLon, -1.48944e-5);
}

TEST_F(NorthSea, ModelIdsGiveVariants)
{
    struct Case
    {
        int model, variant;
    };
    // Ids 0 and 1 share variant 1, and 5 leads to variant 3 just as 201 does.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{101, 2}, Case{201, 3}, Case{5, 3}}) {
        CED50WGS84Sea shift;
        shift.SetModel(c.model);
        EXPECT_EQ(shift.GetVariant(), c.variant) << c.model;
    }
}

TEST_F(NorthSea, VariantOneSwitchesAndBlendsBetween62And65)
{
    CED50WGS84Sea shift;
    Make(shift, 1);
    CGeographicPoint out;
    // Latitude 62 still belongs wholly to the polynomial and 65 wholly to the northern shift; the
    // blend covers only what lies between.
    shift.Ed87ToEd50(Ed87(shift, 62.0, 3.0, 20.0), out);
    ExpectSame(out, Polynomial(62.0, 3.0, 20.0));
    EXPECT_EQ(out.GetEllipsoid(), &ed50);

    shift.Ed87ToEd50(Ed87(shift, 65.0, 3.0, 20.0), out);
    ExpectSame(out, Reverse(shift, shift.NorthShift(), Ed87(shift, 65.0, 3.0, 20.0)));

    // The weight is (63.5 - 62) / (65 - 62) = 0.5. What is blended are the results at the two
    // border latitudes on the same longitude, not two results at 63.5, so the expected point is
    // the mean of those for 62 and 65.
    shift.Ed87ToEd50(Ed87(shift, 63.5, 3.0, 20.0), out);
    const CGeographicPoint a = Polynomial(62.0, 3.0, 20.0);
    const CGeographicPoint b = Reverse(shift, shift.NorthShift(), Ed87(shift, 65.0, 3.0, 20.0));
    CGeographicPoint half(&ed50);
    half.Set(0.5 * (a.Latitude + b.Latitude), 0.5 * (a.Longitude + b.Longitude), 0.5 * (a.Height + b.Height));
    ExpectSame(out, half);
}

// Variant 2 keeps to the polynomial even at 70 degrees. Variant 3 changes over at 62 without a
// blend, so 62.5 is already wholly the OGP shift.
TEST_F(NorthSea, VariantTwoPolynomialEverywhereVariantThreeOgpAbove62)
{
    CED50WGS84Sea south;
    Make(south, 101);
    CGeographicPoint out;
    south.Ed87ToEd50(Ed87(south, 70.0, 3.0, 0.0), out);
    ExpectSame(out, Polynomial(70.0, 3.0, 0.0));

    CED50WGS84Sea ogp;
    Make(ogp, 201);
    ogp.Ed87ToEd50(Ed87(ogp, 62.5, 3.0, 0.0), out);
    ExpectSame(out, Reverse(ogp, ogp.OgpShift(), Ed87(ogp, 62.5, 3.0, 0.0)));
    ogp.Ed87ToEd50(Ed87(ogp, 61.0, 3.0, 0.0), out);
    ExpectSame(out, Polynomial(61.0, 3.0, 0.0));
}

TEST_F(NorthSea, WgsToEd50AndBack)
{
    for (int model : {1, 101, 201}) {
        SCOPED_TRACE(model);
        CED50WGS84Sea shift;
        Make(shift, model);
        // One latitude for each branch of variant 1: polynomial, blend and northern shift.
        for (double lat : {55.0, 63.5, 66.0}) {
            CGeographicPoint in(&wgs);
            in.Set(lat * kDeg, 3.0 * kDeg, 10.0);
            CGeographicPoint ed;
            shift.GeographicToGeographic(in, ed);
            EXPECT_EQ(ed.GetEllipsoid(), &ed50);
            // ED50 lies roughly 100 m to the south-west here.
            EXPECT_GT(std::fabs(ed.Latitude - in.Latitude), 1e-6);
            CGeographicPoint back;
            shift.GeographicToGeographic(ed, back);
            EXPECT_EQ(back.GetEllipsoid(), &wgs);
            // The polynomial is evaluated without iteration: a few millimetres.
            EXPECT_NEAR(back.Latitude, in.Latitude, 1e-8);
            EXPECT_NEAR(back.Longitude, in.Longitude, 1e-8);
        }
    }
}

// The chain applies only when one side is International 1924. Otherwise Prepare answers 0 and the
// object acts as an ordinary shift with the record's own parameters, here dX = 87.
TEST_F(NorthSea, WithoutInternational1924ItIsTheRecordsHelmert)
{
    const CEllipsoid other = Ellipsoid("Clarke 1866", 6378206.4, 294.9786982139);
    DatumTransformationRecord record;
    record.dX = 87.0;
    CED50WGS84Sea shift;
    shift.SetModel(1);
    shift.SetEllipsoids(&wgs, &other);
    shift.SetParameters(record);
    EXPECT_EQ(shift.Prepare(), 0);
    CDatumShift plain;
    plain.SetEllipsoids(&wgs, &other);
    plain.SetParameters(record);
    CGeographicPoint in(&wgs);
    in.Set(55.0 * kDeg, 3.0 * kDeg, 0.0);
    CGeographicPoint out, expected;
    shift.GeographicToGeographic(in, out);
    plain.GeographicToGeographic(in, expected);
    EXPECT_EQ(out.GetEllipsoid(), &other);
    ExpectSame(out, expected);
}

} // namespace
