/*
 * Forwards the fillers' add, select and count calls to a combo box, a list box or a tree widget
 * that the caller owns. Indexes are checked before the widget sees them, so a bad one gives false
 * and changes nothing. In the tree a handle is the item's address: InsertItem hands it out, and
 * DeleteItem and GetChildCount look it up again through ItemOf. Each inserted tree item carries
 * two image numbers, which UpdateIcons reads back when the selection changes.
 */
#include "ui/list_sinks.h"

#include "platform/gui/image_list.h"
#include "platform/gui/qt_text.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

namespace Vyk::UI {
namespace {
// The roles start one past Qt::UserRole, which already holds the caller's item data.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;
} // namespace

void ComboListSink::ResetContent()
{
    m_combo->clear();
}

int ComboListSink::AddString(const CString& text)
{
    m_combo->addItem(gui::ToQString(text));
    return m_combo->count() - 1;
}

bool ComboListSink::SetItemData(int index, std::uintptr_t data)
{
    if (index < 0 || index >= m_combo->count())
        return false;
    m_combo->setItemData(index, QVariant::fromValue<quint64>(data), Qt::UserRole);
    return true;
}

bool ComboListSink::SetCurSel(int index)
{
    // -1 passes as the request for no current entry. With two entries 0 and 1 pass as well, and 2
    // gives false.
    if (index != -1 && (index < 0 || index >= m_combo->count()))
        return false;
    m_combo->setCurrentIndex(index);
    return true;
}

int ComboListSink::GetCount() const
{
    return m_combo->count();
}

void ListBoxSink::ResetContent()
{
    m_list->clear();
}

int ListBoxSink::AddString(const CString& text)
{
    m_list->addItem(gui::ToQString(text));
    return m_list->count() - 1;
}

bool ListBoxSink::SetItemData(int index, std::uintptr_t data)
{
    if (index < 0 || index >= m_list->count())
        return false;
    m_list->item(index)->setData(Qt::UserRole, QVariant::fromValue<quint64>(data));
    return true;
}

bool ListBoxSink::SetCurSel(int index)
{
    if (index != -1 && (index < 0 || index >= m_list->count()))
        return false;
    m_list->setCurrentRow(index);
    // Row -1 takes away the current row; the selection is cleared separately so that no row stays
    // highlighted.
    if (index == -1)
        m_list->clearSelection();
    return true;
}

int ListBoxSink::GetCount() const
{
    return m_list->count();
}

TreeWidgetSink::TreeWidgetSink(QTreeWidget* tree, const gui::ImageList* images) : m_tree(tree), m_images(images)
{
    // The tree is the connection's context object but the lambda uses this sink, so the destructor
    // has to cut the connection while the tree lives on.
    m_selectionWatch = QObject::connect(m_tree, &QTreeWidget::itemSelectionChanged, m_tree, [this] { UpdateIcons(); });
}

TreeWidgetSink::~TreeWidgetSink()
{
    QObject::disconnect(m_selectionWatch);
}

TreeItemHandle TreeWidgetSink::HandleOf(const QTreeWidgetItem* item)
{
    return reinterpret_cast<TreeItemHandle>(item);
}

namespace {
// Walks the subtree depth first and compares addresses only, so wanted may point to an item that
// no longer exists.
bool TreeHoldsItem(const QTreeWidgetItem* below, const QTreeWidgetItem* wanted)
{
    for (int i = 0; i < below->childCount(); ++i)
        if (below->child(i) == wanted || TreeHoldsItem(below->child(i), wanted))
            return true;
    return false;
}
} // namespace

QTreeWidgetItem* TreeWidgetSink::ItemOf(TreeItemHandle handle) const
{
    if (handle == kNoTreeItem || handle == kTreeRoot)
        return nullptr;
    // A handle is trusted only when the tree holds it: a deleted item's
    // handle must not be dereferenced.
    const auto* wanted = reinterpret_cast<const QTreeWidgetItem*>(handle);
    QTreeWidgetItem* root = m_tree->invisibleRootItem();
    return TreeHoldsItem(root, wanted) ? const_cast<QTreeWidgetItem*>(wanted) : nullptr;
}

TreeItemHandle TreeWidgetSink::InsertItem(TreeItemHandle parent, const CString& text, int image, int selectedImage,
                                          std::uintptr_t data)
{
    // ItemOf gives null for kTreeRoot, so the root has to be mapped to the invisible root item
    // here.
    QTreeWidgetItem* parentItem = parent == kTreeRoot ? m_tree->invisibleRootItem() : ItemOf(parent);
    if (!parentItem)
        return kNoTreeItem;
    auto* item = new QTreeWidgetItem(parentItem, QStringList{gui::ToQString(text)});
    item->setData(0, Qt::UserRole, QVariant::fromValue<quint64>(data));
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    if (m_images)
        item->setIcon(0, m_images->ExtractIcon(image));
    return HandleOf(item);
}

bool TreeWidgetSink::DeleteItem(TreeItemHandle item)
{
    QTreeWidgetItem* found = ItemOf(item);
    if (!found)
        return false;
    // Deleting the item takes it out of the tree together with its children, whose handles ItemOf
    // then no longer finds.
    delete found;
    return true;
}

int TreeWidgetSink::GetChildCount(TreeItemHandle parent) const
{
    const QTreeWidgetItem* item = parent == kTreeRoot ? m_tree->invisibleRootItem() : ItemOf(parent);
    return item ? item->childCount() : 0;
}

void TreeWidgetSink::UpdateIcons()
{
    if (!m_images)
        return;
    // The whole tree is visited, since the signal does not say which items gained or lost the
    // selection.
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it) {
        QTreeWidgetItem* item = *it;
        const int role = item->isSelected() ? kSelectedImageRole : kImageRole;
        item->setIcon(0, m_images->ExtractIcon(item->data(0, role).toInt()));
    }
}
} // namespace Vyk::UI
