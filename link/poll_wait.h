#pragma once
// What a worker loop needs to sleep between passes without missing work: an
// in-process wake-up that other threads signal (an eventfd, so it can sit in
// the same poll as the sockets), and the poll entry of a socket with a
// pending operation.
#include "link/vyk_socket.h"

#include "platform/kernel/object_watch.h"

#include <poll.h>

#include <initializer_list>
#include <memory>
#include <vector>

class CWakeSignal
{
public:
    // Makes the eventfd (non-blocking, close-on-exec). When none can be made
    // (logged) Signal does nothing and a poll simply runs to its time-out.
    // Never throws.
    CWakeSignal();
    // Closes the eventfd. Never fails.
    ~CWakeSignal();
    CWakeSignal(const CWakeSignal&) = delete;
    CWakeSignal& operator=(const CWakeSignal&) = delete;

    // Wakes the next (or the current) poll over Descriptor(). Safe from any
    // thread; signals before the poll are kept until Drain. Never fails (a
    // failed write is logged).
    void Signal();
    // Forgets every signal so far. Never fails.
    void Drain();
    // The eventfd, -1 when there is none. Never fails.
    int Descriptor() const { return m_descriptor; }

private:
    int m_descriptor = -1;
};

// Adds the poll entry of socket when it has a pending operation: POLLIN for
// a pending receive or accept, POLLOUT for a pending connect or send. Nothing
// for an invalid or idle socket. Never fails beyond std::bad_alloc.
void AppendSocketPollDescriptor(const CVYKSocket& socket, std::vector<pollfd>& descriptors);

// Polls descriptors for up to waitMs (0: do not wait, -1: no time-out, for
// a loop that is sure to be woken by its descriptors). When the first entry
// is wake's descriptor and it was signalled, wake is drained. Returns the
// poll's result (-1 on an error other than an interruption, logged). Never
// fails.
int PollWithWake(std::vector<pollfd>& descriptors, int waitMs, CWakeSignal* wake);

// The named events a worker's poll wakes on, through one kernel object watch
// made at first use. Where none can be made, the caller must look at its
// events itself, every millisecond.
class CWorkerEventWatch
{
public:
    // Watches exactly the non-null handles of events (a change of any slot
    // refills the watch), re-arms it and appends its poll entry. False, and
    // nothing appended, without a watch; failure then holds why, on the call
    // that failed to make it (else it is left alone). Allocates only when
    // the events change. Never fails beyond std::bad_alloc.
    bool AppendPollDescriptor(std::initializer_list<HANDLE> events, std::vector<pollfd>& descriptors, CString& failure);
    // True while a watch is at work. Never fails.
    bool IsWatching() const { return m_watch != nullptr; }
    // The caller leaves the event set on purpose: see ObjectWatch::Acknowledge.
    // Never fails.
    void Acknowledge(HANDLE event);

private:
    std::unique_ptr<vyk::kernel::ObjectWatch> m_watch;
    bool m_failed = false;
    std::vector<HANDLE> m_events; // one slot per event given, null kept
};
