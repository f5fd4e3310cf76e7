/*
 * Pins the results of the text helpers: number conversion, formatting, comparison, search,
 * replacement, paths and word splitting. Many checks run on both char and char16_t text, so that
 * the two forms keep the same rules; the parsing tables get their second form by passing the same
 * row through FromUtf8. The tests share no state and can run in any order.
 */
#include "core/string_utils.h"

#include "core/unicode.h"

#include <gtest/gtest.h>

#include <ios>

namespace {

TEST(NumberToText, UsesStreamNotations)
{
    EXPECT_EQ(ToString(2.0, 3), "2.000");
    EXPECT_EQ(ToString(1234.5, 2, std::ios_base::scientific), "1.23e+03");
    // With no notation flag the precision counts significant digits and trailing zeros go, so the
    // result is "0.1" and not "0.100".
    EXPECT_EQ(ToString(0.1, 3, 0), "0.1");
    EXPECT_EQ(ToString(0.5f, 2), "0.50");
    EXPECT_EQ(ToString(1.5, 1, std::ios_base::fixed), "1.5");
    EXPECT_EQ(ToWString(2.0, 3), u"2.000");
    EXPECT_EQ(ToWString(1234.5f, 2, std::ios_base::scientific), u"1.23e+03");
    EXPECT_EQ(IntToString(-7), "-7");
    // The value lies outside the 32-bit range, so the check fails if the number is narrowed on the
    // way.
    EXPECT_EQ(IntToString(std::int64_t{-9000000000}), "-9000000000");
    EXPECT_EQ(IntToWString(42), u"42");
}

TEST(TextToNumber, ReturnsFallbackOnFailureOrOverflow)
{
    struct Case {
        const char* text;
        std::int32_t fallback;
        std::int32_t expected;
    };
    // Parsing skips leading blanks, reads decimal digits and ignores what follows: " 42abc" gives
    // 42, and "0x1A" gives 0 because it stops at the x. Text without digits gives the fallback, as
    // does a value beyond 32 bits: 2147483647 still fits, 2147483648 does not.
    const Case cases[] = {
        {" 42abc", -1, 42},          {"abc", -1, -1},           {"", 7, 7},
        {"0x1A", -1, 0},             {"99999999999", -1, -1},   {"2147483647", -1, 2147483647},
        {"-2147483648", 0, INT32_MIN}, {"2147483648", -1, -1},  {"-2147483649", 5, 5},
        {"+12", 0, 12},              {"-", 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringToInt(std::string(c.text), c.fallback), c.expected) << c.text;
        EXPECT_EQ(StringToInt(FromUtf8(c.text), c.fallback), c.expected) << c.text;
    }
    EXPECT_EQ(StringToInt64(std::string("99999999999"), -1), 99999999999);
    // This exceeds the 64-bit maximum of about 9.2e18, so the fallback comes back instead of a
    // clamped value.
    EXPECT_EQ(StringToInt64(std::string("99999999999999999999"), -1), -1);
    EXPECT_EQ(StringToInt64(u"-12x", 0), -12);
    EXPECT_EQ(StringToDouble(std::string("1e999"), 0.5), 0.5);
    EXPECT_EQ(StringToDouble(std::string("  -2.5e3x"), 0), -2500.0);
    EXPECT_EQ(StringToDouble(u"  -2.5e3x", 0), -2500.0);
    // Unlike the integer parser, this one accepts a hexadecimal prefix: 0x10 is 16.
    EXPECT_EQ(StringToDouble(std::string("0x10"), 0), 16.0);
    EXPECT_EQ(StringToDouble(u"\u00E9", 1.25), 1.25);
    EXPECT_EQ(StringToInt(u"1\u0661", 0), 1); // non-ASCII digits end the number
}

TEST(ExtractNumber, TakesTheLastRunOfDigits)
{
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // The last run of digits may have text after it, and a minus sign is not part of it: "v-5"
    // gives 5. A line break with digits on both sides gives the fallback, while one at the very
    // end does no harm. Overflow gives the fallback too.
    const Case cases[] = {
        {"ITRF2014", 2014}, {"ab12cd34ef", 34}, {"v-5", 5},      {"nothing", -9},
        {"12\n34", -9},     {"12\r34", -9},     {"12 34\n", 34}, {"x99999999999", -9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractNumber(std::string(c.text), -9), c.expected) << c.text;
        EXPECT_EQ(ExtractNumber(FromUtf8(c.text), -9), c.expected) << c.text;
    }
    // U+2028 is the Unicode line separator and counts as a line break here, just like \n and \r.
    EXPECT_EQ(ExtractNumber(u"1\u20282", -9), -9);
}

TEST(Substrings, ClampToTheText)
{
    EXPECT_EQ(Left("abc", 2), "ab");
    EXPECT_EQ(Left("abc", 5), "abc");
    EXPECT_EQ(Right("abc", 5), "abc");
    EXPECT_EQ(Right("abc", 1), "c");
    EXPECT_EQ(Mid("abc", 3), "");
    // The count is cut to the four characters left after position 2. A start at or past the end,
    // as in the neighbouring checks, gives an empty text.
    EXPECT_EQ(Mid("abcdef", 2, 100), "cdef");
    EXPECT_EQ(Mid("abcdef", 2, 2), "cd");
    EXPECT_EQ(Mid("abc", 7, 1), "");
}

TEST(Formatting, PrintfRules)
{
    EXPECT_EQ(FormatString("%d-%s-%.2f", 3, "x", 1.5), "3-x-1.50");
    EXPECT_EQ(FormatString("%s", ""), "");
    // A long result must come back whole, so the output cannot be limited to a small fixed buffer.
    EXPECT_EQ(FormatString("%s", std::string(5000, 'a').c_str()).size(), 5000u);
    // In the char16_t form %s takes char16_t text, and %hs below takes char text. 2.25 is an exact
    // tie that rounds to the even digit, giving 2.2, which is then padded to five places.
    EXPECT_EQ(FormatWString(u"%d %s %5.1f|%-4s|%c", 3, u"\u20ACx", 2.25, u"ab", u'Z'), u"3 \u20ACx   2.2|ab  |Z");
    EXPECT_EQ(FormatWString(u"%hs=%lld%%", "k", 12345678901LL), u"k=12345678901%");
    // The precision cuts "abc" to two characters, and the star takes the width 4 from the
    // arguments, so 7 gets three blanks in front.
    EXPECT_EQ(FormatWString(u"%.2s|%*d", u"abc", 4, 7), u"ab|   7");
    EXPECT_EQ(FormatWString(u"50%"), u"50%");
}

TEST(Comparison, CaseAndStripping)
{
    EXPECT_TRUE(StringEquals("abc", "ABC", true));
    EXPECT_FALSE(StringEquals("abc", "ABC", false));
    EXPECT_FALSE(StringEquals("abc", "abcd", true));
    EXPECT_FALSE(StringEquals("\xE9", "\xC9", true)); // bytes above 0x7F never fold
    // The flags ignore case, drop blanks and drop the hyphen, in that order. With all three set
    // both sides become "wgs84"; without the last one the hyphen remains and the texts differ.
    EXPECT_TRUE(StringEqualsStripped("WGS 84", "wgs-84", true, true, true));
    EXPECT_FALSE(StringEqualsStripped("WGS 84", "wgs-84", true, true, false));
    EXPECT_TRUE(StringEqualsStripped(" a\tb ", "ab", false, true, false));
    // The first two texts match if they are equal or if they form the pair given by the next two,
    // in either order. Two empty texts are the exception: they do not match here.
    EXPECT_FALSE(EqualsOrPair("", "", "", "", true));
    EXPECT_TRUE(EqualsOrPair("a", "A", "x", "y", true));
    EXPECT_TRUE(EqualsOrPair("x", "y", "x", "y", false));
    EXPECT_TRUE(EqualsOrPair("Y", "x", "x", "y", true));
    EXPECT_FALSE(EqualsOrPair("x", "z", "x", "y", true));
}

TEST(Search, CaseAndEmptyParts)
{
    EXPECT_TRUE(Contains("abc", "", false));
    EXPECT_TRUE(Contains("", "", true));
    EXPECT_TRUE(Contains("ABC", "b", true));
    EXPECT_FALSE(Contains("ABC", "b", false));
    EXPECT_FALSE(Contains("\xC9", "\xE9", true));
    // The first flag asks for all parts instead of at least one, the second ignores case. An empty
    // list therefore succeeds for "all" and fails for "at least one".
    EXPECT_TRUE(ContainsStrings("abc", {}, true, false));
    EXPECT_FALSE(ContainsStrings("abc", {}, false, false));
    EXPECT_TRUE(ContainsStrings("abc", {"A", "c"}, true, true));
    EXPECT_FALSE(ContainsStrings("abc", {"a", "x"}, true, false));
    EXPECT_TRUE(ContainsStrings("abc", {"x", "b"}, false, false));
    EXPECT_TRUE(StartsWith("abc", "", false));
    EXPECT_FALSE(StartsWith("ab", "abc", false));
    EXPECT_TRUE(StartsWith("Abc", "aB", true));
    EXPECT_TRUE(StartsWithAny("abc", {"x", "ab"}, false));
    EXPECT_TRUE(EndsWith("abc", "", false));
    EXPECT_TRUE(EndsWith("abC", "Bc", true));
    EXPECT_FALSE(EndsWith("c", "abc", true));
    EXPECT_FALSE(EndsWithAny("abc", {"x", "y"}, false));
}

TEST(Replacement, AllAndSuffix)
{
    std::string s = "aaa";
    // Inserted text is not searched again: three letters become six. Searching it again would find
    // a new "a" after each replacement and not end.
    ReplaceAll(s, "a", "aa");
    EXPECT_EQ(s, "aaaaaa");
    s = "x.y.z";
    ReplaceAll(s, ".", "");
    EXPECT_EQ(s, "xyz");
    s = "abc";
    // An empty search text changes nothing, although it could be said to match at every position.
    ReplaceAll(s, "", "x");
    EXPECT_EQ(s, "abc");
    std::u16string w = u"a\\b\\c";
    ReplaceAll(w, u"\\", u"/");
    EXPECT_EQ(w, u"a/b/c");

    s = "Survey.PRO";
    // The suffix is compared without regard to case, and the result tells whether it matched, not
    // whether the text changed: the empty suffix below returns true and leaves "a" alone.
    EXPECT_TRUE(ReplaceSuffix(s, ".pro", ".new"));
    EXPECT_EQ(s, "Survey.new");
    s = "a.prox";
    EXPECT_FALSE(ReplaceSuffix(s, ".pro", ".new"));
    EXPECT_EQ(s, "a.prox");
    s = "a";
    EXPECT_TRUE(ReplaceSuffix(s, "", ".new"));
    EXPECT_EQ(s, "a");
    w = u"map.Grd";
    EXPECT_TRUE(ReplaceSuffix(w, u".GRD", u".gtx"));
    EXPECT_EQ(w, u"map.gtx");
}

TEST(PathTexts, NormaliseAndJoin)
{
    // With the flag set, trailing blanks go and the path gets a closing slash, but blank text
    // becomes empty and not "/". Without it a leading blank stays, though doubled slashes at the
    // end still become one.
    EXPECT_EQ(NormalizePathSlashes("C:\\data\\ ", true), "C:/data/");
    EXPECT_EQ(NormalizePathSlashes("C:/data//", false), "C:/data/");
    EXPECT_EQ(NormalizePathSlashes("   ", true), "");
    EXPECT_EQ(NormalizePathSlashes(" a\\b", false), " a/b");
    EXPECT_EQ(NormalizePathSlashes(u"a\\b", true), u"a/b/");

    // The separator follows the style of the folder, and none is added where one already stands.
    EXPECT_EQ(JoinPath("C:\\data", "file.txt"), "C:\\data\\file.txt");
    EXPECT_EQ(JoinPath("/srv/data", "x"), "/srv/data/x");
    EXPECT_EQ(JoinPath("/srv/data/", "x"), "/srv/data/x");
    // A folder that already ends in the name, case ignored, comes back as it is. The match need
    // not begin at a separator.
    EXPECT_EQ(JoinPath("C:\\mygrids", "GRIDS"), "C:\\mygrids");
    EXPECT_EQ(JoinPath("", "x"), "x");
    EXPECT_EQ(JoinPath("dir", ""), "dir");
    EXPECT_EQ(JoinPath(u"C:\\data", u"f"), u"C:\\data\\f");
}

TEST(CaseAndWords, ClassifyAndSplit)
{
    // Folding covers ASCII letters alone, so 0xC9 and U+00C9 stay as they are.
    EXPECT_EQ(ToLower("AbC\xC9"), "abc\xC9");
    EXPECT_EQ(ToLower(u"AbC\u00C9"), u"abc\u00C9");
    EXPECT_EQ(ToTitleCase("hello WORLD", std::locale::classic()), "Hello World");
    EXPECT_EQ(ToTitleCase("o'neil", std::locale::classic()), "O'neil");
    EXPECT_TRUE(IsPrintableAscii(std::string()));
    EXPECT_TRUE(IsPrintableAscii("a ~"));
    EXPECT_FALSE(IsPrintableAscii("a\tb"));
    EXPECT_FALSE(IsPrintableAscii("a\x80"));
    EXPECT_FALSE(IsPrintableAscii(u"a\u00E9"));

    // A space goes in where letters and digits touch, in both directions. In "A-1" the hyphen
    // already parts them.
    EXPECT_EQ(SeparateLettersAndDigits("ab12"), "ab 12");
    EXPECT_EQ(SeparateLettersAndDigits("x1y2"), "x 1 y 2");
    EXPECT_EQ(SeparateLettersAndDigits("A-1"), "A-1");

    using Words = std::vector<std::string>;
    // Words end at separators, which are dropped, and at changes between letters and digits.
    // Neighbouring or outer separators leave empty words, and empty text yields one empty word, so
    // the list is not empty even then.
    EXPECT_EQ(SplitWords("Zone12N_test"), (Words{"Zone", "12", "N", "test"}));
    EXPECT_EQ(SplitWords("a__b"), (Words{"a", "", "b"}));
    EXPECT_EQ(SplitWords(""), (Words{""}));
    EXPECT_EQ(SplitWords("-a "), (Words{"", "a", ""}));
}

TEST(Utf8Shorthands, ThrowWhatTheConvertersThrow)
{
    EXPECT_EQ(ToUtf8(u"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(FromUtf8("\xC3\xA9"), u"\u00E9");
    // C0 80 is an overlong form of the null character, which UTF-8 forbids.
    EXPECT_THROW(FromUtf8("\xC0\x80"), Vyk::utf_encoding_error);
}

} // namespace
