#include "platform/gui/front_window.h"

#include "platform/gui/cdialog.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

namespace gui {
namespace {
// Marks an on-top flag this rule gave, and the parent a dialog was made with.
constexpr const char* kLiftedProperty = "vykLiftedOnTop";
constexpr const char* kMadeParentProperty = "vykMadeParent";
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
        if (window != except && window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return true;
    return false;
}

void PutInFront(QWidget& dialog)
{
    QWidget* const made = dialog.parentWidget();
    QWidget* owner = FrontWindow(made);
    // Never its own owner, nor owned by a window of its own.
    if (owner == &dialog || (owner != nullptr && dialog.isAncestorOf(owner)))
        owner = made != nullptr ? made->window() : nullptr;
    if (owner != nullptr && (made == nullptr || owner != made->window())) {
        dialog.setProperty(kMadeParentProperty, QVariant::fromValue(QPointer<QWidget>(made)));
        dialog.setParent(owner, dialog.windowFlags());
    }
    const bool onTop = dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const bool lifted = dialog.property(kLiftedProperty).toBool();
    const bool wanted = AnyWindowOnTop(&dialog);
    if (wanted && !onTop) {
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        dialog.setProperty(kLiftedProperty, true);
    } else if (!wanted && onTop && lifted) {
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, false);
        dialog.setProperty(kLiftedProperty, false);
    }
}

void LeaveFront(QWidget& dialog)
{
    const QVariant made = dialog.property(kMadeParentProperty);
    if (!made.isValid())
        return;
    dialog.setProperty(kMadeParentProperty, QVariant());
    dialog.setParent(made.value<QPointer<QWidget>>().data(), dialog.windowFlags());
}

int ExecInFront(QDialog& dialog)
{
    PutInFront(dialog);
    const int result = dialog.exec();
    LeaveFront(dialog);
    return result;
}
} // namespace gui
