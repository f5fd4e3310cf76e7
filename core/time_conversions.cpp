/*
 * Converts between calendar fields, day number with seconds of day, 100-ns ticks, Unix seconds and
 * GPS week with seconds. Differences and zone changes run over ticks, and the C library applies
 * the local time rules. An invalid time becomes an all-zero SYSTEMTIME, which the way back turns
 * into an invalid record again, so failure passes through chained conversions. Callers must track
 * whether a value is UTC or local, since both use the same types.
 */
#include "core/time_conversions.h"

#include "platform/win/system_time.h"

#include <cerrno>
#include <cmath>
#include <ctime>

using namespace VykTimeConst;

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000; // FILETIME's 100 ns
constexpr std::int64_t kFileTimeDayOfUnixEpoch = 134774; // days 1601-01-01 .. 1970-01-01

// The negative seconds set this record apart: fields of a SYSTEMTIME are unsigned and cannot add
// up to it.
TimeRecord InvalidRecord()
{
    return TimeRecord{0, 0, -1.0};
}

bool IsZeroDate(const SYSTEMTIME& time)
{
    return time.wYear == 0 && time.wMonth == 0 && time.wDay == 0;
}

bool IsValidSystemTime(const SYSTEMTIME& st)
{
    // Ticks count from 1601, so an earlier year would make them negative.
    if (st.wYear < 1601 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1)
        return false;
    // The day is checked against the length of its own month, so 29 February passes in 2024 and is
    // refused in 2023.
    CVYKTime month(st.wYear, st.wMonth, 1, 0, 0, 0.0);
    return st.wDay <= month.DaysInMonth() && st.wHour < 24 && st.wMinute < 60 &&
           st.wSecond < 60 && st.wMilliseconds < 1000;
}

// 100-ns ticks since 1601-01-01, as FILETIME counts them.
bool SystemTimeToTicks(const SYSTEMTIME& st, std::int64_t& ticks)
{
    if (!IsValidSystemTime(st))
        return false;
    // 1601-01-02 00:00:01.500 is 1 day, hence 86401500 ms and 864015000000 ticks. The 64-bit day
    // count keeps the products below from overflowing int.
    const std::int64_t days = MjdFromDate(st.wYear, st.wMonth, st.wDay) - MjdFromDate(1601, 1, 1);
    const std::int64_t ms = ((days * 24 + st.wHour) * 60 + st.wMinute) * 60000 +
                            st.wSecond * 1000 + st.wMilliseconds;
    ticks = ms * 10000;
    return true;
}

SYSTEMTIME TicksToSystemTime(std::int64_t ticks)
{
    const std::int64_t ms = ticks / 10000;
    const std::int64_t days = ms / 86400000;
    std::int64_t rest = ms % 86400000;
    const std::int32_t mjd = MjdFromDate(1601, 1, 1) + static_cast<std::int32_t>(days);
    int year = 0, month = 0, day = 0;
    DateFromMjd(mjd, year, month, day);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    // Day 0 of this count was a Wednesday, hence the 3, with Sunday as 0. Day numbers before 1858
    // are negative, and the second modulo brings them back into 0 to 6: 1601-01-01 is day -94187,
    // the remainder is -6, and the result is 1, a Monday.
    st.wDayOfWeek = static_cast<WORD>(((mjd + 3) % 7 + 7) % 7);
    st.wHour = static_cast<WORD>(rest / 3600000);
    rest %= 3600000;
    st.wMinute = static_cast<WORD>(rest / 60000);
    rest %= 60000;
    st.wSecond = static_cast<WORD>(rest / 1000);
    st.wMilliseconds = static_cast<WORD>(rest % 1000);
    return st;
}

std::time_t ToUnix(std::int64_t ticks)
{
    // The division drops the fraction of a second, so a caller that needs the milliseconds must
    // carry them separately and hand them to FromUnix or SystemTimeFromTm.
    return static_cast<std::time_t>(ticks / kTicksPerSecond -
                                    kFileTimeDayOfUnixEpoch * 86400);
}

