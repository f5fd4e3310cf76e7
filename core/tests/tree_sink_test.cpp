/*
 * Builds small item trees through handles and checks what the tree then reports. A handle returned
 * by one insertion is the parent for the next, and the root constant stands for the top level
 * without being an item itself.
 */
#include "core/tree_sink.h"

#include <gtest/gtest.h>

namespace {

TEST(TreeSinkItems, InsertsUnderParentsInOrder)
{
    Vyk::TreeSinkItems tree;
    auto top = tree.InsertItem(Vyk::kTreeRoot, "System", 41, 41, 7);
    ASSERT_NE(top, Vyk::kNoTreeItem);
    auto first = tree.InsertItem(top, "Range", 89, 89, 100);
    auto second = tree.InsertItem(top, "Bearing", 90, 91, 200);
    EXPECT_NE(first, second);
    // Just direct children count: the root has one, although three items exist.
    EXPECT_EQ(tree.GetChildCount(Vyk::kTreeRoot), 1);
    EXPECT_EQ(tree.GetChildCount(top), 2);
    EXPECT_EQ(tree.GetChildCount(first), 0);

    auto children = tree.Children(top);
    // Stops here on a wrong size, since the indexing below would run past the end.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->text, CString("Range"));
    EXPECT_EQ(children[1]->text, CString("Bearing"));
    EXPECT_EQ(children[1]->image, 90);
    EXPECT_EQ(children[1]->selectedImage, 91);
    EXPECT_EQ(children[1]->data, 200u);
    EXPECT_EQ(children[1]->parent, top);
}

TEST(TreeSinkItems, RefusesUnknownItems)
{
    Vyk::TreeSinkItems tree;
    EXPECT_EQ(tree.InsertItem(12345, "x", 0, 0, 0), Vyk::kNoTreeItem);
    EXPECT_EQ(tree.InsertItem(Vyk::kNoTreeItem, "x", 0, 0, 0), Vyk::kNoTreeItem);
    // The root cannot be deleted, and unknown handles are refused without changing the tree.
    EXPECT_FALSE(tree.DeleteItem(Vyk::kTreeRoot));
    EXPECT_FALSE(tree.DeleteItem(12345));
    EXPECT_EQ(tree.GetChildCount(12345), 0);
    EXPECT_TRUE(tree.Items().empty());
}

TEST(TreeSinkItems, DeleteTakesTheSubtree)
{
    Vyk::TreeSinkItems tree;
    auto a = tree.InsertItem(Vyk::kTreeRoot, "a", 0, 0, 0);
    auto b = tree.InsertItem(Vyk::kTreeRoot, "b", 0, 0, 0);
    auto a1 = tree.InsertItem(a, "a1", 0, 0, 0);
    tree.InsertItem(a1, "a11", 0, 0, 0);
    tree.InsertItem(b, "b1", 0, 0, 0);

    EXPECT_TRUE(tree.DeleteItem(a));
    // Removing a also takes a1 and a11, so b and b1 remain of five items.
    EXPECT_EQ(tree.Items().size(), 2u);
    EXPECT_EQ(tree.Find(a1), nullptr);
    EXPECT_EQ(tree.GetChildCount(Vyk::kTreeRoot), 1);
    EXPECT_EQ(tree.GetChildCount(b), 1);
    // A deleted handle is not reused.
    auto c = tree.InsertItem(Vyk::kTreeRoot, "c", 0, 0, 0);
    EXPECT_NE(c, a);
    EXPECT_NE(c, a1);
}

} // namespace
