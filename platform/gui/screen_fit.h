#pragma once
// Keeping windows on the screen: main windows and dialogs alike are made no
// larger than the available area of their screen.
#include <QtGui/QFont>

class QRect;
class QSize;
class QWidget;

namespace gui {
// The window's client rectangle shrunk to the available area of the screen
// holding its centre (else the primary screen), leaving room for the frame
// (the expected one while it is not known yet: ExpectedFrameMargins), then moved
// inside it; never below the window's least size. Unchanged without a
// screen.
QRect FitRectToScreen(const QWidget& window, const QRect& rect);
// The room a window of the screen holding it has: FitRectToScreen of a rect
// larger than any screen.
QSize ScreenRoom(const QWidget& window);
// The font, or the largest smaller one (by whole pixels or half points, down
// to 8 pixels or 6 points), in which a fixed template of that many dialog
// units fits the room; the smallest tried when none does.
QFont FitTemplateFont(const QFont& font, const QSize& templateUnits, const QSize& room);
} // namespace gui
