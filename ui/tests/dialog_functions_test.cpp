/*
 * Checks helpers that fill, search and adjust dialog controls by running them on real Qt widgets
 * and reading the result back from those widgets. The number attached to an entry is kept in
 * Qt::UserRole, which links filling, searching and dialog data exchange. Helpers that take a
 * control id find only controls given one through gui::SetControlId, and strings and bitmaps have
 * to be registered under their ids before a helper loads them. Where focus or final layout
 * matters, the test shows the window and waits for its exposure first.
 */
#include "core/number_text.h"
#include "platform/gui/cdialog.h"
#include "platform/gui/image_list.h"
#include "ui/dialog_functions.h"
#include "ui/dialog_routines.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace {
void Texts(CStringArray& out, std::initializer_list<const char*> values)
{
    for (const char* value : values)
        out.Add(value);
}
} // namespace

TEST(FillComboBoxTest, SelectionByData)
{
    CStringArray texts;
    Texts(texts, {"Metres", "Feet", "Chains"});
    const DWORD data[] = {10, 20, 30};
    struct Case
    {
        DWORD select;
        int expected;
    };
    // 20 and 30 are found in rows 1 and 2. Neither DWORD(-1) nor 99 is in data, and both fall back
    // to row 0 rather than leaving the combo without a selection.
    for (const Case& c : {Case{20, 1}, Case{static_cast<DWORD>(-1), 0}, Case{99, 0}, Case{30, 2}}) {
        QComboBox combo;
        combo.addItem(QStringLiteral("stale"));
        FillComboBox(&combo, texts, data, FALSE, c.select);
        ASSERT_EQ(combo.count(), 3);
        EXPECT_EQ(combo.currentIndex(), c.expected) << c.select;
        EXPECT_EQ(combo.itemData(2, Qt::UserRole).toUInt(), 30u);
    }
}

TEST(FillComboBoxTest, SelectionByTextTakesTheLastMatchIgnoringCase)
{
    CStringArray texts;
    Texts(texts, {"north", "NORTH", "South"});
    QComboBox combo;
    // Rows 0 and 1 both equal "North" when case is ignored; the result 1 shows that a later match
    // replaces an earlier one.
    FillComboBox(&combo, texts, nullptr, FALSE, "North");
    EXPECT_EQ(combo.currentIndex(), 1);
    FillComboBox(&combo, texts, nullptr, FALSE, "west");
    EXPECT_EQ(combo.currentIndex(), 0);
    FillComboBox(&combo, texts, nullptr, FALSE, static_cast<const char*>(nullptr));
    EXPECT_EQ(combo.currentIndex(), 0);

    QListWidget list;
    FillListBox(&list, texts, nullptr, FALSE, "south");
    EXPECT_EQ(list.currentRow(), 2);
}

TEST(FillComboBoxTest, ASingleItemDisablesTheControlWhenAsked)
{
    CStringArray one;
    Texts(one, {"only"});
    CStringArray two;
    Texts(two, {"a", "b"});
    QComboBox combo;
    // TRUE asks for disabling, but two entries still leave the user a choice, so the combo stays
    // enabled.
    FillComboBox(&combo, two, nullptr, TRUE, DWORD{0});
    EXPECT_TRUE(combo.isEnabled());
    FillComboBox(&combo, one, nullptr, TRUE, DWORD{0});
    EXPECT_FALSE(combo.isEnabled());
    QListWidget list;
    FillListBox(&list, one, nullptr, FALSE, DWORD{0});
    EXPECT_TRUE(list.isEnabled());
}

TEST(FillComboBoxTest, StringIdFormsLoadTheStringTable)
{
    RegisterStringResource(42001, "Grid");
    RegisterStringResource(42002, "Ground");
    const UINT ids[] = {42001, 42002};
    const DWORD data[] = {1, 2};
    QComboBox combo;
    // ids and data are parallel arrays and 2 is the length of both. The text match ignores case
    // here too, so "ground" picks "Ground" in row 1.
    FillComboBoxFromStringIds(&combo, ids, data, 2, FALSE, "ground");
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Grid"));
    EXPECT_EQ(combo.currentIndex(), 1);
    QListWidget list;
    FillListBoxFromStringIds(&list, ids, data, 2, FALSE, DWORD{2});
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(FindListBoxItemByData(&list, 2), 1);
}

