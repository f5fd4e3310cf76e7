/*
 * Pins down the behaviour of CVYKTime, which holds a time as a Modified Julian Day and the seconds
 * of that day, and of the calendar functions around it. Most tests build a time with At and check
 * both parts with ExpectAt, because the same instant can be held in more than one way. They settle
 * which operations normalise the seconds, how values are rounded, and when a time counts as
 * invalid or out of range. The remaining tests cover text parsing, the system clock and the stored
 * byte form.
 */
#include "core/byte_vector_archive.h"
#include "core/vyk_time.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Takes the seconds as they are, even 86400 or more, which lets tests build times that are not
// normalised.
CVYKTime At(std::int32_t day, double seconds)
{
    return CVYKTime(TimeRecord{day, 0, seconds});
}

// Compares the stored parts and not the instant: day 1 with 0 s and day 0 with 86400 s are
// different here.
void ExpectAt(const CVYKTime& time, std::int32_t day, double seconds)
{
    EXPECT_EQ(time.GetDay(), day);
    EXPECT_DOUBLE_EQ(time.GetSeconds(), seconds);
}

} // namespace

TEST(MjdCalendar, KnownDays)
{
    // Oracle: Python's date(y, m, d).toordinal() - 678576.
    struct Case
    {
        int year, month, day;
        std::int32_t mjd;
    };
    // The rows sit at edges: day 0 and the day before it, where a division rounding towards zero
    // would go wrong, 1900 without a leap day, and 0000-03-01, which is 306 days before
    // 0001-01-01.
    const Case cases[] = {
        {2024, 3, 5, 60374},  {2000, 1, 1, 51544},  {1970, 1, 1, 40587}, {1980, 1, 6, 44244},
        {1858, 11, 17, 0},    {1858, 11, 16, -1},   {0, 3, 1, -678881},  {2024, 2, 29, 60369},
        {1900, 3, 1, 15079},  {2100, 12, 31, 88433}, {1, 1, 1, -678575},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MjdFromDate(c.year, c.month, c.day), c.mjd) << c.year << "-" << c.month;
        int y = 0, m = 0, d = 0;
        DateFromMjd(c.mjd, y, m, d);
        EXPECT_EQ(y, c.year) << c.mjd;
        EXPECT_EQ(m, c.month) << c.mjd;
        EXPECT_EQ(d, c.day) << c.mjd;
    }
    // Not validated: the 30th of February is the 1st of March.
    EXPECT_EQ(MjdFromDate(2023, 2, 30), MjdFromDate(2023, 3, 2));
}

TEST(MjdCalendar, LeapYearsAndJanuaryZero)
{
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    // The day before 1 January (51544), so that adding a day of the year counted from 1 gives the
    // right day.
    EXPECT_EQ(JanuaryZeroDay(2000), 51543);
}

TEST(VykTime, InvalidAndRecords)
{
    const CVYKTime invalid;
    EXPECT_FALSE(invalid.IsValid());
    // Filled with other values first, so the zeros found below must have been written by
    // GetRecord.
    TimeRecord record{5, 7, 1.0};
    invalid.GetRecord(record);
    const std::uint8_t zeros[16] = {};
    EXPECT_EQ(std::memcmp(&record, zeros, 16), 0);

    // The record does not carry validity: the zeros written by an invalid time read back as a
    // valid time on day 0, 1858-11-17.
    const CVYKTime zero(record);
    EXPECT_TRUE(zero.IsValid());
    int y = 0, m = 0, d = 0;
    zero.GetDate(y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18581117);
    // Not symmetric: an invalid left side gives -999, an invalid right side gives 1.
    EXPECT_EQ(invalid.Compare(zero), -999);
    EXPECT_EQ(zero.Compare(invalid), 1);
    EXPECT_EQ(invalid.ToMjd(), 0.0);
    EXPECT_EQ(invalid.DayOfYear(), 0);
}

TEST(VykTime, UnixSeconds)
{
    struct Case
    {
        double unix;
        std::int32_t day;
        double seconds;
    };
    // Negative seconds round down to the day before, so -1 is the last second of day 40586 and not
    // -1 s on day 40587.
    const Case cases[] = {{-1.0, 40586, 86399.0}, {0.0, 40587, 0.0}, {86400.5, 40588, 0.5}};
    for (const auto& c : cases)
        ExpectAt(CVYKTime(c.unix), c.day, c.seconds);
}

