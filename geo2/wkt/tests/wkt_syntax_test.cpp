// The tokenizer's kinds, statuses and counts, and the printers' layouts.
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Vyk::geo2::wkt_syntax_tests {

using wkt::token_type;
using T = token_type;

// One row of the table: a text and what one scan of it must give. No row lists a comma or a quote
// character, but a quoted text stays even when empty.
struct tokenizer_case
{
    std::string text;
    std::vector<std::pair<std::string, token_type>> tokens; // as kept
    // One value even when a text breaks several rules: ][[ has a close without an open, a bracket
    // without a word and two left open, and the last of these is what is reported.
    wkt::tokenizer::status status;
    // Counts the words an opening bracket follows, not words as such: A[B[C[1]]] has 3, x.5 has
    // none.
    unsigned keywords;
    // The deepest nesting reached. A stray close does not take the depth below zero: ]A[1] still
    // reaches 1.
    unsigned depth;
};

// The mutable tree's drop set: whitespace, commas and quote characters.
std::vector<std::pair<std::string, token_type>> TreeTokens(const std::string& text, wkt::tokenizer& cutter)
{
    cutter.set_dropped({T::whitespace, T::comma, T::open_quote, T::close_quote});
    std::vector<std::pair<std::string, token_type>> out;
    for (const auto& t : cutter.tokenize(text))
        out.emplace_back(std::string(t.view()), t.type);
    return out;
}

TEST(WktTokenizer, TableOfTexts)
{
    const std::string quote = "\"";
    // The numeric rows show where a number ends: a sign after digits starts a new one, a second
    // point does too, and a point may be its last character (5.). A full date and time stays one
    // token although it holds minus signs.
    const std::vector<tokenizer_case> cases = {
        {"", {}, wkt::tokenizer::ok, 0, 0},
        {"A[1", {{"A", T::keyword}, {"[", T::open_bracket}, {"1", T::integer}}, wkt::tokenizer::unclosed_bracket, 1, 1},
        {"]A[1]",
         {{"]", T::close_bracket},
          {"A", T::keyword},
          {"[", T::open_bracket},
          {"1", T::integer},
          {"]", T::close_bracket}},
         wkt::tokenizer::unmatched_close,
         1,
         1},
        // The inner bracket follows a bracket, not a word.
        {"A[[1]]",
         {{"A", T::keyword},
          {"[", T::open_bracket},
          {"[", T::open_bracket},
          {"1", T::integer},
          {"]", T::close_bracket},
          {"]", T::close_bracket}},
         wkt::tokenizer::bracket_without_word,
         1,
         2},
        {"1[2]",
         {{"1", T::integer}, {"[", T::open_bracket}, {"2", T::integer}, {"]", T::close_bracket}},
         wkt::tokenizer::bracket_without_word,
         0,
         1},
        // Whitespace is dropped before the keyword test.
        {"A [\"x\"]",
         {{"A", T::keyword}, {"[", T::open_bracket}, {"x", T::quoted_text}, {"]", T::close_bracket}},
         wkt::tokenizer::ok,
         1,
         1},
        // A doubled quote stays in the text, raw.
        {quote + "a" + quote + quote + "b" + quote, {{"a\"\"b", T::quoted_text}}, wkt::tokenizer::ok, 0, 0},
        {quote + quote + "abc", {{"", T::quoted_text}, {"abc", T::word}}, wkt::tokenizer::ok, 0, 0},
        {quote + quote, {{"", T::quoted_text}}, wkt::tokenizer::ok, 0, 0},
        // An opening quote at the very end gives an empty text.
        {"x" + quote, {{"x", T::word}, {"", T::quoted_text}}, wkt::tokenizer::ok, 0, 0},
        {"12-3", {{"12", T::integer}, {"-3", T::integer}}, wkt::tokenizer::ok, 0, 0},
        // A point before a digit starts a number; one before anything else
        // stays unclassified.
        {"1.5.3", {{"1.5", T::decimal}, {".3", T::decimal}}, wkt::tokenizer::ok, 0, 0},
        {".5 -.5 +.5e3 5.", {{".5", T::decimal}, {"-.5", T::decimal}, {"+.5e3", T::exponent}, {"5.", T::decimal}},
         wkt::tokenizer::ok, 0, 0},
        {"x.5", {{"x", T::word}, {".5", T::decimal}}, wkt::tokenizer::ok, 0, 0},
        {".x .e", {{".", T::unclassified}, {"x", T::word}, {".", T::unclassified}, {"e", T::word}},
         wkt::tokenizer::ok, 0, 0},
        {"#.5", {{"#", T::unclassified}, {".5", T::decimal}}, wkt::tokenizer::ok, 0, 0},
        {"2017-06-20T12:00:00Z", {{"2017-06-20T12:00:00Z", T::date_time}}, wkt::tokenizer::ok, 0, 0},
        {"1.5e-06 7E+3", {{"1.5e-06", T::exponent}, {"7E+3", T::exponent}}, wkt::tokenizer::ok, 0, 0},
        {"_a1 b_2", {{"_a1", T::word}, {"b_2", T::word}}, wkt::tokenizer::ok, 0, 0},
        // Brackets of either shape close each other.
        {"A(1]",
         {{"A", T::keyword}, {"(", T::open_bracket}, {"1", T::integer}, {"]", T::close_bracket}},
         wkt::tokenizer::ok,
         1,
         1},
        {"A[1)",
         {{"A", T::keyword}, {"[", T::open_bracket}, {"1", T::integer}, {")", T::close_bracket}},
         wkt::tokenizer::ok,
         1,
         1},
        {"A[B[C[1]]]",
         {{"A", T::keyword},
          {"[", T::open_bracket},
          {"B", T::keyword},
          {"[", T::open_bracket},
          {"C", T::keyword},
          {"[", T::open_bracket},
          {"1", T::integer},
          {"]", T::close_bracket},
          {"]", T::close_bracket},
          {"]", T::close_bracket}},
         wkt::tokenizer::ok,
         3,
         3},
        // Bytes above 0x7F start nothing; "*=" before white space joins it.
        {"\xc2\xb0x *= y", {{"\xc2\xb0", T::unclassified}, {"x", T::word}, {"y", T::word}}, wkt::tokenizer::ok, 0, 0},
        // 1 is set last and wins over 2 and 3.
        {"][[",
         {{"]", T::close_bracket}, {"[", T::open_bracket}, {"[", T::open_bracket}},
         wkt::tokenizer::unclosed_bracket,
         0,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        wkt::tokenizer cutter;
        // Has to come first: the three checks below read what this scan left in the cutter.
        EXPECT_EQ(TreeTokens(c.text, cutter), c.tokens);
        EXPECT_EQ(cutter.result(), c.status);
        EXPECT_EQ(cutter.keyword_count(), c.keywords);
        EXPECT_EQ(cutter.maximum_depth(), c.depth);
    }
}

// With no drop set, the tokens laid end to end must give the text back byte for byte. The text
// tries this with a doubled quote, a tab, a blank before a comma and a byte above 0x7F.
TEST(WktTokenizer, KeepsEveryByteWhenNothingIsDropped)
{
    const std::string text = "PROJCS[\"a \"\"b\"\" c\" , 1.5e3,\tEAST ]  \xff*\n";
    wkt::tokenizer cutter;
    const auto tokens = cutter.tokenize(text);
    EXPECT_EQ(wkt::print_compact(tokens), text);
    for (const auto& t : tokens) {
        EXPECT_EQ(t.whole(), std::string_view(text));
        // Only a quoted text may be empty, as between two adjoining quotes; a token of another
        // kind without length would mean a scan that did not advance.
        EXPECT_GT(t.length + (t.type == T::quoted_text ? 1u : 0u), 0u);
    }
    // A whitespace token swallows the unclassified bytes before the line feed.
    EXPECT_EQ(tokens.back().type, T::whitespace);
    EXPECT_EQ(tokens.back().view(), "\xff*\n");
}

TEST(WktTokenizer, MovedTokenKeepsOffsetAndCutsLength)
{
    const std::string text = "AB[12345]";
    wkt::tokenizer cutter;
    const auto tokens = cutter.tokenize(text);
    const std::string shorter = "AB[12";
    // Token 2 is 12345, at offset 3 with length 5. The shorter text has 5 bytes, so 2 are left
    // from offset 3 on: the length is cut to 2 and the kind is carried over.
    const auto moved = tokens[2].moved_to(shorter);
    EXPECT_EQ(moved.view(), "12");
    EXPECT_EQ(moved.type, T::integer);
    // Offset 3 lies beyond the 2 bytes of AB, so the move throws instead of giving an empty token.
    EXPECT_THROW(tokens[2].moved_to("AB"), std::out_of_range);
}

const char kNested[] = "A[\"a\",B[\"b\",C[\"c\",1,AUTHORITY[\"x\",\"1\"]]],UNIT[\"u\",1]]";

wkt::formatter TreeLayout()
{
    wkt::formatter layout;
    layout.multi_line = true;
    layout.indent_char = ' ';
    layout.indent_width = 4;
    layout.line_per_node = true;
    layout.bracket_style = 0;
    // The default list holds a SPHEROID on one line; with the list empty, its AUTHORITY goes on a
    // line of its own like any other node.
    layout.single_line_keywords.clear();
    return layout;
}

TEST(WktFormatter, LinePerNodeIndentsByFourBlanks)
{
    // A comma ends the line only where a node follows: the one between "c" and 1 does not, the one
    // before AUTHORITY does, at depth 3 and so with 3 * 4 = 12 blanks. Closing brackets stay
    // behind the last item.
    const std::string expected = "A[\"a\",\n"
                                 "    B[\"b\",\n"
                                 "        C[\"c\",1,\n"
                                 "            AUTHORITY[\"x\",\"1\"]]],\n"
                                 "    UNIT[\"u\",1]]";
    EXPECT_EQ(wkt::reformat(TreeLayout(), kNested), expected);
    EXPECT_EQ(wkt_object(kNested).to_string(true), expected);
    EXPECT_EQ(TreeLayout().print_tree(wkt_object(kNested)), expected);
}

TEST(WktFormatter, SingleLineKeywordsKeepTheirNodesWhole)
{
    const std::string spheroid = "SPHEROID[\"s\",1,2,AUTHORITY[\"x\",\"1\"]]";
    EXPECT_EQ(wkt::reformat(wkt::formatter(), spheroid), spheroid);
    EXPECT_EQ(wkt::reformat(TreeLayout(), spheroid), "SPHEROID[\"s\",1,2,\n    AUTHORITY[\"x\",\"1\"]]");
    // Inside a listed node commas never break and keywords start no line,
    // also with one item per line.
    wkt::formatter items;
    // One item per line rather than one node: the plain 2 after the comma gets its own line, which
    // it would not with line_per_node set.
    items.line_per_node = false;
    items.set_single_line_keywords({"S"});
    // Stored in lower case, yet the S in the text below matches, so case does not count.
    EXPECT_EQ(items.single_line_keywords, std::vector<std::string>{"s"});
    EXPECT_EQ(wkt::reformat(items, "G[S[\"s\",1,A[\"x\",\"1\"]],2]"), "G[\n    S[\"s\",1,A[\"x\",\"1\"]],\n    2]");
}

TEST(WktFormatter, BracketStylesAndSpacing)
{
    wkt::formatter flat;
    flat.multi_line = false;
    flat.bracket_style = 2;
    EXPECT_EQ(wkt::reformat(flat, "A[1]"), "A(1)");
    flat.bracket_style = 1;
    EXPECT_EQ(wkt::reformat(flat, "A(1)"), "A[1]");
    // Styles 1 and 2 rewrite each bracket as square or round; with 7 each stays as written, even
    // in a pair of mixed shapes.
    flat.bracket_style = 7;
    EXPECT_EQ(wkt::reformat(flat, "A(1]"), "A(1]");
    flat.space_before_comma = true;
    flat.space_after_comma = true;
    EXPECT_EQ(wkt::reformat(flat, "A[1,2]"), "A[1 , 2]");

    wkt::formatter breaks = TreeLayout();
    breaks.break_before_open = true;
    // The opening bracket takes the indent of its keyword: A's at 0, B's at 4. B starts a line
    // although no comma stands before it.
    EXPECT_EQ(wkt::reformat(breaks, "A[B[1]]"), "A\n[\n    B\n    [1]]");
    breaks.break_before_open = false;
    breaks.break_before_close = true;
    EXPECT_EQ(wkt::reformat(breaks, "A[B[1]]"), "A[\n    B[1\n    ]\n]");
}

TEST(WktFormatter, CompactKeepsBlanksInsideQuotes)
{
    const std::string indented = "PROJCS[\"WGS 84 / UTM zone 31N\",\n    GEOGCS[\"WGS 84\",\r\n\tUNIT[\"degree\", "
                                 "0.0174532925199433]],\n    AXIS[\"Easting\" , EAST]]\n";
    EXPECT_EQ(wkt::compact(indented),
              "PROJCS[\"WGS 84 / UTM zone 31N\",GEOGCS[\"WGS 84\",UNIT[\"degree\",0.0174532925199433]],AXIS["
              "\"Easting\",EAST]]");
    // Bracket errors are not its business.
    EXPECT_EQ(wkt::compact("] A [ 1 [ "), "]A[1[");
}

// The printer takes brackets, commas and quotes from constant texts rather than from the source.
// whole() gives the entire text a token was cut from, which tells the two apart.
TEST(WktFormatter, PrinterTokensPointIntoTheLexerTexts)
{
    const wkt_object tree("A[\"x\",1]");
    for (const auto& t : tree.tokens()) {
        if (t.type == T::open_bracket || t.type == T::close_bracket) {
            EXPECT_EQ(t.whole(), wkt::lexer_brackets);
        }
        if (t.type == T::comma || t.type == T::open_quote || t.type == T::close_quote) {
            EXPECT_EQ(t.whole(), wkt::lexer_comma_quote);
        }
    }
}

} // namespace Vyk::geo2::wkt_syntax_tests
