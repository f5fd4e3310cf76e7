/*
 * Lets a worker sleep in one poll over sockets, an eventfd and a kernel object watch. The caller
 * fills a descriptor list, partly through the Append functions, and PollWithWake waits on it. The
 * wake descriptor must be the first entry: elsewhere its signal is not drained here, and the next
 * poll over it returns at once.
 */
#include "link/poll_wait.h"

#include "core/vlog.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

CWakeSignal::CWakeSignal() : m_descriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_descriptor < 0)
        VLog::Print(VLog::Error, "Wake-up descriptor not made: %s", std::strerror(errno));
}

CWakeSignal::~CWakeSignal()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void CWakeSignal::Signal()
{
    if (m_descriptor < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) wakes the poll already.
    if (::write(m_descriptor, &one, sizeof one) < 0 && errno != EAGAIN)
        VLog::Print(VLog::Warning, "Wake-up not written: %s", std::strerror(errno));
}

void CWakeSignal::Drain()
{
    if (m_descriptor < 0)
        return;
    // One read empties an eventfd counter.
    std::uint64_t count = 0;
    // Only an interrupted read is repeated; with no signal waiting the non-blocking read gives
    // EAGAIN and the loop ends.
    while (::read(m_descriptor, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void AppendSocketPollDescriptor(const CVYKSocket& socket, std::vector<pollfd>& descriptors)
{
    if (!socket.IsValid())
        return;
    short events = 0;
    if (socket.IsReceivePending() || socket.IsAcceptPending())
        events |= POLLIN;
    if (socket.IsConnectPending() || socket.IsSendPending())
        events |= POLLOUT;
    // A socket with a receive and a send pending gets one entry with both bits; an idle one gets
    // none.
    if (events != 0)
        descriptors.push_back(pollfd{socket.GetSocket(), events, 0});
}

int PollWithWake(std::vector<pollfd>& descriptors, int waitMs, CWakeSignal* wake)
{
    const int ready = ::poll(descriptors.data(), descriptors.size(), waitMs < 0 ? -1 : waitMs);
    if (ready < 0 && errno != EINTR)
        VLog::Print(VLog::Warning, "Poll failed: %s", std::strerror(errno));
    // An interrupted poll also returns -1, but unlogged, and drains nothing.
    if (ready > 0 && wake != nullptr && !descriptors.empty() && descriptors.front().fd == wake->Descriptor() &&
        (descriptors.front().revents & POLLIN) != 0)
        wake->Drain();
    return ready;
}

bool CWorkerEventWatch::AppendPollDescriptor(std::initializer_list<HANDLE> events, std::vector<pollfd>& descriptors,
                                             CString& failure)
{
    // Making the watch is tried once: after a failure m_failed blocks further attempts, so failure
    // is filled a single time.
    if (m_watch == nullptr && !m_failed) {
        try {
            m_watch = std::make_unique<vyk::kernel::ObjectWatch>();
        } catch (const std::exception& error) {
            m_failed = true;
            failure = CString("The worker's event watch could not be made: ") + error.what();
        }
    }
    if (m_watch == nullptr)
        return false;
    // Slots are compared in order, nulls included: going from {A, null} to {A, B} refills the
    // watch, an unchanged list does not.
    if (!std::equal(events.begin(), events.end(), m_events.begin(), m_events.end())) {
        m_watch->Clear();
        for (HANDLE event : events)
            if (event != nullptr)
                m_watch->Add(event);
        m_events.assign(events.begin(), events.end());
    }
    // Needed on every pass, even when the events are unchanged.
    m_watch->Rearm();
    descriptors.push_back(pollfd{m_watch->Descriptor(), POLLIN, 0});
    return true;
}

void CWorkerEventWatch::Acknowledge(HANDLE event)
{
    if (m_watch != nullptr)
        m_watch->Acknowledge(event);
}