TEST(FindItemTest, CombosAndListsMatchDataAndExactText)
{
    QComboBox combo;
    EXPECT_EQ(FindComboItemByText(&combo, "x"), -1);
    combo.addItem(QStringLiteral("Alpha"), 7u);
    combo.addItem(QStringLiteral("Beta"), 8u);
    // With two identical entries both searches return the first, row 1, whereas filling by text
    // selects the last match. The text search also respects case, which filling does not.
    combo.addItem(QStringLiteral("Beta"), 8u);
    EXPECT_EQ(FindComboItemByText(&combo, "Beta"), 1);
    EXPECT_EQ(FindComboItemByText(&combo, "beta"), -1);
    EXPECT_EQ(FindComboItemByData(&combo, 8), 1);
    EXPECT_EQ(FindComboItemByData(&combo, 9), -1);

    QTreeWidget report;
    report.setRootIsDecorated(false);
    for (DWORD value : {5u, 6u})
        (new QTreeWidgetItem(&report, {QStringLiteral("row")}))->setData(0, Qt::UserRole, value);
    EXPECT_EQ(FindListItemByData(&report, 6), 1);
    EXPECT_EQ(FindListItemByData(&report, 1), -1);
}

// Item 1 holds 2, which holds 3; item 4 holds 5, which holds a 6, and then a second 6 of its own.
// Pre-order meets the deeper 6 first, while a level-by-level search would meet the direct child of
// 4 first.
TEST(FindItemTest, TreeSearchIsPreOrderThroughEverySubtree)
{
    QTreeWidget tree;
    auto item = [](QTreeWidgetItem* parent, DWORD data) {
        auto* made = new QTreeWidgetItem(parent);
        made->setData(0, Qt::UserRole, data);
        return made;
    };
    auto* first = new QTreeWidgetItem(&tree);
    first->setData(0, Qt::UserRole, 1u);
    QTreeWidgetItem* child = item(first, 2);
    item(child, 3);
    auto* second = new QTreeWidgetItem(&tree);
    second->setData(0, Qt::UserRole, 4u);
    QTreeWidgetItem* secondChild = item(second, 5);
    QTreeWidgetItem* grandchild = item(secondChild, 6);
    item(second, 6); // later in pre-order than the grandchild

    EXPECT_EQ(FindTreeItemByData(&tree, 6), grandchild);
    EXPECT_EQ(FindTreeItemByData(&tree, 2), child);
    EXPECT_EQ(FindTreeItemByData(&tree, 99), nullptr);
}

TEST(FocusAndSelectAllTest, EditGetsFocusWithEveryCharacterSelected)
{
    QWidget dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* other = new QLineEdit(QStringLiteral("x"), &dialog);
    auto* edit = new QLineEdit(QStringLiteral("12.5 m"), &dialog);
    gui::SetControlId(edit, 1010);
    layout->addWidget(other);
    layout->addWidget(edit);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    // Focus starts on the other field, so finding it on the edit later proves that the call moved
    // it.
    other->setFocus();
    FocusAndSelectAll(1010, &dialog);
    // hasFocus is true only in the active window, and activation may arrive later from the window
    // system, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 10000));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12.5 m"));
    FocusAndSelectAll(9999, &dialog); // no such control: nothing
    FocusAndSelectAll(nullptr);
}

namespace {
// UpdateData runs DoDataExchange, whose single DDX call works in both directions: FALSE selects
// the entry whose data equals value, TRUE stores the selected entry's data in value. The combo is
// found by id 1020, so the constructor sets that id before any exchange.
class ComboDialog : public CDialog
{
public:
    ComboDialog()
    {
        combo = new QComboBox(this);
        gui::SetControlId(combo, 1020);
        combo->addItem(QStringLiteral("a"), 11u);
        combo->addItem(QStringLiteral("b"), 12u);
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_ComboItemData(dx, 1020, value); }
    QComboBox* combo;
    int value = 12;
};
} // namespace

