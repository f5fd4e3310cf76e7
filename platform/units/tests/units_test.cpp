/*
 * Checks the unit library through its public calls: defaults, selection of length, angle and speed
 * units, refused codes, and conversions in both directions. The library keeps its current units in
 * one process-wide state, so the fixture resets it around each test and the tests can run in any
 * order. Inside a test the order does matter, because a unit selected on one line decides what the
 * conversions below it return. Expected factors are spelled out here instead of being read from
 * the library.
 */
#include "platform/units/units.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class UnitsTest : public ::testing::Test {
protected:
    // Resetting before a test keeps it from inheriting units set elsewhere in the process;
    // resetting after it leaves none behind.
    void SetUp() override { ControlUnitDLL(); }
    void TearDown() override { ControlUnitDLL(); }
};

TEST_F(UnitsTest, StartsInMetresDegreesAndKnots)
{
    EXPECT_EQ(GetUnitConstant(), Units::kMeter);
    EXPECT_EQ(GetUnitName(), "Meters");
    EXPECT_EQ(GetUnitAbbr(), "m");
    EXPECT_DOUBLE_EQ(GetConvToMeters(), 1.0);
    EXPECT_EQ(GetAngUnit(), Units::kDegree);
    EXPECT_EQ(GetSpeedUnit(), Units::kKnot);
    EXPECT_DOUBLE_EQ(MetersToUnits(12.5), 12.5);
}

