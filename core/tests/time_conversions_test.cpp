/*
 * Exercises conversions between day-and-seconds records, SYSTEMTIME, GPS week time, performance
 * counter ticks and local time. Inputs are mostly fixed instants, turned into CVYKTime or
 * SYSTEMTIME by small helpers and compared as text or as second differences. Bad input is expected
 * to give an invalid time, zeros or an untouched output, depending on the function. Cases that
 * depend on the time zone hold a TzGuard for their whole scope, because the zone is process-wide
 * state.
 */
#include "core/time_conversions.h"

#include "core/tests/system_time_values.h"
#include "core/tests/tz_guard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Day numbers are Modified Julian Days: 51544 is 2000-01-01 and 60374 is 2024-03-05.
CVYKTime ConversionAt(std::int32_t day, double seconds)
{
    return CVYKTime(TimeRecord{day, 0, seconds});
}

// Puts all eight fields into one string, so a failed comparison shows the whole time; the number
// after w is the weekday, with Sunday as 0.
std::string Text(const SYSTEMTIME& st)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d w%d", st.wYear,
                  st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds,
                  st.wDayOfWeek);
    return buffer;
}

bool IsInvalidRecord(const TimeRecord& r)
{
    // An invalid time is marked by seconds of -1 on day 0, so day 0 alone does not mean invalid.
    return r.day == 0 && r.reserved == 0 && r.seconds == -1.0;
}

} // namespace

TEST(TimeConversions, SystemTime)
{
    EXPECT_TRUE(IsInvalidRecord(TimeFromSystemTime(SYSTEMTIME{})));
    const TimeRecord r = TimeFromSystemTime(MakeSystemTime(2000, 1, 1, 12, 0, 0, 250));
    EXPECT_EQ(r.day, 51544);
    EXPECT_DOUBLE_EQ(r.seconds, 43200.25);

    // Rounding to milliseconds turns 86399.9996 into a full 86400, which must carry into the next
    // day and weekday instead of printing second 60.
    EXPECT_EQ(Text(TimeToSystemTime(ConversionAt(51544, 86399.9996))), "2000-01-02 00:00:00.000 w0");
    EXPECT_EQ(Text(TimeToSystemTime(ConversionAt(60374, 45296.789))), "2024-03-05 12:34:56.789 w2");
    const SYSTEMTIME zero{};
    // A valid time on day 0 ends up as the same all-zero structure as an invalid one, so the two
    // cannot be told apart afterwards.
    for (const CVYKTime& t : {CVYKTime(), ConversionAt(0, 100.0)}) {
        const SYSTEMTIME st = TimeToSystemTime(t);
        EXPECT_EQ(std::memcmp(&st, &zero, sizeof st), 0);
    }
}

TEST(TimeConversions, SystemTimeDifference)
{
    // Prefilled with a recognisable date, so the later checks can show whether the output was
    // written.
    SYSTEMTIME result = MakeSystemTime(1999, 9, 9);
    SystemTimeDifference(result, MakeSystemTime(2020, 1, 1, 1), MakeSystemTime(2020, 1, 1, 0));
    // The difference is expressed as a date counted from 1601-01-01, so one hour reads as 01:00 on
    // that day.
    EXPECT_EQ(Text(result), "1601-01-01 01:00:00.000 w1");
    result = MakeSystemTime(1999, 9, 9);
    // A negative difference has no such date and leaves the output as it was, as does the
    // impossible February 30 below.
    SystemTimeDifference(result, MakeSystemTime(2020, 1, 1, 0), MakeSystemTime(2020, 1, 1, 1));
    EXPECT_EQ(Text(result), Text(MakeSystemTime(1999, 9, 9)));
    SystemTimeDifference(result, MakeSystemTime(2020, 2, 30), MakeSystemTime(2020, 1, 1));
    EXPECT_EQ(Text(result), Text(MakeSystemTime(1999, 9, 9)));
}

TEST(TimeConversions, ElapsedSecondsDoesNotOverflowOnNanoseconds)
{
    const std::int64_t frequency = PerformanceFrequency();
    struct Case
    {
        std::int64_t start, end;
        double seconds;
    };
    // Ticks are derived from the frequency, so the expected seconds hold for different counter
    // rates. At 1e9 ticks per second, three days are 2.592e14 ticks; multiplied by 1e9 that is far
    // beyond 64 bits.
    const Case cases[] = {
        {0, frequency / 2, 0.5},
        {1000, 1000 + frequency * 2 + frequency / 100000 * 3, 2.00003},
        // Three days on a nanosecond counter: the plain product would overflow.
        {5, 5 + frequency * 259200 + frequency / 8, 259200.125},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ElapsedSeconds(c.start, c.end), c.seconds);
    const std::int64_t before = PerformanceCounter();
    EXPECT_GE(ElapsedSeconds(before, PerformanceCounter()), 0.0);
}

