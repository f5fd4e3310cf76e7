/*
 * Ties a piece of painting to the object's lifetime: the constructor prepares a pixmap and a
 * painter set up like the target's, and the destructor copies the result back, so the target must
 * outlive the object.
 */
#include "platform/gui/offscreen_painter.h"

#include <QtGui/QPaintDevice>

namespace gui {
OffscreenPainter::OffscreenPainter(QPainter& target, QRect area) : m_target(target)
{
    m_area = area;
    if (m_area.isEmpty()) {
        const QRectF clip = target.clipBoundingRect();
        if (target.hasClipping() && !clip.isEmpty())
            m_area = clip.toAlignedRect();
        else if (target.device())
            m_area =
                target.transform().inverted().mapRect(QRect(0, 0, target.device()->width(), target.device()->height()));
    }
    const QPaintDevice* device = target.device();
    m_offscreen = device && device->devType() != QInternal::Printer && !m_area.isEmpty();
    const QBrush background = target.background();
    if (!m_offscreen) {
        m_target.fillRect(m_area, background);
        return;
    }
    m_deviceArea = target.transform().mapRect(m_area);
    m_pixmap = QPixmap(m_deviceArea.size());
    m_pixmap.fill(background.color());
    m_painter.begin(&m_pixmap);
    m_painter.setFont(target.font());
    m_painter.setPen(target.pen());
    m_painter.setBackground(background);
    m_painter.setRenderHints(target.renderHints());
    // Device pixels of the area start at (0, 0) of the pixmap.
    QTransform transform = target.transform();
    // Multiplied on the right, so the shift acts after the target's transform: an area mapped to
    // (40, 10) is moved by (-40, -10).
    transform *= QTransform::fromTranslate(-m_deviceArea.left(), -m_deviceArea.top());
    m_painter.setTransform(transform);
}

OffscreenPainter::~OffscreenPainter()
{
    if (!m_offscreen)
        return;
    // The pixmap must have no active painter when it is drawn from.
    m_painter.end();
    m_target.save();
    // m_deviceArea is already in device pixels; the target's transform would map it a second time.
    m_target.resetTransform();
    m_target.drawPixmap(m_deviceArea.topLeft(), m_pixmap);
    m_target.restore();
}
} // namespace gui
