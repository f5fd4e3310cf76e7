/*
 * Keeps wheel events from a combo box through an event filter that is the box's own child and so
 * goes when it goes.
 */
#include "platform/gui/wheel_guard.h"

#include <QtCore/QEvent>
#include <QtWidgets/QComboBox>

namespace gui {

namespace wheel_guard_detail {

class WheelEater : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel) {
            // Filtered but not accepted, so Qt offers the wheel to the parent widget and a scroll
            // area around the box can still scroll.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace wheel_guard_detail

void GuardFromWheel(QComboBox* combo)
{
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->installEventFilter(new wheel_guard_detail::WheelEater(combo));
}

} // namespace gui
