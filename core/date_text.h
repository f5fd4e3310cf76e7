#pragma once
// Dates and times of day (SYSTEMTIME) as display and ISO 8601 texts, and back.
// Display texts use the system locale's short date and its "HH:mm:ss" time.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <cstdint>

// Null or a zero date gives "00:00:00".
CString FormatDateTime(const SYSTEMTIME* time, bool withTime);
// decimals 0 to 3; another value leaves the time out (the text then ends in the space).
CString FormatDateTimeMs(const SYSTEMTIME* time, int decimals, bool withTime);
// Null or midnight (milliseconds ignored) gives "00:00:00", never a date.
CString FormatTimeDate(const SYSTEMTIME* time, bool withDate);
CString FormatTimeDateMs(const SYSTEMTIME* time, int decimals, bool withDate);
CString FormatNowTimeOfDay(bool utc, int decimals);
CString FormatNowDate(bool utc);

// part 0 date and time, 1 date, 2 time; the zone is written as "+hh:00".
CString FormatIsoTime(const SYSTEMTIME& time, int part, int zoneHours);
// style 0 to 5: basic or extended date, time, or both, without a zone.
CString FormatIsoTimeCompact(const SYSTEMTIME& time, int style);
// Reads the date and/or time of an ISO 8601 text into time (fields it lacks
// are kept) and the zone in hours; the fraction is read as a whole number of
// milliseconds (".5" gives 5).
bool ParseIsoTime(const char* text, SYSTEMTIME& time, double* zoneHours);

// "h:mm[:ss[.fff]]"; false unless a colon stands after the first character.
bool ParseClockText(const char* text, int& hours, int& minutes, int& seconds, int& milliseconds);
// Dates in three field orders, delimited or compact (6 or 8 digits); years
// below 100 are taken as 20xx. Only year, month and day are set.
SYSTEMTIME ParseDateYmd(const char* text);
SYSTEMTIME ParseDateDmy(const char* text);
SYSTEMTIME ParseDateMdy(const char* text);
// A time of day, delimited or compact; only hour, minute, second and
// milliseconds are set. A field beyond 23:59:60.999 gives all fields zero.
SYSTEMTIME ParseTimeOfDay(const char* text);
double ParseSecondsOfDay(const char* text);
// "year.month.day[.fourth]"; the fourth field goes into the seconds.
SYSTEMTIME ParseDottedDate(const char* text);

struct sDateRecord {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
};
// Day 1-31, month 1-12, year 1980 or later; the day is not checked against the month.
bool IsValidDate(const sDateRecord& date);
