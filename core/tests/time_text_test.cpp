/*
 * Covers printing times, durations and angles as text and reading them back. Nearly every group is
 * a table of inputs with expected strings, run through one loop that names the failing row. An
 * invalid time usually prints as "Invalid", but some functions give an empty text or the epoch
 * instead, and the tables record which. Locale cases share a process-wide current locale that
 * their fixture resets, and the strftime case fixes the time zone.
 */
#include "core/time_text.h"

#include "core/tests/tz_guard.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

CVYKTime TextAt(std::int32_t day, double seconds)
{
    return CVYKTime(TimeRecord{day, 0, seconds});
}

// Copies the text into a std::string, so comparisons with literals work and failures print
// readably.
std::string S(const CString& text)
{
    return std::string(text.View());
}

const CVYKTime kSample = TextAt(60374, 45296.789); // 2024-03-05 12:34:56.789, a Tuesday

} // namespace

TEST(TimeText, TimeOfDay)
{
    struct Case
    {
        CVYKTime time;
        int decimals;
        char separator;
        const char* text;
    };
    // Fewer than three decimals cut the milliseconds, so .789 becomes .78 and .7, while 86399.9996
    // at three decimals is rounded and wraps to 00:00:00.000. Six decimals show the finer value. A
    // zero separator leaves out the colons but not the decimal point.
    const Case cases[] = {
        {kSample, 3, ':', "12:34:56.789"},
        {kSample, 2, ':', "12:34:56.78"},
        {kSample, 1, ':', "12:34:56.7"},
        {kSample, 0, ':', "12:34:56"},
        {kSample, 6, ':', "12:34:56.789000"},
        {kSample, 4, ':', "12:34:56.7890"},
        {kSample, 3, '\0', "123456.789"},
        {kSample, 3, '.', "12.34.56.789"},
        {TextAt(0, 86399.9996), 3, ':', "00:00:00.000"},
        {TextAt(0, 86399.9996), 6, ':', "23:59:59.999600"},
        {CVYKTime(), 3, ':', "Invalid"},
    };
    for (const auto& c : cases) {
        // The member and the free function must agree on each row.
        EXPECT_EQ(c.time.FormatTimeOfDay(c.decimals, c.separator), c.text) << c.text;
        EXPECT_EQ(S(FormatTimeOfDay(c.time, c.decimals, c.separator)), c.text);
    }

    // The third field of SYSTEMTIME is the weekday, not the day: this is Tuesday, March 5.
    SYSTEMTIME st{2024, 3, 2, 5, 12, 34, 56, 789};
    EXPECT_EQ(S(FormatTimeOfDay(st, 5, ':')), "12:34:56.78900");
    EXPECT_EQ(S(FormatDateTime(st, 1, ':')), "2024-03-05 12:34:56.7");
    EXPECT_EQ(S(FormatMjd(st, 3)), "60374 45296.789");
    EXPECT_EQ(S(FormatTimeOfDay(SYSTEMTIME{}, 3, ':')), "Invalid");
}

TEST(TimeText, FixedFormats)
{
    EXPECT_EQ(TextAt(51544, 43200.5).FormatMjd(3), "51544 43200.500");
    // Here the seconds are rounded, not cut as in the time of day, and both numbers are filled
    // with zeros to five digits.
    EXPECT_EQ(TextAt(5, 1.5).FormatMjd(0), "00005 00002");
    EXPECT_EQ(kSample.FormatDateTime(3, ':'), "2024-03-05 12:34:56.789");
    EXPECT_EQ(S(FormatCompact(kSample, true, true)), "20240305123456");
    EXPECT_EQ(S(FormatCompact(kSample, true, false)), "20240305");
    EXPECT_EQ(S(FormatCompact(kSample, false, true)), "123456");
    // Asking for neither the date nor the time gives "Invalid", even though the time itself is
    // valid.
    EXPECT_EQ(S(FormatCompact(kSample, false, false)), "Invalid");
    EXPECT_EQ(S(FormatMjd(CVYKTime(), 3)), "Invalid");
}

