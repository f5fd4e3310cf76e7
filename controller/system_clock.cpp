/*
 * Turns a checked calendar time into seconds since 1970 to set the system clock, answering 0 or an
 * errno value, and supplies the link's "now".
 */
#include "controller/system_clock.h"

#include "core/time_conversions.h"

#include <cerrno>
#include <cmath>
#include <ctime>

bool IsValidSystemTime(const SYSTEMTIME& time)
{
    if (time.wYear < 1601 || time.wYear > 30827 || time.wMonth < 1 || time.wMonth > 12 || time.wDay < 1)
        return false;
    if (time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999)
        return false;
    static constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int days = kDaysInMonth[time.wMonth - 1];
    // 29 February passes in 2024 but not in 2023.
    if (time.wMonth == 2 && IsLeapYear(time.wYear))
        days = 29;
    return time.wDay <= days;
}

int CRealtimeClockSetter::SetSystemTime(const SYSTEMTIME& time)
{
    if (!IsValidSystemTime(time))
        return EINVAL;
    const CVYKTime vyk(TimeFromSystemTime(time));
    if (!vyk.IsValid() || !vyk.IsInRange())
        return EINVAL;
    const double unixSeconds = (vyk - CVYKTime(1970, 1, 1, 0, 0, 0.0));
    timespec value{};
    // floor, not truncation, keeps the nanoseconds from going negative before 1970: -0.25 gives
    // second -1 and 750000000 ns.
    const double whole = std::floor(unixSeconds);
    value.tv_sec = static_cast<time_t>(whole);
    value.tv_nsec = static_cast<long>(std::lround((unixSeconds - whole) * 1e9));
    // Rounding can reach a full second, which clock_settime refuses, so 1000000000 ns is carried
    // into tv_sec.
    if (value.tv_nsec >= 1000000000L) {
        value.tv_sec += 1;
        value.tv_nsec -= 1000000000L;
    }
    if (::clock_settime(CLOCK_REALTIME, &value) != 0)
        return errno;
    return 0;
}

LinkClock DefaultLinkClock()
{
    return [] { return CurrentUtcTime(); };
}
