/*
 * Tests image lists, bitmap files registered by id, the system colours and sizes, and the tables
 * of toolbar and menu resources. The image list cases share one small strip whose cells differ in
 * colour, so a single pixel tells which image was stored, copied or drawn. Expected colours and
 * sizes are mostly worked out from the running application's palette and style, so the tests hold
 * under different styles. Whoever changes the application palette must put it back, as later tests
 * read it too.
 */
#include "platform/gui/image_list.h"
#include "platform/gui/system_metrics.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <gtest/gtest.h>

namespace {
// A strip of three 4x3 images: red, white (the mask colour), blue.
QPixmap MakeStrip()
{
    // Columns 0 to 3 become red and 8 to 11 blue; columns 4 to 7 keep the white fill and so form
    // the middle image.
    QImage strip(12, 3, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.fillRect(0, 0, 4, 3, Qt::red);
    painter.fillRect(8, 0, 4, 3, Qt::blue);
    // The painter has to let go of the image before it is converted.
    painter.end();
    return QPixmap::fromImage(strip);
}
} // namespace

TEST(ImageListTest, StripIsCutIntoImagesWithTheMaskColourTransparent)
{
    gui::ImageList list(4, 3);
    EXPECT_EQ(list.Add(MakeStrip(), Qt::white), 0);
    // Add answers the index of the first image it appended: three images came from the first
    // strip, so the second starts at 3.
    EXPECT_EQ(list.Add(MakeStrip(), Qt::white), 3);
    ASSERT_EQ(list.GetImageCount(), 6);
    EXPECT_EQ(list.GetImageSize(), QSize(4, 3));
    EXPECT_EQ(list.GetImage(0).toImage().pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(list.GetImage(1).toImage().pixelColor(1, 1).alpha(), 0);
    // Index 5 is the second strip's last image: 3 + 2.
    EXPECT_EQ(list.GetImage(5).toImage().pixelColor(1, 1), QColor(Qt::blue));
    // Six images have the indexes 0 to 5, so 6 is the first one past the end.
    EXPECT_TRUE(list.ExtractIcon(6).isNull());
    EXPECT_FALSE(list.ExtractIcon(2).isNull());
}

TEST(ImageListTest, CopyReplaceAndDrawStayInsideTheList)
{
    gui::ImageList list(4, 3);
    list.Add(MakeStrip(), Qt::white);
    // The destination comes first: image 1, white until now, takes the blue of image 2.
    EXPECT_TRUE(list.Copy(1, 2));
    EXPECT_EQ(list.GetImage(1).toImage().pixelColor(0, 0), QColor(Qt::blue));
    // With three images, destination 3 is just past the end; Copy must refuse it and not append.
    EXPECT_FALSE(list.Copy(3, 0));
    EXPECT_FALSE(list.Replace(-1, MakeStrip()));

    QImage canvas(8, 3, QImage::Format_ARGB32);
    canvas.fill(Qt::green);
    QPainter painter(&canvas);
    // The second strip takes indexes 3 to 5. Its middle image is used because the copy above has
    // overwritten image 1 with blue.
    list.Add(MakeStrip(), Qt::white); // image 4 is transparent
    EXPECT_TRUE(list.Draw(painter, 4, QPoint(0, 0), gui::ILD_TRANSPARENT));
    // Drawn beside the first, in columns 4 to 7, so one canvas shows both styles.
    EXPECT_TRUE(list.Draw(painter, 4, QPoint(4, 0), gui::ILD_NORMAL));
    EXPECT_FALSE(list.Draw(painter, 9, QPoint(0, 0)));
    painter.end();
    EXPECT_EQ(canvas.pixelColor(1, 1), QColor(Qt::green)); // transparent keeps what is under it
    EXPECT_EQ(canvas.pixelColor(5, 1),
              QApplication::palette().color(QPalette::Base)); // normal fills with the window colour
}

TEST(ImageListTest, BitmapResourcesComeFromTheirFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString png = folder.filePath(QStringLiteral("strip.png"));
    ASSERT_TRUE(MakeStrip().save(png));
    gui::RegisterBitmapResource(4001, png);
    EXPECT_TRUE(gui::HasBitmapResource(4001));
    EXPECT_EQ(gui::LoadBitmapResource(4001).size(), QSize(12, 3));
    EXPECT_TRUE(gui::LoadBitmapResource(4002).isNull());
    // Registered, but no file exists at that path: loading must give a null pixmap, as for an id
    // never registered.
    gui::RegisterBitmapResource(4003, folder.filePath(QStringLiteral("missing.png")));
    EXPECT_TRUE(gui::LoadBitmapResource(4003).isNull());
}

TEST(SystemMetricsTest, ColoursComeFromTheApplicationPalette)
{
    const QPalette palette = QApplication::palette();
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(gui::GetSysColor(COLOR_WINDOW),
              RGB(static_cast<unsigned>(base.red()), static_cast<unsigned>(base.green()),
                  static_cast<unsigned>(base.blue())));
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(gui::GetSysColor(COLOR_GRAYTEXT),
              RGB(static_cast<unsigned>(disabled.red()), static_cast<unsigned>(disabled.green()),
                  static_cast<unsigned>(disabled.blue())));
    // The value comes from the light table, so this expects an application palette whose window
    // colour has a lightness of at least 0.5.
    EXPECT_EQ(gui::GetSysColor(COLOR_ACTIVECAPTION), RGB(153, 180, 209));

    // A palette change is seen at once, as WM_SYSCOLORCHANGE would announce it.
    QPalette changed = palette;
    // Without a group argument the colour is set for all groups, among them Active, which
    // GetSysColor reads.
    changed.setColor(QPalette::Highlight, QColor(1, 2, 3));
    QApplication::setPalette(changed);
    EXPECT_EQ(gui::GetSysColor(COLOR_HIGHLIGHT), RGB(1, 2, 3));
    QApplication::setPalette(palette);
}

TEST(SystemMetricsTest, SizesComeFromTheStyleAndScreen)
{
    QStyle* style = QApplication::style();
    EXPECT_EQ(gui::GetSystemMetrics(SM_CXHSCROLL), style->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_EQ(gui::GetSystemMetrics(SM_CYVSCROLL), style->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_GT(gui::GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_GT(gui::GetSystemMetrics(SM_CYMENU), 0);
    const QSize cancel = QPushButton(QStringLiteral("Cancel")).sizeHint();
    // The half width is rounded up, so twice the answer may exceed the button by one pixel: 75
    // gives 38 and then 76.
    EXPECT_GE(2 * gui::GetSystemMetrics(SM_CXSIZE), cancel.width());
    EXPECT_EQ(gui::GetSystemMetrics(SM_CYSIZE), cancel.height());
    EXPECT_EQ(gui::GetSystemMetrics(9999), 0);
}

#include "platform/gui/resource_tables.h"

TEST(ResourceTablesTest, ToolbarsAndMenusAreFoundByIdAndReplaced)
{
    gui::ToolbarResource toolbar;
    EXPECT_FALSE(gui::FindToolbarResource(128, toolbar));
    gui::RegisterToolbarResource(128, {1, 24, 24, {32771, 0, 32772}});
    ASSERT_TRUE(gui::FindToolbarResource(128, toolbar));
    EXPECT_EQ(toolbar.width, 24);
    // The 0 between the two commands has to keep its place in the list.
    EXPECT_EQ(toolbar.commandIds, (std::vector<UINT>{32771, 0, 32772}));

    gui::MenuResource menu;
    EXPECT_FALSE(gui::FindMenuResource(129, menu));
    gui::RegisterMenuResource(129, {{MF_POPUP, 0, "&File"}, {MF_END, 57601, "&Open"}});
    // Both menus have two entries, so the size alone would not show a replacement; the texts and
    // the command id below do.
    gui::RegisterMenuResource(129, {{MF_POPUP | MF_END, 0, "&View"}, {MF_END, 59393, "&Status Bar"}});
    ASSERT_TRUE(gui::FindMenuResource(129, menu));
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].text, "&View");
    EXPECT_EQ(menu[1].commandId, 59393u);
}
