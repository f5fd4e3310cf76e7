#pragma once
// Tests of windows under a thick window frame (8-pixel borders, a 34-pixel
// title bar), told by the window system only once a window is exposed, as a
// window manager does after mapping it.
#include "platform/gui/window_frame.h"

#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

namespace gui_testing {

class ThickFrameScope
{
public:
    ThickFrameScope() { gui::SetReportedFrameMargins(QMargins(8, 34, 8, 8)); }
    ~ThickFrameScope() { gui::SetReportedFrameMargins(QMargins()); }
    ThickFrameScope(const ThickFrameScope&) = delete;
    ThickFrameScope& operator=(const ThickFrameScope&) = delete;
};

// The window's frame rectangle once the window system has told its frame and
// the window has come to lie inside the available area of its screen, or as
// it stands after ten seconds.
inline QRect FrameOnceFramed(const QWidget& window)
{
    const auto frame = [&window] { return window.geometry().marginsAdded(gui::FrameMargins(window)); };
    const bool inside = QTest::qWaitFor(
        [&] {
            return !gui::FrameMargins(window).isNull() && window.screen() != nullptr &&
                   window.screen()->availableGeometry().contains(frame());
        },
        10000);
    (void)inside; // the caller checks the rectangle
    return frame();
}

} // namespace gui_testing
