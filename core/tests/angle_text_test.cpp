/*
 * Pins down how angles are split, formatted, parsed and range-checked, mostly through exact texts
 * and tables of cases. Signed degrees go to degrees, minutes, seconds and a letter and back, with
 * south and west negative. Several functions that look alike differ on purpose in these
 * expectations: in carry, in how NaN is treated, and in what a failed parse leaves in its output.
 * Output variables are often preloaded with odd values so that a write, or its absence, can be
 * seen.
 */
#include "core/angle_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Names for the two bool arguments, latitude before precise, so that calls and table rows can be
// read without the header.
constexpr bool kLat = true;
constexpr bool kLon = false;
constexpr bool kPrecise = true;
constexpr bool kNormal = false;

// The name shows H for the hemisphere letter, while the mask shows N for a latitude and E for a
// longitude. In type 0 a latitude has two degree places and a longitude three.
TEST(AngleFormats, NamesMasksAndFormats)
{
    EXPECT_EQ(GetAngleFormatName(0, kLat, kPrecise), CString("dd;mm;ss.sssss H"));
    EXPECT_EQ(GetAngleFormatName(12, kLon, kNormal), CString("dddmm.mmmmmm,H"));
    EXPECT_EQ(GetAngleFormatMask(0, kLat, kPrecise), CString("##;##;##.##### N"));
    EXPECT_EQ(GetAngleFormatMask(0, kLon, kPrecise), CString("###;##;##.##### E"));
    EXPECT_EQ(GetAngleFormatMask(2, kLon, kPrecise), CString("####.#########"));
    EXPECT_EQ(GetAngleFormatMask(3, kLat, kNormal), CString("#######.###N"));
    EXPECT_EQ(GetAngleFormatMask(14, kLat, kNormal), CString("##.##########"));
    EXPECT_EQ(GetAngleFormatString(9, kLon, kNormal), CString("%+4d;%08.5lf"));
    // Types run from 0 to 14; 15 and -1 lie just outside and must give an empty text instead of
    // reading past a table.
    EXPECT_EQ(GetAngleFormatName(15, kLat, kNormal), CString());
    EXPECT_EQ(GetAngleFormatMask(15, kLat, kNormal), CString());
    EXPECT_EQ(GetAngleFormatString(-1, kLat, kNormal), CString());
}

// One row of the table below: the arguments of FormatAngle, with south and west as negative
// degrees, and the exact text, padding included.
struct FormatCase {
    int type;
    double degrees;
    bool latitude;
    bool precise;
    const char* expected;
};

class FormatAngleTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatAngleTest, WritesTheFormat)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatAngle(c.type, c.degrees, c.latitude, c.precise), CString(c.expected));
}

// The rows with 52.99999999 check the carry: the seconds come to 59.999964, which three decimals
// would print as 60.000, so the angle must become 53;00;00.000. In type 9, -4.25 splits into 4
// degrees and 15 minutes, with the sign in a degree field four wide. Negative zero must get N, and
// the unknown type 15 an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatAngleTest,
    ::testing::Values(FormatCase{0, -52.5, kLat, kNormal, "52;30;00.000 S"},
                      FormatCase{8, -52.5, kLat, kNormal, "-52;30;00.000"},
                      FormatCase{8, 52.5, kLat, kNormal, "+52;30;00.000"},
                      FormatCase{2, -52.5, kLat, kPrecise, "-52.500000000"},
                      FormatCase{2, 52.5, kLat, kPrecise, " 52.500000000"},
                      FormatCase{0, 52.99999999, kLat, kNormal, "53;00;00.000 N"},
                      FormatCase{1, 52.99999999, kLat, kNormal, "53;00.00000 N"},
                      FormatCase{3, 52.5, kLat, kNormal, "0523000.000N"},
                      FormatCase{9, -4.25, kLon, kNormal, "  -4;15.00000"},
                      FormatCase{11, -4.25, kLon, kNormal, "  -4;15;00.00000"},
                      FormatCase{12, 52.5, kLat, kNormal, "5230.000000,N"},
                      FormatCase{13, -4.5, kLon, kNormal, "  4 30.0000W"},
                      FormatCase{10, 4.5, kLon, kNormal, "004;30;00.000E"},
                      FormatCase{4, 10.25, kLat, kNormal, "10;15;00.0 N"},
                      FormatCase{0, -0.0, kLat, kNormal, " 0;00;00.000 N"},
                      FormatCase{15, 10.0, kLat, kNormal, ""}));

