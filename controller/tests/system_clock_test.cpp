// Which server times may reach the clock. The real setter is never called
// in tests: a fault in it must not set the machine's clock.
#include "controller/system_clock.h"

#include <gtest/gtest.h>


namespace system_clock_test {

SYSTEMTIME Time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    time.wMilliseconds = static_cast<WORD>(ms);
    return time;
}

TEST(SystemClockTest, CalendarRanges)
{
    struct Case
    {
        SYSTEMTIME time;
        bool valid;
    };
    const Case cases[] = {
        {Time(2024, 3, 5, 14, 7, 9, 250), true},
        {Time(2024, 2, 29), true},  // leap year
        {Time(2023, 2, 29), false}, // not one
        {Time(1900, 2, 29), false}, // century rule
        {Time(2000, 2, 29), true},
        {Time(2024, 4, 31), false},
        {Time(2024, 0, 1), false},
        {Time(2024, 13, 1), false},
        {Time(2024, 1, 0), false},
        {Time(2024, 1, 1, 24), false},
        {Time(2024, 1, 1, 0, 60), false},
        {Time(2024, 1, 1, 0, 0, 60), false},
        {Time(2024, 1, 1, 0, 0, 0, 1000), false},
        {Time(1600, 12, 31), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay << " "
                                        << c.time.wHour << ":" << c.time.wMinute << ":" << c.time.wSecond << "."
                                        << c.time.wMilliseconds);
        EXPECT_EQ(IsValidSystemTime(c.time), c.valid);
    }
}

} // namespace system_clock_test
