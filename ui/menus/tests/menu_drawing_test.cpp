/*
 * Checks the arithmetic behind menu drawing against results worked out by hand: colour tints, item
 * sizes, item layout, the pixels of the check marks, and the conversions of images and colour
 * tables. The functions under test take plain values or images and return a result or change an
 * image in place, so no menu or window is needed. The tests share nothing but the Rgb helper.
 */
#include "ui/menus/menu_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {
using namespace Vyk::UI;

// Red sits in the low byte, so Rgb(200, 100, 0) is 200 + 100 * 256 = 25800. Channels are not
// clamped: a value above 255 would spill into the next one.
constexpr COLORREF Rgb(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

TEST(MenuColors, TintAndShade)
{
    struct Case
    {
        double factor;
        COLORREF tint, shade;
    };
    const COLORREF c = Rgb(200, 100, 0);
    // 200 + 55 * 0.5 = 227.5, 100 + 155 * 0.5 = 177.5, 0 + 255 * 0.5 = 127.5,
    // all truncated; shading halves each channel.
    const Case cases[] = {
        {0.5, Rgb(227, 177, 127), Rgb(100, 50, 0)},
        {1.0, Rgb(255, 255, 255), Rgb(0, 0, 0)},
        {0.0, c, c},
        {1.5, c, c},
        {-0.2, c, c},
    };
    // Factors count only above 0 and up to 1. The rows with 0.0, 1.5 and -0.2 expect the colour
    // back unchanged, so 1.5 is not clamped to white or black.
    for (const Case& k : cases) {
        EXPECT_EQ(TintColor(c, k.factor), k.tint) << k.factor;
        EXPECT_EQ(ShadeColor(c, k.factor), k.shade) << k.factor;
    }
    // The flag picks the weaker tint. For pure blue, 0.25 lifts red and green to 63 (63.75
    // truncated), while 0.4 lifts them to 102.
    EXPECT_EQ(FlatHighlightFill(Rgb(0, 0, 255), true), TintColor(Rgb(0, 0, 255), 0.25));
    EXPECT_EQ(FlatHighlightFill(Rgb(0, 0, 255), false), TintColor(Rgb(0, 0, 255), 0.4));
}

TEST(MenuMeasure, FlatAndClassicSizes)
{
    MenuItemMetrics flat; // 16 x 15 images, raised: margin 7
    EXPECT_EQ(MenuImageMargin(MenuDrawStyle::Flat, true), 7);
    EXPECT_EQ(MenuImageMargin(MenuDrawStyle::Flat, false), 4);
    EXPECT_EQ(MenuImageMargin(MenuDrawStyle::Classic, true), 4);
    // The width is image 16 + margin 7 + gap 8 + text 50 = 81, the height 15 + 7 = 22. A separator
    // reports no width and half the height, 11.
    EXPECT_EQ(MeasureMenuItem(flat, false, 50), QSize(81, 22));
    EXPECT_EQ(MeasureMenuItem(flat, true, 50), QSize(0, 11));
    // A menu bar height of 25 replaces the smaller 22, and the separator follows it: 25 / 2
    // truncates to 12.
    flat.menuBarHeight = 25;
    EXPECT_EQ(MeasureMenuItem(flat, false, 50).height(), 25);
    EXPECT_EQ(MeasureMenuItem(flat, true, 50).height(), 12);

    MenuItemMetrics classic;
    classic.style = MenuDrawStyle::Classic;
    // Classic items use the margin 4, so the height is 15 + 4 = 19 and the separator gets 19 / 2 =
    // 9.
    EXPECT_EQ(MeasureMenuItem(classic, false, 50), QSize(2 * 16 + 1 + 50, 19));
    EXPECT_EQ(MeasureMenuItem(classic, true, 50), QSize(0, 9));
}

TEST(MenuLayout, LabelShortcutImageAndCheckBox)
{
    // QRect::right() is left + width - 1, which is why the checks below add 1 to reach the
    // exclusive edge 210.
    const QRect item(10, 100, 200, 22); // L 10, T 100, R 210, B 122
    MenuItemMetrics flat;
    const MenuItemLayout f = LayoutMenuItem(flat, item, false);
    EXPECT_EQ(f.labelRect.left(), 10 + 16 + 7 + 8);
    // The shortcut stops 16 short of the item's edge, at 194, while the label rectangle runs on to
    // 210. The two therefore overlap.
    EXPECT_EQ(f.shortcutRect.right() + 1, 210 - 16);
    EXPECT_EQ(f.labelRect.right() + 1, 210);
    EXPECT_EQ(f.column, QRect(10, 100, 23, 22));
    // dx = trunc((23 - 16) / 2 + 0.5) = 4, dy = trunc((22 - 15) / 2 + 0.5) = 4.
    EXPECT_EQ(f.imagePoint, QPoint(14, 104));
    // The 16 x 16 box centred in the 23-pixel column: left + 4, top + 3.
    EXPECT_EQ(f.checkBox, QRect(14, 103, 16, 16));
    // The mark lies (5, 4) inside the check box corner (14, 103).
    EXPECT_EQ(f.markPoint, QPoint(19, 107));

    // A taller item centres the image: dy = trunc((40 - 15) / 2 + 0.5) = 13.
    EXPECT_EQ(LayoutMenuItem(flat, QRect(0, 0, 100, 40), false).imagePoint.y(), 13);

    MenuItemMetrics classic;
    classic.style = MenuDrawStyle::Classic;
    // The last argument chooses the dot (true) or the tick (false). The image point expected
    // below, (12, 103), is the item's corner plus 2 both ways, plus the dy of 1.
    const MenuItemLayout c = LayoutMenuItem(classic, item, true);
    EXPECT_EQ(c.labelRect.left(), 10 + 16 + 9);
    EXPECT_EQ(c.shortcutRect.right() + 1, 210 - 16);
    // dy = (22 - 15 - 4) / 2 = 1; the dot at box + (6, 5), the tick at + (6, 6).
    EXPECT_EQ(c.imagePoint, QPoint(12, 103));
    EXPECT_EQ(c.markPoint, c.checkBox.topLeft() + QPoint(6, 5));
    EXPECT_EQ(LayoutMenuItem(classic, item, false).markPoint, c.checkBox.topLeft() + QPoint(6, 6));
}

TEST(MenuMarks, TickAndDotPixels)
{
    const std::vector<QPoint> tick = TickPixels(10, 20);
    ASSERT_EQ(tick.size(), 21u);
    // Seven columns of three pixels from the start points of the tick.
    const int starts[7] = {2, 3, 4, 3, 2, 1, 0};
    // Seven columns with three different rows each already account for all 21 pixels, so the size
    // check above rules out duplicates and strays.
    for (int column = 0; column < 7; ++column) {
        std::set<int> rows;
        for (const QPoint& p : tick)
            if (p.x() == 10 + column)
                rows.insert(p.y() - 20);
        EXPECT_EQ(rows, (std::set<int>{starts[column], starts[column] + 1, starts[column] + 2})) << column;
    }
    const std::vector<QPoint> dot = DotPixels(5, 5);
    // The 6 x 6 square from (5, 5) has 36 pixels, so 32 is four fewer. The corner (5, 5) must be
    // missing and the inner pixel (7, 7) listed exactly once.
    EXPECT_EQ(dot.size(), 32u);
    for (const QPoint& p : dot) {
        EXPECT_GE(p.x(), 5);
        EXPECT_LT(p.x(), 11);
        EXPECT_GE(p.y(), 5);
        EXPECT_LT(p.y(), 11);
    }
    EXPECT_EQ(std::count(dot.begin(), dot.end(), QPoint(5, 5)), 0);
    EXPECT_EQ(std::count(dot.begin(), dot.end(), QPoint(7, 7)), 1);
}

TEST(MenuImages, EmbossedSilhouette)
{
    // The four colours differ, so each output pixel shows which role it was given.
    const QColor face(192, 192, 192), highlight(Qt::white), shadow(128, 128, 128), background(Qt::yellow);
    QImage image(6, 6, QImage::Format_ARGB32);
    image.fill(face);
    image.setPixelColor(2, 2, Qt::red);
    image.setPixelColor(3, 2, Qt::blue);
    image.setPixelColor(1, 4, highlight); // highlight pixels are not part of the shape
    const QImage out = EmbossImage(image, face, highlight, shadow, background);
    EXPECT_EQ(out.pixelColor(2, 2), shadow);
    EXPECT_EQ(out.pixelColor(3, 2), shadow);
    // The shape is drawn again in the highlight colour one pixel right and down: (2, 2) shows up
    // at (3, 3) and (3, 2) at (4, 3). Where both copies meet, the shadow wins.
    EXPECT_EQ(out.pixelColor(3, 3), highlight);
    EXPECT_EQ(out.pixelColor(4, 3), highlight);
    EXPECT_EQ(out.pixelColor(1, 4), background);
    EXPECT_EQ(out.pixelColor(0, 0), background);
    EXPECT_EQ(out.pixelColor(5, 5), background);
}

TEST(MenuImages, FadedAndShadowCopies)
{
    const QColor face(192, 192, 192);
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, face);
    image.setPixelColor(1, 0, QColor(100, 0, 200));
    // Both functions change their argument in place, so each one works on its own copy of the
    // source. Pixels of the face colour stay as they are in both.
    QImage faded = image;
    MakeFadedBitmap(faded, face);
    EXPECT_EQ(faded.pixelColor(0, 0), face);
    // x + (255 - x) * 0.3, truncated: 146, 76, 216.
    EXPECT_EQ(faded.pixelColor(1, 0), QColor(146, 76, 216));
    QImage shadow = image;
    MakeShadowBitmap(shadow, face, QColor(10, 20, 30));
    EXPECT_EQ(shadow.pixelColor(0, 0), face);
    EXPECT_EQ(shadow.pixelColor(1, 0), QColor(10, 20, 30));
}

