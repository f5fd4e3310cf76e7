/*
 * Works out sizes, positions and colours for drawing menu items, and recolours the images that go
 * with them. MeasureMenuItem and LayoutMenuItem both take their margin from MenuImageMargin and
 * repeat the same offsets, so a change to one needs the matching change in the other. Tinting and
 * shading meet in MapMenuChannels, and the fading and shadow effects share one pixel walk that
 * leaves the reference colour alone. Nothing is kept between calls; the two Make...Bitmap
 * functions without a return value write into the caller's image.
 */
#include "ui/menus/menu_drawing.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace Vyk::UI {
namespace {
// Red sits in the lowest byte and blue in the third; a changed colour loses its top byte. A
// channel of 128 with factor 0.25 tints to 128 + 31.75, cut to 159, and shades to 96.
COLORREF MapMenuChannels(COLORREF color, double factor, bool tint)
{
    // Written as a negated range so that NaN, which fails both comparisons, also returns the
    // colour unchanged.
    if (!(factor > 0.0 && factor <= 1.0))
        return color;
    auto channel = [&](int x) {
        const double v = tint ? x + (255 - x) * factor : x - x * factor;
        return static_cast<DWORD>(static_cast<int>(v)) & 0xFF;
    };
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return channel(r) | (channel(g) << 8) | (channel(b) << 16);
}

// Half of v rounded up, so 7 gives 4. Negative room gives 0, which makes an image taller than its
// row start at the row's top instead of above it.
int MenuHalfUp(double v)
{
    return std::max(0, static_cast<int>(v * 0.5 + 0.5));
}
} // namespace

COLORREF TintColor(COLORREF color, double factor)
{
    return MapMenuChannels(color, factor, true);
}
COLORREF ShadeColor(COLORREF color, double factor)
{
    return MapMenuChannels(color, factor, false);
}

