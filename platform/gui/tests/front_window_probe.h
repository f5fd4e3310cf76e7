#pragma once
// Tests of dialogs in front of an on-top window: how the first dialog shown
// after the call stands (owner, the window system's transient parent, the
// on-top flag), noted from its own event loop before it is closed.
#include "platform/gui/window_stack.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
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

// The window titles of the program's window stack, bottom first.
inline std::string StackText()
{
    std::string text;
    for (const QWidget* window : gui::WindowStack())
        text += (text.empty() ? "" : " < ") + window->windowTitle().toStdString();
    return text;
}

// Where the window and what it owns lie in the stack after a switch of
// "Always on Top": on, above every window it does not own; off, the lowest of
// all; either way what it owns in front of it, in the order it had.
inline void ExpectStackAfterSwitch(const QWidget& window, bool onTop, const std::vector<QWidget*>& ownedBefore)
{
    const auto settled = [&] {
        const std::vector<QWidget*> stack = gui::WindowStack();
        const auto at = std::find(stack.begin(), stack.end(), &window);
        if (at == stack.end() || gui::OwnedWindows(window) != ownedBefore)
            return false;
        if (!onTop && at != stack.begin())
            return false;
        // Above it all it owns, in its order; on, nothing else.
        std::vector<QWidget*> above(at + 1, stack.end());
        if (onTop)
            return above == ownedBefore;
        std::erase_if(above, [&](QWidget* one) {
            return std::find(ownedBefore.begin(), ownedBefore.end(), one) == ownedBefore.end();
        });
        return above == ownedBefore;
    };
    // The dialogs kept in front follow once the events of the switch are through.
    EXPECT_TRUE(QTest::qWaitFor(settled, 10000)) << (onTop ? "on: " : "off: ") << StackText();
}

// Switches the window's "Always on Top" with `toggle`, on and off again, and
// checks each time what keeps its windows together: the window is not hidden,
// keeps its native window and has the flag as switched, every window it owns
// is still shown with it as the window system's transient parent (on X a
// hidden and shown window gets a new native window, away from its owned
// ones), and the stack is as ExpectStackAfterSwitch says, beside a window of
// the program it does not own, shown after it.
inline void ExpectAlwaysOnTopKeepsOwnedWindows(QWidget& window, const std::function<void()>& toggle,
                                               const std::vector<QPointer<QWidget>>& owned)
{
    QWidget another;
    another.setWindowTitle(QStringLiteral("Another window"));
    another.setGeometry(window.geometry().translated(40, 40));
    another.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&another));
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
        const std::vector<QWidget*> ownedBefore = gui::OwnedWindows(window);
        ASSERT_EQ(ownedBefore.size(), owned.size()) << StackText();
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
        ExpectStackAfterSwitch(window, !onTop, ownedBefore);
    }
    window.removeEventFilter(&hides);
}

} // namespace gui_testing