std::int64_t FromUnix(std::time_t unixTime, int milliseconds)
{
    return (static_cast<std::int64_t>(unixTime) + kFileTimeDayOfUnixEpoch * 86400) *
               kTicksPerSecond +
           milliseconds * 10000LL;
}

CVYKTime NowFromClock(bool local)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int ms = static_cast<int>(now.tv_nsec / 1000000);
    std::tm tm{};
    if (local)
        localtime_r(&now.tv_sec, &tm);
    else
        gmtime_r(&now.tv_sec, &tm);
    return CVYKTime(TimeFromSystemTime(SystemTimeFromTm(tm, ms)));
}

} // namespace

TimeRecord TimeFromSystemTime(const SYSTEMTIME& time)
{
    // Only a date of all zeros is refused here; the other fields are not checked for range.
    if (IsZeroDate(time))
        return InvalidRecord();
    TimeRecord record;
    record.day = MjdFromDate(time.wYear, time.wMonth, time.wDay);
    record.seconds = time.wHour * 3600.0 + time.wMinute * 60.0 +
                     (time.wSecond + time.wMilliseconds * 0.001);
    return record;
}

SYSTEMTIME TimeToSystemTime(const CVYKTime& time)
{
    SYSTEMTIME st{};
    // Day 0 is treated like an invalid time. The zeros returned are what IsZeroDate looks for, and
    // IsValidSystemTime refuses them too.
    if (!time.IsValid() || time.GetDay() == 0)
        return st;
    int year, month, day, weekday, hour, minute, second, millisecond;
    time.GetDateTimeMs(year, month, day, weekday, hour, minute, second, millisecond);
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDayOfWeek = static_cast<WORD>(weekday);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(millisecond);
    return st;
}

CVYKTime CurrentUtcTime()
{
    return NowFromClock(false);
}

CVYKTime CurrentLocalTime()
{
    return NowFromClock(true);
}

TimeRecord TimeFromTime64(std::int64_t unixTime)
{
    const auto value = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    if (localtime_r(&value, &tm) == nullptr)
        return InvalidRecord();
    return TimeFromSystemTime(SystemTimeFromTm(tm, 0));
}

void SystemTimeDifference(SYSTEMTIME& result, const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    std::int64_t ticksA = 0, ticksB = 0;
    // The result keeps its former content when either time is invalid or a is before b, so the
    // caller should set it beforehand.
    if (!SystemTimeToTicks(a, ticksA) || !SystemTimeToTicks(b, ticksB) || ticksA < ticksB)
        return;
    // The difference is written as a date counted from 1601-01-01: 90 minutes come out as 01:30 on
    // that day, not as year, month and day of zero.
    result = TicksToSystemTime(ticksA - ticksB);
}

