/*
 * Turns dates and times into text by walking a picture string, with the pictures and AM/PM texts
 * taken from one process-wide locale record. The two formatters first reject out-of-range input,
 * then copy that record under the mutex and hand Expand a callback that renders one field at a
 * time. Since each call works on its own copy, a change of locale from another thread cannot mix
 * two settings within one result.
 */
#include "core/locale_info.h"

#include <mutex>

namespace Vyk {

namespace {

std::mutex g_mutex;
LocaleInfo g_locale;

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",
                               "June",    "July",     "August",    "September", "October",
                               "November", "December"};
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};

bool IsLeap(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int MonthLength(int year, int month)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : lengths[month - 1];
}

bool IsValidDate(const SYSTEMTIME& st)
{
    // Order matters: MonthLength indexes its table with the month, so the month range has to be
    // tested first. 2023-02-29 fails here, because 29 exceeds 28.
    return st.wYear >= 1601 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= MonthLength(st.wYear, st.wMonth);
}

bool IsValidTime(const SYSTEMTIME& st)
{
    return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

// Day of week from the date itself, since callers do not always fill it.
int Weekday(const SYSTEMTIME& st)
{
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the previous year, so that a leap day is added only from
    // March on. 2024-02-29 gives 2023 + 505 - 20 + 5 + 3 + 29 = 2545, and 2545 % 7 = 4, which is
    // Thursday in kDays.
    int y = st.wYear - (st.wMonth < 3 ? 1 : 0);
    return (y + y / 4 - y / 100 + y / 400 + offsets[st.wMonth - 1] + st.wDay) % 7;
}

std::string Number(int value, std::size_t width)
{
    std::string text = std::to_string(value);
    // The width is a minimum: 7 at width 2 becomes 07, while a longer number is not cut.
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

// Walks a picture: quoted text is literal ('' is a quote), runs of one
// letter are fields handed to the callback.
template <typename Field>
std::string Expand(const std::string& picture, const std::string& letters, Field field)
{
    std::string out;
    // Length of the output just after the last field that was kept; literals added later lie
    // beyond it and can still be cut off.
    std::size_t lastFieldEnd = 0;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'' && i + 1 < picture.size() && picture[i + 1] == '\'') {
            out += c;
            i += 2;
            continue;
        }
        if (c == '\'') {
            std::size_t j = i + 1;
            for (; j < picture.size(); ++j) {
                if (picture[j] != '\'')
                    out += picture[j];
                else if (j + 1 < picture.size() && picture[j + 1] == '\'')
                    out += picture[++j];
                else
                    break;
            }
            // An unclosed quote leaves j at the end of the picture, so i passes the end and the
            // loop stops with the rest taken as literal.
            i = j + 1;
            continue;
        }
        if (letters.find(c) == std::string::npos) {
            out += c;
            ++i;
            continue;
        }
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        i += run;
        // With h:mm:ss tt and the seconds dropped, "9:05:" shrinks back to "9:05", then the blank
        // and the marker follow, giving "9:05 AM".
        std::optional<std::string> text = field(c, run);
        if (!text) {
            // A dropped field takes the separators before it along.
            out.resize(lastFieldEnd);
            continue;
        }
        out += *text;
        lastFieldEnd = out.size();
    }
    return out;
}

} // namespace

LocaleInfo CurrentLocale()
{
    std::lock_guard lock(g_mutex);
    return g_locale;
}

void SetCurrentLocale(const LocaleInfo& locale)
{
    std::lock_guard lock(g_mutex);
    g_locale = locale;
}

void ResetCurrentLocale()
{
    // Goes through the setter without locking first, since a thread must not lock a std::mutex it
    // already holds.
    SetCurrentLocale(LocaleInfo{});
}

std::optional<std::string> FormatLocaleDate(const SYSTEMTIME& date, DWORD flags,
                                            const char* picture)
{
    if (!IsValidDate(date))
        return std::nullopt;
    const LocaleInfo locale = CurrentLocale();
    std::string pattern = picture ? picture : locale.shortDate;
    // A caller's picture overrides the flags. Without one, the long date wins over year and month
    // if both bits are set, and with neither bit the short date stays.
    if (!picture && (flags & DATE_LONGDATE))
        pattern = locale.longDate;
    else if (!picture && (flags & DATE_YEARMONTH))
        pattern = locale.yearMonth;

    return Expand(pattern, "dMyg", [&](char c, std::size_t run) -> std::optional<std::string> {
        switch (c) {
        case 'd':
            if (run <= 2)
                return Number(date.wDay, run);
            return run == 3 ? std::string(kDays[Weekday(date)]).substr(0, 3)
                            : std::string(kDays[Weekday(date)]);
        case 'M':
            if (run <= 2)
                return Number(date.wMonth, run);
            return run == 3 ? std::string(kMonths[date.wMonth - 1]).substr(0, 3)
                            : std::string(kMonths[date.wMonth - 1]);
        case 'y':
            // Year 2005 gives 5 for y and 05 for yy; three or more letters give the full 2005.
            if (run <= 2)
                return Number(date.wYear % 100, run);
            return Number(date.wYear, 4);
        default:
            return std::string("A.D.");
        }
    });
}

std::optional<std::string> FormatLocaleTime(const SYSTEMTIME& time, DWORD flags,
                                            const char* picture)
{
    if (!IsValidTime(time))
        return std::nullopt;
    const LocaleInfo locale = CurrentLocale();
    const std::string pattern = picture ? picture : locale.timeFormat;
    const bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;

    return Expand(pattern, "hHmst", [&](char c, std::size_t run) -> std::optional<std::string> {
        const std::size_t width = run >= 2 ? 2 : 1;
        switch (c) {
        case 'h':
        case 'H':
            if (c == 'H' || force24)
                return Number(time.wHour, width);
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            return Number(time.wHour % 12 == 0 ? 12 : time.wHour % 12, width);
        case 'm':
            if (flags & TIME_NOMINUTESORSECONDS)
                return std::nullopt;
            return Number(time.wMinute, width);
        case 's':
            if (flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS))
                return std::nullopt;
            return Number(time.wSecond, width);
        default: {
            if (flags & TIME_NOTIMEMARKER)
                return std::nullopt;
            const std::string& marker = time.wHour < 12 ? locale.amDesignator : locale.pmDesignator;
            return run == 1 ? marker.substr(0, 1) : marker;
        }
        }
    });
}

} // namespace Vyk
