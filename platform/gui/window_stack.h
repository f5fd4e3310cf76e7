#pragma once
// The order of the program's top-level windows on the screen, as the program
// asked the window system for it. Qt keeps no such order for top-level
// windows, and its offscreen platform none at all, so it is recorded here,
// after what an X window manager does with the requests: a window that stays
// on top lies above every window that does not; a window shown, raised, or
// given or relieved of "stays on top" goes to the top of its layer, and one
// lowered to the bottom of its layer. The user's clicks are not in it.
// Everything here runs on the user-interface thread.
#include <QtGui/QPixmap>

#include <vector>

class QScreen;
class QWidget;

namespace gui {
// Raise the window to the top of its layer, or lower it to the bottom, and
// record it; the windows it owns (OwnedWindows) stay in front of it, in their
// order. Never fail.
void RaiseWindow(QWidget& window);
void LowerWindow(QWidget& window);
// Records that a shown window was given or relieved of "stays on top".
void NoteOnTopChanged(QWidget& window);
// The shown top-level windows of the program, bottom first (tool tips and
// pop-up menus left out). Never fails.
std::vector<QWidget*> WindowStack();
// The shown windows the window owns, at any depth, bottom first.
std::vector<QWidget*> OwnedWindows(const QWidget& window);
// The screen as the windows lie on it: each shown window's contents at its
// place, in the order above, over the desktop's colour. Null without a screen.
QPixmap GrabScreen(QScreen* screen);
} // namespace gui
