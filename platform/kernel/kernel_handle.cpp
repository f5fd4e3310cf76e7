/*
 * Turns small integer ids into shared ownership of kernel objects and relative timeouts into
 * absolute ones. A creator stores its object through AddHandle, later calls look it up with
 * FindHandle, and RemoveHandle drops the table's reference; the three share one table under one
 * mutex. Waits build a Deadline once and pass it down, so a retry after an early wake does not
 * extend the timeout.
 */
#include "platform/kernel/kernel_handle.h"

#include "platform/win/never_destroyed.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace vyk::kernel {

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case ENOSPC: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_INVALID_PARAMETER;
    }
}

namespace detail {
namespace {

struct HandleTable
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Starts above zero, so no id reads as a null HANDLE. Ids count up and closed ones are not
    // handed out again, so a stale handle is not found.
    std::uintptr_t next = 4;
};

// Never destroyed: objects of static storage close their handles at exit.
HandleTable& Table()
{
    static win::NeverDestroyed<HandleTable> table;
    return *table;
}

timespec Now()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

} // namespace

Deadline Deadline::After(DWORD milliseconds)
{
    Deadline deadline;
    if (milliseconds == INFINITE)
        return deadline;
    deadline.m_infinite = false;
    deadline.m_immediate = milliseconds == 0;
    timespec when = Now();
    when.tv_sec += milliseconds / 1000;
    // At 10.7 s, 1500 ms gives 11 s and 1200000000 ns, carried below to 12.2 s; both parts are
    // under a second, so one carry is enough.
    when.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (when.tv_nsec >= 1000000000L) {
        when.tv_sec += 1;
        when.tv_nsec -= 1000000000L;
    }
    deadline.m_when = when;
    return deadline;
}

bool Deadline::HasPassed() const
{
    if (m_infinite)
        return false;
    const timespec now = Now();
    return now.tv_sec > m_when.tv_sec || (now.tv_sec == m_when.tv_sec && now.tv_nsec >= m_when.tv_nsec);
}

int Deadline::RemainingMs() const
{
    if (m_infinite)
        return -1;
    const timespec now = Now();
    // The nanosecond difference may be negative: from 5.9 s to 6.1 s is 1000000000 - 800000000 ns,
    // or 200 ms.
    const long long ns = (m_when.tv_sec - now.tv_sec) * 1000000000LL + (m_when.tv_nsec - now.tv_nsec);
    // A wait of 2^31 ms or more must not turn negative (no end, or a busy
    // poll): the callers wait again until the deadline has passed.
    return ns <= 0 ? 0 : static_cast<int>(std::min<long long>((ns + 999999) / 1000000, INT_MAX));
}

// Reached by kinds that do not override it, such as file mappings.
DWORD KernelObject::Wait(const Deadline&)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE AddHandle(std::shared_ptr<KernelObject> object)
{
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    const std::uintptr_t id = table.next;
    table.next += 4;
    table.objects.emplace(id, std::move(object));
    return reinterpret_cast<HANDLE>(id);
}

// The returned reference keeps the object alive through a wait even if another thread closes the
// handle. Leaves the last error to the caller.
std::shared_ptr<KernelObject> FindHandle(HANDLE handle)
{
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object; // destroyed outside the table's lock
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table.objects.end())
        return false;
    // Moved out first, as erasing the last reference would run the destructor under the lock.
    object = std::move(it->second);
    table.objects.erase(it);
    return true;
}

} // namespace detail
} // namespace vyk::kernel
