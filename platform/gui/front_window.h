#pragma once
// Dialogs and boxes in front of the windows they block. A window opened
// under a window that stays on top could be neither seen nor answered, and
// while it is modal the window above it ignores the user too: the program
// looks hung. So every dialog is owned by the window in front when it opens
// (the window system keeps an owned window above its owner) and stays on top
// itself while a visible window of the program does.
class QDialog;
class QWidget;

namespace gui {
// The window a dialog opened now belongs to: the modal dialog in front, else
// the active window; else the given owner's window; else the main window.
QWidget* FrontWindow(QWidget* owner);
// True when a visible window of the program other than `except` stays on top.
bool AnyWindowOnTop(const QWidget* except = nullptr);
// Before a dialog is shown: owned by the front window (its parent given
// meanwhile, so a dialog made with the right owner keeps it) and on top
// while another window is. A flag the dialog set itself is never taken away.
void PutInFront(QWidget& dialog);
// After it was hidden: the parent it was made with again, so it goes with
// whoever owns it, not with a window that was in front for a while.
void LeaveFront(QWidget& dialog);
// PutInFront, exec, LeaveFront: the dialog's result.
int ExecInFront(QDialog& dialog);
} // namespace gui
