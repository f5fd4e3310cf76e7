/*
 * Answers Win32 colour and size indexes from what Qt knows. A colour index is first matched to a
 * palette role; what the switch leaves over is searched in one of two fixed tables, picked by how
 * light the palette's window colour is. Sizes come from the style's pixel metrics, the primary
 * screen, a few constants and the size hints of throwaway widgets. Nothing is kept between calls,
 * so a new palette or style shows in the next answer.
 */
#include "platform/gui/system_metrics.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <span>

namespace gui {
namespace {
// Alpha is dropped, as a COLORREF has no place for it. RGB puts red in the lowest byte, the
// reverse of Qt's QRgb, so the two must not be swapped for one another: red is 0x0000FF here.
COLORREF ColorRefOf(const QColor& color)
{
    return RGB(static_cast<unsigned>(color.red()), static_cast<unsigned>(color.green()),
               static_cast<unsigned>(color.blue()));
}

// Windows' default scheme, for what Qt's palette has no role for.
struct FixedColor
{
    int index;
    COLORREF color;
};
// Searched from the top after the switch in GetSysColor, so an entry for an index handled there
// would never be reached. The dark table lists the same indexes; one added here alone would come
// out black under a dark palette.
constexpr FixedColor kFixedColors[] = {
    {COLOR_SCROLLBAR, RGB(200, 200, 200)},
    {COLOR_BACKGROUND, RGB(0, 0, 0)},
    {COLOR_ACTIVECAPTION, RGB(153, 180, 209)},
    {COLOR_INACTIVECAPTION, RGB(191, 205, 219)},
    {COLOR_WINDOWFRAME, RGB(100, 100, 100)},
    {COLOR_CAPTIONTEXT, RGB(0, 0, 0)},
    {COLOR_ACTIVEBORDER, RGB(180, 180, 180)},
    {COLOR_INACTIVEBORDER, RGB(244, 247, 252)},
    {COLOR_APPWORKSPACE, RGB(171, 171, 171)},
    {COLOR_INACTIVECAPTIONTEXT, RGB(0, 0, 0)},
    {COLOR_HOTLIGHT, RGB(0, 102, 204)},
    {COLOR_GRADIENTACTIVECAPTION, RGB(185, 209, 234)},
    {COLOR_GRADIENTINACTIVECAPTION, RGB(215, 228, 242)},
};

// The same for a dark colour scheme (a dark window colour): light text on
// dark captions and borders, as dark desktop themes draw them.
constexpr FixedColor kDarkFixedColors[] = {
    {COLOR_SCROLLBAR, RGB(70, 70, 70)},
    {COLOR_BACKGROUND, RGB(0, 0, 0)},
    {COLOR_ACTIVECAPTION, RGB(38, 68, 110)},
    {COLOR_INACTIVECAPTION, RGB(62, 66, 72)},
    {COLOR_WINDOWFRAME, RGB(150, 150, 150)},
    {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
    {COLOR_ACTIVEBORDER, RGB(80, 80, 80)},
    {COLOR_INACTIVEBORDER, RGB(45, 45, 45)},
    {COLOR_APPWORKSPACE, RGB(60, 60, 60)},
    {COLOR_INACTIVECAPTIONTEXT, RGB(225, 225, 225)},
    {COLOR_HOTLIGHT, RGB(110, 170, 255)},
    {COLOR_GRADIENTACTIVECAPTION, RGB(50, 86, 132)},
    {COLOR_GRADIENTINACTIVECAPTION, RGB(72, 77, 84)},
};

// The frame sizes Qt does not know: a sizing border of Windows' classic width.
constexpr int kFrameWidth = 4;
} // namespace

COLORREF GetSysColor(int index)
{
    const QPalette palette = QApplication::palette();
    switch (index) {
    case COLOR_WINDOW: return ColorRefOf(palette.color(QPalette::Active, QPalette::Base));
    case COLOR_WINDOWTEXT: return ColorRefOf(palette.color(QPalette::Active, QPalette::Text));
    case COLOR_BTNFACE: return ColorRefOf(palette.color(QPalette::Active, QPalette::Button));
    case COLOR_BTNTEXT: return ColorRefOf(palette.color(QPalette::Active, QPalette::ButtonText));
    case COLOR_HIGHLIGHT: return ColorRefOf(palette.color(QPalette::Active, QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return ColorRefOf(palette.color(QPalette::Active, QPalette::HighlightedText));
    // The one colour taken from the Disabled group: grey text is the ordinary Text role as a
    // disabled control shows it.
    case COLOR_GRAYTEXT: return ColorRefOf(palette.color(QPalette::Disabled, QPalette::Text));
    case COLOR_BTNSHADOW: return ColorRefOf(palette.color(QPalette::Active, QPalette::Dark));
    case COLOR_BTNHIGHLIGHT: return ColorRefOf(palette.color(QPalette::Active, QPalette::Light));
    case COLOR_3DDKSHADOW: return ColorRefOf(palette.color(QPalette::Active, QPalette::Shadow));
    case COLOR_3DLIGHT: return ColorRefOf(palette.color(QPalette::Active, QPalette::Midlight));
    case COLOR_INFOBK: return ColorRefOf(palette.color(QPalette::Active, QPalette::ToolTipBase));
    case COLOR_INFOTEXT: return ColorRefOf(palette.color(QPalette::Active, QPalette::ToolTipText));
    case COLOR_MENU: return ColorRefOf(palette.color(QPalette::Active, QPalette::Window));
    case COLOR_MENUTEXT: return ColorRefOf(palette.color(QPalette::Active, QPalette::WindowText));
    default: break;
    }
    // HSL lightness from 0 to 1, halfway between the largest and smallest channel: a window colour
    // of (240, 240, 240) gives about 0.94 and the light table, (45, 45, 45) about 0.18 and the
    // dark one.
    const bool dark = palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
    // The spans give both branches one type, whatever the lengths of the two tables.
    for (const FixedColor& fixed : dark ? std::span<const FixedColor>(kDarkFixedColors) : std::span<const FixedColor>(kFixedColors))
        if (fixed.index == index)
            return fixed.color;
    // The same value as RGB(0, 0, 0), so a caller cannot tell an unknown index from a colour that
    // is really black.
    return 0;
}

int GetSystemMetrics(int index)
{
    QStyle* style = QApplication::style();
    const QScreen* screen = QGuiApplication::primaryScreen();
    switch (index) {
    case SM_CXSCREEN: return screen ? screen->geometry().width() : 0;
    case SM_CYSCREEN: return screen ? screen->geometry().height() : 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHTHUMB:
    case SM_CYVTHUMB: return style->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CYCAPTION: return style->pixelMetric(QStyle::PM_TitleBarHeight);
    case SM_CXICON:
    case SM_CYICON: return style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    case SM_CXSMICON:
    case SM_CYSMICON: return style->pixelMetric(QStyle::PM_SmallIconSize);
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    case SM_CYMENU: {
        // The height is measured on a bar that is never shown. It gets one menu because the hint
        // is built from the bar's items. Making a widget ties this index, like the caption button
        // sizes below, to the GUI thread.
        QMenuBar bar;
        bar.addMenu(QStringLiteral("File"));
        return bar.sizeHint().height();
    }
    case SM_CXFRAME:
    case SM_CYFRAME: return kFrameWidth;
    case SM_CXSIZE:
    case SM_CYSIZE: {
        // Two caption buttons side by side make the style's "Cancel" button,
        // which the message boxes lay their buttons out by.
        const QSize cancel = QPushButton(QStringLiteral("Cancel")).sizeHint();
        // Half the width is rounded up so that two buttons are never narrower than "Cancel": a
        // width of 75 gives 38, and twice that is 76, where rounding down would give 74.
        return index == SM_CXSIZE ? (cancel.width() + 1) / 2 : cancel.height();
    }
    default: return 0;
    }
}
} // namespace gui
