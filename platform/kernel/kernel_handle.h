#pragma once
// The handle table behind the HANDLE values of this layer (internal).
#include "platform/kernel/kernel_types.h"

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
    // Milliseconds left, rounded up; -1 for INFINITE.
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
