#pragma once
// What a window draws, for tests of the windows offscreen: the paint events
// each watched widget gets, the item view cells its style draws and
// measures, and the picture the window shows (what the offscreen platform
// was last given), not one drawn again for the test.
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QWidget>

#include <chrono>
#include <map>

namespace frame_testing {

// Runs the event loop until cond holds; false after limit (far above the
// normal case).
template <typename F>
bool WaitUntil(F cond, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Counts the paint events of the widgets it watches, and where they painted
// (a widget under one that is not opaque paints where that one does).
class PaintSpy : public QObject
{
public:
    void Watch(QWidget* widget)
    {
        widget->installEventFilter(this);
        m_painted[widget] = {};
    }
    int Paints(const QWidget* widget) const { return Find(widget).paints; }
    // The area painted, in the coordinates of the widget's window.
    QRegion Painted(const QWidget* widget) const { return Find(widget).region; }
    void Reset()
    {
        for (auto& [widget, painted] : m_painted)
            painted = {};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            const auto found = m_painted.find(widget);
            if (found != m_painted.end()) {
                ++found->second.paints;
                found->second.region +=
                    static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(widget->window(), QPoint(0, 0)));
            }
        }
        return false;
    }

private:
    struct sPainted
    {
        int paints = 0;
        QRegion region;
    };
    const sPainted& Find(const QWidget* widget) const
    {
        static const sPainted none;
        const auto found = m_painted.find(widget);
        return found != m_painted.end() ? found->second : none;
    }
    std::map<const QWidget*, sPainted> m_painted;
};

// The widget's rectangle in its window's coordinates.
inline QRect InWindow(const QWidget& widget)
{
    return QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
}

// Every pending repaint done: the posted update requests, then one more
// round for what they posted.
inline void FinishRepaints()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// What the window of widget shows of widget now, as the platform holds it:
// area (in the widget's coordinates), or all of the widget.
inline QImage ShownPicture(const QWidget& widget, QRect area = {})
{
    if (area.isNull())
        area = widget.rect();
    const QWidget* window = widget.window();
    const QPoint at = widget.mapTo(window, area.topLeft());
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Counts the item view cells the style draws and measures.
class CellCountingStyle : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // A column hidden at width 0 draws nothing.
        if (element == CE_ItemViewItem && !option->rect.isEmpty())
            ++cells;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_ItemViewItem)
            ++measured;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    mutable int cells = 0;
    mutable int measured = 0;
};

} // namespace frame_testing
