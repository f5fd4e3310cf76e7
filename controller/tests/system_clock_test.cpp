// Which server times may reach the clock. The real setter is never called
// in tests: a fault in it must not set the machine's clock.
#include "controller/system_clock.h"
#include "core/tests/system_time_values.h"

#include <gtest/gtest.h>


namespace system_clock_test {

TEST(SystemClockTest, CalendarRanges)
{
    struct Case
    {
        SYSTEMTIME time;
        bool valid;
    };
    const Case cases[] = {
        {MakeSystemTime(2024, 3, 5, 14, 7, 9, 250), true},
        {MakeSystemTime(2024, 2, 29), true},  // leap year
        {MakeSystemTime(2023, 2, 29), false}, // not one
        {MakeSystemTime(1900, 2, 29), false}, // century rule
        {MakeSystemTime(2000, 2, 29), true},
        {MakeSystemTime(2024, 4, 31), false},
        {MakeSystemTime(2024, 0, 1), false},
        {MakeSystemTime(2024, 13, 1), false},
        {MakeSystemTime(2024, 1, 0), false},
        {MakeSystemTime(2024, 1, 1, 24), false},
        {MakeSystemTime(2024, 1, 1, 0, 60), false},
        {MakeSystemTime(2024, 1, 1, 0, 0, 60), false},
        {MakeSystemTime(2024, 1, 1, 0, 0, 0, 1000), false},
        {MakeSystemTime(1600, 12, 31), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay << " "
                                        << c.time.wHour << ":" << c.time.wMinute << ":" << c.time.wSecond << "."
                                        << c.time.wMilliseconds);
        EXPECT_EQ(IsValidSystemTime(c.time), c.valid);
    }
}

} // namespace system_clock_test
