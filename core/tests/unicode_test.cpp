/*
 * Checks conversions among UTF-8, UTF-16, UTF-32, Latin-1, Windows-1252 and the configurable ANSI
 * code page. The functions differ in how they treat bad input: some throw an encoding or plane
 * error, others substitute, drop characters or return empty text, and the expectations fix which
 * does what. Bytes are built from numbers to keep the source independent of its own encoding.
 * Cases for the ANSI code page use a fixture that controls an environment variable.
 */
#include "core/unicode.h"

#include "platform/mfc/cstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// Taking numbers allows zero bytes, which a plain string literal would end at, and avoids hex
// escapes running into the next letter.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// Encoding stands for malformed bytes, Plane for well-formed sequences whose value lies above
// U+10FFFF.
enum class Outcome { Ok, Encoding, Plane };

struct Utf8Case {
    std::string input;
    Outcome outcome;
    std::u16string expected;
};

class Utf8ToUtf16Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16Test, DecodesOrThrowsTheRightError)
{
    const Utf8Case& c = GetParam();
    // IsValidUtf8 has to agree with the decoder in each branch: true exactly where decoding
    // succeeds.
    switch (c.outcome) {
    case Outcome::Ok:
        EXPECT_EQ(Utf8ToUtf16(c.input), c.expected);
        EXPECT_TRUE(IsValidUtf8(c.input));
        break;
    case Outcome::Encoding:
        EXPECT_THROW(Utf8ToUtf16(c.input), Vyk::utf_encoding_error);
        EXPECT_FALSE(IsValidUtf8(c.input));
        break;
    case Outcome::Plane:
        EXPECT_THROW(Utf8ToUtf16(c.input), Vyk::unicode_plane_error);
        EXPECT_FALSE(IsValidUtf8(c.input));
        break;
    }
}

// The five bytes from F8 are complete and encode 0x200000, hence a plane error; with one byte
// missing the same start is an encoding error. F4 8F BF BF is U+10FFFF, the last valid value, and
// F4 90 80 80 is the next one. FE never starts a sequence, so its length does not matter. A
// character zero is dropped when decoding: 61 00 62 gives "ab" and the long form E0 80 80 gives
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16Test,
    ::testing::Values(Utf8Case{Bytes({0xC3, 0xA9}), Outcome::Ok, u"\u00E9"},
                      Utf8Case{Bytes({0xC0, 0x80}), Outcome::Encoding, u""},
                      Utf8Case{Bytes({0xC1, 0xBF}), Outcome::Encoding, u""},
                      Utf8Case{Bytes({0x80}), Outcome::Encoding, u""},
                      Utf8Case{Bytes({0xE2, 0x82}), Outcome::Encoding, u""},
                      Utf8Case{Bytes({0xE2, 0x41, 0xAC}), Outcome::Encoding, u""},
                      Utf8Case{Bytes({0xED, 0xA0, 0x80}), Outcome::Encoding, u""},
                      Utf8Case{Bytes({0xF0, 0x9F, 0x98, 0x80}), Outcome::Ok, std::u16string{0xD83D, 0xDE00}},
                      Utf8Case{Bytes({0xF4, 0x8F, 0xBF, 0xBF}), Outcome::Ok, std::u16string{0xDBFF, 0xDFFF}},
                      Utf8Case{Bytes({0xF4, 0x90, 0x80, 0x80}), Outcome::Plane, u""},
                      Utf8Case{Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), Outcome::Plane, u""},
                      Utf8Case{Bytes({0xF8, 0x88, 0x80, 0x80}), Outcome::Encoding, u""},
                      Utf8Case{Bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}), Outcome::Plane, u""},
                      Utf8Case{Bytes({0xFE}), Outcome::Encoding, u""},
                      Utf8Case{Bytes({0xFE, 0x80, 0x80, 0x80, 0x80, 0x80}), Outcome::Encoding, u""},
                      Utf8Case{Bytes({0x61, 0x00, 0x62}), Outcome::Ok, u"ab"},
                      // Kept as the system has it: the overlong three-byte form is accepted.
                      Utf8Case{Bytes({0xE0, 0x81, 0x81}), Outcome::Ok, u"A"},
                      Utf8Case{Bytes({0xE0, 0x80, 0x80}), Outcome::Ok, u""},
                      Utf8Case{Bytes({0xEF, 0xBF, 0xBF}), Outcome::Ok, std::u16string{0xFFFF}},
                      Utf8Case{"", Outcome::Ok, u""}));