TEST(FormatAngle, RadiansAndPreciseCarry)
{
    const double degrees = 10 + 20 / 60.0 + 30 / 3600.0;
    const CString text = FormatAngle(14, degrees, kLat, kPrecise);
    EXPECT_NEAR(std::atof(text), degrees * kDegreesToRadians, 1e-12);
    // The leading blank holds the place of a minus sign, so positive and negative values line up.
    EXPECT_EQ(text.Left(9), CString(" 0.180496"));
    // Trim removes any padding first, so that the minus is the first character.
    EXPECT_EQ(FormatAngle(14, -degrees, kLat, kNormal).Trim().Left(1), CString("-"));

    // Precise types 5 and 6 carry only when the single-precision seconds reach 60.
    EXPECT_EQ(FormatAngle(5, 10 + 59 / 60.0 + 59.99999 / 3600, kLat, kPrecise).Left(9), CString("10;59;59."));
    // An angle already split is written as given: seconds of 60 stay 60 here and do not carry into
    // the minutes.
    DmsAngle sixty{10, 59, 60.0f, 'N'};
    EXPECT_EQ(FormatDms(5, sixty, kLat, kPrecise), CString("10;59;60.0000000 N"));
}

// FormatDmsAuto takes the axis from the letter in either case: 's' gives a degree field two wide,
// 'W' one three wide. The letter is printed as it was passed. In type 8 the letter turns into a
// sign, so 'w' yields -4.
TEST(FormatDms, LatitudeFromTheLetter)
{
    const DmsAngle south{52, 30, 0.0f, 's'};
    EXPECT_EQ(FormatDmsAuto(0, south, kNormal), CString("52;30;00.000 s"));
    const DmsAngle west{4, 30, 0.0f, 'W'};
    EXPECT_EQ(FormatDmsAuto(0, west, kNormal), CString("  4;30;00.000 W"));
    EXPECT_EQ(FormatDms(8, DmsAngle{4, 30, 0.0f, 'w'}, kLon, kNormal), CString("  -4;30;00.000"));
}

TEST(DegreesToDms, SplitCarryAndLetters)
{
    DmsAngle a{};
    // The fraction 0.51 is 30.6 minutes, and the remaining 0.6 minute is 36 seconds. Seconds are a
    // float, hence the wide tolerance.
    EXPECT_EQ(DegreesToDms(-52.51, kLat, a, kDefaultCarryThreshold), 'S');
    EXPECT_EQ(a.degrees, 52);
    EXPECT_EQ(a.minutes, 30);
    EXPECT_NEAR(a.seconds, 36, 1e-3);
    EXPECT_EQ(DegreesToDms(-0.0, kLat, a, kDefaultCarryThreshold), 'N');
    // Ordering comparisons with NaN are false, so the letter depends on which way a function tests
    // the sign. DegreesToDms must end at S or W and DegreesToDmsRecord at N or E; turning either
    // test round would change the result.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(DegreesToDms(nan, kLat, a, kDefaultCarryThreshold), 'S');
    EXPECT_EQ(DegreesToDms(nan, kLon, a, kDefaultCarryThreshold), 'W');
    // The flag has the opposite sense here: true means longitude, whereas DegreesToDms takes true
    // for latitude.
    EXPECT_EQ(DegreesToDmsRecord(nan, false, a).hemisphere, 'N');
    EXPECT_EQ(DegreesToDmsRecord(nan, true, a).hemisphere, 'E');
    EXPECT_EQ(DegreesToDmsRecord(-4.5, true, a).hemisphere, 'W');
    EXPECT_EQ(a.degrees, 4);
    EXPECT_EQ(a.minutes, 30);

    int d = 0, m = 0;
    float s = 0;
    char letter = 0;
    // The same value that carries to 53 in FormatAngle stays at 52, 59 and almost 60 seconds here,
    // since this function takes no carry threshold.
    EXPECT_EQ(DegreesToDmsParts(52.99999999, kLat, d, m, s, letter), 'N');
    EXPECT_EQ(d, 52);
    EXPECT_EQ(m, 59);
    EXPECT_GT(s, 59.99f); // no carry
}

TEST(DmsToDegrees, SignFromTheLetter)
{
    // 52 + 30/60 + 36/3600 is 52.51, and the letter alone makes it negative.
    EXPECT_DOUBLE_EQ(DmsToDegrees(DmsAngle{52, 30, 36.0f, 'S'}), -52.51);
    EXPECT_DOUBLE_EQ(DmsRecordToDegrees(DmsAngle{52, 30, 36.0f, 'w'}), -52.51);
    EXPECT_DOUBLE_EQ(DmsPartsToDegrees(52, 30, 36.0f, 'N'), 52.51);
    EXPECT_DOUBLE_EQ(DmsToRadians(DmsAngle{90, 0, 0.0f, 'N'}), 90 * kDegreesToRadians);
    // The parts version also accepts a plain sign in place of the letter: 1 degree 30 minutes with
    // '-' is -1.5 degrees.
    EXPECT_DOUBLE_EQ(DmsPartsToRadians(1, 30, 0, '-'), -1.5 * kDegreesToRadians);
    EXPECT_DOUBLE_EQ(DmsPartsToRadians(1, 30, 0, '+'), 1.5 * kDegreesToRadians);
}

