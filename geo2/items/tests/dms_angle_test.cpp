/*
 * Checks the splitting of decimal degrees into degrees, minutes and seconds, and the packed
 * notations that write those fields as the digits of one number. An angle is split on
 * construction, then rounded or trimmed, and only after that turned into text, since the text
 * writes a fixed number of decimals. Rounding carries into the higher fields, while trimming keeps
 * the fields as they are. Positions combine two such angles, and the packed conversions go in both
 * directions.
 */
#include "geo2/items/dms_angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dms_angle_test {

using namespace Vyk::geo2;

TEST(GeoDmsAngle, Decomposition)
{
    // 10.99999999 deg: 0.99999999 deg is 3599999963.999997 microseconds of arc in
    // double precision (python3), truncated to 3599999963.
    const dms_angle angle(10.99999999);
    // 3599999963 microseconds divided by 60000000 gives 59 minutes and leaves 59999963, or
    // 59.999963 seconds. decimal_minutes holds the minutes with their fraction, about 59.9999994,
    // so it already includes the seconds and must not be added to them.
    EXPECT_EQ(angle.degrees, 10u);
    EXPECT_EQ(angle.minutes, 59u);
    EXPECT_EQ(angle.seconds, 59u);
    EXPECT_DOUBLE_EQ(angle.decimal_seconds, 59.999963);
    EXPECT_DOUBLE_EQ(angle.decimal_minutes, 3599999963.0 / 60000000.0);
    EXPECT_EQ(angle.decimal_degrees, 10.99999999);
    EXPECT_FALSE(angle.negative);

    // The fields are unsigned and hold the magnitude. With 0 degrees a sign on the degrees would
    // be lost, so negative carries it separately.
    const dms_angle half_west(-0.5);
    EXPECT_EQ(half_west.degrees, 0u);
    EXPECT_EQ(half_west.minutes, 30u);
    EXPECT_EQ(half_west.decimal_degrees, 0.5);
    EXPECT_TRUE(half_west.negative);
    // Tiny negative values count as zero, so rounding noise does not turn N into S or E into W.
    // The limit lies between 1e-11 and 2e-10 degrees.
    EXPECT_FALSE(dms_angle(-1e-11).negative);
    EXPECT_TRUE(dms_angle(-2e-10).negative);

    // Beyond a turn the degrees are kept as they are.
    EXPECT_EQ(dms_angle(725.25).degrees, 725u);
    EXPECT_EQ(dms_angle(725.25).minutes, 15u);
    // 4294967295 is the largest 32-bit unsigned value. One more no longer fits, and converting
    // such a double to an integer is undefined behaviour in C++, so 4294967296 has to be caught
    // beforehand.
    EXPECT_EQ(dms_angle(4294967295.5).degrees, 4294967295u);
}

TEST(GeoDmsAngle, UnrepresentableAnglesDecomposeToZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e12, -1e12, 4294967296.0}) {
        const dms_angle angle(bad);
        EXPECT_EQ(angle.degrees, 0u) << bad;
        EXPECT_EQ(angle.minutes, 0u) << bad;
        EXPECT_EQ(angle.seconds, 0u) << bad;
        EXPECT_EQ(angle.decimal_degrees, 0.0) << bad;
        EXPECT_EQ(angle.decimal_minutes, 0.0) << bad;
        EXPECT_EQ(angle.decimal_seconds, 0.0) << bad;
        EXPECT_FALSE(angle.negative) << bad;
    }
    const dms_position position(std::numeric_limits<double>::quiet_NaN(), 1e12);
    // The literals are split after \xB0 because a hex escape takes in all hex digits that follow,
    // and would swallow the "00" of the minutes.
    EXPECT_EQ(position.rounded(3, 3).text_lat_lon(), "  0\xC2\xB0" "00'00.000\"N   0\xC2\xB0" "00'00.000\"E");
    EXPECT_EQ(degrees_to_dms(std::numeric_limits<double>::quiet_NaN(), 3), 0.0);
    // An absurd number of decimals neither crashes nor trips the sanitizer.
    dms_angle angle(12.5);
    // 10 to the power 400 exceeds the range of double, so the scale used for rounding must be
    // limited or tolerated. No result is asserted, only that the calls return.
    angle.round(400, dms_last_seconds);
    angle.round(400, dms_last_minutes);
    angle.round(400, dms_last_degrees);
}

