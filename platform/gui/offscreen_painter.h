#pragma once
// Painting that appears at once: a painter over a pixmap of an area of the
// target (in device pixels, filled with the target's background, with the
// target's transform so logical coordinates mean the same), copied to the
// target in one drawPixmap when the object ends. A printer target is painted
// directly.
#include <QtCore/QRect>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

namespace gui {
class OffscreenPainter
{
public:
    // area: logical coordinates of the target; an empty area buffers the
    // target's clip bounds (the whole device without a clip).
    explicit OffscreenPainter(QPainter& target, QRect area = QRect());
    ~OffscreenPainter();
    OffscreenPainter(const OffscreenPainter&) = delete;
    OffscreenPainter& operator=(const OffscreenPainter&) = delete;

    // The painter to paint with.
    QPainter& Painter() { return m_offscreen ? m_painter : m_target; }
    bool IsOffscreen() const { return m_offscreen; }
    QRect Area() const { return m_area; }
    // The buffered picture so far (null when painting directly).
    const QPixmap& Pixmap() const { return m_pixmap; }

private:
    QPainter& m_target;
    QRect m_area;
    QRect m_deviceArea;
    bool m_offscreen = false;
    QPixmap m_pixmap;
    QPainter m_painter;
};
} // namespace gui