TEST(VykTime, Gps)
{
    GpsTimeRecord gps;
    At(44243, 0.0).GetGps(gps);
    // Day 44243 is one day before GPS week 0 starts. The week is cut towards zero, which leaves
    // negative seconds instead of week -1.
    EXPECT_EQ(gps.week, 0);
    EXPECT_EQ(gps.seconds, -86400.0);

    CVYKTime time = At(60000, 5.0);
    // Week -6320 starts on day 44244 - 44240 = 4, and -345601 s is four days and one second back.
    // That lies one second before day 0, and the time that was valid becomes invalid.
    time.SetGpsWeekSeconds(-6320, -345601.0);
    EXPECT_FALSE(time.IsValid());
    EXPECT_EQ(time, CVYKTime());

    time.SetGpsWeekSeconds(100, -10.0);
    // Kept as computed, not normalised.
    ExpectAt(time, 44944, -10.0);

    const CVYKTime t = At(60374, 45296.25);
    t.GetGps(gps);
    ExpectAt(CVYKTime(gps), 60374, 45296.25);
}

TEST(VykTime, NormalisingArithmetic)
{
    ExpectAt(At(100, 86399.5) + 1.0, 101, 0.5);
    ExpectAt(At(100, 0.5) - 1.0, 99, 86399.5);
    CVYKTime t = At(100, 0.0);
    t += 3 * 86400.0 + 1.0;
    ExpectAt(t, 103, 1.0);
    // 25 hours are 90000 s, and 1 - 90000 = -89999 s needs two days added to become 82801 s, hence
    // day 101.
    t.AddHours(-25);
    ExpectAt(t, 101, 82801.0);

    // One instant held in two ways. Equality and Compare look at the stored parts, while <=, >=
    // and the difference go by the instant, so a <= b and a >= b do not imply a == b.
    const CVYKTime a = At(1, 0.0), b = At(0, 86400.0);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(a >= b);
    EXPECT_EQ(a - b, 0.0);
    EXPECT_EQ(a.Compare(b), 1);

    // Calendar setters keep the seconds as computed.
    ExpectAt(CVYKTime(2024, 3, 5, 25, 0, 0.0), 60374, 90000.0);
}

TEST(VykTime, BreakdownsRoundToMilliseconds)
{
    int y, m, d, wd, h, mi, s, ms;
    // Rounding to milliseconds gives 86400.000 s, which must carry through to the date: 2 January,
    // a Sunday, weekday 0.
    At(51544, 86399.9996).GetDateTimeMs(y, m, d, wd, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, wd, h, mi, s, ms}),
              std::vector<int>({2000, 1, 2, 0, 0, 0, 0, 0}));
    At(60374, 45296.789).GetDateTimeMs(y, m, d, wd, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, wd, h, mi, s, ms}),
              std::vector<int>({2024, 3, 5, 2, 12, 34, 56, 789}));

    int us = 0;
    // Microseconds are cut off and not rounded, so this stays at second 59 instead of showing 60.
    At(0, 59.9999999).GetTimeOfDayUs(h, mi, s, us);
    EXPECT_EQ(s, 59);
    EXPECT_EQ(us, 999999);

    const DateTimeParts parts = At(60374, 45296.25).GetDateTimeParts();
    EXPECT_EQ(parts.year, 2024);
    EXPECT_EQ(parts.hour, 12);
    EXPECT_EQ(parts.minute, 34);
    EXPECT_DOUBLE_EQ(parts.seconds, 56.25);
}

TEST(VykTime, CalendarQuestions)
{
    const CVYKTime t = At(MjdFromDate(2024, 2, 10), 0.0);
    EXPECT_EQ(t.DayOfYear(), 41);
    EXPECT_EQ(t.DaysInYear(), 366);
    EXPECT_EQ(t.DaysInMonth(), 29);
    EXPECT_EQ(At(MjdFromDate(2023, 9, 1), 0.0).DaysInMonth(), 30);
}

