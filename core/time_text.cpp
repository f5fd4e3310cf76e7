/*
 * Turns times, durations and angles into text and back. The CVYKTime formatters split the time
 * into calendar fields, which HmsText and DatePrefix or a plain print lay out; the SYSTEMTIME
 * overloads feed the same helpers or convert first. The Boost formats go through ToPosix, and the
 * locale formats through the platform's pictures. The parsers look for digits rather than fixed
 * separators, so the order and length of the digit groups decide the meaning. Failure shows in the
 * result itself, for example as "Invalid", an empty text or a default CVYKTime.
 */
#include "core/time_text.h"

#include "core/angle_text.h"
#include "core/time_conversions.h"
#include "platform/win/system_time.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <sstream>

using namespace VykTimeConst;

namespace {

const char* const kInvalid = "Invalid";
const char* const kDigits = "0123456789";

// Hours, minutes and seconds with 0 to 6 decimals; beyond 3 decimals the
// microseconds fill the digits.
std::string HmsText(int hour, int minute, int second, int millisecond, int microsecond,
                    int decimals, char separator)
{
    char buffer[64];
    if (decimals > 3) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%06d", hour, minute, second,
                      microsecond);
        // The full text "12:34:56.123456" has 15 characters. Four decimals end it at index 13, as
        // "12:34:56.1234", and the limit of 15 means that more than six decimals still print six.
        buffer[std::min(decimals + 9, 15)] = '\0';
    } else if (decimals == 3) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", hour, minute, second,
                      millisecond);
    } else if (decimals == 2) {
        // The digits are cut, not rounded: 999 ms print as .99, so the seconds never need a carry
        // into the minutes.
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%02d", hour, minute, second,
                      millisecond / 10);
    } else if (decimals == 1) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%01d", hour, minute, second,
                      millisecond / 100);
    } else {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hour, minute, second);
    }
    std::string text = buffer;
    // A zero separator removes the colons but not the decimal point: 12:34:56.5 becomes
    // "123456.5".
    if (separator == '\0')
        text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    else
        std::replace(text.begin(), text.end(), ':', separator);
    return text;
}

std::string DatePrefix(int year, int month, int day)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d ", year, month, day);
    return buffer;
}

boost::posix_time::ptime ToPosix(const CVYKTime& time)
{
    // A time outside the valid range shows as the invalid time does.
    const double unix = time.IsValid() && time.IsInRange()
                            ? (time.GetDay() - kUnixEpochDay) * kSecondsPerDay + time.GetSeconds()
                            : 0.0;
    // The Boost formats therefore show milliseconds at most. An invalid time has 0 here and prints
    // as midnight of 1970-01-01, not as "Invalid".
    const auto ms = static_cast<std::int64_t>(std::trunc(unix * 1000.0));
    return boost::posix_time::ptime(boost::gregorian::date(1970, 1, 1)) +
           boost::posix_time::milliseconds(ms);
}

CString Locale(const CVYKTime& time, const std::optional<std::string>& text)
{
    // An invalid time gives "Invalid", while a valid one that the platform could not format gives
    // an empty text.
    if (!time.IsValid())
        return kInvalid;
    return text ? CString(*text) : CString();
}

// The base-10 integer at pos as the runtime reads it, kept as 16 bits.
unsigned ReadUShort(const std::string& text, std::size_t pos, std::size_t* end = nullptr)
{
    // A failed find gives npos, which lands here too, so callers may pass its result unchecked.
    // The end is then the text's size, and a search continued from there finds nothing.
    if (pos >= text.size()) {
        if (end)
            *end = text.size();
        return 0;
    }
    char* stop = nullptr;
    const long value = std::strtol(text.c_str() + pos, &stop, 10);
    if (end)
        *end = static_cast<std::size_t>(stop - text.c_str());
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::string CVYKTime::FormatTimeOfDay(int decimals, char separator) const
{
    if (!IsValid() || !IsInRange())
        return kInvalid;
    // Microseconds are fetched only when more than three decimals are asked for; HmsText does not
    // read the milliseconds passed as 0 on this path.
    if (decimals > 3) {
        int hour, minute, second, microsecond;
        GetTimeOfDayUs(hour, minute, second, microsecond);
        return HmsText(hour, minute, second, 0, microsecond, decimals, separator);
    }
    int year, month, day, weekday, hour, minute, second, millisecond;
    GetDateTimeMs(year, month, day, weekday, hour, minute, second, millisecond);
    return HmsText(hour, minute, second, millisecond, 0, decimals, separator);
}

std::string CVYKTime::FormatMjd(int decimals) const
{
    if (!IsValid() || !IsInRange())
        return kInvalid;
    char format[32];
    // The number of decimals is printed into a second format: 3 gives "%05d %05.3lf". The clamp
    // bounds the length of both texts. The width of 5 for the seconds includes the point and
    // decimals, so 7.5 with one decimal prints as "007.5".
    std::snprintf(format, sizeof format, "%%05d %%05.%dlf", std::clamp(decimals, 0, 17));
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, m_day, m_seconds);
    return buffer;
}