TEST(TimeText, Durations)
{
    struct Case
    {
        double seconds;
        bool whole;
        const char* text;
    };
    // 93784.5 s is one day of 86400 plus 7384.5 s, which is 2 h, 3 min and 4.5 s. With whole
    // seconds, 59.96 is rounded before it is split, so the minute carries. NaN and infinity have
    // no duration text.
    const Case cases[] = {
        {93784.5, false, "1 d 02:03:04.5"},
        {-5.0, true, "-00:00:05"},
        {59.96, false, "00:00:60.0"}, // formatted, not carried
        {59.96, true, "00:01:00"},
        {0.0, false, "00:00:00.0"},
        {3600.0, true, "01:00:00"},
        // Any finite duration prints its days without an integer cast.
        {-2e9, true, "-23148 d 03:33:20"},
        {8.64e13, true, "1000000000 d 00:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), true, ""},
        {-std::numeric_limits<double>::infinity(), false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(FormatDuration(c.seconds, c.whole)), c.text) << c.seconds;
    // 1e300 s is about 1.16e295 days, a number of 296 digits, followed by the 11 characters of " d
    // 00:00:00".
    EXPECT_GT(FormatDuration(1e300, true).GetLength(), 300);
}

TEST(TimeText, DateLibraryForms)
{
    const CVYKTime t = TextAt(60374, 45296.25);
    EXPECT_EQ(t.ToSimpleString(), "2024-Mar-05 12:34:56.250000");
    EXPECT_EQ(t.ToTimeOfDayString(), "12:34:56.250000");
    EXPECT_EQ(t.ToIsoString(), "20240305T123456.250000");
    // A whole second prints without any fraction, where the forms above show six digits.
    EXPECT_EQ(TextAt(60374, 45296.0).ToIsoExtendedString(), "2024-03-05T12:34:56");
    EXPECT_EQ(t.Format("%d/%m/%Y %H:%M"), "05/03/2024 12:34");
    // These forms print an invalid time as the epoch, so check validity before calling them.
    EXPECT_EQ(CVYKTime().ToSimpleString(), "1970-Jan-01 00:00:00");
}

TEST(TimeText, StrftimeForm)
{
    // This form works in local time, so the zone has to be fixed for the expected hour.
    TzGuard zone("UTC0");
    EXPECT_EQ(S(FormatTime(kSample, "%Y-%m-%d %H:%M:%S %a")), "2024-03-05 12:34:56 Tue");
    // The epoch itself counts as invalid here, although the day and seconds are valid.
    EXPECT_EQ(S(FormatTime(TextAt(40587, 0.0), "%Y")), "Invalid");
    EXPECT_EQ(S(FormatTime(CVYKTime(), "%Y")), "Invalid");
    // A result of 200 characters comes back empty, not cut short.
    EXPECT_EQ(S(FormatTime(kSample, std::string(200, 'x').c_str())), "");
}

class LocaleText : public ::testing::Test
{
protected:
    // The locale is shared by the whole process; resetting it in the destructor also covers a test
    // that stops at a failed assertion.
    ~LocaleText() override { Vyk::ResetCurrentLocale(); }
};

TEST_F(LocaleText, EnglishUsDefaults)
{
    // 3723 s is 01:02:03, which shows whether single-digit hours get a leading zero.
    const CVYKTime early = TextAt(60374, 3723.0);
    struct Case
    {
        CString text;
        const char* expected;
    };
    // In a picture, quoted text is literal and a doubled quote prints one quote, so ''g'' gives
    // the era between quotes. The flags are written as DWORD{0} because a bare 0 could also be
    // taken for a null picture pointer. Forcing 24 hours does not add a leading zero to the hour.
    const Case cases[] = {
        {FormatDateLocale(kSample, DATE_SHORTDATE), "3/5/2024"},
        {FormatDateLocale(kSample, DATE_LONGDATE), "Tuesday, March 5, 2024"},
        {FormatDateLocale(kSample, "ddd dd'.'MMM yy ''g''"), "Tue 05.Mar 24 'A.D.'"},
        {FormatTimeLocale(kSample, DWORD{0}), "12:34:56 PM"},
        {FormatTimeLocale(early, DWORD{0}), "1:02:03 AM"},
        {FormatTimeLocale(early, TIME_NOSECONDS), "1:02 AM"},
        {FormatTimeLocale(early, TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT), "1:02:03"},
        {FormatTimeLocale(early, "HH:mm:ss"), "01:02:03"},
        {FormatDateTimeLocale(kSample, DATE_SHORTDATE, TIME_NOSECONDS), "3/5/2024 12:34 PM"},
        {FormatDateTimeLocale(CVYKTime(), 0, 0), "Invalid"},
        {FormatDateLocale(CVYKTime(), DATE_SHORTDATE), "Invalid"},
        // A valid time at day 0 is rejected as the all-zero structure.
        {FormatDateLocale(TextAt(0, 10.0), DATE_SHORTDATE), ""},
        {FormatTimeLocale(TextAt(0, 10.0), DWORD{0}), ""},
        {LocaleTimeFormat(false), "h:mm:ss tt"},
        {LocaleTimeFormat(true), "h:mm tt"},
        {LocaleShortDateFormat(), "M/d/yyyy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(c.text), c.expected);
}

TEST_F(LocaleText, SetLocaleChangesPictures)
{
    Vyk::LocaleInfo german;
    german.shortDate = "dd.MM.yyyy";
    german.timeFormat = "HH.mm";
    german.timeSeparator = ".";
    Vyk::SetCurrentLocale(german);
    EXPECT_EQ(S(FormatDateTimeLocale(kSample, DATE_SHORTDATE, 0)), "05.03.2024 12.34");
    // For this picture, which has no seconds, the request without seconds returns an empty text.
    EXPECT_EQ(S(LocaleTimeFormat(true)), "");
}

TEST(TimeText, ParseDate)
{
    struct Case
    {
        const char* text;
        int year, month, day;
    };
    // The day comes first unless the text starts with a four-digit year. Two-digit years fall in
    // this century here, leading text is skipped and a missing day becomes 1. February 30 is not
    // refused but runs on: 2024 has 29 days in February, so it becomes March 1.
    const Case cases[] = {
        {"05.03.2024", 2024, 3, 5}, {"2024-03-05", 2024, 3, 5}, {"050324", 2024, 3, 5},
        {"5/3/24", 2024, 3, 5},     {"05032024", 2024, 3, 5},   {"x 1999/12/31", 1999, 12, 31},
        {"2024-03", 2024, 3, 1},    {"2024-02-30", 2024, 3, 1},
    };
    for (const auto& c : cases) {
        const CVYKTime t = ParseDate(c.text);
        EXPECT_EQ(t.GetDay(), MjdFromDate(c.year, c.month, c.day)) << c.text;
        EXPECT_EQ(t.GetSeconds(), 0.0) << c.text;
    }
    EXPECT_FALSE(ParseDate("").IsValid());
}

TEST(TimeText, ParseTimeOfDay)
{
    struct Case
    {
        const char* text;
        double seconds;
    };
    // Digits without separators are read from the right: "930" is 9:30 and "93015" is 9:30:15,
    // with one digit for the hour. Units may stand in for colons: 7 h 5 min is 25500 s.
    const Case cases[] = {
        {"12:34:56.5", 45296.5}, {"1234", 45240.0},  {"123456.78", 45296.78},
        {"930", 34200.0},        {"93015", 34215.0}, {"123456", 45296.0},
        {"T 7h 5m", 25500.0},    {"12:34", 45240.0}, {"", -1.0},
        // Fields beyond a clock's are refused (the invalid time), never wrapped.
        {"99999999999:00", -1.0}, {"24:00", -1.0}, {"12:60", -1.0}, {"12:00:1e300", -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ParseSecondsOfDay(std::string(c.text)), c.seconds, 1e-9) << c.text;
        // A parsed time of day carries no date, so it stays on day 0.
        if (c.seconds >= 0) {
            EXPECT_EQ(ParseTimeOfDay(std::string(c.text)).GetDay(), 0);
        }
    }
}

TEST(TimeText, Dms)
{
    struct Case
    {
        double degrees;
        int decimals;
        bool latitude;
        const char* text;
    };
    // Rounding happens before the split: 10.999999 degrees would otherwise show 60 seconds. The
    // sign becomes the letter, so -0.5 keeps its side although its degrees are 0, and one-digit
    // degrees are padded with a blank.
    const Case cases[] = {
        {52.5, 2, true, "52;30;00.00N"},
        {-0.5, 2, false, " 0;30;00.00W"},
        {10.999999, 0, true, "11;00;00N"},
        {-12.582361, 1, true, "12;34;56.5S"},
        {179.99999999, 3, false, "180;00;00.000E"},
        {1e300, 2, true, ""},  // beyond any angle: refused, not wrapped
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDms(c.degrees, c.decimals, c.latitude), c.text) << c.degrees;

    // S makes the angle negative; a leading minus does the same further down.
    EXPECT_NEAR(ParseDms("12;34;56.5S"), -(12 + 34 / 60.0 + 56.5 / 3600.0), 1e-12);
    EXPECT_DOUBLE_EQ(ParseDms("52 30 N"), 52.5);
    EXPECT_DOUBLE_EQ(ParseDms("-7"), -7.0);
    // Empty text reads as 0, which cannot be told from a real zero angle.
    EXPECT_DOUBLE_EQ(ParseDms(""), 0.0);
}

TEST(TimeText, MatchWildcard)
{
    struct Case
    {
        std::string text;
        std::string pattern;
        bool matches;
    };
    // Letter case is ignored, an empty pattern matches anything and "*.*" also accepts names
    // without a dot. A question mark needs exactly one character. For "abcabd" and "*ab?" the star
    // has to go past the first "ab", since that match would leave text over.
    const Case cases[] = {
        {"notes.TXT", "*.txt", true},
        {"notes.txt.bak", "*.txt", false},
        {"anything", "", true},
        {"no dot", "*.*", true},
        {"a+b", "a?b", true},
        {"ab", "a?b", false},
        {"a+(1){2}", "a+(1){2}", true},  // no character is special but * and ?
        {"x\\y", "x\\y", true},
        {"[a]^$|/", "[A]^$|/", true},
        {"C:\\data\\Line 12.kp", "*\\line*.KP", true},
        {"abcabd", "*ab?", true},
        {"aaaa", "a*a*a*a*a", false},
        // Many stars once made the regular expression engine give up.
        {std::string(200, 'a') + "b", std::string(100, '*') + "a" + std::string(100, '*') + "c", false},
        {std::string(200, 'a') + "c", std::string(100, '*') + "a" + std::string(100, '*') + "c", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.matches) << c.text << " / " << c.pattern;
}
