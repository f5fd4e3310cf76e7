/*
 * Pins down how numbers, sizes, durations, distances and checksums become text, and how such text
 * is read back. Most tests are tables of an input and its exact result, because the spacing,
 * rounding and unit limits are part of the contract. Two things from outside the arguments affect
 * results: tests whose texts depend on the locale reset it first, and the duration tests run in a
 * fixed time zone.
 */
#include "core/number_text.h"

#include "core/hresult_error.h"
#include "core/locale_info.h"
#include "core/tests/system_time_values.h"
#include "core/tests/tz_guard.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemErrorText, KnownAndUnknownCodes)
{
    // The flag drops the line end that the system message carries; an unknown code gives a fixed
    // text and no error.
    EXPECT_EQ(GetSystemErrorText(2, true), CString("The system cannot find the file specified."));
    EXPECT_EQ(GetSystemErrorText(2, false), CString("The system cannot find the file specified.\r\n"));
    EXPECT_EQ(GetSystemErrorText(0xDEADBEEF, true), CString("Unknown error"));
}

TEST(StringResources, RegisteredOrEmpty)
{
    // Registration has to come before the lookup; an id without a text gives an empty string.
    RegisterStringResource(4711, "Server lost");
    EXPECT_EQ(LoadStringResource(4711), CString("Server lost"));
    EXPECT_EQ(LoadStringResource(4712), CString());
    EXPECT_EQ(FormatWithDetail("Failed", "disk full"), CString("Failed (disk full)"));
    EXPECT_EQ(FormatWithDetail("Failed", nullptr), CString("Failed"));
}

TEST(Sizes, KilobytesBytesAndByteSizes)
{
    // The expected texts contain a decimal point and, in "1,234KB", a thousands separator, so the
    // locale must be a known one.
    Vyk::ResetCurrentLocale();
    // The next unit starts above the limit, not at it: 1048576 bytes are still 1024.00 KB, and one
    // byte more gives 1.00 MB. Negative sizes stay in bytes.
    EXPECT_EQ(FormatByteSize(1048576), CString("1024.00 KB"));
    EXPECT_EQ(FormatByteSize(1048577), CString("1.00 MB"));
    EXPECT_EQ(FormatByteSize(1023), CString("1023.00 B"));
    EXPECT_EQ(FormatByteSize(-5000), CString("-5000.00 B"));
    // Whole bytes are cut, not rounded, so 1023.9 does not turn into 1024.
    EXPECT_EQ(FormatBytes(1023.9), CString("1023 bytes"));
    EXPECT_EQ(FormatBytes(1536), CString("1.5 KB"));
    EXPECT_EQ(FormatBytes(3.0 * 1024 * 1024 * 1024), CString("3.0 GB"));
    EXPECT_EQ(FormatDataSize(DWORD{0}, false), CString("0KB"));
    // Without decimals a single byte already counts as 1KB, while 0 stays 0KB. Further down,
    // 1263616 / 1024 is exactly 1234.
    EXPECT_EQ(FormatDataSize(DWORD{1}, false), CString("1KB"));
    EXPECT_EQ(FormatDataSize(DWORD{1536}, true), CString("1.5KB"));
    EXPECT_EQ(FormatDataSize(DWORD{1263616}, false), CString("1,234KB"));
    // 5 << 40 bytes are 5 * 1024 GB; the text stays in GB at that size.
    EXPECT_EQ(FormatDataSize(ULONGLONG{5} << 40, true), CString("5120.0GB"));
    EXPECT_EQ(FormatDataSize(ULONGLONG{3} << 20, true), CString("3.0MB"));
}

// Runs a test in a fixed time zone, so local-time conversions do not depend on the machine.
class InTimeZone : public ::testing::Test {
    // As a fixture member it is constructed before the test body and destroyed after it.
    TzGuard m_zone{"UTC"};
};