TEST(DialogRoutinesTest, ComboItemDataExchange)
{
    ComboDialog dialog;
    EXPECT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(dialog.combo->currentIndex(), 1);
    EXPECT_EQ(GetComboSelectedText(dialog.combo), "b");
    dialog.value = 77; // no entry carries it: no selection
    EXPECT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(dialog.combo->currentIndex(), -1);
    EXPECT_EQ(GetComboSelectedText(dialog.combo), "");
    // A value other than 0, so that the 0 stored for the missing selection can be told from an
    // untouched field.
    dialog.value = 5;
    EXPECT_TRUE(dialog.UpdateData(TRUE)); // saving without selection stores 0
    EXPECT_EQ(dialog.value, 0);
    dialog.combo->setCurrentIndex(0);
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.value, 11);
}

TEST(DialogRoutinesTest, AutoSizeTouchesOnlyTheGivenColumnAndKeepsTenPixels)
{
    QTreeWidget list;
    list.setRootIsDecorated(false);
    list.header()->setStretchLastSection(false); // a report view's columns keep their widths
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value"), QString()});
    new QTreeWidgetItem(&list, {QStringLiteral("a rather long point name"), QStringLiteral("1"), QString()});
    EXPECT_EQ(GetListColumnCount(&list), 3);
    for (int c = 0; c < 3; ++c)
        list.setColumnWidth(c, 200);
    // Header and cell of column 2 are both empty, so no text adds to its 10 pixels; the other two
    // keep the 200 set above.
    AutoSizeListColumns(&list, 2);
    EXPECT_EQ(list.columnWidth(0), 200);
    EXPECT_EQ(list.columnWidth(1), 200);
    EXPECT_EQ(list.columnWidth(2), 10);
    // -1 names no single column: 0 and 1, left alone before, are now fitted as well.
    AutoSizeListColumns(&list, -1);
    const QFontMetrics metrics(list.font());
    EXPECT_GT(list.columnWidth(0), metrics.horizontalAdvance(QStringLiteral("a rather long point name")));
    // The header is wider than the content "1".
    EXPECT_GT(list.columnWidth(1), metrics.horizontalAdvance(QStringLiteral("1")) + 12);
}

TEST(DialogRoutinesTest, SortByColumnFollowsDirectionAndCase)
{
    QTreeWidget list;
    list.setRootIsDecorated(false);
    for (const char* text : {"b", "C", "a"})
        new QTreeWidgetItem(&list, {QStringLiteral("x"), QString::fromUtf8(text)});
    auto column = [&] {
        QString joined;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            joined += list.topLevelItem(i)->text(1);
        return joined;
    };
    EXPECT_EQ(SortListByColumn(&list, 1, true, false), 1);
    EXPECT_EQ(column(), QStringLiteral("abC"));
    SortListByColumn(&list, 1, false, false);
    EXPECT_EQ(column(), QStringLiteral("Cba"));
    // With case respected, "C" (0x43) sorts before "a" (0x61), so the ascending order becomes C,
    // a, b instead of a, b, C.
    SortListByColumn(&list, 1, true, true);
    EXPECT_EQ(column(), QStringLiteral("Cab"));
    EXPECT_EQ(SortListByColumn(nullptr, 0, true, true), 0);
}

TEST(DialogRoutinesTest, ItemsFoundByIdAreEnabledShownAndMasked)
{
    QWidget parent;
    auto* edit = new QLineEdit(QStringLiteral("secret"), &parent);
    gui::SetControlId(edit, 1030);
    parent.show();
    EXPECT_TRUE(EnableDlgItem(&parent, 1030, false));
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(ShowDlgItem(&parent, 1030, false));
    EXPECT_TRUE(edit->isHidden());
    // No control has id 1031, and a null parent has no controls to search; the helpers report both
    // by returning false.
    EXPECT_FALSE(EnableDlgItem(&parent, 1031, true));
    EXPECT_FALSE(ShowDlgItem(nullptr, 1030, true));
    EXPECT_FALSE(SetPasswordMask(&parent, 1031, true));

    // A field that never had a password character shows "*".
    EXPECT_TRUE(SetPasswordMask(&parent, 1030, true));
    // displayText is what the field draws: one mask character for each of the six letters. The
    // text itself is kept, so removing the mask brings it back.
    EXPECT_EQ(edit->displayText(), QStringLiteral("******"));
    EXPECT_TRUE(SetPasswordMask(&parent, 1030, false));
    EXPECT_EQ(edit->displayText(), QStringLiteral("secret"));
}

