/*
 * Pins down the exact results of the string class: construction, formatting, searching, cutting,
 * trimming, editing, comparison and direct buffer access. Many tests are tables of a call and its
 * expected value, with the edge cases side by side, because callers depend on how out-of-range
 * positions are clamped or reported. Several cases pass a string to its own method, where the
 * result must be built before the old text is lost.
 */
#include "platform/mfc/cstring.h"

#include "platform/mfc/cexception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

namespace
{
TEST(CString, ConstructionFromNullAndCounts)
{
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_EQ(CString("abcdef", 3), "abc");
    EXPECT_EQ(CString('x', 3), "xxx");
    EXPECT_EQ(CString(std::string_view("view")), "view");
    // The explicit count keeps the NUL inside the text; without it the length would be 1.
    const CString withNul("a\0b", 3);
    EXPECT_EQ(withNul.GetLength(), 3);
}

TEST(CString, IndexingWithAnyIntegerAndRangeChecks)
{
    CString s("abc");
    // The class also converts to a character pointer, which has a built-in subscript. These index
    // types must still compile without ambiguity.
    const std::size_t last = 2;
    const INT_PTR first = 0;
    EXPECT_EQ(s[last], 'c');
    EXPECT_EQ(s[first], 'a');
    s.SetAt(1, 'B');
    EXPECT_EQ(s.GetAt(1), 'B');
    // The nearest bad indexes on both sides; 3 equals the length, so the terminator's place is
    // refused as well.
    for (const int bad : {-1, 3})
    {
        try
        {
            s.GetAt(bad);
            ADD_FAILURE() << bad;
        }
        catch (CInvalidArgException* e)
        {
            e->Delete();
        }
    }
}

TEST(CString, FormatAndAppendFormat)
{
    CString s;
    // 1.005 is stored slightly below its written value and would print as 1.00. The small addition
    // moves it clearly past the rounding point.
    s.Format("%s-%03d-%.2f", "L", 7, 1.005 + 0.001);
    EXPECT_EQ(s, "L-007-1.01");
    s.AppendFormat("|%x", 255u);
    EXPECT_EQ(s, "L-007-1.01|ff");

    // Long enough to show that the result is not cut at a small fixed buffer: 5000 characters and
    // the exclamation mark.
    const std::string long_text(5000, 'q');
    s.Format("%s!", long_text.c_str());
    EXPECT_EQ(s.GetLength(), 5001);

    // The argument may be the string itself.
    s = "abc";
    // The argument points into the text being replaced, so the new text has to be complete before
    // the old one is given up.
    s.Format("<%s>", s.GetString());
    EXPECT_EQ(s, "<abc>");
}

TEST(CString, MidLeftRightClampLikeTheOlderCode)
{
    const CString s("abcdef");
    // A negative start counts as 0 and leaves the count alone, so Mid(-3, 2) gives "ab". A count
    // past the end is cut, and a negative count gives an empty string.
    const struct
    {
        CString got;
        const char* expected;
    } cases[] = {
        {s.Mid(2), "cdef"},      {s.Mid(2, 2), "cd"},   {s.Mid(-3, 2), "ab"}, {s.Mid(4, 10), "ef"},
        {s.Mid(6), ""},          {s.Mid(9, 2), ""},     {s.Mid(1, -1), ""},   {s.Left(2), "ab"},
        {s.Left(-1), ""},        {s.Left(99), "abcdef"}, {s.Right(2), "ef"},  {s.Right(99), "abcdef"},
        {s.Right(-2), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(CString, FindEdges)
{
    const CString s("a.b.c");
    // The text has length 5. An empty search text is found even at 5, while a character is not,
    // and starts of -1 or 6 give -1. FindOneOf returns the earliest hit in the text, "b" at 2,
    // whatever the order of the set.
    const struct
    {
        int got;
        int expected;
    } cases[] = {
        {s.Find('.'), 1},          {s.Find('.', 2), 3},     {s.Find('.', 4), -1},  {s.Find('.', 5), -1},
        {s.Find('.', -1), -1},     {s.Find("b.c"), 2},      {s.Find("b", 3), -1},  {s.Find("", 5), 5},
        {s.Find("c", 6), -1},      {s.ReverseFind('.'), 3}, {s.ReverseFind('x'), -1},
        {s.FindOneOf("cb"), 2},    {s.FindOneOf("xyz"), -1}, {s.FindOneOf(""), -1},
        {CString().Find('a'), -1}, {CString().ReverseFind('a'), -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(CString, TokenizeSkipsRunsOfDelimitersAndEndsWithMinusOne)
{
    const CString s(",,alpha, beta,,gamma,");
    std::vector<std::string> tokens;
    int pos = 0;
    // The loop tests pos and not the token: the call after "gamma" finds just the last comma,
    // returns an empty string and sets pos to -1.
    for (CString token = s.Tokenize(", ", pos); pos != -1; token = s.Tokenize(", ", pos))
        tokens.emplace_back(token.GetString());
    EXPECT_EQ(tokens, (std::vector<std::string>{"alpha", "beta", "gamma"}));

    pos = 0;
    // With no delimiters the whole rest is one token, and the next call ends the walk.
    EXPECT_EQ(CString("rest").Tokenize("", pos), "rest");
    EXPECT_EQ(CString("rest").Tokenize("", pos), "");
    EXPECT_EQ(pos, -1);

    pos = 0;
    EXPECT_EQ(CString(",,,").Tokenize(",", pos), "");
    EXPECT_EQ(pos, -1);
}

TEST(CString, TrimVariants)
{
    const struct
    {
        const char* input;
        // The string is passed by value, so trimming changes a copy. Lambdas without captures
        // convert to this plain pointer type.
        CString (*op)(CString);
        const char* expected;
    } cases[] = {
        {" \t a b \r\n", [](CString s) { return s.Trim(); }, "a b"},
        {"  ab  ", [](CString s) { return s.TrimLeft(); }, "ab  "},
        {"  ab  ", [](CString s) { return s.TrimRight(); }, "  ab"},
        {"xxaxx", [](CString s) { return s.Trim('x'); }, "a"},
        {"-+a+-", [](CString s) { return s.Trim("+-"); }, "a"},
        {"   ", [](CString s) { return s.Trim(); }, ""},
        {"a\xA0", [](CString s) { return s.Trim(); }, "a\xA0"},   // only ASCII white space
        {"ab", [](CString s) { return s.TrimLeft(""); }, "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.op(c.input), c.expected) << c.input;
}

TEST(CString, ReplaceRemoveInsertDelete)
{
    CString s("aaa");
    EXPECT_EQ(s.Replace("aa", "b"), 1);   // non-overlapping, left to right
    EXPECT_EQ(s, "ba");
    s = "x.y.z";
    EXPECT_EQ(s.Replace(".", "::"), 2);
    EXPECT_EQ(s, "x::y::z");
    // An empty search text matches nothing, so the string stays as it is.
    EXPECT_EQ(s.Replace("", "q"), 0);
    EXPECT_EQ(s.Replace("::", ""), 2);
    EXPECT_EQ(s, "xyz");
    EXPECT_EQ(s.Replace('y', 'Y'), 1);
    EXPECT_EQ(s.Replace('Y', 'Y'), 0);
    EXPECT_EQ(s.Remove('x'), 1);
    EXPECT_EQ(s, "Yz");
    // Insert returns the new length and clamps the position: 99 appends and -5 goes to the front.
    // The text grows from "Yz" to "Y--z", "Y--z!" and "<Y--z!".
    EXPECT_EQ(s.Insert(1, "--"), 4);
    EXPECT_EQ(s.Insert(99, '!'), 5);
    EXPECT_EQ(s.Insert(-5, '<'), 6);
    EXPECT_EQ(s, "<Y--z!");
    EXPECT_EQ(s.Delete(1, 3), 3);
    EXPECT_EQ(s, "<z!");
    // The count is cut at the end of the text. A start beyond the end, as in the next call,
    // removes nothing and still returns the length.
    EXPECT_EQ(s.Delete(2, 99), 2);
    EXPECT_EQ(s.Delete(5), 2);
    EXPECT_EQ(s, "<z");
}

TEST(CString, CaseAndComparison)
{
    CString s("Ab\xC6z");
    // Case changes touch ASCII letters alone, so the byte C6 stays the same in both directions.
    EXPECT_EQ(CString(s).MakeUpper(), "AB\xC6Z");
    EXPECT_EQ(CString(s).MakeLower(), "ab\xC6z");
    // The literal is split because b and A are hex digits and would otherwise be read as part of
    // the escape.
    EXPECT_EQ(CString(s).MakeReverse(), "z\xC6" "bA");

    EXPECT_EQ(CString("abc").Compare("abd"), -1);
    EXPECT_EQ(CString("abc").Compare("abc"), 0);
    EXPECT_EQ(CString("\xE9").Compare("z"), 1);   // bytes compare unsigned
    EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
    EXPECT_EQ(CString("ab").CompareNoCase("ABC"), -1);
    // The underscore (5F) lies between "A" (41) and "a" (61), so folding to upper case would give
    // the opposite result.
    EXPECT_EQ(CString("_").CompareNoCase("A"), -1);  // folds to lower case
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("a") == "a");
    EXPECT_TRUE("a" == CString("a"));
    EXPECT_TRUE(CString("a") != "b");
}

TEST(CString, GetBufferAndReleaseBuffer)
{
    CString s("abc");
    char* p = s.GetBuffer(10);
    std::strcpy(p, "hello");
    s.ReleaseBuffer();   // takes the length up to the first NUL
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(s.GetLength(), 5);

    p = s.GetBuffer(20);
    std::memcpy(p, "ab\0cd", 5);
    // The given length keeps the NUL and what follows it. The later call with -1 measures again
    // and stops at index 2.
    s.ReleaseBuffer(5);
    EXPECT_EQ(s.GetLength(), 5);
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s, "ab");

    // Keeps "ab" and makes the length 3, so the test has just the third character to fill in.
    p = s.GetBufferSetLength(3);
    p[2] = 'z';
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, "abz");
}

TEST(CString, SpansAndConcatenation)
{
    const CString s("123abc456");
    EXPECT_EQ(s.SpanIncluding("0123456789"), "123");
    EXPECT_EQ(s.SpanExcluding("cb"), "123a");
    EXPECT_EQ(s.SpanExcluding("xyz"), s);
    EXPECT_EQ(s.SpanIncluding("x"), "");

    CString t = "a" + CString("b") + 'c' + "d";
    t += 'e';
    t += "f";
    // The source is the string's own buffer, which may move while the text doubles from 6 to 12
    // characters.
    t += t;
    EXPECT_EQ(t, "abcdefabcdef");
    EXPECT_STREQ(static_cast<const char*>(t), "abcdefabcdef");
}

TEST(CString, UsableAsMapKey)
{
    std::map<CString, int> ordered{{"b", 2}, {"a", 1}};
    EXPECT_EQ(ordered.begin()->first, "a");
    // Equal texts must hash alike, or the second "x" would be kept as a third entry.
    std::unordered_set<CString> hashed{"x", "y", "x"};
    EXPECT_EQ(hashed.size(), 2u);
}

TEST(CString, ToSystemPathConvertsFromAnsi)
{
    // Cleared so that a value from the environment cannot change the result. Byte 80 then converts
    // to the euro sign, E2 82 AC in UTF-8.
    unsetenv("VYK_ANSI_CODEPAGE");
    EXPECT_EQ(win::ToSystemPath(CString("C:\\Data\\\x80.txt")), "C:/Data/\xE2\x82\xAC.txt");
}
} // namespace
