/*
 * Builds the message list dialog from pairs of text and icon kind and reads the result back from
 * its tree widget, image list and header. Rows turns the list into plain records, checking each
 * row's picture on the way, and ExpectRows compares them with the wanted ones, so the first test
 * can state its cases as tables. The other tests work in pixels: one checks that the gaps round
 * the list and the OK button survive resizing, the other checks the anchor arithmetic with small
 * numbers.
 */
#include "ui/notifications_dialog.h"

#include "platform/gui/image_list.h"

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

using Vyk::UI::CDiaCustomMessage;
using Vyk::UI::CustomMessage;

namespace {
struct Row
{
    QString text;
    int icon; // the icon id, 0 for none
    int data;
};

std::vector<Row> Rows(const CDiaCustomMessage& dialog)
{
    std::vector<Row> rows;
    QTreeWidget* list = dialog.List();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        const int image = item->data(0, CDiaCustomMessage::kImageRole).toInt();
        // The role holds an index into ImageIconIds, not an icon id; at() throws when the index
        // lies outside it.
        const int icon = image == CDiaCustomMessage::kNoImage ? 0 : dialog.ImageIconIds().at(image);
        // Every row has a picture of the icon size, a continuation line a
        // blank one, so all texts start at one column.
        EXPECT_FALSE(item->icon(0).isNull()) << i;
        const QImage picture = item->icon(0).pixmap(list->iconSize()).toImage();
        bool blank = true;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                blank = blank && qAlpha(picture.pixel(x, y)) == 0;
        // A fully transparent picture must go with icon 0 and a visible one with a real icon;
        // either mismatch fails.
        EXPECT_EQ(blank, icon == 0) << i;
        rows.push_back({item->text(0), icon, item->data(0, Qt::UserRole).toInt()});
    }
    return rows;
}

void ExpectRows(const CDiaCustomMessage& dialog, const std::vector<Row>& expected)
{
    const auto rows = Rows(dialog);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].text, expected[i].text) << i;
        EXPECT_EQ(rows[i].icon, expected[i].icon) << i;
        EXPECT_EQ(rows[i].data, expected[i].data) << i;
    }
}
} // namespace

TEST(NotificationsDialogTest, RowsPerLineWithTheIconOfTheKind)
{
    CDiaCustomMessage dialog({{"a\nb", 48}, {"c", 16}});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Notifications");
    // Message 0 gives two rows that share data 0, the message's index, and only the first has the
    // icon. Message 1 is one row with data 1.
    ExpectRows(dialog, {{"a", 7080, 0}, {"b", 0, 0}, {"c", 7019, 1}});
    EXPECT_EQ(dialog.Images()->GetImageCount(), 2);
    EXPECT_EQ(dialog.Images()->GetImageSize(), QSize(24, 24));
    EXPECT_EQ(dialog.List()->headerItem()->text(0), "Messages");

    // The empty line between a and b gets no row, while a text with only a trailing line break
    // stays one row and keeps the break.
    const std::pair<const char*, std::vector<Row>> cases[] = {
        {"a\n\nb", {{"a", 7009, 0}, {"b", 0, 0}}},
        {"a\n", {{"a\n", 7009, 0}}},
    };
    for (const auto& [text, rows] : cases) {
        dialog.SetMessages({{text, 5}});
        ExpectRows(dialog, rows);
    }
    dialog.SetMessages({{"i", 64}});
    ExpectRows(dialog, {{"i", 7027, 0}});

    dialog.SetMessages({});
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    ASSERT_NE(dialog.Images(), nullptr);
    EXPECT_EQ(dialog.Images()->GetImageCount(), 0);
}

TEST(NotificationsDialogTest, ResizingKeepsMarginsAndTheColumnWidth)
{
    CDiaCustomMessage dialog({{"x", 48}});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // QRect::right() is left plus width minus one, and bottom() likewise, so these gaps count one
    // pixel extra. They are only compared with each other, where this cancels out.
    const auto margins = [&] {
        const QRect list = dialog.List()->geometry();
        const QRect ok = dialog.OkButton()->geometry();
        return std::vector<int>{list.left(),
                                list.top(),
                                dialog.width() - list.right(),
                                dialog.height() - list.bottom(),
                                dialog.width() - ok.right(),
                                dialog.height() - ok.bottom(),
                                ok.width(),
                                ok.height()};
    };
    const auto before = margins();
    dialog.resize(dialog.width() + 120, dialog.height() + 80);
    QApplication::processEvents();
    EXPECT_EQ(margins(), before);
    dialog.resize(dialog.width() - 60, dialog.height() - 30);
    QApplication::processEvents();
    EXPECT_EQ(margins(), before);

    dialog.SetMessages({});
    dialog.List()->headerItem()->setText(0, "");
    dialog.AutoSizeColumns();
    EXPECT_GE(dialog.List()->columnWidth(0), 10);
}

TEST(NotificationsDialogTest, AnchorCoordinates)
{
    CDiaCustomMessage dialog({});
    int out = 0;
    // With reference 40, offset 5 and extent 100, id -1 measures back from the extent, 100 - 5 =
    // 95, and -2 forward from the reference, 40 + 5 = 45. A control id takes the control's top
    // (TRUE) or left (FALSE) less the offset.
    const int reference = 40;
    CDiaCustomMessage::AnchorCoordinate(&dialog, FALSE, &out, &reference, -1, 5, 100);
    EXPECT_EQ(out, 95);
    CDiaCustomMessage::AnchorCoordinate(&dialog, FALSE, &out, &reference, -2, 5, 100);
    EXPECT_EQ(out, 45);
    const QRect list = dialog.List()->geometry();
    CDiaCustomMessage::AnchorCoordinate(&dialog, TRUE, &out, &reference, CDiaCustomMessage::kListId, 3, 100);
    EXPECT_EQ(out, list.top() - 3);
    CDiaCustomMessage::AnchorCoordinate(&dialog, FALSE, &out, &reference, CDiaCustomMessage::kListId, 3, 100);
    EXPECT_EQ(out, list.left() - 3);
}
