#pragma once
// The measures, colours, marks and image effects of bitmap menus as pure
// functions of their inputs (sizes, a text width, colours): the menu style
// paints with them, and tests check them without a screen.
#include "platform/win/win_types.h"

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <vector>

namespace Vyk::UI {
enum class MenuDrawStyle { Classic, Flat };

// factor in (0, 1]: each of red, green and blue becomes x + (255 - x) * factor
// (TintColor) or x - x * factor (ShadeColor), truncated; any other factor
// returns the colour unchanged.
COLORREF TintColor(COLORREF color, double factor);
COLORREF ShadeColor(COLORREF color, double factor);
QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);

// Margin beside the image: 7 in the flat style with raised images, else 4.
int MenuImageMargin(MenuDrawStyle style, bool raisedImages);

struct MenuItemMetrics
{
    MenuDrawStyle style = MenuDrawStyle::Flat;
    bool raisedImages = true;
    int imageWidth = 16;
    int imageHeight = 15;
    int menuBarHeight = 0; // the system's menu-bar height
};
// The size of an item whose whole text (label, tab and shortcut) is
// textWidth pixels wide. Separators are 0 wide.
QSize MeasureMenuItem(const MenuItemMetrics& metrics, bool separator, int textWidth);

// Where the parts of an item rectangle go.
struct MenuItemLayout
{
    QRect column;       // the image column (flat) or image box (classic)
    QPoint imagePoint;  // top-left of the image
    QRect checkBox;     // the check box of a checked item without an image
    QPoint markPoint;   // where the tick or the dot starts
    QRect labelRect;    // the label, left-aligned and centred vertically
    QRect shortcutRect; // the shortcut, right-aligned (right edge R - w)
};
// item: the item rectangle (right and bottom exclusive, as the menu's).
MenuItemLayout LayoutMenuItem(const MenuItemMetrics& metrics, QRect item, bool radio);

// The pixels of the tick (7 columns of 3) and the dot (a 6 by 6 disc) with
// their top-left at (x, y).
std::vector<QPoint> TickPixels(int x, int y);
std::vector<QPoint> DotPixels(int x, int y);

// The highlight fill of the flat style: highlight tinted by 0.25 under a
// theme, 0.4 without.
COLORREF FlatHighlightFill(COLORREF highlight, bool themed);

// A disabled image: the image's shape (every pixel that is neither
// transparent, the face colour nor the highlight colour) in the shadow
// colour, with a highlight-coloured copy one pixel down and right, on the
// background.
QImage EmbossImage(const QImage& image, QColor face, QColor highlight, QColor shadow, QColor background);

// In place: every pixel other than the reference colour (and not
// transparent) tinted by 0.3 (faded) or replaced by the shadow colour.
void MakeFadedBitmap(QImage& image, QColor reference);
void MakeShadowBitmap(QImage& image, QColor reference, QColor shadow);

// A W by H bitmap with a w by h rectangle (border colour frame, fill colour
// solid or hatched with a HS_ style, -1 solid) centred on the background;
// the rectangle covers the bitmap when the sizes are equal.
QImage MakeColorBitmap(int w, int h, int W, int H, QColor fill, QColor border, int hatch, QColor background);

// The bitmap information header fields ColorTableSize reads.
struct BitmapInfoHeader
{
    WORD bitCount = 0;
    DWORD colorsUsed = 0;
};
// The colours used when set; else 2, 16, 256 for 1, 4, 8 bits; else 0.
int ColorTableSize(const BitmapInfoHeader& header);

// A 16-colour image (a palette of at most 16 entries) with its standard
// button colours (black, 808080, C0C0C0, white) replaced by the given text,
// shadow, face and highlight colours; any other image unchanged.
QImage MapButtonColors(const QImage& image, QColor text, QColor shadow, QColor face, QColor highlight);
bool IsSixteenColorImage(const QImage& image);
} // namespace Vyk::UI