TEST(Utf16ToUtf8, EncodesAndRejectsBrokenSurrogates)
{
    // The pair joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, 0xDE00}), Bytes({0xF0, 0x9F, 0x98, 0x80}));
    // Encoding keeps a zero character, unlike decoding from UTF-8, so text with zeros does not
    // survive the round trip.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\0')), std::string(1, '\0'));
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xFFFF}), Bytes({0xEF, 0xBF, 0xBF}));
    EXPECT_EQ(Utf16ToUtf8(u"\u00E9\u20AC"), Bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
    // Broken means a low half without a high one, a high half at the end of the text, or a high
    // half followed by an ordinary character.
    for (const std::u16string& bad : {std::u16string{0xDC00}, std::u16string{0xDFFF}, std::u16string{u'a', 0xD83D},
                                      std::u16string{0xD83D, u'a'}})
        EXPECT_THROW(Utf16ToUtf8(bad), Vyk::utf_encoding_error);
}

TEST(Utf32, ConvertsBothWays)
{
    EXPECT_EQ(Utf16ToUtf32(std::u16string{0xD83D, 0xDE00}), std::u32string(1, 0x1F600));
    EXPECT_THROW(Utf16ToUtf32(std::u16string{0xDFFF}), Vyk::utf_encoding_error);
    EXPECT_EQ(Utf16ToUtf32(std::u16string(1, u'\0')), std::u32string(1, U'\0'));

    EXPECT_THROW(Utf32ToUtf16(std::u32string(1, 0x110000)), Vyk::unicode_plane_error);
    // A surrogate value in UTF-32 is a plane error here, whereas the same value in UTF-16 is an
    // encoding error.
    EXPECT_THROW(Utf32ToUtf16(std::u32string(1, 0xD800)), Vyk::unicode_plane_error);
    EXPECT_EQ(Utf32ToUtf16(std::u32string(1, 0x1F600)), (std::u16string{0xD83D, 0xDE00}));

    // Encoding UTF-32 as UTF-8 lets a surrogate through as three bytes, which Utf8ToUtf16 would
    // then refuse.
    EXPECT_EQ(Utf32ToUtf8(std::u32string(1, 0xD800)), Bytes({0xED, 0xA0, 0x80}));
    EXPECT_THROW(Utf32ToUtf8(std::u32string(1, 0x110000)), Vyk::unicode_plane_error);

    // Decoding to UTF-32 is looser than to UTF-16: surrogates and the old five- and six-byte forms
    // pass. F8 88 80 80 80 gives 8 << 18 = 0x200000. Callers must check the range themselves if
    // they need valid Unicode.
    EXPECT_EQ(Utf8ToUtf32(Bytes({0xF8, 0x88, 0x80, 0x80, 0x80})), std::u32string(1, 0x200000));
    EXPECT_EQ(Utf8ToUtf32(Bytes({0xED, 0xA0, 0x80})), std::u32string(1, 0xD800));
    EXPECT_EQ(Utf8ToUtf32(Bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80})), std::u32string(1, 0x4000000));
    EXPECT_EQ(Utf8ToUtf32(Bytes({0x61, 0x00, 0x62})), U"ab");
    EXPECT_THROW(Utf8ToUtf32(Bytes({0xFE})), Vyk::utf_encoding_error);
    EXPECT_THROW(Utf8ToUtf32(Bytes({0xF0, 0x9F, 0x98})), Vyk::utf_encoding_error);
}

TEST(Utf, RoundTripsWellFormedText)
{
    // Cross-checked with Python: "Zürich € 😀".encode("utf-8")
    const std::string utf8 = Bytes({0x5A, 0xC3, 0xBC, 0x72, 0x69, 0x63, 0x68, 0x20, 0xE2, 0x82, 0xAC, 0x20, 0xF0, 0x9F,
                                    0x98, 0x80});
    const std::u16string wide = u"Z\u00FCrich \u20AC \U0001F600";
    // The text mixes sequences of one to four bytes, so each length goes through the round trip.
    EXPECT_EQ(Utf8ToWide(utf8), wide);
    EXPECT_EQ(WideToUtf8(wide), utf8);
    EXPECT_EQ(Utf32ToUtf8(Utf8ToUtf32(utf8)), utf8);
    EXPECT_EQ(Utf32ToUtf16(Utf16ToUtf32(wide)), wide);
}