TEST(ParseAngle, FieldsSignsAndLetters)
{
    // A minus and an S cancel out, so "-10 S" is 10. Minutes above 59 are accepted: "52;75;0" is
    // 52 + 1.25. A fraction is allowed only in the last field given, and a minus only on the
    // first.
    const struct {
        const char* text;
        bool ok;
        double degrees;
    } cases[] = {
        {"52;30;36 N", true, 52.51}, {"52;30;36 s", true, -52.51}, {"-10 S", true, 10},   {"-10", true, -10},
        {" 52.5 ", true, 52.5},      {"52;30", true, 52.5},        {"52;75;0", true, 53.25},
        {"52;30.5;0", false, 0},     {"", false, 0},               {"1;2;3;4", false, 0}, {"52x", false, 0},
        {"52.5;30", false, 0},       {"52;-30", false, 0},         {"52;;1", false, 0},   {"N", false, 0},
    };
    for (const auto& c : cases) {
        // Refused rows expect 0, so starting at 99 proves that ParseAngle writes its output on
        // failure too.
        double value = 99;
        EXPECT_EQ(ParseAngle(c.text, value), c.ok) << c.text;
        EXPECT_NEAR(value, c.degrees, 1e-12) << c.text;
    }
    // The preloaded fields must be overwritten on failure as well, with zero degrees and the
    // positive letter of the axis, E for a longitude.
    DmsAngle a{1, 2, 3.0f, 'X'};
    EXPECT_FALSE(ParseAngleToDms("bad", a, kLon));
    EXPECT_EQ(a.degrees, 0);
    EXPECT_EQ(a.hemisphere, 'E');
    EXPECT_TRUE(ParseAngleToDms("4;30 W", a, kLon));
    EXPECT_EQ(a.hemisphere, 'W');
    EXPECT_EQ(a.minutes, 30);
}

TEST(DmsText, ScansNumbersAndTheFirstSign)
{
    EXPECT_NEAR(DmsTextToDegrees("52 30 36 S"), -52.51, 1e-12);
    // This scanner is looser than ParseAngle: hyphens may separate the numbers, but the first one
    // also counts as the sign.
    EXPECT_LT(DmsTextToDegrees("52-30-36"), 0);
    EXPECT_NEAR(DmsTextToDegrees("N 52 30"), 52.5, 1e-12);
    // A number starts at a digit, so the leading point is passed over and ".5" reads as 5, not
    // 0.5.
    EXPECT_NEAR(DmsTextToDegrees(".5"), 5, 1e-12);
    // A null pointer and a text without digits both give 0, which callers cannot tell from a real
    // zero angle.
    EXPECT_EQ(DmsTextToDegrees(nullptr), 0);
    EXPECT_EQ(DmsTextToDegrees("none"), 0);
    EXPECT_NEAR(DmsTextToRadians("90"), 90 * kDegreesToRadians, 1e-12);
}

TEST(HemisphereText, RangesAndLetters)
{
    // These parsers check ranges: 75 minutes is refused here though ParseAngle takes it. Latitude
    // 91 and longitude 361 fail, while 350 passes with either letter. A comma works as the decimal
    // point.
    const struct {
        bool latitude;
        const char* text;
        bool ok;
        double degrees;
    } cases[] = {
        {true, "91", false, 0},       {true, "52 75", false, 0},  {true, "52 30 S", true, -52.5},
        {true, "-45 S", true, 45},    {true, "45,5 N", true, 45.5}, {true, "-45", true, -45},
        {false, "350 E", true, 350},  {false, "350 W", true, -350}, {false, "-4.5 W", true, 4.5},
        {false, "361", false, 0},     {false, "4 30 w", true, -4.5},
    };
    for (const auto& c : cases) {
        // Unlike ParseAngle, a refused text must leave the caller's value alone, so failing rows
        // expect the 99 to survive.
        double value = 99;
        const bool ok = c.latitude ? ParseLatitudeText(c.text, value) : ParseLongitudeText(c.text, value);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_NEAR(value, c.ok ? c.degrees : 99, 1e-12) << c.text;
    }
}

