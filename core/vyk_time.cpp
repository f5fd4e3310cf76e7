/*
 * Keeps a time as a Modified Julian Day number plus seconds of that day, and converts it to and
 * from calendar dates, GPS weeks, Unix seconds, decimal years, text and archives. Setters that
 * start from a continuous count split it into day and seconds and turn the time invalid when the
 * day falls outside the calendar limits, while the calendar setters store what they are given
 * unchecked. Arithmetic changes the seconds and then calls Normalise to carry whole days. The
 * calendar getters go through DateFromMjd and yield zeros for an invalid or out-of-range time.
 */
#include "core/vyk_time.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

using namespace VykTimeConst;

namespace {

// A whole number of days as a day number; false for NaN or a count no time
// can name (the cast would overflow).
bool DayCount(double days, std::int64_t& count)
{
    // The negated test also catches NaN, for which both comparisons are false. The cast below cuts
    // toward zero, which SetGps relies on because its quotient can have a fraction.
    if (!(days >= -1.0e9 && days <= 1.0e9))
        return false;
    count = static_cast<std::int64_t>(days);
    return true;
}

void ToZero(int& a, int& b, double& c)
{
    a = b = 0;
    c = 0.0;
}

CVYKTime FromPosix(const boost::posix_time::ptime& value)
{
    // Date and time of day are taken separately, so the double holds at most a day's worth of
    // seconds and keeps the microseconds.
    const auto date = value.date();
    CVYKTime time;
    time.SetDateTime(date.year(), date.month(), date.day(),
                     static_cast<double>(value.time_of_day().total_microseconds()) * 0.000001);
    return time;
}

} // namespace

// The text forms of CVYKTime(const std::string&), read with bounded numbers.
namespace vyk_time_text {

// A reading position in a text that must outlive it. A failed Number or Fraction does not move pos
// back, so callers give up through Refuse instead of trying another form at the same place.
struct Cursor
{
    std::string_view text;
    std::size_t pos = 0;

