/*
 * Checks the masked edit's rules without a window, largely as tables of input and expected result.
 * Each engine gets its type and then its mask, from which it derives its format; after that a
 * value is formatted, a text is parsed back, or keys change the text. Caret positions are indexes
 * into that text. The key calls change caret and selEnd in place, so the tests pass local
 * variables and compare them afterwards.
 */
#include "ui/grid/masked_edit_engine.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

using Vyk::UI::MaskedEditEngine;
using Vyk::UI::sDateValue;
using Vyk::UI::sDmsValue;
using Vyk::UI::sTimeValue;

namespace {
// The type has to be set before the mask, because SetMask reads the mask by the rules of the type
// and ignores it while the type is still 0.
MaskedEditEngine MaskedEngine(int type, const std::string& mask, bool high = false)
{
    MaskedEditEngine engine;
    engine.SetType(type);
    engine.SetMask(mask, high);
    return engine;
}

// The attribute lets the compiler check literal formats against their arguments. vsnprintf cuts a
// longer result at 127 characters and always ends it with a null.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}
} // namespace

TEST(MaskedEditEngine, FormatsDerivedFromNumberMasks)
{
    // A point splits the mask into width and precision: "###.##" gives 3 and 2. Without a point
    // the width is one less than the mask's length, so "+####" gives 4 and "###" gives 2, and a
    // double still gets one decimal.
    struct Case
    {
        int type;
        const char* mask;
        const char* format;
    } const cases[] = {
        {3, "###.##", "%3.2f"}, {2, "+####", "%+4d"}, {4, "####", "%3.1lf"}, {2, "###", "%2d"}, {1, "#####", "%4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskedEngine(c.type, c.mask).GetFormat(), c.format) << c.mask << " type " << c.type;
    MaskedEditEngine none;
    none.SetMask("###", false);
    EXPECT_EQ(none.GetFormat(), "");
    EXPECT_EQ(none.GetMask(), "");
}

TEST(MaskedEditEngine, AngleMaskSelectsLatitudeAndZeroText)
{
    // The letter only chooses between latitude and longitude: after S the mask and the zero text
    // still show N. A longitude has one more place for degrees, hence the two leading spaces
    // below.
    MaskedEditEngine engine = MaskedEngine(5, "S");
    EXPECT_EQ(engine.GetMask(), "##;##;##.### N");
    EXPECT_TRUE(engine.IsLatitude());
    EXPECT_EQ(engine.GetText(), " 0;00;00.000 N");
    MaskedEditEngine longitude = MaskedEngine(5, "W");
    EXPECT_FALSE(longitude.IsLatitude());
    EXPECT_EQ(longitude.GetText(), "  0;00;00.000 E");

    MaskedEditEngine decimal = MaskedEngine(8, "N", true);
    EXPECT_EQ(decimal.FormatAngle(52, 30, 0.0f, 'N'), "52.500000000 N");
}

TEST(MaskedEditEngine, EveryAngleRowFormatsAndParsesBack)
{
    // The printf width counts the point and the decimals as well: %08.5f is two digits, the point
    // and five decimals, filled with zeros on the left.
    struct Row
    {
        int type;
        bool latitude;
        bool high;
        const char* mask;
        const char* format;
    } const rows[] = {
        {5, true, true, "##;##;##.##### N", "%2d;%2.2d;%08.5f %c"},
        {5, true, false, "##;##;##.### N", "%2d;%2.2d;%06.3f %c"},
        {6, false, true, "###;##;##.##### E", "%3d;%2.2d;%08.5f %c"},
        {6, false, false, "###;##;##.### E", "%3d;%2.2d;%06.3f %c"},
        {7, true, true, "##;##.####### N", "%2d;%010.7f %c"},
        {7, true, false, "##;##.##### N", "%2d;%08.5f %c"},
        {7, false, true, "###;##.####### E", "%3d;%010.7f %c"},
        {7, false, false, "###;##.##### E", "%3d;%08.5f %c"},
        {8, true, true, "##.######### N", "%012.9f %c"},
        {8, true, false, "##.####### N", "%010.7f %c"},
        {8, false, true, "###.######### E", "%013.9f %c"},
        {8, false, false, "###.####### E", "%011.7f %c"},
    };
    const int deg = 12, min = 34;
    const float sec = 56.789f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mask);
        // Not the letter in the mask, so it can reach the text only through FormatAngle's
        // argument.
        const char hemi = row.latitude ? 'S' : 'W';
        MaskedEditEngine engine = MaskedEngine(row.type, row.latitude ? "N" : "E", row.high);
        EXPECT_EQ(engine.GetMask(), row.mask);
        EXPECT_EQ(engine.GetFormat(), row.format);
        std::string expected;
        // For 12, 34 and 56.789, type 7 prints 34 + 56.789/60 = 34.94648 minutes, and type 8
        // prints 12 + 34/60 + 56.789/3600 = 12.5824414 degrees.
        if (row.type == 7)
            expected = Printed(row.format, deg, min + static_cast<double>(sec) / 60.0, hemi);
        else if (row.type == 8)
            expected = Printed(row.format, deg + min / 60.0 + static_cast<double>(sec) / 3600.0, hemi);
        else
            expected = Printed(row.format, deg, min, static_cast<double>(sec), hemi);
        const std::string text = engine.FormatAngle(deg, min, sec, hemi);
        EXPECT_EQ(text, expected);

        engine.SetText(text);
        sDmsValue back;
        engine.ParseAngle(back);
        EXPECT_EQ(back.deg, deg);
        EXPECT_EQ(back.min, min);
        // The printed decimals round the seconds: half a unit in the seventh decimal of a degree
        // is about 0.0002 seconds, well within 0.01.
        EXPECT_NEAR(back.sec, sec, 0.01);
        EXPECT_EQ(back.hemi, hemi);
    }
}

