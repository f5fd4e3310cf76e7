/*
 * Turns a window's placement and two settings into a fixed-size record, and puts a loaded
 * placement back on a window. Saving zeroes the record first and then fills it from the window.
 * For loading, FixLoadedPlacement corrects the rectangle in place and ApplyPlacement then moves
 * the window; the order matters because ApplyPlacement itself checks no least size. Both
 * directions work with the frame's rectangle.
 */
#include "frame/display_record.h"

#include "platform/gui/screen_fit.h"
#include "platform/gui/window_frame.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>

#include <cstring>

namespace frame {

namespace {
constexpr UINT kShowNormal = 1;
constexpr UINT kShowMinimized = 2;
constexpr UINT kShowMaximized = 3;
} // namespace

DisplayRegistrySettings CaptureDisplayRecord(const QWidget& window, bool statusBarVisible, int alwaysOnTop)
{
    DisplayRegistrySettings record;
    std::memset(&record, 0, sizeof record);
    WINDOWPLACEMENT& placement = record.placement;
    placement.length = sizeof(WINDOWPLACEMENT);
    // Minimised is tested first, so a window that is minimised and maximised at once is recorded
    // as minimised.
    placement.showCmd = window.isMinimized() ? kShowMinimized : window.isMaximized() ? kShowMaximized : kShowNormal;
    // The frame, as the window system reports a window's normal placement.
    const QRect normal = gui::NormalFrameRect(window);
    placement.rcNormalPosition.left = normal.left();
    placement.rcNormalPosition.top = normal.top();
    // RECT's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
    // itself: left 100 and width 800 give 900 here, not 899.
    placement.rcNormalPosition.right = normal.left() + normal.width();
    placement.rcNormalPosition.bottom = normal.top() + normal.height();
    record.values[kStatusBarValue] = statusBarVisible ? 1 : 0;
    record.values[kAlwaysOnTopValue] = alwaysOnTop;
    return record;
}

void FixLoadedPlacement(WINDOWPLACEMENT& placement, int leastWidth, int leastHeight)
{
    if (placement.showCmd == kShowMinimized)
        placement.showCmd = kShowNormal;
    RECT& rect = placement.rcNormalPosition;
    // A rectangle whose right lies before its left has a negative width and is widened too.
    if (rect.right - rect.left < leastWidth)
        rect.right = rect.left + leastWidth;
    if (rect.bottom - rect.top < leastHeight)
        rect.bottom = rect.top + leastHeight;
}

void ApplyPlacement(QWidget& window, const WINDOWPLACEMENT& placement)
{
    const RECT& rect = placement.rcNormalPosition;
    // Placed before the state is set, so that a maximised window has this rectangle to return to.
    gui::PlaceFrame(window, QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
    if (placement.showCmd == kShowMaximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    else
        window.setWindowState(window.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

void FitWindowToScreen(QWidget& window)
{
    // Only the size: the window system still places a window never moved.
    window.resize(gui::FitRectToScreen(window, window.geometry()).size());
    gui::FitWhenFramed(window);
}

} // namespace frame
