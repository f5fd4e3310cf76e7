#pragma once
// Where a filler puts the entries of a combo box or list: texts (ANSI code
// page) with item data and a selection. Windows adapt it to their widget;
// ListSinkItems keeps the entries for code and tests without a screen.
#include "platform/mfc/cstring.h"

#include <cstdint>
#include <vector>

namespace Vyk {

class IListSink {
public:
    virtual ~IListSink() = default;
    virtual void ResetContent() = 0;
    // Appends an entry and returns its index.
    virtual int AddString(const CString& text) = 0;
    // False for an index outside the entries.
    virtual bool SetItemData(int index, std::uintptr_t data) = 0;
    // -1 clears the selection; false for another index outside the entries.
    virtual bool SetCurSel(int index) = 0;
    virtual int GetCount() const = 0;
};

class ListSinkItems : public IListSink {
public:
    struct Item {
        CString text;
        std::uintptr_t data = 0;
    };

    void ResetContent() override
    {
        m_items.clear();
        m_selection = -1;
    }
    int AddString(const CString& text) override
    {
        m_items.push_back({text, 0});
        return static_cast<int>(m_items.size()) - 1;
    }
    bool SetItemData(int index, std::uintptr_t data) override
    {
        if (!Contains(index)) return false;
        m_items[static_cast<std::size_t>(index)].data = data;
        return true;
    }
    bool SetCurSel(int index) override
    {
        if (index != -1 && !Contains(index)) return false;
        m_selection = index;
        return true;
    }
    int GetCount() const override { return static_cast<int>(m_items.size()); }

    const std::vector<Item>& Items() const { return m_items; }
    int Selection() const { return m_selection; }

private:
    bool Contains(int index) const { return index >= 0 && index < GetCount(); }

    std::vector<Item> m_items;
    int m_selection = -1;
};

}  // namespace Vyk