TEST_F(UnitsTest, LengthUnitsConvert)
{
    struct Case {
        int code;
        const char* abbr;
        double metres;  // in one unit
    } const cases[] = {
        {Units::kMeter, "m", 1.0},
        {Units::kFoot, "ft", 0.3048},
        {Units::kUsSurveyFoot, "ftUS", 1200.0 / 3937.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // An ASSERT, because the checks below would test the previous case's unit if this
        // selection failed.
        ASSERT_TRUE(SetUnit(c.code));
        EXPECT_EQ(GetUnitConstant(), c.code);
        EXPECT_EQ(GetUnitAbbr(), c.abbr);
        EXPECT_EQ(GetUnitAbbr(c.code), c.abbr);
        EXPECT_DOUBLE_EQ(GetConvToMeters(), c.metres);
        EXPECT_DOUBLE_EQ(GetConvToMeters(c.code), c.metres);
        // For feet, 7 * 0.3048 = 2.1336 metres must come back as 7 units.
        EXPECT_DOUBLE_EQ(MetersToUnits(c.metres * 7.0), 7.0);
        EXPECT_DOUBLE_EQ(UnitsToMeters(7.0), 7.0 * c.metres);
        EXPECT_EQ(GetUnitConstant(c.metres), c.code);
    }
}

TEST_F(UnitsTest, UnknownLengthCodeChangesNothing)
{
    // Code 41 is in no table, while the knot's 13 is a known code but not a length; both must be
    // refused.
    EXPECT_FALSE(SetUnit(Units::kDegree + 40));
    EXPECT_FALSE(SetUnit(Units::kKnot));
    EXPECT_EQ(GetUnitConstant(), Units::kMeter);
    EXPECT_DOUBLE_EQ(GetConvToMeters(Units::kKnot), 0.0);
    EXPECT_EQ(GetUnitName(99), "Unknown");
    EXPECT_EQ(GetUnitAbbr(99), "?");
}

TEST_F(UnitsTest, SetByNameAndFactor)
{
    // A known factor selects the known unit; mode 1 keeps the caller's name.
    ASSERT_TRUE(SetUnit("International Feet", 0.3048, 1));
    EXPECT_EQ(GetUnitConstant(), Units::kFoot);
    EXPECT_EQ(GetUnitName(), "International Feet");
    EXPECT_EQ(GetUnitAbbr(), "ft");
    // Mode 0 ignores the given name, so the table's own name replaces the one kept above.
    ASSERT_TRUE(SetUnit("whatever", 0.3048, 0));
    EXPECT_EQ(GetUnitName(), "Feet");

    // 1.8288 m matches no table factor, so this becomes a user unit; two of them make 3.6576 m.
    ASSERT_TRUE(SetUnit("Fathom", 1.8288, 1));
    EXPECT_EQ(GetUnitConstant(), Units::kUser);
    EXPECT_EQ(GetUnitName(), "Fathom");
    EXPECT_DOUBLE_EQ(UnitsToMeters(2.0), 3.6576);

    EXPECT_FALSE(SetUnit("Nothing", 0.0, 1));
    EXPECT_FALSE(SetUnit("Nothing", -1.0, 1));
    EXPECT_EQ(GetUnitName(), "Fathom");
}

TEST_F(UnitsTest, FeetFactorsStayApart)
{
    EXPECT_TRUE(CompareConvToMeters(0.3048, 0.3048));
    EXPECT_FALSE(CompareConvToMeters(0.3048, 0.304800609601219));
    // The literal is 1200/3937 rounded to 15 decimals, so an exact comparison could miss it; the
    // lookup has to allow a tiny difference.
    EXPECT_EQ(GetUnitConstant(0.304800609601219), Units::kUsSurveyFoot);
    EXPECT_EQ(GetUnitConstant(0.5), Units::kUser);
}

TEST_F(UnitsTest, SpeedsGoThroughTheCurrentLengthUnit)
{
    EXPECT_DOUBLE_EQ(KnotsToUnits(1.0), 1852.0 / 3600.0);
    // 3.6 km/h is 1 m/s, so the result is the number of current units in a metre: 1 now, 1 /
    // 0.3048 once feet are selected.
    EXPECT_DOUBLE_EQ(KphToUnits(3.6), 1.0);
    EXPECT_DOUBLE_EQ(MphToUnits(1.0), 1609.344 / 3600.0);
    ASSERT_TRUE(SetUnit(Units::kFoot));
    EXPECT_DOUBLE_EQ(KphToUnits(3.6), 1.0 / 0.3048);
    EXPECT_DOUBLE_EQ(UnitsToKph(KphToUnits(12.0)), 12.0);
    EXPECT_DOUBLE_EQ(UnitsToMph(MphToUnits(12.0)), 12.0);
    EXPECT_DOUBLE_EQ(UnitsToKnots(KnotsToUnits(12.0)), 12.0);
    EXPECT_DOUBLE_EQ(FeetToUnits(3.0), 3.0);
    EXPECT_DOUBLE_EQ(UnitsToFeet(3.0), 3.0);

    ASSERT_TRUE(SetSpeedUnit(Units::kKilometerPerHour));
    // Feet are still current here: 1 / 0.3048 feet per second is 1 m/s, which is 3.6 km/h.
    EXPECT_DOUBLE_EQ(UnitsToSpeedUnits(1.0 / 0.3048), 3.6);
    EXPECT_DOUBLE_EQ(SpeedUnitsToUnits(3.6), 1.0 / 0.3048);
    EXPECT_FALSE(SetSpeedUnit(Units::kFoot));
    EXPECT_EQ(GetSpeedUnit(), Units::kKilometerPerHour);
}

TEST_F(UnitsTest, AnglesConvert)
{
    const double pi = std::acos(-1.0);
    struct Case {
        int code;
        // The inverse of the library's own factor: its table has 0.9 degree in a grad, this one
        // 400/360 grads in a degree.
        double perDegree;  // units in one degree
        const char* abbr;
    } const cases[] = {
        {Units::kDegree, 1.0, "deg"},     {Units::kGrad, 400.0 / 360.0, "gon"},  {Units::kRadian, pi / 180.0, "rad"},
        {Units::kArcMinute, 60.0, "'"},   {Units::kArcSecond, 3600.0, "\""},     {Units::kRevolution, 1.0 / 360.0, "rev"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Angle codes 1 and 2 are length codes too: only the angle's own name tells.
        ASSERT_TRUE(SetAngUnit(c.code));
        EXPECT_EQ(GetAngUnitAbbr(), c.abbr);
        EXPECT_NEAR(DegreesToAngUnits(90.0, c.code), 90.0 * c.perDegree, 1e-9);
        EXPECT_NEAR(AngUnitsToDegrees(90.0 * c.perDegree, c.code), 90.0, 1e-9);
        EXPECT_NEAR(AngUnitsToRadians(DegreesToAngUnits(180.0, c.code), c.code), pi, 1e-12);
        EXPECT_NEAR(RadiansToAngUnits(pi, c.code), 180.0 * c.perDegree, 1e-9);
    }
    EXPECT_DOUBLE_EQ(AngUnitsToDegrees(5.0, 3), 5.0);  // unknown code: unchanged
    ASSERT_TRUE(SetAngUnit(Units::kGrad));
    EXPECT_DOUBLE_EQ(DegreesToAngUnits(90.0), 100.0);
    EXPECT_DOUBLE_EQ(AngUnitsToDegrees(100.0), 90.0);
    // 3 is a length code but a gap among the angle codes; the refusal must leave grads current.
    EXPECT_FALSE(SetAngUnit(3));
    EXPECT_EQ(GetAngUnit(), Units::kGrad);
}

}  // namespace
