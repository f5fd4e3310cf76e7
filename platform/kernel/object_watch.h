#pragma once
// Named events and semaphores are futex words in shared memory, which no
// poll can wait for. An ObjectWatch turns them into a descriptor: its own
// thread blocks on their words (no time-out) and makes an eventfd readable
// when one of them may be signalled, so a loop can sleep in one poll beside
// its sockets and wake only on work.
#include "platform/kernel/kernel_types.h"

#include <memory>

namespace vyk::kernel {

class ObjectWatch
{
public:
    // Makes the eventfd and starts the waiter thread. Throws
    // std::system_error when either cannot be made.
    ObjectWatch();
    // Ends the waiter thread and waits for it. Never fails.
    ~ObjectWatch();
    ObjectWatch(const ObjectWatch&) = delete;
    ObjectWatch& operator=(const ObjectWatch&) = delete;

    // Watches an event or a semaphore; the object stays open while watched,
    // even when its handle is closed. False (nothing watched) for another
    // kind or an unknown handle. Never fails beyond std::bad_alloc.
    bool Add(HANDLE object);
    // Stops watching the object of the handle (nothing when it is not
    // watched). Never fails.
    void Remove(HANDLE object);
    // Stops watching every object. Never fails.
    void Clear();

    // Readable when a watched object was seen signalled since the last
    // Rearm. Never fails.
    int Descriptor() const;
    // Called before each wait on Descriptor(): forgets the readiness so far,
    // and an object reported signalled since the last Rearm is looked at
    // again (and reported again when it still is). Never fails.
    void Rearm();
    // The caller saw the object signalled and leaves it so (it cannot act on
    // it now): from the next Rearm on it is reported again only once it is
    // set anew, not for staying set. Never fails.
    void Acknowledge(HANDLE object);

    // True when the waiter blocks on the words; false where the kernel has
    // no futex_waitv (Linux before 5.16), and it then looks every
    // millisecond. Never fails.
    bool IsBlocking() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// The descriptor that polls readable once the process of the handle has
// ended (its pidfd, owned by the handle); -1 for another kind of handle or
// where the kernel has no pidfd_open (Linux before 5.3). Never fails.
int GetProcessWaitDescriptor(HANDLE process);

} // namespace vyk::kernel