TEST(SingleByte, Latin1AndCp1252)
{
    EXPECT_EQ(Latin1ToUtf8(Bytes({0xE9})), Bytes({0xC3, 0xA9}));
    // In Latin-1 the byte 0x80 is U+0080; in Windows-1252 the same byte is the euro sign, as
    // checked below.
    EXPECT_EQ(Latin1ToUtf8(Bytes({0x80})), Bytes({0xC2, 0x80}));
    EXPECT_EQ(Utf8ToLatin1(Bytes({0xC3, 0xA9})), Bytes({0xE9}));
    // U+0100 does not fit into one byte, and Latin-1 reports this with an exception.
    EXPECT_THROW(Utf8ToLatin1(Bytes({0xC4, 0x80})), Vyk::utf_encoding_error);

    EXPECT_EQ(Cp1252ToWide(Bytes({0x80})), u"\u20AC");
    EXPECT_EQ(Cp1252ToWide(Bytes({0x81})), std::u16string{0x81});
    EXPECT_EQ(Cp1252ToUtf8(Bytes({0x80, 0x41})), Bytes({0xE2, 0x82, 0xAC, 0x41}));
    EXPECT_EQ(Utf8ToCp1252(Bytes({0xE2, 0x82, 0xAC})), Bytes({0x80}));
    // Windows-1252 silently drops a character it cannot hold, so the result can be shorter than
    // the input; malformed UTF-8 still throws.
    EXPECT_EQ(Utf8ToCp1252(Bytes({0xC4, 0x80})), "");
    EXPECT_EQ(Utf8ToCp1252(Bytes({0xC2, 0x81, 0x41})), Bytes({0x81, 0x41}));
    EXPECT_THROW(Utf8ToCp1252(Bytes({0xC0, 0x80})), Vyk::utf_encoding_error);
}

TEST(SingleByte, Cp1252AgreesWithPythonsCodec)
{
    // bytes(range(0x80, 0xA0)).decode("cp1252"), the five unassigned bytes kept as their own values
    const std::u16string high = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string bytes;
    std::u16string expected;
    // Starts at 1, so zero bytes are not covered here.
    for (int b = 1; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
        // The table is needed just for 0x80 to 0x9F, with 0x80 at index 0 and 0x9F at index 31;
        // other bytes equal their code point.
        expected.push_back(b >= 0x80 && b < 0xA0 ? high[static_cast<std::size_t>(b - 0x80)] : static_cast<char16_t>(b));
    }
    EXPECT_EQ(Cp1252ToWide(bytes), expected);
    EXPECT_EQ(Utf8ToCp1252(Utf16ToUtf8(expected)), bytes);
}

// Sets VYK_ANSI_CODEPAGE for one test and restores it afterwards.
class AnsiCodePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied before unsetenv, which may invalidate the pointer. Each test then
        // starts from the default code page, whatever the surrounding environment says.
        if (const char* v = std::getenv("VYK_ANSI_CODEPAGE"))
            m_saved = v;
        unsetenv("VYK_ANSI_CODEPAGE");
    }
    void TearDown() override
    {
        if (m_saved)
            setenv("VYK_ANSI_CODEPAGE", m_saved->c_str(), 1);
        else
            unsetenv("VYK_ANSI_CODEPAGE");
    }
    // Empty when the variable was not set, so that TearDown removes it instead of leaving an empty
    // value behind.
    std::optional<std::string> m_saved;
};

TEST_F(AnsiCodePage, Windows1252ByDefault)
{
    EXPECT_EQ(NarrowToWide(""), u"");
    EXPECT_EQ(WideToNarrow(u""), "");
    EXPECT_EQ(AnsiToUtf8(std::string()), "");
    EXPECT_EQ(AnsiToUtf8(CString()), "");
    EXPECT_EQ(Utf8ToAnsi(std::string()), CString());
    EXPECT_EQ(Utf8ToAnsiString(""), "");

    // The zero in the middle has to survive in both directions, so these two work by length and do
    // not stop at it.
    const std::string ansi = Bytes({0x80, 0x00, 0xE9});
    EXPECT_EQ(NarrowToWide(ansi), (std::u16string{0x20AC, 0, 0xE9}));
    EXPECT_EQ(WideToNarrow(std::u16string{0x20AC, 0, 0xE9}), ansi);
    // A character outside the code page becomes a question mark here, where Utf8ToCp1252 leaves it
    // out.
    EXPECT_EQ(WideToNarrow(u"\u0100"), "?");
    EXPECT_EQ(AnsiToUtf8(CString(Bytes({0xB0}))), Bytes({0xC2, 0xB0}));
    EXPECT_EQ(Utf8ToAnsi(Bytes({0xE2, 0x82, 0xAC})), CString(Bytes({0x80})));
    EXPECT_EQ(WidenString(Bytes({0x44, 0xFC})), u"D\u00FC");

    // Every byte survives the round trip through the wide form.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // This includes the five unassigned bytes, which map to their own values and back.
    EXPECT_EQ(WideToNarrow(NarrowToWide(all)), all);
}