std::string CVYKTime::FormatDateTime(int decimals, char separator) const
{
    if (!IsValid() || !IsInRange())
        return kInvalid;
    int year = 0, month = 0, day = 0;
    GetDate(year, month, day);
    return DatePrefix(year, month, day) + FormatTimeOfDay(decimals, separator);
}

std::string CVYKTime::FormatCompact(bool withDate, bool withTime) const
{
    // Asking for neither date nor time counts as invalid.
    if (!IsValid() || !IsInRange() || (!withDate && !withTime))
        return kInvalid;
    int year, month, day, weekday, hour, minute, second, millisecond;
    GetDateTimeMs(year, month, day, weekday, hour, minute, second, millisecond);
    char buffer[64];
    // 2024-03-05 07:08:09 gives "20240305070809"; the milliseconds are dropped.
    if (withDate && withTime)
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d", year, month, day, hour,
                      minute, second);
    else if (withDate)
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", year, month, day);
    else
        std::snprintf(buffer, sizeof buffer, "%02d%02d%02d", hour, minute, second);
    return buffer;
}

std::string CVYKTime::FormatDuration(double seconds, bool wholeSeconds)
{
    if (!std::isfinite(seconds))
        return {};
    std::string text = seconds < 0.0 ? "-" : "";
    double x = std::fabs(seconds);
    // Rounding before the split lets the carry reach the larger units: 59.6 becomes 60 and prints
    // as "00:01:00".
    if (wholeSeconds)
        x = std::floor(x + 0.5);
    char buffer[400];
    if (x >= kSecondsPerDay) {
        // Days as a whole double: any finite count prints without a cast.
        std::snprintf(buffer, sizeof buffer, "%.0f d ", std::floor(x / kSecondsPerDay));
        text += buffer;
        x = std::fmod(x, kSecondsPerDay);
    }
    // Each pass prints one unit and keeps the remainder: 3725 s give "01:", then 125 s give "02:",
    // and 5 s are left for the print after the loop.
    for (const double unit : {3600.0, 60.0}) {
        if (x < unit) {
            text += "00:";
            continue;
        }
        std::snprintf(buffer, sizeof buffer, "%02d:", static_cast<int>(std::floor(x / unit)));
        text += buffer;
        x = std::fmod(x, unit);
    }
    if (wholeSeconds)
        std::snprintf(buffer, sizeof buffer, "%02d", static_cast<int>(std::floor(x + 0.5)));
    else
        std::snprintf(buffer, sizeof buffer, "%04.1lf", x);
    return text + buffer;
}

std::string CVYKTime::ToSimpleString() const
{
    return boost::posix_time::to_simple_string(ToPosix(*this));
}

std::string CVYKTime::ToTimeOfDayString() const
{
    return boost::posix_time::to_simple_string(ToPosix(*this).time_of_day());
}

std::string CVYKTime::ToIsoString() const
{
    return boost::posix_time::to_iso_string(ToPosix(*this));
}

std::string CVYKTime::ToIsoExtendedString() const
{
    return boost::posix_time::to_iso_extended_string(ToPosix(*this));
}

std::string CVYKTime::Format(const std::string& format) const
{
    std::ostringstream out;
    // The locale owns the facet.
    out.imbue(std::locale(std::locale::classic(),
                          new boost::posix_time::time_facet(format.c_str())));
    out << ToPosix(*this);
    return out.str();
}

CString FormatTimeOfDay(const CVYKTime& time, int decimals, char separator)
{
    return time.FormatTimeOfDay(decimals, separator);
}

