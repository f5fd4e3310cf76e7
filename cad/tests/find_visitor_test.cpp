/*
 * Checks that find_all lists the matches of a predicate as cursors and that a cursor leads back to
 * its primitive. A cursor holds child positions from the root downwards; its find follows all but
 * the last and returns the parent group with that last index. The tests build the same small tree
 * afresh and compare the paths, the ids reached and the errors of cursors that do not fit.
 */
#include "cad/model/find_visitor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace find_visitor_test {

namespace cad = Vyk::cad;

// root(1) { line(2), group(3) { line(4), point(5) }, point(6) }
std::unique_ptr<cad::group> sample_tree()
{
    auto root = std::make_unique<cad::group>();
    root->id = 1;
    auto* l2 = new cad::line;
    l2->id = 2;
    root->children.push_back(l2);
    auto* g3 = new cad::group;
    g3->id = 3;
    auto* l4 = new cad::line;
    l4->id = 4;
    g3->children.push_back(l4);
    auto* p5 = new cad::point_3d;
    p5->id = 5;
    g3->children.push_back(p5);
    // Group 3 goes in second, so its children have the paths {1, 0} and {1, 1}: paths count
    // positions, not ids.
    root->children.push_back(g3);
    auto* p6 = new cad::point_3d;
    p6->id = 6;
    root->children.push_back(p6);
    return root;
}

using path = std::vector<std::size_t>;

TEST(FindVisitor, ListsEveryMatchInDepthFirstPreOrder)
{
    const auto root = sample_tree();
    const auto all = cad::find_all(*root, [](const cad::primitive&) { return true; });
    const std::vector<path> expected{{}, {0}, {1}, {1, 0}, {1, 1}, {2}};
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].indexes, expected[i]) << i;

    // Each cursor leads back to the primitive it was recorded for.
    const std::vector<std::uint32_t> ids{2, 3, 4, 5, 6};
    // Starts at 1 because all[0] is the root's empty path, which has no parent to return. For {1,
    // 0} the parent is group 3 and the index 0, giving id 4.
    for (std::size_t i = 1; i < all.size(); ++i) {
        const auto [parent, index] = all[i].find(*root);
        EXPECT_EQ(parent->children[index].id, ids[i - 1]);
    }
}

TEST(FindVisitor, PredicateSelects)
{
    const auto root = sample_tree();
    const auto points = cad::find_all(*root, [](const cad::primitive& p) { return p.type() == 2; });
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].indexes, (path{1, 1}));
    EXPECT_EQ(points[1].indexes, (path{2}));
    EXPECT_TRUE(cad::find_all(*root, [](const cad::primitive& p) { return p.id == 99; }).empty());
}

TEST(FindVisitor, ModifiableFindReachesThePrimitive)
{
    auto root = sample_tree();
    const auto found = cad::find_all(*root, [](const cad::primitive& p) { return p.id == 5; });
    ASSERT_EQ(found.size(), 1u);
    auto [parent, index] = found[0].find(*root);
    parent->children[index].double_attributes[0x6C776964] = 2.5;
    EXPECT_EQ(root->children[1].id, 3u);
    EXPECT_EQ(cad::as_group(&root->children[1])->children[1].double_attributes.at(0x6C776964), 2.5);
}

std::string find_error(const cad::group& root, const path& indexes)
{
    try {
        cad::cursor(indexes).find(root);
    } catch (const std::logic_error& e) {
        // std::out_of_range derives from std::logic_error and would land here too, so the callers
        // compare the text.
        return e.what();
    }
    return "";
}

TEST(FindVisitor, CursorThroughANonGroupThrowsLogicError)
{
    const auto root = sample_tree();
    const std::string text = "cad::cursor::find: cursor does not point to a group";
    EXPECT_EQ(find_error(*root, {0, 0}), text); // through a line
    EXPECT_EQ(find_error(*root, {7, 0}), text); // through a child that does not exist
    EXPECT_EQ(find_error(*root, {}), text);     // the root has no parent
    EXPECT_EQ(find_error(*root, {1, 1}), "");
    // Root has children 0 to 2. A bad last index gives std::out_of_range, while {7, 0} already
    // fails on the way to the parent.
    EXPECT_THROW(cad::cursor(path{3}).find(*root), std::out_of_range);
}

} // namespace find_visitor_test
