/*
 * Checks calendar times, time spans and their archive form. Tests that depend on local time run in
 * a fixture that fixes the process's zone, so the expected UTC seconds hold on machines in other
 * zones. The span and archive tests work with plain seconds and need no zone.
 */
#include "platform/mfc/ctime.h"

#include "platform/mfc/carchive.h"
#include "platform/mfc/tests/archive_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace
{
// Runs each test in a fixed zone (central Europe, as a POSIX rule, so no
// zone database is needed) and restores the process's zone afterwards.
class CTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The text is copied, since setenv may overwrite what getenv returned. If the variable was
        // not set, saved stays empty and TearDown removes the variable again.
        if (const char* tz = std::getenv("TZ"))
            saved = tz;
        // POSIX counts offsets west of Greenwich, so CET-1 means UTC+1. Summer time runs from the
        // last Sunday in March to the last Sunday in October.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override
    {
        if (saved)
            setenv("TZ", saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> saved;
};

TEST_F(CTimeTest, LocalConstructionAndFields)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
        std::int64_t utc;
        int dayOfWeek;
    };
    // Days of the week count from 1 for Sunday, so Monday is 2 and the Thursday of 1970-01-01 is
    // 5. That case starts at 01:00, which is second 0 in UTC.
    const Case cases[] = {
        {2024, 7, 1, 12, 0, 0, 1719828000, 2},   // summer time, UTC+2, a Monday
        {2024, 1, 15, 9, 30, 5, 1705307405, 2},  // winter time, UTC+1
        {1970, 1, 1, 1, 0, 0, 0, 5},
    };
    for (const Case& c : cases)
    {
        const CTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(t.GetTime(), c.utc) << c.y << "-" << c.mo;
        EXPECT_EQ(t.GetYear(), c.y);
        EXPECT_EQ(t.GetMonth(), c.mo);
        EXPECT_EQ(t.GetDay(), c.d);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetMinute(), c.mi);
        EXPECT_EQ(t.GetSecond(), c.s);
        EXPECT_EQ(t.GetDayOfWeek(), c.dayOfWeek);
    }
}

TEST_F(CTimeTest, SystemTimeAndFileTime)
{
    // The day-of-week field is 0 although the date is a Monday; the conversion goes by the date,
    // and the 500 milliseconds are dropped.
    const SYSTEMTIME st = {2024, 7, 0, 1, 12, 0, 0, 500};
    const CTime t(st);
    EXPECT_EQ(t.GetTime(), 1719828000);
    SYSTEMTIME back{};
    ASSERT_TRUE(t.GetAsSystemTime(back));
    // This structure counts from 0 for Sunday, one less than GetDayOfWeek gives.
    EXPECT_EQ(back.wDayOfWeek, 1);  // Monday
    EXPECT_EQ(back.wHour, 12);
    EXPECT_EQ(back.wMilliseconds, 0);

    // 2024-07-01 10:00:00.5 UTC in 100 ns steps since 1601
    const std::uint64_t ticks = (1719828000ull + 11644473600ull) * 10000000ull + 5000000ull;
    // The low 32 bits come first. The extra half second is cut off and not rounded up.
    const FILETIME ft = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_EQ(CTime(ft).GetTime(), 1719828000);
}

TEST_F(CTimeTest, InvalidFieldsThrow)
{
    // The plus sign turns each lambda into a function pointer, which gives the list one element
    // type. The bad fields are month 13, day 0 and hour 24.
    for (auto make : {+[] { CTime(2024, 13, 1, 0, 0, 0); }, +[] { CTime(2024, 1, 0, 0, 0, 0); },
                      +[] { CTime(2024, 1, 1, 24, 0, 0); }})
    {
        bool thrown = false;
        try
        {
            make();
        }
        catch (CInvalidArgException* e)
        {
            e->Delete();
            thrown = true;
        }
        EXPECT_TRUE(thrown);
    }
}

TEST_F(CTimeTest, Format)
{
    const CTime t(1719828000);  // 2024-07-01 12:00:00 local, 10:00 UTC
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "2024-07-01 12:00:00");
    // The # flag drops the leading zeros of day and month.
    EXPECT_EQ(t.Format("%#d.%#m.%y"), "1.7.24");
    EXPECT_EQ(t.FormatGmt("%H:%M"), "10:00");
    EXPECT_EQ(t.Format(""), "");
}

TEST_F(CTimeTest, CurrentTimeIsNow)
{
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // The two clock readings are taken one after the other, so a small difference is allowed.
    EXPECT_NEAR(static_cast<double>(CTime::GetCurrentTime().GetTime()), static_cast<double>(now), 2.0);
}

TEST(CTimeSpan, PartsArithmeticAndFormat)
{
    const CTimeSpan span(1, 2, 3, 4);
    // 86400 + 7200 + 180 + 4 = 93784. GetHours gives what is left after whole days, and
    // GetTotalHours counts the day as 24 more.
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetTotalHours(), 26);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_EQ(span.Format("%D days %H:%M:%S %%"), "1 days 02:03:04 %");

    const CTime a(1000);
    const CTime b = a + CTimeSpan(0, 0, 1, 0);
    EXPECT_EQ(b.GetTime(), 1060);
    EXPECT_EQ((b - a).GetTotalSeconds(), 60);
    EXPECT_LT(a, b);
}

TEST(CTimeArchive, SignedSixtyFourBitSeconds)
{
    const archive_test::Bytes bytes = archive_test::Store([](CArchive& ar) {
        ar << CTime(0x0102030405060708) << CTime(-1) << CTimeSpan(300);
    });
    // Each value takes eight bytes, low byte first: -1 is eight FF bytes, and 300 is 12C hex,
    // stored as 2C 01 and six zeros.
    EXPECT_EQ(bytes, (archive_test::Bytes{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0, 0, 0, 0, 0, 0}));
    archive_test::Loader in(bytes);
    CTime t1, t2;
    CTimeSpan s;
    // The stream carries no type marks, so the values must be read in the order they were written.
    in.ar >> t1 >> t2 >> s;
    EXPECT_EQ(t1.GetTime(), 0x0102030405060708);
    EXPECT_EQ(t2.GetTime(), -1);
    EXPECT_EQ(s.GetTotalSeconds(), 300);
}
} // namespace
