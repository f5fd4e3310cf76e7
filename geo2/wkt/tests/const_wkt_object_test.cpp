// The read-only tree: how it differs from the mutable one, its ownership of
// the text across copies and moves, and its allocations. This file gives the
// test program its counting operator new.
#include "geo2/operations/tests/counting_operator_new.h"
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/tests/hostile_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace Vyk::geo2::const_wkt_object_tests {

using Vyk::test_allocations::allocation_window;

TEST(ConstWktObject, StrayClosingBracketEndsTheRoot)
{
    // The second "]" has no open node to close, so reading stops there. The root keeps A alone and
    // B is never reached.
    const const_wkt_object tree("A[1]]B[2]");
    ASSERT_EQ(tree.child_count(), 1u);
    EXPECT_EQ(tree.children()->keyword(), "A");
    EXPECT_EQ(wkt::const_to_string(tree, false), "A[1]");
    // The mutable tree skips the bracket and builds both.
    EXPECT_EQ(wkt_object("A[1]]B[2]").child_count(), 2u);
}

TEST(ConstWktObject, ValuesAfterAChildAreNotTheNodes)
{
    // The 2 follows the child B. The read-only tree takes no value for A once a child has begun,
    // so A has no values, one child, and prints without the 2.
    const const_wkt_object tree("A[B[1],2]");
    const auto* a = tree.child("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value_count(), 0u);
    EXPECT_EQ(a->child_count(), 1u);
    EXPECT_EQ(wkt::const_to_string(tree, false), "A[B[1]]");
}

TEST(ConstWktObject, UnclosedTextGivesAnEmptyListRoot)
{
    // One missing "]" costs the whole text: neither the open A nor the complete B[1] inside it is
    // kept. With no children, children() is null, so check the count or the pointer before
    // dereferencing it.
    const const_wkt_object tree("A[B[1]");
    EXPECT_EQ(tree.child_count(), 0u);
    EXPECT_EQ(tree.value_count(), 0u);
    EXPECT_TRUE(tree.is_list());
    EXPECT_EQ(tree.children(), nullptr);
    EXPECT_TRUE(const_wkt_object("").is_list());
}

TEST(ConstWktObject, KeywordsCompareExactly)
{
    // The root is a nameless list, and the parsed PROJECTION is its first child.
    const const_wkt_object tree("PROJECTION[\"Transverse_Mercator\",AUTHORITY[\"EPSG\",\"9807\"]]");
    const auto& projection = *tree.children();
    EXPECT_TRUE(projection.has_keyword("PROJECTION"));
    // A longer word that starts with the keyword and the keyword with a leading blank both fail:
    // has_keyword neither trims nor matches prefixes.
    EXPECT_FALSE(projection.has_keyword("PROJECTION_NAME"));
    EXPECT_FALSE(projection.has_keyword(" PROJECTION"));
    EXPECT_FALSE(projection.is_list());
    EXPECT_EQ(projection.name(), "Transverse_Mercator");
    // The code is written in quotes in the text and still converts to a number.
    EXPECT_EQ(projection.child("AUTHORITY")->value_as_int(1), 9807);
    // Comparing pointers shows that the lookup returns the node inside the tree and not a copy, so
    // the result lives only as long as the tree.
    EXPECT_EQ(projection.child_with_value("AUTHORITY", "EPSG"), projection.children());
    EXPECT_EQ(projection.child_with_value("AUTHORITY", "X"), nullptr);
    // Asked at the root, this reaches AUTHORITY two levels down: find_named searches descendants,
    // while child looks at direct children.
    EXPECT_EQ(tree.find_named("AUTHORITY", "EPSG"), projection.children());
    EXPECT_EQ(tree.find("UNIT"), nullptr);
    // PROJECTION has one value. An index past the end gives an empty text and no failure.
    EXPECT_EQ(tree.children()->value(7), "");
}

TEST(ConstWktObject, ValueAsIntGivesZeroBeyondTheIntRange)
{
    // 99999999999 is above 2147483647 and gives 0, the smallest int still converts, abc gives 0,
    // and 12.9 is cut to 12. Index 4 does not exist and gives 0 too, so a caller cannot tell a
    // failed conversion from a real zero.
    const const_wkt_object tree("V[99999999999,-2147483648,abc,12.9]");
    const auto& v = *tree.children();
    EXPECT_EQ(v.value_as_int(0), 0);
    EXPECT_EQ(v.value_as_int(1), -2147483648);
    EXPECT_EQ(v.value_as_int(2), 0);
    EXPECT_EQ(v.value_as_int(3), 12);
    EXPECT_EQ(v.value_as_int(4), 0);
    EXPECT_DOUBLE_EQ(v.value_as_double(3), 12.9);
}

TEST(ConstWktObject, InterfaceReadsAsTheMutableTree)
{
    const std::string text = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                             "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],AXIS[\"Lat\",NORTH]]";
    const const_wkt_object read_only(text);
    const wkt_object mutable_tree(text);
    // Both trees are used through their common interface, so the same calls below run on two
    // implementations.
    const const_wkt_object_interface& a = *read_only.children();
    const const_wkt_object_interface& b = *mutable_tree.children();
    EXPECT_EQ(a.child_count(), b.child_count());
    // SPHEROID sits inside DATUM, so find has to go below the direct children of GEOGCS.
    const auto* sa = a.find("SPHEROID");
    const auto* sb = b.find("SPHEROID");
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sa->value_as_double(1), sb->value_as_double(1));
    EXPECT_EQ(sa->value_as_int(1), 6378137);
    EXPECT_EQ(sa->value(2), sb->value(2));
    EXPECT_TRUE(a.child("AXIS")->has_value("NORTH"));
    EXPECT_EQ(wkt::const_to_string(read_only, false), mutable_tree.to_string(false));
    EXPECT_EQ(wkt::const_to_string(read_only, true), mutable_tree.to_string(true));
}

TEST(ConstWktObject, CopiesAndMovesOwnTheirText)
{
    // Shorter than any inline string buffer.
    const std::string text = "A[\"x\",1]";
    // Held on the heap so that the source can be destroyed while the trees made from it are still
    // in use.
    auto source = std::make_unique<const_wkt_object>(text);
    const_wkt_object copy(*source);
    const_wkt_object assigned;
    assigned = *source;
    // The address is taken before the move. The text has 8 characters, which a std::string would
    // usually keep inside itself and give a new address when moved; anything pointing into it
    // would then dangle. The same address afterwards shows that the buffer changed owner.
    const char* characters = source->text().data();
    const_wkt_object moved(std::move(*source));
    EXPECT_EQ(moved.text().data(), characters);
    // From here on, a copy that still pointed into the source's text would read freed memory.
    source.reset();
    for (const const_wkt_object* tree : {&copy, &assigned, &moved}) {
        EXPECT_EQ(wkt::const_to_string(*tree, false), text);
        EXPECT_EQ(tree->children()->name(), "x");
    }
    // The copy must have a buffer of its own, and only the move takes over the source's.
    EXPECT_NE(copy.text().data(), moved.text().data());

    const_wkt_object other("B[2]");
    other.swap(moved);
    EXPECT_EQ(wkt::const_to_string(other, false), text);
    EXPECT_EQ(wkt::const_to_string(moved, false), "B[2]");
    const_wkt_object target("C[3]");
    target = std::move(other);
    EXPECT_EQ(wkt::const_to_string(target, false), text);
    // The same buffer has now passed through a move construction, a swap and a move assignment
    // without its characters being copied.
    EXPECT_EQ(target.text().data(), characters);
}

TEST(ConstWktObject, ExactEquality)
{
    // Blanks around separators are not part of the tree, so they do not affect equality.
    EXPECT_EQ(const_wkt_object("A[\"x\",1,B[2]]"), const_wkt_object("A[\"x\" , 1, B[2]]"));
    // Quoting counts: the text "1" and the bare 1 are different values.
    EXPECT_NE(const_wkt_object("A[\"1\"]"), const_wkt_object("A[1]"));
    EXPECT_NE(const_wkt_object("A[1,B[2]]"), const_wkt_object("A[1,B[2],C[]]"));
    // Numbers are compared as written here, so 1 and 1.0 differ although their values agree.
    EXPECT_NE(const_wkt_object("A[1]"), const_wkt_object("A[1.0]"));
}

TEST(ConstWktObject, ToWktObject)
{
    // The date holds dashes and colons and must stay one unquoted value. With "e" and 1.5 that
    // makes three values, followed by the children F and G.
    const const_wkt_object tree("E[\"e\",2017-06-20T12:00:00Z,1.5,F[\"f\"],G[]]");
    const wkt_object converted = const_wkt_object::to_wkt_object(*tree.children());
    ASSERT_EQ(converted.value_count(), 3u);
    EXPECT_EQ(converted.value(1), "2017-06-20T12:00:00Z");
    EXPECT_EQ(converted.value_kind(1), wkt_value::unquoted);
    EXPECT_EQ(converted.value_kind(0), wkt_value::quoted);
    EXPECT_EQ(converted.to_string(false), "E[\"e\",2017-06-20T12:00:00Z,1.5,F[\"f\"],G[]]");
    // The read-only tree is a temporary that is gone after this statement, so the result has to
    // own its texts. A root converts to a root: a list without keyword, whose children print with
    // a comma between them.
    const wkt_object root = const_wkt_object::to_wkt_object(const_wkt_object("A[1]B[2]"));
    EXPECT_TRUE(root.keyword.empty());
    EXPECT_TRUE(root.is_list());
    EXPECT_EQ(root.to_string(false), "A[1],B[2]");
}

TEST(ConstWktObject, ConstToStringPrintsSquareBrackets)
{
    EXPECT_EQ(wkt::const_to_string(const_wkt_object("A(1)"), false), "A[1]");
    // An empty quoted value is a value and is printed as "", not dropped.
    EXPECT_EQ(wkt::const_to_string(const_wkt_object("A[1]B[C[\"\"]]"), false), "A[1],B[C[\"\"]]");
}

TEST(ConstWktObject, BuildAllocatesAtMostThreeTimes)
{
    // Too long for a string's inline buffer, so its characters are on the heap and a move can hand
    // them over.
    const std::string text = "PROJCS[\"WGS 84 / UTM zone 31N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
                             "84\",6378137,298.257223563]]],PARAMETER[\"central_meridian\",3],UNIT[\"metre\",1]]";
    long from_string = 0;
    long from_pointer = 0;
    long from_short = 0;
    {
        // Copied before the window opens, so this allocation is not counted. The move passes the
        // buffer on, which is why the bound is 2.
        std::string taken = text;
        allocation_window window;
        const const_wkt_object tree(std::move(taken));
        // Read before the EXPECT below, so that whatever the assertion allocates stays out of the
        // count.
        from_string = window.count();
        EXPECT_EQ(tree.child_count(), 1u);
    }
    {
        allocation_window window;
        // The characters have to be copied from the pointer, one allocation more than when a long
        // string is moved in.
        const const_wkt_object tree(text.data(), text.size());
        from_pointer = window.count();
        EXPECT_EQ(tree.find("UNIT")->name(), "metre");
    }
    {
        // Four characters fit the inline buffer, so there is no heap buffer to hand over and the
        // bound is 3 again.
        std::string taken = "A[1]";
        allocation_window window;
        const const_wkt_object tree(std::move(taken));
        from_short = window.count();
    }
    EXPECT_LE(from_string, 2);
    EXPECT_LE(from_pointer, 3);
    EXPECT_LE(from_short, 3);
}

} // namespace Vyk::geo2::const_wkt_object_tests

