#pragma once
// Tests of dialogs in front of an on-top window: how the first dialog shown
// after the call stands (owner, the window system's transient parent, the
// on-top flag), noted from its own event loop before it is closed.
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace gui_testing {

// Runs the action on the first dialog other than `except` that is shown
// (the modal one in front, else any visible dialog), from that dialog's own
// event loop; with null after ten seconds without one.
inline void WhenShown(const QWidget* except, std::function<void(QDialog*)> action)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, except, action = std::move(action)] {
        QWidget* front = QApplication::activeModalWidget();
        if (front == nullptr || front == except) {
            front = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window != except && qobject_cast<QDialog*>(window) != nullptr && window->isVisible())
                    front = window;
        }
        auto* dialog = qobject_cast<QDialog*>(front);
        const bool shown = dialog != nullptr && dialog->isVisible();
        if (!shown && clock->elapsed() < 10000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        action(shown ? dialog : nullptr);
    });
    timer->start();
}

struct FrontProbe
{
    QWidget* parent = nullptr;
    QWindow* transient = nullptr;
    bool onTop = false;
    bool shown = false;
    // Done while the dialog is open, after it was noted.
    std::function<void(QDialog&)> meanwhile;
};

// Notes the first dialog other than `except` that is shown, runs the probe's
// `meanwhile`, then rejects it; gives up after ten seconds.
inline void NoteWhenShown(const QWidget* except, FrontProbe& seen)
{
    WhenShown(except, [&seen](QDialog* dialog) {
        if (dialog == nullptr)
            return;
        seen.shown = true;
        seen.parent = dialog->parentWidget();
        seen.transient = dialog->windowHandle() != nullptr ? dialog->windowHandle()->transientParent() : nullptr;
        seen.onTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        if (seen.meanwhile)
            seen.meanwhile(*dialog);
        dialog->reject();
    });
}

// Switches the window's "Always on Top" with `toggle`, on and off again, and
// checks each time what keeps its windows together: the window is not hidden,
// keeps its native window and has the flag as switched, and every window it
// owns is still shown with it as the window system's transient parent (on X
// a hidden and shown window gets a new native window, away from its owned ones).
inline void ExpectAlwaysOnTopKeepsOwnedWindows(QWidget& window, const std::function<void()>& toggle,
                                               const std::vector<QPointer<QWidget>>& owned)
{
    struct HideCount : QObject
    {
        int hides = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            hides += event->type() == QEvent::Hide ? 1 : 0;
            return false;
        }
    } hides;
    window.installEventFilter(&hides);
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        QWindow* const native = window.windowHandle();
        ASSERT_NE(native, nullptr);
        const WId id = window.winId();
        const bool onTop = window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        toggle();
        EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), !onTop);
        ASSERT_EQ(window.windowHandle(), native);
        EXPECT_EQ(native->flags().testFlag(Qt::WindowStaysOnTopHint), !onTop);
        EXPECT_EQ(window.winId(), id);
        EXPECT_EQ(hides.hides, 0);
        EXPECT_TRUE(window.isVisible());
        for (const QPointer<QWidget>& one : owned) {
            ASSERT_FALSE(one.isNull());
            ASSERT_NE(one->windowHandle(), nullptr);
            EXPECT_EQ(one->windowHandle()->transientParent(), native) << one->windowTitle().toStdString();
            EXPECT_TRUE(one->isVisible());
        }
    }
    window.removeEventFilter(&hides);
}

} // namespace gui_testing
