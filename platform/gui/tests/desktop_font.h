#pragma once
// Tests of windows at a raised desktop font: the application font at a size
// in points for one scope (what a desktop font setting gives every window
// made meanwhile), where a picture holds ink, and whether a window's buttons
// are in sight.
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <string>
#include <utility>
#include <vector>

namespace gui_testing {

// The application font at `points` until the end of the scope, then the
// tests' own font again.
class DesktopFontScope
{
public:
    explicit DesktopFontScope(qreal points) : m_before(QApplication::font())
    {
        QFont font(m_before.family());
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~DesktopFontScope() { QApplication::setFont(m_before); }
    DesktopFontScope(const DesktopFontScope&) = delete;
    DesktopFontScope& operator=(const DesktopFontScope&) = delete;

private:
    QFont m_before;
};

// The first and last rows of the picture holding a pixel that is not the
// background colour; {-1, -1} when none does.
inline std::pair<int, int> InkRows(const QImage& picture, const QColor& background)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb back = background.rgb();
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xFFFFFF) != (back & 0xFFFFFF)) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace gui_testing

namespace gui_testing {

// The buttons of a shown window that a user could not reach without
// scrolling or at all: each one's text and why. A button is in sight when it
// lies inside the window's available screen area and every widget it sits
// in, and no scroll area holds it.
inline std::vector<std::string> ButtonsOutOfSight(const QWidget& window)
{
    std::vector<std::string> faults;
    const QScreen* screen = window.screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&window))
            continue;
        const std::string name = button->text().toStdString();
        for (const QWidget* up = button->parentWidget(); up != nullptr && up != &window; up = up->parentWidget()) {
            if (qobject_cast<const QAbstractScrollArea*>(up) != nullptr) {
                faults.push_back(name + ": inside a scroll area");
                break;
            }
        }
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!area.contains(onScreen))
            faults.push_back(name + ": off the screen's available area");
        for (const QWidget* up = button->parentWidget(); up != nullptr; up = up->isWindow() ? nullptr : up->parentWidget()) {
            const QRect inside(up->mapToGlobal(QPoint(0, 0)), up->size());
            if (!inside.contains(onScreen)) {
                faults.push_back(name + ": cut by " + up->metaObject()->className());
                break;
            }
        }
    }
    return faults;
}

} // namespace gui_testing
