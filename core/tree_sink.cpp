/*
 * Keeps a tree as one flat vector of items, each naming its parent by handle. Insertion appends
 * and deletion keeps the order, so a parent stands before its children and siblings stay in
 * insertion order. Lookup, counting and deletion scan the vector. Handles count up from 1 and are
 * not reused, even after Clear.
 */
#include "core/tree_sink.h"

#include <algorithm>

namespace Vyk {

TreeItemHandle TreeSinkItems::InsertItem(TreeItemHandle parent, const CString& text, int image, int selectedImage,
                                         std::uintptr_t data)
{
    if (!IsParent(parent))
        return kNoTreeItem;
    Item item;
    item.handle = m_next++;
    item.parent = parent;
    item.text = text;
    item.image = image;
    item.selectedImage = selectedImage;
    item.data = data;
    m_items.push_back(item);
    return item.handle;
}

bool TreeSinkItems::DeleteItem(TreeItemHandle item)
{
    if (item == kTreeRoot || Find(item) == nullptr)
        return false;
    // Children always follow their parent in m_items, so one forward pass
    // collects the whole subtree.
    std::vector<TreeItemHandle> doomed{item};
    // With items 1, 2 (under 1) and 3 (under 2), deleting 1 grows doomed from {1} to {1, 2} and
    // then {1, 2, 3}.
    for (const Item& each : m_items) {
        if (std::find(doomed.begin(), doomed.end(), each.parent) != doomed.end())
            doomed.push_back(each.handle);
    }
    std::erase_if(m_items, [&doomed](const Item& each) {
        return std::find(doomed.begin(), doomed.end(), each.handle) != doomed.end();
    });
    return true;
}

int TreeSinkItems::GetChildCount(TreeItemHandle parent) const
{
    if (!IsParent(parent))
        return 0;
    return static_cast<int>(
        std::count_if(m_items.begin(), m_items.end(), [parent](const Item& each) { return each.parent == parent; }));
}

const TreeSinkItems::Item* TreeSinkItems::Find(TreeItemHandle item) const
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [item](const Item& each) { return each.handle == item; });
    return it == m_items.end() ? nullptr : &*it;
}

std::vector<const TreeSinkItems::Item*> TreeSinkItems::Children(TreeItemHandle parent) const
{
    // The pointers lead into m_items, so a later insertion, deletion or Clear can leave them
    // dangling.
    std::vector<const Item*> children;
    for (const Item& each : m_items)
        if (each.parent == parent)
            children.push_back(&each);
    return children;
}

} // namespace Vyk