namespace Vyk::geo2::const_wkt_object_tests {

TEST(ConstWktObject, TolerantEquality)
{
    // The first two rows bracket the tolerance: a difference of 5e-8 passes and 2e-7 fails. Later
    // rows show that the order of children does not matter. In A[B[1],B[1]] against A[B[1],C[2]]
    // both B nodes match the same B and the counts agree, so the result is true although C has no
    // partner; unequal counts fail in the last row.
    const struct
    {
        const char* first;
        const char* second;
        bool compare_names;
        bool equal;
    } cases[] = {
        {"N[6378137.0]", "N[6378137.00000005]", false, true},
        {"N[6378137.0]", "N[6378137.0000002]", false, false},
        // Names skipped by exact keyword: a PROJECTION's name is compared.
        {"SPHEROID[\"A\",1,2]", "SPHEROID[\"B\",1,2]", false, true},
        {"SPHEROID[\"A\",1,2]", "SPHEROID[\"B\",1,2]", true, false},
        {"PROJECTION[\"a\"]", "PROJECTION[\"b\"]", false, false},
        {"AXIS[\"E\",EAST]", "AXIS[\"N\",EAST]", true, true},
        // Words are texts here, and types must agree.
        {"AXIS[\"E\",EAST]", "AXIS[\"N\",NORTH]", true, false},
        {"N[1]", "N[1.0]", false, false},
        {"N[2017-06-20T12:00:00Z]", "N[2018-01-01T00:00:00Z]", false, true},
        {"PROJCS[\"p\",UNIT[\"m\",1],AUTHORITY[\"EPSG\",\"1\"]]", "PROJCS[\"q\",UNIT[\"m\",1]]", false, true},
        {"GEOGCS[\"g\",DATUM[\"d\",1],PRIMEM[\"p\",0]]", "GEOGCS[\"g\",PRIMEM[\"p\",0],DATUM[\"d\",1]]", false, true},
        {"GEOGCS[\"g\",DATUM[\"d\",1],TRANSFORM[\"t\"]]", "GEOGCS[\"g\",DATUM[\"d\",1]]", false, true},
        {"A[B[1],B[1]]", "A[B[1],C[2]]", false, true},
        {"A[B[1]]", "A[B[1],B[1]]", false, false},
    };
    for (const auto& c : cases) {
        const const_wkt_object a(c.first);
        const const_wkt_object b(c.second);
        ASSERT_NE(a.children(), nullptr) << c.first;
        EXPECT_EQ(const_wkt_object::equal(*a.children(), *b.children(), c.compare_names), c.equal)
            << c.first << " / " << c.second;
    }
    // Roots compare their first children in place.
    EXPECT_TRUE(const_wkt_object::equal(const_wkt_object("A[1]B[2]"), const_wkt_object("A[1]B[2]"), false));
    // Unlike the children of a GEOGCS, those of two roots are not searched for a match: A meets B
    // at once and the result is false.
    EXPECT_FALSE(const_wkt_object::equal(const_wkt_object("A[1]B[2]"), const_wkt_object("B[2]A[1]"), false));
}

// The hostile texts of wkt::equal's test on the read-only tree. Each child
// compared with each child of the other node took hours; one comparison per
// pair of distinct subtrees takes milliseconds.
TEST(ConstWktObject, HostileSiblingsStayPolynomial)
{
    const hostile_texts::texts t = hostile_texts::make();
    const const_wkt_object ones(t.ones);
    const const_wkt_object twos_then_one(t.twos_then_one);
    const const_wkt_object deep_ones(t.deep);
    const const_wkt_object deep_last_differs(t.deep_last_differs);
    // Guards the timing below, which would show nothing with short texts.
    ASSERT_GE(t.twos_then_one.size(), 1000000U);

    // Started after the trees are built, so parsing is not measured. Thread CPU time keeps other
    // load on the machine out of the result.
    const double started = hostile_texts::thread_cpu_seconds();
    // Each pair is compared both ways because the children of the first node look for partners in
    // the second and not the reverse, so swapping the arguments can change the answer.
    EXPECT_TRUE(const_wkt_object::equal(*ones.children(), *twos_then_one.children(), false));
    EXPECT_FALSE(const_wkt_object::equal(*twos_then_one.children(), *ones.children(), false));
    EXPECT_TRUE(const_wkt_object::equal(*deep_ones.children(), *deep_last_differs.children(), false));
    EXPECT_FALSE(const_wkt_object::equal(*deep_last_differs.children(), *deep_ones.children(), false));
    const const_wkt_object copy = ones;
    EXPECT_TRUE(const_wkt_object::equal(*ones.children(), *copy.children(), true));
    const double seconds = hostile_texts::thread_cpu_seconds() - started;
    // CPU time, a bound far above the normal case: only the quadratic search,
    // hours long, misses it.
    EXPECT_LT(seconds, 120.0);
    std::printf("hostile comparisons of read-only trees: %.2f s of CPU\n", seconds);
}

} // namespace Vyk::geo2::const_wkt_object_tests
