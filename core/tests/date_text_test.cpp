/*
 * Pins date and time texts in both directions: SYSTEMTIME values turned into display and ISO
 * texts, and ISO, clock, compact and dotted texts read back into fields. The display tests share a
 * fixture that resets the current locale before and after each one, because the format follows it
 * and one test installs a German one. Parsed SYSTEMTIME values pass through ExpectFields for a
 * field-by-field comparison.
 */
#include "core/date_text.h"

#include "core/locale_info.h"
#include "core/tests/system_time_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// wDayOfWeek is not compared here, so a test that cares about it needs its own check, as
// IsoText.Parse has.
void ExpectFields(const SYSTEMTIME& t, int year, int month, int day, int hour, int minute, int second, int ms)
{
    EXPECT_EQ(t.wYear, year);
    EXPECT_EQ(t.wMonth, month);
    EXPECT_EQ(t.wDay, day);
    EXPECT_EQ(t.wHour, hour);
    EXPECT_EQ(t.wMinute, minute);
    EXPECT_EQ(t.wSecond, second);
    EXPECT_EQ(t.wMilliseconds, ms);
}

// Display texts follow the locale layer; the tests pin its English-US defaults.
class DisplayText : public ::testing::Test {
protected:
    void SetUp() override { Vyk::ResetCurrentLocale(); }
    void TearDown() override { Vyk::ResetCurrentLocale(); }
};

TEST_F(DisplayText, DateThenTime)
{
    const SYSTEMTIME t = MakeSystemTime(2024, 3, 5, 10, 20, 30, 456);
    const SYSTEMTIME noDate = MakeSystemTime(0, 0, 0, 10, 20, 30);
    EXPECT_EQ(FormatDateTime(nullptr, true), CString("00:00:00"));
    EXPECT_EQ(FormatDateTime(&noDate, true), CString("00:00:00"));
    EXPECT_EQ(FormatDateTime(&t, true), CString("3/5/2024 10:20:30"));
    EXPECT_EQ(FormatDateTime(&t, false), CString("3/5/2024"));
    // The fraction is cut, not rounded: 456 ms gives .45 with two digits and .4 with one, where
    // rounding would give .46 and .5.
    EXPECT_EQ(FormatDateTimeMs(&t, 2, true), CString("3/5/2024 10:20:30.45"));
    EXPECT_EQ(FormatDateTimeMs(&t, 3, true), CString("3/5/2024 10:20:30.456"));
    EXPECT_EQ(FormatDateTimeMs(&t, 1, true), CString("3/5/2024 10:20:30.4"));
    EXPECT_EQ(FormatDateTimeMs(&t, 0, true), CString("3/5/2024 10:20:30"));
    // Seven fraction digits yield no time at all, yet the date and the separating space stay.
    EXPECT_EQ(FormatDateTimeMs(&t, 7, true), CString("3/5/2024 "));

    Vyk::LocaleInfo german;
    german.shortDate = "dd.MM.yyyy";
    Vyk::SetCurrentLocale(german);
    EXPECT_EQ(FormatDateTime(&t, true), CString("05.03.2024 10:20:30"));
}

TEST_F(DisplayText, TimeThenDate)
{
    const SYSTEMTIME t = MakeSystemTime(2024, 3, 5, 10, 20, 30, 456);
    const SYSTEMTIME midnight = MakeSystemTime(2024, 3, 5, 0, 0, 0, 500);
    EXPECT_EQ(FormatTimeDate(nullptr, true), CString("00:00:00"));
    // Midnight is judged by hour, minute and second alone: the 500 ms do not count, and the date
    // is left out although it was asked for.
    EXPECT_EQ(FormatTimeDate(&midnight, true), CString("00:00:00"));
    EXPECT_EQ(FormatTimeDateMs(&midnight, 3, true), CString("00:00:00"));
    EXPECT_EQ(FormatTimeDate(&t, true), CString("10:20:30 3/5/2024"));
    EXPECT_EQ(FormatTimeDate(&t, false), CString("10:20:30"));
    EXPECT_EQ(FormatTimeDateMs(&t, 1, true), CString("10:20:30.4 3/5/2024"));
    EXPECT_EQ(FormatTimeDateMs(&t, 9, true), CString(" 3/5/2024"));
}

TEST_F(DisplayText, NowTexts)
{
    // The current time is unknown, so only the shape is checked: hh:mm:ss has 8 characters, a
    // point and two digits make 11, and asking for 9 digits gives 12, the length with three.
    const CString plain = FormatNowTimeOfDay(true, 0);
    EXPECT_EQ(plain.GetLength(), 8);
    EXPECT_EQ(plain[2], ':');
    EXPECT_EQ(FormatNowTimeOfDay(true, 2).GetLength(), 11);
    EXPECT_EQ(FormatNowTimeOfDay(false, 9).GetLength(), 12);
    const CString date = FormatNowDate(true);
    EXPECT_EQ(date.Find(' '), -1);
    EXPECT_EQ(std::count(date.Str().begin(), date.Str().end(), '/'), 2);
}