CString FormatTimeOfDay(const SYSTEMTIME& time, int decimals, char separator)
{
    // Year 0 marks a structure without a time, such as TimeToSystemTime returns for an invalid
    // one.
    if (time.wYear == 0)
        return kInvalid;
    // The milliseconds are scaled to fill the microsecond digits: 123 ms with six decimals print
    // as .123000.
    return HmsText(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds,
                   time.wMilliseconds * 1000, decimals, separator);
}

CString FormatMjd(const CVYKTime& time, int decimals)
{
    return time.FormatMjd(decimals);
}

CString FormatMjd(const SYSTEMTIME& time, int decimals)
{
    if (time.wYear == 0)
        return kInvalid;
    return CVYKTime(TimeFromSystemTime(time)).FormatMjd(decimals);
}

CString FormatDateTime(const CVYKTime& time, int decimals, char separator)
{
    return time.FormatDateTime(decimals, separator);
}

CString FormatDateTime(const SYSTEMTIME& time, int decimals, char separator)
{
    if (time.wYear == 0)
        return kInvalid;
    // The text is copied into a std::string while the temporary CString behind the view still
    // exists, which is until the end of this statement.
    return DatePrefix(time.wYear, time.wMonth, time.wDay) +
           std::string(FormatTimeOfDay(time, decimals, separator).View());
}

CString FormatCompact(const CVYKTime& time, bool withDate, bool withTime)
{
    return time.FormatCompact(withDate, withTime);
}

CString FormatDuration(double seconds, bool wholeSeconds)
{
    return CVYKTime::FormatDuration(seconds, wholeSeconds);
}

CString FormatTime(const CVYKTime& time, const char* format)
{
    // The start of 1970 itself is refused along with earlier times, as IsAfterUnixEpoch asks for
    // more than 0 seconds.
    if (!IsAfterUnixEpoch(time) || format == nullptr)
        return kInvalid;
    const SYSTEMTIME st = TimeToSystemTime(time);
    std::tm tm = TmFromSystemTime(st);
    // Completes the weekday, day of year and daylight-saving state.
    if (std::mktime(&tm) == static_cast<std::time_t>(-1))
        return kInvalid;
    char buffer[128];
    // strftime returns 0 when the text and its end do not fit in the buffer, so an overlong result
    // comes back empty, not cut.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &tm);
    return CString(buffer, static_cast<int>(length));
}

CString FormatDateLocale(const CVYKTime& time, DWORD flags)
{
    // The platform call runs before Locale checks the time. For an invalid time it gets an
    // all-zero structure, and its result is discarded.
    return Locale(time, Vyk::FormatLocaleDate(TimeToSystemTime(time), flags));
}

CString FormatDateLocale(const CVYKTime& time, const char* picture)
{
    return Locale(time, Vyk::FormatLocaleDate(TimeToSystemTime(time), 0, picture));
}

CString FormatTimeLocale(const CVYKTime& time, DWORD flags)
{
    const SYSTEMTIME st = TimeToSystemTime(time);
    // The system rejects the all-zero structure of day 0 for times as well.
    if (st.wYear == 0)
        return Locale(time, std::nullopt);
    return Locale(time, Vyk::FormatLocaleTime(st, flags));
}

CString FormatTimeLocale(const CVYKTime& time, const char* picture)
{
    const SYSTEMTIME st = TimeToSystemTime(time);
    // Invalid times and day 0 both have year 0 here. Locale tells them apart: the first gives
    // "Invalid", the second an empty text.
    if (st.wYear == 0)
        return Locale(time, std::nullopt);
    return Locale(time, Vyk::FormatLocaleTime(st, 0, picture));
}

CString FormatDateTimeLocale(const CVYKTime& time, DWORD dateFlags, DWORD timeFlags)
{
    // FormatTime refuses an invalid time before using the format, so the text is a single
    // "Invalid" and not one for the date and another for the time.
    if (!time.IsValid())
        return FormatTime(time, "%x %X");
    return FormatDateLocale(time, dateFlags) + " " + FormatTimeLocale(time, timeFlags);
}

CString LocaleTimeFormat(bool withoutSeconds)
{
    const Vyk::LocaleInfo locale = Vyk::CurrentLocale();
    std::string picture = locale.timeFormat;
    if (!withoutSeconds || picture.empty())
        return picture;
    // The seconds are found by the separator before them, so without one they cannot be cut out
    // and the result is empty.
    if (locale.timeSeparator.empty())
        return CString();
    // "ss" must be tried first, since ":s" also matches the start of ":ss" and would leave a stray
    // "s". "h:mm:ss tt" becomes "h:mm tt".
    for (const char* seconds : {"ss", "s"}) {
        const std::size_t at = picture.find(locale.timeSeparator + seconds);
        if (at != std::string::npos)
            return picture.erase(at, locale.timeSeparator.size() + std::strlen(seconds));
    }
    return CString();
}

