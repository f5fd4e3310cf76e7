#pragma once
// Conversions between CVYKTime and the system's time structures, local time
// (through the C library's TZ rules), and GPS time with an offset.
#include "core/vyk_time.h"
#include "platform/win/win_types.h"

#include <cstdint>

// GPS time = time + offset (seconds) throughout.

TimeRecord TimeFromSystemTime(const SYSTEMTIME& time);
SYSTEMTIME TimeToSystemTime(const CVYKTime& time);
CVYKTime CurrentUtcTime();
CVYKTime CurrentLocalTime();
TimeRecord TimeFromTime64(std::int64_t unixTime);
void SystemTimeDifference(SYSTEMTIME& result, const SYSTEMTIME& a, const SYSTEMTIME& b);

// A monotonic counter and its ticks per second, for ElapsedSeconds.
std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();
// Seconds between two counter readings, to 10 microseconds.
double ElapsedSeconds(std::int64_t start, std::int64_t end);

bool UtcToLocalSystemTime(SYSTEMTIME& result, const SYSTEMTIME& utc);
bool LocalToUtcSystemTime(SYSTEMTIME& result, const SYSTEMTIME& local);
CVYKTime UtcToLocal(const CVYKTime& utc);
CVYKTime LocalToUtc(const CVYKTime& local);
double UtcOffsetHours();

TimeRecord GpsToTimeRecord(const GpsTimeRecord& gps, double offset);
GpsTimeRecord TimeToGps(const CVYKTime& time, double offset);
GpsTimeRecord SystemTimeToGps(const SYSTEMTIME& time, double offset);

void ResolveDayNear(SYSTEMTIME& time, const SYSTEMTIME& reference);
void TimeFromSecondsOfWeek(CVYKTime& result, const SYSTEMTIME& referenceUtc,
                           double secondsOfWeek, bool applyOffset, double offset);
void ResolveSecondsOfMinuteNear(CVYKTime& time, const CVYKTime& reference);

CVYKTime MidpointTime(const CVYKTime& a, const CVYKTime& b);
double AbsTimeDifference(const CVYKTime& a, const CVYKTime& b);
bool IsAfterUnixEpoch(const CVYKTime& time);
int DayOfYear(const SYSTEMTIME& time);
int DayOfYear(const CVYKTime& time);
int DaysInYear(const CVYKTime& time);
int DaysInMonth(const CVYKTime& time);
bool IsLeapYear(const CVYKTime& time);
double CurrentDecimalYearAtNoon();
double CurrentDecimalYearAtNoon(SYSTEMTIME& noonSystemTime, CVYKTime& noonTime);
void GetDateTime(const CVYKTime& time, int& year, int& month, int& day, int& weekday, int& hour,
                 int& minute, double& second);
