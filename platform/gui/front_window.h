#pragma once
// Dialogs and boxes in front of the windows they block. A window opened
// under a window that stays on top could be neither seen nor answered, and
// while it is modal the window above it ignores the user too: the program
// looks hung. So every dialog is owned by the window in front when it opens
// (the window system keeps an owned window above its owner) and stays on top
// itself while a visible window of the program does, decided again whenever a
// window of the program shows or hides.
//
// A window that goes takes its dialogs with it, but never deletes one that
// runs modally (whoever runs it holds it, often on the stack) nor one it was
// only put in front of: such a dialog is let go first, a modal run ends with
// its cancelled result, and a dialog put in front goes back to the parent it
// was made with.
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <memory>

class QWidget;

namespace gui {
// The window a dialog opened now belongs to: the modal dialog in front, else
// the active window; else the given owner's window; else the main window.
QWidget* FrontWindow(QWidget* owner);
// True when a visible window of the program other than `except` stays on top
// of its own accord (a flag this rule gave does not count).
bool AnyWindowOnTop(const QWidget* except = nullptr);
// Before a dialog is shown: owned by the front window (its parent given
// meanwhile, so a dialog made with the right owner keeps it) and on top
// while another window is. A flag the dialog set itself is never taken away.
void PutInFront(QWidget& dialog);
// After it was hidden: the parent it was made with again, so it goes with
// whoever owns it, not with a window that was in front for a while.
void LeaveFront(QWidget& dialog);
// exec for a dialog that puts itself in front when shown (CDialog): the
// dialog's result, or `cancelled` when the window owning it went meanwhile
// (the run is ended then, and the dialog let go, not deleted) or the dialog
// itself was deleted. Never deletes the dialog.
int RunModal(QDialog& dialog, int cancelled);
// PutInFront, RunModal, LeaveFront.
int ExecInFront(QDialog& dialog, int cancelled = QDialog::Rejected);
// The same for a dialog its holder deletes: a holder whose dialog something
// else deleted meanwhile lets go of it instead of deleting it again.
template <typename T>
int ExecInFront(std::unique_ptr<T>& dialog, int cancelled = QDialog::Rejected)
{
    const QPointer<QDialog> alive(dialog.get());
    const int result = ExecInFront(*dialog, cancelled);
    if (!alive.isNull())
        return result;
    (void)dialog.release();
    return cancelled;
}
// Ends with their cancelled result the modal runs of the dialogs the window
// owns, at any depth: its boxes go with it while it goes.
void EndModalRuns(QWidget& window);
// Switches a window's own "stays on top" flag ("Always on Top"): on, the
// window is above every window that is not on top; off, it goes to the
// bottom of the Z order. The windows it owns stay in front of it, in their
// order, both ways. A shown window is not hidden and keeps its native window
// (setWindowFlag would make a new one, and the windows it owns would stay
// with the old one); the dialogs kept in front follow as when a window shows
// or hides. Never fails.
void SetStaysOnTop(QWidget& window, bool onTop);
} // namespace gui