// A field beyond what the angle's integer fields hold is refused as 0, as
// a text that is no number is.
TEST(MaskedEditEngine, AngleFieldsBeyondTheIntegerRangeReadAsZero)
{
    struct Case
    {
        int type;
        const char* text;
        int deg;
        int min;
        float sec;
    };
    // 99999999999 is above the int limit of 2147483647. In type 8 it is the only number, so all
    // three parts become 0; in type 7 the degrees are a field of their own and stay 12. The other
    // rows carry fractions down: 12.5 degrees gives 30 minutes, and 30.5 minutes gives 30 seconds.
    const Case cases[] = {
        {8, "99999999999 E", 0, 0, 0.0f},     {8, "-99999999999 E", 0, 0, 0.0f},  {8, "12.5 E", 12, 30, 0.0f},
        {7, "12;99999999999 E", 12, 0, 0.0f}, {7, "12;1e300 E", 12, 0, 0.0f},     {7, "12;30.5 E", 12, 30, 30.0f},
        {5, "12;30;1e300 E", 12, 30, 0.0f},   {5, "12;30;15.5 E", 12, 30, 15.5f},
    };
    for (const Case& c : cases) {
        MaskedEditEngine engine = MaskedEngine(c.type, "E");
        engine.SetValueText(c.text);
        sDmsValue value;
        engine.ParseAngle(value);
        EXPECT_EQ(value.deg, c.deg) << c.text;
        EXPECT_EQ(value.min, c.min) << c.text;
        EXPECT_FLOAT_EQ(value.sec, c.sec) << c.text;
        EXPECT_EQ(value.hemi, 'E') << c.text;
    }
}

TEST(MaskedEditEngine, DatesAndTimesFormatAndParseBack)
{
    MaskedEditEngine date = MaskedEngine(9, "");
    EXPECT_EQ(date.GetMask(), "##-##-####");
    // The arguments run in the reverse of the order shown, like the members of sDateValue.
    const std::string text = date.FormatDate(2026, 12, 14);
    EXPECT_EQ(text, "14-12-2026");
    date.SetText(text);
    sDateValue d;
    date.ParseDate(d);
    EXPECT_EQ(d.first, 14);
    EXPECT_EQ(d.second, 12);
    EXPECT_EQ(d.third, 2026);

    MaskedEditEngine time = MaskedEngine(10, "");
    EXPECT_EQ(time.FormatTime(7, 5), "07:05");
    time.SetText("07:05");
    sTimeValue t;
    time.ParseTime(t);
    EXPECT_EQ(t.hours, 7);
    EXPECT_EQ(t.minutes, 5);

    MaskedEditEngine empty = MaskedEngine(10, "");
    // t still holds 7 and 5 here, so the zeros prove that ParseTime overwrites the caller's values
    // even when no time was set.
    empty.ParseTime(t);
    EXPECT_EQ(t.hours, 0);
    EXPECT_EQ(t.minutes, 0);
}

TEST(MaskedEditEngine, FormatIntCutsToTheMaskAndPlainTextStaysAsTyped)
{
    MaskedEditEngine engine = MaskedEngine(2, "###");
    // The number prints as "12345" and is cut to the mask's three places, which keeps the leading
    // digits.
    EXPECT_EQ(engine.FormatInt(12345), "123");
    // The plain-text format has no conversion: the text is never printf'd.
    MaskedEditEngine plain = MaskedEngine(1, "#####");
    EXPECT_EQ(plain.SetValueText("50%s%n"), "50%s%n");
}