TEST(DialogRoutinesTest, PageFillsTheTabWidgetsPageArea)
{
    QTabWidget sheet;
    auto* page = new QWidget;
    sheet.addTab(page, QStringLiteral("General"));
    sheet.addTab(new QWidget, QStringLiteral("Units"));
    sheet.resize(400, 300);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Set after the window is exposed, when the layout has already placed the page; the small size
    // gives the call something to correct.
    page->setGeometry(0, 0, 5, 5);
    FitToParentClient(page);
    // addTab moves the page into an inner widget of the tab widget, so the parent here is that
    // page area and not the sheet.
    EXPECT_EQ(page->geometry(), page->parentWidget()->rect());
    EXPECT_LT(page->height(), sheet.height()); // below the tabs

    // The new text goes to the current tab, so tab 1 has to be selected first, and tab 0 keeps its
    // name.
    sheet.setCurrentIndex(1);
    EXPECT_EQ(SetActiveTabText(&sheet, "Units (2)"), 1);
    EXPECT_EQ(sheet.tabText(1), QStringLiteral("Units (2)"));
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("General"));
}

TEST(DialogRoutinesTest, MessageFontReachesEveryDescendant)
{
    QWidget window;
    auto* inner = new QWidget(&window);
    auto* edit = new QLineEdit(inner);
    QFont custom(QStringLiteral("DejaVu Serif"), 20);
    // Qt does not pass a window's font down over one set explicitly on a child, so the check below
    // holds only if the helper sets the font on the nested edit itself.
    edit->setFont(custom);
    QFont font;
    EXPECT_TRUE(SetMessageFont(&window, font));
    EXPECT_EQ(font, QApplication::font("QMessageBox"));
    EXPECT_EQ(edit->font(), font);
    EXPECT_EQ(window.font(), font);
    EXPECT_FALSE(SetMessageFont(nullptr, font));
}

TEST(DialogRoutinesTest, ImageListFromBitmapsStopsAtTheFirstMissingOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Strips of 16x16 images: 2, then 1; white is the mask colour.
    auto strip = [&](int images, const QString& name) {
        QImage picture(16 * images, 16, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.fillRect(2, 2, 8, 8, Qt::darkGreen);
        painter.end();
        const QString path = folder.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    };
    gui::RegisterBitmapResource(43001, strip(2, QStringLiteral("a.png")));
    gui::RegisterBitmapResource(43002, strip(1, QStringLiteral("b.png")));

    // An id is overwritten with the index of its bitmap's first image: 43001 adds two images and
    // becomes 0, 43002 adds one and becomes 2. 43099 is not registered, so the work stops there
    // with three images kept, and the last id stays as it was although its bitmap exists.
    UINT ids[] = {43001, 0x10000u | 43002u, 43099, 43002};
    gui::ImageList list;
    EXPECT_FALSE(CreateImageListFromBitmaps(list, ids, 4));
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 2u); // the low 16 bits name the bitmap
    EXPECT_EQ(ids[2], 43099u);
    EXPECT_EQ(ids[3], 43002u);
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(list.GetImageSize(), QSize(16, 16));
    // The green square starts at 2, 2, so this corner pixel was white, the mask colour, and has
    // become transparent.
    EXPECT_EQ(list.GetImage(0).toImage().pixelColor(0, 0).alpha(), 0);

    gui::ImageList copy(16, 16);
    EXPECT_TRUE(CopyImageList(list, copy));
    EXPECT_EQ(copy.GetImageCount(), 3);

    UINT missing[] = {43098};
    gui::ImageList none;
    EXPECT_FALSE(CreateImageListFromBitmaps(none, missing, 1));
}