CString LocaleShortDateFormat()
{
    return Vyk::CurrentLocale().shortDate;
}

CVYKTime ParseDate(const std::string& text)
{
    if (text.empty())
        return CVYKTime();
    unsigned day = 0, month = 0, year = 0;
    const std::size_t first = text.find_first_of(kDigits);
    std::size_t end = 0;
    const unsigned a = ReadUShort(text, first, &end);
    // A single number reaching the end of the text is read as a date without separators; anything
    // else goes to the branch that reads up to three numbers.
    if (first != std::string::npos && end == text.size()) {
        const std::string compact = text.substr(first);
        int d = 0, m = 0, y = 0;
        // Six or eight digits are day, month and year: "050324" and "05032024" are both 5 March
        // 2024.
        const bool read =
            (compact.size() == 6 && std::sscanf(compact.c_str(), "%2d%2d%2d", &d, &m, &y) == 3) ||
            (compact.size() == 8 && std::sscanf(compact.c_str(), "%2d%2d%4d", &d, &m, &y) == 3);
        if (read) {
            day = static_cast<std::uint16_t>(d);
            month = static_cast<std::uint16_t>(m);
            year = static_cast<std::uint16_t>(y);
        }
    } else {
        // The search uses the old end, because the arguments are evaluated before ReadUShort
        // writes the new one.
        const unsigned second = ReadUShort(text, text.find_first_of(kDigits, end), &end);
        const std::size_t thirdAt = text.find_first_of(kDigits, end);
        const unsigned third = ReadUShort(text, thirdAt);
        // The size of the first number decides the order: "5.3.2024" is read as day first and
        // "2024-03-05" as year first.
        if (a <= 1000) {
            day = a;
            month = second;
            year = third;
        } else {
            year = a;
            month = second;
            // Year and month alone mean the first of the month: "2024-03" is 1 March 2024.
            day = thirdAt == std::string::npos ? 1 : third;
        }
    }
    // Two-digit years fall in this century, so 99 is 2099. A missing year was read as 0 and
    // becomes 2000.
    if (year < 100)
        year += 2000;
    return CVYKTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), 0, 0,
                    0.0);
}

CVYKTime ParseTimeOfDay(const std::string& text)
{
    if (text.empty())
        return CVYKTime();
    const char* const kNumberStart = "0123456789.";
    const std::size_t first = text.find_first_of(kNumberStart);
    // Text without a digit or point gives midnight, unlike the empty text above, which gives a
    // default time.
    if (first == std::string::npos)
        return CVYKTime(0, 0, 0.0);
    char* stop = nullptr;
    const long hourField = std::strtol(text.c_str() + first, &stop, 10);
    // The clamp comes before the narrowing to int. Otherwise a huge number could wrap into a valid
    // hour; now it becomes 100 and is refused below.
    int hours = static_cast<int>(std::clamp<long>(hourField, -1, 100));
    std::size_t end = static_cast<std::size_t>(stop - text.c_str());
    int minutes = 0, wholeSeconds = 0;
    double seconds = 0.0;
    // A character other than a point after the first number means separate fields, as in
    // "7:05:30.5". If the number ends the text or is followed by a point, the digits are taken as
    // a compact time.
    if (end < text.size() && text[end] != '.') {
        const std::size_t minuteAt = text.find_first_of(kNumberStart, end);
        if (minuteAt != std::string::npos) {
            minutes = static_cast<int>(std::clamp<long>(std::strtol(text.c_str() + minuteAt, &stop, 10), -1, 100));
            end = static_cast<std::size_t>(stop - text.c_str());
            const std::size_t secondAt = text.find_first_of(kNumberStart, end);
            if (secondAt != std::string::npos)
                seconds = std::strtod(text.c_str() + secondAt, nullptr);
        }
    } else {
        const std::string compact = text.substr(first);
        const char* s = compact.c_str();
        hours = 0;
        // The length decides how many digits the hour has: "705" is 7:05 and "70530" is 7:05:30.
        // Other lengths take two digits each for hour and minute and a fractional second, so
        // "070530.5" is 7:05:30.5 and "07" is 7:00.
        switch (compact.size()) {
        case 3: std::sscanf(s, "%1d%2d", &hours, &minutes); break;
        case 4: std::sscanf(s, "%2d%2d", &hours, &minutes); break;
        case 5: std::sscanf(s, "%1d%2d%2d", &hours, &minutes, &wholeSeconds); break;
        case 6: std::sscanf(s, "%2d%2d%2d", &hours, &minutes, &wholeSeconds); break;
        default: std::sscanf(s, "%2d%2d%lf", &hours, &minutes, &seconds); break;
        }
    }
    // The five- and six-digit forms read their seconds as an integer, which is taken over here.
    if (seconds == 0.0)
        seconds = wholeSeconds;
    // A field beyond a clock's is refused, never wrapped.
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || !(seconds >= 0.0 && seconds < 61.0))
        return CVYKTime();
    return CVYKTime(hours, minutes, seconds);
}

