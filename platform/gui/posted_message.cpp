/*
 * Wraps a message in an event of one registered type and hands it to Qt's event queue.
 */
#include "platform/gui/posted_message.h"

#include <QtCore/QCoreApplication>

namespace gui {
MessageEvent::MessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type MessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!target || message == 0)
        return false;
    // The queue takes ownership of the event and deletes it, so it must come from new.
    QCoreApplication::postEvent(target, new MessageEvent(message, wParam, lParam));
    return true;
}
} // namespace gui
