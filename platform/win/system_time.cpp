/*
 * Copies calendar fields between the two structures, shifting the year and month, which std::tm
 * counts from 1900 and from zero: 2024 and March are 124 and 2 there.
 */
#include "platform/win/system_time.h"

SYSTEMTIME SystemTimeFromTm(const std::tm& tm, int milliseconds)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = static_cast<WORD>(milliseconds);
    return st;
}

std::tm TmFromSystemTime(const SYSTEMTIME& time)
{
    // Zeroes the fields not assigned below; the milliseconds have no place in std::tm and are
    // dropped.
    std::tm tm{};
    tm.tm_year = time.wYear - 1900;
    tm.tm_mon = time.wMonth - 1;
    tm.tm_mday = time.wDay;
    tm.tm_hour = time.wHour;
    tm.tm_min = time.wMinute;
    tm.tm_sec = time.wSecond;
    tm.tm_isdst = -1;
    return tm;
}
