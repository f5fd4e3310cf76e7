#pragma once
// Hands ids and calls from any thread to a window on its own thread without
// blocking the caller: the latest id is kept in an atomic and one queued call
// goes out only when it differs from the id handed over last, so a worker
// that posts the same id a thousand times a second costs nothing.
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <atomic>
#include <functional>
#include <mutex>

namespace frame {

class QueuedWindowPoster
{
public:
    using IdHandler = std::function<void(int id)>;

    // handler runs on receiver's thread. receiver may be null (nothing is
    // posted until Attach).
    QueuedWindowPoster(QObject* receiver, IdHandler handler);
    QueuedWindowPoster(const QueuedWindowPoster&) = delete;
    QueuedWindowPoster& operator=(const QueuedWindowPoster&) = delete;

    // Any thread. Never fails.
    void PostId(int id);
    // Any thread: call runs once on the receiver's thread. Never fails
    // beyond std::bad_alloc.
    void PostCall(std::function<void()> call);
    // Stops posting (before the receiver goes). Never fails.
    void Detach();
    // Queued calls made for ids so far.
    int QueuedIdCalls() const { return m_queuedIdCalls.load(); }

private:
    std::mutex m_mutex; // guards the receiver against Detach
    QPointer<QObject> m_receiver;
    IdHandler m_handler;
    std::atomic<int> m_lastHanded{-1};
    std::atomic<int> m_queuedIdCalls{0};
};

} // namespace frame