TEST(VykTime, DecimalYears)
{
    CVYKTime t;
    // With false the real length of the year counts: half of 366 days is 183, and 1 January plus
    // 183 days is 2 July.
    EXPECT_EQ(t.SetDecimalYear(2024, 0.5, false), MjdFromDate(2024, 7, 2));
    EXPECT_NEAR(t.GetSeconds(), 0.0, 1e-6);
    EXPECT_NEAR(t.DecimalYear(), 2024.5, 1e-12);

    // With true the year has 365.2425 days. Half is 182.62125 days: 182 lead to 1 July, and
    // 0.62125 x 86400 = 53676 s. Reading the fraction back needs the same flag.
    EXPECT_EQ(t.SetDecimalYear(2024, 0.5, true), MjdFromDate(2024, 7, 1));
    EXPECT_NEAR(t.GetSeconds(), 53676.0, 1e-4);
    int year = 0;
    double fraction = 0;
    t.GetDecimalYear(year, fraction, true);
    EXPECT_EQ(year, 2024);
    EXPECT_NEAR(fraction, 0.5, 1e-12);
}

TEST(VykTime, Alignment)
{
    CVYKTime t = At(0, 3600.0);
    // Picks the day that brings 01:00 closest to 23:00 on day 60000, which is the next one. The
    // result is the number of days moved, here counted from day 0.
    EXPECT_EQ(t.AlignDayTo(At(60000, 82800.0)), 60001);
    EXPECT_EQ(t.GetDay(), 60001);

    CVYKTime near;
    // 23:00 is closer to 00:16:40 when taken on the day before. The result is the offset from the
    // day of the reference.
    EXPECT_EQ(near.SetTimeOfDayNear(At(60000, 1000.0), 23, 0, 0.0), -1);
    ExpectAt(near, 59999, 82800.0);

    CVYKTime half = At(60000, 43200.0);
    // At exactly half a day apart the time stays where it is.
    EXPECT_EQ(half.AlignDayTo(At(60000, 0.0)), 0);

    // A time one week and a bit ahead of its reference moves back one week.
    CVYKTime late = At(60000 + 7, 100.0);
    EXPECT_EQ(late.AlignGpsWeekTo(At(60000, 0.0)), -1);
    ExpectAt(late, 60000, 100.0);
}

TEST(VykTime, TruncateSeconds)
{
    CVYKTime t = At(1, 125.75);
    // A step of 0 removes only the fraction; otherwise the seconds go down to a multiple of the
    // step.
    t.TruncateSeconds(0);
    EXPECT_EQ(t.GetSeconds(), 125.0);
    t.TruncateSeconds(60);
    EXPECT_EQ(t.GetSeconds(), 120.0);
}

TEST(VykTime, ParsesTheThreeTextForms)
{
    ExpectAt(CVYKTime(std::string("2024-03-05 12:34:56.25")), 60374, 45296.25);
    ExpectAt(CVYKTime(std::string("20240305T123456")), 60374, 45296.0);
    ExpectAt(CVYKTime(std::string("2024-03-05T12:34:56")), 60374, 45296.0);
    ExpectAt(CVYKTime(std::string("2024-03-05")), 60374, 0.0);
    EXPECT_ANY_THROW(CVYKTime(std::string("2024-13-05")));
    EXPECT_ANY_THROW(CVYKTime(std::string("garbage")));
}

// Numbers are read with a bounded count of digits: long digit runs and dates
// outside the calendar are refused with std::invalid_argument.
TEST(VykTime, TextsOutsideTheFormsAreRefused)
{
    // The parser is stricter than MjdFromDate, which takes 30 February. It also refuses years
    // before 1400, hour 24, trailing characters and the empty text.
    const std::string refused[] = {
        "2024-02-30",
        "1399-12-31",
        "2024-03-05 24:00:00",
        "2024-03-05 12:34:56x",
        "2024-03-05T12:34:5x",
        "2024-03-05 " + std::string(40, '9') + ":00",
        std::string(40, '9') + "-01-01",
        "20240305T" + std::string(40, '1'),
        "",
    };
    for (const std::string& text : refused)
        EXPECT_THROW(CVYKTime{text}, std::invalid_argument) << text;
    // Slashes, a one-digit hour and missing seconds are accepted: 3600 + 2 x 60 = 3720.
    ExpectAt(CVYKTime(std::string("2024/03/05 1:02")), 60374, 3720.0);
    EXPECT_NEAR(CVYKTime(std::string("2024-03-05 12:34:56." + std::string(40, '5'))).GetSeconds(), 45296.555555555,
                1e-6);
}

