#pragma once
// Text forms of times (CString family; the std::string members are on
// CVYKTime), the parsing of dates and times of day, angles as
// degrees;minutes;seconds and the matching of file-name wildcards.
#include "core/locale_info.h"
#include "core/vyk_time.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <string>
#include <string_view>

// Fixed formats; "Invalid" for an invalid time (a SYSTEMTIME with year 0).
CString FormatTimeOfDay(const CVYKTime& time, int decimals = 3, char separator = ':');
CString FormatTimeOfDay(const SYSTEMTIME& time, int decimals = 3, char separator = ':');
CString FormatMjd(const CVYKTime& time, int decimals = 3);
CString FormatMjd(const SYSTEMTIME& time, int decimals = 3);
CString FormatDateTime(const CVYKTime& time, int decimals = 3, char separator = ':');
CString FormatDateTime(const SYSTEMTIME& time, int decimals = 3, char separator = ':');
CString FormatCompact(const CVYKTime& time, bool withDate, bool withTime);
// Never "Invalid"; the seconds are formatted, not carried (59.96 gives 00:00:60.0).
// Empty for NaN or an infinite duration.
CString FormatDuration(double seconds, bool wholeSeconds);

// Through the runtime's strftime in local calendar terms; "Invalid" unless
// after the Unix epoch.
CString FormatTime(const CVYKTime& time, const char* format);
// Through the locale layer (core/locale_info.h).
CString FormatDateLocale(const CVYKTime& time, DWORD flags);
CString FormatDateLocale(const CVYKTime& time, const char* picture);
CString FormatTimeLocale(const CVYKTime& time, DWORD flags);
CString FormatTimeLocale(const CVYKTime& time, const char* picture);
CString FormatDateTimeLocale(const CVYKTime& time, DWORD dateFlags, DWORD timeFlags);
CString LocaleTimeFormat(bool withoutSeconds);
CString LocaleShortDateFormat();

// Day-first ("05.03.2024", "5/3/24", "050324", "05032024") or year-first
// ("2024-03-05") dates at 00:00:00; a year-first text without a day gives the
// 1st of the month. Invalid for an empty text.
CVYKTime ParseDate(const std::string& text);
// "12:34:56.5", "1234", "123456.78" ... as a time of day (day 0); invalid
// for a field beyond 23:59:60.999.
CVYKTime ParseTimeOfDay(const std::string& text);
double ParseSecondsOfDay(const std::string& text);

// "%2d;%02d;%0*.*lf" and the hemisphere letter: 52.5 gives "52;30;00.00N";
// empty beyond kMaxAngleDegrees (core/angle_text.h) or for NaN.
std::string FormatDms(double degrees, int decimals, bool latitude);
double ParseDms(const std::string& text);
// A file-name wildcard against a whole text, ignoring the case of ASCII
// letters: "*" stands for any run of characters, "?" for one; every other
// character stands for itself. An empty pattern and "*.*" match everything.
// Linear in memory, at most text size times pattern size in time; never throws.
bool MatchWildcard(std::string_view text, std::string_view pattern);
