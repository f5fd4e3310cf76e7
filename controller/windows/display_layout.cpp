/*
 * Keeps a copy of the monitor layout that other threads can read without touching Qt's screen
 * objects. The copy is retaken on the application's thread whenever a screen is added, removed,
 * resized or made primary, and the installed provider returns it under a mutex.
 */
#include "controller/windows/display_layout.h"

#include "core/desktop_helpers.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <memory>
#include <mutex>

namespace tallyvane {

namespace display_layout_detail {

RECT RectOf(const QRect& rect)
{
    // Right and bottom are exclusive in a RECT, whereas QRect::right() is one less: a 1920 wide
    // screen at 0 gives 1920, not 1919.
    return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

struct Snapshot
{
    std::mutex mutex;
    DisplayLayout layout;

    void Take()
    {
        // Built outside the lock, so readers wait only for the final move and never see a
        // half-filled layout.
        DisplayLayout fresh;
        for (const QScreen* screen : QGuiApplication::screens()) {
            fresh.monitors.push_back(RectOf(screen->geometry()));
            fresh.workAreas.push_back(RectOf(screen->availableGeometry()));
        }
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            fresh.primary = {primary->geometry().width(), primary->geometry().height()};
        std::lock_guard guard(mutex);
        layout = std::move(fresh);
    }
};

void Watch(const std::shared_ptr<Snapshot>& snapshot, QScreen* screen)
{
    // Using qApp as context runs the handler on its thread and ends the connection with it.
    QObject::connect(screen, &QScreen::geometryChanged, qApp, [snapshot] { snapshot->Take(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, qApp, [snapshot] { snapshot->Take(); });
}

} // namespace display_layout_detail

void InstallSnapshotDisplayLayoutProvider()
{
    namespace d = display_layout_detail;
    // Screens can be queried only once the application exists, so an earlier call installs
    // nothing.
    if (qApp == nullptr)
        return;
    auto snapshot = std::make_shared<d::Snapshot>();
    snapshot->Take();
    for (QScreen* screen : QGuiApplication::screens())
        d::Watch(snapshot, screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, [snapshot](QScreen* screen) {
        // A new screen needs its own connections, or its later changes would go unnoticed.
        d::Watch(snapshot, screen);
        snapshot->Take();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, [snapshot] { snapshot->Take(); });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, qApp, [snapshot] { snapshot->Take(); });
    // The provider and the handlers share ownership of the snapshot, which thus outlives this
    // function.
    SetDisplayLayoutProvider([snapshot] {
        std::lock_guard guard(snapshot->mutex);
        return snapshot->layout;
    });
}

} // namespace tallyvane
