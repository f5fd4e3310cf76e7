#include "frame/display_record.h"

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
    placement.showCmd = window.isMinimized() ? kShowMinimized : window.isMaximized() ? kShowMaximized : kShowNormal;
    const QRect normal = window.isMinimized() || window.isMaximized() ? window.normalGeometry() : window.geometry();
    placement.rcNormalPosition.left = normal.left();
    placement.rcNormalPosition.top = normal.top();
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
    if (rect.right - rect.left < leastWidth)
        rect.right = rect.left + leastWidth;
    if (rect.bottom - rect.top < leastHeight)
        rect.bottom = rect.top + leastHeight;
}

void ApplyPlacement(QWidget& window, const WINDOWPLACEMENT& placement)
{
    const RECT& rect = placement.rcNormalPosition;
    window.setGeometry(FitRectToScreen(window, QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top)));
    if (placement.showCmd == kShowMaximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    else
        window.setWindowState(window.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

QRect FitRectToScreen(const QWidget& window, const QRect& rect)
{
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return rect;
    const QRect area = screen->availableGeometry();
    // The frame around the client area: known once shown, else at least a
    // title bar above it.
    QMargins frame(0, 0, 0, 0);
    if (window.isVisible() && window.frameGeometry() != window.geometry()) {
        const QRect outer = window.frameGeometry();
        const QRect inner = window.geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    } else {
        frame.setTop(QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
    }
    const QRect inside = area.marginsRemoved(frame);
    const QSize least = window.minimumSize();
    const int width = std::max(least.width(), std::min(rect.width(), inside.width()));
    const int height = std::max(least.height(), std::min(rect.height(), inside.height()));
    const int left = std::max(inside.left(), std::min(rect.left(), inside.right() + 1 - width));
    const int top = std::max(inside.top(), std::min(rect.top(), inside.bottom() + 1 - height));
    return QRect(left, top, width, height);
}

void FitWindowToScreen(QWidget& window)
{
    // Only the size: the window system still places a window never moved.
    window.resize(FitRectToScreen(window, window.geometry()).size());
}

} // namespace frame
