/*
 * Tests the code page conversions in two groups. The first passes the page explicitly or uses the
 * character functions, so the environment has no influence on it. The second sets
 * VYK_ANSI_CODEPAGE and calls the overloads that read it, with a fixture that removes the variable
 * afterwards.
 */
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
struct CodePageCase
{
    const char* name;
    std::string ansi;   // Windows-1252 bytes
    std::string utf8;
};

class Cp1252Conversion : public testing::TestWithParam<CodePageCase>
{};

// Both directions run on the same pair, so a case must contain only text that Windows-1252 can
// hold.
TEST_P(Cp1252Conversion, RoundTrips)
{
    const auto& c = GetParam();
    EXPECT_EQ(win::AnsiToUtf8(c.ansi, win::CP_WINDOWS_1252), c.utf8);
    EXPECT_EQ(win::Utf8ToAnsi(c.utf8, win::CP_WINDOWS_1252), c.ansi);
}

// The last argument names each test after its case, so names must be unique and made of letters
// and digits. The embedded NUL case passes a length of 3, because a plain literal would end at the
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cp1252Conversion,
    testing::Values(CodePageCase{"Ascii", "Line 12", "Line 12"},
                    CodePageCase{"Euro", "\x80", "\xE2\x82\xAC"},
                    CodePageCase{"Latin1", "K\xF8ge \xE6\xE5", "K\xC3\xB8ge \xC3\xA6\xC3\xA5"},
                    CodePageCase{"TrademarkAndQuotes", "\x99\x93x\x94", "\xE2\x84\xA2\xE2\x80\x9Cx\xE2\x80\x9D"},
                    CodePageCase{"UndefinedByteKeepsItsValue", "\x81\x9D", "\xC2\x81\xC2\x9D"},
                    CodePageCase{"EmbeddedNul", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cp1252, CharacterTables)
{
    EXPECT_EQ(win::Cp1252ToUnicode(0x80), u'\u20AC');
    EXPECT_EQ(win::Cp1252ToUnicode(0x9F), u'\u0178');
    EXPECT_EQ(win::Cp1252ToUnicode(0xFF), u'\u00FF');
    EXPECT_EQ(win::UnicodeToCp1252(U'\u20AC'), 0x80);
    EXPECT_EQ(win::UnicodeToCp1252(U'\u0178'), 0x9F);
    EXPECT_EQ(win::UnicodeToCp1252(U'\u4E2D'), -1);
    EXPECT_EQ(win::UnicodeToCp1252(U'\U0001F600'), -1);
    // Covers the five undefined bytes too, which must come back as themselves.
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(win::UnicodeToCp1252(win::Cp1252ToUnicode(static_cast<unsigned char>(byte))), byte);
}

TEST(Cp1252, UnmappableAndMalformedBecomeQuestionMarks)
{
    // The count of question marks shows how far the decoder moves: a valid character without a
    // byte gives one, while a malformed sequence gives one per rejected byte. ED A0 80 fails as a
    // surrogate at its first byte, and then A0 and 80 fail as leads.
    const struct
    {
        std::string utf8;
        std::string ansi;
    } cases[] = {
        {"\xE4\xB8\xAD", "?"},            // CJK character, one code point
        {"\xF0\x9F\x98\x80!", "?!"},      // outside the BMP
        {"a\xC3", "a?"},                  // truncated sequence
        {"\xC0\xAF", "??"},               // overlong encoding
        {"\xED\xA0\x80", "???"},          // encoded surrogate
        {"\xFF", "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win::Utf8ToAnsi(c.utf8, win::CP_WINDOWS_1252), c.ansi) << c.utf8;
}

class AnsiCodePageEnv : public testing::Test
{
protected:
    // Runs after a failed test as well, so a changed page can't leak into later tests.
    void TearDown() override { unsetenv("VYK_ANSI_CODEPAGE"); }
};

TEST_F(AnsiCodePageEnv, DefaultsToWindows1252AndHonoursUtf8)
{
    unsetenv("VYK_ANSI_CODEPAGE");
    EXPECT_EQ(win::AnsiCodePage(), 1252u);
    EXPECT_EQ(win::AnsiToUtf8("\x80"), "\xE2\x82\xAC");

    setenv("VYK_ANSI_CODEPAGE", "65001", 1);
    EXPECT_EQ(win::AnsiCodePage(), 65001u);
    EXPECT_EQ(win::AnsiToUtf8("\xE2\x82\xAC"), "\xE2\x82\xAC");
    // Under Windows-1252 this character would become '?'; here it passes through unchanged.
    EXPECT_EQ(win::Utf8ToAnsi("\xE4\xB8\xAD"), "\xE4\xB8\xAD");

    // An unsupported page falls back to the default.
    setenv("VYK_ANSI_CODEPAGE", "932", 1);
    EXPECT_EQ(win::AnsiCodePage(), 1252u);
}

TEST_F(AnsiCodePageEnv, ToSystemPathConvertsSeparatorsAndText)
{
    unsetenv("VYK_ANSI_CODEPAGE");
    // Byte E6 becomes C3 A6 and both backslashes turn into slashes.
    EXPECT_EQ(win::ToSystemPath("data\\Survey\xE6\\line.txt"), "data/Survey\xC3\xA6/line.txt");
    EXPECT_EQ(win::ToSystemPath("/tmp/plain"), "/tmp/plain");
    EXPECT_EQ(win::ToSystemPath(""), "");
}
} // namespace
