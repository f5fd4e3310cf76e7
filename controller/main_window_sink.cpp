/*
 * Keeps one window sink for the process behind a mutex and passes timer ids to it on the posting
 * thread, dropping those posted while none is connected.
 */
#include "controller/main_window_sink.h"

#include <mutex>
#include <utility>

namespace controller_sink_detail {

struct SinkSlot
{
    std::mutex lock;
    std::shared_ptr<IControllerWindowSink> sink;
};

SinkSlot& Slot()
{
    static SinkSlot slot;
    return slot;
}

} // namespace controller_sink_detail

void SetControllerWindowSink(std::shared_ptr<IControllerWindowSink> sink)
{
    auto& slot = controller_sink_detail::Slot();
    std::lock_guard guard(slot.lock);
    slot.sink = std::move(sink);
}

void PostControllerTimer(int id)
{
    std::shared_ptr<IControllerWindowSink> sink;
    {
        auto& slot = controller_sink_detail::Slot();
        std::lock_guard guard(slot.lock);
        // The copied pointer keeps the sink alive during PostTimer, even if another thread
        // disconnects it.
        sink = slot.sink;
    }
    // Posted outside the lock so a sink may post again or reconnect.
    if (sink)
        sink->PostTimer(id);
}
