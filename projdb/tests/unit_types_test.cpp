/*
 * Unit types are integers with a factor, a name and a symbol, and the tests check the conversions,
 * texts and angle functions built on them. A conversion multiplies by the factor of the source
 * type and divides by that of the target; an unknown type has factor 0. Length factors also depend
 * on the unit library's current unit, so a call to SetUnit changes the results that follow it in
 * the same test. Functions that take a digit count change the value in place.
 */
#include "projdb/unit_types.h"

#include "core/unicode.h"
#include "platform/units/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace unit_types_test {

// The unit library's current units are process-wide: every test starts and
// ends with metres and degrees.
class UnitTypesTest : public ::testing::Test
{
protected:
    void SetUp() override { ControlUnitDLL(); }
    void TearDown() override { ControlUnitDLL(); }
};

TEST_F(UnitTypesTest, ConversionsBetweenTypes)
{
    // The factor leads from the first type to the second: 1 of type 9 is 0.001 of type 8.
    EXPECT_DOUBLE_EQ(GetUnitTypeConversion(9, 8), 0.001);
    EXPECT_DOUBLE_EQ(GetUnitTypeConversion(28, 27), 1.01325);
    EXPECT_DOUBLE_EQ(GetUnitTypeConversion(33, 34), 10000.0);
    EXPECT_EQ(GetUnitTypeConversion(40, 40), 1.0);
    // 0 marks a pair that has no factor. Equal types are the exception and give 1 even when
    // unknown, as in the line above.
    EXPECT_EQ(GetUnitTypeConversion(40, 8), 0.0);
    EXPECT_DOUBLE_EQ(ConvertUnitType(5.0, 27, 30), 500000.0);
    // An unknown factor takes no part.
    EXPECT_DOUBLE_EQ(ConvertUnitType(5.0, 40, 9), 5000.0);
    // A zero divisor gives 0 instead of infinity. ConvertUnitType leaves such a factor out, which
    // is how 5 / 0.001 = 5000 comes about above.
    EXPECT_EQ(GetFactorRatio(1.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(UnitTypeToBase(3.0, 9), 0.003);
    EXPECT_EQ(UnitTypeFromBase(3.0, 99), 3.0);
}

TEST_F(UnitTypesTest, LengthsFollowTheSurveyUnit)
{
    EXPECT_DOUBLE_EQ(GetUnitTypeFactor(0), 1.0);
    EXPECT_DOUBLE_EQ(GetUnitTypeFactor(1), 0.3048);
    ASSERT_TRUE(SetUnit(Units::kFoot));
    // Factors are relative to the current unit. In feet, type 0 counts 1 / 0.3048, about 3.28, and
    // type 1 counts 1. Type 15 takes the cube, about 35.3.
    EXPECT_DOUBLE_EQ(GetUnitTypeFactor(0), 1.0 / 0.3048);
    EXPECT_DOUBLE_EQ(GetUnitTypeFactor(1), 1.0);
    EXPECT_DOUBLE_EQ(GetUnitTypeFactor(15), std::pow(1.0 / 0.3048, 3.0));
    EXPECT_DOUBLE_EQ(LengthToSurveyUnits(0.3048, 0), 1.0);
    EXPECT_DOUBLE_EQ(SurveyUnitsToLength(1.0, 0), 0.3048);
    // Type 25 stands for the current unit, so the answer is foot only because of the SetUnit call
    // above.
    EXPECT_EQ(LibraryUnitFromUnitType(25), Units::kFoot);
}

TEST_F(UnitTypesTest, MetreFactorsAndLibraryCodes)
{
    EXPECT_EQ(UnitTypeFromMetreFactor(1.0), 0);
    EXPECT_EQ(UnitTypeFromMetreFactor(0.3048), 1);
    // 0.5 matches no known length, so the answer falls back to 25, the survey unit.
    EXPECT_EQ(UnitTypeFromMetreFactor(0.5), 25);
    // The flag decides how the library code is read: 4 is type 5 with true, but 26, "Other", with
    // false.
    EXPECT_EQ(UnitTypeFromLibraryUnit(4, true), 5);
    EXPECT_EQ(UnitTypeFromLibraryUnit(4, false), 26);
    EXPECT_EQ(UnitTypeFromLibraryLengthUnit(3), 25);
    EXPECT_EQ(LibraryUnitFromUnitType(23), Units::kMilePerHour);
    EXPECT_EQ(LibraryUnitFromUnitType(24), Units::kKnot);
    EXPECT_EQ(LibraryUnitFromUnitType(2), Units::kUnknown);
}

TEST_F(UnitTypesTest, NamesAndSymbols)
{
    // Type 26 has blanks for its name and abbreviation, while GetUnitTypeText gives a readable
    // word.
    EXPECT_EQ(UnitTypeName(26, false), CString("   "));
    EXPECT_EQ(GetUnitTypeText(26), CString("Other"));
    EXPECT_EQ(UnitTypeAbbr(26, false), CString(" "));
    EXPECT_EQ(UnitTypeAbbr(0, false), CString("m"));
    EXPECT_EQ(UnitTypeAbbr(1, false), CString("ft"));
    EXPECT_EQ(UnitTypeName(25, false), CString("Survey Unit"));
    EXPECT_EQ(UnitTypeName(19, false), CString("Units / Second"));
    // With true the current unit's name takes the place of "Units".
    EXPECT_EQ(UnitTypeName(19, true), CString(GetUnitName()) + " / Second");
    EXPECT_EQ(UnitTypeAbbr(-1, true), CString(GetUnitAbbr()));
    // km/h is a rate already and gets no "/s", unlike the metres in the next line.
    EXPECT_EQ(UnitTypeRateAbbr(22, false), CString("km/h"));
    EXPECT_EQ(UnitTypeRateAbbr(0, false), CString("m/s"));
    EXPECT_EQ(GetUnitTypeText(36), CString("???"));
    EXPECT_EQ(GetUnitTypeSymbol(-2), CString("?"));
    EXPECT_EQ(GetUnitTypeFactor(36), 0.0);

    // Symbols outside ASCII come through the code page.
    EXPECT_EQ(GetUnitTypeSymbol(3), Utf8ToAnsi("\xC2\xB0"));
    EXPECT_EQ(GetUnitTypeSymbol(31), Utf8ToAnsi("m/s\xC2\xB2"));
    EXPECT_EQ(GetUnitPrefixSymbol(4), Utf8ToAnsi("\xC2\xB5"));

    // Mega and metres in the compact form read as millimetres; kept so.
    EXPECT_EQ(PrefixedUnitAbbr(10, 0, true), CString("mm"));
    EXPECT_EQ(PrefixedUnitAbbr(9, 0, false), CString("km"));
    // The compact name is in lower case without blanks: "Survey Unit" becomes "surveyunit".
    EXPECT_EQ(PrefixedUnitName(9, 25, true), CString("kilosurveyunit"));
    // 13 lies just past prefix 12, whose factor is 1e12, and gives an empty text and factor 0.
    EXPECT_EQ(GetUnitPrefixText(13), CString(""));
    EXPECT_EQ(GetUnitPrefixFactor(13), 0.0);
    EXPECT_EQ(GetUnitPrefixFactor(12), 1e12);
}

TEST_F(UnitTypesTest, ValueConversionsRoundOnlyWhenConverting)
{
    double value = 1.23456;
    // Equal types leave the value alone although two digits are asked for; rounding would have
    // made it 1.23.
    ConvertValueUnitType(value, 0, 0, 2);
    EXPECT_EQ(value, 1.23456);
    // 1.23456 * 0.001 = 0.00123456, which four decimals turn into 0.0012.
    ConvertValueUnitType(value, 9, 8, 4);
    EXPECT_DOUBLE_EQ(value, 0.0012);
    double unknown = 2.5;
    // Type 40 has no factor, so the value is neither converted nor rounded to 0 digits.
    ConvertValueUnitType(unknown, 40, 8, 0);
    EXPECT_EQ(unknown, 2.5);

    float f = 2.0f;
    ConvertFloatUnitType(f, 8, 9, -1);
    EXPECT_FLOAT_EQ(f, 2000.0f);

    double point[3] = {1.0, 2.0, 3.0};
    ConvertPointUnitType(point, 8, 9, -1);
    EXPECT_DOUBLE_EQ(point[2], 3000.0);

    // A geographic point: the angles turn into radians, the height converts.
    double geographic[3] = {90.0, 180.0, 1.0};
    // The pair 8 to 9 applies to the height alone, 1 to 1000. The angles start in degrees, so 90
    // becomes pi / 2.
    ConvertPositionUnits(geographic, false, 8, 9, 5, -1);
    EXPECT_DOUBLE_EQ(geographic[0], std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(geographic[1], std::numbers::pi);
    EXPECT_DOUBLE_EQ(geographic[2], 1000.0);
}

TEST_F(UnitTypesTest, Angles)
{
    EXPECT_DOUBLE_EQ(AngleToRadians(180.0, 3), std::numbers::pi);
    EXPECT_DOUBLE_EQ(AngleToDegrees(180.0, 3), 180.0);
    // Type 4 has 400 to the full circle, so 200 is half of it.
    EXPECT_DOUBLE_EQ(AngleToDegrees(200.0, 4), 180.0);
    EXPECT_DOUBLE_EQ(DegreesToAngle(180.0, 4), 200.0);
    // Type 32 counts millionths of a radian.
    EXPECT_DOUBLE_EQ(AngleToRadians(1e6, 32), 1.0);
    EXPECT_DOUBLE_EQ(RadiansToAngle(1.0, 32), 1e6);
    // Half a circle is 180 * 60 = 10800 in type 6 and 180 * 3600 = 648000 in type 7.
    EXPECT_DOUBLE_EQ(RadiansToAngle(std::numbers::pi, 6), 10800.0);
    EXPECT_DOUBLE_EQ(RadiansToAngle(std::numbers::pi, 7), 648000.0);
    double pair[2] = {180.0, 90.0};
    // The array is converted in place. The first element is checked in radians and the second
    // after the way back.
    DegToRad(pair);
    EXPECT_DOUBLE_EQ(pair[0], std::numbers::pi);
    RadToDeg(pair);
    EXPECT_DOUBLE_EQ(pair[1], 90.0);
}

} // namespace unit_types_test