double ParseSecondsOfDay(const std::string& text)
{
    return ParseTimeOfDay(text).GetSeconds();
}

std::string FormatDms(double degrees, int decimals, bool latitude)
{
    if (!IsAngleInTextRange(degrees))
        return {};
    char letter = latitude ? 'N' : 'E';
    if (degrees < 0.0)
        letter = latitude ? 'S' : 'W';
    const double x = std::fabs(degrees);
    int d = static_cast<int>(std::floor(x));
    int m = static_cast<int>(std::floor((x - d) * 60.0));
    double s = ((x - d) * 60.0 - m) * 60.0;
    // Seconds that would print as 60 are carried into the minutes first. With two decimals the
    // limit is 59.995: 10.99999999 degrees have 59.999964 s, so minute 59 becomes 60, then 0, and
    // the degrees become 11.
    if (s >= 60.0 - 0.5 * std::pow(10.0, -decimals)) {
        ++m;
        s -= 60.0;
        if (m >= 60) {
            m -= 60;
            ++d;
        }
    }
    const int precision = std::max(decimals, 0);
    // The width covers two digits, the point and the decimals, so 7.5 s with two decimals print as
    // "07.50".
    const int width = decimals <= 0 ? 2 : decimals + 3;
    char buffer[128];
    // After a carry the seconds may be slightly negative, and fabs keeps a minus sign out of the
    // text. 7.5125 degrees north with one decimal gives " 7;30;45.0N".
    std::snprintf(buffer, sizeof buffer, "%2d;%02d;%0*.*lf%c", d, m, width, precision,
                  std::fabs(s), letter);
    return buffer;
}

double ParseDms(const std::string& text)
{
    double sign = 1.0;
    // The first sign or compass letter anywhere in the text decides, so it may stand before or
    // after the numbers; south, west and minus are negative.
    const std::size_t signAt = text.find_first_of("nNeEsSwW+-");
    if (signAt != std::string::npos && std::string("sSwW-").find(text[signAt]) != std::string::npos)
        sign = -1.0;
    double parts[3] = {0.0, 0.0, 0.0};
    std::size_t position = 0;
    for (double& part : parts) {
        const std::size_t at = text.find_first_of(kDigits, position);
        // Parts that are missing stay 0, so "12.5" is read as 12.5 degrees alone.
        if (at == std::string::npos)
            break;
        char* stop = nullptr;
        part = std::strtod(text.c_str() + at, &stop);
        position = static_cast<std::size_t>(stop - text.c_str());
    }
    // "48;30;36N" gives 48 + 0.5 + 0.01 = 48.51. The sign is applied to the sum, so minutes and
    // seconds follow the degrees.
    return (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0) * sign;
}

bool MatchWildcard(std::string_view text, std::string_view pattern)
{
    // "*.*" also matches a text without a point, which the loop below would refuse.
    if (pattern.empty() || pattern == "*.*")
        return true;
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // Greedy, going back only to the last star: each star retries from one
    // character further on, which is enough for "*" and "?" patterns.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(text[t]))) {
            ++p;
            ++t;
        } else if (starAt != std::string_view::npos) {
            // For "abcb" and "*b" the first b matches too early, with text left over. The star
            // then takes one more character and the match is tried again, until the last b ends
            // both.
            p = starAt + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing; any other character left over means that the text was
    // too short.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}