QColor ToQColor(COLORREF color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
COLORREF FromQColor(const QColor& color)
{
    return static_cast<COLORREF>(color.red()) | (static_cast<COLORREF>(color.green()) << 8) |
           (static_cast<COLORREF>(color.blue()) << 16);
}

int MenuImageMargin(MenuDrawStyle style, bool raisedImages)
{
    return style == MenuDrawStyle::Flat && raisedImages ? 7 : 4;
}

QSize MeasureMenuItem(const MenuItemMetrics& metrics, bool separator, int textWidth)
{
    const int w = metrics.imageWidth, h = metrics.imageHeight;
    const int m = MenuImageMargin(metrics.style, metrics.raisedImages);
    // With the default 16 by 15 image and margin 7, a separator is at least (15 + 7) / 2 = 11
    // high.
    if (separator)
        return QSize(0, std::max(metrics.menuBarHeight >> 1, (h + m) / 2));
    // The flat sum is the label offset of LayoutMenuItem (w + m + 8) plus the text: 31 + textWidth
    // for a 16 wide image with margin 7. The classic sum is 33 + textWidth, with the label
    // starting at 25.
    const int width = metrics.style == MenuDrawStyle::Flat ? w + 8 + textWidth + m : 2 * w + 1 + textWidth;
    return QSize(width, std::max(metrics.menuBarHeight, h + m));
}

MenuItemLayout LayoutMenuItem(const MenuItemMetrics& metrics, QRect item, bool radio)
{
    // Item edges as the menu gives them: right and bottom exclusive.
    const int L = item.left(), T = item.top(), R = item.left() + item.width(), B = item.top() + item.height();
    const int w = metrics.imageWidth, h = metrics.imageHeight;
    MenuItemLayout layout;
    int labelLeft = 0;
    if (metrics.style == MenuDrawStyle::Flat) {
        const int m = MenuImageMargin(metrics.style, metrics.raisedImages);
        const int cw = w + m;
        // A QRect built from two points includes both corners, hence the 1 taken off each
        // exclusive right and bottom edge here and below.
        layout.column = QRect(QPoint(L, T), QPoint(L + cw - 1, B - 1));
        layout.imagePoint = QPoint(L + MenuHalfUp(cw - w), T + MenuHalfUp(B - T - h));
        // The box stays 16 by 16 whatever the image size and is centred in the column: a 16 wide
        // image with margin 7 puts it at L + 4, a 32 wide one at L + 12.
        layout.checkBox = QRect(L + MenuHalfUp(cw - 16), T + MenuHalfUp(B - T - 16), 16, 16);
        layout.markPoint = layout.checkBox.topLeft() + QPoint(5, 4);
        labelLeft = L + cw + 8;
    } else {
        // Centres a box of h + 4 in the row: a row of 22 with a 15 high image gives 1. A row too
        // low for the box gives 0.
        const int dy = std::max(0, (B - h - T - 4) / 2);
        layout.column = QRect(QPoint(L, T + dy), QPoint(L + 4 + w - 1, T + 4 + dy + h - 1));
        layout.imagePoint = QPoint(L + 2, T + dy + 2);
        layout.checkBox = QRect(QPoint(L + 1, T + 1 + dy), QPoint(L + 3 + w - 1, T + 3 + dy + h - 1));
        layout.markPoint = layout.checkBox.topLeft() + (radio ? QPoint(6, 5) : QPoint(6, 6));
        labelLeft = L + w + 9;
    }
    layout.labelRect = QRect(QPoint(labelLeft, T - 1), QPoint(R - 1, B - 2));
    // Starts at the same left edge as the label, so the two rectangles overlap; only the alignment
    // of the texts keeps them apart.
    layout.shortcutRect = QRect(QPoint(labelLeft, T - 1), QPoint(R - w - 1, B - 2));
    return layout;
}

std::vector<QPoint> TickPixels(int x, int y)
{
    // The top row of each column's three pixels. The lowest point is column 2 (rows 4 to 6) and
    // the long arm rises to row 0 at column 6, so the mark fills a 7 by 7 square.
    static constexpr int kTickStart[7] = {2, 3, 4, 3, 2, 1, 0};
    std::vector<QPoint> pixels;
    for (int column = 0; column < 7; ++column)
        for (int row = 0; row < 3; ++row)
            pixels.emplace_back(x + column, y + kTickStart[column] + row);
    return pixels;
}

std::vector<QPoint> DotPixels(int x, int y)
{
    // The disc of a 6 by 6 ellipse: corners left out.
    std::vector<QPoint> pixels;
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 6; ++column) {
            const bool corner = (row == 0 || row == 5) && (column == 0 || column == 5);
            if (!corner)
                pixels.emplace_back(x + column, y + row);
        }
    return pixels;
}

COLORREF FlatHighlightFill(COLORREF highlight, bool themed)
{
    return TintColor(highlight, themed ? 0.25 : 0.4);
}

QImage EmbossImage(const QImage& image, QColor face, QColor highlight, QColor shadow, QColor background)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(source.size(), QImage::Format_ARGB32);
    out.fill(background);
    // Positions outside the image count as no shape, which lets the loop below ask for (x - 1, y -
    // 1) in the first row and column.
    auto inShape = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= source.width() || y >= source.height())
            return false;
        const QRgb p = source.pixel(x, y);
        if (qAlpha(p) < 128)
            return false;
        // QColor::rgb() is always opaque, so the pixel's alpha is forced to 255 before comparing;
        // otherwise a half-transparent face pixel would count as shape.
        const QRgb rgb = p | 0xFF000000u;
        return rgb != face.rgb() && rgb != highlight.rgb();
    };
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            // The shadow is tested first and wins where the two copies overlap. The result has the
            // source's size, so a highlight pixel past the right or bottom edge is dropped.
            if (inShape(x, y))
                out.setPixelColor(x, y, shadow);
            else if (inShape(x - 1, y - 1))
                out.setPixelColor(x, y, highlight);
        }
    return out;
}

