#pragma once
// A window message (PostMessage) as a queued Qt event: the receiver handles
// it on its own thread in event(), never inside the sender's call.
#include "platform/win/win_types.h"

#include <QtCore/QEvent>

class QObject;

namespace gui {
class MessageEvent : public QEvent
{
public:
    MessageEvent(UINT message, WPARAM wParam, LPARAM lParam);
    static QEvent::Type EventType();
    UINT Message() const { return m_message; }
    WPARAM WParam() const { return m_wParam; }
    LPARAM LParam() const { return m_lParam; }

private:
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};

// Queues the message for target; false (nothing queued) for a null target or
// message 0.
bool PostMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam);
} // namespace gui