TEST(IsoText, FullDateAndTimeParts)
{
    const SYSTEMTIME t = MakeSystemTime(2023, 12, 31, 23, 59, 59, 123);
    // The second argument picks the parts: 0 for both, 1 for the date, 2 for the time, and 3
    // yields an empty text. The zone, given in hours, follows only where a time is written.
    EXPECT_EQ(FormatIsoTime(t, 0, 1), CString("2023-12-31T23:59:59.123+01:00"));
    EXPECT_EQ(FormatIsoTime(t, 1, 1), CString("2023-12-31"));
    EXPECT_EQ(FormatIsoTime(MakeSystemTime(2023, 1, 1, 7, 8, 9, 10), 2, -5), CString("07:08:09.010-05:00"));
    EXPECT_EQ(FormatIsoTime(t, 0, 0), CString("2023-12-31T23:59:59.123+00:00"));
    EXPECT_EQ(FormatIsoTime(t, 3, 0), CString());

    const char* expected[] = {"20231231",        "2023-12-31",           "235959.123",
                              "23:59:59.123",    "20231231T235959.123",  "2023-12-31T23:59:59.123"};
    for (int style = 0; style < 6; ++style)
        EXPECT_EQ(FormatIsoTimeCompact(t, style), CString(expected[style])) << style;
    EXPECT_EQ(FormatIsoTimeCompact(t, 6), CString());
}

TEST(IsoText, Parse)
{
    SYSTEMTIME t = MakeSystemTime(1, 2, 3, 4, 5, 6, 7);
    t.wDayOfWeek = 3;
    double zone = 0;
    EXPECT_TRUE(ParseIsoTime("2023-12-31T23:59:59.5+01:30", t, &zone));
    // The digits after the point are read as a whole number of milliseconds, so .5 gives 5 here,
    // whereas ParseTimeOfDay turns .5 into 500.
    ExpectFields(t, 2023, 12, 31, 23, 59, 59, 5);
    EXPECT_DOUBLE_EQ(zone, 1.5);
    EXPECT_EQ(t.wDayOfWeek, 0);

    EXPECT_TRUE(ParseIsoTime("2024-03-05T01:02:03.250-05:00", t, &zone));
    ExpectFields(t, 2024, 3, 5, 1, 2, 3, 250);
    EXPECT_DOUBLE_EQ(zone, -5);

    // Odd start values show which fields a partial text leaves alone: a date keeps 4:05:06.007, a
    // time keeps the date.
    t = MakeSystemTime(1, 2, 3, 4, 5, 6, 7);
    EXPECT_TRUE(ParseIsoTime("2023-12-31", t, nullptr));
    ExpectFields(t, 2023, 12, 31, 4, 5, 6, 7);

    t = MakeSystemTime(1, 2, 3, 4, 5, 6, 7);
    EXPECT_TRUE(ParseIsoTime("23:59:59.123", t, nullptr));
    ExpectFields(t, 1, 2, 3, 23, 59, 59, 123);

    t = MakeSystemTime(1, 2, 3, 4, 5, 6, 7);
    // With a space instead of the T the call succeeds but takes only the date; the time fields
    // keep their old values.
    EXPECT_TRUE(ParseIsoTime("2023-12-31 23:59:59", t, &zone));
    ExpectFields(t, 2023, 12, 31, 4, 5, 6, 7);

    EXPECT_FALSE(ParseIsoTime("2023-1-31T23:59:59", t, nullptr));
    EXPECT_FALSE(ParseIsoTime("12:00", t, nullptr));
    EXPECT_FALSE(ParseIsoTime("abcdefghijkl", t, nullptr));
    EXPECT_FALSE(ParseIsoTime(nullptr, t, nullptr));
}

TEST(ClockText, HoursMinutesSecondsFraction)
{
    // A one-digit minute is not read, so "7:5" gives 7:00, and a fraction behind the hour still
    // lands in ms, as "12.5:30" shows.
    const struct {
        const char* text;
        bool ok;
        int h, m, s, ms;
    } cases[] = {
        {"12:30", true, 12, 30, 0, 0},         {"12:30:45.25", true, 12, 30, 45, 25},
        {":30", false, 0, 0, 0, 0},            {"1230", false, 0, 0, 0, 0},
        {"7:5", true, 7, 0, 0, 0},             {"12.5:30", true, 12, 30, 0, 5},
    };
    for (const auto& c : cases) {
        // Starting from -1 proves that a failing call also sets each output, to 0.
        int h = -1, m = -1, s = -1, ms = -1;
        EXPECT_EQ(ParseClockText(c.text, h, m, s, ms), c.ok) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
        EXPECT_EQ(m, c.m) << c.text;
        EXPECT_EQ(s, c.s) << c.text;
        EXPECT_EQ(ms, c.ms) << c.text;
    }
}

