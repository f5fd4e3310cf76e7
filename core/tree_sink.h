#pragma once
// Where a filler puts the items of a tree control: texts (ANSI code page)
// under a parent item, with an image, a selected image and item data. Windows
// adapt it to their widget; TreeSinkItems keeps the items for code and tests
// without a screen.
#include "platform/mfc/cstring.h"

#include <cstdint>
#include <vector>

namespace Vyk {

// An item of a tree sink; kTreeRoot is the invisible root (parent of the top
// items), kNoTreeItem an item that was not made.
using TreeItemHandle = std::uintptr_t;
inline constexpr TreeItemHandle kTreeRoot = ~static_cast<TreeItemHandle>(0);
inline constexpr TreeItemHandle kNoTreeItem = 0;

class ITreeSink
{
public:
    virtual ~ITreeSink() = default;
    // Appends an item as the last child of parent (kTreeRoot for a top item)
    // and returns it; returns kNoTreeItem when parent is not an item.
    virtual TreeItemHandle InsertItem(TreeItemHandle parent, const CString& text, int image, int selectedImage,
                                      std::uintptr_t data) = 0;
    // Deletes an item with all its children; false when it is not an item
    // (kTreeRoot included).
    virtual bool DeleteItem(TreeItemHandle item) = 0;
    // Number of direct children of an item (kTreeRoot: top items); 0 when it
    // is not an item.
    virtual int GetChildCount(TreeItemHandle parent) const = 0;
};

class TreeSinkItems : public ITreeSink
{
public:
    struct Item
    {
        TreeItemHandle handle = kNoTreeItem;
        TreeItemHandle parent = kTreeRoot;
        CString text;
        int image = 0;
        int selectedImage = 0;
        std::uintptr_t data = 0;
    };

    // Never fail beyond what ITreeSink says.
    TreeItemHandle InsertItem(TreeItemHandle parent, const CString& text, int image, int selectedImage,
                              std::uintptr_t data) override;
    bool DeleteItem(TreeItemHandle item) override;
    int GetChildCount(TreeItemHandle parent) const override;

    // The item of a handle; null when it is not (or no longer) an item.
    const Item* Find(TreeItemHandle item) const;
    // The direct children of an item in their order; empty when it has none.
    std::vector<const Item*> Children(TreeItemHandle parent) const;
    // Every live item, in insertion order.
    const std::vector<Item>& Items() const { return m_items; }
    void Clear() { m_items.clear(); }

private:
    bool IsParent(TreeItemHandle item) const { return item == kTreeRoot || Find(item) != nullptr; }

    std::vector<Item> m_items;
    TreeItemHandle m_next = 1;
};

} // namespace Vyk