TEST(GeoDmsAngle, RoundingCarriesAndTrimmingCuts)
{
    dms_angle rounded(10.99999999);
    // 59.999963 seconds become 60.000 at 3 decimals. That carries into the minutes and then the
    // degrees, so 10 59 59.999963 becomes 11 0 0 and never shows 60 seconds.
    rounded.round(3, dms_last_seconds);
    EXPECT_EQ(rounded.degrees, 11u);
    EXPECT_EQ(rounded.minutes, 0u);
    EXPECT_EQ(rounded.seconds, 0u);
    EXPECT_EQ(rounded.decimal_seconds, 0.0);

    dms_angle by_minutes(10.99999999);
    by_minutes.round(3, dms_last_minutes);
    EXPECT_EQ(by_minutes.degrees, 11u);
    EXPECT_EQ(by_minutes.minutes, 0u);

    dms_angle by_degrees(10.6);
    by_degrees.round(3, dms_last_degrees);
    EXPECT_EQ(by_degrees.degrees, 11u);
    dms_angle full_turn(359.9999);
    // 359.9999 becomes 360.00 at 2 decimals, and a full turn is written as 0.
    full_turn.round(2, dms_last_degrees);
    EXPECT_EQ(full_turn.degrees, 0u);
    EXPECT_EQ(full_turn.decimal_degrees, 0.0);

    // Whole seconds of the last field round half up.
    dms_angle seconds(52.0 + 30.0 / 60 + 15.5 / 3600);
    seconds.round(3, dms_last_seconds);
    // The whole field and the decimal field are alternatives: seconds is 16 for output without
    // decimals, while decimal_seconds stays 15.5.
    EXPECT_EQ(seconds.seconds, 16u);
    EXPECT_DOUBLE_EQ(seconds.decimal_seconds, 15.5);

    dms_angle trimmed(10.99999999);
    // Trimming subtracts half a unit of the last decimal: 59.999963 - 0.0005 = 59.999463. Writing
    // that with 3 decimals gives 59.999, so the later rounding acts as a cut.
    trimmed.trim(3);
    EXPECT_EQ(trimmed.degrees, 10u);
    EXPECT_EQ(trimmed.minutes, 59u);
    EXPECT_NEAR(trimmed.decimal_seconds, 59.999463, 1e-9);

    // 0.0000001 degrees are 0.00036 seconds, less than the 0.0005 to be subtracted. The angle is
    // left alone, as it would otherwise drop below zero.
    dms_angle small(0.0000001);
    small.trim(3);
    EXPECT_EQ(small.decimal_degrees, 0.0000001); // not above the half unit
}

TEST(GeoDmsPosition, Texts)
{
    // Longitude comes first in the constructor, whichever order the text uses. Degrees are padded
    // with spaces to three places so that columns line up.
    const dms_position position = dms_position(4.25, 52.5).rounded(3, dms_last_seconds);
    EXPECT_EQ(position.text_lat_lon(), " 52\xC2\xB0" "30'00.000\"N   4\xC2\xB0" "15'00.000\"E");
    EXPECT_EQ(position.text_lon_lat(), "  4\xC2\xB0" "15'00.000\"E  52\xC2\xB0" "30'00.000\"N");
    EXPECT_EQ(position.wtext_lat_lon(), u" 52\u00B030'00.000\"N   4\u00B015'00.000\"E");
    EXPECT_EQ(position.wtext_lon_lat(), u"  4\u00B015'00.000\"E  52\u00B030'00.000\"N");

    // With 0 degrees on both axes, the letters S and W are the only sign of the direction.
    const dms_position west_south = dms_position(-0.5, -0.5).rounded(3, dms_last_seconds);
    EXPECT_EQ(west_south.text_lat_lon(), "  0\xC2\xB0" "30'00.000\"S   0\xC2\xB0" "30'00.000\"W");

    const dms_position carried = dms_position(10.99999999, 10.99999999).rounded(3, dms_last_seconds);
    EXPECT_EQ(carried.text_lat_lon(), " 11\xC2\xB0" "00'00.000\"N  11\xC2\xB0" "00'00.000\"E");
    const dms_position cut = dms_position(10.99999999, 10.99999999).trimmed(3);
    EXPECT_EQ(cut.text_lat_lon(), " 10\xC2\xB0" "59'59.999\"N  10\xC2\xB0" "59'59.999\"E");

    const dms_position wide = dms_position(-123.75, 1.0).rounded(3, dms_last_seconds);
    EXPECT_EQ(wide.text_lon_lat(), "123\xC2\xB0" "45'00.000\"W   1\xC2\xB0" "00'00.000\"N");

    // A type local to this test is accepted, so any struct with x and y will do; x is read as
    // longitude and y as latitude.
    struct point { double x, y; };
    const dms_position from_point(point{4.25, 52.5});
    EXPECT_EQ(from_point.longitude.degrees, 4u);
    EXPECT_EQ(from_point.latitude.degrees, 52u);
}