// A time outside 1400..9999 (or with seconds beyond a day) never overflows a
// getter or makes a text throw: it reads and shows as the invalid time.
TEST(VykTime, OutsideTheValidRangeReadsAsInvalid)
{
    // Each entry leaves the range in its own way: by one day at either end, by the largest 32-bit
    // day, by huge seconds, and by seconds just too large.
    const CVYKTime outside[] = {At(VykTimeConst::kMaxDay + 1, 0.0), At(VykTimeConst::kMinDay - 1, 0.0),
                                At(2147483647, 1.0), At(60374, 1.0e300), At(60374, 86401.5)};
    for (const CVYKTime& time : outside) {
        SCOPED_TRACE(time.GetDay());
        EXPECT_FALSE(time.IsInRange());
        int year = 1, month = 1, day = 1, weekday = 1, hour = 1, minute = 1, second = 1, ms = 1;
        time.GetDateTimeMs(year, month, day, weekday, hour, minute, second, ms);
        EXPECT_EQ(year + month + day + hour + minute + second + ms, 0);
        EXPECT_EQ(time.FormatDateTime(3), "Invalid");
        // Unlike FormatDateTime, this returns the text of a real date, so callers cannot recognise
        // the invalid time by it.
        EXPECT_EQ(time.ToIsoString(), "19700101T000000");
    }
    // Seconds may run somewhat past 86400: 86400.5 passes, while 86401.5 above does not.
    EXPECT_TRUE(At(VykTimeConst::kMaxDay, 86400.5).IsInRange());
    // The invalid time counts as in range, so IsInRange does not replace IsValid.
    EXPECT_TRUE(CVYKTime().IsInRange());

    // Arithmetic beyond the calendar gives the invalid time instead of an overflow.
    EXPECT_FALSE((At(60374, 0.0) + 1.0e300).IsValid());
    CVYKTime unix;
    unix.SetUnixSeconds(-1.0e300);
    EXPECT_FALSE(unix.IsValid());
    int hour = 1, minute = 1;
    double second = 1;
    HmsFromSeconds(1.0e300, hour, minute, second);
    EXPECT_EQ(hour + minute + second, 0.0);
}

TEST(VykTime, CurrentTimeIsNearTheSystemClock)
{
    CVYKTime now;
    now.SetNowUtc();
    const double unix = static_cast<double>(std::time(nullptr));
    // std::time returns whole seconds and so may lag by almost one; the tolerance allows for that.
    EXPECT_NEAR(now - CVYKTime(unix), 0.0, 2.0);
    EXPECT_EQ(TodayNoonUtc().GetSeconds(), 43200.0);
    EXPECT_EQ(TodayNoonUtc().GetDay(), now.GetDay());
}

TEST(VykTime, Serialisation)
{
    std::vector<std::uint8_t> bytes;
    Vyk::SaveToByteVector(bytes, At(60374, 1.0), 0);
    // Little-endian: version 1 in four bytes, the day 60374 = 0xEBD6 in four, then the double 1.0
    // in eight. The middle field of the record is not stored.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 0, 0, 0, 0xD6, 0xEB, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0xF0, 0x3F}));
    CVYKTime back;
    Vyk::LoadFromByteVector(back, bytes);
    ExpectAt(back, 60374, 1.0);

    // Changes the version, which is read from the first four bytes.
    bytes[0] = 2;
    CVYKTime kept = At(5, 6.0);
    try {
        Vyk::LoadFromByteVector(kept, bytes);
        FAIL() << "version 2 accepted";
    } catch (const Vyk::IArchiveException& e) {
        EXPECT_STREQ(e.what(), "Vyk archive exception: VykTime - code: \"7\"");
    }
    // A failed load must leave the target as it was.
    ExpectAt(kept, 5, 6.0);

    // A time outside the valid range is refused where it enters.
    for (const CVYKTime& outside : {At(VykTimeConst::kMaxDay + 1, 0.0), At(60374, 1.0e300)}) {
        // Saving accepts a time outside the range without an error; the check is made on loading.
        Vyk::SaveToByteVector(bytes, outside, 0);
        EXPECT_THROW(Vyk::LoadFromByteVector(kept, bytes), Vyk::IArchiveException);
        ExpectAt(kept, 5, 6.0);
    }
}