TEST(DateParsing, ThreeOrders)
{
    ExpectFields(ParseDateYmd("2024-03-05"), 2024, 3, 5, 0, 0, 0, 0);
    ExpectFields(ParseDateYmd("240305"), 2024, 3, 5, 0, 0, 0, 0);
    ExpectFields(ParseDateYmd("20240305"), 2024, 3, 5, 0, 0, 0, 0);
    ExpectFields(ParseDateYmd("2024"), 2000, 0, 0, 0, 0, 0, 0);
    ExpectFields(ParseDateYmd("2024-03"), 2024, 3, 0, 0, 0, 0, 0);
    ExpectFields(ParseDateDmy("05.03.24"), 2024, 3, 5, 0, 0, 0, 0);
    ExpectFields(ParseDateDmy("05032024"), 2024, 3, 5, 0, 0, 0, 0);
    ExpectFields(ParseDateMdy("03/05/2024"), 2024, 3, 5, 0, 0, 0, 0);
    ExpectFields(ParseDateMdy("030524"), 2024, 3, 5, 0, 0, 0, 0);
    ExpectFields(ParseDateYmd("no digits"), 0, 0, 0, 0, 0, 0, 0);
    ExpectFields(ParseDateYmd(nullptr), 0, 0, 0, 0, 0, 0, 0);
    ExpectFields(ParseDateYmd("2024-13-75"), 2024, 13, 75, 0, 0, 0, 0); // not range-checked
}

TEST(TimeParsing, DelimitedAndCompact)
{
    // Without a colon the digits are split in pairs from the right, so "930" is 9:30 and "93045"
    // is 9:30:45. "12.30" is the case to watch: its 12 becomes 1:02 and the .30 adds nothing.
    const struct {
        const char* text;
        int h, m, s, ms;
    } cases[] = {
        {"12:30:45.5", 12, 30, 45, 500}, {"1230", 12, 30, 0, 0},      {"123045.25", 12, 30, 45, 250},
        {"930", 9, 30, 0, 0},            {"12.30", 1, 2, 0, 0},       {"93045", 9, 30, 45, 0},
        {"123045", 12, 30, 45, 0},       {"12:30", 12, 30, 0, 0},     {"", 0, 0, 0, 0},
        {"abc", 0, 0, 0, 0},             {"t=08:15:00", 8, 15, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectFields(ParseTimeOfDay(c.text), 0, 0, 0, c.h, c.m, c.s, c.ms);
    }
    ExpectFields(ParseTimeOfDay(static_cast<const char*>(nullptr)), 0, 0, 0, 0, 0, 0, 0);
    // Fields beyond a clock's are refused, never wrapped into the 16-bit fields.
    for (const char* text : {"12:30:1e30", "12:30:65536", "99:00:00", "12:75"}) {
        SCOPED_TRACE(text);
        // One field out of range empties the entire result: 65536 would be 0 in 16 bits and pass
        // for 12:30:00.
        ExpectFields(ParseTimeOfDay(text), 0, 0, 0, 0, 0, 0, 0);
    }
    EXPECT_DOUBLE_EQ(ParseSecondsOfDay(static_cast<const char*>("12:34:56.5")), 45296.5);
    EXPECT_DOUBLE_EQ(ParseSecondsOfDay(static_cast<const char*>("1234")), 45240);
}

TEST(DottedDate, ThreeOrFourFields)
{
    ExpectFields(ParseDottedDate("2024.3.5"), 2024, 3, 5, 0, 0, 0, 0);
    ExpectFields(ParseDottedDate("2024.3.5.17"), 2024, 3, 5, 0, 0, 17, 0);
    // Two fields are too few and give all zeros, while an empty middle field still counts, as 0.
    ExpectFields(ParseDottedDate("2024.3"), 0, 0, 0, 0, 0, 0, 0);
    ExpectFields(ParseDottedDate("2024..5"), 2024, 0, 5, 0, 0, 0, 0);
}

TEST(DateRecords, Validity)
{
    // Years start at 1980, and the day is not matched to its month: 31 February passes, day 0 does
    // not.
    EXPECT_FALSE(IsValidDate({1979, 12, 31}));
    EXPECT_TRUE(IsValidDate({2024, 2, 31}));
    EXPECT_TRUE(IsValidDate({1980, 1, 1}));
    EXPECT_FALSE(IsValidDate({2024, 13, 1}));
    EXPECT_FALSE(IsValidDate({2024, 1, 0}));
}

} // namespace
