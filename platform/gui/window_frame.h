#pragma once
// Where a window stands, as the user sees it: the rectangle of its frame
// (title bar and borders included), the one kind of rectangle the programs
// store and restore. The window system tells the frame's margins only once
// it has framed the window, which is after it was placed: a window placed
// before that stands with its frame's top-left corner where asked and gets
// the size that leaves the frame as asked once the margins are known.
#include <QtCore/QMargins>
#include <QtCore/QRect>

class QWidget;

namespace gui {

// What the window system's frame adds around the client area; zero while it
// has not framed the window (not shown yet, no window manager, frameless).
QMargins FrameMargins(const QWidget& window);
// The frame every window gets from now on, in place of what the platform
// reports, and told only once a window is exposed, as a window manager tells
// it after mapping (the offscreen platform's own frame is 2 pixels, known
// at once). Null: the platform's.
void SetReportedFrameMargins(const QMargins& margins);
// The margins to place a window by: its frame's once known; before that
// those of the window framed last, else a generous frame (thick borders, a
// tall title bar), so that a first placement fits under most frames.
QMargins ExpectedFrameMargins(const QWidget& window);
// When the window system frames the window the first time and its frame
// then reaches past the available area of its screen (a frame thicker than
// expected), the window is made smaller and moved so that it lies inside.
void FitWhenFramed(QWidget& window);
// The frame rectangle of the window's normal (not maximised, not minimised)
// state: its normal client rectangle with the margins its frame had in that
// state. A window placed but not framed yet gives the rectangle it was given.
QRect NormalFrameRect(const QWidget& window);
// The frame rectangle made no larger than the available area of the screen
// holding its centre (else the primary screen) and moved whole inside it.
// Unchanged without a screen.
QRect FitFrameToScreen(const QRect& frame);
// Places the window so that its normal frame is that rectangle, fitted to the
// screen: at once when the margins are known, else the client size from the
// margins last seen and the size made right once the frame is known. Never
// fails.
void PlaceFrame(QWidget& window, const QRect& frame);

} // namespace gui