TEST(GeoDmsPacked, ToDegrees)
{
    // Expected values are degrees + minutes/60 + seconds/3600 of the packed digits.
    EXPECT_NEAR(dms_to_degrees(52.30155), 52.0 + 30.0 / 60 + 15.5 / 3600, 1e-12);
    EXPECT_NEAR(dms_to_degrees(-17.4), -(17.0 + 40.0 / 60), 1e-12);
    // 100 * 0.29 is slightly below 29 in double precision, so plain truncation would read 28
    // minutes.
    EXPECT_NEAR(dms_to_degrees(0.29), 29.0 / 60, 1e-12);
    EXPECT_NEAR(dms_to_degrees(-9.0754862), -(9.0 + 7.0 / 60 + 54.862 / 3600), 1e-12);
    EXPECT_NEAR(dms_to_degrees(0.0), 0.0, 1e-15);
    EXPECT_NEAR(dms_to_degrees(12.5959), 12.0 + 59.0 / 60 + 59.0 / 3600, 1e-12);
    // The packed form puts the fields before the decimal point: 523015.5 is 52 degrees, 30
    // minutes, 15.5 seconds.
    EXPECT_NEAR(packed_dms_to_degrees(523015.5), 52.0 + 30.0 / 60 + 15.5 / 3600, 1e-12);
    EXPECT_NEAR(packed_dms_to_degrees(-1740000.0), -(174.0), 1e-12);
    // In the notation without seconds the digits after the first two belong to the minutes: 52.305
    // is 52 degrees 30.5 minutes, whereas dms_to_degrees would read 30 minutes 50 seconds.
    EXPECT_NEAR(dm_to_degrees(52.305), 52.0 + 30.5 / 60, 1e-12);
    EXPECT_NEAR(dm_to_degrees(-3.3), -3.5, 1e-12);
    EXPECT_NEAR(packed_dm_to_degrees(5230.5), 52.0 + 30.5 / 60, 1e-12);
    // NaN passes through in this direction, while degrees_to_dms turns it into 0.
    EXPECT_TRUE(std::isnan(dms_to_degrees(std::numeric_limits<double>::quiet_NaN())));
}

TEST(GeoDmsPacked, FromDegrees)
{
    EXPECT_NEAR(degrees_to_dms(52.5043055556, 3), 52.30155, 1e-12);
    EXPECT_NEAR(degrees_to_dms(-0.5, 3), -0.3, 1e-12);
    // Rounding to 3 decimals of a second reaches 360 degrees, which wraps to 0 as it does in
    // round().
    EXPECT_EQ(degrees_to_dms(359.99999999, 3), 0.0);
    EXPECT_NEAR(degrees_to_packed_dms(52.5043055556, 3), 523015.5, 1e-7);
    EXPECT_NEAR(degrees_to_dm(52.5083333333, 3), 52.305, 1e-12);
    EXPECT_NEAR(degrees_to_packed_dm(-52.5083333333, 3), -5230.5, 1e-9);
    // Round trips through the packed notations.
    for (const double degrees : {-74.0809166667, 4.883875, 106.8077194444, 0.4833333333}) {
        // Five decimals of a second lose at most 1.4e-9 degrees and seven decimals of a minute
        // about 8e-10, so both fit within 1e-8.
        EXPECT_NEAR(dms_to_degrees(degrees_to_dms(degrees, 5)), degrees, 1e-8) << degrees;
        EXPECT_NEAR(dm_to_degrees(degrees_to_dm(degrees, 7)), degrees, 1e-8) << degrees;
    }
}

} // namespace dms_angle_test