    bool AtEnd() const { return pos == text.size(); }
    bool Take(char c)
    {
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // minDigits to maxDigits decimal digits; false when fewer stand there.
    bool Number(int minDigits, int maxDigits, int& value)
    {
        value = 0;
        int digits = 0;
        // The digit limit bounds the value and also splits compact text: "20240305" read with
        // limits 4, 2 and 2 gives 2024, 3 and 5.
        while (digits < maxDigits && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + (text[pos++] - '0');
            ++digits;
        }
        return digits >= minDigits;
    }
    // "." and digits as a fraction of a second; digits beyond the ninth are read and dropped.
    bool Fraction(double& value)
    {
        value = 0.0;
        // No point means a fraction of zero and counts as success; a point without digits fails at
        // the end.
        if (!Take('.'))
            return true;
        double scale = 0.1;
        int digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (digits++ < 9) {
                value += (text[pos] - '0') * scale;
                scale *= 0.1;
            }
            ++pos;
        }
        return digits > 0;
    }
};

[[noreturn]] void Refuse(std::string_view text)
{
    // The quoted text is cut to 64 characters, so a long input does not swell the message.
    throw std::invalid_argument("not a time: " + std::string(text.substr(0, 64)));
}

// The month must already be 1 to 12, since it indexes the table directly.
int DaysInMonthOf(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// "2024-03-05", "2024/03/05", or "20240305" when compact.
void ReadDate(Cursor& in, bool compact, int& year, int& month, int& day)
{
    bool ok = false;
    if (compact) {
        ok = in.Number(4, 4, year) && in.Number(2, 2, month) && in.Number(2, 2, day);
    } else {
        ok = in.Number(4, 4, year);
        // Whatever separates year and month must also separate month and day, so "2024-03/05" is
        // refused. At the end of the text the zero character fails the test below.
        const char separator = in.pos < in.text.size() ? in.text[in.pos] : '\0';
        ok = ok && (separator == '-' || separator == '/') && in.Take(separator) && in.Number(1, 2, month) &&
             in.Take(separator) && in.Number(1, 2, day);
    }
    // The month is tested before DaysInMonthOf is called, which keeps the table index in bounds;
    // keep that order.
    if (!ok || year < 1400 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonthOf(year, month))
        Refuse(in.text);
}

// "12:34:56.25" (seconds optional), or "123456.25" when compact.
double ReadTime(Cursor& in, bool compact)
{
    int hour = 0, minute = 0, second = 0;
    double fraction = 0.0;
    bool ok = false;
    if (compact) {
        ok = in.Number(2, 2, hour) && in.Number(2, 2, minute) && in.Number(2, 2, second) && in.Fraction(fraction);
    } else {
        ok = in.Number(1, 2, hour) && in.Take(':') && in.Number(1, 2, minute);
        // "12:34" ends here with zero seconds, but "12:34:" fails because a second colon demands
        // at least one digit.
        if (ok && in.Take(':'))
            ok = in.Number(1, 2, second) && in.Fraction(fraction);
    }
    // Anything after the time, such as a zone letter, is refused, and so is second 60.
    if (!ok || !in.AtEnd() || hour > 23 || minute > 59 || second > 59)
        Refuse(in.text);
    return SecondsFromHms(hour, minute, second + fraction);
}

} // namespace vyk_time_text

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Counts years from March, so a leap day comes last: January and February belong to the year
// before. For 2000-01-01, y is 1999 and the terms are 693960 + 36159 + 306 + 1 - 678882 = 51544.
// The day is not checked against the month and simply runs on: 30 February 2023 becomes 2 March.
std::int32_t MjdFromDate(int year, int month, int day)
{
    const bool early = month == 1 || month == 2;
    const std::int32_t y = early ? year - 1 : year;
    const std::int32_t k = early ? 1379 : -457;
    return (y / 100 * 146097) / 4 + ((y % 100) * 1461) / 4 + (153 * month + k) / 5 + day - 678882;
}

// The inverse of MjdFromDate, in quarter days so that the integer divisions absorb the leap years.
// For 51544, b is 2921703, q is 19 and the rest gives e = 1532, so m0 = 10 and day = 1.
void DateFromMjd(std::int32_t mjd, int& year, int& month, int& day)
{
    // The unsigned sum is right for negative day numbers too, as long as the true result is not
    // negative, that is from -678881 upwards.
    std::uint32_t b = 4u * static_cast<std::uint32_t>(mjd) + 2715527u;
    const std::uint32_t q = b / 146097u;
    b = (b % 146097u) | 3u;
    const std::uint32_t e = 5u * ((b % 1461u) / 4u) + 2u;
    const std::uint32_t m0 = e / 153u;
    day = static_cast<int>((e % 153u) / 5u + 1u);
    year = static_cast<int>(b / 1461u + 100u * q);
    if (m0 <= 9u) {
        month = static_cast<int>(m0 + 3u);
        return;
    }
    // m0 counts months from March, so 10 and 11 are January and February of the following calendar
    // year; 1999 with m0 = 10 becomes January 2000.
    month = static_cast<int>(m0 - 9u);
    ++year;
}

// The day before 1 January, so that adding a day of the year counted from 1 gives the day number:
// 51543 + 1 = 51544 for 2000.
std::int32_t JanuaryZeroDay(int year)
{
    const std::int32_t y = year - 1;
    return (y / 100 * 146097) / 4 + ((y % 100) * 1461) / 4 - 678576;
}

double SecondsFromHms(int hour, int minute, double second)
{
    return hour * 3600.0 + minute * 60.0 + second;
}

void HmsFromSeconds(double seconds, int& hour, int& minute, double& second)
{
    // Written so that NaN also ends here; the limit keeps the cast to int defined.
    if (!(std::fabs(seconds) <= 1.0e9)) {
        ToZero(hour, minute, second);
        return;
    }
    // 45296.25 gives hour 12, rest 2096.25, minute 34 and second 56.25. Negative input gives parts
    // that are negative or zero, as the casts cut toward zero.
    hour = static_cast<int>(seconds / 3600.0);
    const double rest = seconds - hour * 3600.0;
    minute = static_cast<int>(rest / 60.0);
    second = rest - minute * 60.0;
}

double CurrentDecimalYear()
{
    CVYKTime now;
    now.SetNowUtc();
    int year = 0, month = 0, day = 0;
    now.GetDate(year, month, day);
    // Half a day is added to the full days gone by, so the result stands for the middle of today
    // and stays the same all day.
    return year + (now.DayOfYear() - 1 + 0.5) / now.DaysInYear();
}

int CurrentYear()
{
    CVYKTime now;
    now.SetNowUtc();
    return now.GetDateParts().year;
}

CVYKTime TodayNoonUtc()
{
    CVYKTime now;
    now.SetNowUtc();
    TimeRecord record{now.GetDay(), 0, kSecondsPerHalfDay};
    return CVYKTime(record);
}

CVYKTime::CVYKTime(const TimeRecord& record)
{
    SetRecord(record);
}

CVYKTime::CVYKTime(const GpsTimeRecord& record)
{
    SetGps(record);
}

CVYKTime::CVYKTime(double unixSeconds)
{
    SetUnixSeconds(unixSeconds);
}

CVYKTime::CVYKTime(const std::tm& calendar)
{
    SetTm(calendar);
}

CVYKTime::CVYKTime(int year, int month, int day, int hour, int minute, double second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

CVYKTime::CVYKTime(int year, int dayOfYear, int hour, int minute, double second)
{
    SetDayOfYear(year, dayOfYear, hour, minute, second);
}

CVYKTime::CVYKTime(int year, double fraction, bool meanYear)
{
    SetDecimalYear(year, fraction, meanYear);
}

// A time of day without a date: day 0 marks the date as missing for AlignDayTo, which then takes
// the day of its reference.
CVYKTime::CVYKTime(int hour, int minute, double second)
    : m_day(0)
    , m_seconds(SecondsFromHms(hour, minute, second))
{
}

CVYKTime::CVYKTime(const std::string& text)
{
    vyk_time_text::Cursor in{text};
    int year = 0, month = 0, day = 0;
    double seconds = 0.0;
    if (text.find(' ') != std::string::npos) {
        vyk_time_text::ReadDate(in, false, year, month, day);
        if (!in.Take(' '))
            vyk_time_text::Refuse(text);
        seconds = vyk_time_text::ReadTime(in, false);
    } else if (text.size() >= 15 && text.find('T') != std::string::npos) {
        // Without a dash the whole text must be compact, as in "20240305T123456", whose 15
        // characters are the shortest this branch takes.
        const bool compact = text.find('-') == std::string::npos;
        vyk_time_text::ReadDate(in, compact, year, month, day);
        if (!in.Take('T'))
            vyk_time_text::Refuse(text);
        seconds = vyk_time_text::ReadTime(in, compact);
    } else {
        // A date alone means midnight. It needs separators here, so a bare "20240305" is refused.
        vyk_time_text::ReadDate(in, false, year, month, day);
        if (!in.AtEnd())
            vyk_time_text::Refuse(text);
    }
    SetDateTime(year, month, day, seconds);
}

void CVYKTime::SetRecord(const TimeRecord& record)
{
    m_day = record.day;
    m_seconds = record.seconds;
}

void CVYKTime::SetGps(const GpsTimeRecord& record)
{
    // What GetGps's formula yields for the invalid time's raw fields.
    if (record.week == -6320 && record.seconds == -345601.0) {
        SetInvalid();
        return;
    }
    std::int64_t days = 0;
    if (!DayCount(record.seconds / kSecondsPerDay, days)) {
        SetInvalid();
        return;
    }
    // The sum is made in 64 bits, so an extreme week number is caught by the limits below instead
    // of overflowing.
    days += 7 * static_cast<std::int64_t>(record.week) + kGpsEpochDay;
    if (days < kMinDay || days > kMaxDay) {
        SetInvalid();
        return;
    }
    m_day = static_cast<std::int32_t>(days);
    // fmod keeps the sign of its input and matches the cut toward zero in DayCount. With 90000
    // seconds one day goes to the day number and 3600 seconds remain; -100 seconds stay as -100 on
    // the first day of the week.
    m_seconds = std::fmod(record.seconds, kSecondsPerDay);
}

void CVYKTime::SetGpsWeekSeconds(int week, double secondsOfWeek)
{
    SetGps(GpsTimeRecord{week, 0, secondsOfWeek});
}

void CVYKTime::SetTm(const std::tm& calendar)
{
    // std::tm counts years from 1900 and months from 0.
    SetDateTime(calendar.tm_year + 1900, calendar.tm_mon + 1, calendar.tm_mday,
                calendar.tm_hour * 3600.0 + calendar.tm_min * 60.0 + calendar.tm_sec);
}

// Stores the seconds as given, even beyond one day; they are carried into the day when Normalise
// next runs.
std::int32_t CVYKTime::SetDateTime(int year, int month, int day, double secondsOfDay)
{
    m_day = MjdFromDate(year, month, day);
    m_seconds = secondsOfDay;
    return m_day;
}

std::int32_t CVYKTime::SetDateTime(int year, int month, int day, int hour, int minute,
                                   double second)
{
    return SetDateTime(year, month, day, SecondsFromHms(hour, minute, second));
}

// Day 60 is 29 February in 2024 and 1 March in 2023; the day is not checked against the length of
// the year.
std::int32_t CVYKTime::SetDayOfYear(int year, int dayOfYear, int hour, int minute, double second)
{
    m_day = JanuaryZeroDay(year) + dayOfYear;
    m_seconds = SecondsFromHms(hour, minute, second);
    return m_day;
}

std::int32_t CVYKTime::SetDecimalYear(int year, double fraction, bool meanYear)
{
    const double yearDays = meanYear ? kMeanYearDays : (IsLeapYear(year) ? 366.0 : 365.0);
    // Day 1 is the start of the year, hence the added 1. Fraction 0.5 of 2023 gives 183.5, which
    // is day 183 at noon; GetDecimalYear subtracts the 1 again.
    const double x = yearDays * fraction + 1.0;
    const double whole = std::trunc(x);
    std::int64_t days = 0;
    // The year is tested first, so JanuaryZeroDay sees small numbers and cannot overflow.
    if (year < 1 || year > 9999 || !DayCount(whole, days) || JanuaryZeroDay(year) + days > kMaxDay ||
        JanuaryZeroDay(year) + days < kMinDay) {
        SetInvalid();
        return m_day;
    }
    m_day = JanuaryZeroDay(year) + static_cast<std::int32_t>(days);
    m_seconds = (x - whole) * kSecondsPerDay;
    return m_day;
}

std::int32_t CVYKTime::SetDecimalYear(double decimalYear)
{
    if (!(decimalYear >= 1.0 && decimalYear < 10000.0)) {
        SetInvalid();
        return m_day;
    }
    const int year = static_cast<int>(std::floor(decimalYear));
    return SetDecimalYear(year, decimalYear - year, false);
}

std::int32_t CVYKTime::SetUnixSeconds(double unixSeconds)
{
    // floor, not a cut toward zero, keeps the seconds from going negative before 1970: -1 becomes
    // the day before the epoch at 86399 seconds.
    const double days = std::floor(unixSeconds / kSecondsPerDay);
    std::int64_t count = 0;
    if (!DayCount(days, count) || count + kUnixEpochDay < kMinDay || count + kUnixEpochDay > kMaxDay) {
        SetInvalid();
        return m_day;
    }
    m_day = static_cast<std::int32_t>(count) + kUnixEpochDay;
    m_seconds = unixSeconds - days * kSecondsPerDay;
    return m_day;
}

void CVYKTime::SetTotalSeconds(double totalSeconds)
{
    // Counts from day number 0 and so reverses TotalSeconds.
    const double days = std::floor(totalSeconds / kSecondsPerDay);
    std::int64_t count = 0;
    if (!DayCount(days, count) || count < kMinDay || count > kMaxDay) {
        SetInvalid();
        return;
    }
    m_day = static_cast<std::int32_t>(count);
    m_seconds = totalSeconds - days * kSecondsPerDay;
}

int CVYKTime::SetTimeOfDayNear(const CVYKTime& reference, int hour, int minute, double second)
{
    return SetTimeOfDayNear(reference, SecondsFromHms(hour, minute, second));
}

// Starts on the reference's day and lets AlignDayTo correct it. With a reference at 23:50, a time
// of 00:10 is 85200 seconds too early, moves to the next day and returns 1.
int CVYKTime::SetTimeOfDayNear(const CVYKTime& reference, double secondsOfDay)
{
    m_day = reference.m_day;
    m_seconds = secondsOfDay;
    return AlignDayTo(reference);
}

void CVYKTime::SetNowUtc()
{
    *this = FromPosix(boost::posix_time::microsec_clock::universal_time());
}

void CVYKTime::SetNowLocal()
{
    *this = FromPosix(boost::posix_time::microsec_clock::local_time());
}

void CVYKTime::TruncateSeconds(int step)
{
    const double divisor = step < 2 ? 1.0 : step;
    // Steps count from midnight: with step 30, 45296.25 becomes 45270. A step below 2 cuts to the
    // whole second.
    m_seconds -= std::fmod(m_seconds, divisor);
}

void CVYKTime::AddHours(int hours)
{
    // An invalid time is left alone, because the addition would change the raw fields that mark
    // it.
    if (!IsValid() || hours == 0)
        return;
    m_seconds += hours * 3600.0;
    Normalise();
}

// Moves the day until the time lies within half a day of the reference; exactly half a day is left
// as it is. For a time with day 0 the returned shift includes the adopted day, since it is
// measured from 0.
int CVYKTime::AlignDayTo(const CVYKTime& reference)
{
    const std::int32_t before = m_day;
    if (m_day == 0)
        m_day = reference.m_day;
    double difference = *this - reference;
    while (difference > kSecondsPerHalfDay) {
        --m_day;
        difference -= kSecondsPerDay;
    }
    while (difference < -kSecondsPerHalfDay) {
        ++m_day;
        difference += kSecondsPerDay;
    }
    return m_day - before;
}

// Keeps the seconds of the week and moves whole weeks to come within half a week of the reference,
// for times whose week number is uncertain. Second 100 against second 604700 of the same week
// differs by -604600, so the week goes up by 1.
int CVYKTime::AlignGpsWeekTo(const GpsTimeRecord& reference)
{
    GpsTimeRecord own;
    GetGps(own);
    double difference = (own.seconds - reference.seconds) +
                        static_cast<double>(own.week - reference.week) * kSecondsPerWeek;
    int moved = 0;
    while (difference > kSecondsPerHalfWeek) {
        --moved;
        difference -= kSecondsPerWeek;
    }
    while (difference < -kSecondsPerHalfWeek) {
        ++moved;
        difference += kSecondsPerWeek;
    }
    // Without a move the stored fields stay untouched, which avoids a needless round trip through
    // the GPS form.
    if (moved != 0)
        SetGpsWeekSeconds(own.week + moved, own.seconds);
    return moved;
}

int CVYKTime::AlignGpsWeekTo(const CVYKTime& reference)
{
    GpsTimeRecord record;
    reference.GetGps(record);
    return AlignGpsWeekTo(record);
}

// Brings the seconds back into one day: 90000 becomes the next day at 3600, and -10 the previous
// day at 86390, since floor gives -1 there.
CVYKTime CVYKTime::Normalise()
{
    if (m_seconds < 0.0 || m_seconds >= kSecondsPerDay) {
        // A time beyond the calendar (or seconds that are no number) becomes invalid.
        const double days = std::floor(m_seconds / kSecondsPerDay);
        std::int64_t count = 0;
        if (!DayCount(days, count) || m_day + count < kMinDay || m_day + count > kMaxDay) {
            SetInvalid();
            return *this;
        }
        m_day += static_cast<std::int32_t>(count);
        m_seconds -= days * kSecondsPerDay;
    }
    return *this;
}

void CVYKTime::GetRecord(TimeRecord& record) const
{
    record = TimeRecord{};
    if (!IsValid())
        return;
    record.day = m_day;
    record.seconds = m_seconds;
}

void CVYKTime::GetGps(GpsTimeRecord& record) const
{
    record = GpsTimeRecord{};
    if (!IsValid())
        return;
    const std::int32_t days = m_day - kGpsEpochDay;
    // Before the GPS epoch the division and remainder cut toward zero, so one day earlier is week
    // 0 with -86400 seconds plus the time of day. SetGps accepts such records.
    record.week = days / 7;
    record.seconds = (days % 7) * kSecondsPerDay + m_seconds;
}

double CVYKTime::ToMjd() const
{
    // Zero for an invalid time is also the value of day 0 at midnight, so callers who must tell
    // them apart ask IsValid.
    return IsValid() ? m_day + m_seconds / kSecondsPerDay : 0.0;
}

double CVYKTime::TotalSeconds() const
{
    return IsValid() ? m_day * kSecondsPerDay + m_seconds : 0.0;
}

double CVYKTime::TotalMinutes() const
{
    return IsValid() ? m_day * 1440.0 + m_seconds / 60.0 : 0.0;
}

double CVYKTime::TotalHours() const
{
    return IsValid() ? m_day * 24.0 + m_seconds / 3600.0 : 0.0;
}

bool CVYKTime::IsInRange() const
{
    // An invalid time counts as in range, which lets serialize_from accept a stored one. The
    // getters therefore test IsValid as well.
    if (!IsValid())
        return true;
    return m_day >= kMinDay && m_day <= kMaxDay && m_seconds >= 0.0 && m_seconds < kMaxSecondsOfDay;
}

void CVYKTime::GetDate(int& year, int& month, int& day) const
{
    if (!IsValid() || !IsInRange()) {
        year = month = day = 0;
        return;
    }
    DateFromMjd(m_day, year, month, day);
}

void CVYKTime::GetDateTime(int& year, int& month, int& day, int& weekday, int& hour, int& minute,
                           double& second) const
{
    if (!IsValid() || !IsInRange()) {
        year = month = day = weekday = 0;
        ToZero(hour, minute, second);
        return;
    }
    DateFromMjd(m_day, year, month, day);
    // 0 is Sunday: day 51544, 1 January 2000, gives 6, a Saturday.
    weekday = (m_day + 3) % 7;
    HmsFromSeconds(m_seconds, hour, minute, second);
}

void CVYKTime::GetDateTimeMs(int& year, int& month, int& day, int& weekday, int& hour,
                             int& minute, int& second, int& millisecond) const
{
    year = month = day = weekday = hour = minute = second = millisecond = 0;
    if (!IsValid() || !IsInRange())
        return;
    // Rounding to milliseconds comes before the split, so that 59.9996 seconds carry into the
    // minute instead of showing 1000 milliseconds.
    const double rounded =
        static_cast<double>(static_cast<std::int64_t>(std::floor(m_seconds * 1000.0 + 0.5))) *
        0.001;
    // Rounding can reach midnight, as 86399.9996 does. The date and weekday then move on one day
    // and the time fields keep their zeros.
    if (rounded >= kSecondsPerDay) {
        DateFromMjd(m_day + 1, year, month, day);
        weekday = (m_day + 4) % 7;
        return;
    }
    DateFromMjd(m_day, year, month, day);
    weekday = (m_day + 3) % 7;
    hour = static_cast<int>(rounded / 3600.0);
    minute = static_cast<int>((rounded - 3600.0 * hour) / 60.0);
    const double rest = rounded - 3600.0 * hour - 60.0 * minute;
    second = static_cast<int>(std::floor(rest));
    // The product with 0.001 is not exact in binary, so the half is added to round to the nearest
    // millisecond.
    millisecond = static_cast<int>((rest - second) * 1000.0 + 0.5);
}

void CVYKTime::GetTimeOfDay(int& hour, int& minute, double& second) const
{
    if (!IsValid() || !IsInRange()) {
        ToZero(hour, minute, second);
        return;
    }
    HmsFromSeconds(m_seconds, hour, minute, second);
}

void CVYKTime::GetTimeOfDayUs(int& hour, int& minute, int& second, int& microsecond) const
{
    hour = minute = second = microsecond = 0;
    if (!IsValid() || !IsInRange())
        return;
    double rest = 0.0;
    HmsFromSeconds(m_seconds, hour, minute, rest);
    const double whole = std::floor(rest);
    second = static_cast<int>(whole);
    // The cap keeps the result at 999999 or below; a fraction of 0.9999997 would otherwise round
    // to 1000000. Unlike GetDateTimeMs, nothing is carried into the next second.
    const double fraction = std::min(rest - whole, 0.999999);
    microsecond = static_cast<int>(fraction * 1000000.0 + 0.5);
}

DateParts CVYKTime::GetDateParts() const
{
    DateTimeParts all = GetDateTimeParts();
    return DateParts{all.day, all.month, all.year};
}

TimeParts CVYKTime::GetTimeParts() const
{
    DateTimeParts all = GetDateTimeParts();
    return TimeParts{all.seconds, all.minute, all.hour};
}

DateTimeParts CVYKTime::GetDateTimeParts() const
{
    DateTimeParts parts;
    int weekday = 0;
    GetDateTime(parts.year, parts.month, parts.day, weekday, parts.hour, parts.minute,
                parts.seconds);
    return parts;
}

int CVYKTime::DayOfYear() const
{
    if (!IsValid())
        return 0;
    return m_day - JanuaryZeroDay(GetDateParts().year);
}

int CVYKTime::DaysInYear() const
{
    if (!IsValid())
        return 0;
    return IsLeapYear(GetDateParts().year) ? 366 : 365;
}

int CVYKTime::DaysInMonth() const
{
    if (!IsValid())
        return 0;
    const DateParts date = GetDateParts();
    switch (date.month) {
    case 2:
        return IsLeapYear(date.year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        // GetDateParts gives month 0 for a time out of range, which yields 0 days.
        return date.month >= 1 && date.month <= 12 ? 31 : 0;
    }
}

double CVYKTime::DecimalYear() const
{
    int year = 0;
    double fraction = 0.0;
    GetDecimalYear(year, fraction, false);
    return year + fraction;
}

void CVYKTime::GetDecimalYear(int& year, double& fraction, bool meanYear) const
{
    year = 0;
    fraction = 0.0;
    if (!IsValid())
        return;
    year = GetDateParts().year;
    // A reader and a writer of the fraction must use the same meanYear, or SetDecimalYear lands on
    // a different time.
    const double yearDays = meanYear ? kMeanYearDays : DaysInYear();
    fraction = (DayOfYear() - 1 + m_seconds / kSecondsPerDay) / yearDays;
}

// An invalid left side gives -999 even against another invalid time, so two invalid times do not
// compare equal. The raw fields are compared, so the same instant split differently between day
// and seconds is unequal unless normalised.
int CVYKTime::Compare(const CVYKTime& other) const
{
    if (!IsValid())
        return -999;
    if (!other.IsValid())
        return 1;
    if (m_day != other.m_day)
        return m_day < other.m_day ? -1 : 1;
    if (m_seconds != other.m_seconds)
        return m_seconds < other.m_seconds ? -1 : 1;
    return 0;
}

CVYKTime CVYKTime::operator+(double seconds) const
{
    CVYKTime result(*this);
    return result += seconds;
}

CVYKTime CVYKTime::operator-(double seconds) const
{
    CVYKTime result(*this);
    return result -= seconds;
}

CVYKTime& CVYKTime::operator+=(double seconds)
{
    m_seconds += seconds;
    Normalise();
    return *this;
}

CVYKTime& CVYKTime::operator-=(double seconds)
{
    m_seconds -= seconds;
    Normalise();
    return *this;
}

double CVYKTime::operator-(const CVYKTime& other) const
{
    // Days are subtracted as integers first. Total seconds near 5e9 would leave steps of about a
    // microsecond in a double, while this keeps short differences finer.
    return static_cast<double>(m_day - other.m_day) * kSecondsPerDay +
           (m_seconds - other.m_seconds);
}

// The leading 1 is the layout version that serialize_from expects; a change of fields or their
// order needs a new number there and here.
void CVYKTime::serialize_to(Vyk::IArchive& archive, unsigned /*flags*/) const
{
    archive.WriteInt32(1);
    archive.WriteInt32(m_day);
    archive.WriteDouble(m_seconds);
}

void CVYKTime::serialize_from(Vyk::IArchive& archive)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != 1)
        archive.Error(Vyk::ARCHIVE_BAD_SCHEMA, "VykTime");
    std::int32_t day = 0;
    double seconds = 0.0;
    archive.ReadInt32(day).ReadDouble(seconds);
    // The values go into a temporary and are range-checked before the assignment, so *this keeps
    // its old time if Error leaves by an exception.
    CVYKTime time;
    time.m_day = day;
    time.m_seconds = seconds;
    if (!time.IsInRange())
        archive.Error(Vyk::ARCHIVE_GENERIC, "VykTime out of range");
    *this = time;
}
