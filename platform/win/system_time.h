#pragma once
// SYSTEMTIME and the C library's broken-down time carry the same calendar
// fields; these move them across in one place.
#include "platform/win/win_types.h"

#include <ctime>

SYSTEMTIME SystemTimeFromTm(const std::tm& tm, int milliseconds = 0);

// The date and time of a SYSTEMTIME, with the daylight-saving state left for
// mktime to find; weekday and day of year are not set.
std::tm TmFromSystemTime(const SYSTEMTIME& time);
