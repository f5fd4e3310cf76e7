// The mutable tree: parsing edge cases, values, children, edits, names,
// printing and the tolerant comparison.
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/tests/hostile_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace Vyk::geo2::wkt_object_tests {

struct parse_case
{
    std::string text;
    bool parses;
    unsigned children; // the root is a container when it has any
    std::string compact;
};

TEST(WktObject, ParseEdgeCases)
{
    const std::vector<parse_case> cases = {
        {"", true, 0, ""},
        {"A[1]B[2]", true, 2, "A[1],B[2]"},
        {"A[1", false, 0, ""},
        // A bracket without a word is no node: its values go to A and its
        // closing bracket ends A; the rest is dropped.
        {"A[1,[2],3]", true, 1, "A[1,2]"},
        // Stray closing brackets are skipped.
        {"]A[1]", true, 1, "A[1]"},
        {"A[1]]", true, 1, "A[1]"},
        {"A[1]]B[2]", true, 2, "A[1],B[2]"},
        {"A[\"x\",1,B[\"y\",2]]", true, 1, "A[\"x\",1,B[\"y\",2]]"},
        // Values after a child print before the children.
        {"A[B[1],2]", true, 1, "A[2,B[1]]"},
        {"A(1]", true, 1, "A[1]"},
        // date_time and unclassified tokens are values too: dropped, they
        // would move the values after them.
        {"A[2017-06-20T12:00:00Z,*,\"\",EAST]", true, 1, "A[2017-06-20T12:00:00Z,*,\"\",EAST]"},
        {"K[]", true, 1, "K[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const wkt_object tree(c.text);
        EXPECT_EQ(tree.child_count(), c.children);
        EXPECT_EQ(tree.is_list(), c.children > 0);
        EXPECT_EQ(tree.to_string(false), c.compact);
        wkt_object target;
        target.add_child(wkt_object("X[]"));
        EXPECT_EQ(target.parse(c.text), c.parses);
        EXPECT_EQ(target.child_count(), 1 + c.children);
    }
}

TEST(WktObject, ContainerAndKeywordlessNodesPrint)
{
    wkt_object node;
    node.add_value("v");
    EXPECT_EQ(node.to_string(false), "");
    EXPECT_FALSE(node.is_list());
    wkt_object empty_leaf;
    empty_leaf.keyword = "K";
    EXPECT_EQ(empty_leaf.to_string(false), "K[]");
}

// A keyword matches whole: the start of a keyword is another keyword, and a
// node spelt GEOGC is no GEOGCS (nor PROJECTION a PROJECTION_NAME).
TEST(WktObject, KeywordTestsTrimAndMatchWhole)
{
    const wkt_object tree("GEOGCS[\"g\"]PROJECTION[\"p\"]GEOGC[\"s\"]G[]T[]");
    const wkt_object& geogcs = *tree.child_at(0);
    const wkt_object& projection = *tree.child_at(1);
    EXPECT_TRUE(geogcs.has_keyword("GEOGCS"));
    EXPECT_TRUE(geogcs.has_keyword("  GEOGCS"));
    EXPECT_FALSE(geogcs.has_keyword("  GEOGCS["));
    EXPECT_FALSE(geogcs.has_keyword("GEOG"));
    EXPECT_FALSE(geogcs.has_keyword("geogcs"));
    EXPECT_FALSE(projection.has_keyword("PROJECTION_NAME"));
    EXPECT_TRUE(projection.has_keyword("PROJECTION"));
    EXPECT_FALSE(tree.child_at(2)->has_keyword("GEOGCS"));
    EXPECT_FALSE(tree.child_at(3)->has_keyword("GEOGCS"));
    EXPECT_FALSE(tree.child_at(4)->has_keyword("TRANSFORM"));
    EXPECT_FALSE(wkt::is_crs(*tree.child_at(3)));
    EXPECT_TRUE(wkt_object().has_keyword(" \t"));
    EXPECT_FALSE(wkt_object().has_keyword("A"));
}

// What stands between two commas (or a comma and a bracket) is one value:
// a token glued to another, or two tokens without a comma between them, is
// one bare value that reads as no number, never as its first part; an empty
// place is an empty value, so that the values after it stay where they are.
TEST(WktObject, EachPlaceBetweenCommasIsOneValue)
{
    struct
    {
        const char* text;
        std::vector<std::string> values;
        std::vector<std::int32_t> kinds;
    } const cases[] = {
        {"A[\"x\",3x]", {"x", "3x"}, {wkt_value::quoted, wkt_value::unquoted}},
        {"A[3 x]", {"3 x"}, {wkt_value::unquoted}},
        {"A[#3]", {"#3"}, {wkt_value::unquoted}},
        {"A[# 3]", {"# 3"}, {wkt_value::unquoted}},
        {"A[1.2.3]", {"1.2.3"}, {wkt_value::unquoted}},
        {"A[0x1p-1]", {"0x1p-1"}, {wkt_value::unquoted}},
        {"A[297x]", {"297x"}, {wkt_value::unquoted}},
        {"A[12-3]", {"12-3"}, {wkt_value::unquoted}},
        {"A[*]", {"*"}, {wkt_value::unquoted}},
        {"A[\"x\"y]", {"\"x\"y"}, {wkt_value::unquoted}},
        {"A[1,,2]", {"1", "", "2"}, {wkt_value::unquoted, wkt_value::unquoted, wkt_value::unquoted}},
        {"A[1,]", {"1", ""}, {wkt_value::unquoted, wkt_value::unquoted}},
        {"A[2020-01-01]", {"2020-01-01"}, {wkt_value::unquoted}},
        // Sound texts keep their values as before.
        {"A[ \"a, b\" , .5 ,5.,-1e-3,+1E+2,EAST,\"\"]", {"a, b", ".5", "5.", "-1e-3", "+1E+2", "EAST", ""},
         {wkt_value::quoted, wkt_value::unquoted, wkt_value::unquoted, wkt_value::unquoted, wkt_value::unquoted,
          wkt_value::unquoted, wkt_value::quoted}},
        {"A[]", {}, {}},
        {"A[\"n\",B[1],2]", {"n", "2"}, {wkt_value::quoted, wkt_value::unquoted}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const wkt_object tree(c.text);
        ASSERT_EQ(tree.child_count(), 1u);
        const wkt_object& a = *tree.child_at(0);
        ASSERT_EQ(a.value_count(), c.values.size());
        for (unsigned i = 0; i < a.value_count(); ++i) {
            EXPECT_EQ(a.value(i), c.values[i]) << i;
            EXPECT_EQ(a.value_kind(i), c.kinds[i]) << i;
        }
        // Printed and parsed again, the same values.
        EXPECT_EQ(wkt_object(a.to_string(false)).child_at(0)->values, a.values);
    }
}

// Every number of the grammar reads as itself, whatever the C locale says of
// the decimal point; anything else reads as no number.
TEST(WktObject, NumbersReadAsThemselvesInAnyLocale)
{
    struct
    {
        const char* text;
        bool number;
        double value;
    } const cases[] = {
        {".5", true, 0.5},      {"-.5", true, -0.5},   {"+.5", true, 0.5},     {"5.", true, 5.0},
        {"0.5", true, 0.5},     {"1e-3", true, 1e-3},  {"1E+2", true, 100.0},  {"+7", true, 7.0},
        {"-0.0174532925199433", true, -0.0174532925199433},
        {"3x", false, 0.0},     {"3 x", false, 0.0},   {"#3", false, 0.0},     {"1.2.3", false, 0.0},
        {"0x1p-1", false, 0.0}, {"297x", false, 0.0},  {".", false, 0.0},      {"-", false, 0.0},
        {"1e", false, 0.0},     {"e5", false, 0.0},    {"inf", false, 0.0},    {"nan", false, 0.0},
        {"1e999", false, 0.0},  {"", false, 0.0},      {" 1", false, 0.0},     {"1,5", false, 0.0},
        {"+-1", false, 0.0},    {"--1", false, 0.0},   {"1e+-3", false, 0.0},
    };
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // tools/install-deps generates the locale; its decimal point is a comma.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 locale: run tools/install-deps";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -99.0;
        EXPECT_EQ(wkt::read_number(c.text, value), c.number);
        EXPECT_EQ(wkt::is_number(c.text), c.number);
        if (c.number) {
            EXPECT_EQ(value, c.value);
        }
        // A blank or a comma makes more than the one value of the tree.
        if (std::string(c.text).find_first_of(" ,") == std::string::npos) {
            const wkt_object tree("A[" + std::string(c.text) + "]");
            EXPECT_EQ(tree.child_at(0)->value_as_double(0), c.value);
        }
        const const_wkt_object frozen("A[" + std::string(c.text) + "]");
        if (c.number) {
            EXPECT_EQ(frozen.children()->value_as_double(0), c.value);
        }
    }
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(WktObject, ValuesAndTheirNeutralResults)
{
    wkt_object node("N[\"name\",12,1.5e2,EAST]");
    wkt_object& n = *node.child_at(0);
    EXPECT_EQ(n.name(), "name");
    EXPECT_EQ(n.first_value(), "name");
    EXPECT_EQ(n.value_count(), 4u);
    EXPECT_EQ(n.value_as_int(1), 12);
    EXPECT_DOUBLE_EQ(n.value_as_double(2), 150.0);
    EXPECT_EQ(n.value_as_double(3), 0.0);
    EXPECT_EQ(n.value_as_int(5), 0);
    EXPECT_EQ(n.value_as_double(5), 0.0);
    EXPECT_EQ(n.value(5), "");
    EXPECT_EQ(n.value_kind(0), wkt_value::quoted);
    EXPECT_EQ(n.value_kind(1), wkt_value::unquoted);
    EXPECT_EQ(n.value_kind(9), -1);
    EXPECT_TRUE(n.has_value("EAST"));
    EXPECT_FALSE(n.has_value("east"));

    EXPECT_FALSE(n.set_value(1, "x"));
    EXPECT_FALSE(n.set_number(0, 1.0));
    EXPECT_FALSE(n.set_value(9, "x"));
    EXPECT_TRUE(n.set_value(0, "renamed"));
    EXPECT_TRUE(n.set_number(1, 0.0174532925199433));
    EXPECT_EQ(n.value(1), "0.01745329252");
    EXPECT_EQ(wkt_object().first_value(), "");

    wkt_object two;
    two.add_value("a");
    two.add_value("b");
    EXPECT_EQ(two.value_as_int(5), 0);

    wkt_object numbers;
    numbers.add_number(0.1);
    numbers.add_point(1.5, -2, 3);
    numbers.add_unquoted_value("");
    numbers.add_value("");
    ASSERT_EQ(numbers.value_count(), 5u);
    EXPECT_EQ(numbers.value(0), "0.100000000000000");
    EXPECT_EQ(numbers.value(1), "1.500000000000000");
    EXPECT_EQ(numbers.value(2), "-2.000000000000000");
    EXPECT_EQ(numbers.value_kind(4), wkt_value::quoted);
}

TEST(WktObject, ValueAsIntReadsAsAtoiWithinTheIntRange)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {" 42abc", 42},
        {"abc", 0},
        {"99999999999", 0},
        {"-2147483648", -2147483648},
        {"2147483647", 2147483647},
        {"+7", 7},
        {"", 0},
        {"-", 0},
        {"12.9", 12},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        wkt_object node;
        node.add_value(text);
        EXPECT_EQ(node.value_as_int(0), expected);
        EXPECT_EQ(wkt::to_int(text), expected);
    }
}

TEST(WktObject, AddChildUnpacksContainers)
{
    wkt_object target;
    const wkt_object container("X[1]Y[2]");
    ASSERT_TRUE(container.is_list());
    const wkt_object* last = target.add_child(container);
    ASSERT_EQ(target.child_count(), 2u);
    EXPECT_EQ(last, target.child_at(1));
    EXPECT_EQ(target.child_at(0)->keyword, "X");
    EXPECT_EQ(target.child_at(1)->keyword, "Y");
    // A completely empty node is appended as it is.
    target.add_child(wkt_object());
    EXPECT_EQ(target.child_count(), 3u);
    // A container holding a container unpacks both.
    wkt_object outer;
    outer.add_child(container);
    wkt_object wrapper;
    wrapper.add_child(wkt_object());
    EXPECT_EQ(wkt_object().add_child(container)->keyword, "Y");
    // Adding a node of the same tree copies it before the vector moves.
    target.add_child(*target.child_at(0));
    EXPECT_EQ(target.child_at(3)->keyword, "X");
}

TEST(WktObject, ChildrenBuiltInPlaceSettleAsAddChildAddsThem)
{
    wkt_object target;
    target.keyword = "T";
    // Kept as built.
    wkt_object& leaf = target.append_child();
    leaf.keyword = "A";
    leaf.add_unquoted_value("1");
    target.settle_last_child(true);
    // Dropped.
    target.append_child().keyword = "GONE";
    target.settle_last_child(false);
    // A container gives its children (and theirs) in its place.
    wkt_object& container = target.append_child();
    container.parse("B[2]C[3]");
    container.add_child(wkt_object("D[4]E[5]"));
    target.settle_last_child(true);
    // An empty node stays, as add_child keeps it.
    target.append_child();
    target.settle_last_child(true);
    EXPECT_EQ(target.to_string(false), "T[A[1],B[2],C[3],D[4],E[5],]");
    wkt_object none;
    none.settle_last_child(false);
    none.settle_last_child(true);
    EXPECT_EQ(none.child_count(), 0u);
}

TEST(WktObject, CompactTextIsTheTokenListJoined)
{
    // Every shape the printer meets: keyword-less nodes with values (which
    // print nothing but keep their commas), nested containers, empty nodes,
    // quoted and unquoted values, empty texts.
    std::vector<wkt_object> trees;
    for (const char* text : {"", "K[]", "A[1]B[2]", "A[\"x\",1,B[\"y\",2,C[]],D[\"\"]]",
                             "PROJCS[\"n\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],UNIT[\"u\",1]],"
                             "PARAMETER[\"p\",3],AXIS[\"E\",EAST]]"})
        trees.emplace_back(text);
    wkt_object odd;
    odd.keyword = "K";
    wkt_object valued;
    valued.add_value("hidden");
    odd.add_child(valued);
    odd.add_child(wkt_object());
    odd.add_child(valued);
    trees.push_back(odd);
    odd.add_value("v");
    odd.add_unquoted_value("7");
    trees.push_back(odd);
    wkt_object root;
    root.add_child(odd);
    root.add_child(valued);
    root.add_child(wkt_object("Z[9]"));
    trees.push_back(root);
    wkt_object keyword_less_with_children;
    keyword_less_with_children.add_value("v");
    keyword_less_with_children.append_child().keyword = "X";
    trees.push_back(keyword_less_with_children);
    wkt_object holder;
    holder.keyword = "H";
    holder.append_child().append_child().keyword = "INNER";
    trees.push_back(holder);
    for (const auto& tree : trees) {
        const std::string joined = wkt::print_compact(tree.tokens());
        SCOPED_TRACE(joined);
        EXPECT_EQ(tree.to_string(false), joined);
    }
    EXPECT_EQ(trees[5].to_string(false), "K[,,]");
    EXPECT_EQ(trees[6].to_string(false), "K[\"v\",7,,,]");
}

TEST(WktObject, AddParsedChildStripsLayoutAndWrapsTheObjects)
{
    wkt_object node;
    node.keyword = "TRANSFORM";
    const wkt_object* added =
        node.add_parsed_child("PARAM_MT", "PARAMETER[\"dx\", 1.5],\n    PARAMETER[\"dy\",\t-2]\n");
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(node.child_count(), 1u);
    EXPECT_EQ(node.to_string(false), "TRANSFORM[PARAM_MT[PARAMETER[\"dx\",1.5],PARAMETER[\"dy\",-2]]]");
    EXPECT_EQ(node.add_parsed_child("X", " \n\t"), nullptr);
    EXPECT_EQ(node.child_count(), 1u);
}

TEST(WktObject, StripLayoutBlanks)
{
    EXPECT_EQ(wkt::strip_layout_blanks("PROJCS[\"UTM zone 31N\",\n    UNIT[\"metre\", 1]]"),
              "PROJCS[\"UTM zone 31N\",UNIT[\"metre\",1]]");
    // Non-ASCII bytes go inside quotes too (a degree sign here).
    EXPECT_EQ(wkt::strip_layout_blanks("A[\"10\xc2\xb0 E\"]"), "A[\"10 E\"]");
    // Single quotes protect blanks too; a double quote inside them is kept
    // and toggles nothing.
    EXPECT_EQ(wkt::strip_layout_blanks("a 'b \" c' d"), "a'b \" c'd");
}

TEST(WktObject, RemoveAllReachesEveryDepth)
{
    wkt_object tree("A[B[1],C[B[2]],B[3]]");
    wkt_object& a = *tree.child_at(0);
    EXPECT_TRUE(a.remove_all("B"));
    EXPECT_EQ(tree.to_string(false), "A[C[]]");
    EXPECT_FALSE(a.remove_all("B"));

    wkt_object values("A[P[\"x\"],P[\"y\"],Q[P[\"x\"]]]");
    EXPECT_TRUE(values.remove_all_with_value("P", "x"));
    EXPECT_EQ(values.to_string(false), "A[P[\"y\"],Q[]]");

    wkt_object leaves("A[N[\"x\"],N[1],N[\"x\",\"y\"],N[\"x\",M[]],M[N[\"z\"]]]");
    EXPECT_TRUE(leaves.remove_text_leaves("N"));
    EXPECT_EQ(leaves.to_string(false), "A[N[1],N[\"x\",\"y\"],N[\"x\",M[]],M[]]");
}

TEST(WktObject, RemoveByAddressAndErase)
{
    wkt_object tree("A[B[C[1]],D[]]");
    const wkt_object* c = tree.find("C");
    EXPECT_TRUE(tree.remove(c));
    EXPECT_EQ(tree.to_string(false), "A[B[],D[]]");
    EXPECT_FALSE(tree.remove(nullptr));
    wkt_object other("C[]");
    EXPECT_FALSE(tree.remove(&other));
    tree.child_at(0)->erase_child(7);
    tree.child_at(0)->erase_child(0);
    EXPECT_EQ(tree.to_string(false), "A[D[]]");
    tree.clear();
    EXPECT_EQ(tree.child_count(), 0u);
}

TEST(WktObject, Searches)
{
    const wkt_object tree("R[\"r\",P[\"a\",U[\"m\"]],P[\"b\",U[\"ft\"],X[1]],P[\"b\",2]]");
    const wkt_object& r = *tree.child_at(0);
    EXPECT_EQ(tree.find("U")->name(), "m");
    EXPECT_EQ(tree.find_named("P", "b")->child_count(), 2u);
    EXPECT_EQ(tree.find("Z"), nullptr);
    EXPECT_EQ(r.child("P")->name(), "a");
    EXPECT_EQ(r.child("U"), nullptr);
    EXPECT_EQ(r.child_with_value("P", "2"), r.child_at(2));
    EXPECT_EQ(r.find_containing("P", "U", "ft"), r.child_at(1));
    EXPECT_EQ(tree.count_keyword("P"), 3u);
    EXPECT_EQ(r.count_keyword("R"), 1u);
    std::vector<wkt_object> found;
    tree.collect("U", found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].name(), "ft");
    found.clear();
    tree.collect_with_value("P", "b", found);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(r.child_at(3), nullptr);
}

