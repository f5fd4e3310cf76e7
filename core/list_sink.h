#pragma once
// Where a filler puts the entries of a combo box or list: texts (ANSI code
// page) with item data and a selection. Windows adapt it to their widget;
// ListSinkItems keeps the entries for code and tests without a screen.
#include "platform/mfc/cstring.h"

#include <algorithm>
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
    // Editing in place. A sink that cannot edit keeps these answers: nothing
    // inserted (-1), nothing deleted (false), data 0, no selection (-1).
    // Inserts before index (an index outside the entries appends); returns
    // the new entry's index.
    virtual int InsertString(int /*index*/, const CString& /*text*/) { return -1; }
    // False for an index outside the entries.
    virtual bool DeleteString(int /*index*/) { return false; }
    // 0 for an index outside the entries.
    virtual std::uintptr_t GetItemData(int /*index*/) const { return 0; }
    virtual int GetCurSel() const { return -1; }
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
    int InsertString(int index, const CString& text) override
    {
        if (!Contains(index))
            index = GetCount();
        m_items.insert(m_items.begin() + index, Item{text, 0});
        if (m_selection >= index)
            ++m_selection;
        return index;
    }
    bool DeleteString(int index) override
    {
        if (!Contains(index))
            return false;
        m_items.erase(m_items.begin() + index);
        if (m_selection == index)
            m_selection = -1;
        else if (m_selection > index)
            --m_selection;
        return true;
    }
    std::uintptr_t GetItemData(int index) const override
    {
        return Contains(index) ? m_items[static_cast<std::size_t>(index)].data : 0;
    }
    int GetCurSel() const override { return m_selection; }

    const std::vector<Item>& Items() const { return m_items; }
    int Selection() const { return m_selection; }

private:
    bool Contains(int index) const { return index >= 0 && index < GetCount(); }

    std::vector<Item> m_items;
    int m_selection = -1;
};

// A combo box or list box window: its entries, plus switching redrawing off
// while it is filled and enabling the window.
class IListWindow : public IListSink
{
public:
    virtual void SetRedraw(bool on) = 0;
    virtual void EnableWindow(bool enable) = 0;
};

class ListWindowItems : public IListWindow
{
public:
    void ResetContent() override { m_items.ResetContent(); }
    int AddString(const CString& text) override { return m_items.AddString(text); }
    bool SetItemData(int index, std::uintptr_t data) override { return m_items.SetItemData(index, data); }
    bool SetCurSel(int index) override { return m_items.SetCurSel(index); }
    int GetCount() const override { return m_items.GetCount(); }
    int InsertString(int index, const CString& text) override { return m_items.InsertString(index, text); }
    bool DeleteString(int index) override { return m_items.DeleteString(index); }
    std::uintptr_t GetItemData(int index) const override { return m_items.GetItemData(index); }
    int GetCurSel() const override { return m_items.GetCurSel(); }
    void SetRedraw(bool on) override
    {
        m_redraw = on;
        if (!on)
            ++m_redrawOffCount;
    }
    void EnableWindow(bool enable) override { m_enabled = enable; }

    const std::vector<ListSinkItems::Item>& Items() const { return m_items.Items(); }
    int Selection() const { return m_items.Selection(); }
    bool Redraw() const { return m_redraw; }
    int RedrawOffCount() const { return m_redrawOffCount; }
    bool Enabled() const { return m_enabled; }

private:
    ListSinkItems m_items;
    bool m_redraw = true;
    int m_redrawOffCount = 0;
    bool m_enabled = true;
};

// A report-style list control: columns with titles and widths, rows with
// item data and sub-item texts.
class IListControlSink
{
public:
    virtual ~IListControlSink() = default;
    virtual void SetFullRowSelect(bool on) = 0;
    // False when there is no such column.
    virtual bool DeleteColumn(int column) = 0;
    virtual void DeleteAllItems() = 0;
    // Returns the new column's index, -1 when column is beyond the columns.
    virtual int InsertColumn(int column, const CString& title, int width) = 0;
    // Returns the new row's index (at most the row count), -1 for a negative index.
    virtual int InsertItem(int item, const CString& text, std::uintptr_t data) = 0;
    // False for a row or column outside the control.
    virtual bool SetItemText(int item, int subItem, const CString& text) = 0;
    virtual int GetItemCount() const = 0;
    virtual int GetClientWidth() const = 0;
    virtual void EnableWindow(bool enable) = 0;
};

class ListControlItems : public IListControlSink
{
public:
    struct Column
    {
        CString title;
        int width = 0;
    };
    struct Row
    {
        std::vector<CString> texts; // sub-item 0 is the item text
        std::uintptr_t data = 0;
    };

    explicit ListControlItems(int clientWidth = 0) : m_clientWidth(clientWidth) {}

    void SetFullRowSelect(bool on) override { m_fullRow = on; }
    bool DeleteColumn(int column) override
    {
        if (column < 0 || column >= static_cast<int>(m_columns.size()))
            return false;
        m_columns.erase(m_columns.begin() + column);
        return true;
    }
    void DeleteAllItems() override { m_rows.clear(); }
    int InsertColumn(int column, const CString& title, int width) override
    {
        if (column < 0 || column > static_cast<int>(m_columns.size()))
            return -1;
        m_columns.insert(m_columns.begin() + column, Column{title, width});
        return column;
    }
    int InsertItem(int item, const CString& text, std::uintptr_t data) override
    {
        if (item < 0)
            return -1;
        item = std::min(item, GetItemCount());
        m_rows.insert(m_rows.begin() + item, Row{{text}, data});
        return item;
    }
    bool SetItemText(int item, int subItem, const CString& text) override
    {
        if (item < 0 || item >= GetItemCount() || subItem < 0 || subItem >= static_cast<int>(m_columns.size()))
            return false;
        auto& texts = m_rows[static_cast<std::size_t>(item)].texts;
        if (texts.size() <= static_cast<std::size_t>(subItem))
            texts.resize(static_cast<std::size_t>(subItem) + 1);
        texts[static_cast<std::size_t>(subItem)] = text;
        return true;
    }
    int GetItemCount() const override { return static_cast<int>(m_rows.size()); }
    int GetClientWidth() const override { return m_clientWidth; }
    void EnableWindow(bool enable) override { m_enabled = enable; }

    const std::vector<Column>& Columns() const { return m_columns; }
    const std::vector<Row>& Rows() const { return m_rows; }
    bool FullRowSelect() const { return m_fullRow; }
    bool Enabled() const { return m_enabled; }

private:
    int m_clientWidth;
    bool m_fullRow = false;
    bool m_enabled = true;
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
};

}  // namespace Vyk