TEST(MenuImages, ColorBitmapCentring)
{
    const QColor fill(Qt::red), border(Qt::blue), background(Qt::green);
    // The offsets are (16 - 10) / 2 = 3 and (15 - 10) / 2 = 2, truncated, which leaves two rows of
    // background above and three below.
    const QImage small = MakeColorBitmap(10, 10, 16, 15, fill, border, -1, background);
    ASSERT_EQ(small.size(), QSize(16, 15));
    // The rectangle (3, 2, 13, 12): border on its edges, fill inside.
    EXPECT_EQ(small.pixelColor(2, 2), background);
    EXPECT_EQ(small.pixelColor(3, 2), border);
    EXPECT_EQ(small.pixelColor(12, 11), border);
    EXPECT_EQ(small.pixelColor(13, 12), background);
    EXPECT_EQ(small.pixelColor(3, 1), background);
    EXPECT_EQ(small.pixelColor(8, 7), fill);

    // A rectangle as large as the image has offsets of 0, so the border falls on the outermost
    // pixels and no background is left.
    const QImage whole = MakeColorBitmap(16, 15, 16, 15, fill, border, -1, background);
    EXPECT_EQ(whole.pixelColor(0, 0), border);
    EXPECT_EQ(whole.pixelColor(15, 14), border);
    EXPECT_EQ(whole.pixelColor(7, 7), fill);
}