TEST(TimeConversions, Gps)
{
    // Week 0 and negative seconds are both refused.
    EXPECT_TRUE(IsInvalidRecord(GpsToTimeRecord(GpsTimeRecord{0, 0, 100.0}, 0.0)));
    EXPECT_TRUE(IsInvalidRecord(GpsToTimeRecord(GpsTimeRecord{10, 0, -1.0}, 0.0)));
    const GpsTimeRecord zeros = TimeToGps(ConversionAt(0, 5.0), 0.0);
    EXPECT_EQ(zeros.week, 0);
    EXPECT_EQ(zeros.seconds, 0.0);

    // GPS = UTC + 18 s.
    const CVYKTime utc = ConversionAt(60374, 86395.0);
    // Adding 18 s to 23:59:55 passes midnight, so the way back has to return to the earlier day.
    const GpsTimeRecord gps = TimeToGps(utc, 18.0);
    const TimeRecord back = GpsToTimeRecord(gps, 18.0);
    EXPECT_EQ(back.day, 60374);
    EXPECT_DOUBLE_EQ(back.seconds, 86395.0);
    const GpsTimeRecord fromSystem = SystemTimeToGps(MakeSystemTime(2024, 3, 5, 23, 59, 55), 18.0);
    EXPECT_EQ(fromSystem.week, gps.week);
    EXPECT_DOUBLE_EQ(fromSystem.seconds, gps.seconds);
}

TEST(TimeConversions, SecondsOfWeekNearTheWeekTurn)
{
    // 2024-03-03 is a Sunday, the first day of a GPS week.
    const SYSTEMTIME weekStart = MakeSystemTime(2024, 3, 3, 0, 5, 0);
    CVYKTime result;
    // The week is chosen so that the result lies nearest the reference. The reference is 300 s
    // into its week, and 604500 s is taken from the week before: 604500 - 604800 - 300 = -600.
    TimeFromSecondsOfWeek(result, weekStart, 604500.0, false, 0.0);
    EXPECT_DOUBLE_EQ(result - CVYKTime(TimeFromSystemTime(weekStart)), -600.0);

    const SYSTEMTIME weekEnd = MakeSystemTime(2024, 3, 2, 23, 55, 0);
    // The opposite turn: the reference is at 604500 s, and 120 s belongs to the next week, 120 +
    // 604800 - 604500 = 420 s later.
    TimeFromSecondsOfWeek(result, weekEnd, 120.0, false, 0.0);
    EXPECT_DOUBLE_EQ(result - CVYKTime(TimeFromSystemTime(weekEnd)), 420.0);

    // With the flag set, the seconds are GPS time: 318 - 18 = 300, exactly the reference.
    TimeFromSecondsOfWeek(result, weekStart, 318.0, true, 18.0);
    EXPECT_DOUBLE_EQ(result - CVYKTime(TimeFromSystemTime(weekStart)), 0.0);
}

TEST(TimeConversions, ResolvingPartialTimes)
{
    CVYKTime t = CVYKTime(2024, 3, 5, 10, 59, 50.0);
    const CVYKTime reference = CVYKTime(2024, 3, 5, 10, 0, 30.0);
    // Just the second 50 of the first time counts. 10:00:50 is 20 s after the reference and
    // 09:59:50 is 40 s before it, so the later one wins.
    ResolveSecondsOfMinuteNear(t, reference);
    EXPECT_DOUBLE_EQ(t - reference, 20.0);

    CVYKTime same = reference;
    ResolveSecondsOfMinuteNear(same, reference);
    EXPECT_EQ(same, reference);

    SYSTEMTIME late = MakeSystemTime(2024, 3, 5, 23, 50);
    // On the 5th this time is 20 minutes before the reference; on the 6th it would be almost a day
    // after it.
    ResolveDayNear(late, MakeSystemTime(2024, 3, 6, 0, 10));
    EXPECT_EQ(Text(late), "2024-03-05 23:50:00.000 w2");
    SYSTEMTIME early = MakeSystemTime(2024, 3, 6, 0, 5);
    ResolveDayNear(early, MakeSystemTime(2024, 3, 5, 23, 55));
    EXPECT_EQ(early.wDay, 6);
}

