#include "platform/gui/front_window.h"

#include "platform/gui/cdialog.h"
#include "platform/gui/window_stack.h"

#include <QtCore/QEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

namespace gui {
namespace {
// Marks an on-top flag this rule gave, the parent a dialog was made with,
// a dialog this rule keeps in front, a modal run (the result it ends with
// when its owner goes) and the owner watched last.
constexpr const char* kLiftedProperty = "vykLiftedOnTop";
constexpr const char* kMadeParentProperty = "vykMadeParent";
constexpr const char* kInFrontProperty = "vykInFront";
constexpr const char* kCancelledProperty = "vykRunCancelled";
constexpr const char* kWatchedOwnerProperty = "vykWatchedOwner";
constexpr const char* kWatchedMadeProperty = "vykWatchedMadeParent";

bool IsLifted(const QWidget& window)
{
    return window.property(kLiftedProperty).toBool();
}

void ApplyOnTopFlag(QWidget& window, bool onTop)
{
    if (!window.isVisible() || window.windowHandle() == nullptr) {
        window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        return;
    }
    // Changing the flags of a shown window hides it, which ends a modal run,
    // and on X gives it a new native window, away from which the windows it
    // owns stay with the old one: the window system alone is told.
    Qt::WindowFlags flags = window.windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    window.overrideWindowFlags(flags);
    window.windowHandle()->setFlag(Qt::WindowStaysOnTopHint, onTop);
    NoteOnTopChanged(window);
}

void SetOnTop(QWidget& dialog, bool onTop)
{
    dialog.setProperty(kLiftedProperty, onTop);
    ApplyOnTopFlag(dialog, onTop);
}

// On top while another window of the program is, by its own flag.
void UpdateOnTop(QWidget& dialog)
{
    const bool onTop = dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const bool wanted = AnyWindowOnTop(&dialog);
    if (wanted && !onTop)
        SetOnTop(dialog, true);
    else if (!wanted && onTop && IsLifted(dialog))
        SetOnTop(dialog, false);
}

// Decides again, once the events of the moment are through, whether each
// shown dialog kept in front stays on top, whenever a window shows or hides
// (the Display Manager closing, the main window's "Always on Top").
class RestackWatch : public QObject
{
public:
    using QObject::QObject;

    void Schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(this, [this] { Restack(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            Schedule();
        return false;
    }

private:
    void Restack()
    {
        m_pending = false;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->property(kInFrontProperty).toBool())
                UpdateOnTop(*window);
    }

    bool m_pending = false;
};

// Null without an application.
RestackWatch* WatchWindows()
{
    static QPointer<RestackWatch> watch;
    if (!watch.isNull() || qApp == nullptr)
        return watch.data();
    watch = new RestackWatch(qApp);
    qApp->installEventFilter(watch);
    return watch.data();
}

void EndRun(QDialog& dialog)
{
    const QVariant cancelled = dialog.property(kCancelledProperty);
    if (cancelled.isValid() && dialog.isVisible())
        dialog.done(cancelled.toInt());
}

QPointer<QWidget> MadeParent(const QWidget& dialog)
{
    return dialog.property(kMadeParentProperty).value<QPointer<QWidget>>();
}

void WatchOwner(QWidget& dialog);

// The window owning the dialog is being destroyed and has not yet deleted
// its children.
void OwnerGoing(QWidget& dialog, QObject* going)
{
    if (dialog.parent() != going)
        return;
    auto* modal = qobject_cast<QDialog*>(&dialog);
    const bool running = modal != nullptr && modal->property(kCancelledProperty).isValid();
    if (running)
        EndRun(*modal); // hidden, a CDialog may have gone back to its own parent
    if (dialog.parent() == going) {
        const QPointer<QWidget> made = MadeParent(dialog);
        // Made by the window that goes, or by one gone or going, and run by
        // nobody: it goes with the window.
        if (!running && made.isNull())
            return;
        const bool shown = dialog.isVisible();
        dialog.setProperty(kMadeParentProperty, QVariant());
        dialog.setParent(made.data(), dialog.windowFlags());
        if (shown && !running)
            dialog.show();
    }
    // Its new owner may go too before the run returns.
    if (running)
        WatchOwner(dialog);
}

// The parent the dialog was made with is being destroyed: the dialog, in
// front of another window, no longer goes back to it.
void MadeParentGoing(QWidget& dialog, QObject* going)
{
    if (dialog.property(kMadeParentProperty).isValid() && MadeParent(dialog).data() == going)
        dialog.setProperty(kMadeParentProperty, QVariant::fromValue(QPointer<QWidget>()));
}

// Runs `going` when the window is destroyed, before it deletes its children;
// once per window and dialog.
void WhenGoing(QWidget& dialog, QWidget* window, const char* watched, void (*going)(QWidget&, QObject*))
{
    if (window == nullptr || dialog.property(watched).value<QPointer<QWidget>>() == window)
        return;
    dialog.setProperty(watched, QVariant::fromValue(QPointer<QWidget>(window)));
    QObject::connect(window, &QObject::destroyed, &dialog, [&dialog, going](QObject* gone) { going(dialog, gone); });
}

// Lets the dialog go before its owner deletes it, where it must not go with it.
void WatchOwner(QWidget& dialog)
{
    WhenGoing(dialog, dialog.parentWidget(), kWatchedOwnerProperty, OwnerGoing);
}
} // namespace

QWidget* FrontWindow(QWidget* owner)
{
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr)
        front = QApplication::activeWindow();
    if (front != nullptr && front->isVisible())
        return front;
    if (owner != nullptr)
        return owner->window();
    return GetMainWindow();
}

bool AnyWindowOnTop(const QWidget* except)
{
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window != except && window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
            !IsLifted(*window))
            return true;
    return false;
}