TEST(MenuImages, ColorTableSize)
{
    struct Case
    {
        WORD bits;
        DWORD used;
        int size;
    };
    // A used count other than zero is taken as it is, even at 24 bits. With zero, depths up to 8
    // give 2 to the power of the depth, and 16 and 24 bits have no table.
    const Case cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {24, 0, 0}, {16, 0, 0}, {8, 12, 12}, {24, 5, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(ColorTableSize(BitmapInfoHeader{c.bits, c.used}), c.size) << c.bits << " " << c.used;
}

TEST(MenuImages, ButtonColorsOfSixteenColorImages)
{
    QImage image(4, 1, QImage::Format_Indexed8);
    QList<QRgb> table = {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192), qRgb(255, 255, 255)};
    // The filler entries match none of the four button colours, and 16 entries make this a
    // sixteen-colour image.
    while (table.size() < 16)
        table.push_back(qRgb(1, 2, table.size()));
    image.setColorTable(table);
    // For an indexed image setPixel takes an index into the colour table, not a colour.
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 0, static_cast<uint>(x));
    const QColor text(1, 1, 1), shadow(2, 2, 2), face(3, 3, 3), highlight(4, 4, 4);
    const QImage mapped = MapButtonColors(image, text, shadow, face, highlight);
    EXPECT_EQ(mapped.pixelColor(0, 0), text);
    EXPECT_EQ(mapped.pixelColor(1, 0), shadow);
    EXPECT_EQ(mapped.pixelColor(2, 0), face);
    EXPECT_EQ(mapped.pixelColor(3, 0), highlight);

    // A 256-colour image is used as stored.
    QImage wide = image;
    while (table.size() < 256)
        table.push_back(qRgb(5, 5, 5));
    // Only the table grows; the pixel indices stay. Black would be mapped to the text colour in
    // the small table but remains black here.
    wide.setColorTable(table);
    EXPECT_FALSE(IsSixteenColorImage(wide));
    EXPECT_EQ(MapButtonColors(wide, text, shadow, face, highlight).pixelColor(0, 0), QColor(0, 0, 0));
}
} // namespace