// Malformed UTF-8 reads as an empty text in both code pages, never as an
// exception (an XML settings file holding one Latin-1 byte reaches here).
TEST_F(AnsiCodePage, MalformedUtf8ReadsAsEmptyText)
{
    const std::string malformed[] = {
        Bytes({0xFF}),                   // no lead byte
        Bytes({0x4D, 0xFC, 0x6C}),       // Latin-1 "Mul" with u-umlaut
        Bytes({0xE2, 0x82}),             // cut short
        Bytes({0xED, 0xA0, 0x80}),       // surrogate
        Bytes({0xF4, 0x90, 0x80, 0x80}), // beyond U+10FFFF
        Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}),
    };
    // 65001 is UTF-8, where the text might seem to need no conversion, yet malformed input must
    // still be refused.
    for (const char* page : {"1252", "65001"}) {
        setenv("VYK_ANSI_CODEPAGE", page, 1);
        for (const std::string& text : malformed) {
            // Names the code page in a failure message, since both passes run the same checks.
            SCOPED_TRACE(page);
            EXPECT_EQ(Utf8ToAnsiString(text), "");
            EXPECT_EQ(Utf8ToAnsi(text), CString());
        }
    }
}

TEST_F(AnsiCodePage, Utf8WhenConfigured)
{
    setenv("VYK_ANSI_CODEPAGE", "65001", 1);
    const std::string utf8 = Bytes({0xE2, 0x82, 0xAC});
    EXPECT_EQ(NarrowToWide(utf8), u"\u20AC");
    // Malformed input has three outcomes under this code page: NarrowToWide puts U+FFFD in place
    // of the bad byte and keeps the rest, WidenString throws, and Utf8ToAnsi returns empty text.
    EXPECT_EQ(NarrowToWide(Bytes({0x41, 0xFF})), u"A\uFFFD");
    EXPECT_EQ(AnsiToUtf8(CString(utf8)), utf8);
    EXPECT_EQ(Utf8ToAnsiString(utf8), utf8);
    EXPECT_THROW(WidenString(Bytes({0xFF})), std::system_error);
}

TEST_F(AnsiCodePage, FrameworkConversionsStopAtZeroAndRejectUnknownPages)
{
    // Code page 0 means the current ANSI page, Windows-1252 here. The b after the zero byte is
    // lost, in contrast to NarrowToWide.
    EXPECT_EQ(MultiByteToWideString(CString(Bytes({0x61, 0x80, 0x00, 0x62})), 0), u"a\u20AC");
    EXPECT_EQ(MultiByteToWideString(CString(Bytes({0xC3, 0xA9})), 65001), u"\u00E9");
    EXPECT_EQ(WideToMultiByteString(std::u16string{u'a', 0x20AC, 0, u'b'}, 0), CString(Bytes({0x61, 0x80})));
    // Written out as try and catch because the error code inside the exception is checked too.
    try {
        MultiByteToWideString(CString("x"), 932);
        FAIL() << "no exception";
    } catch (const Vyk::hresult_error& e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
    EXPECT_THROW(WideToMultiByteString(u"x", 932), Vyk::hresult_error);
}

TEST(PlainCopies, ToCStringStopsAtZeroToStdStringKeepsAll)
{
    // The explicit length keeps the zero and what follows in the std::string; without it the
    // literal would end at "ab".
    EXPECT_EQ(ToCString(std::string("ab\0cd", 5)), CString("ab"));
    // This constructor keeps all five characters, so the stop at zero above belongs to ToCString
    // and not to CString.
    const CString text(std::string("ab\0cd", 5));
    EXPECT_EQ(ToStdString(text), std::string("ab\0cd", 5));
}

TEST(Exceptions, CarryTheirMessages)
{
    // The exact wording counts, as these default messages are the text a handler gets from what().
    EXPECT_STREQ(Vyk::utf_encoding_error().what(), "invalid UTF encoding");
    EXPECT_STREQ(Vyk::unicode_plane_error().what(), "character value is outside the Unicode plane");
}

} // namespace