std::int64_t PerformanceCounter()
{
    timespec now{};
    // The monotonic clock is not moved by setting the system time. Its start is arbitrary, so only
    // differences between readings mean anything.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t PerformanceFrequency()
{
    return 1000000000;
}

double ElapsedSeconds(std::int64_t start, std::int64_t end)
{
    // Quotient and remainder keep (end - start) * 100000 from overflowing on
    // a nanosecond counter after about a day.
    const std::int64_t frequency = PerformanceFrequency();
    const std::int64_t elapsed = end - start;
    const std::int64_t whole = elapsed / frequency;
    const std::int64_t rest = elapsed % frequency;
    // 1234567890 ns give a whole of 1 and a rest of 234567890, hence 100000 + 23456 units and
    // 1.23456 s; further digits are cut, not rounded.
    return static_cast<double>(whole * 100000 + rest * 100000 / frequency) / 100000.0;
}

bool UtcToLocalSystemTime(SYSTEMTIME& result, const SYSTEMTIME& utc)
{
    std::int64_t ticks = 0;
    if (!SystemTimeToTicks(utc, ticks))
        return false;
    const std::time_t unixTime = ToUnix(ticks);
    std::tm tm{};
    if (localtime_r(&unixTime, &tm) == nullptr)
        return false;
    // std::tm holds whole seconds, so the milliseconds are taken over from the input.
    result = SystemTimeFromTm(tm, utc.wMilliseconds);
    return true;
}

bool LocalToUtcSystemTime(SYSTEMTIME& result, const SYSTEMTIME& local)
{
    if (!IsValidSystemTime(local))
        return false;
    std::tm tm = TmFromSystemTime(local);
    errno = 0;
    const std::time_t unixTime = mktime(&tm);
    // -1 is also the proper result for one second before 1970. Clearing errno before the call lets
    // it tell that time from a failure.
    if (unixTime == static_cast<std::time_t>(-1) && errno != 0)
        return false;
    result = TicksToSystemTime(FromUnix(unixTime, local.wMilliseconds));
    return true;
}

CVYKTime UtcToLocal(const CVYKTime& utc)
{
    SYSTEMTIME local{};
    // An invalid time arrives here as all zeros, is refused, and leaves as a default CVYKTime.
    // LocalToUtc relies on the same chain.
    if (!UtcToLocalSystemTime(local, TimeToSystemTime(utc)))
        return CVYKTime();
    return CVYKTime(TimeFromSystemTime(local));
}

CVYKTime LocalToUtc(const CVYKTime& local)
{
    SYSTEMTIME utc{};
    if (!LocalToUtcSystemTime(utc, TimeToSystemTime(local)))
        return CVYKTime();
    return CVYKTime(TimeFromSystemTime(utc));
}

double UtcOffsetHours()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (localtime_r(&now, &tm) == nullptr)
        return 0.0;
    // The offset is in seconds east of UTC and includes daylight saving in force now, so it may
    // not fit another date. 19800 s give 5.5.
    return static_cast<double>(tm.tm_gmtoff) / 3600.0;
}

TimeRecord GpsToTimeRecord(const GpsTimeRecord& gps, double offset)
{
    // Week 0 counts as no time, not as the first GPS week.
    if (gps.week <= 0 || gps.seconds < 0.0)
        return InvalidRecord();
    CVYKTime time(gps);
    // The offset is taken off on the way from GPS and added in TimeToGps and SystemTimeToGps. With
    // 18, GPS 12:00:18 becomes 12:00:00.
    if (offset != 0.0)
        time -= offset;
    TimeRecord record;
    time.GetRecord(record);
    return record;
}

GpsTimeRecord TimeToGps(const CVYKTime& time, double offset)
{
    GpsTimeRecord gps;
    if (!time.IsValid() || time.GetDay() == 0)
        return gps;
    const CVYKTime shifted = offset != 0.0 ? time + offset : time;
    shifted.GetGps(gps);
    return gps;
}

GpsTimeRecord SystemTimeToGps(const SYSTEMTIME& time, double offset)
{
    GpsTimeRecord gps;
    if (IsZeroDate(time))
        return gps;
    CVYKTime converted(TimeFromSystemTime(time));
    if (offset != 0.0)
        converted += offset;
    converted.GetGps(gps);
    return gps;
}

void ResolveDayNear(SYSTEMTIME& time, const SYSTEMTIME& reference)
{
    CVYKTime converted(TimeFromSystemTime(time));
    converted.AlignDayTo(CVYKTime(TimeFromSystemTime(reference)));
    time = TimeToSystemTime(converted);
}

void TimeFromSecondsOfWeek(CVYKTime& result, const SYSTEMTIME& referenceUtc,
                           double secondsOfWeek, bool applyOffset, double offset)
{
    constexpr double kWindow = 900.0;
    // The subtraction can go below zero just after a week begins: 5 s with an offset of 18 give
    // -13, which still adds correctly to a week start.
    const double s = applyOffset ? secondsOfWeek - offset : secondsOfWeek;
    CVYKTime t(TimeFromSystemTime(referenceUtc));
    GpsTimeRecord reference;
    t.GetGps(reference);
    // Moves t to the start of the reference's week, to which the seconds are added at the end.
    t.SetGpsWeekSeconds(reference.week, 0.0);
    const double d = reference.seconds;
    // Near a week boundary the seconds may belong to the neighbouring week. With the reference at
    // 10 s and s at 604790, the previous week is taken and the result lies 20 s before the
    // reference, not almost a week after it.
    if (d < kWindow && s > kSecondsPerWeek - kWindow)
        t -= kSecondsPerWeek;
    else if (s < kWindow && d > kSecondsPerWeek - kWindow)
        t += kSecondsPerWeek;
    result = t + s;
}

