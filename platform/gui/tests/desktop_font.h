#pragma once
// Tests of windows at a raised desktop font: the application font at a size
// in points for one scope (what a desktop font setting gives every window
// made meanwhile), and where a picture holds ink.
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include <utility>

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
