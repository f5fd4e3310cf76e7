/*
 * Takes one SYSTEMTIME to std::tm and back, checking the year and month bases, the undecided
 * daylight-saving flag and the milliseconds, which std::tm cannot hold.
 */
#include "platform/win/system_time.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SystemTime, FieldsCrossBothWays)
{
    const SYSTEMTIME st{2024, 2, 4, 29, 23, 59, 58, 999};
    std::tm tm = TmFromSystemTime(st);
    EXPECT_EQ(tm.tm_year, 124);
    EXPECT_EQ(tm.tm_mon, 1);
    EXPECT_EQ(tm.tm_isdst, -1);
    // The byte comparison below covers the weekday too, so it must equal the 4 in st.
    tm.tm_wday = 4;

    const SYSTEMTIME back = SystemTimeFromTm(tm, 999);
    EXPECT_EQ(std::memcmp(&back, &st, sizeof st), 0);
    EXPECT_EQ(SystemTimeFromTm(tm).wMilliseconds, 0);
}