TEST(FixedLayouts, DegreesAndMinutes)
{
    // Degrees are padded with zeros to two places for latitude and three for longitude; 4.25
    // becomes 004 and 15 minutes.
    EXPECT_EQ(FormatPositionDm(52.5, 4.25, 4), CString("52 30.0000 N  004 15.0000 E"));
    EXPECT_EQ(FormatLatitudeDm(-52.5, 0), CString("52 30 S"));
    // Kept as the system has it: no carry, so the minutes can show as 60.
    EXPECT_EQ(FormatLatitudeDm(52.999999, 2), CString("52 60.00 N"));
    // 0.999999 degree is 59.99994 minutes, which two decimals round to 60.00 while the degrees
    // stay at 4.
    EXPECT_EQ(FormatLongitudeDm(-4.999999, 2), CString("004 60.00 W"));

    EXPECT_EQ(FormatDmsText(52.51, 2, kLat), CString("52;30;36.00N"));
    // This layout does carry, unlike the one above, and it pads degrees with a blank to two places
    // even for a longitude.
    EXPECT_EQ(FormatDmsText(52.99999999, 2, kLat), CString("53;00;00.00N"));
    EXPECT_EQ(FormatDmsText(-4.5, 0, kLon), CString(" 4;30;00W"));
    EXPECT_EQ(FormatDmsText(-0.0, 1, kLat), CString(" 0;00;00.0N"));
}

TEST(RangeChecks, LettersBoundsAndNaN)
{
    // Exactly 90 degrees is still valid, and one second more is not. The letter must belong to the
    // axis, in either case, so E or a null character fails for a latitude.
    EXPECT_TRUE(IsValidLatitudeDms(DmsAngle{90, 0, 0.0f, 's'}));
    EXPECT_FALSE(IsValidLatitudeDms(DmsAngle{90, 0, 1.0f, 'N'}));
    EXPECT_FALSE(IsValidLatitudeDms(DmsAngle{10, 0, 0.0f, 'E'}));
    EXPECT_FALSE(IsValidLatitudeDms(DmsAngle{10, 0, 0.0f, '\0'}));
    EXPECT_TRUE(IsValidLongitudeDms(DmsAngle{180, 0, 0.0f, 'w'}));
    EXPECT_FALSE(IsValidLongitudeDms(DmsAngle{10, 0, 0.0f, 'N'}));
    EXPECT_TRUE(IsValidLatitude(-90));
    EXPECT_FALSE(IsValidLatitude(90.0001));
    EXPECT_TRUE(IsValidLongitude(180));
    EXPECT_FALSE(IsValidLongitude(-180.5));
    // Kept as the system has it: a NaN passes the bounds tests.
    EXPECT_TRUE(IsValidLatitude(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(IsValidLongitude(std::numeric_limits<double>::quiet_NaN()));
}

} // namespace

// Numbers beyond any angle are refused, never cast to int and wrapped:
// parsers fail, formatters of a double give an empty text.
TEST(AngleRange, BeyondAnyAngleIsRefused)
{
    // 360.0001 lies just past the limit; 360 itself is still formatted, as checked further down.
    const double outside[] = {360.0001, -1e10, 1e300, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (const double degrees : outside) {
        SCOPED_TRACE(degrees);
        for (int type = 0; type <= 14; ++type)
            EXPECT_EQ(FormatAngle(type, degrees, true, false), CString()) << type;
        EXPECT_EQ(FormatDmsText(degrees, 2, true), CString());
        EXPECT_EQ(FormatLatitudeDm(degrees, 2), CString());
        // Nonzero start values show that the split really writes zeros for a refused angle and
        // does not just leave the fields alone.
        DmsAngle angle{1, 2, 3.0f, 'X'};
        DegreesToDms(degrees, false, angle, kDefaultCarryThreshold);
        EXPECT_EQ(angle.degrees + angle.minutes, 0);
        int d = 1, m = 1;
        float s = 1;
        char letter = 0;
        DegreesToDmsParts(degrees, true, d, m, s, letter);
        EXPECT_EQ(d + m + s, 0);
    }
    EXPECT_EQ(FormatDmsText(360.0, 0, false), CString("360;00;00E"));

    double degrees = 0;
    // The texts cover a value just over the limit, one with all three fields, the largest 32-bit
    // int with minutes added, and a digit run too long for 64 bits.
    for (const char* text : {"1e300", "361", "400;00;00", "2147483647;59", "99999999999999999999"})
        EXPECT_FALSE(ParseAngle(text, degrees)) << text;
    DmsAngle angle{};
    EXPECT_FALSE(ParseAngleToDms("1e300", angle, true));
    // DmsTextToDegrees has no success flag, so it reports an impossible angle as NaN, distinct
    // from the 0 it gives for a text without numbers.
    EXPECT_TRUE(std::isnan(DmsTextToDegrees("1e300 N")));
}