TEST(WktObject, CopyIsDeepAndEqualityExact)
{
    wkt_object tree("A[\"x\",1,B[\"y\",C[2]]]");
    wkt_object copy = tree;
    EXPECT_EQ(copy, tree);
    copy.find("C")->add_number(3);
    EXPECT_NE(copy, tree);
    // Assigning a part of the same tree to the whole.
    copy = *copy.find("B");
    EXPECT_EQ(copy.to_string(false), "B[\"y\",C[2,3.000000000000000]]");
    copy.assign(copy);
    EXPECT_EQ(copy.keyword, "B");
    // Kinds count: "1" quoted is not 1.
    EXPECT_NE(wkt_object("A[\"1\"]"), wkt_object("A[1]"));
}

TEST(WktObject, ClearNamesOfCrsTransformAndAuthorityNodes)
{
    wkt_object tree("COMPD_CS[\"c\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],AUTHORITY[\"E\",\"1\"]],"
                    "VERT_CS[\"v\",VERT_DATUM[\"vd\",2005,AUTHORITY[\"E\",\"2\"]]],TRANSFORM[\"t\",PARAM_MT[\"p\"]],"
                    "UNIT[\"u\",1]]");
    tree.clear_names();
    EXPECT_EQ(tree.to_string(false),
              "COMPD_CS[\"\",GEOGCS[\"\",DATUM[\"d\",SPHEROID[\"s\",1,2]],AUTHORITY[\"E\",\"1\"]],"
              "VERT_CS[\"\",VERT_DATUM[\"\",2005,AUTHORITY[\"E\",\"2\"]]],TRANSFORM[\"\",PARAM_MT[\"p\"]],"
              "UNIT[\"u\",1]]");
}

