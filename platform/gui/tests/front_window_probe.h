#pragma once
// Tests of dialogs in front of an on-top window: how the first dialog shown
// after the call stands (owner, the window system's transient parent, the
// on-top flag), noted from its own event loop before it is closed.
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <functional>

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

} // namespace gui_testing
