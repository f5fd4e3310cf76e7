#pragma once
// Text forms of times (CString family; the std::string members are on
// CVYKTime), the parsing of dates and times of day, angles as
// degrees;minutes;seconds and file-name wildcards as regular expressions.
#include "core/locale_info.h"
#include "core/vyk_time.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <string>

// Fixed formats; "Invalid" for an invalid time (a SYSTEMTIME with year 0).
CString FormatTimeOfDay(const CVYKTime& time, int decimals = 3, char separator = ':');
CString FormatTimeOfDay(const SYSTEMTIME& time, int decimals = 3, char separator = ':');
CString FormatMjd(const CVYKTime& time, int decimals = 3);
CString FormatMjd(const SYSTEMTIME& time, int decimals = 3);
CString FormatDateTime(const CVYKTime& time, int decimals = 3, char separator = ':');
CString FormatDateTime(const SYSTEMTIME& time, int decimals = 3, char separator = ':');
CString FormatCompact(const CVYKTime& time, bool withDate, bool withTime);
// Never "Invalid"; the seconds are formatted, not carried (59.96 gives 00:00:60.0).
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
// "12:34:56.5", "1234", "123456.78" ... as a time of day (day 0).
CVYKTime ParseTimeOfDay(const std::string& text);
double ParseSecondsOfDay(const std::string& text);

// "%2d;%02d;%0*.*lf" and the hemisphere letter: 52.5 gives "52;30;00.00N".
std::string FormatDms(double degrees, int decimals, bool latitude);
double ParseDms(const std::string& text);
// Unanchored: "*.txt" gives ".*\.txt".
std::string WildcardToRegex(const std::string& pattern);