TEST(WktObject, UnderscoresAndBlanksInNames)
{
    wkt_object tree("A[\"a_b\",PARAMETER[\"p_q\",1],PARAM_MT[\"m_n\",B[\"c_d\"]],TRANSFORM[\"t_u\"],N[x_y]]");
    tree.underscores_to_blanks();
    EXPECT_EQ(tree.to_string(false),
              "A[\"a b\",PARAMETER[\"p_q\",1],PARAM_MT[\"m_n\",B[\"c d\"]],TRANSFORM[\"t_u\"],N[x_y]]");
    tree.blanks_to_underscores();
    EXPECT_EQ(tree.to_string(false),
              "A[\"a_b\",PARAMETER[\"p_q\",1],PARAM_MT[\"m_n\",B[\"c_d\"]],TRANSFORM[\"t_u\"],N[x_y]]");
    EXPECT_TRUE(tree.replace_named_value("B", "c_d", "e"));
    EXPECT_FALSE(tree.replace_named_value("N", "x_y", "z")); // unquoted names stay
    EXPECT_EQ(tree.find("B")->name(), "e");
}

struct equal_case
{
    std::string first;
    std::string second;
    bool compare_names;
    bool equal;
};

TEST(WktEqual, TolerantComparison)
{
    const std::string trivial = "TRANSFORM[\"t\",PARAM_MT[\"Null\"]]";
    const std::vector<equal_case> cases = {
        // N is the keyword: the name of a node whose keyword begins AXIS,
        // a CRS keyword, DATUM, SPHEROID, TRANSFORM or PROJECTION_NAME is
        // skipped (A would skip it as a prefix of AXIS).
        {"N[6378137]", "N[6378137.00000001]", false, true},
        {"N[6378137]", "N[6378137.0000002]", false, false},
        // A number is compared as a number even where a name would be skipped.
        {"A[6378137]", "A[6378137.0000002]", false, false},
        {"AXIS[6378137]", "AXIS[6378137.00000001]", false, true},
        {"N[1e-9]", "N[0.000000001]", false, true},
        {"SPHEROID[\"A\",1,2]", "SPHEROID[\"B\",1,2]", false, true},
        {"SPHEROID[\"A\",1,2]", "SPHEROID[\"B\",1,2]", true, false},
        // Bare words read as 0, and the AXIS name is never compared.
        {"AXIS[\"E\",EAST]", "AXIS[\"N\",NORTH]", true, true},
        {"PROJCS[\"p\",UNIT[\"m\",1],AUTHORITY[\"EPSG\",\"1\"]]", "PROJCS[\"q\",UNIT[\"m\",1]]", false, true},
        {"PROJCS[\"p\",UNIT[\"m\",1]]", "PROJCS[\"q\",UNIT[\"ft\",0.3]]", false, false},
        {"GEOGCS[\"g\",DATUM[\"d\",1],PRIMEM[\"p\",0]]", "GEOGCS[\"g\",PRIMEM[\"p\",0],DATUM[\"d\",1]]", false, true},
        {"GEOGCS[\"g\",DATUM[\"d\",1]," + trivial + "]", "GEOGCS[\"g\",DATUM[\"d\",1]]", false, true},
        {"GEOGCS[\"g\",DATUM[\"d\",1]]", "GEOGCS[\"g\",DATUM[\"d\",1]," + trivial + "]", false, true},
        {"GEOGCS[\"g\",TRANSFORM[\"t\",PARAM_MT[\"H\",PARAMETER[\"dx\",1]]]]", "GEOGCS[\"g\"]", false, false},
        // A PROJECTION node passes the PROJECTION_NAME test: its name is skipped.
        {"PROJECTION[\"a\"]", "PROJECTION[\"b\"]", false, true},
        {"DATUM[\"d\",1]", "DATUM[\"d\",\"1\"]", false, false},
        {"A[\"x\"]", "B[\"x\"]", false, false},
        {"A[1]", "A[1,2]", false, false},
        // The first node's children are matched into the second's.
        {"A[B[1]]", "A[B[1],B[1]]", false, false},
        {"A[B[1],B[1]]", "A[B[1],C[2]]", false, true},
        {"A[PROJECTION_NAME[\"x\"]]", "A[PROJECTION_NAME[\"y\"]]", false, true},
        {"A[PROJECTION_NAME[\"x\"]]", "A[PROJECTION_NAME[\"y\"]]", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        const wkt_object a(c.first);
        const wkt_object b(c.second);
        EXPECT_EQ(wkt::equal(*a.child_at(0), *b.child_at(0), c.compare_names), c.equal);
    }
    const wkt_object same("A[\"x\"]");
    EXPECT_TRUE(wkt::equal(same, same, true));
    // Containers compare their first children in place.
    EXPECT_TRUE(wkt::equal(wkt_object("A[1]B[2]"), wkt_object("A[1]B[2]"), false));
    EXPECT_FALSE(wkt::equal(wkt_object("A[1]B[2]"), wkt_object("B[2]A[1]"), false));
}

// Hostile texts of about 1 MB: siblings that are all equal, or that match
// only at the last candidate. Each child compared with each of the other
// node's children took hours; one comparison per pair of distinct subtrees
// takes milliseconds (bench/geodesy/wkt_bench.cpp times it).
TEST(WktEqual, HostileSiblingsStayPolynomial)
{
    const hostile_texts::texts t = hostile_texts::make();
    const wkt_object ones(t.ones);
    const wkt_object twos_then_one(t.twos_then_one);
    const wkt_object deep_ones(t.deep);
    const wkt_object deep_last_differs(t.deep_last_differs);
    ASSERT_GE(t.twos_then_one.size(), 1000000U);

    const double started = hostile_texts::thread_cpu_seconds();
    // Every L[1] of the first text finds the second's last child; an L[2]
    // finds nothing in a text of L[1] only.
    EXPECT_TRUE(wkt::equal(*ones.child_at(0), *twos_then_one.child_at(0), false));
    EXPECT_FALSE(wkt::equal(*twos_then_one.child_at(0), *ones.child_at(0), false));
    EXPECT_TRUE(wkt::equal(*deep_ones.child_at(0), *deep_last_differs.child_at(0), false));
    EXPECT_FALSE(wkt::equal(*deep_last_differs.child_at(0), *deep_ones.child_at(0), false));
    const wkt_object copy = ones;
    EXPECT_TRUE(wkt::equal(*ones.child_at(0), *copy.child_at(0), true));
    const double seconds = hostile_texts::thread_cpu_seconds() - started;
    // CPU time, a bound far above the normal case: only the quadratic search,
    // hours long, misses it.
    EXPECT_LT(seconds, 120.0);
    std::printf("hostile comparisons: %.2f s of CPU\n", seconds);
}

TEST(WktValue, TolerantComparisons)
{
    const wkt_value number("6378137", wkt_value::unquoted);
    const wkt_value near("6378137.00000001", wkt_value::unquoted);
    const wkt_value far("6378137.0000002", wkt_value::unquoted);
    const wkt_value name("a", wkt_value::quoted);
    const wkt_value other_name("b", wkt_value::quoted);
    EXPECT_TRUE(number.equals_tolerantly(near));
    EXPECT_FALSE(number.equals_tolerantly(far));
    EXPECT_FALSE(number.equals_tolerantly(wkt_value("6378137", wkt_value::quoted)));
    EXPECT_TRUE(name.equals_tolerantly(name));
    EXPECT_FALSE(name.equals_tolerantly(other_name));
    EXPECT_TRUE(name.equals_ignoring_quoted(other_name));
    EXPECT_TRUE(number.equals_ignoring_quoted(near));
    EXPECT_FALSE(number.equals_ignoring_quoted(far));
    EXPECT_FALSE(name.equals_ignoring_quoted(number));
}

TEST(WktEqual, TrivialTransforms)
{
    const wkt_object tree("T[TRANSFORM[\"a\"],TRANSFORM[\"b\",PARAM_MT[\"m\"]],"
                          "TRANSFORM[\"c\",PARAM_MT[\"m\",PARAMETER[\"p\",1]]],TRANSFORM[\"d\",CONCAT_MT[]],X[]]");
    const wkt_object& t = *tree.child_at(0);
    EXPECT_TRUE(wkt::is_trivial_transform(*t.child_at(0)));
    EXPECT_TRUE(wkt::is_trivial_transform(*t.child_at(1)));
    EXPECT_FALSE(wkt::is_trivial_transform(*t.child_at(2)));
    EXPECT_FALSE(wkt::is_trivial_transform(*t.child_at(3)));
    EXPECT_FALSE(wkt::is_trivial_transform(*t.child_at(4)));
    EXPECT_EQ(wkt::count_trivial_transforms(t.child_nodes()), 2u);
    EXPECT_TRUE(wkt::is_crs(*wkt_object("VERT_CS[]").child_at(0)));
    EXPECT_FALSE(wkt::is_crs(*wkt_object("DATUM[]").child_at(0)));
}

} // namespace Vyk::geo2::wkt_object_tests