TEST_F(InTimeZone, DurationStyles)
{
    const SYSTEMTIME start = MakeSystemTime(2024, 3, 5, 10, 0, 0);
    const SYSTEMTIME later = MakeSystemTime(2024, 3, 5, 11, 2, 5); // 3725 s
    struct Case {
        int style;
        const char* expected;
    };
    // 3725 s are 1 h, 2 min and 5 s. Styles 0 and 5 both give the colon form.
    const Case cases[] = {
        {1, "01h02'05\""}, {2, "1h 2' 5\""}, {3, "1h 2m 5s"}, {4, "1hr 2min 5sec"}, {0, "01:02:05"}, {5, "01:02:05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDuration(start, later, c.style), CString(c.expected)) << c.style;

    // 25 h, 1 min and 1 s: the full day is split off and 01:01:01 remains.
    EXPECT_EQ(FormatDuration(start, MakeSystemTime(2024, 3, 6, 11, 1, 1), 0), CString("1 d 01:01:01"));
    // Style 4 leaves out zero hours but keeps zero minutes, as the next check shows.
    EXPECT_EQ(FormatDuration(start, MakeSystemTime(2024, 3, 5, 10, 0, 59), 4), CString("0min 59sec"));
    EXPECT_EQ(FormatDuration(start, start, 4), CString("0min 0sec"));
    EXPECT_EQ(FormatDuration(start, start, 0), CString("00:00:00"));
    // With the end before the start, the same parts are shown behind one minus sign.
    EXPECT_EQ(FormatDuration(later, start, 3), CString("-1h 2m 5s"));
}

TEST_F(InTimeZone, DurationRejectsTimesItCannotConvert)
{
    const SYSTEMTIME good = MakeSystemTime(2024, 3, 5, 10, 0, 0);
    try {
        FormatDuration(good, MakeSystemTime(2024, 13, 5, 10, 0, 0), 0);
        FAIL() << "no exception";
    } catch (const Vyk::hresult_error& e) {
        EXPECT_EQ(e.Error(), E_FAIL);
    }
    // 1960 is refused although a year before 1900 is accepted further down; hour 24 is out of
    // range as well.
    EXPECT_THROW(FormatDuration(MakeSystemTime(1960, 1, 1, 0, 0, 0), good, 0), Vyk::hresult_error);
    EXPECT_THROW(FormatDuration(good, MakeSystemTime(2024, 3, 5, 24, 0, 0), 0), Vyk::hresult_error);
    // A year before 1900 counts as the start of 1970.
    EXPECT_EQ(FormatDuration(MakeSystemTime(0, 0, 0, 0, 0, 0), MakeSystemTime(1970, 1, 1, 0, 1, 0), 0), CString("00:01:00"));
}

TEST(Distances, UnitsAndAutomaticDecimals)
{
    // 0.3 NM * 1852 is 555.6 m. The automatic unit picks metres here but stays with NM for 2, and
    // -1 decimals leaves their number to the function.
    EXPECT_EQ(FormatDistanceNm(0.3, -1, DU_AUTO), CString("555.6 m"));
    EXPECT_EQ(FormatDistanceNm(0, -1, DU_NM), CString("0.0 NM"));
    EXPECT_EQ(FormatDistanceNm(2, 2, DU_KM), CString("3.70 km"));
    EXPECT_EQ(FormatDistanceNm(2, 1, DU_AUTO), CString("2.0 NM"));
    // A unit number that is not known gives an empty text.
    EXPECT_EQ(FormatDistanceNm(2, 1, 7), CString());

    // The count reaches the first significant decimal place: 0.0005 needs 4. The sign plays no
    // part, and values from 1 up get none, though 0 itself gets one.
    const struct {
        double value;
        int decimals;
    } cases[] = {{0, 1},     {0.000001, 6}, {0.00005, 5}, {0.0005, 4}, {-0.005, 3},
                 {0.05, 2},  {0.5, 1},      {1, 0},       {-250, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(AutoDecimals(c.value), c.decimals) << c.value;
}

TEST(Units, PercentInTheUnitIsText)
{
    EXPECT_EQ(FormatWithUnit(12.345, 2, "m"), CString("12.35 m"));
    EXPECT_EQ(FormatWithUnit(0.05, -1, "%"), CString("0.05 %"));
    // The unit is plain text and must not end up in a format string, where %s and %n would be
    // taken as conversions.
    EXPECT_EQ(FormatWithUnit(50, 0, "%s%n"), CString("50 %s%n"));
    EXPECT_EQ(FormatBearing(-90, 1), CString("270.0\xB0"));
    EXPECT_EQ(FormatBearing(720, 1), CString("0.0\xB0"));
    // The angle is brought into range before rounding, so 359.94 without decimals reads 360, not
    // 0.
    EXPECT_EQ(FormatBearing(359.94, 0), CString("360\xB0"));
}

TEST(HexAndBinary, NoValidation)
{
    EXPECT_EQ(ParseHex("1aF"), 0x1AFu);
    EXPECT_EQ(ParseHexUpper("1AF"), 0x1AFu);
    // ParseHexUpper expects capitals; lower-case digits are not reported, they give a different
    // number.
    EXPECT_NE(ParseHexUpper("1af"), 0x1AFu);
    EXPECT_EQ(ParseHex("FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseHex("100000000"), 0u); // wraps around
    EXPECT_EQ(ParseHex(""), 0u);
    EXPECT_EQ(ToBinaryText(0), CString("0"));
    EXPECT_EQ(ToBinaryText(5), CString("101"));
    EXPECT_EQ(ToBinaryText(0x80000000u), CString("10000000000000000000000000000000"));
}

TEST(NumberTexts, SignsPointsAndDigits)
{
    // The two checks are independent: "5-" and "+-1" pass as integers but not as numbers, so one
    // result does not imply the other.
    const struct {
        const char* text;
        bool number;
        bool integer;
    } cases[] = {
        {" -12.5 ", true, false}, {"1.2.3", false, false}, {"5-", false, true}, {"+-1", false, true},
        {"+12", true, true},      {"", false, false},      {"   ", false, false}, {"12a", false, false},
        {".5", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;
        EXPECT_EQ(IsIntegerText(c.text), c.integer) << c.text;
    }
    EXPECT_FALSE(IsNumberText(nullptr));
    EXPECT_FALSE(IsIntegerText(nullptr));
}

TEST(NumberTexts, FirstNumber)
{
    double value = 0;
    // A minus directly before the digits belongs to the number, and text on both sides is skipped.
    EXPECT_TRUE(ParseFirstNumber("abc-12.5xyz", value));
    EXPECT_DOUBLE_EQ(value, -12.5);
    EXPECT_TRUE(ParseFirstNumber("7", value));
    EXPECT_DOUBLE_EQ(value, 7);
    EXPECT_TRUE(ParseFirstNumber("x42", value));
    EXPECT_DOUBLE_EQ(value, 42);
    EXPECT_TRUE(ParseFirstNumber("3.25 m", value));
    EXPECT_DOUBLE_EQ(value, 3.25);
    value = 99;
    EXPECT_FALSE(ParseFirstNumber("ab", value));
    EXPECT_FALSE(ParseFirstNumber("a", value));
    EXPECT_FALSE(ParseFirstNumber("", value));
    // A single digit as the very last character is still found.
    EXPECT_TRUE(ParseFirstNumber("ab4", value));
    EXPECT_DOUBLE_EQ(value, 4);
}

TEST(TrailingZeros, TrimReformatAndHectometres)
{
    Vyk::ResetCurrentLocale();
    // Zeros are removed down to the minimum but not added: "12.5" with minimum 3 stays as it is.
    // "120" has no point, so its zero is safe, and a point left without decimals goes too.
    const struct {
        const char* text;
        int minimum;
        const char* expected;
    } cases[] = {
        {"12.500000", 0, "12.5"}, {"12.000", 0, "12"}, {"12.000", 2, "12.00"}, {"120", 0, "120"},
        {"12.5", 3, "12.5"},      {"0.0", 0, "0"},     {"100.010", 1, "100.01"},
    };
    for (const auto& c : cases) {
        CString text(c.text);
        TrimTrailingZeros(text, c.minimum);
        EXPECT_EQ(text, CString(c.expected)) << c.text << " " << c.minimum;
    }
    EXPECT_EQ(FormatDoubleTrimmed(1.25, 0), CString("1.25"));
    EXPECT_EQ(FormatDoubleTrimmed(3, 1), CString("3.0"));
    EXPECT_EQ(FormatFloatTrimmed(0.5f, 0), CString("0.5"));

    CString number("3.14159");
    ReformatDecimals(number, 2);
    EXPECT_EQ(number, CString("3.14"));
    // Text without a point is left alone instead of gaining decimals.
    CString whole("314");
    ReformatDecimals(whole, 2);
    EXPECT_EQ(whole, CString("314"));
    CString precise("1.23456789");
    ReformatDecimals(precise, 8);
    EXPECT_EQ(precise, CString("1.23456788")); // through single precision

    // The value is in kilometres: 12.345 km are 12345 m, that is 123 hectometres and 45 m. A
    // negative value puts a minus in place of the plus as well.
    EXPECT_EQ(FormatHectometre(12.345, 2), CString("123+45.00"));
    EXPECT_EQ(FormatHectometre(-12.345, 1), CString("-123-45.0"));
    EXPECT_EQ(FormatHectometre(0.05, 0), CString("0+50"));
}

TEST(Separators, MostFrequentNonNumberCharacter)
{
    Vyk::ResetCurrentLocale();
    char separator = 'x';
    // The semicolon occurs twice; the points belong to the numbers and do not count.
    EXPECT_TRUE(GuessSeparator(separator, "1.5;2.5;3.5"));
    EXPECT_EQ(separator, ';');
    EXPECT_TRUE(GuessSeparator(separator, "12 13 14"));
    EXPECT_EQ(separator, ' ');
    // The comma occurs twice and the semicolon once, so the count favours the comma.
    EXPECT_TRUE(GuessSeparator(separator, "1,2;3,4"));
    EXPECT_EQ(separator, ','); // the lower code wins a tie
    EXPECT_FALSE(GuessSeparator(separator, "123"));
    // Finding nothing sets the separator to 0 rather than keeping the previous one.
    EXPECT_EQ(separator, 0);
    EXPECT_FALSE(GuessSeparator(separator, ""));
    // A zero byte can be the separator, so only the return value tells this from a failure. The
    // explicit length 3 keeps the text from ending at that byte, and the split literal keeps "\0"
    // and "2" from merging into one octal escape.
    EXPECT_TRUE(GuessSeparator(separator, CString(std::string("1\0" "2", 3))));
    EXPECT_EQ(separator, 0);
}

TEST(Checksums, KindsAndNmea)
{
    EXPECT_EQ(ChecksumText("123456789", 0, 3), CString("2189"));
    EXPECT_EQ(ChecksumText("123456789", 0, 4), CString("2DFD2D88"));
    EXPECT_EQ(ChecksumText("123456789", 0, 2), CString("DD")); // 477 % 256
    // Kind 1 is the XOR of the characters: the letters of GPGGA give 56, the comma makes it 7A and
    // the '1' makes it 4B.
    EXPECT_EQ(ChecksumText("GPGGA,1", 0, 1), CString("4B"));
    // The second argument is where the sum starts; 1 leaves out the '$'.
    EXPECT_EQ(ChecksumText("$GPGGA,1", 1, 1), CString("4B"));
    // The byte FF enters as -1, and the remainder of 256 keeps it negative, so all 32 bits are
    // printed.
    EXPECT_EQ(ChecksumText("\xFF", 0, 2), CString("FFFFFFFF"));
    // Kept as the system has it: high bytes enter as negative values.
    EXPECT_EQ(ChecksumText("\x80", 0, 1), CString("FFFFFF80"));

    CString sentence("$GPGGA,1");
    AppendChecksum(sentence, 1, 1);
    EXPECT_EQ(sentence, CString("$GPGGA,1*4B"));
    EXPECT_TRUE(VerifyNmeaChecksum(sentence));
    CString bare("12");
    AppendChecksum(bare, 0, 3);
    EXPECT_EQ(bare.GetLength(), 6);

    // The std::string form gives UTF-8 back, so B0 becomes C2 B0. The checksum is still that of
    // the single byte B0, taken as -80.
    std::string utf8 = "\xB0";
    AppendChecksum(utf8, 0, 1);
    EXPECT_EQ(utf8, "\xC2\xB0*FFFFFFB0");

    EXPECT_TRUE(VerifyNmeaChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"));
    EXPECT_FALSE(VerifyNmeaChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48"));
    // A sentence needs the leading '$', a '*' and digits after it; the three cases here each lack
    // one of them.
    EXPECT_FALSE(VerifyNmeaChecksum("GPGGA,1*4B"));
    EXPECT_FALSE(VerifyNmeaChecksum("$GPGGA,1"));
    EXPECT_FALSE(VerifyNmeaChecksum("$*"));
    // The long form made by a negative checksum must be accepted too, or such sentences could be
    // written but not verified.
    EXPECT_TRUE(VerifyNmeaChecksum("$\x80*FFFFFF80"));
}

TEST(Checksums, Crc32Table)
{
    EXPECT_EQ(Crc32TableEntry(0), 0u);
    EXPECT_EQ(Crc32TableEntry(1), 0x77073096u);
    EXPECT_EQ(Crc32TableEntry(255), 0x2D02EF8Du);
}

} // namespace