void PutInFront(QWidget& dialog)
{
    WatchWindows();
    QWidget* const made = dialog.parentWidget();
    QWidget* owner = FrontWindow(made);
    // Never its own owner, nor owned by a window of its own.
    if (owner == &dialog || (owner != nullptr && dialog.isAncestorOf(owner)))
        owner = made != nullptr ? made->window() : nullptr;
    if (owner != nullptr && (made == nullptr || owner != made->window())) {
        dialog.setProperty(kMadeParentProperty, QVariant::fromValue(QPointer<QWidget>(made)));
        WhenGoing(dialog, made, kWatchedMadeProperty, MadeParentGoing);
        dialog.setParent(owner, dialog.windowFlags());
    }
    dialog.setProperty(kInFrontProperty, true);
    UpdateOnTop(dialog);
    WatchOwner(dialog);
}

void LeaveFront(QWidget& dialog)
{
    const QVariant made = dialog.property(kMadeParentProperty);
    if (!made.isValid())
        return;
    dialog.setProperty(kMadeParentProperty, QVariant());
    dialog.setParent(made.value<QPointer<QWidget>>().data(), dialog.windowFlags());
}


int RunModal(QDialog& dialog, int cancelled)
{
    const QPointer<QDialog> alive(&dialog);
    dialog.setProperty(kCancelledProperty, cancelled);
    WatchOwner(dialog);
    const int result = dialog.exec();
    if (alive.isNull())
        return cancelled;
    dialog.setProperty(kCancelledProperty, QVariant());
    return result;
}

int ExecInFront(QDialog& dialog, int cancelled)
{
    PutInFront(dialog);
    const QPointer<QDialog> alive(&dialog);
    const int result = RunModal(dialog, cancelled);
    if (!alive.isNull())
        LeaveFront(dialog);
    return result;
}

void EndModalRuns(QWidget& window)
{
    QList<QPointer<QDialog>> dialogs;
    for (QDialog* dialog : window.findChildren<QDialog*>())
        dialogs.append(dialog);
    // The innermost first: each run ends in the order its loop returns.
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it)
        if (!it->isNull())
            EndRun(**it);
}

void SetStaysOnTop(QWidget& window, bool onTop)
{
    ApplyOnTopFlag(window, onTop);
    // The window manager puts the window at the top of its new layer, over
    // the windows it owns that were there already.
    if (onTop)
        RaiseWindow(window);
    else
        LowerWindow(window);
    if (RestackWatch* watch = WatchWindows())
        watch->Schedule();
}
} // namespace gui
