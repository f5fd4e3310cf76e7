/*
 * Runs the sinks, which let code fill lists and trees through an abstract interface, against real
 * Qt widgets. Entries go in through the sink and are read back from the widget, with the item data
 * expected under Qt::UserRole. Combo box and list box must answer alike, and the tree sink works
 * with handles that stop being valid once their item is deleted.
 */
#include "core/angle_text.h"
#include "platform/gui/image_list.h"
#include "ui/list_sinks.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

TEST(ListSinkTest, FillerWritesIntoARealComboBox)
{
    QComboBox combo;
    Vyk::UI::ComboListSink sink(&combo);
    FillPositionFormatCombo(&sink, 1);
    ASSERT_EQ(combo.count(), 6);
    // The item data holds a format code that is not the row number: row 0 carries 5 and row 5
    // carries 2. Readers of a selection need the data, not the index.
    EXPECT_EQ(combo.itemData(0, Qt::UserRole).toULongLong(), 5u);
    EXPECT_EQ(combo.itemData(5, Qt::UserRole).toULongLong(), 2u);
    EXPECT_EQ(combo.itemText(1).toStdString(), std::string(GetAngleFormatName(0, false, false).GetString()));
}

TEST(ListSinkTest, ComboAndListBoxKeepTheSinkContract)
{
    QComboBox combo;
    QListWidget list;
    Vyk::UI::ComboListSink comboSink(&combo);
    Vyk::UI::ListBoxSink listSink(&list);
    for (Vyk::IListSink* sink : {static_cast<Vyk::IListSink*>(&comboSink), static_cast<Vyk::IListSink*>(&listSink)}) {
        EXPECT_EQ(sink->AddString("first"), 0);
        // The bytes FC and DF are ü and ß in Latin-1. The literal is split because the "e" would
        // otherwise be read as a further hex digit.
        EXPECT_EQ(sink->AddString("Gr\xFC\xDF"
                                  "e"),
                  1);
        // A value with all bits set shows that the data is stored in full width and not cut or
        // taken as signed.
        EXPECT_TRUE(sink->SetItemData(1, ~std::uintptr_t{0}));
        // With two entries the valid rows are 0 and 1. Rows outside are refused without changing
        // anything counted below.
        EXPECT_FALSE(sink->SetItemData(2, 1));
        EXPECT_FALSE(sink->SetItemData(-1, 1));
        EXPECT_TRUE(sink->SetCurSel(1));
        EXPECT_FALSE(sink->SetCurSel(2));
        EXPECT_EQ(sink->GetCount(), 2);
    }
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.itemText(1), QString::fromUtf8("Grüße"));
    EXPECT_EQ(combo.itemData(1, Qt::UserRole).toULongLong(), ~quint64{0});
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(list.item(1)->data(Qt::UserRole).toULongLong(), ~quint64{0});

    // Here -1 is accepted: it clears the selection.
    EXPECT_TRUE(comboSink.SetCurSel(-1));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_TRUE(listSink.SetCurSel(-1));
    EXPECT_TRUE(list.selectedItems().isEmpty());
    comboSink.ResetContent();
    listSink.ResetContent();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(list.count(), 0);
}

TEST(TreeSinkTest, ItemsLiveUnderTheirParentsAndDeletedHandlesAreRefused)
{
    QTreeWidget tree;
    gui::ImageList images(16, 16);
    // A strip 32 wide holds two images of 16, numbers 0 and 1.
    QPixmap strip(32, 16);
    strip.fill(Qt::red);
    images.Add(strip);
    Vyk::UI::TreeWidgetSink sink(&tree, &images);

    // After parent and text come two image numbers and the data value.
    const Vyk::TreeItemHandle top = sink.InsertItem(Vyk::kTreeRoot, "Datums", 0, 1, 7);
    ASSERT_NE(top, Vyk::kNoTreeItem);
    const Vyk::TreeItemHandle child = sink.InsertItem(top, "WGS 84", 1, 1, 8);
    const Vyk::TreeItemHandle grandchild = sink.InsertItem(child, "Ellipsoid", 0, 0, 9);
    sink.InsertItem(Vyk::kTreeRoot, "Projections", 0, 1, 10);
    EXPECT_EQ(sink.GetChildCount(Vyk::kTreeRoot), 2);
    EXPECT_EQ(sink.GetChildCount(top), 1);
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), QStringLiteral("WGS 84"));
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->data(0, Qt::UserRole).toULongLong(), 8u);
    EXPECT_FALSE(tree.topLevelItem(0)->icon(0).isNull());

    EXPECT_FALSE(sink.DeleteItem(Vyk::kTreeRoot));
    EXPECT_TRUE(sink.DeleteItem(child)); // with its child
    // Deleting the child took this item along, so its handle is refused too.
    EXPECT_FALSE(sink.DeleteItem(grandchild));
    // A dead handle cannot serve as a parent, and its child count reads 0.
    EXPECT_EQ(sink.InsertItem(child, "orphan", 0, 0, 0), Vyk::kNoTreeItem);
    EXPECT_EQ(sink.GetChildCount(child), 0);
    EXPECT_EQ(sink.GetChildCount(top), 0);

    // A second sink on the same tree, without images. The numbers 3 and 4 then have nothing to
    // refer to, and the item stays without an icon.
    Vyk::UI::TreeWidgetSink plain(&tree, nullptr);
    const Vyk::TreeItemHandle bare = plain.InsertItem(top, "no image", 3, 4, 0);
    EXPECT_TRUE(plain.ItemOf(bare)->icon(0).isNull());
}
