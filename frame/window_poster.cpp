/*
 * Forwards ids and calls to the receiver's event loop as queued Qt calls, dropping an id equal to
 * the one passed just before it.
 */
#include "frame/window_poster.h"

#include <QtCore/QMetaObject>

namespace frame {

QueuedWindowPoster::QueuedWindowPoster(QObject* receiver, IdHandler handler)
    : m_receiver(receiver), m_handler(std::move(handler))
{
}

void QueuedWindowPoster::PostId(int id)
{
    if (m_lastHanded.exchange(id) == id)
        return;
    std::lock_guard guard(m_mutex);
    if (m_receiver.isNull() || !m_handler)
        return;
    ++m_queuedIdCalls;
    // The lambda owns this copy, so the queued call never touches the poster, which may be gone by
    // then.
    IdHandler handler = m_handler;
    QMetaObject::invokeMethod(
        m_receiver.data(), [handler, id] { handler(id); }, Qt::QueuedConnection);
}

void QueuedWindowPoster::PostCall(std::function<void()> call)
{
    std::lock_guard guard(m_mutex);
    if (m_receiver.isNull() || !call)
        return;
    QMetaObject::invokeMethod(m_receiver.data(), std::move(call), Qt::QueuedConnection);
}

void QueuedWindowPoster::Detach()
{
    std::lock_guard guard(m_mutex);
    m_receiver = nullptr;
}

} // namespace frame
