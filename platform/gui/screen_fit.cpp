/*
 * Computes sizes that keep a window within the available area of a screen, without changing the
 * window itself. FitRectToScreen does the placing, ScreenRoom asks it for the largest size it
 * would grant, and FitTemplateFont shrinks a font until a dialog template fits a given room.
 */
#include "platform/gui/screen_fit.h"

#include "platform/gui/cdialog.h"
#include "platform/gui/window_frame.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace gui {

QRect FitRectToScreen(const QWidget& window, const QRect& rect)
{
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return rect;
    const QRect area = screen->availableGeometry();
    // The frame around the client area: known once framed, else expected.
    const QMargins frame = ExpectedFrameMargins(window);
    const QRect inside = area.marginsRemoved(frame);
    const QSize least = window.minimumSize();
    // The least size is applied last and wins, even when it exceeds what the screen offers.
    const int width = std::max(least.width(), std::min(rect.width(), inside.width()));
    const int height = std::max(least.height(), std::min(rect.height(), inside.height()));
    // right() is the last column inside, hence the + 1: with columns 0 to 1919 and a width of 800,
    // left is at most 1120. For a window that is too wide, the outer max keeps its left edge at
    // the area's.
    const int left = std::max(inside.left(), std::min(rect.left(), inside.right() + 1 - width));
    const int top = std::max(inside.top(), std::min(rect.top(), inside.bottom() + 1 - height));
    return QRect(left, top, width, height);
}

QSize ScreenRoom(const QWidget& window)
{
    constexpr int kLarger = 1 << 20;
    return FitRectToScreen(window, QRect(0, 0, kLarger, kLarger)).size();
}

QFont FitTemplateFont(const QFont& font, const QSize& templateUnits, const QSize& room)
{
    const auto fits = [&](const QFont& candidate) {
        const QSize size = MapDialogRect(QRect(QPoint(0, 0), templateUnits), candidate).size();
        return size.width() <= room.width() && size.height() <= room.height();
    };
    QFont fitted = font;
    // A font is sized in pixels or in points; pixelSize() is -1 for one sized in points.
    if (fitted.pixelSize() > 0) {
        // From 10 pixels it tries 10, 9 and 8, and returns 8 even if that does not fit.
        while (!fits(fitted) && fitted.pixelSize() > 8)
            fitted.setPixelSize(fitted.pixelSize() - 1);
    } else if (fitted.pointSizeF() > 0) {
        while (!fits(fitted) && fitted.pointSizeF() > 6)
            fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    }
    return fitted;
}

} // namespace gui