void ResolveSecondsOfMinuteNear(CVYKTime& time, const CVYKTime& reference)
{
    const SYSTEMTIME own = TimeToSystemTime(time);
    SYSTEMTIME combined = TimeToSystemTime(reference);
    // Date and hour come from the reference; minute, second and millisecond come from the time to
    // be resolved.
    combined.wMinute = own.wMinute;
    combined.wSecond = own.wSecond;
    combined.wMilliseconds = own.wMilliseconds;
    time = CVYKTime(TimeFromSystemTime(combined));
    // Steps of whole minutes leave less than 60 s between the two. A time of 59:55 past the hour
    // with a reference of 12:00:10 starts as 12:59:55 and ends at 12:00:55, so the seconds survive
    // but the minute may not.
    while (time - reference >= 60.0)
        time -= 60.0;
    while (time - reference <= -60.0)
        time += 60.0;
}

CVYKTime MidpointTime(const CVYKTime& a, const CVYKTime& b)
{
    if (!a.IsValid() || !b.IsValid())
        return CVYKTime();
    const auto unix = [](const CVYKTime& t) {
        return (t.GetDay() - kUnixEpochDay) * kSecondsPerDay + t.GetSeconds();
    };
    // Both times are averaged as seconds since 1970: midnight on 1 and 2 January 1970 give 43200,
    // which is noon on the first.
    return CVYKTime((unix(a) + unix(b)) * 0.5);
}

double AbsTimeDifference(const CVYKTime& a, const CVYKTime& b)
{
    // 0.0 stands for an invalid time as well as for equal ones, so a caller who must tell them
    // apart has to check validity first.
    if (!a.IsValid() || !b.IsValid())
        return 0.0;
    return std::fabs(a - b);
}

bool IsAfterUnixEpoch(const CVYKTime& time)
{
    return time.IsValid() &&
           (time.GetDay() - kUnixEpochDay) * kSecondsPerDay + time.GetSeconds() > 0.0;
}

int DayOfYear(const SYSTEMTIME& time)
{
    return CVYKTime(TimeFromSystemTime(time)).DayOfYear();
}

int DayOfYear(const CVYKTime& time)
{
    return time.DayOfYear();
}

int DaysInYear(const CVYKTime& time)
{
    return time.DaysInYear();
}

int DaysInMonth(const CVYKTime& time)
{
    const SYSTEMTIME st = TimeToSystemTime(time);
    // An invalid time or day 0 arrives with month 0 and gives 0 days.
    if (st.wMonth == 0 || st.wMonth > 12)
        return 0;
    return CVYKTime(st.wYear, st.wMonth, 1, 0, 0, 0.0).DaysInMonth();
}

bool IsLeapYear(const CVYKTime& time)
{
    return time.IsValid() && IsLeapYear(static_cast<int>(TimeToSystemTime(time).wYear));
}

double CurrentDecimalYearAtNoon()
{
    SYSTEMTIME st{};
    CVYKTime time;
    return CurrentDecimalYearAtNoon(st, time);
}

double CurrentDecimalYearAtNoon(SYSTEMTIME& noonSystemTime, CVYKTime& noonTime)
{
    // The date is the UTC one. With the clock fixed at noon, calls on the same UTC day give the
    // same value.
    noonSystemTime = TimeToSystemTime(CurrentUtcTime());
    noonSystemTime.wHour = 12;
    noonSystemTime.wMinute = 0;
    noonSystemTime.wSecond = 0;
    noonSystemTime.wMilliseconds = 0;
    noonTime = CVYKTime(TimeFromSystemTime(noonSystemTime));
    return noonTime.DecimalYear();
}

void GetDateTime(const CVYKTime& time, int& year, int& month, int& day, int& weekday, int& hour,
                 int& minute, double& second)
{
    time.GetDateTime(year, month, day, weekday, hour, minute, second);
}
