/*
 * Turns SYSTEMTIME values into text and text back into SYSTEMTIME, field by field and without
 * checking that the date exists. The display formatters first test for an empty value, then build
 * the time text and pass it to DateThenTime or TimeThenDate, which add the locale's short date.
 * The "now" functions read the system clock through Now and format its result. The day-month-year
 * parsers share ParseDate, which differs per caller only in the Order that StoreDate applies. No
 * state is kept between calls.
 */
#include "core/date_text.h"

#include "core/locale_info.h"
#include "core/text_helpers.h"
#include "platform/win/system_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr const char* kDateDigits = "0123456789";

// When the locale yields no date, value_or turns that into an empty text, so callers get an empty
// string and not an error.
CString ShortDate(const SYSTEMTIME& time)
{
    CString text(Vyk::FormatLocaleDate(time, DATE_SHORTDATE).value_or(std::string()));
    return text.TrimRight();
}

CString LocaleTime(const SYSTEMTIME& time)
{
    CString text(Vyk::FormatLocaleTime(time, 0, "HH:mm:ss").value_or(std::string()));
    return text.TrimRight();
}

// The time of day with 0 to 3 decimals; empty for another count.
CString TimeWithDecimals(const SYSTEMTIME& t, int decimals)
{
    CString text;
    switch (decimals) {
    case 0:
        text.Format("%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
        break;
    case 1:
        text.Format("%02d:%02d:%02d.%01d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 100);
        break;
    case 2:
        text.Format("%02d:%02d:%02d.%02d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10);
        break;
    case 3:
        text.Format("%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
        break;
    default:
        break;
    }
    return text;
}

// All three date fields must be zero to count as no date; the time of day plays no part, so 0-0-0
// 14:30 is still dateless. The null test comes first, which lets callers dereference the pointer
// once this returns false.
bool HasNoDate(const SYSTEMTIME* t) { return !t || (t->wYear == 0 && t->wMonth == 0 && t->wDay == 0); }

bool IsMidnight(const SYSTEMTIME* t) { return !t || (t->wHour == 0 && t->wMinute == 0 && t->wSecond == 0); }

// The time text is built by the caller even when withTime is false, and is then ignored.
CString DateThenTime(const SYSTEMTIME& time, bool withTime, const CString& timeText)
{
    CString text = ShortDate(time);
    if (withTime)
        text += " " + timeText;
    return text;
}

CString TimeThenDate(const SYSTEMTIME& time, bool withDate, const CString& timeText)
{
    CString text = timeText;
    if (withDate) {
        text += " " + ShortDate(time);
        // An empty short date would leave the separating space at the end, so it is trimmed off.
        text.TrimRight();
    }
    return text;
}

// Seconds and milliseconds come from one clock reading, so they belong to the same instant.
// Reading the clock twice could pair the old second with the new second's milliseconds.
SYSTEMTIME Now(bool utc)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    if (utc)
        gmtime_r(&seconds, &tm);
    else
        localtime_r(&seconds, &tm);
    // The remainder is negative for a clock set before 1970, and is then stored as 0 because the
    // field is unsigned.
    return SystemTimeFromTm(tm, ms < 0 ? 0 : static_cast<int>(ms));
}

// The decimal integer in the count characters at position (leading digits only).
int FieldAt(const std::string& text, std::size_t position, std::size_t count)
{
    // substr throws when the position lies past the end, so a field the text is too short for
    // reads as 0 instead.
    if (position >= text.size())
        return 0;
    return std::atoi(text.substr(position, count).c_str());
}

enum class Order { Ymd, Dmy, Mdy };

// a, b and c are the numbers in the order they stood in the text; order says which is which. With
// Dmy, 5, 3, 24 becomes year 2024, month 3, day 5. Month and day are stored as read, with no range
// check.
void StoreDate(SYSTEMTIME& t, Order order, unsigned long a, unsigned long b, unsigned long c)
{
    unsigned long year = a, month = b, day = c;
    if (order == Order::Dmy) {
        day = a;
        month = b;
        year = c;
    } else if (order == Order::Mdy) {
        month = a;
        day = b;
        year = c;
    }
    if (year < 100)
        year += 2000;
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
}

// Reads the next whole number from the next digit at or after p; 0 when there is none.
unsigned long NextNumber(const char*& p)
{
    // Skipping to the next digit makes any run of other characters a delimiter. At the end of the
    // text p stays on the terminator, so further calls keep returning 0 and "2024-3" gets day 0.
    p += std::strcspn(p, kDateDigits);
    if (!*p)
        return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(p, &end, 10);
    p = end;
    return value;
}

SYSTEMTIME ParseDate(const char* text, Order order)
{
    SYSTEMTIME t{};
    if (!text || !*text)
        return t;
    const char* first = text + std::strcspn(text, kDateDigits);
    if (!*first)
        return t;
    const char* p = first;
    const unsigned long a = NextNumber(p);
    // Characters left after the first number mean the text is delimited. Otherwise everything from
    // first onwards is one run of digits, and its length decides how it is split.
    if (*p) {
        const unsigned long b = NextNumber(p);
        const unsigned long c = NextNumber(p);
        StoreDate(t, order, a, b, c);
        return t;
    }
    int x = 0, y = 0, z = 0;
    const std::size_t n = std::strlen(first);
    // Six digits are three pairs: "240305" as Ymd gives 24, 3, 5, and StoreDate makes the year
    // 2024. With eight digits the four-digit year stands first for Ymd and last for the others, so
    // "05032024" as Dmy gives 5, 3, 2024.
    if (n == 6)
        std::sscanf(first, "%2d%2d%2d", &x, &y, &z);
    else if (n == 8)
        std::sscanf(first, order == Order::Ymd ? "%4d%2d%2d" : "%2d%2d%4d", &x, &y, &z);
    StoreDate(t, order, static_cast<unsigned long>(x), static_cast<unsigned long>(y), static_cast<unsigned long>(z));
    return t;
}

} // namespace

CString FormatDateTime(const SYSTEMTIME* time, bool withTime)
{
    if (HasNoDate(time))
        return "00:00:00";
    return DateThenTime(*time, withTime, LocaleTime(*time));
}

CString FormatDateTimeMs(const SYSTEMTIME* time, int decimals, bool withTime)
{
    if (HasNoDate(time))
        return "00:00:00";
    return DateThenTime(*time, withTime, TimeWithDecimals(*time, decimals));
}

CString FormatTimeDate(const SYSTEMTIME* time, bool withDate)
{
    if (IsMidnight(time))
        return "00:00:00";
    return TimeThenDate(*time, withDate, LocaleTime(*time));
}

CString FormatTimeDateMs(const SYSTEMTIME* time, int decimals, bool withDate)
{
    if (IsMidnight(time))
        return "00:00:00";
    return TimeThenDate(*time, withDate, TimeWithDecimals(*time, decimals));
}

CString FormatNowTimeOfDay(bool utc, int decimals)
{
    const SYSTEMTIME t = Now(utc);
    CString text;
    if (decimals <= 0) {
        text.Format("%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
        return text;
    }
    // More than three decimals are cut to three, since milliseconds are the finest part held.
    const int n = decimals > 3 ? 3 : decimals;
    // Integer division truncates and does not round: 987 ms gives 9 with one decimal and 98 with
    // two. The format's "*" takes its width from n, so 45 ms with two decimals prints ".04".
    const int fraction = n == 1 ? t.wMilliseconds / 100 : n == 2 ? t.wMilliseconds / 10 : t.wMilliseconds;
    text.Format("%02d:%02d:%02d.%0*d", t.wHour, t.wMinute, t.wSecond, n, fraction);
    return text;
}

CString FormatNowDate(bool utc)
{
    const SYSTEMTIME t = Now(utc);
    return FormatDateTime(&t, false);
}

CString FormatIsoTime(const SYSTEMTIME& t, int part, int zoneHours)
{
    CString text;
    if (part < 0 || part > 2)
        return text;
    if (part != 2)
        text.Format("%04d-%02d-%02d%s", t.wYear, t.wMonth, t.wDay, part == 0 ? "T" : "");
    // Appending lets part 0 continue after the date's "T", while part 2 starts from an empty text.
    // "%+03d" forces a sign and two digits, so zone 2 gives "+02:00" and -5 gives "-05:00".
    if (part != 1)
        text.AppendFormat("%02d:%02d:%02d.%03d%+03d:00", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, zoneHours);
    return text;
}

CString FormatIsoTimeCompact(const SYSTEMTIME& t, int style)
{
    // Both tables are indexed by style, and a null entry leaves that half out. Styles 0 and 1 are
    // dates, 2 and 3 times, 4 and 5 both; even styles are basic and odd ones extended. Style 4
    // gives "20240305T140709.250". A new style needs an entry in both tables and a wider range
    // check.
    static const char* const kDate[] = {"%04d%02d%02d", "%04d-%02d-%02d", nullptr, nullptr, "%04d%02d%02dT",
                                        "%04d-%02d-%02dT"};
    static const char* const kTime[] = {nullptr, nullptr, "%02d%02d%02d.%03d", "%02d:%02d:%02d.%03d",
                                        "%02d%02d%02d.%03d", "%02d:%02d:%02d.%03d"};
    CString text;
    if (style < 0 || style > 5)
        return text;
    if (kDate[style])
        text.Format(kDate[style], t.wYear, t.wMonth, t.wDay);
    if (kTime[style])
        text.AppendFormat(kTime[style], t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

// Every refusal happens before the first write to time, so a false result leaves the caller's
// value untouched.
bool ParseIsoTime(const char* text, SYSTEMTIME& time, double* zoneHours)
{
    const std::string s = text ? text : "";
    // Ten characters is the length of "2024-03-05"; the check also keeps the s[4] and s[2] reads
    // below in range.
    if (s.size() < 10)
        return false;
    std::size_t date = std::string::npos;
    std::size_t clock = std::string::npos;
    const std::size_t t = s.find('T');
    if (t != std::string::npos) {
        // Only the extended date fits, with "T" at index 10 and the clock starting at 11. A basic
        // "20240305T140709" has it at index 8 and is refused.
        if (t != 10)
            return false;
        date = 0;
        clock = 11;
    } else if (s[4] == '-') {
        date = 0;
    } else if (s[2] == ':') {
        clock = 0;
    } else {
        return false;
    }
    if (date != std::string::npos) {
        time.wYear = static_cast<WORD>(FieldAt(s, date, 4));
        time.wMonth = static_cast<WORD>(FieldAt(s, date + 5, 2));
        time.wDay = static_cast<WORD>(FieldAt(s, date + 8, 2));
    }
    if (clock != std::string::npos) {
        const std::size_t fraction = s.find('.', clock);
        // The search starts at the clock, so the hyphens of the date are not taken for a zone
        // sign.
        std::size_t sign = s.find('+', clock);
        if (sign == std::string::npos)
            sign = s.find('-', clock);
        time.wHour = static_cast<WORD>(FieldAt(s, clock, 2));
        time.wMinute = static_cast<WORD>(FieldAt(s, clock + 3, 2));
        time.wSecond = static_cast<WORD>(FieldAt(s, clock + 6, 2));
        if (fraction != std::string::npos) {
            const std::size_t end = sign != std::string::npos && sign > fraction ? sign : s.size();
            time.wMilliseconds = static_cast<WORD>(FieldAt(s, fraction + 1, end - fraction - 1));
        }
        // Without a sign the caller's zoneHours keeps its value, so it should hold a default
        // beforehand. "+05:30" gives 5.5 and "-03:30" gives -3.5; the minutes are added before the
        // sign is applied.
        if (sign != std::string::npos && zoneHours) {
            const double zone = FieldAt(s, sign + 1, 2) + FieldAt(s, sign + 4, 2) / 60.0;
            *zoneHours = s[sign] == '-' ? -zone : zone;
        }
    }
    time.wDayOfWeek = 0;
    return true;
}

bool ParseClockText(const char* text, int& hours, int& minutes, int& seconds, int& milliseconds)
{
    // Cleared first, so the outputs are all zero when false is returned.
    hours = minutes = seconds = milliseconds = 0;
    const char* colon = text ? std::strchr(text, ':') : nullptr;
    if (!colon || colon == text)
        return false;
    hours = std::atoi(text);
    // Exactly two characters are read, and only when at least two follow the colon: "5:07" gives 7
    // minutes, "5:7" leaves them 0. Values are not checked against a clock's range.
    if (std::strlen(colon + 1) >= 2)
        minutes = std::atoi(std::string(colon + 1, 2).c_str());
    const char* second = std::strchr(colon + 1, ':');
    if (second && std::strlen(second + 1) >= 2)
        seconds = std::atoi(std::string(second + 1, 2).c_str());
    if (const char* point = std::strchr(second ? second + 1 : text, '.'))
        milliseconds = std::atoi(point + 1);
    return true;
}

SYSTEMTIME ParseDateYmd(const char* text) { return ParseDate(text, Order::Ymd); }
SYSTEMTIME ParseDateDmy(const char* text) { return ParseDate(text, Order::Dmy); }
SYSTEMTIME ParseDateMdy(const char* text) { return ParseDate(text, Order::Mdy); }

SYSTEMTIME ParseTimeOfDay(const char* text)
{
    static constexpr const char* kStart = "0123456789.";
    SYSTEMTIME t{};
    if (!text || !*text)
        return t;
    const char* p = text + std::strcspn(text, kStart);
    if (!*p)
        return t;
    int hour = 0, minute = 0, second = 0;
    double decimalSeconds = 0;
    char* end = nullptr;
    hour = static_cast<int>(std::strtol(p, &end, 10));
    // A character other than "." after the first number means a delimited time, as in "9:30:15.5".
    // A run of digits, with or without a decimal point, is split by length below.
    if (*end && *end != '.') {
        const char* q = end + std::strcspn(end, kStart);
        minute = static_cast<int>(std::strtol(q, &end, 10));
        q = end + std::strcspn(end, kStart);
        if (*q)
            decimalSeconds = std::strtod(q, nullptr);
    } else {
        // An odd length means a one-digit hour: "930" is 9:30 and "93015" is 9:30:15. The default
        // case handles "12" as an hour alone and "123015.5" as 12:30:15.5. The scans overwrite the
        // hour read above, which held the whole run of digits.
        switch (std::strlen(p)) {
        case 3:
            std::sscanf(p, "%1d%2d", &hour, &minute);
            break;
        case 4:
            std::sscanf(p, "%2d%2d", &hour, &minute);
            break;
        case 5:
            std::sscanf(p, "%1d%2d%2d", &hour, &minute, &second);
            break;
        case 6:
            std::sscanf(p, "%2d%2d%2d", &hour, &minute, &second);
            break;
        default:
            std::sscanf(p, "%2d%2d%lf", &hour, &minute, &decimalSeconds);
            break;
        }
    }
    // Fields beyond a clock's are refused, never wrapped into 16 bits.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60 ||
        !(decimalSeconds >= 0 && decimalSeconds < 61))
        return SYSTEMTIME{};
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    // Fractional seconds are split here: 15.25 gives second 15 and 250 ms. Adding 0.5 before floor
    // rounds to the nearest millisecond, as a decimal fraction is seldom exact in a double.
    if (decimalSeconds > 0) {
        const double whole = std::floor(decimalSeconds);
        t.wSecond = static_cast<WORD>(whole);
        t.wMilliseconds = static_cast<WORD>(std::floor((decimalSeconds - whole) * 1000 + 0.5));
    }
    return t;
}

// "01:02:03.5" gives 3600 + 120 + 3.5 = 3723.5. Text that ParseTimeOfDay refuses gives 0, the same
// as midnight.
double ParseSecondsOfDay(const char* text)
{
    const SYSTEMTIME t = ParseTimeOfDay(text);
    return t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds * 0.001;
}

SYSTEMTIME ParseDottedDate(const char* text)
{
    SYSTEMTIME t{};
    const std::vector<std::string> fields = SplitStdString(text ? text : "", '.');
    // Year, month and day are all required; with fewer fields the result stays all zero.
    if (fields.size() < 3)
        return t;
    auto value = [](const std::string& field) { return static_cast<WORD>(std::atoi(field.c_str())); };
    t.wYear = value(fields[0]);
    t.wMonth = value(fields[1]);
    t.wDay = value(fields[2]);
    if (fields.size() > 3)
        t.wSecond = value(fields[3]);
    return t;
}

bool IsValidDate(const sDateRecord& date)
{
    return date.day >= 1 && date.day <= 31 && date.month >= 1 && date.month <= 12 && date.year >= 1980;
}
