#pragma once
// The list and tree sinks of the fillers over Qt widgets, so fillers written
// against IListSink and ITreeSink fill real combo boxes, list boxes and trees.
// Item data is kept in Qt::UserRole (quint64, the sink's uintptr_t whole).
#include "core/list_sink.h"
#include "core/tree_sink.h"

#include <QtCore/QMetaObject>

class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace gui {
class ImageList;
}

namespace Vyk::UI {
// The widget must outlive the sink.
class ComboListSink : public IListSink
{
public:
    explicit ComboListSink(QComboBox* combo) : m_combo(combo) {}
    void ResetContent() override;
    int AddString(const CString& text) override;
    bool SetItemData(int index, std::uintptr_t data) override;
    bool SetCurSel(int index) override;
    int GetCount() const override;

private:
    QComboBox* m_combo;
};

class ListBoxSink : public IListSink
{
public:
    explicit ListBoxSink(QListWidget* list) : m_list(list) {}
    void ResetContent() override;
    int AddString(const CString& text) override;
    bool SetItemData(int index, std::uintptr_t data) override;
    bool SetCurSel(int index) override;
    int GetCount() const override;

private:
    QListWidget* m_list;
};

// Items are the tree's QTreeWidgetItems; images come from the image list
// (none when it is null or the index is outside it): the selected image is
// shown while the item is selected.
class TreeWidgetSink : public ITreeSink
{
public:
    TreeWidgetSink(QTreeWidget* tree, const gui::ImageList* images);
    ~TreeWidgetSink() override;
    TreeItemHandle InsertItem(TreeItemHandle parent, const CString& text, int image, int selectedImage,
                              std::uintptr_t data) override;
    bool DeleteItem(TreeItemHandle item) override;
    int GetChildCount(TreeItemHandle parent) const override;

    // The widget item of a handle; null when it is not an item of the tree.
    QTreeWidgetItem* ItemOf(TreeItemHandle handle) const;
    static TreeItemHandle HandleOf(const QTreeWidgetItem* item);

private:
    void UpdateIcons();

    QTreeWidget* m_tree;
    const gui::ImageList* m_images;
    QMetaObject::Connection m_selectionWatch;
};
} // namespace Vyk::UI