namespace {
template <class F>
void ForEachNonReferencePixel(QImage& image, QColor reference, F change)
{
    // setPixel takes a palette index in indexed formats, so the image must hold direct colours
    // before change() results are written.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0 || (p | 0xFF000000u) == reference.rgb())
                continue;
            image.setPixel(x, y, change(p));
        }
}
} // namespace

void MakeFadedBitmap(QImage& image, QColor reference)
{
    ForEachNonReferencePixel(image, reference, [](QRgb p) {
        // The colour conversion drops alpha, so it is put back from the original pixel. A channel
        // of 100 becomes 100 + 46.5, cut to 146.
        const QColor faded = ToQColor(TintColor(FromQColor(QColor::fromRgb(p)), 0.3));
        return qRgba(faded.red(), faded.green(), faded.blue(), qAlpha(p));
    });
}

void MakeShadowBitmap(QImage& image, QColor reference, QColor shadow)
{
    ForEachNonReferencePixel(image, reference,
                             [&](QRgb p) { return qRgba(shadow.red(), shadow.green(), shadow.blue(), qAlpha(p)); });
}

QImage MakeColorBitmap(int w, int h, int W, int H, QColor fill, QColor border, int hatch, QColor background)
{
    // Negative sizes become 0, and an empty image is returned before a painter is opened on it.
    QImage out(std::max(W, 0), std::max(H, 0), QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    int left = 0, top = 0;
    if (w != W || h != H) {
        out.fill(background);
        left = (W - w) / 2;
        top = (H - h) / 2;
    } else {
        out.fill(Qt::transparent);
    }
    QPainter painter(&out);
    // The rectangle (left, top, left + w, top + h), right and bottom exclusive.
    const QRect rect(left, top, w, h);
    Qt::BrushStyle style = Qt::SolidPattern;
    switch (hatch) {
    case 0: style = Qt::HorPattern; break;
    case 1: style = Qt::VerPattern; break;
    case 2: style = Qt::FDiagPattern; break;
    case 3: style = Qt::BDiagPattern; break;
    case 4: style = Qt::CrossPattern; break;
    case 5: style = Qt::DiagCrossPattern; break;
    default: break;
    }
    // A hatch brush paints only its lines, so the gaps need the background first; with equal sizes
    // they would otherwise stay transparent.
    if (style != Qt::SolidPattern)
        painter.fillRect(rect, background);
    painter.fillRect(rect, QBrush(fill, style));
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle at the right and bottom, so it is
    // shrunk to keep the frame inside.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    return out;
}

int ColorTableSize(const BitmapInfoHeader& header)
{
    if (header.colorsUsed != 0)
        return static_cast<int>(header.colorsUsed);
    switch (header.bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

bool IsSixteenColorImage(const QImage& image)
{
    // QImage has no 4-bit format, so the palette length decides: an image with a 256-entry palette
    // fails even if it uses few of the entries.
    return image.format() == QImage::Format_Indexed8 && image.colorCount() > 0 && image.colorCount() <= 16;
}

QImage MapButtonColors(const QImage& image, QColor text, QColor shadow, QColor face, QColor highlight)
{
    if (!IsSixteenColorImage(image))
        return image;
    // Only the palette of this copy changes; the pixel indices stay, and implicit sharing keeps
    // the caller's image as it was.
    QImage out = image;
    QList<QRgb> table = out.colorTable();
    for (QRgb& entry : table) {
        // Alpha is left out of the comparison and written back with the new colour. An entry
        // matching none of the four leaves "to" invalid and is kept.
        const QRgb rgb = entry & 0xFFFFFFu;
        const int alpha = qAlpha(entry);
        QColor to;
        if (rgb == 0x000000)
            to = text;
        else if (rgb == 0x808080)
            to = shadow;
        else if (rgb == 0xC0C0C0)
            to = face;
        else if (rgb == 0xFFFFFF)
            to = highlight;
        if (to.isValid())
            entry = qRgba(to.red(), to.green(), to.blue(), alpha);
    }
    out.setColorTable(table);
    return out;
}
} // namespace Vyk::UI