TEST(TimeConversions, SmallFunctions)
{
    const CVYKTime a = ConversionAt(60374, 100.0), b = ConversionAt(60374, 101.0);
    EXPECT_DOUBLE_EQ(MidpointTime(a, b) - a, 0.5);
    EXPECT_FALSE(MidpointTime(a, CVYKTime()).IsValid());
    EXPECT_EQ(AbsTimeDifference(b, a), 1.0);
    // With an invalid operand the difference is 0, the same as for two equal times.
    EXPECT_EQ(AbsTimeDifference(CVYKTime(), a), 0.0);
    // Day 40587 is 1970-01-01, and its very first instant does not yet count as after the epoch.
    EXPECT_TRUE(IsAfterUnixEpoch(ConversionAt(40587, 0.001)));
    EXPECT_FALSE(IsAfterUnixEpoch(ConversionAt(40587, 0.0)));
    EXPECT_EQ(DaysInMonth(CVYKTime()), 0);
    EXPECT_EQ(DaysInMonth(ConversionAt(0, 0.0)), 0);
    EXPECT_EQ(DaysInMonth(ConversionAt(60374, 0.0)), 31);
    EXPECT_FALSE(IsLeapYear(CVYKTime()));
    EXPECT_TRUE(IsLeapYear(ConversionAt(60374, 0.0)));
    // 2024 is a leap year: 31 + 29 + 5 = 65.
    EXPECT_EQ(DayOfYear(MakeSystemTime(2024, 3, 5)), 65);

    SYSTEMTIME noon{};
    CVYKTime noonTime;
    const double year = CurrentDecimalYearAtNoon(noon, noonTime);
    EXPECT_EQ(noon.wHour, 12);
    EXPECT_EQ(noonTime.GetSeconds(), 43200.0);
    EXPECT_DOUBLE_EQ(year, noonTime.DecimalYear());
}

TEST(TimeConversions, CurrentClocks)
{
    // POSIX zone strings count west as positive, so "XYZ-3" is three hours ahead of UTC. The
    // tolerance covers the moment between the two clock readings.
    TzGuard zone("XYZ-3");
    const double difference = CurrentLocalTime() - CurrentUtcTime();
    EXPECT_NEAR(difference, 3 * 3600.0, 1.0);
}

TEST(TimeConversions, LocalTimeFollowsTz)
{
    // Five hours behind UTC in winter and four in summer, so the cases cover both offsets, and the
    // January one also crosses a day and a year.
    TzGuard zone("EST5EDT,M3.2.0,M11.1.0");
    struct Case
    {
        SYSTEMTIME utc;
        SYSTEMTIME local;
    };
    const Case cases[] = {
        {MakeSystemTime(2024, 7, 1, 12, 0, 0, 250), MakeSystemTime(2024, 7, 1, 8, 0, 0, 250)},
        {MakeSystemTime(2024, 1, 1, 3, 0, 0), MakeSystemTime(2023, 12, 31, 22, 0, 0)},
    };
    for (const auto& c : cases) {
        SYSTEMTIME local{};
        ASSERT_TRUE(UtcToLocalSystemTime(local, c.utc));
        // Both sides go through CVYKTime first, so the text compares the instant and not how the
        // structure was filled.
        EXPECT_EQ(Text(TimeToSystemTime(CVYKTime(TimeFromSystemTime(local)))),
                  Text(TimeToSystemTime(CVYKTime(TimeFromSystemTime(c.local)))));
        SYSTEMTIME utc{};
        ASSERT_TRUE(LocalToUtcSystemTime(utc, c.local));
        EXPECT_EQ(CVYKTime(TimeFromSystemTime(utc)), CVYKTime(TimeFromSystemTime(c.utc)));
        const CVYKTime viaTime = UtcToLocal(CVYKTime(TimeFromSystemTime(c.utc)));
        EXPECT_EQ(viaTime, CVYKTime(TimeFromSystemTime(c.local)));
        EXPECT_EQ(LocalToUtc(viaTime), CVYKTime(TimeFromSystemTime(c.utc)));
    }
    EXPECT_FALSE(UtcToLocal(CVYKTime()).IsValid());
    // On failure the output keeps its old value.
    SYSTEMTIME untouched = MakeSystemTime(1999, 1, 1);
    EXPECT_FALSE(UtcToLocalSystemTime(untouched, SYSTEMTIME{}));
    EXPECT_EQ(untouched.wYear, 1999);

    // The result is local time: the epoch is 19:00 on the day before, five hours behind UTC.
    const TimeRecord epoch = TimeFromTime64(0);
    EXPECT_EQ(epoch.day, 40586);
    EXPECT_DOUBLE_EQ(epoch.seconds, 19 * 3600.0);
}

TEST(TimeConversions, UtcOffsetHours)
{
    {
        TzGuard zone("UTC0");
        EXPECT_EQ(UtcOffsetHours(), 0.0);
    }
    {
        TzGuard zone("ABC-5:30");
        // Half-hour zones have to come out as a fraction, not as whole hours.
        EXPECT_EQ(UtcOffsetHours(), 5.5);
    }
}
