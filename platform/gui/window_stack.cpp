/*
 * Records requests to show, raise and lower windows in one list and works out the stacking order
 * from it. ShowWatch, a filter on the application, notes windows as they are shown; RaiseWindow,
 * LowerWindow and NoteOnTopChanged note the rest. WindowStack sorts the visible windows by layer
 * and then by place in the list, and OwnedWindows and GrabScreen build on its result.
 */
#include "platform/gui/window_stack.h"

#include "platform/gui/system_metrics.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <tuple>

namespace gui {
namespace {

// The windows by their last request, the last raised last.
std::vector<QPointer<QWidget>>& Requests()
{
    // Guarded pointers, since windows may be deleted while listed: they then read as null, match
    // no window, and are swept out by the next Forget.
    static std::vector<QPointer<QWidget>> requests;
    return requests;
}

void Forget(const QWidget& window)
{
    std::erase_if(Requests(), [&window](const QPointer<QWidget>& one) { return one.isNull() || one == &window; });
}

// Forgetting first keeps each window in the list once: A, B, C becomes B, C, A when A goes to the
// top.
void ToTop(QWidget& window)
{
    Forget(window);
    Requests().emplace_back(&window);
}

void ToBottom(QWidget& window)
{
    Forget(window);
    Requests().emplace(Requests().begin(), &window);
}

// A window that is shown goes to the top of its layer.
class ShowWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and sees the events of every kind of object, so the
        // type is checked before the cast.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            ToTop(*static_cast<QWidget*>(watched));
        return false;
    }
};

// From the application's start, so that no window is shown unseen.
void WatchShows()
{
    static QPointer<ShowWatch> watch;
    QCoreApplication* const application = QCoreApplication::instance();
    // The watch is the application's child, so the pointer turns null when that application ends
    // and a later one gets its own watch.
    if (!watch.isNull() || application == nullptr)
        return;
    watch = new ShowWatch(application);
    application->installEventFilter(watch);
}
Q_COREAPP_STARTUP_FUNCTION(WatchShows)

bool IsStacked(const QWidget& window)
{
    const Qt::WindowType type = window.windowType();
    return window.isWindow() && window.isVisible() && type != Qt::ToolTip && type != Qt::Popup;
}

// Starts at the parent, so a window does not own itself, and climbs through plain child widgets
// too.
bool IsOwnedBy(const QWidget& window, const QWidget& owner)
{
    for (const QWidget* up = window.parentWidget(); up != nullptr; up = up->parentWidget())
        if (up == &owner)
            return true;
    return false;
}
} // namespace

void RaiseWindow(QWidget& window)
{
    // Taken before anything is raised, as each ToTop changes the order this list is read from.
    const std::vector<QWidget*> owned = OwnedWindows(window);
    window.raise();
    ToTop(window);
    for (QWidget* one : owned) {
        one->raise();
        ToTop(*one);
    }
}

void LowerWindow(QWidget& window)
{
    const std::vector<QWidget*> owned = OwnedWindows(window);
    // Each to the bottom, the top one first: the window lowest, what it owns
    // just above it.
    for (auto one = owned.rbegin(); one != owned.rend(); ++one) {
        (*one)->lower();
        ToBottom(**one);
    }
    window.lower();
    ToBottom(window);
}

void NoteOnTopChanged(QWidget& window)
{
    // A hidden window needs no note; showing it records it.
    if (window.isVisible())
        ToTop(window);
}

std::vector<QWidget*> WindowStack()
{
    WatchShows();
    const std::vector<QPointer<QWidget>>& requests = Requests();
    const QWindowList natives = QGuiApplication::topLevelWindows();
    // Layer, then the last request (none: below, in the order Qt made the
    // native windows).
    using Place = std::tuple<bool, long, long, QWidget*>;
    std::vector<Place> places;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!IsStacked(*window))
            continue;
        const auto request = std::find(requests.begin(), requests.end(), window);
        // A window with no request gets -1 and so sorts below the requested ones of its layer.
        const long requested = request == requests.end() ? -1 : static_cast<long>(request - requests.begin());
        places.emplace_back(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), requested,
                            static_cast<long>(natives.indexOf(window->windowHandle())), window);
    }
    // False sorts before true, so windows that stay on top come last. The widget pointer is left
    // out of the comparison: ties keep Qt's order and do not depend on addresses.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
               std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
    });
    std::vector<QWidget*> stack;
    for (const Place& place : places)
        stack.push_back(std::get<QWidget*>(place));
    return stack;
}

std::vector<QWidget*> OwnedWindows(const QWidget& window)
{
    std::vector<QWidget*> owned = WindowStack();
    std::erase_if(owned, [&window](const QWidget* one) { return !IsOwnedBy(*one, window); });
    return owned;
}

QPixmap GrabScreen(QScreen* screen)
{
    if (screen == nullptr)
        return QPixmap();
    const QRect area = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    // Sized in device pixels: a 1920 by 1080 screen at ratio 2 gives 3840 by 2160. With the ratio
    // set on the picture, the painter still works in logical coordinates.
    QPixmap picture(area.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    const COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
    picture.fill(QColor(GetRValue(desktop), GetGValue(desktop), GetBValue(desktop)));
    QPainter painter(&picture);
    // Bottom first, so upper windows paint over lower ones. Positions are made relative to the
    // screen: a window at 2000,50 on a screen starting at 1920,0 is drawn at 80,50.
    for (QWidget* window : WindowStack())
        if (window->screen() == screen)
            painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    return picture;
}
} // namespace gui
