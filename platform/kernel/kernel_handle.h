#pragma once
// The handle table behind the HANDLE values of this layer (internal).
#include "platform/kernel/kernel_types.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>

namespace vyk::kernel::detail {

// An absolute point on CLOCK_MONOTONIC, or none for INFINITE.
class Deadline
{
public:
    static Deadline After(DWORD milliseconds);
    bool IsInfinite() const { return m_infinite; }
    bool IsImmediate() const { return m_immediate; }
    bool HasPassed() const;
    const timespec& When() const { return m_when; }
    // Milliseconds left, rounded up and at most INT_MAX; -1 for INFINITE.
    int RemainingMs() const;

private:
    bool m_infinite = true;
    bool m_immediate = false;
    timespec m_when{};
};

class KernelObject
{
public:
    virtual ~KernelObject() = default;
    // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED.
    virtual DWORD Wait(const Deadline& deadline);
    // Gives back what a successful Wait took (used by waits on several objects).
    virtual void UndoWait() {}
    // The futex word whose change may signal the object (events, semaphores),
    // shared between processes; null for other kinds.
    virtual std::atomic<std::uint32_t>* WatchWord() { return nullptr; }
    // Whether that word's value means signalled (a wait would succeed).
    virtual bool IsSignalledValue(std::uint32_t) const { return false; }
    // Where an object whose changes wake only counted sleepers keeps their
    // count (semaphores); null when every change wakes (events). A watch
    // counts itself in for as long as it watches the word.
    virtual std::atomic<std::uint32_t>* SleeperCount() { return nullptr; }
    // A descriptor that polls readable once the object is signalled (a
    // process's pidfd); -1 when there is none.
    virtual int WaitDescriptor() const { return -1; }
};

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> FindHandleAs(HANDLE handle)
{
    auto object = std::dynamic_pointer_cast<T>(FindHandle(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

} // namespace vyk::kernel::detail