TEST(MaskedEditEngine, CharactersAllowedByTheMask)
{
    MaskedEditEngine lat = MaskedEngine(5, "N");
    // 13 is the place of the hemisphere letter, the last in the text. A latitude refuses w there
    // and stores s as a capital, which leaves the caret behind the last character.
    int caret = 13, selEnd = 13;
    lat.OnChar('w', caret, selEnd);
    EXPECT_EQ(lat.GetText(), " 0;00;00.000 N");
    EXPECT_EQ(caret, 13);
    lat.OnChar('s', caret, selEnd);
    EXPECT_EQ(lat.GetText(), " 0;00;00.000 S");
    EXPECT_EQ(caret, 14);

    MaskedEditEngine number = MaskedEngine(2, "####");
    number.SetValueText("1234");
    caret = selEnd = 0;
    number.OnChar('a', caret, selEnd);
    EXPECT_EQ(number.GetText(), "1234");
    EXPECT_EQ(caret, 0);

    MaskedEditEngine plain = MaskedEngine(1, "##;##");
    plain.SetValueText("12;34");
    caret = selEnd = 2;
    // In plain text the ; of the mask is no protected separator, so the x overwrites it.
    plain.OnChar('x', caret, selEnd);
    EXPECT_EQ(plain.GetText(), "12x34");
    EXPECT_EQ(caret, 3);
}

TEST(MaskedEditEngine, EmptyInternalTextIgnoresEveryKey)
{
    // Unlike an angle mask, a number mask leaves the text empty until a value is set, so the keys
    // have no place to act on.
    MaskedEditEngine engine = MaskedEngine(2, "####");
    int caret = 0, selEnd = 0;
    for (char c : std::string("1.\b ;x"))
        engine.OnChar(c, caret, selEnd);
    engine.OnKeyDown(MaskedEditEngine::KEY_DELETE, caret, selEnd);
    engine.OnKeyDown(MaskedEditEngine::KEY_LEFT, caret, selEnd);
    EXPECT_EQ(engine.GetText(), "");
    EXPECT_EQ(caret, 0);
}

TEST(MaskedEditEngine, KeyRulesMoveTheCaretAndChangeTheText)
{
    struct Case
    {
        const char* name;
        int type;
        const char* mask;
        const char* start;
        int caret, selEnd;
        char ch; // 0: key down
        // Ignored when ch is set. The {} in those rows equals KEY_DELETE, so ch alone decides
        // which call is made.
        MaskedEditEngine::Key key;
        const char* text;
        int caretAfter;
    } const cases[] = {
        {"point", 3, "###.##", "12.5", 1, 1, '.', {}, "1.20", 2},
        {"backspace over separator", 10, "", "12:34", 3, 3, '\b', {}, "10:34", 1},
        {"space over separator", 10, "", "12:34", 2, 2, ' ', {}, "12:04", 4},
        {"semicolon to next", 5, "N", " 0;00;00.000 N", 0, 0, ';', {}, " 0;00;00.000 N", 3},
        {"semicolon wraps to first", 5, "N", " 0;00;00.000 N", 6, 6, ';', {}, " 0;00;00.000 N", 3},
        {"typed over a selection", 2, "####", "1234", 0, 2, '5', {}, "5 34", 1},
        {"delete a range", 2, "####", "1234", 0, 2, 0, MaskedEditEngine::KEY_DELETE, " 34", 1},
        {"separator written back", 10, "", "12x34", 2, 2, 0, MaskedEditEngine::KEY_OTHER, "12:34", 3},
        {"left", 10, "", "12:34", 1, 1, 0, MaskedEditEngine::KEY_LEFT, "12:34", 0},
    };
    // Backspace at 3 in "12:34" crosses the colon and turns the 2 at place 1 into 0, while a space
    // typed at 2 crosses it forwards and writes 0 at place 3. The semicolon goes from 0 to 3, and
    // from the last field at 6 back to 3 rather than to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaskedEditEngine engine = MaskedEngine(c.type, c.mask);
        // The damaged time goes in through SetText, which stores it unchanged, so the key finds an
        // x where the colon belongs.
        if (c.type == 10 && std::string(c.start).find('x') != std::string::npos)
            engine.SetText(c.start);
        else
            engine.SetValueText(c.start);
        int caret = c.caret, selEnd = c.selEnd;
        if (c.ch)
            engine.OnChar(c.ch, caret, selEnd);
        else
            engine.OnKeyDown(c.key, caret, selEnd);
        EXPECT_EQ(engine.GetText(), c.text);
        EXPECT_EQ(caret, c.caretAfter);
    }
}
